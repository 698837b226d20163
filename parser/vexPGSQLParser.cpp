/*
 * Implements the PostgreSQL dialect's scanner, error reporting, small grammar helpers, the reading
 * of qualified names and data types, and the linking of types, conversions, operators and operator
 * classes to the routines they name. The scanner folds unquoted identifiers to lower case, keeps
 * reserved words as their symbol codes, and turns operator runs that the base scanner does not
 * know into one Operator token carrying its text in StrVal. NextSy and TNestingGuard raise
 * EParseAbort when the grammar reads too long past the end of the text or nests too deep.
 * ReadGuarded catches that exception and turns it into an ordinary parse error for the object
 * being read. RoutinesNamed keeps an index of routines by plain name that LinkPGDepend uses for
 * its lookups.
 */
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
#include <unordered_map>

namespace vex {

namespace pgparsertext {

bool StartsWithWord(const std::string &text, const char *word) {
  // After blanks and comments, the text begins with WORD (any case) as a whole word.
  size_t i = 0;
  for (;;) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
      ++i;
    // Leading line and block comments are passed over in turn. A line comment with no newline
    // after it, or a block comment without its end, means no word follows.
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
  // This length test comes first so that substr never reads past the end of the text.
  if (text.size() - i < w.size() || parsertext::UpperAscii(text.substr(i, w.size())) != w)
    return false;
  const size_t after = i + w.size();
  return after == text.size() || !(std::isalnum(static_cast<unsigned char>(text[after])) || text[after] == '_');
}

} // namespace pgparsertext

namespace {

// InitResWords gives these words consecutive codes in table order, starting at sy::FirstResWord.
// The pgsy constants name those codes, so the table order must not change independently of them.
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
// Ties the table to the 93 constants kAll to kWhere.
static_assert(std::size(kReservedWords) == 93);

using namespace pgsy;
using parsertext::CrLfBreaks;
using parsertext::UpperAscii;
using pgparsertext::LowerAscii;

// These are the characters PostgreSQL allows in an operator name.
bool IsOperatorChar(char c) {
  switch (c) {
  case '+': case '-': case '*': case '/': case '<': case '>': case '=': case '~': case '!':
  case '@': case '%': case '^': case '&': case '|': case '`': case '?': case '#':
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
  SetDatabaseType(dbPostgreSQL);
  // Progress is updated only when the parser is built without an extractor.
  SetUpdateProgress(aExtractor == nullptr);
  // Unquoted identifiers may hold letters beyond ASCII.
  for (int c = 0x80; c <= 0xFF; ++c)
    IdentCharSet.set(static_cast<size_t>(c));
}

TPGSQLParser::~TPGSQLParser() = default;

// The base words are registered first. The PostgreSQL words and this dialect's operator tokens
// then take their pgsy codes.
void TPGSQLParser::InitResWords() {
  TCustomSQLParser::InitResWords();
  TSymbol code = sy::FirstResWord;
  for (const char *word : kReservedWords)
    ResWordList().AddResWord(word, code++);
  ResWordList().AddResWord(":=", Assign);
  ResWordList().AddResWord("..", DotDot);
  ResWordList().AddResWord("::", Cast);
  ResWordList().AddResWord("<Operator>", Operator);
}

// ch is the character at ix - 1, so the symbol starts there.
void TPGSQLParser::ScanSymbol() {
  SyBegPos = ix - 1;
  fQuotedIdent = false;
  if (ScanTerminator())
    return;
  const char next = PeekCh();
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' ||
      static_cast<unsigned char>(ch) >= 0x80) {
    // E'...' is an escape string, not the identifier E, so the base scanner reads it.
    if ((ch == 'E' || ch == 'e') && next == '\'') {
      TCustomSQLParser::ScanSymbol(); // escape string
      return;
    }
    ReadIdent();
    Sy = FindResWord();
    // Only plain identifiers are folded to lower case; reserved words keep their symbol.
    if (Sy == sy::Ident)
      Ident = LowerAscii(Ident);
    return;
  }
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
  // Some examples. "@>" holds '@', so it stays whole and becomes Operator "@>". "+-" holds no
  // rarer character, so it is trimmed to "+", which is single and left to the base scanner. "<="
  // is one of the base operators and is also left to it.
  if (IsOperatorChar(ch)) {
    // PostgreSQL reads the longest run of operator characters as one operator; a run
    // cannot end in + or - unless it holds one of the rarer characters.
    std::string run(1, ch);
    for (std::int64_t pos = ix;; ++pos) {
      const char c = CharAt(pos);
      if (!IsOperatorChar(c))
        break;
      const char after = CharAt(pos + 1);
      if ((c == '-' && after == '-') || (c == '/' && after == '*'))
        break;
      run += c;
    }
    if (run.size() > 1 && run.find_first_of("~!@#%^&|`?") == std::string::npos)
      while (run.size() > 1 && (run.back() == '+' || run.back() == '-'))
        run.pop_back();
    static const char *const kBaseOperators[] = {"<=", ">=", "<>", "!=", "==", "||"};
    // These seven single characters are returned as Operator here rather than by the base scanner.
    const bool single = run.size() == 1 && run != "~" && run != "^" && run != "!" && run != "`" &&
                        run != "?" && run != "|" && run != "#";
    const bool baseTwo = std::find_if(std::begin(kBaseOperators), std::end(kBaseOperators),
                                      [&](const char *op) { return run == op; }) != std::end(kBaseOperators);
    if (!single && !baseTwo) {
      Sy = Operator;
      StrVal = run;
      // Consumes exactly the characters of the run, so the next scan begins right after the
      // operator.
      for (size_t i = 0; i < run.size(); ++i)
        NextCh();
      return;
    }
  }
  TCustomSQLParser::ScanSymbol();
}

void TPGSQLParser::NextSy() {
  TCustomSQLParser::NextSy();
  // Any real symbol resets the count, so only consecutive reads at the end are counted.
  if (Sy != sy::EOFSy) {
    fReadsAtEnd = 0;
    return;
  }
  // Every loop of the grammar stops at the end of the text; should one not, this ends it.
  constexpr int kMaxReadsAtEnd = 10000;
  // After 10000 reads of the end in a row, the reading of this text is abandoned through
  // EParseAbort.
  if (++fReadsAtEnd > kMaxReadsAtEnd)
    throw EParseAbort("Unexpected end of text");
}

void TPGSQLParser::AfterSymbol() {
  // A double-quoted string is an identifier in PostgreSQL. It keeps its case, and fQuotedIdent
  // stops it from counting as a clause word.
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
  // Without an object being parsed, the base message is used unchanged.
  if (ParsedObj == nullptr) {
    TCustomSQLParser::ErrMsg(Msg);
    return;
  }
  std::string prefix;
  TDbObj *obj = ParsedObj;
  // The prefix names the kind of object. A constraint gets one only when it is a check, and a
  // field only when it carries a body; its owner's name comes first, as in "Field t/c: ...".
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
  // The error dialog is raised only when the message manager is not already holding an error.
  if (!MsgManager()->IsErr())
    DoErrorMessage(text + GetScriptInfo());
  // Inside a script the message points into the script file; otherwise it is attached to the
  // object.
  if (fInScript)
    MsgManager()->AddScriptMsg(text, ScriptFileName(), PosX(), PosY(), mt_Err);
  else
    MsgManager()->AddObjMsg(text, obj, PosX(), PosY(), mt_Err);
}

// =======================================================================================
// Small helpers

bool TPGSQLParser::Accept(TSymbol aSy) {
  if (Sy != aSy)
    return false;
  NextSy();
  return true;
}

bool TPGSQLParser::AcceptWord(const char *aWord) {
  if (!IsWord(aWord))
    return false;
  NextSy();
  return true;
}

void TPGSQLParser::ExpectWordNext(const char *aWord) {
  ExpectWord(aWord);
  NextSy();
}

// Stops at the terminator without consuming it, so the caller can read it.
void TPGSQLParser::SkipToTerminator() {
  while (Sy != sy::Terminator && Sy != sy::EOFSy)
    NextSy();
}

TPGSQLParser::TNestingGuard::TNestingGuard(TPGSQLParser &aParser) : fParser(aParser) {
  // The limit is checked before the increment. A guard that throws is never constructed, so its
  // destructor does not decrement the count.
  if (fParser.fNesting >= MaxNesting)
    throw EParseAbort("Nesting deeper than " + std::to_string(MaxNesting) + " levels");
  ++fParser.fNesting;
}

bool TPGSQLParser::ReadGuarded(const std::function<void()> &fn) {
  // Both counters are reset before and after the text, so an abort in one text leaves no state for
  // the next.
  fNesting = 0;
  fReadsAtEnd = 0;
  // The object being read when FN started; one that a statement of a script was building
  // is gone with the statement.
  TDbObj *const readObj = ParsedObj;
  bool completed = true;
  try {
    fn();
  } catch (const EParseAbort &abort) {
    // ParsedObj is restored so that the message names the object read at the start, not one built
    // by a script statement that is gone.
    ParsedObj = readObj;
    ErrMsg(abort.what());
    completed = false;
  }
  fNesting = 0;
  fReadsAtEnd = 0;
  return completed;
}

bool TPGSQLParser::NextCharIs(char c) {
  // The check starts at the look-ahead character, not at the current symbol's text.
  std::int64_t pos = ix - 1; // the position of `ch`
  while (CharAt(pos) == ' ' || CharAt(pos) == '\t' || CharAt(pos) == '\r' || CharAt(pos) == '\n')
    ++pos;
  return CharAt(pos) == c;
}

// AWORD must be lower case, since only A–Z in the text are folded. The word must end where an
// identifier would, so "set" does not match "setof".
bool TPGSQLParser::PeekWordIs(const char *aWord) {
  std::int64_t pos = ix - 1;
  while (CharAt(pos) == ' ' || CharAt(pos) == '\t' || CharAt(pos) == '\r' || CharAt(pos) == '\n')
    ++pos;
  const std::string word(aWord);
  for (size_t i = 0; i < word.size(); ++i, ++pos) {
    char c = CharAt(pos);
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i])
      return false;
  }
  return !IdentCharSet.test(static_cast<unsigned char>(CharAt(pos)));
}

