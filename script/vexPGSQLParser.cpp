/*
 * Reads PostgreSQL DDL scripts and the texts of catalog objects into the comparer's object
 * collection, and records which objects each one uses. ScanSymbol and AfterSymbol turn text into
 * symbols using PostgreSQL's rules for operators, casts, parameters and quoted names. On top of
 * them a recursive-descent layer reads expressions, queries, DML and PL/pgSQL blocks, and links
 * every table, column and routine it meets to ParsedObj. A script enters at ParseText, which sends
 * each statement through ScriptStatement to the CREATE, ALTER, COMMENT, SET and DROP readers;
 * these build objects and add them, and only after the last statement are routine bodies read.
 * Catalog texts enter at ParseObjText or ParseReferences, which use WithText to swap ParsedObj and
 * script mode around a fresh parse. SelectCtx and fSelectDepth form a stack, shared by SELECT,
 * UPDATE, INSERT and DELETE, against which column references are resolved.
 */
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

#include <algorithm>
#include <unordered_map>

namespace vex {

namespace {

// Words the scanner reports as reserved symbols rather than identifiers. InitResWords gives them
// consecutive codes from sy::FirstResWord in this order, so moving or inserting a word changes the
// code of every word after it.
const char *const kReservedWords[] = {
    "ALL",          "ANALYSE",        "ANALYZE",      "AND",        "ANY",
    "ARRAY",        "AS",             "ASC",          "ASYMMETRIC", "AUTHORIZATION",
    "BETWEEN",      "BINARY",         "BOTH",         "CASE",       "CAST",
    "CHECK",        "COLLATE",        "COLUMN",       "CONSTRAINT", "CREATE",
    "CROSS",        "CURRENT_DATE",   "CURRENT_ROLE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
    "CURRENT_USER", "DEFAULT",        "DEFERRABLE",   "DESC",       "DISTINCT",
    "DO",           "ELSE",           "END",          "EXCEPT",     "FALSE",
    "FOR",          "FOREIGN",        "FREEZE",       "FROM",       "FULL",
    "GRANT",        "GROUP",          "HAVING",       "ILIKE",      "IN",
    "INITIALLY",    "INNER",          "INTERSECT",    "INTO",       "IS",
    "ISNULL",       "JOIN",           "LEADING",      "LEFT",       "LIKE",
    "LIMIT",        "LOCALTIME",      "LOCALTIMESTAMP", "NATURAL",  "NEW",
    "NOT",          "NOTNULL",        "NULL",         "OFF",        "OFFSET",
    "OLD",          "ON",             "ONLY",         "OR",         "ORDER",
    "OUTER",        "OVERLAPS",       "PLACING",      "PRIMARY",    "REFERENCES",
    "RIGHT",        "SELECT",         "SESSION_USER", "SIMILAR",    "SOME",
    "SYMMETRIC",    "TABLE",          "THEN",         "TO",         "TRAILING",
    "TRUE",         "UNION",          "UNIQUE",       "USER",       "USING",
    "VERBOSE",      "WHEN",           "WHERE"};
// Pins the count, so adding or removing a word fails the build until this number is changed with
// it.
static_assert(std::size(kReservedWords) == 93);

using namespace pgsy;

// Folds only the ASCII letters A to Z, so bytes at 0x80 and above (letters of other scripts) keep
// their value. This is the folding applied to unquoted identifiers.
std::string LowerAscii(std::string text) {
  for (char &c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

using parsertext::CrLfBreaks;
using parsertext::Trim;
using parsertext::UpperAscii;

// RoutineBody uses this to tell a PL/pgSQL block from an SQL or C body. Example: "  -- note\nbegin
// x" skips the blanks, then the line comment up to its newline, then the newline, then matches
// "BEGIN" with the space after it as a word boundary, so the result is true. "BEGINNING" fails
// because 'N' follows, and a comment left open returns false.
bool StartsWithWord(const std::string &text, const char *word) {
  // After blanks and comments, the text begins with WORD (any case) as a whole word.
  size_t i = 0;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
      ++i;
    // At the end of the text compare() sees an empty tail and does not match, so the loop ends at
    // the break. A line comment leaves i on its newline, which the blank skip then consumes.
    if (text.compare(i, 2, "--") == 0) {
      i = text.find('\n', i);
      if (i == std::string::npos)
        return false;
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos)
        return false;
      i += 2;
    } else {
      break;
    }
  }
  const std::string w(word);
  // The size test comes first, so substr is never asked for more characters than remain after i.
  if (text.size() - i < w.size() || UpperAscii(text.substr(i, w.size())) != w)
    return false;
  const size_t after = i + w.size();
  // The word must end at the end of the text or before a character that cannot continue a name.
  return after == text.size() || !(std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '_');
}

// The characters that may form a multi-character operator run in ScanSymbol. Dots, colons, commas
// and parentheses are not among them.
bool IsOperatorChar(char c) {
  switch (c) {
  case '+': case '-': case '*': case '/': case '<': case '>': case '=': case '~': case '!':
  case '@': case '%': case '^': case '&': case '|': case '`': case '?':
    return true;
  default:
    return false;
  }
}

// Words that open a clause after a FROM item or a select list and so are never an alias.
const char *const kClauseWords[] = {"returning", "window", "fetch", "lateral", "set", "values", "loop",
                                    "rows",      "with",   "tablesample", "inherits", "strict"};

} // namespace

// =======================================================================================
// Construction, words, scanner

TPGSQLParser::TPGSQLParser(TCustomExtract *aExtractor) : TCustomSQLParser(aExtractor) {
  // Fixes the dialect for the base parser's quoting and type rules.
  SetDatabaseType(dbPostgreSQL);
  // Progress updates are shown only when the parser runs on its own, not when an extractor drives
  // it.
  SetUpdateProgress(aExtractor == nullptr);
  // Unquoted identifiers may hold letters beyond ASCII.
  for (int c = 0x80; c <= 0xFF; ++c)
    IdentCharSet.set(static_cast<size_t>(c));
}

TPGSQLParser::~TPGSQLParser() = default;

// The base words come first. The reserved words then get codes counting up from sy::FirstResWord,
// and the multi-character symbols are registered after them.
void TPGSQLParser::InitResWords() {
  TCustomSQLParser::InitResWords();
  TSymbol code = sy::FirstResWord;
  for (const char *word : kReservedWords)
    ResWordList().AddResWord(word, code++);
  ResWordList().AddResWord(":=", Assign);
  ResWordList().AddResWord("..", DotDot);
  ResWordList().AddResWord("::", Cast);
  // Registers a name for the Operator symbol, which ScanSymbol produces for operator runs. No
  // scanned word can match it, because ReadIdent never reads a '<'.
  ResWordList().AddResWord("<Operator>", Operator);
}

// ix already points one past the current character ch, so the symbol begins at ix-1. PeekCh and
// CharAt(ix) therefore look at the character after ch.
void TPGSQLParser::ScanSymbol() {
  SyBegPos = ix - 1;
  // Reset for every symbol. Only AfterSymbol sets it, when a double-quoted string has become an
  // identifier.
  fQuotedIdent = false;
  // The terminator is tested before anything else, so text that matches the current terminator is
  // never split into other symbols.
  if (ScanTerminator())
    return;
  const char next = PeekCh();
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' ||
      static_cast<unsigned char>(ch) >= 0x80) {
    // E'...' is an escape string literal, not an identifier E, so the base scanner reads the whole
    // literal.
    if ((ch == 'E' || ch == 'e') && next == '\'') {
      TCustomSQLParser::ScanSymbol(); // escape string
      return;
    }
    ReadIdent();
    // Reserved words keep their symbol. Only plain identifiers are folded to lower case, so MyTab
    // becomes "mytab", while "MyTab" in double quotes keeps its case through AfterSymbol.
    Sy = FindResWord();
    if (Sy == sy::Ident)
      Ident = LowerAscii(Ident);
    return;
  }
  // $ followed by digits is a positional parameter. Example: "$12" gives Ident "$12". A $ followed
  // by anything else goes to the base scanner.
  if (ch == '$' && next >= '0' && next <= '9') {
    // A positional parameter ($1) of a routine body.
    Ident = "$";
    NextCh();
    while (ch >= '0' && ch <= '9') {
      Ident += ch;
      NextCh();
    }
    Sy = sy::Ident;
    return;
  }
  // Each of these two-character symbols is consumed by two NextCh calls, so ch ends just after the
  // pair.
  if (ch == ':' && next == '=') {
    Sy = Assign;
    NextCh();
    NextCh();
    return;
  }
  if (ch == ':' && next == ':') {
    Sy = Cast;
    NextCh();
    NextCh();
    return;
  }
  if (ch == '.' && next == '.') {
    Sy = DotDot;
    NextCh();
    NextCh();
    return;
  }
  // Example: "a<->b" gives the run "<->", which holds none of the rarer characters and does not
  // end in + or -, so it becomes one Operator symbol. "x*-1" gives "*-"; the trailing '-' is
  // dropped, the single '*' goes to the base scanner, and the '-' is scanned later on its own.
  if (IsOperatorChar(ch) && ch != '#') {
    // PostgreSQL reads the longest run of operator characters as one operator; a run
    // cannot end in + or - unless it holds one of the rarer characters.
    std::string run(1, ch);
    // The run starts at ch, and the loop reads onward from ix, the character after ch.
    for (std::int64_t pos = ix;; ++pos) {
      const char c = CharAt(pos);
      if (!IsOperatorChar(c))
        break;
      const char after = CharAt(pos + 1);
      if ((c == '-' && after == '-') || (c == '/' && after == '*'))
        break;
      run += c;
    }
    // Example: "@-" keeps its '-' because '@' is one of the rarer characters. "=-" is cut back to
    // "=".
    if (run.size() > 1 && run.find_first_of("~!@#%^&|`?") == std::string::npos)
      while (run.size() > 1 && (run.back() == '+' || run.back() == '-'))
        run.pop_back();
    static const char *const kBaseOperators[] = {"<=", ">=", "<>", "!=", "==", "||"};
    // A single character goes to the base scanner unless it is one of ~ ^ ! ` ? |, which have no
    // symbol of their own there. The six two-character forms listed above also go to the base
    // scanner.
    const bool single = run.size() == 1 && run != "~" && run != "^" && run != "!" && run != "`" &&
                        run != "?" && run != "|";
    const bool baseTwo = std::find_if(std::begin(kBaseOperators), std::end(kBaseOperators),
                                      [&](const char *op) { return run == op; }) != std::end(kBaseOperators);
    if (!single && !baseTwo) {
      Sy = Operator;
      StrVal = run;
      // Advances past every character of the run, so the next symbol starts right after the
      // operator.
      for (size_t i = 0; i < run.size(); ++i)
        NextCh();
      return;
    }
  }
  TCustomSQLParser::ScanSymbol();
}

void TPGSQLParser::AfterSymbol() {
  // A double-quoted token arrives from the base scanner as a string. Here it becomes an identifier
  // that keeps its exact case and is marked as quoted.
  if (Sy == sy::StringValue && StrQuoteCh == '"') {
    Sy = sy::Ident;
    Ident = StrVal;
    fQuotedIdent = true;
  }
}

std::string TPGSQLParser::QuoteIdent(const std::string &aIdent) const {
  return QuoteDBIdent(aIdent, dbPostgreSQL);
}

// =======================================================================================
// Errors

void TPGSQLParser::ErrMsg(const std::string &Msg) {
  // Without an object being parsed there is no name to prefix, so the base reporting is used.
  if (ParsedObj == nullptr) {
    TCustomSQLParser::ErrMsg(Msg);
    return;
  }
  // The prefix names the kind of object. Example: a bad check constraint c1 yields
  // "Check-constraint c1: <message>". A field prefix appears only when the field has a body, such
  // as a default.
  std::string prefix;
  TDbObj *obj = ParsedObj;
  if (obj->Is(TDbObjClass::Prc))
    prefix = "Procedure ";
  else if (obj->Is(TDbObjClass::Trg))
    prefix = "Trigger ";
  else if (obj->Is(TDbObjClass::Viw))
    prefix = "View ";
  else if (obj->Is(TDbObjClass::Idx))
    prefix = "Index ";
  else if (obj->Is(TDbObjClass::Ctr) && obj->GetConstraintKind() == coCheck)
    prefix = "Check-constraint ";
  else if (obj->Is(TDbObjClass::Fld) && !obj->Body().empty())
    prefix = "Field " + obj->GetOwnName() + "/";
  const std::string text = prefix + obj->ObjName() + ": " + Msg;
  // The pop-up message is raised only while the message manager reports no error yet, so a run of
  // follow-on errors shows one dialog. Every error is still recorded below.
  if (!MsgManager()->IsErr())
    DoErrorMessage(text + GetScriptInfo());
  // Script errors carry the script file and position. Errors in a catalog text are attached to the
  // object itself.
  if (fInScript)
    MsgManager()->AddScriptMsg(text, ScriptFileName(), PosX(), PosY(), mt_Err);
  else
    MsgManager()->AddObjMsg(text, obj, PosX(), PosY(), mt_Err);
}

// =======================================================================================
// Small helpers

bool TPGSQLParser::Accept(TSymbol aSy) {
  // Consumes the symbol only when it matches, so callers can test for optional keywords without a
  // separate check.
  if (Sy != aSy)
    return false;
  NextSy();
  return true;
}

bool TPGSQLParser::AcceptWord(const char *aWord) {
  // Works like Accept for a word. Non-reserved keywords such as "by" or "set" arrive as
  // identifiers and are matched with IsWord.
  if (!IsWord(aWord))
    return false;
  NextSy();
  return true;
}

void TPGSQLParser::ExpectWordNext(const char *aWord) {
  // ExpectWord reports a mismatch; the symbol is skipped either way so that parsing goes on.
  ExpectWord(aWord);
  NextSy();
}

void TPGSQLParser::SkipToTerminator() {
  // Stops at the terminator without consuming it. ScriptStatement consumes it after its own check.
  while (Sy != sy::Terminator && Sy != sy::EOFSy)
    NextSy();
}

// Expects Sy at an opening parenthesis and consumes the whole balanced group. Example: "(a,(b)) x"
// stops at x. On any other symbol depth stays 0, and exactly one symbol is consumed. A terminator
// or the end of the text stops it early.
void TPGSQLParser::SkipParens() {
  int depth = 0;
  do {
    if (Sy == sy::LParen)
      ++depth;
    else if (Sy == sy::RParen)
      --depth;
    NextSy();
  } while (depth > 0 && Sy != sy::EOFSy && Sy != sy::Terminator);
}

bool TPGSQLParser::IsClauseWord() const {
  // A quoted word such as "set" in double quotes is always a name and so may be an alias.
  if (Sy != sy::Ident || fQuotedIdent)
    return false;
  // The clause words are compared in lower case, which matches because unquoted identifiers were
  // folded by the scanner.
  return std::any_of(std::begin(kClauseWords), std::end(kClauseWords),
                     [&](const char *w) { return Ident == w; });
}

// Reserved words such as WHERE or JOIN are not Ident symbols, so they end a FROM item or select
// item without a separate check.
bool TPGSQLParser::AtAliasName() const { return Sy == sy::Ident && !IsClauseWord(); }

std::string TPGSQLParser::DefaultSchema() const {
  // Unqualified names take the first search-path entry; an empty path falls back to "public".
  return SearchPath.empty() ? std::string("public") : SearchPath.front();
}

std::string TPGSQLParser::NamePart() const {
  // Lets a reserved word serve as a name, in lower case: a column named USER yields "user". It
  // does not advance.
  if (Sy == sy::Ident)
    return Ident;
  return LowerAscii(SymbolName(Sy));
}

std::string TPGSQLParser::ExprTextFrom(std::int64_t aPos) { return SourceFrom(aPos); }

// =======================================================================================
// Names and types

