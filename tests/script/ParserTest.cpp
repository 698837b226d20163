// The scanner and the parser base: symbols of every kind, PostgreSQL's string and comment
// forms, reserved words, positioned errors, the buffers a text can live in, and the
// linking of recorded references.

#include "script/vexParser.h"

#include "schema/vexCompObj.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace vex;

namespace {

// One symbol as a short text: identifiers as read, strings with their quote, integers
// with "#", floats with "~" and their text, anything else by its display name.
std::string Describe(const TCustomParser &p) {
  switch (p.Sy) {
  case sy::Ident: return p.Ident;
  // The closing quote is the opening character again, so a dollar-quoted string is shown between
  // single $ signs whatever its tag, as the TaggedDollarQuote case expects "$a $$ b$".
  case sy::StringValue: return std::string(1, p.StrQuoteCh) + p.StrVal + p.StrQuoteCh;
  case sy::IntegerValue: return "#" + std::to_string(p.IntVal);
  // A float shows its scanned text rather than a converted value, so 12.5e-3 and 1.5E+10 keep
  // their spelling and the case of their exponent letter.
  case sy::FloatValue: return "~" + p.StrVal;
  // Symbols without a value show their display name, for example "<(>" or "<Terminator>".
  default: return p.SymbolName(p.Sy);
  }
}

// SetParseText restarts the scan, and one NextSy is needed before Sy means anything. The loop
// stops at EOFSy without recording it, so an empty or blank text gives an empty list.
std::vector<std::string> Tokens(TCustomParser &p, const std::string &text) {
  p.SetParseText(text);
  std::vector<std::string> out;
  for (p.NextSy(); p.Sy != sy::EOFSy; p.NextSy())
    out.push_back(Describe(p));
  return out;
}

// Collects what a parser shows and logs.
struct Heard {
  std::vector<std::string> errors, lines;
  // The lambdas capture this, so the Heard must stay alive for as long as the parser can still
  // report through these callbacks.
  void Attach(TCustomParser &p) {
    p.OnErrorMessage = [this](TObject *, const std::string &t) { errors.push_back(t); };
    p.OnLogNextLine = [this](TObject *, const std::string &t) { lines.push_back(t); };
  }
};

// The database type defaults to PostgreSQL. In the cases below, that type is what turns on nested
// comments, E'' escape strings and dollar quotes.
std::unique_ptr<TCustomSQLParser> SqlParser(TDatabaseType db = dbPostgreSQL) {
  auto p = TCustomParser::Create<TCustomSQLParser>();
  p->SetDatabaseType(db);
  return p;
}

struct TokenCase {
  const char *name;
  TDatabaseType db;
  bool sql; // TCustomSQLParser rather than the plain TCustomParser
  std::string text;
  std::vector<std::string> expected;
};

class TokenTest : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTest, ScansSymbols) {
  const TokenCase &c = GetParam();
  // Only the SQL parser knows terminators and comments: the plain base parser scans ';' and '--'
  // as ordinary symbols, as the SemicolonInBase and CommentsInBaseAreSymbols cases show.
  std::unique_ptr<TCustomParser> p;
  if (c.sql)
    p = SqlParser(c.db);
  else {
    p = TCustomParser::Create<TCustomParser>();
    p->SetDatabaseType(c.db);
  }
  Heard heard;
  heard.Attach(*p);
  EXPECT_EQ(Tokens(*p, c.text), c.expected);
  // gtest streams the message only when the expectation fails, and that only happens when errors
  // is non-empty, so front() is never called on an empty vector.
  EXPECT_TRUE(heard.errors.empty()) << heard.errors.front();
}

