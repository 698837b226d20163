// Expressions and queries of the PostgreSQL parser: conditions, values, function calls,
// SELECT with its FROM list, set operations and clauses.

#include "script/vexPGSQLParser.h"

#include "compare/vexComp_Ctr.h"
#include "compare/vexComp_Dmn.h"
#include "compare/vexComp_Gnr.h"
#include "compare/vexComp_Idx.h"
#include "compare/vexComp_Opr.h"
#include "compare/vexComp_Prc.h"
#include "compare/vexComp_Rul.h"
#include "compare/vexComp_Tbl.h"
#include "compare/vexComp_Trg.h"
#include "compare/vexComp_Viw.h"
#include "script/vexPGSQLExec.h"
#include "script/vexPGSQLParserText.h"

namespace vex {

using namespace pgsy;
using pgparsertext::LowerAscii;

// =======================================================================================
// Expressions

void TPGSQLParser::Condition() {
  // Reads an optional leading NOT, then comparisons joined by AND or OR, each with its own
  // optional NOT. No tree is built, so AND and OR are handled alike; only the column and object
  // references met along the way take effect.
  Accept(kNot);
  Comparison();
  while (Sy == kAnd || Sy == kOr) {
    NextSy();
    Accept(kNot);
    Comparison();
  }
}

void TPGSQLParser::Comparison() {
  // A Value, then any chain of comparison operators and predicates read left to right. For
  // example, "a = b IS NULL" reads a, then "=" and b, then hands IS to Predicate.
  Value();
  for (;;) {
    switch (Sy) {
    case sy::Equal: case sy::Less: case sy::Greater: case sy::LessEqual: case sy::GreaterEqual:
    case sy::NotEqual: case sy::DoubleEqual:
      NextSy();
      // After an operator, ANY, ALL or SOME take a parenthesised subquery or list rather than a
      // single value, as in "x = ANY (SELECT ...)".
      if (Sy == kAny || Sy == kAll || Sy == kSome) {
        NextSy();
        SubqueryOrList();
      } else {
        Value();
      }
      continue;
    // NOT here negates the predicate that follows, as in "x NOT IN (...)" or "x NOT LIKE y";
    // Predicate is entered with Sy on IN, LIKE and so on.
    case kNot:
      NextSy();
      Predicate();
      continue;
    // The predicate keyword stays current, because Predicate consumes it itself.
    case kIs: case kIn: case kLike: case kIlike: case kBetween: case kSimilar: case kIsnull:
    case kNotnull: case kOverlaps:
      Predicate();
      continue;
    default:
      return;
    }
  }
}

// Entered with Sy on a predicate keyword. Each branch consumes the keyword and its operands and
// leaves Sy on the token after them.
void TPGSQLParser::Predicate() {
  switch (Sy) {
  case kIs:
    NextSy();
    Accept(kNot);
    // UNKNOWN has no symbol of its own, so it is matched as a word.
    if (Sy == kNull || Sy == kTrue || Sy == kFalse || IsWord("unknown")) {
      NextSy();
    } else if (Sy == kDistinct) {
      NextSy();
      CheckSy(kFrom);
      NextSy();
      Value();
    } else {
      // Sy is not advanced here; the caller goes on from the offending token.
      ErrMsg("Must be: NULL/DISTINCT FROM.");
    }
    return;
  case kIn:
    NextSy();
    SubqueryOrList();
    return;
  case kLike: case kIlike:
    NextSy();
    Value();
    // ESCAPE has no symbol of its own either, so it is taken as an optional word.
    if (AcceptWord("escape"))
      Value();
    return;
  case kBetween:
    NextSy();
    if (Sy == kSymmetric || Sy == kAsymmetric)
      NextSy();
    Value();
    // The bounds are read with Value, not Condition, because Condition would take this AND as a
    // boolean operator and swallow the upper bound.
    CheckSy(kAnd);
    NextSy();
    Value();
    return;
  case kSimilar:
    NextSy();
    CheckSy(kTo);
    NextSy();
    Value();
    if (AcceptWord("escape"))
      Value();
    return;
  case kOverlaps:
    NextSy();
    Value();
    return;
  // Reached only through Comparison's case list for ISNULL and NOTNULL, which take no operand.
  default: // ISNULL, NOTNULL
    NextSy();
    return;
  }
}

// Requires "(", then reads a query if SELECT or WITH follows, an expression list otherwise, or
// nothing for "()". It ends after the ")".
void TPGSQLParser::SubqueryOrList() {
  CheckSy(sy::LParen);
  NextSy();
  // WITH is matched as a word because it has no symbol of its own.
  if (Sy == kSelect || IsWord("with")) {
    QueryExpression();
  } else if (Sy != sy::RParen) {
    ExprList();
  }
  CheckSy(sy::RParen);
  NextSy();
}

// An optional unary sign, then Terms joined by +, -, ||, % , &, @ and the generic Operator symbol.
// These all share one level, so no precedence among them is kept.
void TPGSQLParser::Value() {
  if (Sy == sy::Minus || Sy == sy::Plus)
    NextSy();
  Term();
  while (Sy == sy::Plus || Sy == sy::Minus || Sy == sy::Concat || Sy == Operator ||
         Sy == sy::Percent || Sy == sy::Ampersand || Sy == sy::At) {
    NextSy();
    // An operator followed by ANY, ALL or SOME takes a subquery or list as its right side, and the
    // loop goes on after it.
    if (Sy == kAny || Sy == kAll || Sy == kSome) {
      NextSy();
      SubqueryOrList();
      continue;
    }
    Term();
  }
}

// Factors joined by * and /, which bind tighter than the operators handled in Value.
void TPGSQLParser::Term() {
  Factor();
  while (Sy == sy::Star || Sy == sy::Slash) {
    NextSy();
    Factor();
  }
}

// Applies suffixes to the factor just read, as often as they occur: casts with the Cast symbol,
// subscripts and slices, COLLATE, field selection and AT TIME ZONE.
void TPGSQLParser::FactorPostfix() {
  for (;;) {
    if (Sy == Cast) {
      NextSy();
      // TempVar is created once and reused; ReadDataType needs a TFldData to fill, and the type
      // read into it is not used further here.
      if (!TempVar)
        TempVar = std::make_unique<TFldData>(Objs);
      ReadDataType(static_cast<TFldData &>(*TempVar));
    } else if (Sy == sy::LBracket) {
      NextSy();
      // Reads "a[1]", "a[1:2]" and "a[:2]", skipping a leading colon. The loop also stops at the
      // end of text or at a terminator, so a missing "]" cannot loop forever; CheckSy then reports
      // it.
      while (Sy != sy::RBracket && Sy != sy::EOFSy && Sy != sy::Terminator) {
        if (Sy == sy::Colon) {
          NextSy();
          continue;
        }
        Value();
        // Any other token ends the subscript; CheckSy below expects the "]".
        if (Sy == sy::Colon || Sy == sy::Comma)
          NextSy();
        else
          break;
      }
      CheckSy(sy::RBracket);
      NextSy();
    } else if (Sy == kCollate) {
      NextSy();
      ReadQualifiedName();
    } else if (Sy == sy::Dot) {
      // (composite).field
      NextSy();
      if (Sy == sy::Ident || Sy == sy::Star)
        NextSy();
    } else if (IsWord("at")) {
      NextSy();
      ExpectWordNext("time");
      ExpectWordNext("zone");
      Value();
    } else {
      return;
    }
  }
}

// Dispatches on the current symbol. Every branch except the error branch ends in FactorPostfix, so
// suffixes apply to any kind of factor.
void TPGSQLParser::Factor() {
  switch (Sy) {
  case sy::Ident:
    IdentFactor();
    break;
  // A colon followed by an identifier is consumed as one factor.
  case sy::Colon:
    NextSy();
    CheckSy(sy::Ident);
    NextSy();
    break;
  // A parenthesised subquery, or one or more Conditions separated by commas, which covers both "(a
  // + b)" and row values such as "(a, b)".
  case sy::LParen:
    NextSy();
    if (Sy == kSelect || IsWord("with")) {
      QueryExpression();
    } else {
      Condition();
      while (Accept(sy::Comma))
        Condition();
    }
    CheckSy(sy::RParen);
    NextSy();
    break;
  // CAST(expression AS type). The type is read into the reused TempVar, as in FactorPostfix.
  case kCast:
    NextSy();
    CheckSy(sy::LParen);
    NextSy();
    Condition();
    CheckSy(kAs);
    NextSy();
    if (!TempVar)
      TempVar = std::make_unique<TFldData>(Objs);
    ReadDataType(static_cast<TFldData &>(*TempVar));
    CheckSy(sy::RParen);
    NextSy();
    break;
  case kLeft: case kRight:
    // left(text, n) and right(text, n)
    NextSy();
    CallArguments("left");
    break;
  // Handles both CASE forms: "CASE x WHEN 1 THEN ..." with an operand, and "CASE WHEN cond THEN
  // ..." without one.
  case kCase:
    NextSy();
    if (Sy != kWhen)
      Condition();
    while (Accept(kWhen)) {
      Condition();
      CheckSy(kThen);
      NextSy();
      Condition();
    }
    if (Accept(kElse))
      Condition();
    CheckSy(kEnd);
    NextSy();
    break;
  case kSelect:
    NextSy();
    SelectStatement();
    break;
  // The operand of a unary sign is a whole Value, so "-a + b" reads "a + b" as the operand.
  case sy::Minus: case sy::Plus:
    NextSy();
    Value();
    break;
  case Operator: // prefix operators: @ x, ~ x, |/ x
    NextSy();
    Factor();
    break;
  // A star in a select list: with no table name it stands for every relation of the FROM list.
  case sy::Star:
    LinkSelectField(ParsedObj, "", "*");
    NextSy();
    break;
  // CURRENT_TIME and its relatives take an optional parenthesised precision.
  case kCurrentTime: case kCurrentTimestamp: case kLocaltime: case kLocaltimestamp:
    NextSy();
    if (Sy == sy::LParen) {
      NextSy();
      Condition();
      CheckSy(sy::RParen);
      NextSy();
    }
    break;
  // DISTINCT or NOT as a prefix reads a whole Condition as its operand.
  case kDistinct:
    NextSy();
    Condition();
    break;
  case kNot:
    NextSy();
    Condition();
    break;
  case kAll: case kAny: case kSome:
    NextSy();
    SubqueryOrList();
    break;
  // ARRAY(subquery) or ARRAY[...]; an empty "ARRAY[]" is allowed.
  case kArray:
    NextSy();
    if (Sy == sy::LParen) {
      SubqueryOrList();
    } else {
      CheckSy(sy::LBracket);
      NextSy();
      if (Sy != sy::RBracket)
        ExprList();
      CheckSy(sy::RBracket);
      NextSy();
    }
    break;
  case sy::LBracket: // nested array element list
    NextSy();
    if (Sy != sy::RBracket)
      ExprList();
    CheckSy(sy::RBracket);
    NextSy();
    break;
  case sy::IntegerValue: case sy::FloatValue: case sy::StringValue: case kCurrentDate: case kNull:
  case kUser: case kTrue: case kFalse: case kCurrentUser: case kCurrentRole: case kSessionUser:
    NextSy();
    break;
  case kNew: case kOld:
    NewOldReference();
    break;
  // After reporting, one token is skipped unless the text has ended, so the caller moves forward.
  // The return bypasses FactorPostfix.
  default:
    ErrMsg("Invalid factor in expression (" + SyResWord + ")");
    if (Sy != sy::EOFSy && Sy != sy::Terminator)
      NextSy();
    return;
  }
  FactorPostfix();
}

// NEW and OLD references of triggers, rules and check constraints. Without a dot, the word is
// linked as a plain name. With a dot, a trigger links the column to the object that owns the
// trigger, and a CHECK constraint links it to its table, found by schema-qualified name. Any other
// object resolves the pair through the select contexts.
void TPGSQLParser::NewOldReference() {
  // `table` holds the lower-cased display name of the NEW or OLD symbol.
  const std::string table = LowerAscii(SymbolName(Sy));
  NextSy();
  if (Sy != sy::Dot) {
    LinkSelectField(ParsedObj, "", table);
    return;
  }
  NextSy();
  const std::string column = NamePart();
  NextSy();
  TDbObj *owner = nullptr;
  if (ParsedObj != nullptr && ParsedObj->Is(TDbObjClass::Trg)) {
    owner = ParsedObj->GetOwnObj();
  } else if (ParsedObj != nullptr && ParsedObj->Is(TDbObjClass::Ctr) &&
             ParsedObj->GetConstraintKind() == coCheck && Objs != nullptr) {
    owner = Objs->Tbl.Find(SchemaQualify(ParsedObj->Schema(), ParsedObj->GetTblName()));
  } else {
    ExprColumn = column;
    LinkSelectField(ParsedObj, table, column);
    return;
  }
  // ExprColumn records the column name, so that ExprList can name a select-list item after it.
  ExprColumn = column;
  if (owner != nullptr)
    LinkDependObj(ParsedObj, owner, column);
}

// Tells apart a typed literal, a function call, EXISTS, a plain column, alias.*,
// schema.function(...), alias.column and schema.table.column by the tokens that follow the first
// name.
void TPGSQLParser::IdentFactor() {
  std::string first = Ident;
  // The quoted flag is saved before NextSy replaces the scanner's state.
  const bool quoted = fQuotedIdent;
  NextSy();
  // A typed literal: date '2020-01-01', interval '1 day'.
  if (Sy == sy::StringValue && !quoted) {
    NextSy();
    return;
  }
  if (Sy == sy::LParen) {
    CallArguments(first);
    return;
  }
  // EXISTS has no symbol of its own; a quoted "exists" is a plain name, not the operator.
  if (!quoted && (first == "exists")) {
    SubqueryOrList();
    return;
  }
  if (Sy != sy::Dot) {
    // Only the first plain name of an item is kept, so "a + b" names the output column after a.
    if (ExprColumn.empty())
      ExprColumn = first;
    LinkSelectField(ParsedObj, "", first);
    return;
  }
  NextSy();
  if (Sy == sy::Star) {
    NextSy();
    LinkSelectField(ParsedObj, first, "*");
    return;
  }
  std::string second = NamePart();
  NextSy();
  if (Sy == sy::LParen) { // schema.function(...)
    CallArguments(second);
    return;
  }
  std::string table = first, column = second;
  if (Sy == sy::Dot) { // schema.table.column
    NextSy();
    // With three parts, the table becomes the schema-qualified key and the third part is the
    // column.
    table = SchemaQualify(first, second);
    column = NamePart();
    NextSy();
  }
  ExprColumn = column;
  LinkSelectField(ParsedObj, table, column);
}

// Entered on "(". Reads the arguments, including the keyword forms of some built-ins, then the
// optional WITHIN GROUP, FILTER (WHERE ...) and OVER suffixes. The name decides only whether the
// extract form applies.
void TPGSQLParser::CallArguments(const std::string &aName) {
  CheckSy(sy::LParen);
  NextSy();
  const std::string name = LowerAscii(aName);
  // The first token, a field word or string, is skipped without being read. Then either "FROM
  // value", as in extract(year FROM d), or comma-separated values, as in date_part('year', d).
  if (name == "extract" || name == "date_part") {
    if (Sy != sy::RParen) {
      NextSy(); // the part word or string
      if (Accept(kFrom))
        Value();
      else
        while (Accept(sy::Comma))
          Value();
    }
  } else if (Sy == sy::Star) {
    NextSy(); // count(*)
  } else if (Sy != sy::RParen) {
    // Aggregate and call modifiers are skipped: DISTINCT, ALL and VARIADIC.
    if (Sy == kDistinct || Sy == kAll || IsWord("variadic"))
      NextSy();
    // TRIM(LEADING 'x' FROM s) and its variants.
    if (Sy == kLeading || Sy == kTrailing || Sy == kBoth)
      NextSy();
    // "TRIM(FROM s)" has no argument before FROM.
    if (Sy != kFrom)
      Condition();
    for (;;) {
      // Arguments by name (a => 1), and the keyword forms of substring, trim, overlay,
      // position.
      if (Sy == sy::Comma || Sy == kFrom || Sy == kFor || Sy == kIn || Sy == kPlacing ||
          Sy == Operator || Sy == sy::Equal) {
        NextSy();
        // "a => 1" arrives as Equal then Greater, because the scanner has no two-character "=>";
        // the Greater is dropped.
        if (Sy == sy::Greater)
          NextSy();
        Condition();
        continue;
      }
      // ORDER BY inside the call, as in string_agg(x, ',' ORDER BY y). BY is accepted as a word.
      if (Sy == kOrder) {
        NextSy();
        CheckSy(sy::Ident);
        AcceptWord("by");
        ExprList(nullptr, true);
        continue;
      }
      break;
    }
  }
  CheckSy(sy::RParen);
  NextSy();
  if (IsWord("within")) {
    NextSy();
    Accept(kGroup);
    SubqueryOrList();
  }
  if (IsWord("filter")) {
    NextSy();
    CheckSy(sy::LParen);
    NextSy();
    CheckSy(kWhere);
    NextSy();
    Condition();
    CheckSy(sy::RParen);
    NextSy();
  }
  // For "OVER (...)", the PARTITION BY and ORDER BY lists are read as expressions so that their
  // columns get linked, and frame words are skipped one by one. For "OVER name", the NextSy below
  // consumes the name; with parentheses, it consumes the ")".
  if (IsWord("over")) {
    NextSy();
    if (Sy == sy::LParen) {
      NextSy();
      while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
        if (IsWord("partition") || Sy == kOrder) {
          NextSy();
          AcceptWord("by");
          ExprList(nullptr, true);
        } else {
          NextSy(); // frame clause words
        }
      }
      CheckSy(sy::RParen);
    }
    NextSy();
  }
}

