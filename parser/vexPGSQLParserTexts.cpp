// Catalog texts of the PostgreSQL parser: routine definitions and bodies, trigger and
// rule definitions and view queries as the server renders them.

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
using parsertext::CrLfBreaks;
using parsertext::TrimBlanks;
using parsertext::UpperAscii;
using pgparsertext::LowerAscii;
using pgparsertext::StartsWithWord;

// =======================================================================================
// Object texts

void TPGSQLParser::WithText(const std::string &aText, TDbObj *aObj, const std::function<void()> &fn) {
  // Saves the object being parsed and the script flag so that a call nested inside another parse
  // puts them back afterwards. The select context and depth are cleared on both sides, so nothing
  // from the surrounding text reaches the callback or survives it. The callback runs inside
  // ReadGuarded after the first symbol has been read.
  TDbObj *outer = ParsedObj;
  const bool wasScript = fInScript;
  ParsedObj = aObj;
  fInScript = false;
  SetTerm(";");
  SelectCtx.clear();
  fSelectDepth = 0;
  SetParseText(aText);
  ReadGuarded([&] {
    NextSy();
    fn();
  });
  SelectCtx.clear();
  fSelectDepth = 0;
  ParsedObj = outer;
  fInScript = wasScript;
}

// Each supported class parses its own stored text. For a routine, the extracted CREATE text is
// copied and then cleared before it is parsed, so a repeated call does not read it again.
// FunctionDefinition runs before RoutineBody because it sets the Body and Language that
// RoutineBody depends on. A routine with no extracted text still has its existing body read.
void TPGSQLParser::ParseObjText(TDbObj *aObj) {
  if (aObj == nullptr)
    return;
  if (aObj->Is(TDbObjClass::Prc)) {
    auto &prc = static_cast<TPrcData &>(*aObj);
    if (!prc.ExtractedText().empty()) {
      const std::string text = prc.ExtractedText();
      prc.SetExtractedText({});
      WithText(text, aObj, [&] { FunctionDefinition(prc); });
    }
    RoutineBody(prc);
  } else if (aObj->Is(TDbObjClass::Trg)) {
    auto &trg = static_cast<TTrgData &>(*aObj);
    if (const std::string text = trg.ExtractedText(); !text.empty())
      WithText(text, aObj, [&] { TriggerDefinition(trg); });
  } else if (aObj->Is(TDbObjClass::Rul)) {
    auto &rul = static_cast<TRulData &>(*aObj);
    if (const std::string text = rul.ExtractedText(); !text.empty())
      WithText(text, aObj, [&] { RuleDefinition(rul); });
  } else if (aObj->Is(TDbObjClass::Viw)) {
    auto &viw = static_cast<TViwData &>(*aObj);
    if (!viw.Body().empty())
      WithText(viw.Body(), aObj, [&] { ViewQuery(viw, true); });
  }
}

// Reads only what refers to other objects: routine bodies and view queries. The view is parsed
// with aReplaceBody false, so its stored query text is kept as it is.
void TPGSQLParser::ParseReferences(TDbObj *aObj) {
  if (aObj == nullptr)
    return;
  if (aObj->Is(TDbObjClass::Prc))
    RoutineBody(static_cast<TPrcData &>(*aObj));
  else if (aObj->Is(TDbObjClass::Viw) && !aObj->Body().empty())
    WithText(aObj->Body(), aObj, [&] { ViewQuery(static_cast<TViwData &>(*aObj), false); });
}

void TPGSQLParser::RoutineBody(TPrcData &aPrc) {
  // PL/pgSQL blocks and SQL bodies are read; bodies in other languages (C, internal,
  // untrusted languages) record nothing.
  const std::string &body = aPrc.Body();
  if (body.empty())
    return;
  // Chooses the reader from the language, or from the body's first word when no language is
  // recorded. The SQL test comes first because a BEGIN ATOMIC body would also pass the BEGIN test
  // for PL/pgSQL.
  const std::string language = LowerAscii(aPrc.Language);
  const bool sqlBody = language == "sql" || StartsWithWord(body, "BEGIN ATOMIC") ||
                       (language.empty() && StartsWithWord(body, "RETURN"));
  if (sqlBody) {
    WithText(body, &aPrc, [&] { SqlBody(); });
    return;
  }
  const bool plpgsql = language == "plpgsql" ||
                       (language.empty() && (StartsWithWord(body, "DECLARE") || StartsWithWord(body, "BEGIN") ||
                                             StartsWithWord(body, "<<")));
  if (!plpgsql)
    return;
  // Clears declarations from any routine read earlier, so they do not leak into this block.
  LocalVariables.clear();
  WithText(body, &aPrc, [&] { PlpgsqlBody(); });
}