// The first "(" sets the depth to 1, and the loop ends once the matching ")" has been consumed. "(
// a ( b ) ) c" thus stops at c; a terminator or the end of text stops it early.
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
  // A double-quoted word such as "set" is a name, never a clause word. The comparison relies on
  // unquoted identifiers being lower case.
  if (Sy != sy::Ident || fQuotedIdent)
    return false;
  return std::any_of(std::begin(kClauseWords), std::end(kClauseWords),
                     [&](const char *w) { return Ident == w; });
}

bool TPGSQLParser::AtAliasName() const { return Sy == sy::Ident && !IsClauseWord(); }

std::string TPGSQLParser::DefaultSchema() const {
  // Unqualified names fall into the first schema of the search path, or into "public" when that
  // path is empty.
  return SearchPath.empty() ? std::string("public") : SearchPath.front();
}

std::string TPGSQLParser::NamePart() const {
  if (Sy == sy::Ident)
    return Ident;
  // A reserved word standing as a name part is returned as its lower-case text.
  return LowerAscii(SymbolName(Sy));
}

std::string TPGSQLParser::ExprTextFrom(std::int64_t aPos) { return SourceFrom(aPos); }

// =======================================================================================
// Names and types

std::string TPGSQLParser::ReadQualifiedName(TDbObj *aObj, bool aForColumn) {
  IdentSchName.clear();
  IdentObjName.clear();
  IdentFldName.clear();
  // A part may be an identifier, "*", or a name in parentheses. Anything else reports an error and
  // gives an empty part.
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
  // At most three parts are read; a fourth dot is left for the caller.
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
  if (aForColumn) {
    IdentFldName = parts.back();
    parts.pop_back();
  }
  if (!parts.empty()) {
    IdentObjName = parts.back();
    parts.pop_back();
  }
  // Parts are assigned from the right. "s.t.c" for a column gives schema s, object t and field c.
  // "t" alone gives object t in the default schema. A bare column "c" gets no object and an empty
  // schema rather than the default one.
  IdentSchName = !parts.empty() ? parts.back() : (aForColumn && IdentObjName.empty() ? "" : DefaultSchema());
  if (aObj != nullptr) {
    aObj->SetObjName(IdentObjName);
    aObj->SetSchema(IdentSchName);
  }
  // The returned key is the schema-qualified name built from the parts just read.
  return SchemaQualify(IdentSchName, IdentObjName);
}