// Reads comma-separated items. In a select list (aOrderBy false), it takes an alias after AS or a
// bare alias. In an ORDER BY or similar list, it reads USING with an operator, ASC or DESC, and
// NULLS FIRST or LAST. When aColumns is given, each named item is added once as a field.
void TPGSQLParser::ExprList(TFldList *aColumns, bool aOrderBy) {
  for (;;) {
    // Cleared for each item, so IdentFactor records the first name of this item only.
    ExprColumn.clear();
    // A fallback name for items that set no ExprColumn. For example, "now()" has no arguments, so
    // the item is named "NOW", the upper-cased identifier.
    std::string firstIdent = Sy == sy::Ident ? Ident : std::string();
    Condition();
    std::string name = ExprColumn.empty() ? firstIdent : ExprColumn;
    if (!aOrderBy) {
      if (Accept(kAs)) {
        name = NamePart();
        NextSy();
      } else if (AtAliasName() && !IsWord("nulls")) {
        name = Ident;
        NextSy();
      }
    } else if (Sy == kUsing) {
      NextSy();
      NextSy(); // the sort operator
    }
    if (Sy == kAsc || Sy == kDesc)
      NextSy();
    if (IsWord("nulls")) {
      NextSy();
      if (IsWord("first") || IsWord("last"))
        NextSy();
      else
        ErrMsg("Must be: NULLS FIRST / NULLS LAST (order by clause).");
    }
    // Items without a name, and names already present, are not added; the first item with a given
    // name wins.
    if (aColumns != nullptr && !name.empty() && aColumns->Find(name) == nullptr) {
      auto fld = std::make_unique<TFldData>(Objs);
      fld->SetObjName(name);
      fld->SetObjType(dboField);
      aColumns->Add(name, std::move(fld));
    }
    if (!Accept(sy::Comma))
      return;
  }
}