const TokenCase kTokenCases[] = {
    {"Empty", dbPostgreSQL, true, "", {}},
    {"OnlyBlanks", dbPostgreSQL, true, " \t\r\n ", {}},
    {"TerminatorInSql", dbPostgreSQL, true, "a;b", {"A", "<Terminator>", "B"}},
    {"SemicolonInBase", dbPostgreSQL, false, "a;b", {"A", "<;>", "B"}},
    {"IdentifierCharacters", dbPostgreSQL, true, "a_b$1 x9", {"A_B$1", "X9"}},
    {"LineComment", dbPostgreSQL, true, "--x\r\ny", {"Y"}},
    {"BlockCommentUnclosed", dbPostgreSQL, true, "a /* never closed", {"A"}},
    {"NestedCommentPostgres", dbPostgreSQL, true, "/* a /* b */ c */ d", {"D"}},
    {"FlatCommentElsewhere", dbAbstract, true, "/* a /* b */ c */ d", {"C", "<*>", "</>", "D"}},
    {"CommentsInBaseAreSymbols", dbPostgreSQL, false, "-- x", {"<->", "<->", "X"}},
    {"Float", dbPostgreSQL, true, "12.5e-3", {"~12.5e-3"}},
    {"FloatCapitalExponent", dbPostgreSQL, true, "1.5E+10", {"~1.5E+10"}},
    {"LeadingPoint", dbPostgreSQL, true, ".5", {"~.5"}},
    // The integer ends before "..", and a point before a digit starts a number.
    {"Range", dbPostgreSQL, true, "1..5", {"#1", "<.>", "~.5"}},
    {"ExponentWithoutPoint", dbPostgreSQL, true, "1E5", {"#100000"}},
    {"BeyondInt32", dbPostgreSQL, true, "12345678901", {"~12345678901"}},
    {"QualifiedName", dbPostgreSQL, true, "s.t", {"S", "<.>", "T"}},
    {"DoubledSingleQuote", dbPostgreSQL, true, "'it''s'", {"'it's'"}},
    {"DoubledDoubleQuote", dbPostgreSQL, true, "\"a\"\"b\"", {"\"a\"b\""}},
    {"BackslashIsPlainInStandardString", dbPostgreSQL, true, "'a\\' b", {"'a\\'", "B"}},
    {"EscapeString", dbPostgreSQL, true, "E'a\\'b\\n\\\\' x", {"'a'b\n\\'", "X"}},
    {"EscapeStringLowerCase", dbPostgreSQL, true, "e'\\x41\\101\\u00e9'", {"'AA\xC3\xA9'"}},
    {"EscapeStringDoubledQuote", dbPostgreSQL, true, "E'a''b'", {"'a'b'"}},
    {"NoEscapeStringElsewhere", dbAbstract, true, "E'x'", {"E", "'x'"}},
    {"DollarQuote", dbPostgreSQL, true, "$$ it's -- $$;", {"$ it's -- $", "<Terminator>"}},
    {"TaggedDollarQuote", dbPostgreSQL, true, "$fn$a $$ b$fn$ x", {"$a $$ b$", "X"}},
    {"Cast", dbPostgreSQL, true, "x::int", {"X", "<:>", "<:>", "INT"}},
    {"Comparisons", dbPostgreSQL, true, "<= <> >= != == < > =",
     {"<<=>", "[<>]", "<>=>", "[<>]", "<==>", "<<>", "<>>", "<=>"}},
    {"Concat", dbPostgreSQL, true, "a||b", {"A", "<||>", "B"}},
    {"SingleCharacters", dbPostgreSQL, true, "( ) , - + * / : @ [ ] \\ % &",
     {"<(>", "<)>", "<,>", "<->", "<+>", "<*>", "</>", "<:>", "<@>", "<[>", "<]>", "\\", "%",
      "<&>"}},
    {"EndOfFileMarkIsBlank", dbPostgreSQL, true, std::string("a\x1A" "b"), {"A", "B"}},
    {"BackQuote", dbPostgreSQL, true, "`x`", {"`x`"}},
};

// The case name becomes the test name suffix, so each name must be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scanner, TokenTest, testing::ValuesIn(kTokenCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ScannerTest, ReservedWordKeepsItsTextOthersAreUpperCased) {
  // Adding SELECT under symbol 30 after the base words makes it a reserved word for this parser
  // alone.
  struct TWordParser : TCustomSQLParser {
    void InitResWords() override {
      TCustomSQLParser::InitResWords();
      ResWordList().AddResWord("SELECT", 30);
    }
  };
  auto p = TCustomParser::Create<TWordParser>();
  // SELECT is described by the display name of symbol 30, while the unreserved foo comes back
  // upper-cased as an identifier.
  EXPECT_EQ(Tokens(*p, "select foo"), (std::vector<std::string>{"SELECT", "FOO"}));
  p->SetParseText("Select");
  p->NextSy();
  // For a reserved word, Sy is its symbol number, Ident keeps the source spelling "Select", and
  // SyResWord holds the spelling from the list.
  EXPECT_EQ(p->Sy, 30);
  EXPECT_EQ(p->Ident, "Select");
  EXPECT_EQ(p->SyResWord, "SELECT");
}