void TPGSQLParser::PlpgsqlBody() {
  // Compiler options first: #variable_conflict use_column, #print_strict_params on.
  while (Sy == Operator && StrVal == "#") {
    while (ch != '\n' && !AtEnd())
      NextCh();
    NextSy();
  }
  Block();
  // Terminators after the outer END are allowed. Any other symbol before the end of the text is
  // reported.
  while (Sy != sy::EOFSy && Sy == sy::Terminator)
    NextSy();
  if (Sy != sy::EOFSy)
    ErrMsg("Text after the end of the block (" + SyResWord + ")");
}

void TPGSQLParser::SqlBody() {
  // In BEGIN ATOMIC ... END, statements are read until END. When a statement consumes nothing, one
  // symbol is skipped so the loop cannot spin. END itself is never skipped, so Accept(kEnd) can
  // still take it.
  if (IsWord("begin") && PeekWordIs("atomic")) {
    NextSy();
    NextSy();
    while (Sy != sy::EOFSy && Sy != kEnd) {
      const std::int64_t before = SyBegPos;
      SqlStatement();
      while (Accept(sy::Terminator)) {
      }
      if (SyBegPos == before && Sy != kEnd)
        NextSy();
    }
    Accept(kEnd);
    return;
  }
  // A plain SQL body is read as statements up to the end of the text. The same progress guard
  // applies: if the position has not moved, one symbol is forced.
  while (Sy != sy::EOFSy) {
    const std::int64_t before = SyBegPos;
    SqlStatement();
    while (Accept(sy::Terminator)) {
    }
    if (SyBegPos == before)
      NextSy();
  }
}

void TPGSQLParser::SqlStatement() {
  // The error count taken here shows whether the statement's reader reported anything.
  const int errors = MsgManager()->ErrCount();
  if (AtQueryStart() || Sy == sy::LParen)
    QueryExpression();
  else if (DataStatement()) {
  } else if (IsWord("return")) {
    NextSy();
    Condition();
  } else
    SkipToTerminator(); // utility commands, CALL, transaction control
  // After a new error, or when the statement stops before a terminator, END or the end of the
  // text, the parser skips to the next terminator. The missing terminator is reported only if no
  // other error was raised, so one fault is reported once.
  if (MsgManager()->ErrCount() != errors || (Sy != sy::Terminator && Sy != kEnd && Sy != sy::EOFSy)) {
    if (MsgManager()->ErrCount() == errors)
      CheckSy(sy::Terminator);
    SkipToTerminator();
  }
}

void TPGSQLParser::FunctionDefinition(TPrcData &aPrc) {
  CheckSy(kCreate);
  NextSy();
  OrReplace();
  RoutineDeclaration(aPrc);
}

void TPGSQLParser::RoutineDeclaration(TPrcData &aPrc) {
  // Any routine not introduced by PROCEDURE must be a FUNCTION and is marked as one.
  if (IsWord("procedure")) {
    aPrc.Func = false;
    NextSy();
  } else {
    ExpectWordNext("function");
    aPrc.Func = true;
  }
  ReadQualifiedName(&aPrc);
  if (Sy == sy::LParen)
    FunctionParams(aPrc);
  if (IsWord("returns"))
    FunctionReturns(aPrc);
  FunctionOptions(aPrc);
}

