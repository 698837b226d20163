// PL/pgSQL of the PostgreSQL parser: blocks, declarations, statements and the data
// statements (INSERT, UPDATE, DELETE) that routine bodies hold.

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

// =======================================================================================
// PL/pgSQL

bool TPGSQLParser::AtStatementsEnd() const {
  return Sy == sy::EOFSy || Sy == kEnd || Sy == kElse || Sy == kWhen || IsWord("elsif") ||
         IsWord("elseif") || IsWord("exception");
}

// LocalVariables is cleared only when the block opens with DECLARE, so a nested BEGIN ... END
// without declarations keeps the names of the enclosing block. Several DECLARE sections in a row
// are each read by Declarations in turn.
void TPGSQLParser::Block() {
  if (IsWord("declare"))
    LocalVariables.clear();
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
        // Handler conditions are skipped rather than resolved. For SQLSTATE 'code' this call
        // passes the word SQLSTATE and the next step passes the string.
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
  // An identifier after END is taken as the block label, except BEGIN, which is left for whatever
  // follows.
  if (Sy == sy::Ident && !IsWord("begin"))
    NextSy(); // END label
  Accept(sy::Terminator);
}

void TPGSQLParser::Declarations() {
  // Stops at BEGIN or at a further DECLARE, so that Block's loop can handle repeated DECLARE
  // sections.
  while (Sy != sy::EOFSy && !IsWord("begin") && !IsWord("declare")) {
    if (Sy == sy::Less) { // <<label>>
      // Skipping a label stops at BEGIN as well, so a label with no closing angle brackets cannot
      // swallow the block body.
      while (Sy != sy::EOFSy && !(Sy == sy::Ident && IsWord("begin")) && Sy != sy::Greater)
        NextSy();
      // Closing angle brackets come as separate Greater tokens; every one in a row is consumed.
      while (Accept(sy::Greater)) {
      }
      continue;
    }
    if (Sy != sy::Ident) {
      // A declaration that does not start with a name is reported, and one token is dropped so the
      // loop still advances.
      CheckSy(sy::Ident);
      NextSy();
      continue;
    }
    // The name is recorded before its kind is known, so aliases and cursors also count as local
    // variables.
    LocalVariables.push_back(Ident);
    // var only receives what ReadDataType reads and is released at the end of each iteration.
    auto var = std::make_unique<TFldData>(Objs);
    var->SetObjName(Ident);
    NextSy();
    AcceptWord("constant");
    if (IsWord("alias")) {
      SkipToTerminator();
    } else if (IsWord("cursor") || IsWord("no") || IsWord("scroll")) {
      // For a cursor, arguments and options are skipped up to FOR or IS; only a SELECT or WITH
      // query after them is parsed for dependencies.
      while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != kFor && !IsWord("is"))
        NextSy();
      if (Sy == kFor || Sy == kIs) {
        NextSy();
        if (Sy == kSelect || IsWord("with"))
          QueryExpression();
      }
    } else {
      ReadDataType(*var);
      // NOT NULL, NULL, a default introduced by DEFAULT, := or =, and COLLATE may come in any
      // order and any number of times.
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
    // A missing terminator is reported, and the rest of the declaration is then skipped up to the
    // next one.
    CheckSy(sy::Terminator);
    if (Sy == sy::Terminator)
      NextSy();
    else
      SkipToTerminator(), Accept(sy::Terminator);
  }
}

void TPGSQLParser::Statements() {
  while (!AtStatementsEnd()) {
    const std::int64_t before = SyBegPos;
    Statement();
    // Empty statements (;;) are consumed here.
    while (Accept(sy::Terminator)) {
    }
    // If Statement consumed nothing, one token is dropped; otherwise an unrecognised token would
    // repeat the loop forever.
    if (SyBegPos == before && !AtStatementsEnd())
      NextSy(); // never stand still
  }
}

