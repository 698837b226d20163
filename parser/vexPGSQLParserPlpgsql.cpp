// PL/pgSQL of the PostgreSQL parser: blocks, declarations, statements and the data
// statements (INSERT, UPDATE, DELETE) that routine bodies hold.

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

namespace vex {

using namespace pgsy;

// =======================================================================================
// PL/pgSQL

bool TPGSQLParser::AtStatementsEnd() const {
  // Every statement list stops at end of input or at a word that closes an enclosing construct:
  // END, ELSE, WHEN, ELSIF/ELSEIF or EXCEPTION. Statements relies on this to return control to the
  // Block, IF, CASE or loop that called it, and AtLabelName uses it so that such a word is never
  // read as a label.
  return Sy == sy::EOFSy || Sy == kEnd || Sy == kElse || Sy == kWhen || IsWord("elsif") ||
         IsWord("elseif") || IsWord("exception");
}

// Both a single "<<" operator token and separate "<" tokens are accepted, and any number of them
// is passed over, then at most one name and any closing ">" / ">>" tokens. For example,
// "<<outer>>" consumes "<<", "outer", ">>". The result is true even when no name follows, and
// callers loop on it to pass over several labels.
bool TPGSQLParser::AcceptLabel() {
  if (!(Sy == Operator && StrVal == "<<") && Sy != sy::Less)
    return false;
  while (Sy == sy::Less || (Sy == Operator && StrVal == "<<"))
    NextSy();
  if (Sy == sy::Ident || Sy >= sy::FirstResWord) // any word names a label: <<outer>>
    NextSy();
  while (Sy == sy::Greater || (Sy == Operator && (StrVal == ">>" || StrVal == ">")))
    NextSy();
  return true;
}

// CASE is a reserved symbol (kCase) and not a plain word, so "END CASE" is matched by symbol;
// every other closing word goes through ExpectWordNext. A trailing label after the closing word is
// consumed if present.
void TPGSQLParser::EndOf(const char *aWord) {
  CheckSy(kEnd);
  NextSy();
  if (std::string(aWord) == "case" && Sy == kCase)
    NextSy();
  else
    ExpectWordNext(aWord);
  if (AtLabelName())
    NextSy(); // the label of the loop
}

// Excluding statement-ending words keeps a missing terminator from making the next END or ELSE
// disappear as a label. Only identifiers and reserved words below Assign count.
bool TPGSQLParser::AtLabelName() const {
  // Any word may name a label (<<inner>>); a label is followed by the terminator.
  return (Sy == sy::Ident || (Sy >= sy::FirstResWord && Sy < Assign)) && !AtStatementsEnd();
}

// A block is read as: any labels, zero or more DECLARE sections, BEGIN, statements, optional
// EXCEPTION handlers, END, an optional label and an optional terminator.
void TPGSQLParser::Block() {
  TNestingGuard nesting(*this);
  while (AcceptLabel()) {
  }
  while (IsWord("declare")) {
    NextSy();
    Declarations();
  }
  ExpectWordNext("begin");
  Statements();
  if (IsWord("exception")) {
    NextSy();
    while (Accept(kWhen)) {
      do {
        // The first token of each condition is consumed without a check. A string that follows
        // covers the two-token form SQLSTATE 'code', and OR chains several conditions before THEN.
        NextSy(); // condition name or SQLSTATE 'code'
        if (Sy == sy::StringValue)
          NextSy();
      } while (Accept(kOr));
      CheckSy(kThen);
      NextSy();
      Statements();
    }
  }
  CheckSy(kEnd);
  NextSy();
  // The BEGIN check keeps a following block from being taken as this block's END label.
  if (AtLabelName() && !IsWord("begin"))
    NextSy(); // END label
  // The terminator is optional, so a body whose outermost END has no trailing semicolon is still
  // accepted.
  Accept(sy::Terminator);
}

// Declarations are read until BEGIN or another DECLARE; Block loops over repeated DECLARE
// sections. Each declared name goes into LocalVariables. The TFldData built for it only receives
// the data type and is released at the end of the iteration.
void TPGSQLParser::Declarations() {
  while (Sy != sy::EOFSy && !IsWord("begin") && !IsWord("declare")) {
    if (AcceptLabel())
      continue;
    if (Sy != sy::Ident) {
      // A declaration that does not start with a name gives one message, and the rest of it up to
      // the terminator is skipped.
      CheckSy(sy::Ident);
      SkipToTerminator();
      Accept(sy::Terminator);
      continue;
    }
    LocalVariables.push_back(Ident);
    auto var = std::make_unique<TFldData>(Objs);
    var->SetObjName(Ident);
    NextSy();
    AcceptWord("constant");
    // ALIAS declarations are skipped whole. For cursors, everything up to FOR/IS (arguments,
    // SCROLL options) is passed over, and only the query after it is parsed, so that the tables it
    // reads are linked.
    if (IsWord("alias")) {
      SkipToTerminator();
    } else if (IsWord("cursor") || IsWord("no") || IsWord("scroll")) {
      while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != kFor && Sy != kIs)
        NextSy();
      if (Sy == kFor || Sy == kIs) {
        NextSy();
        if (AtQueryStart() || Sy == sy::LParen)
          QueryExpression();
      }
    } else {
      ReadDataType(*var);
      // NOT NULL, NULL, an initial value after DEFAULT, := or =, and COLLATE may come in any order
      // and may repeat. The loop ends at the first token that is none of these.
      for (;;) {
        if (Sy == kNot) {
          NextSy();
          CheckSy(kNull);
          NextSy();
        } else if (Sy == kNull) {
          NextSy();
        } else if (Sy == kDefault || Sy == Assign || Sy == sy::Equal) {
          NextSy();
          Condition();
        } else if (Sy == kCollate) {
          NextSy();
          ReadQualifiedName();
        } else {
          break;
        }
      }
    }
    // Any tokens left before the terminator give a single message and are skipped.
    if (Sy != sy::Terminator) {
      CheckSy(sy::Terminator);
      SkipToTerminator();
    }
    Accept(sy::Terminator);
  }
}