TEST(ScannerTest, CommentTextAndPosition) {
  auto p = SqlParser();
  Heard heard;
  heard.Attach(*p);
  p->DebugLogOptions = {dlComment};
  p->SetParseText("--x\r\ny");
  p->NextSy();
  // The line comment runs up to the LF, so the CR before it stays in Comment; the LF then moves
  // Line to 2 for Y.
  EXPECT_EQ(p->Comment, "x\r");
  EXPECT_EQ(p->Ident, "Y");
  EXPECT_EQ(p->Line, 2);
  // With dlComment set, each comment is logged once through OnLogNextLine with the "Comment: "
  // prefix.
  EXPECT_EQ(heard.lines, (std::vector<std::string>{"Comment: x\r"}));
}

TEST(ScannerTest, NestedCommentKeepsInnerText) {
  auto p = SqlParser();
  p->SetParseText("/* a /* b */ c */");
  p->NextSy();
  EXPECT_EQ(p->Comment, " a /* b */ c ");
  EXPECT_EQ(p->Sy, sy::EOFSy);
}

TEST(ScannerTest, SymbolDebugLine) {
  auto p = SqlParser();
  Heard heard;
  heard.Attach(*p);
  p->DebugLogOptions = {dlSymbol};
  Tokens(*p, "ab 7 'q'");
  // Each line gives (line,column), the symbol name, its symbol number and, for values, "=" and the
  // value. The column is that of the next character after the following blanks: after AB it is the
  // 7 at column 4, and after 'q' both the string and EOF report column 9.
  EXPECT_EQ(heard.lines,
            (std::vector<std::string>{"(1,4) <Ident>: 1 =AB", "(1,6) <Integer value>: 4 =7",
                                      "(1,9) <String value>: 3 ='q'", "(1,9) <EOF>: 0"}));
}

// ---------------------------------------------------------------------------------------
// Errors and their positions

TEST(ErrorTest, InvalidCharacterIsReportedWithLineAndColumn) {
  auto p = SqlParser();
  // The script name appears both in the shown error text and in the stored message.
  p->SetScriptFileName("s.sql");
  Heard heard;
  heard.Attach(*p);
  Tokens(*p, "a\r\n  #b");
  ASSERT_EQ(heard.errors.size(), 1u);
  // The shown text is the message, CR LF, then the script name, the line and the 1-based column of
  // the '#' on "  #b".
  EXPECT_EQ(heard.errors[0],
            "Invalid char in source text: \"#\".\r\nScript: s.sql Line:2 Pos:3\r\n");
  // Every error is also stored in the message manager, with the line in PosY and the column in
  // PosX.
  const TMsgData &msg = *p->MsgManager()->Messages().at(0);
  EXPECT_EQ(msg.MsgType, mt_Err);
  EXPECT_EQ(msg.FileName, "s.sql");
  EXPECT_EQ(msg.PosY, 2);
  EXPECT_EQ(msg.PosX, 3);
}

TEST(ErrorTest, ColumnsCountCharactersNotBytes) {
  auto p = SqlParser();
  Heard heard;
  heard.Attach(*p);
  Tokens(*p, "'\xC3\xA4\xC3\xB6' \xE2\x82\xAC");
  ASSERT_EQ(heard.errors.size(), 1u);
  EXPECT_EQ(heard.errors[0].substr(0, heard.errors[0].find('\r')),
            "Invalid char in source text: \"\xE2\x82\xAC\".");
  // Each multi-byte character before the invalid one advances the column by one, so the error is
  // reported at column 6 and not at its byte offset.
  EXPECT_EQ(p->MsgManager()->Messages().at(0)->PosX, 6);
}

TEST(ErrorTest, OnlyTheFirstErrorIsShownAllAreLogged) {
  auto p = SqlParser();
  Heard heard;
  heard.Attach(*p);
  p->SetParseText("a b");
  p->NextSy();
  // A is not ')', so CheckSy reports the missing symbol together with the one found.
  p->CheckSy(sy::RParen);
  p->NextSy();
  // This second error is stored but not shown: errors holds one text while ErrCount is 2.
  p->ExpectWord("create");
  ASSERT_EQ(heard.errors.size(), 1u);
  EXPECT_EQ(heard.errors[0].substr(0, heard.errors[0].find('\r')), "Missing: <)> (<Ident>: A)");
  ASSERT_EQ(p->MsgManager()->ErrCount(), 2);
  EXPECT_EQ(p->MsgManager()->Messages().at(1)->Msg, "Must be: CREATE");
}

