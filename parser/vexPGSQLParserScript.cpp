// DDL scripts of the PostgreSQL parser: the statements of a script loaded into a
// collection (CREATE, ALTER, COMMENT, SET, DROP).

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
using parsertext::CrLfBreaks;
using parsertext::UpperAscii;
using pgparsertext::LowerAscii;
using pgparsertext::StartsWithWord;

// =======================================================================================
// Script statements

void TPGSQLParser::ParseScript(const TStringList &aScript, TCustomObjs *aObjs) {
  // Each script starts with public as its only search schema, so a SET search_path read in an
  // earlier script does not carry over into this one.
  SearchPath = {"public"};
  TCustomSQLParser::ParseScript(aScript, aObjs);
}

void TPGSQLParser::ParseText() {
  // Per-script state starts over here: default_with_oids stays off until a SET statement in this
  // script turns it on, and fInScript stays true only while the statements are read.
  DefaultWithOids = false;
  fInScript = true;
  ParsedObj = nullptr;
  // A byte-order mark that an editor put in front of the script is no symbol.
  if (ch == '\xEF' && PeekCh() == '\xBB' && PeekCh2() == '\xBF') {
    NextCh();
    NextCh();
    NextCh();
  }
  // Reads the first symbol so that the loop below always looks at the statement's first symbol.
  NextSy();
  while (Sy != sy::EOFSy) {
    // The start position of the statement guards progress: if a statement consumed nothing, the
    // check after it steps over one symbol, so the loop cannot spin on a symbol that no branch
    // accepts.
    const std::int64_t before = SyBegPos;
    // When ReadGuarded reports that reading was given up, the state the statement may have left
    // half set is cleared: the object being read, the select contexts and their depth. Then the
    // rest of the statement is skipped.
    if (!ReadGuarded([&] { ScriptStatement(); })) {
      // A statement whose reading was given up: on with the next one.
      ParsedObj = nullptr;
      SelectCtx.clear();
      fSelectDepth = 0;
      SkipToTerminator();
    }
    // For example, when a statement stops on its first symbol, SyBegPos still equals before, and
    // NextSy moves past that symbol. At end of file nothing is read.
    if (SyBegPos == before && Sy != sy::EOFSy)
      NextSy();
  }
  // Routine bodies are read only after every statement of the script, so each object the script
  // creates is already in the collection when a body is parsed.
  fInScript = false;
  // fInScript is false by now, so the bodies are read outside the statement loop.
  ParseScriptBodies();
}

void TPGSQLParser::ParseScriptBodies() {
  // Without a collection there are no routines whose bodies could be read.
  if (Objs == nullptr)
    return;
  // The routines are copied into a vector first, so the loop walks a fixed list even if reading a
  // body changes the collection.
  std::vector<TDbObj *> routines(Objs->Prc.begin(), Objs->Prc.end());
  for (TDbObj *obj : routines) {
    // Routines without body text are skipped; they get no trace line and no RoutineBody call.
    if (obj->Body().empty())
      continue;
    if (Trace)
      Trace("Parse body: " + obj->ObjFullName());
    // Every entry of the routine collection is treated as TPrcData here.
    RoutineBody(static_cast<TPrcData &>(*obj));
  }
}

void TPGSQLParser::ScriptStatement() {
  // The statement fields are reset before each statement, because the branches below set only the
  // fields that apply to them. AddSourceStatement then records whatever was set.
  stType = stStatement;
  stObjName.clear();
  stDbObj = dboUnknown;
  stDbOper = odbUnknown;
  stOwnName.clear();
  fStatement = nullptr;
  StBegPos = SyBegPos;
  // A bare terminator is an empty statement. It is consumed and left without recording any source
  // statement.
  if (Sy == sy::Terminator) {
    NextSy();
    return;
  }
  if (Sy == kCreate) {
    CreateStatement();
  } else if (IsWord("alter")) {
    AlterStatement();
  } else if (IsWord("comment")) {
    CommentStatement();
  } else if (Sy == kGrant || IsWord("revoke")) {
    // Privileges are carried by the grants the comparer reads from the catalog.
    stType = stStatement;
    stDbObj = dboGrant;
    SkipToTerminator();
  } else if (IsWord("set")) {
    SetStatement();
  } else if (IsWord("drop")) {
    DropStatement();
  } else if (IsWord("begin") || IsWord("start")) {
    // BEGIN and START only consume their words; the statement is recorded with the plain
    // stStatement type.
    NextSy();
    if (IsWord("work") || IsWord("transaction"))
      NextSy();
  } else if (IsWord("commit") || Sy == kEnd) {
    // END is handled like COMMIT, with an optional WORK or TRANSACTION word.
    stType = st_Commit;
    stDbOper = odbCommit;
    NextSy();
    if (IsWord("work") || IsWord("transaction"))
      NextSy();
  } else if (IsWord("insert")) {
    stType = stInsert;
    InsertStatement();
  } else if (IsWord("update")) {
    stType = stUpdate;
    UpdateStatement();
  } else if (IsWord("delete")) {
    stType = stDelete;
    DeleteStatement();
  } else if (IsWord("if") || Sy == kFor) {
    // Control statements such as IF and FOR are handed to the general statement reader.
    Statement();
  } else if (IsWord("use")) {
    // USE makes the name that follows it the database name of the connection options, and records
    // it as the statement's object name.
    NextSy();
    stType = stConnect;
    stObjName = NamePart();
    ConnectionOptions().DatabaseName = stObjName;
    NextSy();
  } else if (Sy == kSelect) {
    // pg_dump's set_config calls and the like: run as they are.
    stType = stSelect;
    SkipToTerminator();
  } else {
    ErrMsg("Missing: DDL-statement. <Proc: ParseText>");
    // One report per statement: the rest of it cannot be read either.
    SkipToTerminator();
  }
  // Whatever a branch left unread up to the terminator is reported once and skipped. This lets
  // AddSourceStatement record the statement and lets NextSy step over its terminator.
  if (Sy != sy::Terminator) {
    CheckSy(sy::Terminator);
    SkipToTerminator();
  }
  AddSourceStatement(stType, stObjName, stDbObj, stDbOper, stOwnName, fStatement);
  NextSy();
}