void TPGSQLParser::FunctionParams(TPrcData &aPrc) {
  // The existing parameters are dropped first, so parsing the text again does not add them twice.
  aPrc.ClearParams();
  NextSy();
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    auto fld = std::make_unique<TFldData>(Objs);
    fld->SetObjType(dboParam);
    fld->InOut = ioIn;
    // IN OUT is read as INOUT. A parameter with no mode word starts as IN.
    if (Sy == kIn) {
      NextSy();
      if (IsWord("out")) {
        NextSy();
        fld->InOut = ioInout;
      }
    } else if (IsWord("out")) {
      fld->InOut = ioOut;
      NextSy();
    } else if (IsWord("inout")) {
      fld->InOut = ioInout;
      NextSy();
    } else if (IsWord("variadic")) {
      fld->InOut = ioVariadic;
      NextSy();
    }
    // A name is present when a type follows it; otherwise the word is the type itself.
    if (Sy == sy::Ident) {
      const std::string word = Ident;
      const bool quoted = fQuotedIdent;
      NextSy();
      const std::string upper = UpperAscii(word);
      // Decides whether the second word continues a multi-word type. For example, in "x integer"
      // the word x is followed by the identifier integer, so x is the name. In "double precision"
      // the word DOUBLE is followed by precision, so both words form the type. A quoted first word
      // never joins a following word.
      const bool typeGoesOn =
          Sy == sy::Ident && !quoted &&
          ((upper == "DOUBLE" && IsWord("precision")) ||
           ((upper == "CHARACTER" || upper == "CHAR" || upper == "BIT") && IsWord("varying")) ||
           ((upper == "TIME" || upper == "TIMESTAMP") && (IsWord("with") || IsWord("without"))));
      if (Sy == sy::Ident && !typeGoesOn) {
        fld->SetObjName(word);
        ReadDataType(*fld);
      } else {
        // The type is read from the word already consumed. An unquoted word is passed upper-cased,
        // a quoted word as written.
        ReadDataTypeAfter(*fld, quoted ? word : upper);
        // When the word was taken as an unqualified domain without a '%' reference, the original
        // spelling is put back in place of the upper-cased one.
        if (fld->FieldType == iftDomain && fld->Extras().DomainSchema.empty() &&
            fld->Extras().DomainName.str().find('%') == std::string::npos)
          fld->EditExtras().DomainName = word;
      }
    } else {
      ReadDataType(*fld);
    }
    // A default may be written as DEFAULT or as '='. Its source text is kept from the position
    // where the expression starts.
    if (Sy == kDefault || Sy == sy::Equal) {
      NextSy();
      const std::int64_t pos = SyBegPos;
      Condition();
      fld->FDefValue = ExprTextFrom(pos);
    }
    const std::string name = fld->ObjName();
    if (fld->InOut == ioIn)
      fld->InOut = ioUnknown; // IN is the default mode and is not written
    aPrc.AddParam(std::move(fld));
    (void)name;
    // The list ends at the first parameter not followed by a comma, and a ')' is then required.
    if (!Accept(sy::Comma))
      break;
  }
  CheckSy(sy::RParen);
  NextSy();
}

void TPGSQLParser::FunctionReturns(TPrcData &aPrc) {
  NextSy(); // RETURNS
  // Returns and ReturnsTable are reset here. RetSetOf is only ever set in this method, never
  // cleared.
  aPrc.Returns.Clear();
  aPrc.ReturnsTable = false;
  if (IsWord("setof")) {
    aPrc.RetSetOf = true;
    NextSy();
  }
  // VOID and RECORD are stored upper-cased in RetValue and add no return field.
  if (IsWord("void") || IsWord("record")) {
    aPrc.RetValue = UpperAscii(Ident);
    NextSy();
    return;
  }
  // RETURNS TABLE(name type, ...) adds one named field per column.
  if (Sy == kTable) {
    NextSy();
    aPrc.ReturnsTable = true;
    CheckSy(sy::LParen);
    NextSy();
    while (Sy == sy::Ident) {
      auto fld = std::make_unique<TFldData>(Objs);
      fld->SetObjName(Ident);
      NextSy();
      ReadDataType(*fld);
      aPrc.AddReturn(std::move(fld));
      if (!Accept(sy::Comma))
        break;
    }
    CheckSy(sy::RParen);
    NextSy();
    return;
  }
  auto fld = std::make_unique<TFldData>(Objs);
  ReadDataType(*fld);
  aPrc.AddReturn(std::move(fld));
}