TEST(ErrorTest, MissingTerminatorAndNonIdentifierSymbol) {
  auto p = SqlParser();
  Heard heard;
  heard.Attach(*p);
  p->SetParseText("(");
  p->NextSy();
  p->CheckSy(sy::Terminator);
  // A missing terminator is named "<TERM>". A found symbol without a value is shown by its display
  // name alone, here "<(>".
  EXPECT_EQ(p->MsgManager()->Messages().at(0)->Msg, "Missing: <TERM> (<(>)");
}

TEST(ErrorTest, LoneExclamationMarkIsAnInvalidCharacter) {
  auto p = SqlParser();
  Heard heard;
  heard.Attach(*p);
  p->SetParseText("a ! b");
  // ParseText scans to the end; a '!' not followed by '=' is reported once as an invalid
  // character.
  p->ParseText();
  ASSERT_EQ(p->MsgManager()->ErrCount(), 1);
  EXPECT_EQ(p->MsgManager()->Messages().at(0)->Msg, "Invalid char in source text: \"!\".");
}

TEST(ErrorTest, DollarNotOpeningAQuoteIsInvalid) {
  auto p = SqlParser();
  Heard heard;
  heard.Attach(*p);
  p->SetParseText("$1 + 2 $$");
  p->NextSy();
  // A $ followed by a digit does not open a dollar quote, so the very first NextSy reports it.
  EXPECT_EQ(p->MsgManager()->Messages().at(0)->Msg, "Invalid char in source text: \"$\".");
}

TEST(ErrorTest, StuckScannerReportsDeadlockAndAdvances) {
  struct TStuckParser : TCustomParser {
    std::string ClassName() const override { return "TStuckParser"; }
    // This scanner consumes nothing. NextSy sees that the position did not move, reports a
    // deadlock naming ClassName, and steps one character on, so ch becomes 'b'.
    void ScanSymbol() override {}
  };
  auto p = TCustomParser::Create<TStuckParser>();
  Heard heard;
  heard.Attach(*p);
  p->SetParseText("ab");
  p->NextSy();
  EXPECT_EQ(heard.errors, (std::vector<std::string>{"Parser TStuckParser deadlock."}));
  EXPECT_EQ(p->ch, 'b');
}

TEST(ErrorTest, WarningsAreLoggedNotShown) {
  auto p = SqlParser();
  Heard heard;
  heard.Attach(*p);
  p->SetParseText("x");
  // A warning is counted by the message manager, but OnErrorMessage is not called for it.
  p->WrnMsg("careful");
  EXPECT_TRUE(heard.errors.empty());
  EXPECT_EQ(p->MsgManager()->WrnCount(), 1);
}

// ---------------------------------------------------------------------------------------
// The word list

TEST(ResWordListTest, CaseInsensitiveWordsAndDisplayNames) {
  TResWordList words;
  const int first = words.AddResWord("Select", 30);
  // The lookup ignores case: the second add finds "Select", returns its index, and keeps symbol
  // 30.
  EXPECT_EQ(words.AddResWord("SELECT", 31), first); // present: kept as it was
  EXPECT_EQ(words.GetSymbolByWord("select"), 30);
  // An unknown word gives symbol 0.
  EXPECT_EQ(words.GetSymbolByWord("from"), 0);
  words.AddResWord("ALIAS", 30);
  // Two words now share symbol 30, and the display name is the later one in sorted order, so
  // "Select" comes after "ALIAS".
  EXPECT_EQ(words.GetWordBySymbol(30), "Select"); // the last in sorted order
  EXPECT_EQ(words.GetWordBySymbol(99), "<\?\?\?>");
  words.Clear();
  EXPECT_EQ(words.GetSymbolByWord("select"), 0);
}