void TPGSQLParser::ReadDataType(TFldData &aFld) {
  std::string word, quotedName;
  if (Sy == sy::Ident) {
    word = UpperAscii(Ident);
    if (fQuotedIdent)
      quotedName = Ident;
    NextSy();
  } else {
    // When the type is not an identifier, its word is taken from AFLD's name, which is then
    // cleared.
    word = aFld.ObjName();
    aFld.SetObjName("");
  }
  ReadDataTypeAfter(aFld, word);
  // A double-quoted type name keeps its case.
  if (!quotedName.empty() && aFld.FieldType == iftDomain && aFld.Extras().DomainSchema.empty())
    aFld.EditExtras().DomainName = quotedName;
}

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
  // Every type starts as a domain. A word from the table or one of the special words below
  // replaces that.
  aFld.ClearDomain();
  aFld.FieldType = iftDomain;
  bool known = false;
  for (const TTypeWord &t : kTypes)
    if (word == t.word) {
      aFld.FieldType = t.type;
      known = true;
      break;
    }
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
  if (!known) {
    TFldExtras &domain = aFld.EditExtras();
    domain.DomainName = LowerAscii(word);
    // In "s.t", the first part becomes the domain's schema and the second its name.
    if (Sy == sy::Dot) {
      NextSy();
      if (Sy == sy::Ident) {
        // A type of another schema: the schema apart, as the catalog gives it.
        domain.DomainSchema = domain.DomainName;
        domain.DomainName = Ident;
        NextSy();
      }
      // schema.table.column%TYPE of a PL/pgSQL declaration
      while (Sy == sy::Dot && Sy != sy::EOFSy) {
        NextSy();
        domain.DomainName += "." + NamePart();
        NextSy();
      }
    }
    // A "%TYPE" suffix is kept in upper case, as in "t.c%TYPE".
    if (Sy == sy::Percent) {
      NextSy();
      domain.DomainName += "%" + UpperAscii(NamePart());
      NextSy();
    }
  }
  if (Sy == sy::LParen) {
    NextSy();
    // The first number is a length for character, bit and large-object types, and a precision for
    // the others. VARCHAR(30) sets CharLength to 30; NUMERIC(10,2) sets Precision 10 and Scale 2.
    const bool lengthType = aFld.FieldType == iftVarchar || aFld.FieldType == iftChar ||
                            aFld.FieldType == iftGraphic || aFld.FieldType == iftVarGraphic ||
                            aFld.FieldType == iftBlob || aFld.FieldType == iftClob ||
                            aFld.FieldType == iftDbClob || aFld.FieldType == iftVarBit;
    if (Sy == sy::IntegerValue) {
      if (lengthType)
        aFld.CharLength = IntVal;
      else
        aFld.Precision = static_cast<std::int16_t>(IntVal);
      NextSy();
    } else {
      CheckSy(sy::IntegerValue);
    }
    if (Accept(sy::Comma)) {
      if (Sy == sy::IntegerValue)
        aFld.Scale = IntVal;
      NextSy();
    }
    CheckSy(sy::RParen);
    NextSy();
  }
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
  // Integer types carry no precision or scale, even if numbers were read for them.
  if (aFld.FieldType == iftInteger || aFld.FieldType == iftBigInt || aFld.FieldType == iftTinyInt ||
      aFld.FieldType == iftSmallInt) {
    aFld.Precision = 0;
    aFld.Scale = 0;
  }
  if (IsWord("character") || IsWord("char")) {
    NextSy();
    ExpectWordNext("set");
    aFld.EditExtras().CharSet = NamePart();
    NextSy();
  }
  if (Accept(kCollate)) {
    aFld.EditExtras().Collation = NamePart();
    NextSy();
    if (Accept(sy::Dot)) {
      aFld.EditExtras().Collation = NamePart();
      NextSy();
    }
  }
  // The first bracket clears any earlier bounds, so reading a type twice does not add them up.
  // "int[3][]" gives two bounds, with upper limits 3 and 0.
  bool firstBound = true;
  while (Sy == sy::LBracket) {
    if (firstBound)
      aFld.EditExtras().ArrayBounds.clear();
    firstBound = false;
    NextSy();
    TArrayBound bound{1, 0};
    if (Sy == sy::IntegerValue) {
      bound.Upper = IntVal;
      NextSy();
    }
    CheckSy(sy::RBracket);
    NextSy();
    aFld.EditExtras().ArrayBounds.push_back(bound);
  }
}