void TPGSQLParser::FunctionOptions(TPrcData &aPrc) {
  for (;;) {
    // Options come in any order. The loop ends at the first word it does not know. AS 'file',
    // 'symbol' records a loaded object and empties the body. A single string becomes the body,
    // with its line breaks normalized and its blanks trimmed.
    if (Sy == kAs) {
      NextSy();
      if (Sy != sy::StringValue) {
        CheckSy(sy::StringValue);
        return;
      }
      std::string first = StrVal;
      NextSy();
      if (Accept(sy::Comma)) {
        aPrc.ObjFile = first;
        aPrc.LinkSymbol = Sy == sy::StringValue ? StrVal : std::string();
        NextSy();
        aPrc.SetBody("");
      } else {
        aPrc.SetBody(TrimBlanks(CrLfBreaks(first)));
      }
    } else if (IsWord("language")) {
      NextSy();
      aPrc.Language = Sy == sy::StringValue ? StrVal : NamePart();
      NextSy();
    } else if (IsWord("immutable") || IsWord("stable")) {
      // IMMUTABLE and STABLE are stored upper-cased. VOLATILE, the default, is stored as an empty
      // string.
      aPrc.Volatile = UpperAscii(Ident);
      NextSy();
    } else if (IsWord("volatile")) {
      aPrc.Volatile.clear();
      NextSy();
    } else if (IsWord("called")) {
      NextSy();
      CheckSy(kOn);
      NextSy();
      CheckSy(kNull);
      NextSy();
      ExpectWordNext("input");
      aPrc.ProcStrict = false;
    } else if (IsWord("returns")) {
      NextSy();
      CheckSy(kNull);
      NextSy();
      CheckSy(kOn);
      NextSy();
      CheckSy(kNull);
      NextSy();
      ExpectWordNext("input");
      aPrc.ProcStrict = true;
    } else if (IsWord("strict")) {
      aPrc.ProcStrict = true;
      NextSy();
    } else if (IsWord("cost") || IsWord("rows")) {
      // The keyword and its number are skipped without being recorded.
      NextSy();
      NextSy();
    } else if (IsWord("security")) {
      NextSy();
      // Any word after SECURITY other than DEFINER turns SecurityDefiner off, for example INVOKER.
      aPrc.SecurityDefiner = IsWord("definer");
      NextSy();
    } else if (IsWord("external")) {
      NextSy(); // EXTERNAL SECURITY ...
    } else if (IsWord("parallel")) {
      // The PARALLEL keyword and its level are skipped.
      NextSy();
      NextSy();
    } else if (IsWord("leakproof") || IsWord("window")) {
      NextSy();
    } else if (Sy == kNot && true) {
      NextSy();
      AcceptWord("leakproof");
    } else if (IsWord("set")) {
      // SET parameter { TO value | = value | FROM CURRENT }
      NextSy();
      NextSy();
      // After the parameter name, TO or '=' is followed by a comma-separated value list of one
      // symbol per value. FROM CURRENT is two symbols.
      if (Sy == kTo || Sy == sy::Equal) {
        NextSy();
        do
          NextSy();
        while (Accept(sy::Comma));
      } else if (Sy == kFrom) {
        NextSy();
        NextSy();
      }
    } else if (IsWord("support")) {
      NextSy();
      ReadQualifiedName();
    } else if (IsWord("with")) {
      // WITH (isStrict, isCachable) sets strictness and IMMUTABLE volatility. Other words in the
      // list are skipped.
      NextSy();
      if (Sy == sy::LParen) {
        NextSy();
        while (Sy == sy::Ident) {
          if (IsWord("isstrict")) {
            aPrc.ProcStrict = true;
          } else if (IsWord("iscachable")) {
            aPrc.Volatile = "IMMUTABLE";
          }
          NextSy();
          if (!Accept(sy::Comma))
            break;
        }
        CheckSy(sy::RParen);
        NextSy();
      }
    } else {
      return;
    }
  }
}