// Each pass parses one statement. If the statement raised new errors, the rest of it is skipped.
// Consecutive terminators are then consumed.
void TPGSQLParser::Statements() {
  while (!AtStatementsEnd()) {
    const std::int64_t before = SyBegPos;
    const int errors = MsgManager()->ErrCount();
    Statement();
    // After an error the rest of the statement is passed over: one message per statement.
    if (MsgManager()->ErrCount() != errors && !AtStatementsEnd())
      SkipToTerminator();
    while (Accept(sy::Terminator)) {
    }
    // If SyBegPos did not move, the statement consumed nothing. Advancing one token here keeps the
    // loop from running forever on a token that no branch accepts.
    if (SyBegPos == before && !AtStatementsEnd())
      NextSy(); // never stand still
  }
}

// INTO and USING may each appear any number of times and in either order. USING arguments are read
// with aOrderBy set, so none of them takes an alias.
void TPGSQLParser::ExecuteStatement() {
  NextSy(); // EXECUTE
  Condition(); // the command text
  for (;;) {
    if (Sy == kInto) {
      NextSy();
      IntoTargets();
    } else if (Sy == kUsing) {
      NextSy();
      ExprList(nullptr, true);
    } else {
      return;
    }
  }
}

// The order of the checks matters. Symbols such as SELECT, FOR, CASE, NEW/OLD and NULL are tested
// before the identifier branches. DataStatement runs before the keyword words, and anything
// unmatched falls through to Assignment.
void TPGSQLParser::Statement() {
  TNestingGuard nesting(*this);
  if (Sy == sy::Terminator)
    return;
  if (AcceptLabel())
    return;
  if (Sy == kSelect || Sy == sy::LParen || IsWord("with") || IsWord("values") || Sy == kTable) {
    QueryExpression();
    if (Sy == kInto) {
      NextSy();
      IntoTargets();
    }
    return;
  }
  if (Sy == kFor) {
    ForStatement();
    return;
  }
  if (Sy == kNew || Sy == kOld) {
    // An assignment to a row variable's field (NEW.x := ...).
    NextSy();
    if (Accept(sy::Dot))
      NextSy();
    while (Sy == sy::LBracket)
      FactorPostfix();
    if (Sy == Assign || Sy == sy::Equal) {
      NextSy();
      Condition();
    }
    return;
  }
  if (Sy == kNull) { // NULL;
    NextSy();
    return;
  }
  if (Sy == kCase) {
    // A CASE statement: WHEN ... THEN statements ... END CASE.
    NextSy();
    if (Sy != kWhen)
      Condition();
    while (Accept(kWhen)) {
      ExprList();
      CheckSy(kThen);
      NextSy();
      Statements();
    }
    if (Accept(kElse))
      Statements();
    EndOf("case");
    return;
  }
  if (Sy == kCreate || Sy == kGrant || Sy == kAnalyze || Sy == kAnalyse || Sy == kDo) {
    // The whole command, up to its terminator, is skipped.
    SkipToTerminator(); // utility commands name what they create or grant, nothing they read
    return;
  }
  if (Sy != sy::Ident) {
    ErrMsg("Unknown statement - " + SyResWord);
    SkipToTerminator();
    return;
  }
  // A quoted identifier yields an empty word, so "if" written in quotes never matches a keyword.
  // DataStatement also refuses quoted words, so such a statement is parsed as an assignment.
  const std::string word = fQuotedIdent ? std::string() : Ident;
  if (word == "begin" || word == "declare") {
    Block();
  } else if (DataStatement()) {
  } else if (word == "if") {
    IfStatement();
  } else if (word == "perform") {
    NextSy();
    SelectStatement();
  } else if (word == "execute") {
    ExecuteStatement();
  } else if (word == "return") {
    // RETURN accepts several forms: RETURN QUERY with a query or EXECUTE, RETURN NEXT with an
    // optional value, a bare RETURN, or RETURN with an expression.
    NextSy();
    if (IsWord("query")) {
      NextSy();
      if (IsWord("execute"))
        ExecuteStatement();
      else
        QueryExpression();
    } else if (IsWord("next")) {
      NextSy();
      if (Sy != sy::Terminator)
        Condition();
    } else if (Sy != sy::Terminator) {
      Condition();
    }
  } else if (word == "while") {
    NextSy();
    Condition();
    ExpectWordNext("loop");
    Statements();
    EndOf("loop");
  } else if (word == "loop") {
    NextSy();
    Statements();
    EndOf("loop");
  } else if (word == "foreach") {
    // FOREACH target [SLICE n] IN ARRAY expression LOOP
    while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != kIn)
      NextSy();
    Accept(kIn);
    Accept(kArray);
    Condition();
    ExpectWordNext("loop");
    Statements();
    EndOf("loop");
  } else if (word == "open") {
    // OPEN cursor [[NO] SCROLL] FOR query | FOR EXECUTE command [USING ...] | OPEN cursor(arguments)
    while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != kFor)
      NextSy();
    if (Accept(kFor)) {
      if (IsWord("execute"))
        ExecuteStatement();
      else
        QueryExpression();
    }
  } else if (word == "raise" || word == "exit" || word == "continue" || word == "get" ||
             word == "close" || word == "fetch" || word == "move" || word == "call" ||
             word == "assert" || word == "commit" || word == "rollback" || word == "set" ||
             word == "reset" || word == "lock" || word == "truncate" || word == "notify" ||
             word == "listen" || word == "unlisten" || word == "refresh" || word == "alter" ||
             word == "drop" || word == "comment" || word == "revoke" || word == "vacuum" ||
             word == "cluster" || word == "reindex" || word == "copy" || word == "savepoint" ||
             word == "release" || word == "discard" || word == "prepare" || word == "deallocate" ||
             word == "null") {
    // Messages, diagnostics, cursor and loop control, transaction control and utility
    // commands name no object that the routine reads.
    SkipToTerminator();
  } else {
    // Any other leading identifier is taken as an assignment target or a "name:" label.
    Assignment();
  }
}