std::string TPGSQLParser::ReadQualifiedName(TDbObj *aObj, bool aForColumn) {
  // All three parts are cleared first, so a shorter name never keeps a part left over from an
  // earlier call.
  IdentSchName.clear();
  IdentObjName.clear();
  IdentFldName.clear();
  // One name part: an identifier, a star, or a parenthesised identifier. On anything else it
  // reports a missing identifier and returns an empty part without consuming input.
  auto readPart = [this]() -> std::string {
    if (Sy == sy::Ident) {
      std::string part = Ident;
      NextSy();
      return part;
    }
    if (Sy == sy::Star) {
      NextSy();
      return "*";
    }
    if (Sy == sy::LParen) {
      NextSy();
      std::string part = Sy == sy::Ident ? Ident : std::string();
      if (Sy == sy::Ident)
        NextSy();
      CheckSy(sy::RParen);
      NextSy();
      return part;
    }
    CheckSy(sy::Ident);
    return {};
  };
  std::vector<std::string> parts{readPart()};
  // At most three parts are read. After a dot, a reserved word (codes from FirstResWord up to
  // Assign) such as t.user is taken as a name in lower case.
  while (Sy == sy::Dot && parts.size() < 3) {
    NextSy();
    // A reserved word may follow a dot (t.user, t.order): it is a name here.
    if (Sy != sy::Ident && Sy != sy::Star && Sy >= sy::FirstResWord && Sy < Assign) {
      parts.push_back(LowerAscii(SymbolName(Sy)));
      NextSy();
    } else {
      parts.push_back(readPart());
    }
  }
  // Example with aForColumn: "s.t.c" gives field c, object t and schema s. "t.c" gives field c,
  // object t and the default schema. A bare "c" gives field c with object and schema both empty,
  // so no schema is invented for a column without a table.
  if (aForColumn) {
    IdentFldName = parts.back();
    parts.pop_back();
  }
  if (!parts.empty()) {
    IdentObjName = parts.back();
    parts.pop_back();
  }
  // Without aForColumn, "t" gives object t in DefaultSchema(), and "s.t" gives schema s.
  IdentSchName = !parts.empty() ? parts.back() : (aForColumn && IdentObjName.empty() ? "" : DefaultSchema());
  // When an object is given, it takes the name and schema just read.
  if (aObj != nullptr) {
    aObj->SetObjName(IdentObjName);
    aObj->SetSchema(IdentSchName);
  }
  // Returns the schema-qualified key under which the collections look objects up.
  return SchemaQualify(IdentSchName, IdentObjName);
}

// When the current symbol is not an identifier, the type word is taken from the field's own name,
// which is then cleared.
void TPGSQLParser::ReadDataType(TFldData &aFld) {
  std::string word, quotedName;
  if (Sy == sy::Ident) {
    word = UpperAscii(Ident);
    if (fQuotedIdent)
      quotedName = Ident;
    NextSy();
  } else {
    word = aFld.ObjName();
    aFld.SetObjName("");
  }
  // ReadDataTypeAfter lower-cases unknown type names, so a quoted name is restored afterwards
  // unless a schema was given.
  ReadDataTypeAfter(aFld, word);
  // A double-quoted type name keeps its case.
  if (!quotedName.empty() && aFld.FieldType == iftDomain && aFld.DomainSchema.empty())
    aFld.DomainName = quotedName;
}

// Maps a type word, plus whatever follows it (length, precision, time zone, collation, array
// bounds), onto the field. Any type word not in the table becomes a domain reference.
void TPGSQLParser::ReadDataTypeAfter(TFldData &aFld, const std::string &word) {
  struct TTypeWord {
    const char *word;
    TDBFieldType type;
  };
  static const TTypeWord kTypes[] = {
      {"INTEGER", iftInteger}, {"INT", iftInteger}, {"INT4", iftInteger}, {"INT2", iftSmallInt},
      {"SMALLINT", iftSmallInt}, {"INT8", iftBigInt}, {"BIGINT", iftBigInt}, {"SERIAL", iftSerial},
      {"SERIAL4", iftSerial}, {"BIGSERIAL", iftBigSerial}, {"SERIAL8", iftBigSerial},
      {"DECIMAL", iftDecimal}, {"NUMERIC", iftNumeric}, {"REAL", iftReal}, {"FLOAT4", iftReal},
      {"FLOAT", iftFloat}, {"FLOAT8", iftDoublePrecision}, {"MONEY", iftMoney}, {"VARCHAR", iftVarchar},
      {"TEXT", iftText}, {"BYTEA", iftByteA}, {"TIME", iftTime}, {"TIMETZ", iftTimeTZ}, {"DATE", iftDate},
      {"TIMESTAMP", iftTimeStamp}, {"TIMESTAMPTZ", iftTimeStampTZ}, {"INTERVAL", iftInterval},
      {"BOOLEAN", iftBoolean}, {"BOOL", iftBoolean}, {"BIT", iftBit}, {"CSTRING", iftCstring},
      {"BLOB", iftBlob}, {"CLOB", iftClob}, {"VARBIT", iftVarBit}, {"DBCLOB", iftDbClob},
      {"GRAPHIC", iftGraphic}, {"VARGRAPHIC", iftVarGraphic}};
  // Domain details are cleared and iftDomain is the default, so a known type never keeps a domain
  // name from an earlier read of the same field.
  aFld.DomainName.clear();
  aFld.DomainSchema.clear();
  aFld.FieldType = iftDomain;
  bool known = false;
  for (const TTypeWord &t : kTypes)
    if (word == t.word) {
      aFld.FieldType = t.type;
      known = true;
      break;
    }
  // Multi-word types: DOUBLE PRECISION, CHARACTER VARYING or CHAR VARYING, and BIT VARYING, which
  // becomes a varbit.
  if (word == "DOUBLE") {
    aFld.FieldType = iftDoublePrecision;
    known = true;
    AcceptWord("precision");
  } else if (word == "CHAR" || word == "CHARACTER") {
    known = true;
    aFld.FieldType = AcceptWord("varying") ? iftVarchar : iftChar;
  } else if (word == "BIT" && AcceptWord("varying")) {
    aFld.FieldType = iftVarBit;
  }
  // Example: "myschema.mytype" gives DomainSchema "myschema" and DomainName "mytype". A name with
  // no dot keeps the schema empty.
  if (!known) {
    aFld.DomainName = LowerAscii(word);
    if (Sy == sy::Dot) {
      NextSy();
      if (Sy == sy::Ident) {
        // A type of another schema: the schema apart, as the catalog gives it.
        aFld.DomainSchema = aFld.DomainName;
        aFld.DomainName = Ident;
        NextSy();
      }
    }
    // A %TYPE or %ROWTYPE suffix is kept in the domain name. Example: "emp%rowtype" gives
    // "emp%ROWTYPE".
    if (Sy == sy::Percent) {
      NextSy();
      aFld.DomainName += "%" + UpperAscii(NamePart());
      NextSy();
    }
  }
  // Example: "VARCHAR(20)" sets CharLength 20, and "NUMERIC(10,2)" sets Precision 10 and Scale 2.
  // Length types store their number as a character length, all other types as a precision.
  if (Sy == sy::LParen) {
    NextSy();
    const bool lengthType = aFld.FieldType == iftVarchar || aFld.FieldType == iftChar ||
                            aFld.FieldType == iftGraphic || aFld.FieldType == iftVarGraphic ||
                            aFld.FieldType == iftBlob || aFld.FieldType == iftClob ||
                            aFld.FieldType == iftDbClob || aFld.FieldType == iftVarBit;
    // A non-integer in the first place is reported, and the parser goes on to the comma or closing
    // parenthesis.
    if (Sy == sy::IntegerValue) {
      (lengthType ? aFld.CharLength : aFld.Precision) = IntVal;
      NextSy();
    } else {
      CheckSy(sy::IntegerValue);
    }
    // The scale is stored only when it is an integer, but the symbol is consumed either way.
    if (Accept(sy::Comma)) {
      if (Sy == sy::IntegerValue)
        aFld.Scale = IntVal;
      NextSy();
    }
    CheckSy(sy::RParen);
    NextSy();
  }
  // TIME and TIMESTAMP WITH TIME ZONE become their tz types. WITHOUT TIME ZONE is read and leaves
  // the plain type.
  if (aFld.FieldType == iftTime || aFld.FieldType == iftTimeStamp) {
    if (IsWord("with")) {
      NextSy();
      ExpectWordNext("time");
      ExpectWordNext("zone");
      aFld.FieldType = aFld.FieldType == iftTime ? iftTimeTZ : iftTimeStampTZ;
    } else if (IsWord("without")) {
      NextSy();
      ExpectWordNext("time");
      ExpectWordNext("zone");
    }
  }
  // Integer types carry no precision or scale, so a written "(4)" is dropped here.
  if (aFld.FieldType == iftInteger || aFld.FieldType == iftBigInt || aFld.FieldType == iftTinyInt ||
      aFld.FieldType == iftSmallInt) {
    aFld.Precision = 0;
    aFld.Scale = 0;
  }
  // CHARACTER SET name: the word CHARACTER or CHAR, then SET, then the set's name.
  if (IsWord("character") || IsWord("char")) {
    NextSy();
    ExpectWordNext("set");
    aFld.CharSet = NamePart();
    NextSy();
  }
  // With a qualified collation only the last part is kept. Example: pg_catalog."C" gives "C".
  if (Accept(kCollate)) {
    aFld.Collation = NamePart();
    NextSy();
    if (Accept(sy::Dot)) {
      aFld.Collation = NamePart();
      NextSy();
    }
  }
  // Example: "int[3][]" gives the bounds {1,3} and {1,0}. Earlier bounds are replaced only when a
  // bracket is present; otherwise the field's bounds are left as they were.
  bool firstBound = true;
  while (Sy == sy::LBracket) {
    if (firstBound)
      aFld.ArrayBounds.clear();
    firstBound = false;
    NextSy();
    TArrayBound bound{1, 0};
    if (Sy == sy::IntegerValue) {
      bound.Upper = IntVal;
      NextSy();
    }
    CheckSy(sy::RBracket);
    NextSy();
    aFld.ArrayBounds.push_back(bound);
  }
}

// Keeps only the first word of each parenthesised item. Example: "(a DESC, b text_pattern_ops)"
// gives a and b; the sort order and operator class are skipped.
void TPGSQLParser::ReadNameList(TStringList &aList) {
  CheckSy(sy::LParen);
  NextSy();
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    aList.push_back(NamePart());
    NextSy();
    // Index columns may carry an order and operator class.
    while (Sy != sy::Comma && Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator)
      NextSy();
    // A missing comma ends the list, and the closing parenthesis is then required.
    if (!Accept(sy::Comma))
      break;
  }
  CheckSy(sy::RParen);
  NextSy();
}

// =======================================================================================
// Expressions

void TPGSQLParser::Condition() {
  // The top of the expression ladder: Condition, Comparison, Value, Term, Factor. AND and OR share
  // one level, because the parse only recognises the expression and links its references; it
  // builds no tree.
  Accept(kNot);
  Comparison();
  // Each operand may carry its own NOT, as in "a AND NOT b".
  while (Sy == kAnd || Sy == kOr) {
    NextSy();
    Accept(kNot);
    Comparison();
  }
}