// =======================================================================================
// Queries

void TPGSQLParser::QueryExpression(TFldList *aColumns) {
  // A WITH query is handled entirely by WithClause, including its main statement; otherwise SELECT
  // is required.
  if (IsWord("with")) {
    WithClause();
    return;
  }
  CheckSy(kSelect);
  NextSy();
  SelectStatement(aColumns);
}

// Reads each common table expression in turn: its name, an optional column list, then AS, optional
// NOT MATERIALIZED, and a parenthesised query or data-changing statement. After the list it reads
// the main statement.
void TPGSQLParser::WithClause() {
  NextSy(); // WITH
  AcceptWord("recursive");
  do {
    // The entry's name is consumed without a check and is not recorded.
    NextSy(); // the entry's name
    if (Sy == sy::LParen)
      SkipParens();
    CheckSy(kAs);
    NextSy();
    if (Sy == kNot)
      NextSy();
    AcceptWord("materialized");
    CheckSy(sy::LParen);
    NextSy();
    if (Sy == kSelect || IsWord("with")) {
      QueryExpression();
    } else if (IsWord("insert")) {
      InsertStatement();
    } else if (IsWord("update")) {
      UpdateStatement();
    } else if (IsWord("delete")) {
      DeleteStatement();
    }
    CheckSy(sy::RParen);
    NextSy();
  } while (Accept(sy::Comma));
  if (IsWord("insert"))
    InsertStatement();
  else if (IsWord("update"))
    UpdateStatement();
  else if (IsWord("delete"))
    DeleteStatement();
  else {
    CheckSy(kSelect);
    NextSy();
    SelectStatement();
  }
}