// The statement fields are taken from the object before ownership passes to AddObj. The result is
// the one AddObj returns, which callers such as CreateTable test for nullptr.
TDbObj *TPGSQLParser::AddParsedObj(std::unique_ptr<TDbObj> aObj) {
  stObjName = aObj->ObjName();
  stDbObj = aObj->ObjType();
  stDbOper = odbCreate;
  return AddObj(aObj, true);
}

void TPGSQLParser::CreateStatement() {
  // Modifiers are consumed in a fixed order: OR REPLACE, DEFAULT, a temporary or persistence word,
  // then UNIQUE. Only conversions use the DEFAULT flag and only indexes use the UNIQUE flag.
  NextSy(); // CREATE
  OrReplace();
  bool isDefault = false, temporary = false, unique = false;
  if (Accept(kDefault))
    isDefault = true;
  if (IsWord("temp") || IsWord("temporary") || IsWord("unlogged") || IsWord("global") ||
      IsWord("local")) {
    // Example: GLOBAL TEMPORARY TABLE gives temporary true, and the second NextSy consumes
    // TEMPORARY. UNLOGGED TABLE gives temporary false.
    temporary = !IsWord("unlogged");
    NextSy();
    if (IsWord("temp") || IsWord("temporary"))
      NextSy();
  }
  if (Accept(kUnique))
    unique = true;
  if (IsWord("schema"))
    CreateSchema();
  else if (Sy == kTable)
    CreateTable(temporary);
  else if (IsWord("view") || IsWord("recursive"))
    CreateView();
  else if (IsWord("function") || IsWord("procedure"))
    CreateFunction();
  else if (IsWord("trigger") || IsWord("constraint"))
    CreateTrigger();
  else if (IsWord("index"))
    CreateIndex(unique);
  else if (IsWord("sequence"))
    CreateSequence();
  else if (IsWord("domain"))
    CreateDomain();
  else if (IsWord("type"))
    CreateType();
  else if (IsWord("rule"))
    CreateRule();
  else if (IsWord("conversion"))
    CreateConversion(isDefault);
  else if (IsWord("database") || IsWord("procedural") || IsWord("language") || IsWord("trusted") ||
           IsWord("operator") || IsWord("extension")) {
    // Statements that name no object this collection compares: run as they are.
    SkipToTerminator();
  } else {
    ErrMsg("Unknown/Invalid CREATE-statement.");
    SkipToTerminator();
  }
}

void TPGSQLParser::CreateSchema() {
  // After SCHEMA and an optional IF NOT EXISTS come two forms. With AUTHORIZATION user and no
  // schema name, the one name read becomes both the schema name and its owner. In the other form,
  // an owner is read only if AUTHORIZATION follows the name.
  NextSy();
  SkipIfNotExists();
  auto sch = std::make_unique<TSchData>(Objs);
  sch->SetObjType(dboSchema);
  if (Sy == kAuthorization) {
    NextSy();
    sch->SetObjName(NamePart());
    sch->OwnUser = NamePart();
    NextSy();
  } else {
    sch->SetObjName(NamePart());
    NextSy();
    if (Accept(kAuthorization)) {
      sch->OwnUser = NamePart();
      NextSy();
    }
  }
  AddParsedObj(std::move(sch));
}

void TPGSQLParser::CreateTable(bool aTemporary) {
  NextSy(); // TABLE
  // The table is added to the collection before its columns are read, so constraints created while
  // reading the elements can refer to a table that is already there.
  SkipIfNotExists();
  auto tbl = std::make_unique<TTblData>(Objs);
  tbl->SetObjType(dboTable);
  ReadQualifiedName(tbl.get());
  tbl->Temporary = aTemporary;
  tbl->WithOids = DefaultWithOids;
  // Constraints made while the table is read are added after it.
  TTblData *table = tbl.get();
  std::unique_ptr<TDbObj> owned = std::move(tbl);
  TDbObj *added = AddParsedObj(std::move(owned));
  // When AddObj gives back no object, the rest of the statement is skipped and nothing of its body
  // is read.
  if (added == nullptr) {
    SkipToTerminator();
    return;
  }
  CheckSy(sy::LParen);
  NextSy();
  // Elements are read while they are separated by commas. The loop also stops at a terminator or
  // end of file, so a missing closing parenthesis is reported by the CheckSy below.
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    TableElement(*table);
    if (!Accept(sy::Comma))
      break;
  }
  CheckSy(sy::RParen);
  NextSy();
  // Table options after the element list are read in any order until the terminator; any other
  // symbol is reported and ends the statement.
  while (Sy != sy::Terminator && Sy != sy::EOFSy) {
    if (IsWord("with")) {
      NextSy();
      if (IsWord("oids")) {
        table->WithOids = true;
        NextSy();
      } else if (Sy == sy::LParen) {
        // WITH (storage parameters) is skipped as a whole; only WITH OIDS changes the table.
        SkipParens();
      }
    } else if (IsWord("without")) {
      NextSy();
      ExpectWordNext("oids");
      table->WithOids = false;
    } else if (IsWord("tablespace")) {
      NextSy();
      table->TableSpace = NamePart();
      NextSy();
    } else if (Sy == kOn) {
      NextSy();
      ExpectWordNext("commit");
      if (IsWord("preserve"))
        table->TblOnCommit = tocPreserve;
      else if (IsWord("delete"))
        table->TblOnCommit = tocDelete;
      // These two steps consume the action word and the ROWS word, for example in ON COMMIT DELETE
      // ROWS.
      NextSy();
      NextSy();
    } else if (IsWord("inherits") || IsWord("partition")) {
      // INHERITS and PARTITION BY clauses are skipped up to and including their parenthesised
      // list.
      while (Sy != sy::LParen && Sy != sy::Terminator && Sy != sy::EOFSy)
        NextSy();
      if (Sy == sy::LParen)
        SkipParens();
    } else {
      CheckSy(sy::Terminator);
      SkipToTerminator();
    }
  }
  // A table statement records no owner name.
  stOwnName.clear();
}