// Reads one value, then any number of comparisons and predicates, so "a = b IS NOT NULL" is read
// as one comparison chain.
void TPGSQLParser::Comparison() {
  Value();
  for (;;) {
    switch (Sy) {
    case sy::Equal: case sy::Less: case sy::Greater: case sy::LessEqual: case sy::GreaterEqual:
    case sy::NotEqual: case sy::DoubleEqual:
      NextSy();
      // Example: "x = ANY (SELECT ...)" or "x > ALL (ARRAY...)": the quantifier is followed by a
      // subquery or list.
      if (Sy == kAny || Sy == kAll || Sy == kSome) {
        NextSy();
        SubqueryOrList();
      } else {
        Value();
      }
      continue;
    // "a NOT IN (...)" or "a NOT LIKE ...": NOT is consumed here, and Predicate then sees the
    // keyword that follows it.
    case kNot:
      NextSy();
      Predicate();
      continue;
    // These keywords start a predicate. ISNULL and NOTNULL take no operand.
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
    // Covers IS [NOT] NULL, TRUE, FALSE and UNKNOWN, as well as IS [NOT] DISTINCT FROM value.
    if (Sy == kNull || Sy == kTrue || Sy == kFalse || IsWord("unknown")) {
      NextSy();
    } else if (Sy == kDistinct) {
      NextSy();
      CheckSy(kFrom);
      NextSy();
      Value();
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
  // ISNULL and NOTNULL are complete on their own, so only the keyword is consumed.
  default: // ISNULL, NOTNULL
    NextSy();
    return;
  }
}

// Expects an opening parenthesis. Either a subquery (SELECT or WITH), a comma-separated list, or
// nothing: "()" is accepted.
void TPGSQLParser::SubqueryOrList() {
  CheckSy(sy::LParen);
  NextSy();
  if (Sy == kSelect || IsWord("with")) {
    QueryExpression();
  } else if (Sy != sy::RParen) {
    ExprList();
  }
  CheckSy(sy::RParen);
  NextSy();
}

// A leading sign, then terms joined by additive, concatenation or user operators. Example: "a <->
// ANY(arr)" reads the quantifier after the operator in the same way as after a comparison.
void TPGSQLParser::Value() {
  if (Sy == sy::Minus || Sy == sy::Plus)
    NextSy();
  Term();
  while (Sy == sy::Plus || Sy == sy::Minus || Sy == sy::Concat || Sy == Operator ||
         Sy == sy::Percent || Sy == sy::Ampersand || Sy == sy::At) {
    NextSy();
    if (Sy == kAny || Sy == kAll || Sy == kSome) {
      NextSy();
      SubqueryOrList();
      continue;
    }
    Term();
  }
}

// Multiplication and division bind tighter than Value's operators because each operand of Value is
// one Term.
void TPGSQLParser::Term() {
  Factor();
  while (Sy == sy::Star || Sy == sy::Slash) {
    NextSy();
    Factor();
  }
}

// Reads any run of postfix parts after a factor, in any order. Example: "(r).items[1:2]::text[]
// COLLATE \"C\"" takes the field, the slice, the cast and the collation in turn.
void TPGSQLParser::FactorPostfix() {
  for (;;) {
    if (Sy == Cast) {
      NextSy();
      // A cast's target type is read into a scratch field made once and reused. Only its reading
      // matters; the type is not kept with the expression.
      if (!TempVar)
        TempVar = std::make_unique<TFldData>(Objs);
      ReadDataType(static_cast<TFldData &>(*TempVar));
    } else if (Sy == sy::LBracket) {
      NextSy();
      while (Sy != sy::RBracket && Sy != sy::EOFSy && Sy != sy::Terminator) {
        // A colon inside the brackets separates slice bounds. Example: "[:3]" skips the colon and
        // reads 3.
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
      // (composite).field or (row).*: one name after the dot.
      if (Sy == sy::Ident || Sy == sy::Star)
        NextSy();
    } else if (IsWord("at")) {
      // "ts AT TIME ZONE 'UTC'": the zone is read as a full value.
      NextSy();
      ExpectWordNext("time");
      ExpectWordNext("zone");
      Value();
    } else {
      return;
    }
  }
}

void TPGSQLParser::Factor() {
  // Each case consumes one primary; all cases except the error case fall through to FactorPostfix
  // below.
  switch (Sy) {
  case sy::Ident:
    IdentFactor();
    break;
  // ":name" is a host variable; it is read and nothing is linked.
  case sy::Colon:
    NextSy();
    CheckSy(sy::Ident);
    NextSy();
    break;
  // A parenthesised subquery, or one or more conditions. "(a, b)" is read as a row constructor.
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
  // CAST(expr AS type): the type goes through the same scratch field as the :: cast.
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
  // LEFT and RIGHT are reserved for joins but appear here as the functions left(text, n) and
  // right(text, n). The name passed on matters only for CallArguments' check for extract and
  // date_part.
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
  // A user operator in prefix position binds to the one factor that follows it.
  case Operator: // prefix operators: @ x, ~ x, |/ x
    NextSy();
    Factor();
    break;
  // "*" in a select list is linked as all columns of the FROM tables.
  case sy::Star:
    LinkSelectField(ParsedObj, "", "*");
    NextSy();
    break;
  // These may take a precision, as in CURRENT_TIMESTAMP(3).
  case kCurrentTime: case kCurrentTimestamp: case kLocaltime: case kLocaltimestamp:
    NextSy();
    if (Sy == sy::LParen) {
      NextSy();
      Condition();
      CheckSy(sy::RParen);
      NextSy();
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
  // Literals and session values: consumed and nothing linked.
  case sy::IntegerValue: case sy::FloatValue: case sy::StringValue: case kCurrentDate: case kNull:
  case kUser: case kTrue: case kFalse: case kCurrentUser: case kCurrentRole: case kSessionUser:
    NextSy();
    break;
  case kNew: case kOld:
    NewOldReference();
    break;
  // Reports the symbol and steps over it so that the callers' loops move on. A terminator or end
  // of text is left to the caller. No postfix part is read after an error.
  default:
    ErrMsg("Invalid factor in expression (" + SyResWord + ")");
    if (Sy != sy::EOFSy && Sy != sy::Terminator)
      NextSy();
    return;
  }
  FactorPostfix();
}

// Handles NEW and OLD in trigger bodies and check constraints. A bare NEW is linked like a column
// named "new".
void TPGSQLParser::NewOldReference() {
  const std::string table = LowerAscii(SymbolName(Sy));
  NextSy();
  // Without a dot there is no column to resolve against the trigger's table.
  if (Sy != sy::Dot) {
    LinkSelectField(ParsedObj, "", table);
    return;
  }
  NextSy();
  const std::string column = NamePart();
  NextSy();
  TDbObj *owner = nullptr;
  // In a trigger, NEW.col belongs to the table the trigger is on. In a check constraint the table
  // is looked up by the constraint's schema and table name. Elsewhere "new" is taken as an
  // ordinary table alias.
  if (ParsedObj != nullptr && ParsedObj->Is(TDbObjClass::Trg)) {
    owner = ParsedObj->GetOwnObj();
  } else if (ParsedObj != nullptr && ParsedObj->Is(TDbObjClass::Ctr) &&
             ParsedObj->GetConstraintKind() == coCheck && Objs != nullptr) {
    owner = Objs->Tbl.Find(SchemaQualify(ParsedObj->Schema(), ParsedObj->GetTblName()));
  } else {
    // Outside a trigger or check constraint, new.col is resolved like any other alias.column
    // through the current select contexts.
    ExprColumn = column;
    LinkSelectField(ParsedObj, table, column);
    return;
  }
  // A dependency is recorded only when the owning table was found; a missing table links nothing.
  ExprColumn = column;
  if (owner != nullptr)
    LinkDependObj(ParsedObj, owner, column);
}

// An identifier at the start of a factor can be a typed literal, a function call, EXISTS, a
// column, a.*, or a two- or three-part name.
void TPGSQLParser::IdentFactor() {
  std::string first = Ident;
  const bool quoted = fQuotedIdent;
  // Example: date '2020-01-01' or interval '1 day'. A quoted name followed by a string is not
  // taken as a typed literal.
  NextSy();
  // A typed literal: date '2020-01-01', interval '1 day'.
  if (Sy == sy::StringValue && !quoted) {
    NextSy();
    return;
  }
  // name(...): a function call, whose arguments are read and whose name is not linked as a column.
  if (Sy == sy::LParen) {
    CallArguments(first);
    return;
  }
  // EXISTS is not in the reserved list, so it arrives as an identifier; its subquery follows
  // directly.
  if (!quoted && (first == "exists")) {
    SubqueryOrList();
    return;
  }
  // A bare column. It names the select item only when nothing has named it yet, so in "a + b" the
  // item is called a.
  if (Sy != sy::Dot) {
    if (ExprColumn.empty())
      ExprColumn = first;
    LinkSelectField(ParsedObj, "", first);
    return;
  }
  NextSy();
  // t.* links every column of the table or alias t.
  if (Sy == sy::Star) {
    NextSy();
    LinkSelectField(ParsedObj, first, "*");
    return;
  }
  std::string second = NamePart();
  NextSy();
  // s.f(...) is a schema-qualified function call.
  if (Sy == sy::LParen) { // schema.function(...)
    CallArguments(second);
    return;
  }
  std::string table = first, column = second;
  // Example: "s.t.c" links column c of the key "s.t". A two-part "t.c" links column c of t, which
  // may be an alias.
  if (Sy == sy::Dot) { // schema.table.column
    NextSy();
    // The first two parts are joined into a qualified table key only when a third part follows.
    table = SchemaQualify(first, second);
    column = NamePart();
    NextSy();
  }
  // A qualified column always replaces the item name, unlike a bare one.
  ExprColumn = column;
  LinkSelectField(ParsedObj, table, column);
}

// Reads a call's arguments, from the opening parenthesis through any WITHIN GROUP, FILTER or OVER
// clause.
void TPGSQLParser::CallArguments(const std::string &aName) {
  CheckSy(sy::LParen);
  NextSy();
  const std::string name = LowerAscii(aName);
  // Example: "extract(year from d)" skips the part word and reads d. "date_part('day', d)" reads
  // the arguments after the first comma.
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
    // count(*): the star is no column reference here, so it is stepped over, not linked.
    NextSy(); // count(*)
  } else if (Sy != sy::RParen) {
    // DISTINCT, ALL or VARIADIC before the first argument. LEADING, TRAILING and BOTH cover
    // trim(leading ' ' from x).
    if (Sy == kDistinct || Sy == kAll || IsWord("variadic"))
      NextSy();
    if (Sy == kLeading || Sy == kTrailing || Sy == kBoth)
      NextSy();
    // With "trim(from x)" no first argument comes before FROM; the loop below reads x.
    if (Sy != kFrom)
      Condition();
    // The loop reads arguments after separators: commas, the keyword forms of substring(x from 1
    // for 2), position(a in b) and overlay(x placing y from 1), and named arguments. An operator
    // symbol such as => moves on to the next argument.
    for (;;) {
      // Arguments by name (a => 1), and the keyword forms of substring, trim, overlay,
      // position.
      if (Sy == sy::Comma || Sy == kFrom || Sy == kFor || Sy == kIn || Sy == kPlacing ||
          Sy == Operator || Sy == sy::Equal) {
        NextSy();
        // An = scanned apart from a following > is the named-argument arrow; the > is stepped
        // over.
        if (Sy == sy::Greater)
          NextSy();
        Condition();
        continue;
      }
      // An ORDER BY inside an aggregate, as in string_agg(x, ',' ORDER BY x). BY is an identifier
      // here, so it is taken with AcceptWord.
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
  // WITHIN GROUP, followed by its parenthesised part.
  if (IsWord("within")) {
    NextSy();
    Accept(kGroup);
    SubqueryOrList();
  }
  // FILTER (WHERE condition): the condition's references are linked like any other.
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
  // OVER (PARTITION BY a ORDER BY b ROWS ...): partition and order lists are read as expressions,
  // and frame words are stepped over.
  if (IsWord("over")) {
    NextSy();
    if (Sy == sy::LParen) {
      NextSy();
      // The loop stops at the closing parenthesis, which CheckSy confirms.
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
    // This one NextSy consumes either the closing parenthesis or, in "OVER w", the window's name.
    NextSy();
  }
}

// Reads a select list (aOrderBy false) or a GROUP BY, ORDER BY or PARTITION BY list (aOrderBy
// true). With aColumns it also collects one named column per item, which is how a view learns its
// columns.
void TPGSQLParser::ExprList(TFldList *aColumns, bool aOrderBy) {
  for (;;) {
    // Cleared per item, so a name found in one item never names the next.
    ExprColumn.clear();
    // Taken before Condition consumes it. This is the fallback name for items such as "count(*)"
    // that set no column name.
    std::string firstIdent = Sy == sy::Ident ? Ident : std::string();
    Condition();
    // Example: "t.c" gives c, "count(*)" gives count, and "1 + 2" gives no name.
    std::string name = ExprColumn.empty() ? firstIdent : ExprColumn;
    // Alias handling applies only to select lists. NULLS is not taken as an alias, so "x NULLS
    // FIRST" keeps working in a select list too.
    if (!aOrderBy) {
      if (Accept(kAs)) {
        name = NamePart();
        NextSy();
      } else if (AtAliasName() && !IsWord("nulls")) {
        // An alias without AS: any identifier that does not open a clause.
        name = Ident;
        NextSy();
      }
    } else if (Sy == kUsing) {
      // ORDER BY x USING <: the word USING, then the sort operator.
      NextSy();
      NextSy(); // the sort operator
    }
    // ASC or DESC, then NULLS FIRST or NULLS LAST.
    if (Sy == kAsc || Sy == kDesc)
      NextSy();
    if (IsWord("nulls")) {
      NextSy();
      if (IsWord("first") || IsWord("last"))
        NextSy();
      else
        ErrMsg("Must be: NULLS FIRST / NULLS LAST (order by clause).");
    }
    // A name already present is not added again, so "select a, a" yields one column a.
    if (aColumns != nullptr && !name.empty() && aColumns->Find(name) == nullptr) {
      auto fld = std::make_unique<TFldData>(Objs);
      fld->SetObjName(name);
      fld->SetObjType(dboField);
      aColumns->Add(name, std::move(fld));
    }
    // A comma continues the list; anything else ends it and is left for the caller.
    if (!Accept(sy::Comma))
      return;
  }
}

// =======================================================================================
// Queries

void TPGSQLParser::QueryExpression(TFldList *aColumns) {
  // A query starts with WITH or SELECT. A WITH query is read entirely by WithClause.
  if (IsWord("with")) {
    WithClause();
    return;
  }
  CheckSy(kSelect);
  NextSy();
  SelectStatement(aColumns);
}

// WITH [RECURSIVE] name [(columns)] AS [NOT] MATERIALIZED (query or DML), repeated for each entry,
// then the main SELECT, INSERT, UPDATE or DELETE.
void TPGSQLParser::WithClause() {
  NextSy(); // WITH
  // RECURSIVE is an identifier here, not a reserved word.
  AcceptWord("recursive");
  do {
    // The entry's name is stepped over; it is not registered as a table.
    NextSy(); // the entry's name
    if (Sy == sy::LParen)
      SkipParens();
    CheckSy(kAs);
    NextSy();
    // [NOT] MATERIALIZED, which comes before the entry's parenthesis.
    if (Sy == kNot)
      NextSy();
    AcceptWord("materialized");
    CheckSy(sy::LParen);
    NextSy();
    // The entry's body may be a query or a data-changing statement.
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
  // After the last entry comes the statement that uses the entries.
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

void TPGSQLParser::SelectStatement(TFldList *aColumns) {
  // Counts open query scopes. Assignment links column targets only while the count is above zero.
  ++fSelectDepth;
  // DISTINCT ON (...) has its expression list skipped; plain DISTINCT and ALL are only stepped
  // over.
  if (Sy == kDistinct) {
    NextSy();
    if (Sy == kOn) {
      NextSy();
      SkipParens();
    }
  } else if (Sy == kAll) {
    NextSy();
  }
  // Opens the scope in which FROM items are registered and column references resolve.
  TSelectContext &ctx = PushSelectContext();
  // Records the scanner position at the start of the select list, so that the list can be read a
  // second time.
  SaveScanState(ctx);
  // First pass: the select list is read before its FROM tables are known. Only this pass collects
  // the output columns into aColumns.
  SelectList(aColumns);
  if (Accept(kFrom))
    FromList();
  // Second pass, only when no error occurred: the scanner rewinds and reads the select list and
  // FROM again, now with every FROM table registered. After an error, parsing goes on from where
  // the first pass stopped.
  if (!MsgManager()->IsErr()) {
    // Again, now with the FROM list known, so that column references resolve.
    TSelectContext &again = *SelectCtx.back();
    // Marks the context so that RegisterFromItem does not add the FROM tables a second time.
    again.SecondPass = true;
    // Rewinds the scanner to the position saved before the first pass.
    RestoreScanState(again);
    SelectList(nullptr);
    if (Accept(kFrom))
      FromList();
  }
  // WHERE and the clauses after it are read once, after the second pass, when the tables are
  // known.
  SelectTail();
  // Pops the scope opened above; each push in this method is matched by this pop.
  PopSelectContext();
  --fSelectDepth;
}

void TPGSQLParser::SelectList(TFldList *aColumns) {
  // "SELECT FROM t" and a bare "SELECT;" have an empty list.
  if (Sy == kFrom || Sy == sy::Terminator || Sy == sy::RParen)
    return; // SELECT FROM t, SELECT;
  ExprList(aColumns);
  // SELECT ... INTO targets, as written in PL/pgSQL.
  if (Sy == kInto) {
    NextSy();
    IntoTargets();
  }
}

void TPGSQLParser::IntoTargets() {
  // INTO STRICT a, r.f, NEW.x: names, dotted names, and NEW or OLD fields.
  AcceptWord("strict");
  for (;;) {
    // An identifier with any number of dotted parts.
    if (Sy == sy::Ident) {
      NextSy();
      while (Accept(sy::Dot))
        NextSy();
    } else if (Sy == kNew || Sy == kOld) {
      // NEW or OLD, with one optional field after the dot.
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

void TPGSQLParser::SelectTail() {
  // The clauses are taken in PostgreSQL's order: WHERE, GROUP BY, HAVING, WINDOW, a set operation,
  // ORDER BY, then LIMIT, OFFSET, FETCH and FOR in any order.
  if (Accept(kWhere))
    Condition();
  if (Sy == kGroup) {
    NextSy();
    ExpectWordNext("by");
    ExprList(nullptr, true);
  }
  if (Accept(kHaving))
    Condition();
  // WINDOW w AS (...): the definitions are skipped.
  if (IsWord("window")) {
    NextSy();
    do {
      NextSy(); // name
      CheckSy(kAs);
      NextSy();
      if (Sy == sy::LParen)
        SkipParens();
    } while (Accept(sy::Comma));
  }
  // Example: "select a from t union select b from u order by 1" hands ORDER BY to the second
  // select, which reads it in its own tail.
  if (Sy == kUnion || Sy == kIntersect || Sy == kExcept) {
    NextSy();
    if (Sy == kAll || Sy == kDistinct)
      NextSy();
    // The right-hand side of the set operation may be in parentheses.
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
  // ORDER BY without a set operation.
  if (Sy == kOrder) {
    NextSy();
    ExpectWordNext("by");
    ExprList(nullptr, true);
  }
  // LIMIT, OFFSET, FETCH and FOR may follow in any order, each clause once or more.
  for (;;) {
    // LIMIT ALL needs no value; OFFSET n ROW and OFFSET n ROWS are accepted.
    if (Sy == kLimit || Sy == kOffset) {
      NextSy();
      if (!Accept(kAll))
        Value();
      if (IsWord("row") || IsWord("rows"))
        NextSy();
    } else if (IsWord("fetch")) {
      // "FETCH FIRST 5 ROWS ONLY" or "... WITH TIES": symbols are skipped to ONLY or TIES, and
      // then that word as well.
      while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != sy::RParen && !IsWord("only") &&
             !(IsWord("ties")))
        NextSy();
      NextSy();
    } else if (Sy == kFor) {
      // FOR UPDATE, FOR SHARE, OF t, NOWAIT and SKIP LOCKED all scan as identifiers or commas.
      NextSy();
      // FOR UPDATE / SHARE [OF list] [NOWAIT | SKIP LOCKED]
      while (Sy == sy::Ident || Sy == sy::Comma)
        NextSy();
    } else {
      break;
    }
  }
}

// Each comma-separated item may carry its own chain of joins.
void TPGSQLParser::FromList() {
  do {
    FromItem();
    Joins();
  } while (Accept(sy::Comma));
}

void TPGSQLParser::RegisterFromItem(const std::string &aKey, const std::string &aName,
                                    const std::string &aAlias) {
  // Outside any query scope there is nowhere to register the table.
  if (SelectCtx.empty())
    return;
  TSelectContext &ctx = *SelectCtx.back();
  // The second pass reads the same FROM items again; registering them again would list every table
  // twice.
  if (ctx.SecondPass)
    return;
  // SelectTables and SelectAliases grow together, so index i of one belongs to index i of the
  // other. Example: "from public.t x" adds the key "public.t" and the alias "x"; "from t" adds the
  // key and the alias "t".
  ctx.SelectTables.push_back(aKey);
  // Without an alias a column is written with the bare relation name.
  ctx.SelectAliases.push_back(aAlias.empty() ? aName : aAlias);
}

void TPGSQLParser::FromItem() {
  // LATERAL changes nothing about how the item is read.
  AcceptWord("lateral");
  // A parenthesised item: a subquery, a VALUES list or a nested join, each with an optional alias
  // and column list. None of these forms is registered as a table.
  if (Sy == sy::LParen) {
    NextSy();
    // A subquery in FROM: its own references are linked, and its alias and column list are stepped
    // over.
    if (Sy == kSelect || IsWord("with")) {
      QueryExpression();
      CheckSy(sy::RParen);
      NextSy();
      Accept(kAs);
      if (AtAliasName())
        NextSy();
      if (Sy == sy::LParen)
        SkipParens();
      return;
    }
    // (VALUES (1),(2)) v: each row is read as a list.
    if (IsWord("values")) {
      NextSy();
      do
        SubqueryOrList();
      while (Accept(sy::Comma));
    } else {
      // A nested join such as (a JOIN b ON ...): its tables are registered in the current scope.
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
  // ONLY t limits inheritance and does not change the reference.
  Accept(kOnly);
  // key is the schema-qualified key used for linking; name is the bare relation name used as the
  // default alias.
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  // A set-returning function in FROM, such as generate_series(1, 3) g.
  if (Sy == sy::LParen) {
    // A set-returning function: its arguments.
    CallArguments(name);
  } else if (Sy == sy::Star) {
    NextSy(); // t * : with descendants
  }
  // An alias with or without AS. Clause words such as SET or WINDOW are never taken as aliases.
  std::string alias;
  if (Accept(kAs)) {
    alias = NamePart();
    NextSy();
  } else if (AtAliasName()) {
    alias = Ident;
    NextSy();
  }
  // A column alias list, as in t AS x(a, b), is skipped.
  if (Sy == sy::LParen)
    SkipParens(); // column aliases
  // The item may be a table, a view or a set-returning routine.
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView, dboProcedure});
  // Registered after the alias is known, so column references may use either the alias or the bare
  // name.
  RegisterFromItem(key, name, alias);
}

void TPGSQLParser::Joins() {
  // Each pass reads one join: NATURAL, a kind (CROSS, FULL, INNER, LEFT, RIGHT), OUTER, JOIN, the
  // item, then ON or USING.
  for (;;) {
    Accept(kNatural);
    if (Sy == kCross || Sy == kFull || Sy == kInner || Sy == kLeft || Sy == kRight)
      NextSy();
    if (Sy == kOuter || Sy == kInner || Sy == kCross)
      NextSy();
    // Without JOIN the item list goes on to a comma or ends, which FromList decides.
    if (Sy != kJoin)
      return;
    NextSy();
    FromItem();
    // The ON condition is read while every table joined so far is registered, so its columns can
    // resolve.
    if (Accept(kOn)) {
      Condition();
    } else if (Sy == kUsing) {
      NextSy();
      SkipParens();
    }
  }
}

// =======================================================================================
// PL/pgSQL

bool TPGSQLParser::AtStatementsEnd() const {
  // The symbols that close a statement list: END of a block, loop, IF or CASE, ELSE, WHEN, ELSIF
  // or ELSEIF, and EXCEPTION.
  return Sy == sy::EOFSy || Sy == kEnd || Sy == kElse || Sy == kWhen || IsWord("elsif") ||
         IsWord("elseif") || IsWord("exception");
}

void TPGSQLParser::Block() {
  // Local variables restart only at a block that declares its own. A nested BEGIN without DECLARE
  // keeps the outer block's list.
  if (IsWord("declare"))
    LocalVariables.clear();
  // Several DECLARE sections may come before BEGIN.
  while (IsWord("declare")) {
    NextSy();
    Declarations();
  }
  ExpectWordNext("begin");
  Statements();
  // EXCEPTION WHEN a OR b THEN statements, repeated for each handler.
  if (IsWord("exception")) {
    NextSy();
    while (Accept(kWhen)) {
      do {
        // A handler's condition is a name, or SQLSTATE followed by a code string.
        NextSy(); // condition name or SQLSTATE 'code'
        if (Sy == sy::StringValue)
          NextSy();
      } while (Accept(kOr));
      CheckSy(kThen);
      NextSy();
      Statements();
    }
  }
  // END [label] [;]: an identifier after END is a label, except the word begin.
  CheckSy(kEnd);
  NextSy();
  if (Sy == sy::Ident && !IsWord("begin"))
    NextSy(); // END label
  // The block's own terminator is optional here, because a block inside a list may be followed by
  // one the caller consumes.
  Accept(sy::Terminator);
}

void TPGSQLParser::Declarations() {
  // Declarations run until the next BEGIN, or until another DECLARE that starts a new section.
  while (Sy != sy::EOFSy && !IsWord("begin") && !IsWord("declare")) {
    // A <<label>> before a block: skipped up to and through its closing > symbols.
    if (Sy == sy::Less) { // <<label>>
      while (Sy != sy::EOFSy && !(Sy == sy::Ident && IsWord("begin")) && Sy != sy::Greater)
        NextSy();
      while (Accept(sy::Greater)) {
      }
      continue;
    }
    // A declaration must start with a name. Otherwise the symbol is reported and skipped.
    if (Sy != sy::Ident) {
      CheckSy(sy::Ident);
      NextSy();
      continue;
    }
    // Every declared name is remembered as a local variable of the block.
    LocalVariables.push_back(Ident);
    // A scratch field that receives the variable's type. It is dropped at the end of the
    // iteration.
    auto var = std::make_unique<TFldData>(Objs);
    var->SetObjName(Ident);
    NextSy();
    AcceptWord("constant");
    // name ALIAS FOR $1: nothing in it needs reading.
    if (IsWord("alias")) {
      SkipToTerminator();
    } else if (IsWord("cursor") || IsWord("no") || IsWord("scroll")) {
      // A cursor, as in "c NO SCROLL CURSOR (p int) FOR SELECT ..." or "... IS SELECT ...": only
      // the query is read, so that its references are linked.
      while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != kFor && !IsWord("is"))
        NextSy();
      if (Sy == kFor || Sy == kIs) {
        NextSy();
        if (Sy == kSelect || IsWord("with"))
          QueryExpression();
      }
    } else {
      // Type, then NOT NULL, NULL, DEFAULT, := or = with an expression, and COLLATE, in any order.
      ReadDataType(*var);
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
    // Each declaration ends with a terminator. A missing one is reported, and the parser resumes
    // after the next terminator.
    CheckSy(sy::Terminator);
    if (Sy == sy::Terminator)
      NextSy();
    else
      SkipToTerminator(), Accept(sy::Terminator);
  }
}

void TPGSQLParser::Statements() {
  // Statements are read until one of the list-closing symbols appears.
  while (!AtStatementsEnd()) {
    // SyBegPos marks progress. If Statement consumed nothing, one symbol is skipped so that the
    // loop cannot run forever on input it does not understand.
    const std::int64_t before = SyBegPos;
    Statement();
    while (Accept(sy::Terminator)) {
    }
    // Empty statements (extra terminators) are dropped before the progress check.
    if (SyBegPos == before && !AtStatementsEnd())
      NextSy(); // never stand still
  }
}

void TPGSQLParser::Statement() {
  // An empty statement is left to the caller's terminator handling.
  if (Sy == sy::Terminator)
    return;
  // A <<label>> before a loop or block.
  if (Sy == sy::Less) { // <<label>>
    while (Sy == sy::Less)
      NextSy();
    if (Sy == sy::Ident)
      NextSy();
    while (Sy == sy::Greater)
      NextSy();
    return;
  }
  // SELECT ... INTO may also put INTO after FROM and the other clauses, so INTO is checked again
  // after the tail.
  if (Sy == kSelect) {
    NextSy();
    SelectStatement();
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
  // NEW.col := value in a trigger body, with the NEW or OLD field stepped over.
  if (Sy == kNew || Sy == kOld) {
    // An assignment to a row variable's field (NEW.x := ...).
    NextSy();
    if (Accept(sy::Dot))
      NextSy();
    if (Sy == Assign || Sy == sy::Equal) {
      NextSy();
      Condition();
    }
    return;
  }
  // The PL/pgSQL no-op statement.
  if (Sy == kNull) { // NULL;
    NextSy();
    return;
  }
  // In a CASE statement each WHEN may list several values ("WHEN 1, 2 THEN"), and the branches are
  // statement lists closed by END CASE.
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
    CheckSy(kEnd);
    NextSy();
    AcceptWord("case");
    return;
  }
  // A statement that starts with a reserved word not handled above is reported and skipped.
  if (Sy != sy::Ident) {
    ErrMsg("Unknown statement - StatementCompound(...)");
    NextSy();
    return;
  }
  // A quoted word is never a keyword, so a quoted name at the start of a statement always goes to
  // Assignment.
  const std::string word = fQuotedIdent ? std::string() : Ident;
  // A nested block. Block starts with DECLARE or BEGIN and clears locals only in the first case.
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
    // RETURN, RETURN QUERY query, RETURN QUERY EXECUTE (skipped), RETURN NEXT expression, or a
    // bare RETURN.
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
    // WHILE condition LOOP statements END LOOP.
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
    // FOREACH target [SLICE n] IN ARRAY expression LOOP: the header is skipped up to LOOP.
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
  // target is the first name; after a dot it becomes the field and the first name becomes its
  // table.
  std::string target = Ident;
  NextSy();
  // "label:" form: a name followed by a colon.
  if (Sy == sy::Colon) { // label:
    NextSy();
    return;
  }
  std::string table;
  // Example: "r.f := x" sets table r and target f.
  if (Sy == sy::Dot) {
    NextSy();
    table = target;
    target = NamePart();
    NextSy();
  }
  // Subscripts such as a[1] := x are read through FactorPostfix.
  while (Sy == sy::LBracket)
    FactorPostfix();
  // A plain local variable outside any query scope is not linked. Inside UPDATE, INSERT or DELETE,
  // or with a table prefix, the target is linked as a column.
  if (!table.empty() || fSelectDepth > 0)
    LinkSelectField(ParsedObj, table, target);
  // := and = are both accepted as assignment.
  if (Sy == Assign || Sy == sy::Equal) {
    NextSy();
    Condition();
  } else {
    ErrMsg("Invalid statement (? assignment)");
    SkipToTerminator();
  }
}

void TPGSQLParser::ForStatement() {
  // FOR a, b IN ...: each loop variable joins the block's locals.
  NextSy();
  do {
    if (Sy == sy::Ident) {
      LocalVariables.push_back(Ident);
      NextSy();
    } else {
      CheckSy(sy::Ident);
    }
  } while (Accept(sy::Comma));
  CheckSy(kIn);
  NextSy();
  // Example: "FOR i IN REVERSE 10..1 BY 2 LOOP": two values joined by .., then a step.
  if (IsWord("reverse"))
    NextSy();
  // A query loop reads its query, so that its references are linked.
  if (Sy == kSelect || IsWord("with")) {
    QueryExpression();
  } else if (IsWord("execute")) {
    while (Sy != sy::EOFSy && !IsWord("loop"))
      NextSy();
  } else {
    // An integer loop: start value, optionally ".." and an end value, then optionally BY and a
    // step.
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
  // IF condition THEN statements [ELSIF|ELSEIF condition THEN statements]... [ELSE statements] END
  // IF.
  NextSy();
  Condition();
  CheckSy(kThen);
  NextSy();
  Statements();
  // Both spellings of the middle branch are accepted.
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
  // A DML target context is complete at once, so it is marked as settled from the start.
  // RegisterFromItem therefore adds no further tables to it, and references resolve against the
  // target alone.
  aCtx.SecondPass = true;
  // The target is the scope's only table: key and alias at matching indexes, the alias defaulting
  // to the bare name.
  aCtx.SelectTables.push_back(aKey);
  aCtx.SelectAliases.push_back(aAlias.empty() ? aName : aAlias);
}

void TPGSQLParser::OpenTargetScope(const std::string &aKey, const std::string &aName,
                                   const std::string &aAlias) {
  // Raising the depth makes Assignment link column targets inside the statement. CloseTargetScope
  // must follow each call.
  ++fSelectDepth;
  TSelectContext &ctx = PushSelectContext();
  TargetContext(ctx, aKey, aName, aAlias);
}

void TPGSQLParser::CloseTargetScope() {
  // Undoes exactly what OpenTargetScope did: one pop and one step down in depth.
  PopSelectContext();
  --fSelectDepth;
}

void TPGSQLParser::TargetWhere() {
  // An absent WHERE leaves the symbol untouched.
  if (!Accept(kWhere))
    return;
  // WHERE CURRENT OF cursor: the cursor's name is stepped over, not read as a condition.
  if (IsWord("current")) {
    NextSy();
    ExpectWordNext("of");
    NextSy();
  } else {
    Condition();
  }
}

void TPGSQLParser::LinkColumnList(TDbObj *aTarget) {
  // Example: "(a, b)" records ParsedObj's dependency on columns a and b of the target.
  TStringList columns;
  ReadNameList(columns);
  for (const std::string &c : columns)
    LinkDependObj(ParsedObj, aTarget, c);
}

void TPGSQLParser::ReturningClause() {
  // RETURNING expressions [INTO targets], read inside the target scope so its columns resolve.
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
  // UPDATE [ONLY] t [[AS] alias] SET column = value, ..., then FROM, WHERE and RETURNING.
  NextSy(); // UPDATE
  Accept(kOnly);
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  std::string alias;
  // An alias without AS is any identifier except SET, which begins the assignments.
  if (Accept(kAs) || (Sy == sy::Ident && !IsWord("set"))) {
    alias = NamePart();
    NextSy();
  }
  // The dependency on the target table is recorded before its columns are linked.
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView});
  // The target object is looked up so that the SET columns can be linked as its own.
  TDbObj *target = FindSelectable(key);
  // The scope opens before SET, so the assigned expressions and WHERE resolve against the target.
  OpenTargetScope(key, name, alias);
  ExpectWordNext("set");
  do {
    // (b, c) = (2, 3): a column list on the left of one assignment.
    if (Sy == sy::LParen) {
      LinkColumnList(target);
    } else {
      const std::string column = NamePart();
      NextSy();
      LinkDependObj(ParsedObj, target, column);
      // Example: "a.f = 1" or "d[1] = 4" steps over the field or reads the subscript after the
      // column.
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
  // INSERT INTO t [AS alias] [(columns)] [OVERRIDING ... VALUE] then VALUES, DEFAULT VALUES or a
  // query, then [ON CONFLICT ...] [RETURNING ...].
  NextSy(); // INSERT
  CheckSy(kInto);
  NextSy();
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  std::string alias;
  // In INSERT an alias needs AS, because an opening parenthesis after the name begins the column
  // list.
  if (Accept(kAs)) {
    alias = NamePart();
    NextSy();
  }
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView});
  TDbObj *target = FindSelectable(key);
  // Each listed column is linked as a dependency on the target.
  if (Sy == sy::LParen) {
    LinkColumnList(target);
  }
  // OVERRIDING SYSTEM VALUE or OVERRIDING USER VALUE is skipped up to and including VALUE.
  if (IsWord("overriding"))
    while (Sy != sy::EOFSy && !IsWord("value"))
      NextSy(), (void)0;
  if (IsWord("value"))
    NextSy();
  // Each VALUES row is read as a parenthesised list, so functions and subqueries in it are linked.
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
  // ON CONFLICT ... DO ... is skipped up to RETURNING, the end of the statement or a closing
  // parenthesis.
  if (Sy == kOn) { // ON CONFLICT ...
    while (Sy != sy::EOFSy && Sy != sy::Terminator && !IsWord("returning") && Sy != sy::RParen)
      NextSy();
  }
  // The target scope covers only RETURNING. VALUES and the query are read before it, with no
  // target scope.
  OpenTargetScope(key, name, alias);
  ReturningClause();
  CloseTargetScope();
}

void TPGSQLParser::DeleteStatement() {
  // DELETE FROM [ONLY] t [[AS] alias] [USING items] [WHERE ...] [RETURNING ...].
  NextSy(); // DELETE
  CheckSy(kFrom);
  NextSy();
  Accept(kOnly);
  const std::string key = ReadQualifiedName();
  const std::string name = IdentObjName;
  std::string alias;
  // An alias without AS must be an identifier that does not open a clause.
  if (Accept(kAs) || AtAliasName()) {
    alias = NamePart();
    NextSy();
  }
  LinkDepend(ParsedObj, key, TDbObjectSet{dboTable, dboView});
  // The scope is open for USING, WHERE and RETURNING.
  OpenTargetScope(key, name, alias);
  if (Accept(kUsing))
    FromList();
  TargetWhere();
  ReturningClause();
  CloseTargetScope();
}

// =======================================================================================
// Object texts

void TPGSQLParser::WithText(const std::string &aText, TDbObj *aObj, const std::function<void()> &fn) {
  // The caller's object and mode are saved here and restored at the end. The parse text and
  // terminator are not restored, so the caller must not expect to go on scanning its own text
  // afterwards.
  TDbObj *outer = ParsedObj;
  const bool wasScript = fInScript;
  ParsedObj = aObj;
  fInScript = false;
  // Catalog texts are always written with ";" as terminator.
  SetTerm(";");
  // Starts with an empty select stack and depth, and empties them again after fn, so no scope
  // leaks into or out of the text.
  SelectCtx.clear();
  fSelectDepth = 0;
  // Loads the text and reads its first symbol, so fn starts with Sy on the first symbol.
  SetParseText(aText);
  NextSy();
  fn();
  SelectCtx.clear();
  fSelectDepth = 0;
  ParsedObj = outer;
  fInScript = wasScript;
}

void TPGSQLParser::ParseObjText(TDbObj *aObj) {
  // Parses the stored catalog text of one object so that its details and dependencies are filled
  // in. Nothing happens for a null object or for a kind not listed here.
  if (aObj == nullptr)
    return;
  // For a routine, Text holds its full CREATE statement; reading it fills the declaration and the
  // body.
  if (aObj->Is(TDbObjClass::Prc)) {
    auto &prc = static_cast<TPrcData &>(*aObj);
    if (!prc.Text.empty()) {
      // The text is moved out and the moved-from string is cleared, so the routine does not read
      // the same text again.
      const std::string text = std::move(prc.Text);
      prc.Text.clear();
      WithText(text, aObj, [&] { FunctionDefinition(prc); });
    }
    // The body is read even when the routine had no CREATE text, as long as it holds a PL/pgSQL
    // body.
    RoutineBody(prc);
  } else if (aObj->Is(TDbObjClass::Trg)) {
    auto &trg = static_cast<TTrgData &>(*aObj);
    if (!trg.Text.empty())
      WithText(trg.Text, aObj, [&] { TriggerDefinition(trg); });
  } else if (aObj->Is(TDbObjClass::Rul)) {
    auto &rul = static_cast<TRulData &>(*aObj);
    if (!rul.Text.empty())
      WithText(rul.Text, aObj, [&] { RuleDefinition(rul); });
  } else if (aObj->Is(TDbObjClass::Viw)) {
    auto &viw = static_cast<TViwData &>(*aObj);
    // A view's body is read with aReplaceBody true, so the stored body becomes the trimmed query
    // text.
    if (!viw.Body().empty())
      WithText(viw.Body(), aObj, [&] { ViewQuery(viw, true); });
  }
}

void TPGSQLParser::ParseReferences(TDbObj *aObj) {
  if (aObj == nullptr)
    return;
  // Records dependencies only: a routine's body, or a view's query with its stored body left as it
  // is.
  if (aObj->Is(TDbObjClass::Prc))
    RoutineBody(static_cast<TPrcData &>(*aObj));
  else if (aObj->Is(TDbObjClass::Viw) && !aObj->Body().empty())
    WithText(aObj->Body(), aObj, [&] { ViewQuery(static_cast<TViwData &>(*aObj), false); });
}

void TPGSQLParser::RoutineBody(TPrcData &aPrc) {
  // Only PL/pgSQL blocks are read; SQL and C bodies record nothing.
  const std::string &body = aPrc.Body();
  // Example: a body starting "  DECLARE x int; BEGIN" is read; "SELECT 1" or a C link symbol is
  // skipped.
  if (body.empty() || !(StartsWithWord(body, "DECLARE") || StartsWithWord(body, "BEGIN")))
    return;
  // The routine becomes ParsedObj while its body is read, so every reference inside links to it.
  WithText(body, &aPrc, [&] { Block(); });
}

void TPGSQLParser::FunctionDefinition(TPrcData &aPrc) {
  // CREATE [OR REPLACE] then FUNCTION or PROCEDURE.
  CheckSy(kCreate);
  NextSy();
  OrReplace();
  RoutineDeclaration(aPrc);
}

void TPGSQLParser::RoutineDeclaration(TPrcData &aPrc) {
  // PROCEDURE marks a non-function. Anything else must be FUNCTION.
  if (IsWord("procedure")) {
    aPrc.Func = false;
    NextSy();
  } else {
    ExpectWordNext("function");
    aPrc.Func = true;
  }
  // Name and schema go straight onto the routine.
  ReadQualifiedName(&aPrc);
  if (Sy == sy::LParen)
    FunctionParams(aPrc);
  if (IsWord("returns"))
    FunctionReturns(aPrc);
  FunctionOptions(aPrc);
}

void TPGSQLParser::FunctionParams(TPrcData &aPrc) {
  // Parameters are cleared first, so reading the text again does not add them twice.
  aPrc.ClearParams();
  NextSy();
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    auto fld = std::make_unique<TFldData>(Objs);
    fld->SetObjType(dboParam);
    fld->InOut = ioIn;
    // Modes: IN, IN OUT (stored as inout), OUT, INOUT and VARIADIC. Without a mode word the
    // parameter starts as IN.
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
      // Decides whether the first word is a parameter name or the first word of a multi-word type.
      // Example: "double precision" is a type; "x double precision" is name x with that type. TIME
      // and TIMESTAMP followed by WITH or WITHOUT, and CHAR, CHARACTER or BIT followed by VARYING,
      // also count as the type going on.
      const bool typeGoesOn =
          Sy == sy::Ident && !quoted &&
          ((upper == "DOUBLE" && IsWord("precision")) ||
           ((upper == "CHARACTER" || upper == "CHAR" || upper == "BIT") && IsWord("varying")) ||
           ((upper == "TIME" || upper == "TIMESTAMP") && (IsWord("with") || IsWord("without"))));
      // Another identifier follows, and it is not the rest of a type: the first word was the name.
      if (Sy == sy::Ident && !typeGoesOn) {
        fld->SetObjName(word);
        ReadDataType(*fld);
      } else {
        // The word was the type itself. A quoted word is passed as written, so ReadDataTypeAfter
        // treats it as a domain.
        ReadDataTypeAfter(*fld, quoted ? word : upper);
        // An unnamed parameter of an unknown type keeps its type name as scanned. Example: a
        // quoted "MyType" stays "MyType" rather than "mytype".
        if (fld->FieldType == iftDomain && fld->DomainSchema.empty() && fld->DomainName.find('%') == std::string::npos)
          fld->DomainName = word;
      }
    } else {
      ReadDataType(*fld);
    }
    // A DEFAULT or = value is stored as the text of its expression.
    if (Sy == kDefault || Sy == sy::Equal) {
      NextSy();
      const std::int64_t pos = SyBegPos;
      Condition();
      fld->FDefValue = ExprTextFrom(pos);
    }
    const std::string name = fld->ObjName();
    // IN is the default mode, so an explicit IN and an omitted mode end up the same.
    if (fld->InOut == ioIn)
      fld->InOut = ioUnknown; // IN is the default mode and is not written
    aPrc.AddParam(std::move(fld));
    (void)name;
    if (!Accept(sy::Comma))
      break;
  }
  CheckSy(sy::RParen);
  NextSy();
}

void TPGSQLParser::FunctionReturns(TPrcData &aPrc) {
  // Clears earlier returns first, so a re-read replaces them.
  NextSy(); // RETURNS
  aPrc.Returns.Clear();
  aPrc.ReturnsTable = false;
  // RETURNS SETOF type. The flag is only ever set to true here.
  if (IsWord("setof")) {
    aPrc.RetSetOf = true;
    NextSy();
  }
  // VOID and RECORD are stored by name in upper case and carry no return columns.
  if (IsWord("void") || IsWord("record")) {
    aPrc.RetValue = UpperAscii(Ident);
    NextSy();
    return;
  }
  // RETURNS TABLE (name type, ...): each column is added as a return field.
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
  // Any other type becomes one return field.
  auto fld = std::make_unique<TFldData>(Objs);
  ReadDataType(*fld);
  aPrc.AddReturn(std::move(fld));
}

void TPGSQLParser::FunctionOptions(TPrcData &aPrc) {
  for (;;) {
    // Options come in any order; the loop ends at the first word it does not know, normally the
    // terminator.
    if (Sy == kAs) {
      NextSy();
      if (Sy != sy::StringValue) {
        CheckSy(sy::StringValue);
        return;
      }
      std::string first = StrVal;
      NextSy();
      // AS 'obj_file', 'link_symbol' is a C function: the file and symbol are kept, and the body
      // is emptied.
      if (Accept(sy::Comma)) {
        aPrc.ObjFile = first;
        aPrc.LinkSymbol = Sy == sy::StringValue ? StrVal : std::string();
        NextSy();
        aPrc.SetBody("");
      } else {
        // An SQL or PL/pgSQL body is stored with its line breaks normalised and the surrounding
        // blanks trimmed.
        aPrc.SetBody(Trim(CrLfBreaks(first)));
      }
    } else if (IsWord("language")) {
      NextSy();
      // LANGUAGE may be written as a name or as a string.
      aPrc.Language = Sy == sy::StringValue ? StrVal : NamePart();
      NextSy();
    } else if (IsWord("immutable") || IsWord("stable")) {
      // IMMUTABLE and STABLE are stored in upper case. VOLATILE, the default, is stored as empty.
      aPrc.Volatile = UpperAscii(Ident);
      NextSy();
    } else if (IsWord("volatile")) {
      aPrc.Volatile.clear();
      NextSy();
    } else if (IsWord("called")) {
      // CALLED ON NULL INPUT turns strictness off. RETURNS NULL ON NULL INPUT and STRICT turn it
      // on.
      NextSy();
      CheckSy(kOn);
      NextSy();
      CheckSy(kNull);
      NextSy();
      ExpectWordNext("input");
      aPrc.ProcStrict = false;
    } else if (IsWord("returns")) {
      // A RETURNS here can only be RETURNS NULL ON NULL INPUT, because RoutineDeclaration has
      // already read the return type.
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
      // COST n and ROWS n: the keyword and its number.
      NextSy();
      NextSy();
    } else if (IsWord("security")) {
      NextSy();
      // SECURITY DEFINER sets the flag; SECURITY INVOKER clears it.
      aPrc.SecurityDefiner = IsWord("definer");
      NextSy();
    } else if (IsWord("external")) {
      NextSy(); // EXTERNAL SECURITY ...
    } else if (IsWord("parallel")) {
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
      // Steps over SET, then over the parameter name. TO or = is then followed by values separated
      // by commas, and FROM CURRENT by its word.
      NextSy();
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
      // WITH (isstrict, iscachable): the older attribute list, mapped onto strictness and
      // IMMUTABLE.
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
  // CREATE [OR REPLACE] [CONSTRAINT] TRIGGER name, then the clauses.
  CheckSy(kCreate);
  NextSy();
  OrReplace();
  TriggerName(aTrg);
  const std::string key = TriggerClauses(aTrg);
  // The trigger depends on the routine it executes, found under a key such as "public.f()".
  if (Objs != nullptr)
    LinkDependObj(&aTrg, Objs->Prc.Find(key), "");
}

void TPGSQLParser::OrReplace() {
  // OR must be followed by REPLACE.
  if (Accept(kOr))
    ExpectWordNext("replace");
}

void TPGSQLParser::SkipIfNotExists() {
  // IF NOT EXISTS, stepped over.
  if (IsWord("if")) {
    NextSy();
    Accept(kNot);
    AcceptWord("exists");
  }
}

void TPGSQLParser::TriggerName(TTrgData &aTrg) {
  // CONSTRAINT TRIGGER is read like a plain trigger.
  AcceptWord("constraint");
  ExpectWordNext("trigger");
  aTrg.SetObjName(NamePart());
  NextSy();
}

std::string TPGSQLParser::TriggerClauses(TTrgData &aTrg) {
  // All event and level flags are reset before reading, so a re-read does not keep earlier values.
  aTrg.InsUpdDel = TInsUpdDelSet{};
  aTrg.ForEachRow = false;
  aTrg.ForEachStatement = false;
  aTrg.OnTruncate = false;
  aTrg.UpdateOf.clear();
  // The reading order follows the statement: timing, events, ON table, options, FOR EACH, WHEN,
  // EXECUTE.
  TriggerTiming(aTrg);
  TriggerEvents(aTrg);
  TriggerTable(aTrg);
  SkipTriggerOptions(aTrg);
  TriggerForEach(aTrg);
  // The stored body runs from here: an optional WHEN clause and the EXECUTE call. Example: "WHEN
  // (NEW.a > 0) EXECUTE FUNCTION f()".
  const std::int64_t actionPos = SyBegPos;
  TriggerWhen(aTrg);
  const std::string key = TriggerFunction();
  // Holds the text from the action's start to where reading stopped.
  aTrg.SetBody(ExprTextFrom(actionPos));
  return key;
}

void TPGSQLParser::TriggerTiming(TTrgData &aTrg) {
  // BEFORE, AFTER or INSTEAD OF. The NextSy at the end consumes the timing word, or OF after
  // INSTEAD.
  if (IsWord("before")) {
    aTrg.BefAft = baBefore;
  } else if (IsWord("after")) {
    aTrg.BefAft = baAfter;
  } else if (IsWord("instead")) {
    aTrg.BefAft = baInsteadOf;
    // Moves past INSTEAD, so the final NextSy consumes OF.
    NextSy();
    // A script's statement is judged by the server that runs it; a catalog text is
    // held to the full form.
    if (!fInScript && !IsWord("of"))
      ErrMsg("Must be: BEFORE / AFTER");
  } else {
    ErrMsg("Must be: BEFORE / AFTER");
  }
  // Consumes the last timing word.
  NextSy();
}

void TPGSQLParser::TriggerEvents(TTrgData &aTrg) {
  for (;;) {
    // Events are joined by OR. Example: "INSERT OR UPDATE OF a, b OR DELETE".
    if (IsWord("insert")) {
      aTrg.InsUpdDel.Include(iudInsert);
      NextSy();
    } else if (IsWord("update")) {
      aTrg.InsUpdDel.Include(iudUpdate);
      NextSy();
      // UPDATE OF keeps its column list as text, here "a, b".
      if (IsWord("of")) {
        NextSy();
        // The text starts at the first column name and ends after the last one.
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
  // ON [schema.]table.
  CheckSy(kOn);
  NextSy();
  ReadQualifiedName();
  // The schema first: the owner is found under its schema-qualified key.
  aTrg.SetSchema(IdentSchName);
  aTrg.SetOwnName(IdentObjName);
}

void TPGSQLParser::SkipTriggerOptions(TTrgData &aTrg) {
  // FROM table and the deferral clauses; a catalog text also names its transition tables.
  // A script's statement ends at its terminator.
  while (Sy != sy::EOFSy && !(fInScript && Sy == sy::Terminator) && Sy != kFor &&
         !IsWord("execute") && Sy != kWhen) {
    // REFERENCING OLD TABLE AS o NEW TABLE AS n is read only from catalog texts; in a script it is
    // stepped over with the rest.
    if (!fInScript && IsWord("referencing"))
      TriggerTransitionTables(aTrg);
    else
      NextSy();
  }
}

void TPGSQLParser::TriggerTransitionTables(TTrgData &aTrg) {
  // Each transition table: OLD or NEW, optional TABLE and AS, then its name.
  NextSy(); // REFERENCING
  while (Sy == kOld || Sy == kNew) {
    const bool old = Sy == kOld;
    NextSy();
    Accept(kTable);
    Accept(kAs);
    (old ? aTrg.RefOldTbl : aTrg.RefNewTbl) = NamePart();
    // Consumes the transition table's name.
    NextSy();
  }
}

void TPGSQLParser::TriggerForEach(TTrgData &aTrg) {
  // FOR [EACH] ROW or FOR [EACH] STATEMENT.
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
    // A catalog text that leaves out the clause sets neither flag.
    aTrg.ForEachStatement = true; // the server's default when the clause is left out
  }
}

void TPGSQLParser::TriggerWhen(TTrgData &aTrg) {
  // WHEN (condition): a catalog text must have the parentheses; a script statement is checked by
  // the server.
  if (!Accept(kWhen))
    return;
  const std::int64_t pos = SyBegPos;
  // The condition's text is captured from its first symbol, parentheses included.
  if (!fInScript)
    CheckSy(sy::LParen);
  Condition();
  // Stored as the text from the condition's start to where Condition stopped.
  aTrg.WhenExpr = ExprTextFrom(pos);
}

std::string TPGSQLParser::TriggerFunction() {
  // EXECUTE FUNCTION or EXECUTE PROCEDURE. A different word is reported as a missing PROCEDURE and
  // not consumed.
  ExpectWordNext("execute");
  if (IsWord("function") || IsWord("procedure"))
    NextSy();
  else
    ExpectWord("PROCEDURE");
  ReadQualifiedName();
  // The key always ends in "()", whatever arguments are written. Example: "EXECUTE FUNCTION
  // audit.log('x')" gives "audit.log()".
  const std::string key = SchemaQualify(IdentSchName, IdentObjName) + "()";
  if (Sy == sy::LParen)
    SkipParens(); // the trigger's arguments
  // A catalog text's action runs to its end; in a script, whatever follows the arguments
  // is reported by the statement's terminator check.
  if (!fInScript)
    while (Sy != sy::EOFSy && Sy != sy::Terminator)
      NextSy();
  // Returns the routine key that callers use to link the trigger.
  return key;
}

void TPGSQLParser::RuleDefinition(TRulData &aRul) {
  CheckSy(kCreate);
  NextSy();
  OrReplace();
  // CREATE [OR REPLACE] RULE name AS ON event TO table [WHERE ...] DO ...
  ExpectWordNext("rule");
  const std::string name = NamePart();
  NextSy();
  const std::string key = RuleTarget(aRul);
  // The name read here is used only when the rule has none yet.
  if (aRul.ObjName().empty())
    aRul.SetObjName(name);
  // The rule depends on the table or view it is defined on.
  LinkDepend(&aRul, key, TDbObjectSet{dboTable, dboView});
  RuleAction(aRul);
}

std::string TPGSQLParser::RuleTarget(TRulData &aRul) {
  CheckSy(kAs);
  NextSy();
  CheckSy(kOn);
  NextSy();
  // One event per rule: SELECT, INSERT, UPDATE or DELETE.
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
  // The rule's table is kept both as name and schema, and as a key for linking.
  const std::string key = ReadQualifiedName();
  aRul.TblName = IdentObjName;
  aRul.SchName = IdentSchName;
  // The rule takes the table's schema only when it has none of its own.
  if (aRul.Schema().empty())
    aRul.SetSchema(IdentSchName);
  return key;
}

void TPGSQLParser::RuleAction(TRulData &aRul) {
  // WHERE condition, stored as text.
  if (Accept(kWhere)) {
    const std::int64_t pos = SyBegPos;
    Condition();
    aRul.Cond = ExprTextFrom(pos);
  }
  CheckSy(kDo);
  NextSy();
  aRul.Action.clear();
  aRul.Nothing = false;
  // ALSO or INSTEAD, stored in upper case. Without it the action word stays empty.
  if (IsWord("also") || IsWord("instead")) {
    aRul.Action = UpperAscii(Ident);
    NextSy();
  }
  // RuleExpr covers the action from NOTHING or the first statement to its end.
  const std::int64_t actionPos = SyBegPos;
  if (IsWord("nothing")) {
    aRul.Nothing = true;
    NextSy();
  } else if (Sy == sy::LParen) {
    NextSy();
    // DO (stmt; stmt): statements separated by terminators inside the parentheses.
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
  // The action text, however the action was written.
  aRul.RuleExpr = ExprTextFrom(actionPos);
}

void TPGSQLParser::OwnViewColumns(TViwData &aViw) {
  // Every view column is tied to the view by name and pointer.
  for (auto &fld : aViw.Flds) {
    fld->OwnName = aViw.ObjName();
    fld->OwnObj = &aViw;
  }
}

void TPGSQLParser::ViewQuery(TViwData &aViw, bool aReplaceBody) {
  // Accepts a bare query or one preceded by "VIEW name [(columns)] AS".
  if (IsWord("view")) {
    NextSy();
    ReadQualifiedName();
    if (Sy == sy::LParen)
      SkipParens();
    CheckSy(kAs);
    NextSy();
  }
  // A view query starts with SELECT, WITH or VALUES; anything else is reported.
  if (Sy != kSelect && !IsWord("with") && !IsWord("values"))
    CheckSy(kSelect);
  const std::int64_t selectPos = SyBegPos;
  // Columns are collected only when the view has none, so an explicit column list is never
  // replaced.
  TFldList *columns = aViw.Flds.IsEmpty() ? &aViw.Flds : nullptr;
  // A VALUES view has no references to link and is skipped.
  if (IsWord("values"))
    SkipToTerminator();
  else
    QueryExpression(columns);
  // Newly collected columns are given their owner.
  if (columns != nullptr)
    OwnViewColumns(aViw);
  if (Sy != sy::Terminator && Sy != sy::EOFSy)
    CheckSy(sy::Terminator);
  // With aReplaceBody, the stored body becomes the text from the query's start to the end of the
  // buffer.
  if (aReplaceBody) {
    // The whole query, also when the reading stopped early.
    std::string text = Trim(BufCopy(selectPos, BufLength() - selectPos + 1));
    // Trailing semicolons are dropped one at a time. Example: "select 1;;" gives "select 1".
    while (!text.empty() && text.back() == ';')
      text = Trim(text.substr(0, text.size() - 1));
    aViw.SetBody(text);
  }
}

// =======================================================================================
// Script statements

void TPGSQLParser::ParseScript(const TStringList &aScript, TCustomObjs *aObjs) {
  // Each script starts with the default path, so a SET search_path from an earlier script does not
  // carry over.
  SearchPath = {"public"};
  // The base parser runs the script and calls ParseText.
  TCustomSQLParser::ParseScript(aScript, aObjs);
}

void TPGSQLParser::ParseText() {
  // Tables made without WITH OIDS take this default until a SET default_with_oids changes it.
  DefaultWithOids = false;
  // Script mode relaxes some checks in trigger reading and picks script positions for error
  // messages.
  fInScript = true;
  ParsedObj = nullptr;
  // A byte-order mark that an editor put in front of the script is no symbol.
  if (ch == '\xEF' && PeekCh() == '\xBB' && PeekCh2() == '\xBF') {
    // Three NextCh calls step over the three bytes of the mark.
    NextCh();
    NextCh();
    NextCh();
  }
  // Reads the first symbol, so each ScriptStatement starts with Sy on its first symbol.
  NextSy();
  // One pass per statement, with the same progress guard as Statements.
  while (Sy != sy::EOFSy) {
    const std::int64_t before = SyBegPos;
    ScriptStatement();
    // A statement that consumed nothing has its first symbol skipped, so the loop always moves on.
    if (SyBegPos == before && Sy != sy::EOFSy)
      NextSy();
  }
  // Bodies are read outside script mode, after all objects exist, so their references can resolve
  // to objects created later in the script.
  fInScript = false;
  ParseScriptBodies();
}

void TPGSQLParser::ParseScriptBodies() {
  // Without a collection there are no routines to read.
  if (Objs == nullptr)
    return;
  // The routines are copied first, so the loop does not depend on the collection staying unchanged
  // while bodies are read.
  std::vector<TDbObj *> routines(Objs->Prc.begin(), Objs->Prc.end());
  for (TDbObj *obj : routines) {
    if (obj->Body().empty())
      continue;
    // Reports each body read to the trace callback, when one is set.
    if (Trace)
      Trace("Parse body: " + obj->ObjFullName());
    // RoutineBody reads only PL/pgSQL bodies; others record nothing.
    RoutineBody(static_cast<TPrcData &>(*obj));
  }
}

void TPGSQLParser::ScriptStatement() {
  // Per-statement details are reset; the readers fill them in, and AddSourceStatement records
  // them.
  stType = stStatement;
  stObjName.clear();
  stDbObj = dboUnknown;
  stDbOper = odbUnknown;
  stOwnName.clear();
  fStatement = nullptr;
  // StBegPos marks the start of the statement's source text.
  StBegPos = SyBegPos;
  // An empty statement (a lone terminator) is consumed and not recorded.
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
    // GRANT and REVOKE are recorded as grant statements and not parsed further.
    stDbObj = dboGrant;
    SkipToTerminator();
  } else if (IsWord("set")) {
    SetStatement();
  } else if (IsWord("drop")) {
    DropStatement();
  } else if (IsWord("begin") || IsWord("start")) {
    // BEGIN [WORK|TRANSACTION] or START TRANSACTION is recorded as a plain statement.
    NextSy();
    if (IsWord("work") || IsWord("transaction"))
      NextSy();
  } else if (IsWord("commit") || Sy == kEnd) {
    // COMMIT or END [WORK|TRANSACTION] is recorded as a commit.
    stType = st_Commit;
    stDbOper = odbCommit;
    NextSy();
    if (IsWord("work") || IsWord("transaction"))
      NextSy();
  } else if (IsWord("insert")) {
    // Top-level DML is parsed only to link its references; the statement type records its kind.
    stType = stInsert;
    InsertStatement();
  } else if (IsWord("update")) {
    stType = stUpdate;
    UpdateStatement();
  } else if (IsWord("delete")) {
    stType = stDelete;
    DeleteStatement();
  } else if (IsWord("if") || Sy == kFor) {
    // A top-level IF or FOR is read as a PL/pgSQL statement.
    Statement();
  } else if (IsWord("use")) {
    // USE database switches the connection's database for the statements that follow.
    NextSy();
    stType = stConnect;
    stObjName = NamePart();
    ConnectionOptions().DatabaseName = stObjName;
    NextSy();
  } else if (Sy == kSelect) {
    // pg_dump's set_config calls and the like: run as they are.
    stType = stSelect;
    // A top-level SELECT is recorded and skipped.
    SkipToTerminator();
  } else {
    // Any other start is reported. The rest of the statement is skipped, so one statement gives
    // one report.
    ErrMsg("Missing: DDL-statement. <Proc: ParseText>");
    // One report per statement: the rest of it cannot be read either.
    SkipToTerminator();
  }
  // Whatever a reader left before the terminator is reported once and skipped.
  if (Sy != sy::Terminator) {
    CheckSy(sy::Terminator);
    SkipToTerminator();
  }
  // Every non-empty statement is recorded, also one that had an error.
  AddSourceStatement(stType, stObjName, stDbObj, stDbOper, stOwnName, fStatement);
  // Consumes the terminator, so the next statement starts on its first symbol.
  NextSy();
}

TDbObj *TPGSQLParser::AddParsedObj(std::unique_ptr<TDbObj> aObj) {
  // The statement's object name, kind and operation come from the object being added.
  stObjName = aObj->ObjName();
  stDbObj = aObj->ObjType();
  stDbOper = odbCreate;
  // AddObj may refuse the object and return null, which CreateTable checks.
  return AddObj(aObj, true);
}

void TPGSQLParser::CreateStatement() {
  // CREATE [OR REPLACE] [DEFAULT] [TEMP|TEMPORARY|UNLOGGED|GLOBAL|LOCAL] [UNIQUE] kind ...
  NextSy(); // CREATE
  OrReplace();
  bool isDefault = false, temporary = false, unique = false;
  // DEFAULT is used only by CREATE DEFAULT CONVERSION.
  if (Accept(kDefault))
    isDefault = true;
  if (IsWord("temp") || IsWord("temporary") || IsWord("unlogged") || IsWord("global") ||
      IsWord("local")) {
    // Example: "GLOBAL TEMPORARY" or "TEMP" gives a temporary table; "UNLOGGED" gives a table that
    // is not temporary.
    temporary = !IsWord("unlogged");
    NextSy();
    if (IsWord("temp") || IsWord("temporary"))
      NextSy();
  }
  // UNIQUE is passed on to CreateIndex.
  if (Accept(kUnique))
    unique = true;
  // The kind word picks the reader. Each reader starts at the kind word, except CreateFunction and
  // CreateTrigger, which read it themselves.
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
  // CREATE SCHEMA [IF NOT EXISTS] name [AUTHORIZATION user], or CREATE SCHEMA AUTHORIZATION user.
  NextSy();
  SkipIfNotExists();
  auto sch = std::make_unique<TSchData>(Objs);
  sch->SetObjType(dboSchema);
  // Without a name the schema takes the user's name. Example: "AUTHORIZATION bob" gives schema bob
  // owned by bob.
  if (Sy == kAuthorization) {
    NextSy();
    sch->SetObjName(NamePart());
    sch->OwnUser = NamePart();
    NextSy();
  } else {
    sch->SetObjName(NamePart());
    NextSy();
    // The owner is optional after a named schema.
    if (Accept(kAuthorization)) {
      sch->OwnUser = NamePart();
      NextSy();
    }
  }
  AddParsedObj(std::move(sch));
}

void TPGSQLParser::CreateTable(bool aTemporary) {
  NextSy(); // TABLE
  // CREATE TABLE [IF NOT EXISTS] name (elements) options.
  SkipIfNotExists();
  auto tbl = std::make_unique<TTblData>(Objs);
  tbl->SetObjType(dboTable);
  ReadQualifiedName(tbl.get());
  tbl->Temporary = aTemporary;
  // Takes the current default set by SET default_with_oids; WITH OIDS or WITHOUT OIDS below
  // overrides it.
  tbl->WithOids = DefaultWithOids;
  // Constraints made while the table is read are added after it.
  TTblData *table = tbl.get();
  // The table is added before its elements are read, so the constraints added while reading follow
  // it in the collection.
  std::unique_ptr<TDbObj> owned = std::move(tbl);
  TDbObj *added = AddParsedObj(std::move(owned));
  // A refused table has its whole statement skipped.
  if (added == nullptr) {
    SkipToTerminator();
    return;
  }
  CheckSy(sy::LParen);
  NextSy();
  // Elements are columns, table constraints or LIKE clauses, separated by commas.
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    TableElement(*table);
    if (!Accept(sy::Comma))
      break;
  }
  CheckSy(sy::RParen);
  NextSy();
  // Options after the element list, in any order, up to the terminator.
  while (Sy != sy::Terminator && Sy != sy::EOFSy) {
    if (IsWord("with")) {
      NextSy();
      // WITH OIDS, or WITH (storage options), which are skipped.
      if (IsWord("oids")) {
        table->WithOids = true;
        NextSy();
      } else if (Sy == sy::LParen) {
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
      // ON COMMIT PRESERVE ROWS or ON COMMIT DELETE ROWS. The two NextSy calls step over the
      // action word and ROWS.
      NextSy();
      ExpectWordNext("commit");
      if (IsWord("preserve"))
        table->TblOnCommit = tocPreserve;
      else if (IsWord("delete"))
        table->TblOnCommit = tocDelete;
      // Any other action word, such as DROP, still has two symbols stepped over.
      NextSy();
      NextSy();
    } else if (IsWord("inherits") || IsWord("partition")) {
      // INHERITS (...) and PARTITION BY ...: skipped, together with their parenthesised list.
      while (Sy != sy::LParen && Sy != sy::Terminator && Sy != sy::EOFSy)
        NextSy();
      if (Sy == sy::LParen)
        SkipParens();
    } else {
      // An unknown option is reported once, and the statement is skipped to its end.
      CheckSy(sy::Terminator);
      SkipToTerminator();
    }
  }
  // A table statement records no owner name.
  stOwnName.clear();
}

void TPGSQLParser::TableElement(TTblData &aTbl) {
  // CONSTRAINT name followed by a table constraint.
  if (Sy == kConstraint) {
    NextSy();
    const std::string name = NamePart();
    NextSy();
    TableConstraint(aTbl, name);
    return;
  }
  // An unnamed table constraint.
  if (Sy == kPrimary || Sy == kUnique || Sy == kForeign || Sy == kCheck) {
    TableConstraint(aTbl, "");
    return;
  }
  // LIKE other_table [INCLUDING|EXCLUDING option]...: nothing is copied into the table.
  if (Sy == kLike) {
    NextSy();
    ReadQualifiedName();
    while (IsWord("including") || IsWord("excluding")) {
      NextSy();
      NextSy();
    }
    return;
  }
  // Anything but a column name is reported and skipped.
  if (Sy != sy::Ident) {
    CheckSy(sy::Ident);
    NextSy();
    return;
  }
  // A column: name, type, then its constraints.
  auto fld = std::make_unique<TFldData>(Objs);
  fld->SetObjType(dboField);
  fld->SetObjName(Ident);
  NextSy();
  ReadDataType(*fld);
  fld->OwnName = aTbl.ObjName();
  TFldData *column = aTbl.AddField(std::move(fld));
  // Positions count from 1 in order of adding. Example: the third column gets Position 3.
  column->Position = aTbl.Flds.Count();
  // Column constraints become separate constraint objects tied to the table.
  ColumnConstraints(aTbl, *column);
}

std::unique_ptr<TCtrData> TPGSQLParser::NewConstraint(TTblData &aTbl, const std::string &aName,
                                                      std::uint8_t aType) {
  // The constraint takes the table's schema and name, so it is found under the table.
  auto ctr = std::make_unique<TCtrData>(Objs);
  // The caller's type code is stored as the constraint type.
  ctr->SetctType(static_cast<TConstraintType>(aType));
  ctr->SetSchema(aTbl.Schema());
  ctr->SetTblName(aTbl.ObjName());
  ctr->SetObjName(aName);
  return ctr;
}

void TPGSQLParser::ConstraintAttributes() {
  for (;;) {
    // DEFERRABLE or INITIALLY, each with an optional DEFERRED or IMMEDIATE.
    if (Sy == kDeferrable || Sy == kInitially) {
      NextSy();
      if (IsWord("deferred") || IsWord("immediate"))
        NextSy();
    } else if (Sy == kNot && true) {
      // NOT DEFERRABLE or NOT VALID.
      NextSy();
      if (Sy == kDeferrable)
        NextSy();
      else
        AcceptWord("valid");
    } else if (IsWord("no")) {
      // NO INHERIT.
      NextSy();
      AcceptWord("inherit");
    } else if (Sy == kUsing) {
      // USING INDEX TABLESPACE name: the three words, then the name.
      NextSy();
      AcceptWord("index");
      AcceptWord("tablespace");
      NextSy();
    } else if (IsWord("with")) {
      // WITH (options).
      NextSy();
      if (Sy == sy::LParen)
        SkipParens();
    } else {
      return;
    }
  }
}

void TPGSQLParser::ForeignKeyTail(TCtrData &aCtr) {
  // REFERENCES [schema.]table [(columns)], then MATCH, ON DELETE, ON UPDATE and deferral clauses.
  CheckSy(kReferences);
  NextSy();
  ReadQualifiedName();
  aCtr.SetRefTblName(IdentObjName);
  aCtr.SetRefSchema(IdentSchName);
  // Referenced columns are optional.
  if (Sy == sy::LParen)
    ReadNameList(aCtr.RefFlds);
  // Stops at the end of the constraint: a comma or closing parenthesis of the table, or the
  // terminator.
  while (Sy != sy::EOFSy && Sy != sy::Terminator && Sy != sy::Comma && Sy != sy::RParen) {
    // MATCH FULL, MATCH PARTIAL or MATCH SIMPLE: not kept.
    if (IsWord("match")) {
      NextSy();
      NextSy();
    } else if (Sy == kOn) {
      NextSy();
      // Records whether this is ON DELETE or ON UPDATE.
      const bool onDelete = IsWord("delete");
      NextSy();
      TUDAction action = udaNoAction;
      if (IsWord("cascade"))
        action = udaCascade;
      else if (IsWord("restrict"))
        action = udaRestrict;
      else if (IsWord("set")) {
        // SET NULL gives udaNull; SET DEFAULT gives udaDefault.
        NextSy();
        // Only NULL is tested, so any other word after SET counts as DEFAULT.
        action = Sy == kNull ? udaNull : udaDefault;
      } else if (IsWord("no")) {
        NextSy();
      }
      // Consumes the last word of the action: CASCADE, RESTRICT, NULL, DEFAULT or ACTION.
      NextSy();
      (onDelete ? aCtr.OnDelete : aCtr.OnUpdate) = action;
    } else if (Sy == kDeferrable || Sy == kInitially || Sy == kNot) {
      // Deferral attributes between actions.
      ConstraintAttributes();
    } else {
      break;
    }
  }
}

void TPGSQLParser::TableConstraint(TTblData &aTbl, const std::string &aName) {
  std::unique_ptr<TCtrData> ctr;
  // PRIMARY KEY or UNIQUE (columns), with UNIQUE NULLS [NOT] DISTINCT stepped over.
  if (Sy == kPrimary || Sy == kUnique) {
    ctr = NewConstraint(aTbl, aName, Sy == kPrimary ? ctPKey : ctUnique);
    NextSy();
    AcceptWord("key");
    // NULLS [NOT] DISTINCT: read and not kept.
    if (IsWord("nulls")) {
      NextSy();
      Accept(kNot);
      Accept(kDistinct);
    }
    // Only the first word of each column item is kept.
    ReadNameList(ctr->Flds);
    ConstraintAttributes();
  } else if (Sy == kForeign) {
    ctr = NewConstraint(aTbl, aName, ctFKey);
    NextSy();
    ExpectWordNext("key");
    ReadNameList(ctr->Flds);
    ForeignKeyTail(*ctr);
  } else if (Sy == kCheck) {
    // CHECK (condition): the constraint becomes ParsedObj while the condition is read, so its
    // column references link to it.
    ctr = NewConstraint(aTbl, aName, ctCheck);
    NextSy();
    // The outer object is restored as soon as the condition has been read.
    TDbObj *outer = ParsedObj;
    ParsedObj = ctr.get();
    const std::int64_t pos = SyBegPos;
    Condition();
    ParsedObj = outer;
    // The body is the text of the condition, parentheses included.
    ctr->SetBody(ExprTextFrom(pos));
    ConstraintAttributes();
  } else {
    ErrMsg("Must be: PRIMARY KEY / UNIQUE / FOREIGN KEY / CHECK");
    while (Sy != sy::Comma && Sy != sy::RParen && Sy != sy::Terminator && Sy != sy::EOFSy)
      NextSy();
    return;
  }
  // A constraint without a name is given a system name before it is added.
  ctr->CheckSysName();
  std::unique_ptr<TDbObj> obj = std::move(ctr);
  // Constraints are added as separate objects in the collection, not stored inside the table.
  AddObj(obj, true);
}

void TPGSQLParser::ColumnConstraints(TTblData &aTbl, TFldData &aFld) {
  for (;;) {
    // Reads any number of column constraints, each optionally named, until a word that is none of
    // them.
    std::string name;
    if (Sy == kConstraint) {
      NextSy();
      name = NamePart();
      NextSy();
    }
    // NOT NULL and NULL set nullability.
    if (Sy == kNot) {
      NextSy();
      CheckSy(kNull);
      NextSy();
      aFld.Nullable = false;
    } else if (Sy == kNull) {
      NextSy();
      aFld.Nullable = true;
    } else if (Sy == kDefault) {
      // DEFAULT value, stored as text. It is read with Value, so the default ends before any
      // comparison. Example: "DEFAULT now()" stores "now()".
      NextSy();
      const std::int64_t pos = SyBegPos;
      // The stored text runs from the value's first symbol to where Value stopped.
      Value();
      aFld.FDefValue = ExprTextFrom(pos);
    } else if (Sy == kPrimary || Sy == kUnique) {
      // A PRIMARY KEY column is also made not nullable.
      auto ctr = NewConstraint(aTbl, name, Sy == kPrimary ? ctPKey : ctUnique);
      if (Sy == kPrimary)
        aFld.Nullable = false;
      NextSy();
      AcceptWord("key");
      // The constraint holds only this column.
      ctr->Flds.push_back(aFld.ObjName());
      ConstraintAttributes();
      ctr->CheckSysName();
      std::unique_ptr<TDbObj> obj = std::move(ctr);
      AddObj(obj, true);
    } else if (Sy == kReferences) {
      // REFERENCES right after a column is a foreign key on that column alone.
      auto ctr = NewConstraint(aTbl, name, ctFKey);
      ctr->Flds.push_back(aFld.ObjName());
      ForeignKeyTail(*ctr);
      ctr->CheckSysName();
      std::unique_ptr<TDbObj> obj = std::move(ctr);
      AddObj(obj, true);
    } else if (Sy == kCheck) {
      // A column CHECK is linked like a table CHECK and also lists its column.
      auto ctr = NewConstraint(aTbl, name, ctCheck);
      NextSy();
      // The constraint is ParsedObj only while its condition is read.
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
      aFld.Collation = NamePart();
      NextSy();
    } else if (IsWord("generated")) {
      // GENERATED ... AS IDENTITY or GENERATED ALWAYS AS (expr) STORED: skipped to the end of the
      // column.
      while (Sy != sy::Comma && Sy != sy::RParen && Sy != sy::Terminator && Sy != sy::EOFSy) {
        if (Sy == sy::LParen)
          SkipParens();
        else
          NextSy();
      }
    } else if (Sy == kDeferrable || Sy == kInitially) {
      // Deferral attributes may follow a column constraint.
      ConstraintAttributes();
    } else {
      return;
    }
  }
}

void TPGSQLParser::CreateView() {
  // CREATE [RECURSIVE] VIEW name [(columns)] [WITH (options)] AS query.
  AcceptWord("recursive");
  NextSy(); // VIEW
  auto viw = std::make_unique<TViwData>(Objs);
  viw->SetObjType(dboView);
  ReadQualifiedName(viw.get());
  // An explicit column list creates the view's columns by name, in order.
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
  // WITH (options) before AS is skipped.
  if (IsWord("with") && PeekCh() != 0) {
    NextSy();
    if (Sy == sy::LParen)
      SkipParens();
  }
  CheckSy(kAs);
  NextSy();
  // The view is ParsedObj while its query is read, so the query's references link to it.
  TViwData *view = viw.get();
  TDbObj *outer = ParsedObj;
  ParsedObj = view;
  const std::int64_t selectPos = SyBegPos;
  // Columns are taken from the select list only when no list was given.
  QueryExpression(view->Flds.IsEmpty() ? &view->Flds : nullptr);
  // Every column, given or collected, is tied to the view.
  OwnViewColumns(*view);
  ParsedObj = outer;
  // Anything between the query's end and the terminator is reported and skipped.
  while (Sy != sy::Terminator && Sy != sy::EOFSy) {
    CheckSy(sy::Terminator);
    SkipToTerminator();
  }
  // The body is the query text from its first symbol.
  view->SetBody(ExprTextFrom(selectPos));
  stType = stStatement;
  std::unique_ptr<TDbObj> obj = std::move(viw);
  // The view is added only after its query is read.
  AddParsedObj(std::move(obj));
  // Set after AddParsedObj, so the statement is recorded as a view statement.
  stDbObj = dboView;
}

void TPGSQLParser::CreateFunction() {
  // The routine is built completely, declaration and options, before it is added.
  auto prc = std::make_unique<TPrcData>(Objs);
  prc->SetObjType(dboProcedure);
  // Reads from the FUNCTION or PROCEDURE word on.
  RoutineDeclaration(*prc);
  stType = stProcedure;
  std::unique_ptr<TDbObj> obj = std::move(prc);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::CreateTrigger() {
  auto trg = std::make_unique<TTrgData>(Objs);
  trg->SetObjType(dboTrigger);
  // The trigger is ParsedObj while its clauses are read, so NEW and OLD references link to its
  // table.
  TDbObj *outer = ParsedObj;
  ParsedObj = trg.get();
  TriggerName(*trg);
  // Returns the key of the executed routine.
  const std::string key = TriggerClauses(*trg);
  // The trigger's table is recorded as the statement's owner.
  stOwnName = trg->GetOwnName();
  ParsedObj = outer;
  stType = stTrigger;
  std::unique_ptr<TDbObj> obj = std::move(trg);
  // The trigger is added before the link, so the link uses the object held by the collection.
  TDbObj *added = AddParsedObj(std::move(obj));
  // The trigger depends on its routine when both were found.
  if (added != nullptr && Objs != nullptr)
    LinkDependObj(added, Objs->Prc.Find(key), "");
}

void TPGSQLParser::CreateIndex(bool aUnique) {
  NextSy(); // INDEX
  // CREATE [UNIQUE] INDEX [CONCURRENTLY] [IF NOT EXISTS] [name] ON [ONLY] table [USING method]
  // (columns) [options] [WHERE predicate].
  AcceptWord("concurrently");
  SkipIfNotExists();
  auto idx = std::make_unique<TIdxData>(Objs);
  idx->SetObjType(dboIndex);
  idx->Unique = aUnique;
  // The index name is optional.
  if (Sy == sy::Ident) {
    idx->SetObjName(Ident);
    NextSy();
  }
  // The index takes its table's schema; the table name is also the statement's owner.
  CheckSy(kOn);
  NextSy();
  Accept(kOnly);
  ReadQualifiedName();
  idx->SetSchema(IdentSchName);
  idx->TblName = IdentObjName;
  stOwnName = IdentObjName;
  // USING method: btree, gist and the like.
  if (Accept(kUsing)) {
    idx->IndexType = NamePart();
    NextSy();
  }
  // Records where the column list starts.
  const std::int64_t colsPos = SyBegPos;
  CheckSy(sy::LParen);
  NextSy();
  TDbObj *outer = ParsedObj;
  ParsedObj = idx.get();
  // The index is ParsedObj while its columns and predicate are read, so expression columns link to
  // it.
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    if (Sy == sy::Ident && !fQuotedIdent) {
      idx->Flds.push_back(Ident);
      NextSy();
    } else if (Sy == sy::Ident) {
      idx->Flds.push_back(Ident);
      NextSy();
    } else {
      // An expression column is read for its references; its name is not kept.
      Value(); // an expression
    }
    // Operator classes, ordering and NULLS options of an item are skipped up to the next comma.
    while (Sy != sy::Comma && Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator)
      NextSy();
    if (!Accept(sy::Comma))
      break;
  }
  CheckSy(sy::RParen);
  NextSy();
  (void)colsPos;
  // Trailing options: a WHERE predicate is kept as text; INCLUDE, WITH and TABLESPACE are skipped.
  while (Sy != sy::Terminator && Sy != sy::EOFSy) {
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
  // Restores the outer object before the index is added.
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
  // Reads one signed number as text. Example: "- 5" gives "-5". Integers are printed from IntVal;
  // any other literal is taken from StrVal.
  auto number = [this]() {
    std::string text;
    if (Sy == sy::Minus) {
      text = "-";
      NextSy();
    }
    // Integer values are printed in decimal, whatever the text's own form.
    text += Sy == sy::IntegerValue ? std::to_string(IntVal) : StrVal;
    NextSy();
    return text;
  };
  // Options in any order. An unknown word, such as AS bigint, is stepped over one symbol at a
  // time.
  while (Sy != sy::Terminator && Sy != sy::EOFSy) {
    if (IsWord("increment")) {
      NextSy();
      AcceptWord("by");
      // INCREMENT [BY] n.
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
      // NO MINVALUE, NO MAXVALUE, NO CYCLE: the word after NO is consumed. Only NO CYCLE changes
      // anything here.
      NextSy();
      if (IsWord("cycle"))
        gnr->Cycle = false;
      NextSy();
    } else if (IsWord("owned")) {
      // OWNED BY table.column, kept as written.
      NextSy();
      AcceptWord("by");
      const std::int64_t pos = SyBegPos;
      // Read as a column name, so "t.c" has its schema default to the search path's first entry.
      ReadQualifiedName(nullptr, true);
      gnr->OwnedBy = ExprTextFrom(pos);
    } else {
      NextSy();
    }
  }
  std::unique_ptr<TDbObj> obj = std::move(gnr);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::CreateDomain() {
  NextSy();
  // CREATE DOMAIN name [AS] type, then constraints, default, collation and null options in any
  // order.
  auto dmn = std::make_unique<TDmnData>(Objs);
  dmn->SetObjType(dboDomain);
  ReadQualifiedName(dmn.get());
  // AS is optional.
  Accept(kAs);
  TFldData &data = dmn->Data();
  ReadDataType(data);
  // Saved because the CHECK below clears ParsedObj; it is restored after the loop.
  TDbObj *outer = ParsedObj;
  for (;;) {
    if (Sy == kConstraint) {
      NextSy();
      data.CtrName = NamePart();
      NextSy();
    } else if (Sy == kNot) {
      NextSy();
      CheckSy(kNull);
      NextSy();
      data.Nullable = false;
    } else if (Sy == kNull) {
      NextSy();
    } else if (Sy == kDefault) {
      NextSy();
      const std::int64_t pos = SyBegPos;
      Value();
      data.FDefValue = ExprTextFrom(pos);
    } else if (Sy == kCheck) {
      // CHECK (VALUE > 0): read with no object being parsed, so nothing in it is linked. The text
      // is kept.
      NextSy();
      const std::int64_t pos = SyBegPos;
      // ParsedObj is cleared for the CHECK and restored after the loop.
      ParsedObj = nullptr;
      Condition();
      data.CheckDef = ExprTextFrom(pos);
    } else if (Sy == kCollate) {
      NextSy();
      data.Collation = NamePart();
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
  auto dmn = std::make_unique<TDmnData>(Objs);
  dmn->SetObjType(dboDomain);
  ReadQualifiedName(dmn.get());
  // Types are stored as domains with PostgreSQL type options.
  TPGTypeOptions &options = *dmn->PGOptions;
  options.PGType = true;
  // CREATE TYPE name AS ENUM (...), AS (composite fields), or AS RANGE and other forms, which are
  // skipped.
  if (Accept(kAs)) {
    // Each enum label is kept in order.
    if (IsWord("enum")) {
      NextSy();
      CheckSy(sy::LParen);
      NextSy();
      while (Sy == sy::StringValue) {
        dmn->Data().EnumValues.push_back(StrVal);
        NextSy();
        if (!Accept(sy::Comma))
          break;
      }
      dmn->Data().FieldType = iftEnum;
      CheckSy(sy::RParen);
      NextSy();
    } else if (Sy == sy::LParen) {
      NextSy();
      // Composite fields: name type, separated by commas.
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
      // Any other form after AS is skipped.
      SkipToTerminator(); // RANGE and the like
    }
  } else if (Sy == sy::LParen) {
    NextSy();
    // A base type's options: name [= value], separated by commas.
    while (Sy == sy::Ident) {
      const std::string option = UpperAscii(Ident);
      NextSy();
      std::string value;
      // A value may be a string, a name or an integer. A qualified name keeps only its last part.
      // Example: "INPUT = s.f" gives "f".
      if (Accept(sy::Equal)) {
        value = Sy == sy::StringValue ? StrVal : NamePart();
        // An integer is printed from IntVal, replacing the name taken above.
        if (Sy == sy::IntegerValue)
          value = std::to_string(IntVal);
        NextSy();
        // Each dotted part replaces the value, so only the last part remains.
        while (Accept(sy::Dot)) {
          value = NamePart();
          NextSy();
        }
      }
      // Example: "INTERNALLENGTH = variable" gives -1 and "INTERNALLENGTH = 16" gives 16.
      // PASSEDBYVALUE needs no value. Unknown options are read and dropped.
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
      // A missing comma ends the option list.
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
  // Steps over RULE; the name follows.
  NextSy(); // RULE
  rul->SetObjName(NamePart());
  NextSy();
  const std::string key = RuleTarget(*rul);
  // The rule's table is recorded as the statement's owner.
  stOwnName = rul->TblName;
  TDbObj *outer = ParsedObj;
  // The rule is ParsedObj while its action is read, so the action's references link to it.
  ParsedObj = rul.get();
  RuleAction(*rul);
  ParsedObj = outer;
  std::unique_ptr<TDbObj> obj = std::move(rul);
  TDbObj *added = AddParsedObj(std::move(obj));
  // Added first, then linked to its table or view through the collection's object.
  if (added != nullptr)
    LinkDepend(added, key, TDbObjectSet{dboTable, dboView});
}

void TPGSQLParser::CreateConversion(bool aDefault) {
  // CREATE [DEFAULT] CONVERSION name FOR 'source' TO 'dest' FROM function.
  NextSy();
  auto cnv = std::make_unique<TCnvData>(Objs);
  ReadQualifiedName(cnv.get());
  // DEFAULT was read by CreateStatement.
  cnv->DefConv = aDefault;
  CheckSy(kFor);
  NextSy();
  // The encodings are taken from StrVal, as string literals.
  cnv->ForSource = StrVal;
  NextSy();
  CheckSy(kTo);
  NextSy();
  cnv->ToDest = StrVal;
  NextSy();
  CheckSy(kFrom);
  NextSy();
  ReadQualifiedName();
  // Only the function's bare name is kept. LinkPGDepend later links it by that name.
  cnv->ConvFunc = IdentObjName;
  std::unique_ptr<TDbObj> obj = std::move(cnv);
  AddParsedObj(std::move(obj));
}

void TPGSQLParser::AlterStatement() {
  NextSy(); // ALTER
  // ALTER TABLE is parsed for added columns, constraints and owner.
  if (Sy == kTable) {
    AlterTable();
    return;
  }
  // Other kinds are recognised by their word and recorded as alter statements; their content is
  // skipped.
  static const char *const kKinds[] = {"schema", "function", "type", "domain", "operator", "language",
                                       "sequence", "view", "index", "procedure", "conversion",
                                       "trigger", "rule", "aggregate", "materialized", "default"};
  // The kind word must be an identifier in this list.
  const bool known = Sy == sy::Ident && std::any_of(std::begin(kKinds), std::end(kKinds),
                                                    [&](const char *w) { return Ident == w; });
  // An unknown kind is reported but still recorded and skipped.
  if (!known)
    ErrMsg("Unknown/Invalid ALTER statement.");
  // The statement is recorded as an alter, of no particular object.
  stDbOper = odbAlter;
  // Owners, names and options of these kinds: run as they are.
  SkipToTerminator();
}

void TPGSQLParser::AlterTable() {
  NextSy(); // TABLE
  // ALTER TABLE [IF EXISTS] [ONLY] name, then actions separated by commas.
  if (IsWord("if")) {
    NextSy();
    AcceptWord("exists");
  }
  Accept(kOnly);
  // The statement is recorded as an alter of this table.
  const std::string key = ReadQualifiedName();
  stObjName = IdentObjName;
  stDbObj = dboTable;
  stDbOper = odbAlter;
  // The table must already be in the collection for ADD actions to attach to it.
  TTblData *table = Objs != nullptr ? static_cast<TTblData *>(Objs->Tbl.Find(key)) : nullptr;
  // One action per pass; a comma continues.
  do {
    if (IsWord("add")) {
      NextSy();
      // ADD on a table not in the collection skips the whole rest of the statement.
      if (table == nullptr) {
        SkipToTerminator();
        return;
      }
      // ADD CONSTRAINT name ..., ADD PRIMARY KEY/UNIQUE/FOREIGN KEY/CHECK ..., or ADD [COLUMN]
      // column.
      if (Sy == kConstraint) {
        NextSy();
        const std::string name = NamePart();
        NextSy();
        TableConstraint(*table, name);
      } else if (Sy == kPrimary || Sy == kUnique || Sy == kForeign || Sy == kCheck) {
        TableConstraint(*table, "");
      } else {
        // COLUMN is optional, and the column is read like a table element.
        Accept(kColumn);
        TableElement(*table);
      }
    } else if (IsWord("owner")) {
      NextSy();
      CheckSy(kTo);
      NextSy();
      // OWNER TO user is stored only for a known table.
      if (table != nullptr)
        table->OwnUser = NamePart();
      NextSy();
    } else {
      // Column changes, renames and storage options: run as they are.
      while (Sy != sy::Comma && Sy != sy::Terminator && Sy != sy::EOFSy) {
        // Parentheses are skipped whole, so a comma inside them does not end the action.
        if (Sy == sy::LParen)
          SkipParens();
        else
          NextSy();
      }
    }
  } while (Accept(sy::Comma));
}

void TPGSQLParser::CommentStatement() {
  // COMMENT ON kind name IS 'text': sets the description of the object found, if any.
  NextSy(); // COMMENT
  CheckSy(kOn);
  NextSy();
  stType = stDescription;
  stDbOper = odbDescription;
  // Without a collection there is no object to describe; the statement is still recorded.
  if (Objs == nullptr) {
    SkipToTerminator();
    return;
  }
  // COLUMN and TABLE are reserved words, so their names come from the symbol; other kinds arrive
  // as names.
  const std::string kind = Sy == kColumn ? "column" : (Sy == kTable ? "table" : NamePart());
  NextSy();
  TDbObj *target = nullptr;
  // A column is looked up in the table of that name, then in a view of that name.
  if (kind == "column") {
    // Example: "s.t.c" gives table key "s.t" and column c.
    ReadQualifiedName(nullptr, true);
    // The table's schema falls back to the search path's first entry.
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
    // A schema is found by its bare name.
    target = Objs->Sch.Find(NamePart());
    stObjName = NamePart();
    stDbObj = dboSchema;
    NextSy();
  } else {
    // Every other kind has a qualified name.
    const std::string key = ReadQualifiedName();
    stObjName = IdentObjName;
    // Each kind is looked up in its own collection under the qualified key.
    if (kind == "table") { target = Objs->Tbl.Find(key); stDbObj = dboTable; }
    else if (kind == "view") { target = Objs->Viw.Find(key); stDbObj = dboView; }
    else if (kind == "domain" || kind == "type") { target = Objs->Dmn.Find(key); stDbObj = dboDomain; }
    else if (kind == "index") { target = Objs->Idx.Find(key); stDbObj = dboIndex; }
    else if (kind == "sequence") { target = Objs->Gnr.Find(key); stDbObj = dboGenerator; }
    else if (kind == "function" || kind == "procedure") {
      stDbObj = dboProcedure;
      std::string types;
      // A routine is found only when its parameter list is written, because its key holds the
      // parameter types.
      if (Sy == sy::LParen) {
        // The key lists the parameter types as the routine writes them.
        TPrcData probe(Objs);
        // A probe routine reads the list with FunctionParams, so its key is built in the same way
        // as the stored routine's key.
        probe.SetObjName(IdentObjName);
        probe.SetSchema(IdentSchName);
        FunctionParams(probe);
        // Returns null when no routine matches, and then no description is set.
        target = Objs->Prc.Find(probe.GetObjKeyDef());
      }
    } else if (kind == "trigger") {
      stDbObj = dboTrigger;
      // COMMENT ON TRIGGER trg ON s.t: the key is the table key plus the trigger name. Example:
      // "s.t.trg".
      if (Accept(kOn)) {
        ReadQualifiedName();
        // Triggers are keyed under their table.
        target = Objs->Trg.Find(SchemaQualify(IdentSchName, IdentObjName) + "." + stObjName);
      }
    }
  }
  // Anything else before IS is skipped.
  while (Sy != kIs && Sy != sy::Terminator && Sy != sy::EOFSy)
    NextSy();
  CheckSy(kIs);
  NextSy();
  // IS NULL gives an empty description. A string has its line breaks normalised.
  const std::string text = Sy == sy::StringValue ? CrLfBreaks(StrVal) : std::string();
  NextSy();
  // A target that was not found leaves the statement recorded but changes nothing.
  if (target != nullptr)
    target->SetDescription(text);
}

void TPGSQLParser::SetStatement() {
  // SET [SESSION|LOCAL] name TO|= value: search_path and default_with_oids change how later
  // statements are read; the others only set the statement type.
  NextSy(); // SET
  stType = stSet;
  stDbOper = odbSet;
  // SESSION or LOCAL does not change the reading.
  if (IsWord("session") || IsWord("local"))
    NextSy();
  // Example: "SET search_path TO app, \"$user\", public" gives the path {app, public}. Unqualified
  // names then fall into app.
  if (IsWord("search_path")) {
    NextSy();
    if (Sy == kTo || Sy == sy::Equal)
      NextSy();
    // The path is replaced as a whole, not appended to.
    SearchPath.clear();
    // Names and strings are both accepted as schema entries.
    while (Sy == sy::Ident || Sy == sy::StringValue) {
      const std::string schema = Sy == sy::Ident ? Ident : StrVal;
      // "$user" names no schema of the script.
      if (schema != "$user" && !schema.empty())
        SearchPath.push_back(schema);
      // A comma continues the list; anything else ends it.
      NextSy();
      if (!Accept(sy::Comma))
        break;
    }
    // An empty path falls back to "public", so DefaultSchema always has a first entry to use.
    if (SearchPath.empty())
      SearchPath.push_back("public");
  } else if (IsWord("default_with_oids")) {
    NextSy();
    if (Sy == kTo || Sy == sy::Equal)
      NextSy();
    // Only TRUE, on, 'on' or 'true' turn the default on; any other value turns it off.
    DefaultWithOids = Sy == kTrue || IsWord("on") || (Sy == sy::StringValue && (StrVal == "on" || StrVal == "true"));
    NextSy();
  } else if (IsWord("names") || IsWord("client_encoding")) {
    stType = stSetNames;
    NextSy();
    if (Sy == kTo || Sy == sy::Equal)
      NextSy();
    // NAMES or client_encoding: steps over the value; the statement type records the setting.
    NextSy();
  } else if (IsWord("character")) {
    stType = stCharSet;
    NextSy();
    ExpectWordNext("set");
    NextSy();
  }
  SkipToTerminator();
}

void TPGSQLParser::DropStatement() {
  NextSy(); // DROP
  // Only DROP CONVERSION changes the collection; every other DROP is reported.
  stDbOper = odbDrop;
  // DROP CONVERSION [IF EXISTS] name removes the conversion from the collection when it is found.
  if (IsWord("conversion")) {
    NextSy();
    if (IsWord("if")) {
      NextSy();
      AcceptWord("exists");
    }
    // Looks up the conversion under its qualified key.
    const std::string key = ReadQualifiedName();
    stObjName = IdentObjName;
    stDbObj = dboConversion;
    // Extract takes the conversion out of the collection.
    if (Objs != nullptr)
      if (TDbObj *cnv = Objs->Cnv.Find(key))
        Objs->Cnv.Extract(cnv);
  } else {
    ErrMsg("Unknown DROP-statement.");
  }
  SkipToTerminator();
}

// =======================================================================================
// Linking

void TPGSQLParser::Link_Depend() {
  // The base links first, then the PostgreSQL-specific ones.
  TCustomSQLParser::Link_Depend();
  LinkPGDepend();
}

void TPGSQLParser::LinkPGDepend() {
  // Links objects to routines they name outside any parsed text: type I/O functions, conversion
  // functions, operator functions and operator-class members.
  if (Objs == nullptr)
    return;
  // Routines by plain name, once: a name lookup serves every kind below.
  std::unordered_multimap<std::string, TDbObj *> routinesByName;
  // The map is built once, with routines keyed by bare name. Several routines may share one name.
  for (TDbObj *prc : Objs->Prc)
    routinesByName.emplace(prc->ObjName(), prc);
  // Links the user to every routine with that bare name, in any schema. Example: a type whose
  // input function is "f" depends on each routine named f. An empty name links nothing.
  auto linkRoutinesNamed = [&](TDbObj *user, const std::string &name) {
    if (name.empty())
      return;
    // equal_range walks every routine registered under the name.
    auto [first, last] = routinesByName.equal_range(name);
    for (auto it = first; it != last; ++it)
      LinkDependObj(user, it->second, "");
  };
  // Only PostgreSQL base types carry the function names listed here.
  for (TDbObj *obj : Objs->Dmn) {
    if (!obj->IsPGType())
      continue;
    const TPGTypeOptions &o = *static_cast<TDmnData *>(obj)->PGOptions;
    for (const std::string *name : {&o.Input, &o.Output, &o.Receive, &o.Send, &o.Analyze})
      linkRoutinesNamed(obj, *name);
  }
  // A conversion depends on its function by bare name.
  for (TDbObj *obj : Objs->Cnv)
    linkRoutinesNamed(obj, static_cast<TCnvData *>(obj)->ConvFunc);
  // An operator depends on its procedure, its restriction and join estimators, and its sort and
  // comparison routines.
  for (TDbObj *obj : Objs->Opr) {
    const auto &o = static_cast<TOprData &>(*obj);
    for (const std::string *name : {&o.Proc, &o.Restrict, &o.Join, &o.Sort1, &o.Sort2, &o.LtCmp, &o.GtCmp})
      linkRoutinesNamed(obj, *name);
  }
  // Operator-class members are looked up by their full keys, not by bare name.
  for (TDbObj *obj : Objs->Opc) {
    auto &opc = static_cast<TOpcData &>(*obj);
    // Each support function of the class is found under its key in the routines.
    for (const auto &fnc : opc.Fnc)
      LinkDependObj(obj, Objs->Prc.Find(fnc->ObjKeyDef()), "");
    for (const auto &opr : opc.Opr)
      LinkDependObj(obj, Objs->Opr.Find(opr->ObjKeyDef()), "");
  }
}

// =======================================================================================
// The executor's hook

void InstallPGSQLParser() {
  // Gives the executor a maker that creates a fresh PostgreSQL parser each time it is called.
  TPGSQLExec::SetParserFactory([]() -> std::unique_ptr<TCustomSQLParser> { return TPGSQLParser::New(); });
}

} // namespace vex