// Reads a select in two passes over the same text. The scan state is saved where the select list
// starts. The first pass reads the list and the FROM list, which registers the relations in a new
// context. If no error occurred, the scanner is rewound and both are read again with SecondPass
// set, so relations are not registered twice. The tail is read only once, and then the context is
// popped.
void TPGSQLParser::SelectStatement(TFldList *aColumns) {
  ++fSelectDepth;
  if (Sy == kDistinct) {
    NextSy();
    if (Sy == kOn) {
      NextSy();
      // DISTINCT ON (...) is skipped as raw parentheses, so the references inside it are not
      // linked.
      SkipParens();
    }
  } else if (Sy == kAll) {
    NextSy();
  }
  TSelectContext &ctx = PushSelectContext();
  SaveScanState(ctx);
  SelectList(aColumns);
  if (Accept(kFrom))
    FromList();
  // After an error the second pass is skipped, and the tail is read from where the first pass
  // stopped.
  if (!MsgManager()->IsErr()) {
    // Again, now with the FROM list known, so that column references resolve.
    TSelectContext &again = *SelectCtx.back();
    again.SecondPass = true;
    RestoreScanState(again);
    // The second pass passes no column list, so aColumns gets no duplicates.
    SelectList(nullptr);
    if (Accept(kFrom))
      FromList();
  }
  SelectTail();
  PopSelectContext();
  --fSelectDepth;
}