void TPGSQLParser::TableElement(TTblData &aTbl) {
  // A named constraint reads its name and then hands over to the same code as an unnamed one.
  if (Sy == kConstraint) {
    NextSy();
    const std::string name = NamePart();
    NextSy();
    TableConstraint(aTbl, name);
    return;
  }
  if (Sy == kPrimary || Sy == kUnique || Sy == kForeign || Sy == kCheck) {
    TableConstraint(aTbl, "");
    return;
  }
  if (Sy == kLike) {
    // LIKE reads the source table name and consumes INCLUDING/EXCLUDING option pairs. It creates
    // no columns.
    NextSy();
    ReadQualifiedName();
    while (IsWord("including") || IsWord("excluding")) {
      NextSy();
      NextSy();
    }
    return;
  }
  if (Sy != sy::Ident) {
    // An element that starts with no identifier is reported, and one symbol is skipped so the
    // element loop can go on.
    CheckSy(sy::Ident);
    NextSy();
    return;
  }
  auto fld = std::make_unique<TFldData>(Objs);
  fld->SetObjType(dboField);
  fld->SetObjName(Ident);
  NextSy();
  ReadDataType(*fld);
  TFldData *column = aTbl.AddField(std::move(fld));
  // The position is the field count after adding, so positions start at 1: the first column gets 1
  // and the third gets 3.
  column->Position = aTbl.Flds.Count();
  ColumnConstraints(aTbl, *column);
}

std::unique_ptr<TCtrData> TPGSQLParser::NewConstraint(TTblData &aTbl, const std::string &aName,
                                                      std::uint8_t aType) {
  // The new constraint takes its schema and table name from aTbl. The caller still has to read the
  // columns and add the constraint to the collection.
  auto ctr = std::make_unique<TCtrData>(Objs);
  ctr->SetctType(static_cast<TConstraintType>(aType));
  ctr->SetSchema(aTbl.Schema());
  ctr->SetTblName(aTbl.ObjName());
  ctr->SetObjName(aName);
  return ctr;
}

void TPGSQLParser::ConstraintAttributes() {
  // Consumes any sequence of constraint attributes. It returns on the first symbol it does not
  // know, without consuming it, so the caller sees the comma, the closing parenthesis or the next
  // constraint.
  for (;;) {
    if (Sy == kDeferrable || Sy == kInitially) {
      NextSy();
      if (IsWord("deferred") || IsWord("immediate"))
        NextSy();
    } else if (Sy == kNot && true) {
      // NOT is followed here either by DEFERRABLE or by VALID.
      NextSy();
      if (Sy == kDeferrable)
        NextSy();
      else
        AcceptWord("valid");
    } else if (IsWord("no")) {
      NextSy();
      AcceptWord("inherit");
    } else if (Sy == kUsing) {
      // USING INDEX TABLESPACE name: the last step consumes the tablespace name.
      NextSy();
      AcceptWord("index");
      AcceptWord("tablespace");
      NextSy();
    } else if (IsWord("with")) {
      NextSy();
      if (Sy == sy::LParen)
        SkipParens();
    } else {
      return;
    }
  }
}

void TPGSQLParser::ForeignKeyTail(TCtrData &aCtr) {
  CheckSy(kReferences);
  // The referenced table's name and schema come from the identifier fields that ReadQualifiedName
  // fills. The referenced column list is optional.
  NextSy();
  ReadQualifiedName();
  aCtr.SetRefTblName(IdentObjName);
  aCtr.SetRefSchema(IdentSchName);
  if (Sy == sy::LParen)
    ReadNameList(aCtr.RefFlds);
  // Clauses are read until a comma, a closing parenthesis or a terminator, so the caller's element
  // or constraint loop takes over from there.
  while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != sy::Comma && Sy != sy::RParen) {
    if (IsWord("match")) {
      NextSy();
      // MATCH and its kind word are consumed and not kept.
      NextSy();
    } else if (Sy == kOn) {
      NextSy();
      // After ON, anything other than DELETE is taken as UPDATE.
      const bool onDelete = IsWord("delete");
      NextSy();
      TUDAction action = udaNoAction;
      if (IsWord("cascade"))
        action = udaCascade;
      else if (IsWord("restrict"))
        action = udaRestrict;
      else if (IsWord("set")) {
        NextSy();
        // Example: in ON DELETE SET NULL, the step after SET reaches NULL, so the action is
        // udaNull. SET DEFAULT gives udaDefault.
        action = Sy == kNull ? udaNull : udaDefault;
      } else if (IsWord("no")) {
        NextSy();
      }
      // Consumes the last action word: CASCADE, RESTRICT, NULL, DEFAULT, or ACTION after NO. NO
      // ACTION keeps udaNoAction.
      NextSy();
      (onDelete ? aCtr.OnDelete : aCtr.OnUpdate) = action;
    } else if (Sy == kDeferrable || Sy == kInitially || Sy == kNot) {
      ConstraintAttributes();
    } else {
      break;
    }
  }
}