TEST(ResWordListTest, BaseSymbolNames) {
  auto p = TCustomParser::Create<TCustomParser>();
  EXPECT_EQ(p->SymbolName(sy::EOFSy), "<EOF>");
  EXPECT_EQ(p->SymbolName(sy::LessEqual), "<<=>");
  EXPECT_EQ(p->SymbolName(sy::NotEqual), "[<>]");
  EXPECT_EQ(p->SymbolName(sy::At), "<@>");
  EXPECT_EQ(p->SymbolName(sy::Backslash), "\\");
  EXPECT_EQ(p->SymbolName(sy::Percent), "%");
  EXPECT_EQ(p->SymbolName(200), "<\?\?\?>");
}

// ---------------------------------------------------------------------------------------
// Reading helpers

TEST(ReaderTest, PrecisionAndScale) {
  auto p = SqlParser();
  std::int32_t precision = 0, scale = 0;
  p->SetParseText("(10, 2) x");
  // ParsePrecision reads "(p, s)" and leaves the scanner on the following symbol X.
  p->ParsePrecision(precision, scale);
  EXPECT_EQ(precision, 10);
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(p->Ident, "X");
  p->SetParseText("x");
  p->ParsePrecision(precision, scale);
  // Without a parenthesis, it writes precision 9 and scale 0 over the earlier 10 and 2.
  EXPECT_EQ(precision, 9);
  EXPECT_EQ(scale, 0);
}

TEST(ReaderTest, ExpressionSkipsParenthesesInLiterals) {
  auto p = SqlParser();
  p->SetParseText("  (a = ')' and (b)) do");
  // ReadExpr skips the leading blanks and returns the raw source from the opening parenthesis to
  // its match. Parentheses inside string literals are not counted, so the quoted ')' does not
  // close it, and the next symbol read is DO.
  EXPECT_EQ(p->ReadExpr(), "(a = ')' and (b))");
  p->NextSy();
  EXPECT_EQ(p->Ident, "DO");
  p->SetParseText("(unclosed");
  // An unclosed expression yields the rest of the text.
  EXPECT_EQ(p->ReadExpr(), "(unclosed");
}

TEST(ReaderTest, ExtractToTermStopsBeforeTerminatorButNotAtComment) {
  auto p = SqlParser();
  p->SetParseText("abc\r\n/* c */\r\n/\r\nrest");
  EXPECT_EQ(p->ExtractToTerm({"\r\n/"}), "abc\r\n/* c */");
  EXPECT_EQ(p->ch, '\r');
  p->SetParseText("x go y");
  // The terminator " GO" matches " go" in the lower-case text.
  EXPECT_EQ(p->ExtractToTerm({" GO"}), "x");
}

TEST(ReaderTest, SkipToEolStopsAtEitherLineBreak) {
  auto p = SqlParser();
  p->SetParseText("abc\r\nd");
  // SkipToEOL stops on the first line-break character, CR or LF, without consuming it.
  p->SkipToEOL();
  EXPECT_EQ(p->ch, '\r');
  p->SetParseText("abc\nd");
  p->SkipToEOL();
  EXPECT_EQ(p->ch, '\n');
}

TEST(ReaderTest, SkipToSyStopsAtEndOfText) {
  auto p = SqlParser();
  p->SetParseText("a b ; c");
  // SkipToSy returns the symbol it stopped on. When the wanted symbol never comes, it stops at
  // EOFSy.
  EXPECT_EQ(p->SkipToSy(SymbolSet({sy::Terminator})), sy::Terminator);
  EXPECT_EQ(p->SkipToSy(SymbolSet({sy::Comma})), sy::EOFSy);
}

TEST(ReaderTest, SourceFromAndSavedScanState) {
  auto p = SqlParser();
  p->SetParseText("select a,\r\n b from t");
  p->NextSy();
  TSelectContext &ctx = p->PushSelectContext();
  // SaveScanState keeps the position, the line and the current symbol in the select context, so
  // RestoreScanState can rewind to SELECT.
  p->SaveScanState(ctx);
  const std::int64_t start = p->SyBegPos;
  std::vector<std::string> first;
  while (p->Sy != sy::EOFSy && !p->IsWord("from")) {
    first.push_back(Describe(*p));
    p->NextSy();
  }
  // SourceFrom returns the raw text from SELECT's start through b, the symbol before the current
  // FROM, with its CR LF intact.
  EXPECT_EQ(p->SourceFrom(start), "select a,\r\n b");
  EXPECT_EQ(p->Line, 2);
  p->RestoreScanState(ctx);
  // Restoring also rewinds Line from 2 back to 1.
  EXPECT_EQ(p->Line, 1);
  EXPECT_EQ(Describe(*p), "SELECT");
  p->NextSy();
  EXPECT_EQ(Describe(*p), "A");
  // Each PushSelectContext needs a PopSelectContext; after this one the stack is empty.
  p->PopSelectContext();
  EXPECT_EQ(p->SelectCtxSize(), 0);
}