void TPGSQLParser::TriggerDefinition(TTrgData &aTrg) {
  CheckSy(kCreate);
  NextSy();
  OrReplace();
  TriggerName(aTrg);
  // The returned key is the executed function's qualified name with "()" appended. Its argument
  // list plays no part, so the link is made to the routine that has that key.
  const std::string key = TriggerClauses(aTrg);
  if (Objs != nullptr)
    LinkDependObj(&aTrg, Objs->Prc.Find(key), "");
}

void TPGSQLParser::OrReplace() {
  if (Accept(kOr))
    ExpectWordNext("replace");
}

void TPGSQLParser::SkipIfNotExists() {
  if (IsWord("if")) {
    NextSy();
    Accept(kNot);
    AcceptWord("exists");
  }
}

void TPGSQLParser::TriggerName(TTrgData &aTrg) {
  aTrg.Constraint = Accept(kConstraint);
  ExpectWordNext("trigger");
  aTrg.SetObjName(NamePart());
  NextSy();
}

std::string TPGSQLParser::TriggerClauses(TTrgData &aTrg) {
  // Every trigger field is reset before the clauses are read, so a text parsed again does not keep
  // old events or flags. The clauses are then read in their fixed CREATE TRIGGER order.
  aTrg.InsUpdDel = TInsUpdDelSet{};
  aTrg.ForEachRow = false;
  aTrg.ForEachStatement = false;
  aTrg.OnTruncate = false;
  aTrg.UpdateOf.clear();
  aTrg.ConstraintFrom.clear();
  aTrg.Deferrable = false;
  aTrg.InitiallyDeferred = false;
  TriggerTiming(aTrg);
  TriggerEvents(aTrg);
  TriggerTable(aTrg);
  TriggerOptions(aTrg);
  TriggerForEach(aTrg);
  const std::int64_t actionPos = SyBegPos;
  TriggerWhen(aTrg);
  const std::string key = TriggerFunction();
  // The stored body runs from the WHEN clause, or from EXECUTE when there is no WHEN clause, to
  // where the function call ended.
  aTrg.SetBody(ExprTextFrom(actionPos));
  return key;
}

void TPGSQLParser::TriggerTiming(TTrgData &aTrg) {
  if (IsWord("before")) {
    aTrg.BefAft = baBefore;
  } else if (IsWord("after")) {
    aTrg.BefAft = baAfter;
  } else if (IsWord("instead")) {
    aTrg.BefAft = baInsteadOf;
    // INSTEAD moves one symbol ahead here, so the shared NextSy below consumes OF.
    NextSy();
    // A script's statement is judged by the server that runs it; a catalog text is
    // held to the full form.
    if (!fInScript && !IsWord("of"))
      ErrMsg("Must be: BEFORE / AFTER");
  } else {
    ErrMsg("Must be: BEFORE / AFTER");
  }
  NextSy();
}

void TPGSQLParser::TriggerEvents(TTrgData &aTrg) {
  // Events are joined by OR. UPDATE OF keeps its column list as source text, reading one symbol
  // per column.
  for (;;) {
    if (IsWord("insert")) {
      aTrg.InsUpdDel.Include(iudInsert);
      NextSy();
    } else if (IsWord("update")) {
      aTrg.InsUpdDel.Include(iudUpdate);
      NextSy();
      if (IsWord("of")) {
        NextSy();
        const std::int64_t pos = SyBegPos;
        do
          NextSy();
        while (Accept(sy::Comma));
        aTrg.UpdateOf = ExprTextFrom(pos);
      }
    } else if (IsWord("delete")) {
      aTrg.InsUpdDel.Include(iudDelete);
      NextSy();
    } else if (IsWord("truncate")) {
      aTrg.OnTruncate = true;
      NextSy();
    } else {
      break;
    }
    if (!Accept(kOr))
      break;
  }
}

void TPGSQLParser::TriggerTable(TTrgData &aTrg) {
  CheckSy(kOn);
  NextSy();
  ReadQualifiedName();
  // The schema first: the owner is found under its schema-qualified key.
  aTrg.SetSchema(IdentSchName);
  aTrg.SetOwnName(IdentObjName);
}