void TPGSQLParser::TableConstraint(TTblData &aTbl, const std::string &aName) {
  std::unique_ptr<TCtrData> ctr;
  if (Sy == kPrimary || Sy == kUnique) {
    ctr = NewConstraint(aTbl, aName, Sy == kPrimary ? ctPKey : ctUnique);
    NextSy();
    AcceptWord("key");
    // NULLS [NOT] DISTINCT is consumed and not stored.
    if (IsWord("nulls")) {
      NextSy();
      Accept(kNot);
      Accept(kDistinct);
    }
    ReadNameList(ctr->Flds);
    ConstraintAttributes();
  } else if (Sy == kForeign) {
    ctr = NewConstraint(aTbl, aName, ctFKey);
    NextSy();
    ExpectWordNext("key");
    ReadNameList(ctr->Flds);
    ForeignKeyTail(*ctr);
  } else if (Sy == kCheck) {
    ctr = NewConstraint(aTbl, aName, ctCheck);
    NextSy();
    // ParsedObj points at the constraint while its condition is read and is restored afterwards.
    // The body is the source text of the condition from its first symbol.
    TDbObj *outer = ParsedObj;
    ParsedObj = ctr.get();
    const std::int64_t pos = SyBegPos;
    Condition();
    ParsedObj = outer;
    ctr->SetBody(ExprTextFrom(pos));
    ConstraintAttributes();
  } else {
    ErrMsg("Must be: PRIMARY KEY / UNIQUE / FOREIGN KEY / CHECK");
    // An element with no constraint keyword is reported and skipped up to the next comma or
    // closing parenthesis, which are left for the element loop.
    while (Sy != sy::Comma && Sy != sy::RParen && Sy != sy::Terminator && Sy != sy::EOFSy)
      NextSy();
    return;
  }
  // The constraint is added only after all of its parts have been read.
  ctr->CheckSysName();
  std::unique_ptr<TDbObj> obj = std::move(ctr);
  AddObj(obj, true);
}

void TPGSQLParser::ColumnConstraints(TTblData &aTbl, TFldData &aFld) {
  for (;;) {
    // The name is declared anew on each pass, so CONSTRAINT name applies only to the constraint
    // that follows it in the same pass.
    std::string name;
    if (Sy == kConstraint) {
      NextSy();
      name = NamePart();
      NextSy();
    }
    if (Sy == kNot) {
      NextSy();
      CheckSy(kNull);
      NextSy();
      // Each of NOT NULL and NULL sets Nullable, so when both appear the one read last wins.
      aFld.Nullable = false;
    } else if (Sy == kNull) {
      NextSy();
      aFld.Nullable = true;
    } else if (Sy == kDefault) {
      NextSy();
      const std::int64_t pos = SyBegPos;
      // The default is read as a value expression, and its source text is stored as written.
      Value();
      aFld.FDefValue = ExprTextFrom(pos);
    } else if (Sy == kPrimary || Sy == kUnique) {
      auto ctr = NewConstraint(aTbl, name, Sy == kPrimary ? ctPKey : ctUnique);
      // A column PRIMARY KEY also makes the column NOT NULL, while UNIQUE leaves Nullable as it
      // is. Each creates a constraint over this one column.
      if (Sy == kPrimary)
        aFld.Nullable = false;
      NextSy();
      AcceptWord("key");
      ctr->Flds.push_back(aFld.ObjName());
      ConstraintAttributes();
      ctr->CheckSysName();
      std::unique_ptr<TDbObj> obj = std::move(ctr);
      AddObj(obj, true);
    } else if (Sy == kReferences) {
      auto ctr = NewConstraint(aTbl, name, ctFKey);
      ctr->Flds.push_back(aFld.ObjName());
      ForeignKeyTail(*ctr);
      ctr->CheckSysName();
      std::unique_ptr<TDbObj> obj = std::move(ctr);
      AddObj(obj, true);
    } else if (Sy == kCheck) {
      auto ctr = NewConstraint(aTbl, name, ctCheck);
      NextSy();
      TDbObj *outer = ParsedObj;
      ParsedObj = ctr.get();
      const std::int64_t pos = SyBegPos;
      Condition();
      ParsedObj = outer;
      ctr->SetBody(ExprTextFrom(pos));
      ctr->Flds.push_back(aFld.ObjName());
      ctr->CheckSysName();
      std::unique_ptr<TDbObj> obj = std::move(ctr);
      AddObj(obj, true);
    } else if (Sy == kCollate) {
      NextSy();
      aFld.EditExtras().Collation = NamePart();
      NextSy();
    } else if (IsWord("generated")) {
      // A GENERATED clause is skipped up to the end of the column, with its parenthesised
      // expressions skipped as a whole.
      while (Sy != sy::Comma && Sy != sy::RParen && Sy != sy::Terminator && Sy != sy::EOFSy) {
        if (Sy == sy::LParen)
          SkipParens();
        else
          NextSy();
      }
    } else if (Sy == kDeferrable || Sy == kInitially) {
      ConstraintAttributes();
    } else {
      return;
    }
  }
}