void TPGSQLParser::ReadNameList(TStringList &aList) {
  // Only the first word of each item is kept. "(a DESC, b text_pattern_ops)" gives a and b.
  CheckSy(sy::LParen);
  NextSy();
  while (Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator) {
    aList.push_back(NamePart());
    NextSy();
    // Index columns may carry an order and operator class.
    while (Sy != sy::Comma && Sy != sy::RParen && Sy != sy::EOFSy && Sy != sy::Terminator)
      NextSy();
    if (!Accept(sy::Comma))
      break;
  }
  CheckSy(sy::RParen);
  NextSy();
}

// =======================================================================================
// Linking

void TPGSQLParser::Link_Depend() {
  // The base links are made first, then this dialect's.
  TCustomSQLParser::Link_Depend();
  LinkPGDepend();
}

std::pair<TPGSQLParser::TRoutinesByName::const_iterator, TPGSQLParser::TRoutinesByName::const_iterator>
TPGSQLParser::RoutinesNamed(const std::string &aName) {
  // The index is rebuilt when the collection changes or its routine count changes. It is keyed by
  // plain name, so overloads and routines of other schemas share a key.
  if (fRoutinesOf != Objs || fRoutinesIndexed != Objs->Prc.Count()) {
    fRoutinesOf = Objs;
    fRoutinesByName.clear();
    for (TDbObj *prc : Objs->Prc)
      fRoutinesByName.emplace(prc->ObjName(), prc);
    fRoutinesIndexed = Objs->Prc.Count();
  }
  return fRoutinesByName.equal_range(aName);
}