// The loop stops at FOR, EXECUTE or WHEN, or at the end of the text. In a script it also stops at
// the terminator, so later statements are not consumed.
void TPGSQLParser::TriggerOptions(TTrgData &aTrg) {
  // A catalog text also names its transition tables. A script's statement ends at its
  // terminator.
  while (Sy != sy::EOFSy && !(fInScript && Sy == sy::Terminator) && Sy != kFor &&
         !IsWord("execute") && Sy != kWhen) {
    if (!fInScript && IsWord("referencing")) {
      TriggerTransitionTables(aTrg);
    } else if (Sy == kFrom) {
      TriggerConstraintFrom(aTrg);
    } else {
      // Only DEFERRABLE and DEFERRED set flags. Every other word is passed over.
      if (Sy == kDeferrable)
        aTrg.Deferrable = true;
      else if (IsWord("deferred"))
        aTrg.InitiallyDeferred = true;
      // NOT DEFERRABLE, INITIALLY IMMEDIATE: the defaults.
      NextSy();
    }
  }
}

void TPGSQLParser::TriggerConstraintFrom(TTrgData &aTrg) {
  NextSy(); // FROM
  ReadQualifiedName();
  // The stored name is quoted. An unqualified table is looked up under the trigger's own schema,
  // which TriggerTable has already set.
  aTrg.ConstraintFrom =
      (IdentSchName.empty() ? std::string() : QuoteIdent(IdentSchName) + ".") + QuoteIdent(IdentObjName);
  // The trigger goes when that table goes, and is made after it.
  if (Objs != nullptr)
    LinkDependObj(&aTrg, Objs->Tbl.Find(SchemaQualify(IdentSchName.empty() ? aTrg.Schema() : IdentSchName,
                                                      IdentObjName)),
                  "");
}

void TPGSQLParser::TriggerTransitionTables(TTrgData &aTrg) {
  NextSy(); // REFERENCING
  // Reads OLD/NEW TABLE AS name pairs. TABLE and AS are optional here.
  while (Sy == kOld || Sy == kNew) {
    const bool old = Sy == kOld;
    NextSy();
    Accept(kTable);
    Accept(kAs);
    (old ? aTrg.RefOldTbl : aTrg.RefNewTbl) = NamePart();
    NextSy();
  }
}

void TPGSQLParser::TriggerForEach(TTrgData &aTrg) {
  if (Accept(kFor)) {
    AcceptWord("each");
    if (IsWord("statement"))
      aTrg.ForEachStatement = true;
    else if (IsWord("row"))
      aTrg.ForEachRow = true;
    else
      ErrMsg("Must be: For each STATEMENT / ROW");
    NextSy();
  } else if (fInScript) {
    aTrg.ForEachStatement = true; // the server's default when the clause is left out
  }
}

void TPGSQLParser::TriggerWhen(TTrgData &aTrg) {
  if (!Accept(kWhen))
    return;
  const std::int64_t pos = SyBegPos;
  // A catalog text's condition must begin with '('. In a script, Condition reads whatever follows
  // WHEN.
  if (!fInScript)
    CheckSy(sy::LParen);
  Condition();
  aTrg.WhenExpr = ExprTextFrom(pos);
}

std::string TPGSQLParser::TriggerFunction() {
  ExpectWordNext("execute");
  // After EXECUTE, the word FUNCTION or PROCEDURE is accepted. When neither is present, ExpectWord
  // reports PROCEDURE as the expected word.
  if (IsWord("function") || IsWord("procedure"))
    NextSy();
  else
    ExpectWord("PROCEDURE");
  ReadQualifiedName();
  const std::string key = SchemaQualify(IdentSchName, IdentObjName) + "()";
  if (Sy == sy::LParen)
    SkipParens(); // the trigger's arguments
  // A catalog text's action runs to its end; in a script, whatever follows the arguments
  // is reported by the statement's terminator check.
  if (!fInScript)
    while (Sy != sy::EOFSy && Sy != sy::Terminator)
      NextSy();
  return key;
}