void TPGSQLParser::CreateView() {
  // The optional RECURSIVE is consumed first, so the next step always consumes VIEW.
  AcceptWord("recursive");
  NextSy(); // VIEW
  auto viw = std::make_unique<TViwData>(Objs);
  viw->SetObjType(dboView);
  ReadQualifiedName(viw.get());
  // An explicit column list creates the view's fields by name, without types.
  if (Sy == sy::LParen) {
    TStringList names;
    ReadNameList(names);
    for (const std::string &n : names) {
      auto fld = std::make_unique<TFldData>(Objs);
      fld->SetObjName(n);
      fld->SetObjType(dboField);
      viw->AddField(std::move(fld));
    }
  }
  if (IsWord("with") && PeekCh() != 0) {
    NextSy();
    if (Sy == sy::LParen)
      SkipParens();
  }
  CheckSy(kAs);
  NextSy();
  TViwData *view = viw.get();
  TDbObj *outer = ParsedObj;
  ParsedObj = view;
  const std::int64_t selectPos = SyBegPos;
  // Only when no column list was given does QueryExpression receive the field list to fill from
  // the select list. Otherwise it gets nullptr, and the names from the list are kept.
  QueryExpression(view->Flds.IsEmpty() ? &view->Flds : nullptr);
  // ParsedObj stays on the view until OwnViewColumns has run and is restored only after it.
  OwnViewColumns(*view);
  ParsedObj = outer;
  if (IsWord("with")) // WITH [CASCADED | LOCAL] CHECK OPTION
    while (Sy != sy::Terminator && Sy != sy::EOFSy)
      NextSy();
  while (Sy != sy::Terminator && Sy != sy::EOFSy) {
    CheckSy(sy::Terminator);
    SkipToTerminator();
  }
  // The body text runs from the first symbol of the query up to the terminator, so a trailing
  // check-option clause is part of it.
  view->SetBody(ExprTextFrom(selectPos));
  stType = stStatement;
  std::unique_ptr<TDbObj> obj = std::move(viw);
  AddParsedObj(std::move(obj));
  // The statement kind is set to view again after AddParsedObj.
  stDbObj = dboView;
}

