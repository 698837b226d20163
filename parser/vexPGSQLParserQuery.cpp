// Expressions and queries of the PostgreSQL parser: conditions, values, function calls,
// SELECT with its FROM list, set operations and clauses.

#include "parser/vexPGSQLParser.h"

#include "kinds/vexComp_Ctr.h"
#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Gnr.h"
#include "kinds/vexComp_Idx.h"
#include "kinds/vexComp_Opr.h"
#include "kinds/vexComp_Prc.h"
#include "kinds/vexComp_Rul.h"
#include "kinds/vexComp_Tbl.h"
#include "kinds/vexComp_Trg.h"
#include "kinds/vexComp_Viw.h"
#include "script/vexPGSQLExec.h"
#include "parser/vexPGSQLParserText.h"

#include <algorithm>

namespace vex {

using namespace pgsy;
using pgparsertext::LowerAscii;

// =======================================================================================
// Expressions

void TPGSQLParser::Condition() {
  // AND and OR are read as one flat chain with no precedence between them. The parser only
  // recognises the text and links what it reads; it does not evaluate anything. NOT may precede
  // any operand.
  Accept(kNot);
  Comparison();
  while (Sy == kAnd || Sy == kOr) {
    NextSy();
    Accept(kNot);
    Comparison();
  }
}

// After the first value, comparisons and predicates may follow one another any number of times. A
// quantifier after a comparison operator (= ANY, < ALL) takes a parenthesised list or subquery.
// NOT hands over to Predicate for NOT IN, NOT LIKE, NOT BETWEEN and similar forms.
void TPGSQLParser::Comparison() {
  Value();
  for (;;) {
    switch (Sy) {
    case sy::Equal: case sy::Less: case sy::Greater: case sy::LessEqual: case sy::GreaterEqual:
    case sy::NotEqual: case sy::DoubleEqual:
      NextSy();
      if (Sy == kAny || Sy == kAll || Sy == kSome) {
        NextSy();
        SubqueryOrList();
      } else {
        Value();
      }
      continue;
    case kNot:
      NextSy();
      Predicate();
      continue;
    case kIs: case kIn: case kLike: case kIlike: case kBetween: case kSimilar: case kIsnull:
    case kNotnull: case kOverlaps:
      Predicate();
      continue;
    default:
      return;
    }
  }
}

void TPGSQLParser::Predicate() {
  switch (Sy) {
  case kIs:
    NextSy();
    Accept(kNot);
    if (Sy == kNull || Sy == kTrue || Sy == kFalse || IsWord("unknown") || IsWord("document")) {
      NextSy();
    } else if (Sy == kDistinct) {
      NextSy();
      CheckSy(kFrom);
      NextSy();
      Value();
    } else if (IsWord("of")) { // IS OF (type, ...)
      NextSy();
      SkipParens();
    } else if (Sy == sy::Ident) { // IS [NFC | NFD | NFKC | NFKD] NORMALIZED, IS JSON ...
      NextSy();
      AcceptWord("normalized");
    } else {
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
    if (AcceptWord("escape"))
      Value();
    return;
  case kBetween:
    NextSy();
    if (Sy == kSymmetric || Sy == kAsymmetric)
      NextSy();
    Value();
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
  // Comparison only reaches this branch directly for ISNULL and NOTNULL, which take no operand.
  default: // ISNULL, NOTNULL
    NextSy();
    return;
  }
}

// The scan skips unknown tokens until the parenthesis that closes the group. For example, with "x
// (y) )" remaining, "(" raises depth to 1, the first ")" brings it back to 0, and the second ")"
// ends the scan. The scan also stops at a terminator, so a missing parenthesis does not swallow
// the next statement.
void TPGSQLParser::CloseParen() {
  if (Accept(sy::RParen))
    return;
  // What the grammar does not know is passed over up to the parenthesis that closes the
  // group, so that one unknown construct costs one message.
  CheckSy(sy::RParen);
  int depth = 0;
  while (Sy != sy::EOFSy && Sy != sy::Terminator) {
    if (Sy == sy::LParen)
      ++depth;
    else if (Sy == sy::RParen && depth-- == 0)
      break;
    NextSy();
  }
  Accept(sy::RParen);
}

// An empty "()" is accepted, with no list read.
void TPGSQLParser::SubqueryOrList() {
  CheckSy(sy::LParen);
  NextSy();
  if (AtQueryStart()) {
    QueryExpression();
  } else if (Sy != sy::RParen) {
    ExprList();
  }
  CloseParen();
}

bool TPGSQLParser::AtOperatorKeyword() {
  // The keyword form needs an unquoted OPERATOR directly followed by "(". A column named operator
  // therefore stays a column.
  return IsWord("operator") && !fQuotedIdent && NextCharIs('(');
}

bool TPGSQLParser::AtBinaryOperator() {
  return Sy == sy::Plus || Sy == sy::Minus || Sy == sy::Concat || Sy == Operator || Sy == sy::Percent ||
         Sy == sy::Ampersand || Sy == sy::At || AtOperatorKeyword();
}

// All binary operators share one level and are chained left to right. OPERATOR(schema.op) is
// skipped as a unit, and a quantifier after an operator takes a list or subquery instead of a
// term.
void TPGSQLParser::Value() {
  if (Sy == sy::Minus || Sy == sy::Plus)
    NextSy();
  Term();
  while (AtBinaryOperator()) {
    if (AtOperatorKeyword()) { // a OPERATOR(schema.op) b
      NextSy();
      SkipParens();
    } else {
      NextSy();
    }
    if (Sy == kAny || Sy == kAll || Sy == kSome) {
      NextSy();
      SubqueryOrList();
      continue;
    }
    Term();
  }
}

void TPGSQLParser::Term() {
  Factor();
  while (Sy == sy::Star || Sy == sy::Slash) {
    NextSy();
    Factor();
  }
}

// Postfix parts chain in any order until none matches. Cast types are read into TempVar, which is
// created on first use and reused for later casts. The other parts are subscripts and slices,
// COLLATE, field selection and AT TIME ZONE.
void TPGSQLParser::FactorPostfix() {
  for (;;) {
    if (Sy == Cast) {
      NextSy();
      if (!TempVar)
        TempVar = std::make_unique<TFldData>(Objs);
      ReadDataType(static_cast<TFldData &>(*TempVar));
    } else if (Sy == sy::LBracket) {
      NextSy();
      // Colons separate slice bounds, and either bound may be missing. For example, "[2:5]" reads
      // 2, consumes ":", reads 5 and stops at "]"; "[:3]" consumes ":", then reads 3.
      while (Sy != sy::RBracket && Sy != sy::EOFSy && Sy != sy::Terminator) {
        if (Sy == sy::Colon) {
          NextSy();
          continue;
        }
        Value();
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
      if (Sy == sy::Ident || Sy == sy::Star || Sy >= sy::FirstResWord)
        NextSy();
    } else if (IsWord("at") && !fQuotedIdent) {
      NextSy();
      ExpectWordNext("time");
      ExpectWordNext("zone");
      Value();
    } else {
      return;
    }
  }
}

// A parenthesis holds a subquery, a row of expressions such as (a, b), or the empty grouping set.
// Passing the current context count means SetOperationsAndTail closes only the contexts opened
// inside.
void TPGSQLParser::ParenthesisedFactor() {
  NextSy(); // (
  if (AtQueryStart()) {
    QueryExpression();
  } else if (Sy != sy::RParen) { // () is the empty grouping set
    Condition();
    while (Accept(sy::Comma))
      Condition();
    // ((SELECT ...) UNION (SELECT ...)): a query whose first part is parenthesised.
    if (AtSetOperation() || Sy == kOrder || Sy == kLimit || Sy == kOffset)
      SetOperationsAndTail(SelectCtx.size());
  }
  CloseParen();
}

void TPGSQLParser::Factor() {
  TNestingGuard nesting(*this);
  switch (Sy) {
  case sy::Ident:
    if (AtOperatorKeyword()) { // prefix OPERATOR(schema.op) x
      NextSy();
      SkipParens();
      Factor();
      return;
    }
    IdentFactor();
    break;
  case sy::Colon:
    NextSy();
    CheckSy(sy::Ident);
    NextSy();
    break;
  case sy::LParen:
    ParenthesisedFactor();
    break;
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
    CloseParen();
    break;
  // LEFT and RIGHT are reserved join words, so their function forms are recognised here by symbol.
  case kLeft: case kRight:
    // left(text, n) and right(text, n)
    NextSy();
    CallArguments("left");
    break;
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
  case sy::Minus: case sy::Plus:
    NextSy();
    Value();
    break;
  case Operator: case sy::At: // prefix operators: @ x, ~ x, |/ x
    NextSy();
    Factor();
    break;
  case sy::Star:
    // A bare * is linked as the "*" field of the current query.
    LinkSelectField(ParsedObj, "", "*");
    NextSy();
    break;
  case kCurrentTime: case kCurrentTimestamp: case kLocaltime: case kLocaltimestamp:
    NextSy();
    if (Sy == sy::LParen) {
      NextSy();
      Condition();
      CloseParen();
    }
    break;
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
  case kDefault:
    NextSy();
    break;
  case kNew: case kOld:
    NewOldReference();
    break;
  // After the message, one token is consumed unless it is a boundary (end, terminator or ")").
  // Enclosing loops can then resynchronise on that boundary.
  default:
    ErrMsg("Invalid factor in expression (" + SyResWord + ")");
    if (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != sy::RParen)
      NextSy();
    return;
  }
  // Every factor that parsed without error may carry casts, subscripts or field selections.
  FactorPostfix();
}

void TPGSQLParser::NewOldReference() {
  // The lower-cased name of the NEW or OLD symbol serves as the table name.
  const std::string table = LowerAscii(SymbolName(Sy));
  NextSy();
  if (Sy != sy::Dot) {
    // Without a dot, the whole row is linked as a field named after NEW or OLD.
    LinkSelectField(ParsedObj, "", table);
    return;
  }
  NextSy();
  const std::string column = NamePart();
  NextSy();
  TDbObj *owner = nullptr;
  // Inside a trigger, the column is linked to the table that owns the trigger. Inside a CHECK
  // constraint, it is linked to the constraint's table, found by its schema-qualified name.
  // Otherwise it is linked like an ordinary table.column reference. If no owner table is found, no
  // link is made.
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
  ExprColumn = column;
  if (owner != nullptr)
    LinkDependObj(ParsedObj, owner, column);
}

// After the first name, the following token chooses the form: a string gives a typed literal, "("
// a call, SETS a grouping-sets list, and no dot a bare column. With dots, it is table.*,
// schema.function(...), table.column, schema.table.column or database.schema.function(...).
void TPGSQLParser::IdentFactor() {
  std::string first = Ident;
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
  if (!quoted && first == "grouping" && IsWord("sets")) { // GROUPING SETS (...)
    NextSy();
    SubqueryOrList();
    return;
  }
  if (Sy != sy::Dot) {
    // A bare name sets ExprColumn only if it is still empty. An expression such as "a + b" is
    // therefore named after "a", while a qualified column always overrides the name.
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
    CallArguments(second, first);
    return;
  }
  std::string table = first, column = second;
  if (Sy == sy::Dot) { // schema.table.column
    NextSy();
    // For "s.t.c", the table becomes SchemaQualify("s", "t") and the column becomes "c".
    table = SchemaQualify(first, second);
    column = NamePart();
    NextSy();
    if (Sy == sy::LParen) { // database.schema.function(...)
      // In a four-part call such as "d.s.f(...)", the database part is dropped and only schema "s"
      // and name "f" are kept.
      CallArguments(column, second);
      return;
    }
  }
  ExprColumn = column;
  LinkSelectField(ParsedObj, table, column);
}

// Arguments are not resolved, so every routine with the given name is linked, except the parsed
// object itself. With an explicit schema, only routines in that schema are linked. Without one,
// the default schema is tried first, and only if nothing matches there is the same name linked in
// any schema.
void TPGSQLParser::LinkCalledRoutine(const std::string &aSchema, const std::string &aName) {
  if (Objs == nullptr || ParsedObj == nullptr || aName.empty())
    return;
  auto [first, last] = RoutinesNamed(aName);
  auto linkIn = [&](const std::string *schema) {
    bool linked = false;
    for (auto it = first; it != last; ++it)
      if (it->second != ParsedObj && (schema == nullptr || it->second->Schema() == *schema)) {
        LinkDependObj(ParsedObj, it->second, "");
        linked = true;
      }
    return linked;
  };
  if (!aSchema.empty()) {
    linkIn(&aSchema);
    return;
  }
  const std::string schema = DefaultSchema();
  if (!linkIn(&schema))
    linkIn(nullptr);
}

// The called routine is linked before its arguments are read. Special argument shapes are handled
// for extract/date_part (part FROM value), position (a IN b) and count(*). Everything else takes
// the general path with optional DISTINCT/ALL/VARIADIC and trim's LEADING/TRAILING/BOTH.
void TPGSQLParser::CallArguments(const std::string &aName, const std::string &aSchema) {
  TNestingGuard nesting(*this);
  LinkCalledRoutine(aSchema, aName);
  CheckSy(sy::LParen);
  NextSy();
  const std::string name = LowerAscii(aName);
  if (name == "extract" || name == "date_part") {
    if (Sy != sy::RParen) {
      NextSy(); // the part word or string
      if (Accept(kFrom))
        Value();
      else
        while (Accept(sy::Comma))
          Value();
    }
  } else if (name == "position" && Sy != sy::RParen) {
    Value(); // position(substring IN string)
    if (Accept(kIn))
      Value();
    while (Accept(sy::Comma))
      Value();
  } else if (Sy == sy::Star) {
    NextSy(); // count(*)
  } else if (Sy != sy::RParen) {
    if (Sy == kDistinct || Sy == kAll || IsWord("variadic"))
      NextSy();
    if (Sy == kLeading || Sy == kTrailing || Sy == kBoth)
      NextSy();
    // A trim call that begins with FROM has no first operand before the keyword.
    if (Sy != kFrom)
      Condition();
    for (;;) {
      // Arguments by name (a => 1, a := 1), and the keyword forms of substring, trim,
      // overlay.
      if (Sy == sy::Comma || Sy == kFrom || Sy == kFor || Sy == kIn || Sy == kPlacing ||
          Sy == Operator || Sy == sy::Equal || Sy == Assign || IsWord("similar") || IsWord("escape")) {
        NextSy();
        if (Sy == sy::Greater)
          NextSy();
        if (IsWord("variadic"))
          NextSy();
        Condition();
        continue;
      }
      if (Sy == kOrder) {
        NextSy();
        ExpectWordNext("by");
        ExprList(nullptr, true);
        continue;
      }
      break;
    }
  }
  CloseParen();
  if (IsWord("within") && !fQuotedIdent) { // WITHIN GROUP (ORDER BY ...)
    NextSy();
    Accept(kGroup);
    CheckSy(sy::LParen);
    NextSy();
    if (Accept(kOrder)) {
      ExpectWordNext("by");
      ExprList(nullptr, true);
    }
    CloseParen();
  }
  // The "(" check keeps a following alias named filter from being read as a clause. The two NextSy
  // calls consume FILTER and the parenthesis.
  if (IsWord("filter") && !fQuotedIdent && NextCharIs('(')) {
    NextSy();
    NextSy();
    CheckSy(kWhere);
    NextSy();
    Condition();
    CloseParen();
  }
  if (IsWord("over") && !fQuotedIdent) {
    NextSy();
    WindowSpecification();
  }
}

// These words are tested only on unquoted identifiers. BETWEEN, AND and GROUP are reserved symbols
// in frame clauses, so they are tested by symbol.
bool TPGSQLParser::AtFrameWord() const {
  static const char *const kFrameWords[] = {"rows", "range", "groups", "unbounded", "preceding", "following",
                                            "current", "row", "exclude", "no", "others", "ties"};
  return (Sy == sy::Ident && !fQuotedIdent &&
          std::any_of(std::begin(kFrameWords), std::end(kFrameWords), [&](const char *w) { return Ident == w; })) ||
         Sy == kBetween || Sy == kAnd || Sy == kGroup;
}

void TPGSQLParser::WindowSpecification() {
  if (Sy != sy::LParen) {
    NextSy(); // OVER window_name
    return;
  }
  NextSy();
  // A leading identifier that is neither PARTITION nor a frame word names an existing window,
  // which is skipped.
  if (Sy == sy::Ident && !IsWord("partition") && !AtFrameWord())
    NextSy(); // the existing window it refines
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    if (IsWord("partition") || Sy == kOrder) {
      NextSy();
      ExpectWordNext("by");
      ExprList(nullptr, true);
    } else if (AtFrameWord()) {
      NextSy();
    } else {
      // Anything other than a clause word is read as a frame offset value.
      Value(); // a frame offset: 3 PRECEDING, '1 day'::interval FOLLOWING
    }
  }
  CloseParen();
}

// With aOrderBy false, the list is a select list, and each item may take an alias. With aOrderBy
// true, it is an ORDER BY or argument list, where USING names a sort operator. Output names are
// collected only when aColumns is given.
void TPGSQLParser::ExprList(TFldList *aColumns, bool aOrderBy) {
  for (;;) {
    ExprColumn.clear();
    std::string firstIdent = Sy == sy::Ident ? Ident : std::string();
    Condition();
    // The output name is the alias if present, else the column last reported by the expression,
    // else the first identifier. For example, "price * qty AS total" gives "total" and "t.price"
    // gives "price".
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
      if (AtOperatorKeyword()) {
        NextSy();
        SkipParens();
      } else {
        NextSy(); // the sort operator
      }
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
    // Empty names and names already in the list are not added again.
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
//
// A query is read once. Each SELECT opens a context that collects its FROM list; column
// references of the select list wait in it until the FROM list is known.

bool TPGSQLParser::AtQueryStart() const {
  return Sy == kSelect || Sy == kTable || IsWord("with") || IsWord("values");
}

bool TPGSQLParser::AtSetOperation() const { return Sy == kUnion || Sy == kIntersect || Sy == kExcept; }

// After a WITH list, the main statement may be INSERT/UPDATE/DELETE/MERGE as well as a query.
void TPGSQLParser::QueryExpression(TFldList *aColumns) {
  TNestingGuard nesting(*this);
  if (IsWord("with")) {
    WithList();
    if (!DataStatement())
      QueryBody(aColumns);
    return;
  }
  QueryBody(aColumns);
}

// This is used when SELECT has already been consumed, as after PERFORM or a SELECT token inside an
// expression.
void TPGSQLParser::SelectStatement(TFldList *aColumns) {
  TNestingGuard nesting(*this);
  const size_t depth = SelectCtx.size();
  SelectCore(aColumns);
  SetOperationsAndTail(depth);
}

void TPGSQLParser::QueryBody(TFldList *aColumns) {
  const size_t depth = SelectCtx.size();
  QueryPrimary(aColumns);
  SetOperationsAndTail(depth);
}

// SELECT pushes a context that SetOperationsAndTail later closes. VALUES, TABLE and a
// parenthesised query push none here. TABLE links its relation directly and does not register it
// as a FROM item.
void TPGSQLParser::QueryPrimary(TFldList *aColumns) {
  if (Accept(kSelect)) {
    SelectCore(aColumns); // leaves its context open for ORDER BY and the rest
  } else if (IsWord("values")) {
    NextSy();
    do
      SubqueryOrList();
    while (Accept(sy::Comma));
  } else if (Sy == kTable) {
    NextSy();
    Accept(kOnly);
    const std::string key = ReadQualifiedName();
    Accept(sy::Star);
    LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView});
  } else if (Sy == sy::LParen) {
    NextSy();
    QueryExpression(aColumns);
    CheckSy(sy::RParen);
    NextSy();
  } else {
    CheckSy(kSelect);
  }
}

// Before each set-operation branch, contexts above aDepth are closed, so the next SELECT does not
// see the previous branch's FROM items. QueryTail runs while the last branch's context is still
// open. For example, at depth 0, "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1" pushes to 1,
// pops to 0 at UNION, pushes to 1, reads ORDER BY, then pops to 0.
void TPGSQLParser::SetOperationsAndTail(size_t aDepth) {
  auto closeContexts = [&] {
    while (SelectCtx.size() > aDepth) {
      PopSelectContext();
      --fSelectDepth;
    }
  };
  while (AtSetOperation()) {
    closeContexts();
    NextSy();
    if (Sy == kAll || Sy == kDistinct)
      NextSy();
    QueryPrimary(nullptr);
  }
  QueryTail();
  closeContexts();
}

// Each entry is read as: a name, an optional column list, AS, optional [NOT] MATERIALIZED and a
// parenthesised query or data statement. Entry names are skipped and not registered as relations.
void TPGSQLParser::WithList() {
  NextSy(); // WITH
  AcceptWord("recursive");
  do {
    NextSy(); // the entry's name
    if (Sy == sy::LParen)
      SkipParens();
    CheckSy(kAs);
    NextSy();
    Accept(kNot);
    AcceptWord("materialized");
    CheckSy(sy::LParen);
    NextSy();
    if (!DataStatement())
      QueryExpression();
    CheckSy(sy::RParen);
    NextSy();
    // SEARCH { BREADTH | DEPTH } FIRST BY columns SET column; CYCLE columns SET column
    // [TO value DEFAULT value] USING column
    while (IsWord("search") || IsWord("cycle"))
      while (Sy != sy::Comma && Sy != sy::EOFSy && Sy != sy::Terminator && Sy != kSelect &&
             !IsWord("insert") && !IsWord("update") && !IsWord("delete") && Sy != sy::RParen &&
             Sy != sy::LParen)
        NextSy();
  } while (Accept(sy::Comma));
}

// The context pushed here is left open for the caller's SetOperationsAndTail to close. ORDER BY
// and later clauses can therefore still resolve against this FROM list.
void TPGSQLParser::SelectCore(TFldList *aColumns) {
  ++fSelectDepth;
  PushSelectContext();
  if (Sy == kDistinct) {
    NextSy();
    if (Accept(kOn))
      SubqueryOrList();
  } else if (Sy == kAll) {
    NextSy();
  }
  if (Sy == kInto) { // PL/pgSQL: SELECT INTO target list ...
    NextSy();
    IntoTargets();
  }
  SelectList(aColumns);
  if (Accept(kFrom))
    FromList();
  // FromListRead runs once the FROM items are registered, before WHERE, GROUP BY, HAVING and
  // WINDOW are read.
  FromListRead();
  if (Accept(kWhere))
    Condition();
  if (Sy == kGroup) {
    NextSy();
    ExpectWordNext("by");
    if (Sy == kAll || Sy == kDistinct)
      NextSy();
    ExprList(nullptr, true);
  }
  if (Accept(kHaving))
    Condition();
  if (IsWord("window")) {
    NextSy();
    do {
      NextSy(); // name
      CheckSy(kAs);
      NextSy();
      WindowSpecification();
    } while (Accept(sy::Comma));
  }
}

void TPGSQLParser::SelectList(TFldList *aColumns) {
  // An empty select list is accepted when FROM, a terminator, ")", end of input or a set operation
  // follows directly.
  if (Sy == kFrom || Sy == sy::Terminator || Sy == sy::RParen || Sy == sy::EOFSy || AtSetOperation())
    return; // SELECT FROM t, SELECT;
  ExprList(aColumns);
  if (Sy == kInto) {
    NextSy();
    IntoTargets();
  }
}

// INTO targets are variables, record fields, array elements or NEW/OLD fields, separated by
// commas. None of them is linked as a dependency.
void TPGSQLParser::IntoTargets() {
  AcceptWord("strict");
  for (;;) {
    if (Sy == sy::Ident) {
      NextSy();
      while (Accept(sy::Dot))
        NextSy();
      while (Sy == sy::LBracket)
        FactorPostfix();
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

// LIMIT, OFFSET, FETCH, locking and INTO clauses may appear in any order and repeat.
void TPGSQLParser::QueryTail() {
  if (Sy == kOrder) {
    NextSy();
    ExpectWordNext("by");
    ExprList(nullptr, true);
  }
  for (;;) {
    if (Sy == kLimit || Sy == kOffset) {
      NextSy();
      if (!Accept(kAll))
        Value();
      if (IsWord("row") || IsWord("rows"))
        NextSy();
    } else if (IsWord("fetch")) {
      // FETCH { FIRST | NEXT } [count] { ROW | ROWS } { ONLY | WITH TIES }
      NextSy();
      if (IsWord("first") || IsWord("next"))
        NextSy();
      if (!IsWord("row") && !IsWord("rows"))
        Value();
      if (IsWord("row") || IsWord("rows"))
        NextSy();
      if (!AcceptWord("only") && AcceptWord("with"))
        AcceptWord("ties");
    } else if (Sy == kFor) {
      NextSy();
      // FOR { UPDATE | NO KEY UPDATE | SHARE | KEY SHARE } [OF list] [NOWAIT | SKIP LOCKED]
      while ((Sy == sy::Ident && !IsWord("loop")) || Sy == sy::Comma || Sy == sy::Dot)
        NextSy();
    } else if (Sy == kInto && fSelectDepth > 0) {
      NextSy(); // PL/pgSQL: SELECT ... FROM ... INTO target
      IntoTargets();
    } else {
      break;
    }
  }
}

void TPGSQLParser::FromList() {
  do {
    FromItem();
    Joins();
  } while (Accept(sy::Comma));
}

void TPGSQLParser::RegisterFromItem(const std::string &aKey, const std::string &aName,
                                    const std::string &aAlias) {
  // With no open context, nothing is registered. Otherwise the item is added to the innermost
  // context.
  if (SelectCtx.empty())
    return;
  TSelectContext &ctx = *SelectCtx.back();
  ctx.SelectTables.push_back(aKey);
  // Without an alias a column is written with the bare relation name.
  ctx.SelectAliases.push_back(aAlias.empty() ? aName : aAlias);
}

// Aliases read here belong to subqueries and ROWS FROM items, which are never registered. They are
// consumed but not recorded.
void TPGSQLParser::FromAlias() {
  if (Accept(kAs)) {
    NextSy(); // the alias (any word)
  } else if (AtAliasName()) {
    NextSy();
  }
  if (Sy == sy::LParen)
    SkipParens(); // column aliases or a column definition list
}

// Only named relations and set-returning functions are linked and registered. Subqueries,
// parenthesised joins and ROWS FROM items register nothing for themselves.
void TPGSQLParser::FromItem() {
  TNestingGuard nesting(*this);
  AcceptWord("lateral");
  if (Sy == sy::LParen) {
    NextSy();
    if (AtQueryStart()) {
      QueryExpression();
    } else {
      // A parenthesised join, or a parenthesised query that starts with "(".
      FromItem();
      Joins();
      if (AtSetOperation() || Sy == kOrder || Sy == kLimit || Sy == kOffset)
        SetOperationsAndTail(SelectCtx.size());
    }
    CheckSy(sy::RParen);
    NextSy();
    FromAlias();
    return;
  }
  if (IsWord("rows") && PeekWordIs("from")) {
    // ROWS FROM (function(...) [AS (column definitions)], ...)
    NextSy();
    NextSy();
    SubqueryOrList();
    if (AcceptWord("with"))
      AcceptWord("ordinality");
    FromAlias();
    return;
  }
  Accept(kOnly);
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  if (Sy == sy::LParen) {
    // A set-returning function: its arguments.
    CallArguments(name, IdentSchName);
    if (IsWord("with") && PeekWordIs("ordinality")) {
      NextSy();
      NextSy();
    }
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
  if (IsWord("tablesample")) {
    NextSy();
    ReadQualifiedName(); // the method
    SubqueryOrList();
    if (AcceptWord("repeatable"))
      SubqueryOrList();
  }
  // A FROM name may be a table, a view or a set-returning routine.
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView, dboProcedure});
  RegisterFromItem(key, name, alias);
}

// Join-type words may combine in any order before JOIN. The loop ends at the first token that is
// not JOIN, leaving it for the caller. USING column lists are skipped, not linked.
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
      SkipParens();
      if (Accept(kAs)) // USING (...) AS join_alias
        NextSy();
    }
  }
}

} // namespace vex