// ---------------------------------------------------------------------------------------
// Whole texts: buffers, files, progress

class BufferTest : public testing::TestWithParam<TParseBufferType> {};

// pb_String, pb_Memory and pb_File buffers must yield the same symbols, length and copies.
TEST_P(BufferTest, EveryBufferScansAlike) {
  auto p = SqlParser();
  p->SetParseBuffer(GetParam());
  const std::string text = "create table t (a int); -- x\r\n$$b$$ 'c'";
  EXPECT_EQ(Tokens(*p, text), (std::vector<std::string>{"CREATE", "TABLE", "T", "<(>", "A", "INT",
                                                         "<)>", "<Terminator>", "$b$", "'c'"}));
  EXPECT_EQ(p->BufLength(), static_cast<std::int64_t>(text.size()));
  // BufCopy counts from 1: "table" begins at byte index 7 of the text, so position 8 with length 5
  // returns it.
  EXPECT_EQ(p->BufCopy(8, 5), "table");
}

INSTANTIATE_TEST_SUITE_P(Buffers, BufferTest, testing::Values(pb_String, pb_Memory, pb_File));

struct TempFile {
  std::filesystem::path path;
  explicit TempFile(const std::string &bytes) {
    path = std::filesystem::temp_directory_path() /
           ("kelm-parser-test-" + std::to_string(::getpid()) + ".sql");
    // Binary mode writes the bytes unchanged, including the zero bytes of the UTF-16 text.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  ~TempFile() { std::filesystem::remove(path); }
};

TEST(ParseFileTest, Utf16FileWithBareLineFeeds) {
  // "a\n'ä'" in UTF-16LE with its byte-order mark.
  const std::string bytes("\xFF\xFE" "a\0\n\0'\0\xE4\0'\0", 12);
  TempFile file(bytes);
  for (TParseBufferType buffer : {pb_String, pb_File}) {
    auto p = SqlParser();
    p->SetParseBuffer(buffer);
    Heard heard;
    heard.Attach(*p);
    p->DebugLogOptions = {dlSymbol};
    p->ParseFile(file.path.string(), nullptr);
    EXPECT_TRUE(heard.errors.empty());
    ASSERT_GE(heard.lines.size(), 3u);
    EXPECT_EQ(heard.lines[0], "Parse file: " + file.path.string());
    // lines[1] is the log for a; lines[2] is the string.
    EXPECT_EQ(heard.lines[2], "(2,4) <String value>: 3 ='\xC3\xA4'");
  }
}

TEST(ParseFileTest, MissingFileRaises) {
  auto p = SqlParser();
  // A file that cannot be opened raises std::runtime_error.
  EXPECT_THROW(p->ParseFile("/nonexistent/kelm.sql", nullptr), std::runtime_error);
}

TEST(ParseScriptTest, ProgressPerLineAndConnectionOptionsHandedOver) {
  auto p = SqlParser();
  TObjs objs;
  std::vector<std::pair<int, int>> progress;
  p->OnProgressUpdate = [&](TObject *, int v, int m) { progress.emplace_back(v, m); };
  p->ConnectionOptions().DatabaseName = "varnok";
  // ParseScript reports progress as (line, line count), ending at (3, 3), and hands the parser's
  // connection options to the collection.
  p->ParseScript({"a", "b", "c"}, &objs);
  EXPECT_EQ(progress.back(), std::make_pair(3, 3));
  EXPECT_EQ(objs.ConnectionOptions().DatabaseName, "varnok");
  // With progress updates off, no progress callback is made.
  p->SetUpdateProgress(false);
  progress.clear();
  p->ParseScript({"a", "b"}, &objs);
  EXPECT_TRUE(progress.empty());
}

TEST(ParseScriptTest, AddSourceStatementOffersTheStatementText) {
  auto p = SqlParser();
  std::string offered;
  p->OnAddStatement = [&](TObject *, const std::string &text, TStatType, const std::string &,
                          TDbObject, TDbOperation, const std::string &, TObject *&) {
    offered = text;
  };
  p->SetParseText("  drop table t ; next");
  p->NextSy();
  // StBegPos marks where the statement starts. AddSourceStatement offers the text from there up to
  // the terminator, with the blanks before it dropped, as "drop table t" shows.
  p->StBegPos = p->SyBegPos;
  while (p->Sy != sy::Terminator)
    p->NextSy();
  TObject *statement = nullptr;
  p->AddSourceStatement(stStatement, "t", dboTable, odbDrop, "", statement);
  EXPECT_EQ(offered, "drop table t");
}

// ---------------------------------------------------------------------------------------
// Linking recorded references

// Minimal kind objects: the collection files them by their class.
struct TFakeObj : TDbObj {
  TDbObjClass cls;
  std::vector<TDbObj *> fields;
  TFakeObj(TCustomObjs *objs, TDbObjClass aCls, TDbObject kind, const std::string &schema,
           const std::string &name)
      : TDbObj(objs), cls(aCls) {
    SetObjType(kind);
    SetSchema(schema);
    SetObjName(name);
  }
  TDbObjClass ObjClass() const override { return cls; }
  // The key is the schema-qualified name, the same form LinkDepend is given below, for example
  // public.t.
  std::string GetObjKeyDef() const override { return SchemaQualify(Schema(), ObjName()); }
};

TDbObj *Add(TObjs &objs, TDbObjClass cls, TDbObject kind, const std::string &name) {
  // AddObj takes ownership and returns the stored object; every fake object is placed in schema
  // public.
  return objs.AddObj(std::make_unique<TFakeObj>(&objs, cls, kind, "public", name));
}

bool Uses(TDbObj *user, TDbObj *used) {
  // A link counts only if one of the user's UseOf entries points at exactly this object.
  for (const auto &link : user->UseOf())
    if (link.Obj == used)
      return true;
  return false;
}

TEST(LinkTest, LinkDependFindsByKindOrderAndNeverSelf) {
  TObjs objs;
  auto p = SqlParser();
  p->Objs = &objs;
  TDbObj *table = Add(objs, TDbObjClass::Tbl, dboTable, "t");
  TDbObj *seq = Add(objs, TDbObjClass::Gnr, dboGenerator, "s");
  TDbObj *view = Add(objs, TDbObjClass::Viw, dboView, "v");
  ASSERT_TRUE(table && seq && view);
  // public.t is a table, one of the allowed kinds, so it is linked. public.s is a generator, so
  // the table-only lookup finds nothing. The view naming itself is never linked to itself.
  p->LinkDepend(view, "public.t", TDbObjectSet{dboTable, dboView});
  p->LinkDepend(view, "public.s", TDbObjectSet{dboTable});
  p->LinkDepend(view, "public.v", TDbObjectSet{dboView});
  EXPECT_TRUE(Uses(view, table));
  EXPECT_FALSE(Uses(view, seq));
  EXPECT_FALSE(Uses(view, view));
  // With generators allowed, the same name now links.
  p->LinkDepend(view, "public.s", TDbObjectSet{dboGenerator});
  EXPECT_TRUE(Uses(view, seq));
}

TEST(LinkTest, SelectFieldResolvesAliasesAndLocalVariables) {
  TObjs objs;
  auto p = SqlParser();
  p->Objs = &objs;
  TDbObj *table = Add(objs, TDbObjClass::Tbl, dboTable, "t");
  TDbObj *seq = Add(objs, TDbObjClass::Gnr, dboGenerator, "n");
  TDbObj *fn = Add(objs, TDbObjClass::Prc, dboProcedure, "f");

  // Outside a select, a name may be a sequence, unless it is a local variable.
  p->LocalVariables = {"public.n"};
  // A name listed as a local variable hides the sequence of that name.
  p->LinkSelectField(fn, "", "public.n");
  EXPECT_FALSE(Uses(fn, seq));
  p->LocalVariables.clear();
  p->LinkSelectField(fn, "", "public.n");
  EXPECT_TRUE(Uses(fn, seq));

  TSelectContext &ctx = p->PushSelectContext();
  ctx.SelectTables = {"public.t"};
  ctx.SelectAliases = {"x"};
  // A field reference through alias x waits until FromListRead resolves x against SelectTables and
  // links public.t.
  p->LinkSelectField(fn, "x", "*"); // before the FROM list: it waits
  EXPECT_FALSE(Uses(fn, table));
  p->FromListRead();
  EXPECT_TRUE(Uses(fn, table));
}

} // namespace