void TPGSQLParser::CreateFunction() {
  auto prc = std::make_unique<TPrcData>(Objs);
  prc->SetObjType(dboProcedure);
  // RoutineDeclaration reads the whole statement into the routine. Its body text is parsed later
  // in ParseScriptBodies, once the script has been read.
  RoutineDeclaration(*prc);
  stType = stProcedure;
  std::unique_ptr<TDbObj> obj = std::move(prc);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::CreateTrigger() {
  auto trg = std::make_unique<TTrgData>(Objs);
  trg->SetObjType(dboTrigger);
  TDbObj *outer = ParsedObj;
  ParsedObj = trg.get();
  TriggerName(*trg);
  // TriggerClauses returns the key of the routine the trigger runs, and ParsedObj points at the
  // trigger while the clauses are read.
  const std::string key = TriggerClauses(*trg);
  stOwnName = trg->GetOwnName();
  ParsedObj = outer;
  stType = stTrigger;
  std::unique_ptr<TDbObj> obj = std::move(trg);
  TDbObj *added = AddParsedObj(std::move(obj));
  if (added != nullptr && Objs != nullptr)
    LinkDependObj(added, Objs->Prc.Find(key), "");
}

void TPGSQLParser::CreateIndex(bool aUnique) {
  NextSy(); // INDEX
  AcceptWord("concurrently");
  SkipIfNotExists();
  auto idx = std::make_unique<TIdxData>(Objs);
  idx->SetObjType(dboIndex);
  idx->Unique = aUnique;
  // The index name is optional; without it the next symbol must already be ON.
  if (Sy == sy::Ident) {
    idx->SetObjName(Ident);
    NextSy();
  }
  CheckSy(kOn);
  NextSy();
  Accept(kOnly);
  ReadQualifiedName();
  idx->SetSchema(IdentSchName);
  idx->TblName = IdentObjName;
  stOwnName = IdentObjName;
  // USING method stores the access method name.
  if (Accept(kUsing)) {
    idx->IndexType = NamePart();
    NextSy();
  }
  CheckSy(sy::LParen);
  NextSy();
  TDbObj *outer = ParsedObj;
  ParsedObj = idx.get();
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    // A plain identifier or a quoted one is stored as a column name in the same way. Any other
    // start is read as an expression and adds no field name.
    if (Sy == sy::Ident && !fQuotedIdent) {
      idx->Flds.push_back(Ident);
      NextSy();
    } else if (Sy == sy::Ident) {
      idx->Flds.push_back(Ident);
      NextSy();
    } else {
      Value(); // an expression
    }
    // Whatever follows a column up to the next comma is skipped, such as an operator class,
    // ASC/DESC or NULLS FIRST.
    while (Sy != sy::Comma && Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator)
      NextSy();
    if (!Accept(sy::Comma))
      break;
  }
  CheckSy(sy::RParen);
  NextSy();
  while (Sy != sy::Terminator && Sy != sy::EOFSy) {
    // Among the trailing clauses only WHERE is stored, as the source text of its condition.
    // Parenthesised parts such as INCLUDE or WITH are skipped.
    if (Accept(kWhere)) {
      const std::int64_t pos = SyBegPos;
      Condition();
      idx->WhereCond = ExprTextFrom(pos);
    } else if (Sy == sy::LParen) {
      SkipParens();
    } else {
      NextSy();
    }
  }
  ParsedObj = outer;
  std::unique_ptr<TDbObj> obj = std::move(idx);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::CreateSequence() {
  NextSy();
  SkipIfNotExists();
  auto gnr = std::make_unique<TGnrData>(Objs);
  gnr->SetObjType(dboGenerator);
  ReadQualifiedName(gnr.get());
  // Reads one number as text, with an optional leading minus sign. For example, INCREMENT BY -1
  // gives "-1". An integer symbol is written through IntVal, and any other symbol is taken from
  // StrVal.
  auto number = [this]() {
    std::string text;
    if (Sy == sy::Minus) {
      text = "-";
      NextSy();
    }
    text += Sy == sy::IntegerValue ? std::to_string(IntVal) : StrVal;
    NextSy();
    return text;
  };
  while (Sy != sy::Terminator && Sy != sy::EOFSy) {
    if (IsWord("increment")) {
      NextSy();
      AcceptWord("by");
      gnr->IncrementBy = number();
    } else if (IsWord("minvalue")) {
      NextSy();
      gnr->MinValue = number();
      gnr->NoMinValue = false;
    } else if (IsWord("maxvalue")) {
      NextSy();
      gnr->SetMaxValue(number());
      gnr->NoMaxValue = false;
    } else if (IsWord("start")) {
      NextSy();
      AcceptWord("with");
      gnr->StartWith = number();
    } else if (IsWord("cache")) {
      NextSy();
      gnr->SetCache(number());
    } else if (IsWord("cycle")) {
      gnr->Cycle = true;
      NextSy();
    } else if (IsWord("no")) {
      // NO CYCLE clears Cycle. NO MINVALUE and NO MAXVALUE only consume both words, and their
      // flags keep the values the object was created with.
      NextSy();
      if (IsWord("cycle"))
        gnr->Cycle = false;
      NextSy();
    } else if (IsWord("owned")) {
      NextSy();
      AcceptWord("by");
      const std::int64_t pos = SyBegPos;
      // OWNED BY keeps the source text of the column name as written.
      ReadQualifiedName(nullptr, true);
      gnr->OwnedBy = ExprTextFrom(pos);
    } else {
      // Options this loop does not know are skipped one symbol at a time, for example AS and a
      // data type.
      NextSy();
    }
  }
  std::unique_ptr<TDbObj> obj = std::move(gnr);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::CreateDomain() {
  NextSy();
  auto dmn = std::make_unique<TDmnData>(Objs);
  dmn->SetObjType(dboDomain);
  ReadQualifiedName(dmn.get());
  Accept(kAs);
  // A domain keeps its type, nullability, default, check and collation in its single data field.
  TFldData &data = dmn->Data();
  ReadDataType(data);
  TDbObj *outer = ParsedObj;
  for (;;) {
    if (Sy == kConstraint) {
      NextSy();
      // There is one constraint name slot, so with several CONSTRAINT clauses the last name read
      // is kept.
      data.EditExtras().CtrName = NamePart();
      NextSy();
    } else if (Sy == kNot) {
      NextSy();
      CheckSy(kNull);
      NextSy();
      data.Nullable = false;
    } else if (Sy == kNull) {
      // NULL is accepted and leaves Nullable unchanged.
      NextSy();
    } else if (Sy == kDefault) {
      NextSy();
      const std::int64_t pos = SyBegPos;
      Value();
      data.FDefValue = ExprTextFrom(pos);
    } else if (Sy == kCheck) {
      NextSy();
      const std::int64_t pos = SyBegPos;
      // The check condition is read with no object being parsed. ParsedObj is restored only after
      // the loop has ended.
      ParsedObj = nullptr;
      Condition();
      data.EditExtras().CheckDef = ExprTextFrom(pos);
    } else if (Sy == kCollate) {
      NextSy();
      data.EditExtras().Collation = NamePart();
      NextSy();
    } else {
      break;
    }
  }
  ParsedObj = outer;
  std::unique_ptr<TDbObj> obj = std::move(dmn);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::CreateType() {
  NextSy();
  // A type is stored as a domain object whose options mark it as a PostgreSQL type. AS ENUM fills
  // enum values, AS (...) fills composite fields, and a plain (...) list sets base type options.
  auto dmn = std::make_unique<TDmnData>(Objs);
  dmn->SetObjType(dboDomain);
  ReadQualifiedName(dmn.get());
  TPGTypeOptions &options = *dmn->PGOptions;
  options.PGType = true;
  if (Accept(kAs)) {
    if (IsWord("enum")) {
      NextSy();
      CheckSy(sy::LParen);
      NextSy();
      // Enum labels are read while they are string literals separated by commas.
      while (Sy == sy::StringValue) {
        dmn->Data().EditExtras().EnumValues.push_back(StrVal);
        NextSy();
        if (!Accept(sy::Comma))
          break;
      }
      dmn->Data().FieldType = iftEnum;
      CheckSy(sy::RParen);
      NextSy();
    } else if (Sy == sy::LParen) {
      NextSy();
      while (Sy == sy::Ident) {
        auto fld = std::make_unique<TFldData>(Objs);
        fld->SetObjName(Ident);
        fld->SetObjType(dboField);
        NextSy();
        ReadDataType(*fld);
        options.AddField(std::move(fld));
        if (!Accept(sy::Comma))
          break;
      }
      CheckSy(sy::RParen);
      NextSy();
    } else {
      // Other AS forms, such as RANGE, are skipped without storing their details.
      SkipToTerminator(); // RANGE and the like
    }
  } else if (Sy == sy::LParen) {
    NextSy();
    while (Sy == sy::Ident) {
      // Option names are upper-cased, so input and INPUT match the same branch.
      const std::string option = UpperAscii(Ident);
      NextSy();
      std::string value;
      if (Accept(sy::Equal)) {
        value = Sy == sy::StringValue ? StrVal : NamePart();
        // An integer value replaces whatever text the line above took, so that INTERNALLENGTH = 16
        // gives "16".
        if (Sy == sy::IntegerValue)
          value = std::to_string(IntVal);
        NextSy();
        // For a dotted name only the last part is kept: INPUT = myschema.my_in stores "my_in".
        while (Accept(sy::Dot)) {
          value = NamePart();
          NextSy();
        }
      }
      // Options not listed here are read and dropped. PASSEDBYVALUE is set to true whatever value
      // it carries.
      if (option == "INPUT") options.Input = value;
      else if (option == "OUTPUT") options.Output = value;
      else if (option == "RECEIVE") options.Receive = value;
      else if (option == "SEND") options.Send = value;
      else if (option == "ANALYZE") options.Analyze = value;
      else if (option == "DEFAULT") options.Default = value;
      else if (option == "DELIMITER") options.Delimiter = value;
      else if (option == "STORAGE") options.Storage = value;
      else if (option == "PASSEDBYVALUE") options.PassedByValue = true;
      else if (option == "INTERNALLENGTH")
        options.InternalLength = value == "variable" ? -1 : std::atoi(value.c_str());
      if (!Accept(sy::Comma))
        break;
    }
    CheckSy(sy::RParen);
    NextSy();
  }
  std::unique_ptr<TDbObj> obj = std::move(dmn);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::CreateRule() {
  auto rul = std::make_unique<TRulData>(Objs);
  rul->SetObjType(dboRule);
  NextSy(); // RULE
  // The rule name is read first. RuleTarget then reads the event and table and returns the key of
  // the rule's table or view.
  rul->SetObjName(NamePart());
  NextSy();
  const std::string key = RuleTarget(*rul);
  stOwnName = rul->TblName;
  TDbObj *outer = ParsedObj;
  ParsedObj = rul.get();
  RuleAction(*rul);
  ParsedObj = outer;
  std::unique_ptr<TDbObj> obj = std::move(rul);
  TDbObj *added = AddParsedObj(std::move(obj));
  // The dependency is looked up by that key among tables and views only.
  if (added != nullptr)
    LinkDepend(added, key, TDbObjectSet{dboTable, dboView});
}

void TPGSQLParser::CreateConversion(bool aDefault) {
  NextSy();
  auto cnv = std::make_unique<TCnvData>(Objs);
  ReadQualifiedName(cnv.get());
  cnv->DefConv = aDefault;
  CheckSy(kFor);
  NextSy();
  // FOR and TO take the string literals naming the source and target encodings.
  cnv->ForSource = StrVal;
  NextSy();
  CheckSy(kTo);
  NextSy();
  cnv->ToDest = StrVal;
  NextSy();
  CheckSy(kFrom);
  NextSy();
  ReadQualifiedName();
  // Only the function's object name is stored, without the schema that ReadQualifiedName may have
  // read.
  cnv->ConvFunc = IdentObjName;
  std::unique_ptr<TDbObj> obj = std::move(cnv);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::AlterStatement() {
  NextSy(); // ALTER
  // Only ALTER TABLE is read into the collection.
  if (Sy == kTable) {
    AlterTable();
    return;
  }
  static const char *const kKinds[] = {"schema", "function", "type", "domain", "operator", "language",
                                       "sequence", "view", "index", "procedure", "conversion",
                                       "trigger", "rule", "aggregate", "materialized", "default"};
  // Words from this list are skipped without a report, and any other word is reported and then
  // skipped too. The comparison is exact, so it matches only the lower-case spellings listed.
  const bool known = Sy == sy::Ident && std::any_of(std::begin(kKinds), std::end(kKinds),
                                                    [&](const char *w) { return Ident == w; });
  if (!known)
    ErrMsg("Unknown/Invalid ALTER statement.");
  stDbOper = odbAlter;
  // Owners, names and options of these kinds: run as they are.
  SkipToTerminator();
}

void TPGSQLParser::AlterTable() {
  NextSy(); // TABLE
  if (IsWord("if")) {
    NextSy();
    AcceptWord("exists");
  }
  Accept(kOnly);
  // ReadQualifiedName returns the lookup key. The table is nullptr when the script has not created
  // it.
  const std::string key = ReadQualifiedName();
  stObjName = IdentObjName;
  stDbObj = dboTable;
  stDbOper = odbAlter;
  TTblData *table = Objs != nullptr ? static_cast<TTblData *>(Objs->Tbl.Find(key)) : nullptr;
  do {
    if (IsWord("add")) {
      NextSy();
      // ADD on a table that is not in the collection skips the rest of the statement, including
      // any further comma-separated actions.
      if (table == nullptr) {
        SkipToTerminator();
        return;
      }
      if (Sy == kConstraint) {
        NextSy();
        const std::string name = NamePart();
        NextSy();
        TableConstraint(*table, name);
      } else if (Sy == kPrimary || Sy == kUnique || Sy == kForeign || Sy == kCheck) {
        TableConstraint(*table, "");
      } else {
        Accept(kColumn);
        // ADD [COLUMN] reads a column definition exactly as inside CREATE TABLE.
        TableElement(*table);
      }
    } else if (IsWord("owner")) {
      NextSy();
      CheckSy(kTo);
      NextSy();
      // OWNER TO is consumed in any case but stored only on a known table.
      if (table != nullptr)
        table->OwnUser = NamePart();
      NextSy();
    } else {
      // Column changes, renames and storage options: run as they are.
      while (Sy != sy::Comma && Sy != sy::Terminator && Sy != sy::EOFSy) {
        if (Sy == sy::LParen)
          SkipParens();
        else
          NextSy();
      }
    }
  } while (Accept(sy::Comma));
}

void TPGSQLParser::CommentStatement() {
  NextSy(); // COMMENT
  CheckSy(kOn);
  NextSy();
  stType = stDescription;
  stDbOper = odbDescription;
  if (Objs == nullptr) {
    SkipToTerminator();
    return;
  }
  // COLUMN and TABLE come as keyword symbols, so they are mapped to words here. Every other kind
  // is read as a name.
  const std::string kind = Sy == kColumn ? "column" : (Sy == kTable ? "table" : NamePart());
  NextSy();
  TDbObj *target = nullptr;
  if (kind == "column") {
    ReadQualifiedName(nullptr, true);
    // A column name without schema is looked up in the default schema. The owner is searched among
    // tables first and then among views.
    std::string schema = IdentSchName.empty() ? DefaultSchema() : IdentSchName;
    const std::string tableKey = SchemaQualify(schema, IdentObjName);
    TDbObj *owner = Objs->Tbl.Find(tableKey);
    if (owner == nullptr)
      owner = Objs->Viw.Find(tableKey);
    if (owner != nullptr)
      target = owner->FindFieldObj(IdentFldName);
    stObjName = IdentFldName;
    stOwnName = IdentObjName;
    stDbObj = dboField;
  } else if (kind == "schema") {
    // The schema is looked up by its single name part before the step past it.
    target = Objs->Sch.Find(NamePart());
    stObjName = NamePart();
    stDbObj = dboSchema;
    NextSy();
  } else {
    const std::string key = ReadQualifiedName();
    stObjName = IdentObjName;
    if (kind == "table") { target = Objs->Tbl.Find(key); stDbObj = dboTable; }
    else if (kind == "view") { target = Objs->Viw.Find(key); stDbObj = dboView; }
    else if (kind == "domain" || kind == "type") { target = Objs->Dmn.Find(key); stDbObj = dboDomain; }
    else if (kind == "index") { target = Objs->Idx.Find(key); stDbObj = dboIndex; }
    else if (kind == "sequence") { target = Objs->Gnr.Find(key); stDbObj = dboGenerator; }
    else if (kind == "function" || kind == "procedure") {
      stDbObj = dboProcedure;
      std::string types;
      // A routine is found only when a parameter list follows, because the key built from the
      // probe lists the parameter types. Without a list no target is found.
      if (Sy == sy::LParen) {
        // The key lists the parameter types as the routine writes them.
        TPrcData probe(Objs);
        probe.SetObjName(IdentObjName);
        probe.SetSchema(IdentSchName);
        FunctionParams(probe);
        target = Objs->Prc.Find(probe.GetObjKeyDef());
      }
    } else if (kind == "trigger") {
      stDbObj = dboTrigger;
      if (Accept(kOn)) {
        ReadQualifiedName();
        // The trigger key is the qualified table name followed by a dot and the trigger name, for
        // example a trigger trg on s.t gives s.t plus ".trg".
        target = Objs->Trg.Find(SchemaQualify(IdentSchName, IdentObjName) + "." + stObjName);
      }
    }
  }
  // Anything left before IS is skipped.
  while (Sy != kIs && Sy != sy::Terminator && Sy != sy::EOFSy)
    NextSy();
  CheckSy(kIs);
  NextSy();
  // Anything other than a string literal, such as IS NULL, gives an empty text, so the description
  // of the target is set to empty.
  const std::string text = Sy == sy::StringValue ? CrLfBreaks(StrVal) : std::string();
  NextSy();
  // When no matching object was found, the comment text is read and dropped.
  if (target != nullptr)
    target->SetDescription(text);
}

void TPGSQLParser::SetStatement() {
  NextSy(); // SET
  stType = stSet;
  stDbOper = odbSet;
  // SESSION and LOCAL are consumed and make no difference here.
  if (IsWord("session") || IsWord("local"))
    NextSy();
  if (IsWord("search_path")) {
    NextSy();
    if (Sy == kTo || Sy == sy::Equal)
      NextSy();
    // Each SET search_path replaces the whole list. Example: SET search_path TO '$user', sales
    // gives the list sales. A list left empty, as with '$user' alone, falls back to public.
    SearchPath.clear();
    while (Sy == sy::Ident || Sy == sy::StringValue) {
      const std::string schema = Sy == sy::Ident ? Ident : StrVal;
      // "$user" names no schema of the script.
      if (schema != "$user" && !schema.empty())
        SearchPath.push_back(schema);
      NextSy();
      if (!Accept(sy::Comma))
        break;
    }
    if (SearchPath.empty())
      SearchPath.push_back("public");
  } else if (IsWord("default_with_oids")) {
    NextSy();
    if (Sy == kTo || Sy == sy::Equal)
      NextSy();
    // Only TRUE, the word on, or the strings 'on' and 'true' turn the flag on. Any other value,
    // such as off or 1, turns it off.
    DefaultWithOids = Sy == kTrue || IsWord("on") || (Sy == sy::StringValue && (StrVal == "on" || StrVal == "true"));
    NextSy();
  } else if (IsWord("names") || IsWord("client_encoding")) {
    stType = stSetNames;
    NextSy();
    if (Sy == kTo || Sy == sy::Equal)
      NextSy();
    // This step consumes the encoding value after NAMES or client_encoding.
    NextSy();
  } else if (IsWord("character")) {
    stType = stCharSet;
    NextSy();
    ExpectWordNext("set");
    NextSy();
  }
  // Whatever the branches above left is skipped, so each SET form ends at the terminator.
  SkipToTerminator();
}

void TPGSQLParser::DropStatement() {
  NextSy(); // DROP
  stDbOper = odbDrop;
  // Only DROP CONVERSION changes the collection. Every other DROP is reported and skipped.
  if (IsWord("conversion")) {
    NextSy();
    if (IsWord("if")) {
      NextSy();
      AcceptWord("exists");
    }
    const std::string key = ReadQualifiedName();
    stObjName = IdentObjName;
    stDbObj = dboConversion;
    // Dropping a conversion that was never created leaves the collection unchanged.
    if (Objs != nullptr)
      if (TDbObj *cnv = Objs->Cnv.Find(key))
        Objs->Cnv.Extract(cnv);
  } else {
    ErrMsg("Unknown DROP-statement.");
  }
  SkipToTerminator();
}

} // namespace vex