void TPGSQLParser::Statement() {
  if (Sy == sy::Terminator)
    return;
  if (Sy == sy::Less) { // <<label>>
    while (Sy == sy::Less)
      NextSy();
    if (Sy == sy::Ident)
      NextSy();
    while (Sy == sy::Greater)
      NextSy();
    return;
  }
  if (Sy == kSelect) {
    NextSy();
    SelectStatement();
    // INTO targets follow the select list that SelectStatement has already read.
    if (Sy == kInto) {
      NextSy();
      IntoTargets();
    }
    return;
  }
  if (IsWord("with")) {
    WithClause();
    return;
  }
  if (Sy == kFor) {
    ForStatement();
    return;
  }
  if (Sy == kNew || Sy == kOld) {
    // An assignment to a row variable's field (NEW.x := ...).
    NextSy();
    // Accepting the dot is followed by skipping the field name, e.g. NEW.total.
    if (Accept(sy::Dot))
      NextSy();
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
    // Without WHEN right after CASE, this is the simple form, and its selector expression is
    // parsed first.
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
    CheckSy(kEnd);
    NextSy();
    AcceptWord("case");
    return;
  }
  if (Sy != sy::Ident) {
    ErrMsg("Unknown statement - StatementCompound(...)");
    NextSy();
    return;
  }
  // A quoted identifier never matches a keyword here, so a quoted "if" is handled as an assignment
  // target.
  const std::string word = fQuotedIdent ? std::string() : Ident;
  if (word == "begin" || word == "declare") {
    Block();
  } else if (word == "insert") {
    InsertStatement();
  } else if (word == "update") {
    UpdateStatement();
  } else if (word == "delete") {
    DeleteStatement();
  } else if (word == "if") {
    IfStatement();
  } else if (word == "perform") {
    NextSy();
    SelectStatement();
  } else if (word == "return") {
    NextSy();
    if (IsWord("query")) {
      NextSy();
      if (IsWord("execute"))
        SkipToTerminator();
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
    CheckSy(kEnd);
    NextSy();
    ExpectWordNext("loop");
  } else if (word == "loop") {
    NextSy();
    Statements();
    CheckSy(kEnd);
    NextSy();
    ExpectWordNext("loop");
  } else if (word == "foreach") {
    // FOREACH arguments are skipped unparsed up to LOOP, which the next call consumes.
    while (Sy != sy::EOFSy && !IsWord("loop"))
      NextSy();
    NextSy();
    Statements();
    CheckSy(kEnd);
    NextSy();
    ExpectWordNext("loop");
  } else if (word == "raise" || word == "execute" || word == "exit" || word == "continue" ||
             word == "get" || word == "open" || word == "close" || word == "fetch" ||
             word == "move" || word == "call" || word == "assert" || word == "commit" ||
             word == "rollback") {
    // Dynamic SQL, messages and cursor or loop control name no schema object directly.
    SkipToTerminator();
  } else {
    Assignment();
  }
}

void TPGSQLParser::Assignment() {
  // Handles three forms: a label (name:), a plain target (x := ...) and a qualified one. For
  // r.total := 0, table becomes "r" and target "total".
  std::string target = Ident;
  NextSy();
  if (Sy == sy::Colon) { // label:
    NextSy();
    return;
  }
  std::string table;
  if (Sy == sy::Dot) {
    NextSy();
    table = target;
    target = NamePart();
    NextSy();
  }
  // Array subscripts on the target, e.g. arr[1], are parsed so that their index expressions are
  // still read.
  while (Sy == sy::LBracket)
    FactorPostfix();
  // A field link is made only for a qualified target or inside an open SELECT/target scope; a
  // plain local variable outside any scope is not linked.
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

void TPGSQLParser::ForStatement() {
  NextSy();
  do {
    // Each loop variable is added to LocalVariables so later references are not treated as
    // columns.
    if (Sy == sy::Ident) {
      LocalVariables.push_back(Ident);
      NextSy();
    } else {
      CheckSy(sy::Ident);
    }
  } while (Accept(sy::Comma));
  CheckSy(kIn);
  NextSy();
  if (IsWord("reverse"))
    NextSy();
  if (Sy == kSelect || IsWord("with")) {
    QueryExpression();
  } else if (IsWord("execute")) {
    while (Sy != sy::EOFSy && !IsWord("loop"))
      NextSy();
  } else {
    // Integer loop form: low .. high with an optional BY step, each bound read as a value.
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
  CheckSy(kEnd);
  NextSy();
  ExpectWordNext("loop");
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
  CheckSy(kEnd);
  NextSy();
  ExpectWordNext("if");
}

void TPGSQLParser::TargetContext(TSelectContext &aCtx, const std::string &aKey, const std::string &aName,
                                 const std::string &aAlias) {
  // SelectTables and SelectAliases are parallel lists. When there is no alias, the table name is
  // stored, so unaliased references such as t.col still resolve.
  aCtx.SecondPass = true;
  aCtx.SelectTables.push_back(aKey);
  aCtx.SelectAliases.push_back(aAlias.empty() ? aName : aAlias);
}

void TPGSQLParser::OpenTargetScope(const std::string &aKey, const std::string &aName,
                                   const std::string &aAlias) {
  // The depth counter and the pushed context must stay paired; every OpenTargetScope needs a
  // matching CloseTargetScope.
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
  if (IsWord("current")) {
    // WHERE CURRENT OF cursor: the cursor name after OF is skipped, since it names no schema
    // object.
    NextSy();
    ExpectWordNext("of");
    NextSy();
  } else {
    Condition();
  }
}

void TPGSQLParser::LinkColumnList(TDbObj *aTarget) {
  TStringList columns;
  ReadNameList(columns);
  // Each listed column becomes a dependency of the parsed object on the target table.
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

void TPGSQLParser::UpdateStatement() {
  NextSy(); // UPDATE
  Accept(kOnly);
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  std::string alias;
  // The alias is either introduced by AS or is a bare identifier other than SET.
  if (Accept(kAs) || (Sy == sy::Ident && !IsWord("set"))) {
    alias = NamePart();
    NextSy();
  }
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView});
  TDbObj *target = FindSelectable(key);
  // The scope is opened before SET, so the value expressions, FROM list, WHERE and RETURNING can
  // all resolve columns against the target or its alias.
  OpenTargetScope(key, name, alias);
  ExpectWordNext("set");
  do {
    if (Sy == sy::LParen) {
      LinkColumnList(target);
    } else {
      const std::string column = NamePart();
      NextSy();
      LinkDependObj(ParsedObj, target, column);
      // For col.field or col[i] only the leading column is linked; later parts are passed over.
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
    Condition();
  } while (Accept(sy::Comma));
  if (Accept(kFrom))
    FromList();
  TargetWhere();
  ReturningClause();
  CloseTargetScope();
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
  if (Sy == sy::LParen) {
    LinkColumnList(target);
  }
  // OVERRIDING SYSTEM/USER VALUE is skipped word by word up to VALUE, which is consumed next.
  if (IsWord("overriding"))
    while (Sy != sy::EOFSy && !IsWord("value"))
      NextSy(), (void)0;
  if (IsWord("value"))
    NextSy();
  if (IsWord("values")) {
    NextSy();
    do
      SubqueryOrList();
    while (Accept(sy::Comma));
  } else if (Sy == kDefault) {
    NextSy();
    AcceptWord("values");
  } else if (Sy == kSelect || IsWord("with")) {
    QueryExpression();
  } else if (Sy == sy::LParen) {
    SubqueryOrList();
  }
  if (Sy == kOn) { // ON CONFLICT ...
    // ON CONFLICT is skipped without linking its columns. Skipping stops at RETURNING, a
    // terminator or a closing parenthesis.
    while (Sy != sy::EOFSy && Sy != sy::Terminator && !IsWord("returning") && Sy != sy::RParen)
      NextSy();
  }
  // Here the scope is opened only after the values, so only RETURNING resolves against the target.
  OpenTargetScope(key, name, alias);
  ReturningClause();
  CloseTargetScope();
}

void TPGSQLParser::DeleteStatement() {
  NextSy(); // DELETE
  CheckSy(kFrom);
  NextSy();
  Accept(kOnly);
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  std::string alias;
  // AtAliasName decides whether a bare identifier after the table is an alias.
  if (Accept(kAs) || AtAliasName()) {
    alias = NamePart();
    NextSy();
  }
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView});
  OpenTargetScope(key, name, alias);
  // USING tables are read inside the target scope, so they join the target for the WHERE
  // condition.
  if (Accept(kUsing))
    FromList();
  TargetWhere();
  ReturningClause();
  CloseTargetScope();
}

} // namespace vex