void TPGSQLParser::LinkPGDepend() {
  if (Objs == nullptr)
    return;
  auto linkRoutinesNamed = [&](TDbObj *user, const std::string &name) {
    // An empty name means that option is unset, so nothing is linked.
    if (name.empty())
      return;
    auto [first, last] = RoutinesNamed(name);
    for (auto it = first; it != last; ++it)
      LinkDependObj(user, it->second, "");
  };
  for (TDbObj *obj : Objs->Dmn) {
    if (!obj->IsPGType())
      continue;
    const TPGTypeOptions &o = *static_cast<TDmnData *>(obj)->PGOptions;
    for (const std::string *name : {&o.Input, &o.Output, &o.Receive, &o.Send, &o.Analyze})
      linkRoutinesNamed(obj, *name);
  }
  for (TDbObj *obj : Objs->Cnv)
    linkRoutinesNamed(obj, static_cast<TCnvData *>(obj)->ConvFunc);
  for (TDbObj *obj : Objs->Opr) {
    const auto &o = static_cast<TOprData &>(*obj);
    for (const std::string *name : {&o.Proc, &o.Restrict, &o.Join, &o.Sort1, &o.Sort2, &o.LtCmp, &o.GtCmp})
      linkRoutinesNamed(obj, *name);
  }
  for (TDbObj *obj : Objs->Opc) {
    auto &opc = static_cast<TOpcData &>(*obj);
    // Operator-class members are found by their full key, not by plain name.
    for (const auto &fnc : opc.Fnc)
      LinkDependObj(obj, Objs->Prc.Find(fnc->ObjKeyDef()), "");
    for (const auto &opr : opc.Opr)
      LinkDependObj(obj, Objs->Opr.Find(opr->ObjKeyDef()), "");
  }
}

// =======================================================================================
// The executor's hook

void UsePGSQLParser(TPGSQLExec &aExec) {
  // Each time the executor asks for a parser, the factory creates a new one with its reserved
  // words registered.
  aExec.SetParserFactory([]() -> std::unique_ptr<TCustomSQLParser> { return TPGSQLParser::New(); });
}

} // namespace vex