// For dotted targets, the last part becomes the column and the part before it becomes the table.
// For example, "r.total := 1" gives table "r" and column "total", and "a.b.c := 1" gives table "b"
// and column "c". The target is linked as a select field only when it is qualified or a query
// scope is open.
void TPGSQLParser::Assignment() {
  std::string target = Ident;
  NextSy();
  if (Sy == sy::Colon) { // label:
    NextSy();
    return;
  }
  std::string table;
  while (Sy == sy::Dot) {
    NextSy();
    table = target;
    target = NamePart();
    NextSy();
  }
  while (Sy == sy::LBracket || Sy == sy::Dot) {
    if (Accept(sy::Dot))
      NextSy();
    else
      FactorPostfix();
  }
  if (!table.empty() || fSelectDepth > 0)
    LinkSelectField(ParsedObj, table, target);
  if (Sy == Assign || Sy == sy::Equal) {
    NextSy();
    Condition();
  } else {
    ErrMsg("Invalid statement (? assignment)");
    SkipToTerminator();
  }
}

// All loop variables are recorded as locals. The loop source can be a query, EXECUTE, or an
// integer range "lo .. hi [BY step]" read as plain values.
void TPGSQLParser::ForStatement() {
  NextSy();
  do {
    if (Sy == sy::Ident) {
      LocalVariables.push_back(Ident);
      NextSy();
      while (Accept(sy::Dot))
        NextSy();
    } else {
      CheckSy(sy::Ident);
    }
  } while (Accept(sy::Comma));
  CheckSy(kIn);
  NextSy();
  if (IsWord("reverse"))
    NextSy();
  if (AtQueryStart()) {
    QueryExpression();
  } else if (IsWord("execute")) {
    ExecuteStatement();
  } else {
    Value();
    if (Accept(DotDot))
      Value();
    if (IsWord("by")) {
      NextSy();
      Value();
    }
  }
  ExpectWordNext("loop");
  Statements();
  EndOf("loop");
}