void TPGSQLParser::RuleDefinition(TRulData &aRul) {
  CheckSy(kCreate);
  NextSy();
  OrReplace();
  ExpectWordNext("rule");
  const std::string name = NamePart();
  NextSy();
  const std::string key = RuleTarget(aRul);
  // A rule that already has a name keeps it. The name in the text is used only when none is set.
  if (aRul.ObjName().empty())
    aRul.SetObjName(name);
  // The rule's target may be a table or a view.
  LinkDepend(&aRul, key, TDbObjectSet{dboTable, dboView});
  RuleAction(aRul);
}

std::string TPGSQLParser::RuleTarget(TRulData &aRul) {
  CheckSy(kAs);
  NextSy();
  CheckSy(kOn);
  NextSy();
  if (Sy == kSelect)
    aRul.Event = iudSelect;
  else if (IsWord("insert"))
    aRul.Event = iudInsert;
  else if (IsWord("update"))
    aRul.Event = iudUpdate;
  else if (IsWord("delete"))
    aRul.Event = iudDelete;
  else
    ErrMsg("Must be: SELECT / INSERT / UPDATE / DELETE");
  NextSy();
  CheckSy(kTo);
  NextSy();
  const std::string key = ReadQualifiedName();
  aRul.TblName = IdentObjName;
  aRul.SchName = IdentSchName;
  // The rule takes the target's schema only when it has none of its own.
  if (aRul.Schema().empty())
    aRul.SetSchema(IdentSchName);
  return key;
}

void TPGSQLParser::RuleAction(TRulData &aRul) {
  // The WHERE condition is stored as text. Cond is only overwritten here, never cleared.
  if (Accept(kWhere)) {
    const std::int64_t pos = SyBegPos;
    Condition();
    aRul.Cond = ExprTextFrom(pos);
  }
  CheckSy(kDo);
  NextSy();
  aRul.Action.clear();
  aRul.Nothing = false;
  // ALSO or INSTEAD is kept upper-cased. Without either, Action stays empty.
  if (IsWord("also") || IsWord("instead")) {
    aRul.Action = UpperAscii(Ident);
    NextSy();
  }
  const std::int64_t actionPos = SyBegPos;
  if (IsWord("nothing")) {
    aRul.Nothing = true;
    NextSy();
  } else if (Sy == sy::LParen) {
    NextSy();
    while (Sy != sy::RParen && Sy != sy::EOFSy) {
      Statement();
      if (!Accept(sy::Terminator))
        break;
    }
    CheckSy(sy::RParen);
    NextSy();
  } else {
    Statement();
  }
  aRul.RuleExpr = ExprTextFrom(actionPos);
}

void TPGSQLParser::OwnViewColumns(TViwData &aViw) {
  // Attaches each view column to the view. This is called after the query has filled the list.
  for (auto &fld : aViw.Flds)
    fld->OwnObj = &aViw;
}

void TPGSQLParser::ViewQuery(TViwData &aViw, bool aReplaceBody) {
  // An optional "VIEW name (columns) AS" prefix is skipped, so both a bare query and a view
  // definition are accepted.
  if (IsWord("view")) {
    NextSy();
    ReadQualifiedName();
    if (Sy == sy::LParen)
      SkipParens();
    CheckSy(kAs);
    NextSy();
  }
  if (!AtQueryStart() && Sy != sy::LParen)
    CheckSy(kSelect);
  const std::int64_t selectPos = SyBegPos;
  // Columns are gathered from the query only when the view has none yet. Otherwise the existing
  // list is left untouched.
  TFldList *columns = aViw.Flds.IsEmpty() ? &aViw.Flds : nullptr;
  QueryExpression(columns);
  if (columns != nullptr)
    OwnViewColumns(aViw);
  if (Sy != sy::Terminator && Sy != sy::EOFSy)
    CheckSy(sy::Terminator);
  if (aReplaceBody) {
    // The whole query, also when the reading stopped early.
    std::string text = TrimBlanks(BufCopy(selectPos, BufLength() - selectPos + 1));
    // Trailing semicolons are stripped one at a time, with blanks trimmed after each, so "SELECT 1
    // ; ;" is stored as "SELECT 1".
    while (!text.empty() && text.back() == ';')
      text = TrimBlanks(text.substr(0, text.size() - 1));
    aViw.SetBody(text);
  }
}

} // namespace vex