namespace {

// A table with columns, an index and constraints, as their kind classes report them.
struct TFakeTable : TFakeObj {
  // Columns are owned by the table and are not added to the collection; FindFieldObj finds them by
  // exact name.
  std::vector<std::unique_ptr<TFakeObj>> columns;
  TFakeTable(TCustomObjs *objs, const std::string &name, const TStringList &names)
      : TFakeObj(objs, TDbObjClass::Tbl, dboTable, "public", name) {
    for (const std::string &n : names)
      columns.push_back(std::make_unique<TFakeObj>(objs, TDbObjClass::Fld, dboField, "public", n));
  }
  TDbObj *FindFieldObj(const std::string &aName) const override {
    for (const auto &c : columns)
      if (c->ObjName() == aName)
        return c.get();
    return nullptr;
  }
};

struct TFakeKey : TFakeObj {
  TCmpObjType kind;
  std::string table, refTable;
  TStringList fields, refFields;
  TFakeKey(TCustomObjs *objs, TDbObjClass cls, const std::string &name, TCmpObjType aKind,
           std::string aTable, TStringList aFields, std::string aRefTable = {},
           TStringList aRefFields = {})
      : TFakeObj(objs, cls, cls == TDbObjClass::Idx ? dboIndex : dboConstraint, "public", name),
        kind(aKind), table(std::move(aTable)), refTable(std::move(aRefTable)),
        fields(std::move(aFields)), refFields(std::move(aRefFields)) {}
  std::string GetTblName() const override { return table; }
  TCmpObjType GetConstraintKind() const override { return kind; }
  TStringList GetFieldNames() const override { return fields; }
  std::string GetRefTblName() const override { return refTable; }
  TStringList GetRefFieldNames() const override { return refFields; }
};

bool UsesColumn(TDbObj *user, TFakeTable *table, const std::string &column) {
  return Uses(user, table->FindFieldObj(column));
}

TEST(LinkTest, LinkDependTiesKeysAndIndexesToTablesColumnsAndReferencedKeys) {
  TObjs objs;
  auto p = SqlParser();
  p->Objs = &objs;
  auto *parent = static_cast<TFakeTable *>(
      objs.AddObj(std::make_unique<TFakeTable>(&objs, "parent", TStringList{"id"})));
  auto *child = static_cast<TFakeTable *>(
      objs.AddObj(std::make_unique<TFakeTable>(&objs, "child", TStringList{"id", "pid"})));
  TDbObj *pk = objs.AddObj(std::make_unique<TFakeKey>(&objs, TDbObjClass::Ctr, "parent_pkey",
                                                      coPrimaryKey, "parent", TStringList{"id"}));
  TDbObj *fk = objs.AddObj(std::make_unique<TFakeKey>(&objs, TDbObjClass::Ctr, "child_fk",
                                                      coForeignKey, "child", TStringList{"pid"},
                                                      "parent", TStringList{"id"}));
  TDbObj *idx = objs.AddObj(std::make_unique<TFakeKey>(&objs, TDbObjClass::Idx, "child_pid",
                                                       coCheck, "child", TStringList{"pid", "nope"}));
  ASSERT_TRUE(parent && child && pk && fk && idx);

  // Link_Depend goes through the collection's objects. Each key or index links to its table and to
  // the named columns it finds. The foreign key also links to the referenced table's column and to
  // the primary key over it, and the primary key does not link back.
  p->Link_Depend();

  EXPECT_TRUE(Uses(idx, child));
  EXPECT_TRUE(UsesColumn(idx, child, "pid"));
  EXPECT_TRUE(UsesColumn(pk, parent, "id"));
  EXPECT_TRUE(UsesColumn(fk, child, "pid"));
  EXPECT_TRUE(UsesColumn(fk, parent, "id"));
  EXPECT_TRUE(Uses(fk, pk));
  EXPECT_FALSE(Uses(pk, fk));
}

} // namespace