void TPGSQLParser::IfStatement() {
  NextSy();
  Condition();
  CheckSy(kThen);
  NextSy();
  Statements();
  while (IsWord("elsif") || IsWord("elseif")) {
    NextSy();
    Condition();
    CheckSy(kThen);
    NextSy();
    Statements();
  }
  if (Accept(kElse))
    Statements();
  EndOf("if");
}

// SelectTables and SelectAliases grow together, so entry i of one matches entry i of the other. An
// empty alias falls back to the bare relation name.
void TPGSQLParser::TargetContext(TSelectContext &aCtx, const std::string &aKey, const std::string &aName,
                                 const std::string &aAlias) {
  aCtx.SelectTables.push_back(aKey);
  aCtx.SelectAliases.push_back(aAlias.empty() ? aName : aAlias);
}

// This raises fSelectDepth and pushes a context. Every caller must pair it with CloseTargetScope,
// which undoes both steps in reverse order.
void TPGSQLParser::OpenTargetScope(const std::string &aKey, const std::string &aName,
                                   const std::string &aAlias) {
  ++fSelectDepth;
  TSelectContext &ctx = PushSelectContext();
  TargetContext(ctx, aKey, aName, aAlias);
}

void TPGSQLParser::CloseTargetScope() {
  PopSelectContext();
  --fSelectDepth;
}

void TPGSQLParser::TargetWhere() {
  if (!Accept(kWhere))
    return;
  // For WHERE CURRENT OF cursor, ExpectWordNext consumes OF and the following NextSy skips the
  // cursor name.
  if (IsWord("current")) {
    NextSy();
    ExpectWordNext("of");
    NextSy();
  } else {
    Condition();
  }
}

// Each column named in the parenthesised list is linked as a dependency of the parsed object on
// the target, under that column's name.
void TPGSQLParser::LinkColumnList(TDbObj *aTarget) {
  TStringList columns;
  ReadNameList(columns);
  for (const std::string &c : columns)
    LinkDependObj(ParsedObj, aTarget, c);
}

void TPGSQLParser::ReturningClause() {
  if (!IsWord("returning"))
    return;
  NextSy();
  ExprList();
  if (Sy == kInto) {
    NextSy();
    IntoTargets();
  }
}

// SET accepts "col = v", "col[i] = v", "col.field = v" and "(a, b) = (...)", with either = or :=.
// Single columns are linked to the target. An optional ROW keyword may come before the value.
void TPGSQLParser::SetAssignments(TDbObj *aTarget) {
  ExpectWordNext("set");
  do {
    if (Sy == sy::LParen) {
      LinkColumnList(aTarget);
    } else {
      const std::string column = NamePart();
      NextSy();
      LinkDependObj(ParsedObj, aTarget, column);
      while (Sy == sy::Dot || Sy == sy::LBracket) {
        if (Accept(sy::Dot))
          NextSy();
        else
          FactorPostfix();
      }
    }
    if (Sy == sy::Equal || Sy == Assign)
      NextSy();
    else
      CheckSy(sy::Equal);
    AcceptWord("row");
    Condition(); // a value, DEFAULT, a row of values or a subquery
  } while (Accept(sy::Comma));
}

// The method returns false without consuming anything when the current word is not INSERT, UPDATE,
// DELETE or MERGE, or when it is quoted. The caller then tries its other forms.
bool TPGSQLParser::DataStatement() {
  if (fQuotedIdent)
    return false;
  if (IsWord("insert"))
    InsertStatement();
  else if (IsWord("update"))
    UpdateStatement();
  else if (IsWord("delete"))
    DeleteStatement();
  else if (IsWord("merge"))
    MergeStatement();
  else
    return false;
  return true;
}

// aFollowingWord is the keyword that comes after the target, such as SET or USING. It is excluded
// from alias detection so that in "UPDATE t SET ..." the word SET is not taken as t's alias. A
// target scope is opened here, and the caller must close it.
TDbObj *TPGSQLParser::DataTarget(const char *aFollowingWord) {
  Accept(kOnly);
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  Accept(sy::Star); // with descendants
  std::string alias;
  if (Accept(kAs) || (AtAliasName() && !IsWord(aFollowingWord))) {
    alias = NamePart();
    NextSy();
  }
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView});
  OpenTargetScope(key, name, alias);
  return FindSelectable(key);
}