void TPGSQLParser::SelectList(TFldList *aColumns) {
  // An empty select list is allowed before FROM, a terminator or ")".
  if (Sy == kFrom || Sy == sy::Terminator || Sy == sy::RParen)
    return; // SELECT FROM t, SELECT;
  ExprList(aColumns);
  if (Sy == kInto) {
    NextSy();
    IntoTargets();
  }
}

// Reads INTO targets: optional STRICT, then a comma-separated list of dotted identifiers or
// NEW/OLD fields. Any other token is reported as a missing identifier.
void TPGSQLParser::IntoTargets() {
  AcceptWord("strict");
  for (;;) {
    if (Sy == sy::Ident) {
      NextSy();
      while (Accept(sy::Dot))
        NextSy();
    } else if (Sy == kNew || Sy == kOld) {
      NextSy();
      if (Accept(sy::Dot))
        NextSy();
    } else {
      CheckSy(sy::Ident);
      break;
    }
    if (!Accept(sy::Comma))
      break;
  }
}

// Reads WHERE, GROUP BY, HAVING and WINDOW. Then comes either a set operation, whose right side is
// read recursively before returning, or ORDER BY followed by LIMIT, OFFSET, FETCH and FOR clauses
// in any order.
void TPGSQLParser::SelectTail() {
  if (Accept(kWhere))
    Condition();
  if (Sy == kGroup) {
    NextSy();
    ExpectWordNext("by");
    ExprList(nullptr, true);
  }
  if (Accept(kHaving))
    Condition();
  if (IsWord("window")) {
    NextSy();
    do {
      // The window's name is consumed unchecked, and its definition is skipped as raw parentheses.
      NextSy(); // name
      CheckSy(kAs);
      NextSy();
      if (Sy == sy::LParen)
        SkipParens();
    } while (Accept(sy::Comma));
  }
  if (Sy == kUnion || Sy == kIntersect || Sy == kExcept) {
    NextSy();
    if (Sy == kAll || Sy == kDistinct)
      NextSy();
    // A parenthesised right side, as in "UNION (SELECT ...)".
    if (Sy == sy::LParen) {
      NextSy();
      QueryExpression();
      CheckSy(sy::RParen);
      NextSy();
    } else {
      QueryExpression();
    }
    return; // the set operation's last select reads ORDER BY and the rest
  }
  if (Sy == kOrder) {
    NextSy();
    ExpectWordNext("by");
    ExprList(nullptr, true);
  }
  for (;;) {
    if (Sy == kLimit || Sy == kOffset) {
      NextSy();
      // LIMIT ALL takes no value.
      if (!Accept(kAll))
        Value();
      if (IsWord("row") || IsWord("rows"))
        NextSy();
    } else if (IsWord("fetch")) {
      // FETCH is skipped up to ONLY or TIES, and that word is consumed by the NextSy below.
      while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != sy::RParen && !IsWord("only") &&
             !(IsWord("ties")))
        NextSy();
      NextSy();
    } else if (Sy == kFor) {
      NextSy();
      // FOR UPDATE / SHARE [OF list] [NOWAIT | SKIP LOCKED]
      while (Sy == sy::Ident || Sy == sy::Comma)
        NextSy();
    } else {
      break;
    }
  }
}