// FromListRead runs after SET and the optional FROM list, so the WHERE and RETURNING columns are
// read with the target and every FROM item registered.
void TPGSQLParser::UpdateStatement() {
  NextSy(); // UPDATE
  TDbObj *target = DataTarget("set");
  SetAssignments(target);
  if (Accept(kFrom))
    FromList();
  FromListRead();
  TargetWhere();
  ReturningClause();
  CloseTargetScope();
}

void TPGSQLParser::OnConflictClause(TDbObj *aTarget) {
  NextSy(); // ON
  ExpectWordNext("conflict");
  if (Sy == sy::LParen) {
    SkipParens(); // the index columns or expressions
    if (Accept(kWhere))
      Condition();
  } else if (Accept(kOn)) {
    CheckSy(kConstraint);
    NextSy();
    // The first NextSy consumed CONSTRAINT; this one consumes the constraint name.
    NextSy(); // the constraint's name
  }
  CheckSy(kDo);
  NextSy();
  if (AcceptWord("nothing"))
    return;
  ExpectWordNext("update");
  SetAssignments(aTarget);
  if (Accept(kWhere))
    Condition();
}

void TPGSQLParser::InsertStatement() {
  NextSy(); // INSERT
  CheckSy(kInto);
  NextSy();
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  std::string alias;
  if (Accept(kAs)) {
    alias = NamePart();
    NextSy();
  }
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView});
  TDbObj *target = FindSelectable(key);
  // A parenthesis starting SELECT, WITH or VALUES is the source query, not a column list.
  if (Sy == sy::LParen && !PeekWordIs("select") && !PeekWordIs("with") && !PeekWordIs("values"))
    LinkColumnList(target);
  if (AcceptWord("overriding")) {
    NextSy(); // SYSTEM | USER
    AcceptWord("value");
  }
  if (Sy == kDefault) {
    NextSy();
    AcceptWord("values");
  } else if (AtQueryStart() || Sy == sy::LParen) {
    QueryExpression();
  }
  // The target and its alias (and EXCLUDED) for ON CONFLICT and RETURNING.
  OpenTargetScope(key, name, alias);
  RegisterFromItem(key, "excluded", "");
  FromListRead();
  if (Sy == kOn)
    OnConflictClause(target);
  ReturningClause();
  CloseTargetScope();
}

void TPGSQLParser::DeleteStatement() {
  NextSy(); // DELETE
  CheckSy(kFrom);
  NextSy();
  // The USING list plays the role of UPDATE's FROM, adding relations that WHERE may reference.
  DataTarget("using");
  if (Accept(kUsing))
    FromList();
  FromListRead();
  TargetWhere();
  ReturningClause();
  CloseTargetScope();
}

// The target scope opened by DataTarget stays open through the ON condition and every WHEN branch.
// It is closed only after the last branch.
void TPGSQLParser::MergeStatement() {
  NextSy(); // MERGE
  CheckSy(kInto);
  NextSy();
  TDbObj *target = DataTarget("using");
  CheckSy(kUsing);
  NextSy();
  FromItem();
  Joins();
  FromListRead();
  CheckSy(kOn);
  NextSy();
  Condition();
  while (Accept(kWhen)) {
    // [NOT] MATCHED [AND condition] THEN action
    Accept(kNot);
    ExpectWordNext("matched");
    if (Accept(kAnd))
      Condition();
    CheckSy(kThen);
    NextSy();
    MergeAction(target);
  }
  CloseTargetScope();
}

// The action is UPDATE SET, INSERT with optional columns, OVERRIDING and DEFAULT VALUES or
// VALUES(...), DELETE, or otherwise DO NOTHING.
void TPGSQLParser::MergeAction(TDbObj *aTarget) {
  if (AcceptWord("update")) {
    SetAssignments(aTarget);
  } else if (AcceptWord("insert")) {
    if (Sy == sy::LParen)
      LinkColumnList(aTarget);
    if (AcceptWord("overriding")) {
      NextSy();
      AcceptWord("value");
    }
    if (Sy == kDefault) {
      NextSy();
      AcceptWord("values");
    } else if (AcceptWord("values")) {
      SubqueryOrList();
    }
  } else if (!AcceptWord("delete")) {
    CheckSy(kDo);
    NextSy();
    AcceptWord("nothing");
  }
}

} // namespace vex