// Items separated by commas, each followed by any joins.
void TPGSQLParser::FromList() {
  do {
    FromItem();
    Joins();
  } while (Accept(sy::Comma));
}

// Adds a relation's key, and the name it is written with in the query, to the innermost select
// context. Without a context it does nothing.
void TPGSQLParser::RegisterFromItem(const std::string &aKey, const std::string &aName,
                                    const std::string &aAlias) {
  if (SelectCtx.empty())
    return;
  TSelectContext &ctx = *SelectCtx.back();
  // The second pass reads the same FROM list again; registering it a second time would duplicate
  // every entry.
  if (ctx.SecondPass)
    return;
  ctx.SelectTables.push_back(aKey);
  // Without an alias a column is written with the bare relation name.
  ctx.SelectAliases.push_back(aAlias.empty() ? aName : aAlias);
}

// Reads an optional LATERAL, then a parenthesised subquery, a VALUES list or a nested join, or
// else a named relation or set-returning function. It then reads an optional alias and
// column-alias list. Only named relations are linked and registered.
void TPGSQLParser::FromItem() {
  AcceptWord("lateral");
  if (Sy == sy::LParen) {
    NextSy();
    if (Sy == kSelect || IsWord("with")) {
      QueryExpression();
      CheckSy(sy::RParen);
      NextSy();
      Accept(kAs);
      // A subquery's alias is consumed but not registered, so columns qualified by it resolve
      // through no known relation.
      if (AtAliasName())
        NextSy();
      if (Sy == sy::LParen)
        SkipParens();
      return;
    }
    if (IsWord("values")) {
      NextSy();
      do
        SubqueryOrList();
      while (Accept(sy::Comma));
    } else {
      FromItem();
      Joins();
    }
    CheckSy(sy::RParen);
    NextSy();
    Accept(kAs);
    if (AtAliasName())
      NextSy();
    if (Sy == sy::LParen)
      SkipParens();
    return;
  }
  Accept(kOnly);
  // The key and IdentObjName are taken before CallArguments changes the scanner's state.
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  if (Sy == sy::LParen) {
    // A set-returning function: its arguments.
    CallArguments(name);
  } else if (Sy == sy::Star) {
    NextSy(); // t * : with descendants
  }
  std::string alias;
  if (Accept(kAs)) {
    alias = NamePart();
    NextSy();
  } else if (AtAliasName()) {
    alias = Ident;
    NextSy();
  }
  if (Sy == sy::LParen)
    SkipParens(); // column aliases
  // The dependency is looked up by key among tables, views and procedures.
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView, dboProcedure});
  RegisterFromItem(key, name, alias);
}

// Repeats [NATURAL] [CROSS|FULL|INNER|LEFT|RIGHT] [OUTER|INNER|CROSS] JOIN item [ON condition |
// USING (...)] and returns as soon as no JOIN follows.
void TPGSQLParser::Joins() {
  for (;;) {
    Accept(kNatural);
    if (Sy == kCross || Sy == kFull || Sy == kInner || Sy == kLeft || Sy == kRight)
      NextSy();
    if (Sy == kOuter || Sy == kInner || Sy == kCross)
      NextSy();
    if (Sy != kJoin)
      return;
    NextSy();
    FromItem();
    if (Accept(kOn)) {
      Condition();
    } else if (Sy == kUsing) {
      NextSy();
      // The USING column list is skipped without linking its names.
      SkipParens();
    }
  }
}

} // namespace vex
