/*
 * Scans text into symbols and links parsed database objects to what they depend on. TCustomParser
 * holds the text in a string, a memory stream or a temporary file, and reads it one byte at a time
 * through CharAt and NextCh, counting Line and ChPos. NextSy skips blanks and comments, then
 * ScanSymbol turns the next characters into Sy, Ident, IntVal, FloatVal or StrVal; words are
 * looked up in a TResWordList kept sorted without regard to case. SetParseText must run before any
 * scanning, because it primes `ch` with the first character. TCustomSQLParser adds SQL comments,
 * `||`, PostgreSQL string forms, a stack of select contexts whose scan state can be saved and
 * restored, and the dependency links stored in Objs.
 */
#include "script/vexParser.h"

#include "schema/vexCompObj.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace vex {

namespace parsertext {

// Turns each CR, each LF and each CR LF pair into one CR LF. For example, "a\rb\nc\r\nd" becomes
// "a\r\nb\r\nc\r\nd". The reserve leaves room for about one added CR per 32 bytes.
std::string CrLfBreaks(const std::string &text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // A CR LF pair yields a single break, not two.
      if (i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

} // namespace parsertext

namespace {

// Only ASCII letters change, so the bytes of UTF-8 sequences pass through untouched.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

using parsertext::CrLfBreaks;
using parsertext::TrimBlanks;
using parsertext::UpperAscii;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
// Continuation bytes of a UTF-8 sequence take no column of their own.
bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Case-insensitive order of the word list (the words are ASCII).
int CompareNoCase(const std::string &a, const std::string &b) {
  // Compares upper-cased bytes. When one word is a prefix of the other, the shorter sorts first,
  // so "AB" comes before "ABC".
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char ca = UpperAscii(a[i]), cb = UpperAscii(b[i]);
    if (ca != cb)
      return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb) ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool EqualsNoCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}


// Writes a code point as 1 to 4 UTF-8 bytes according to its range. For example, 0xE9 becomes 0xC3
// (0xC0 | 3) followed by 0xA9 (0x80 | 0x29).
void AppendUtf8(std::string &out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A file's bytes as UTF-8 text: a UTF-16 (little-endian) byte-order mark converts the
// rest, a UTF-8 one is dropped, anything else is taken as UTF-8 already.
std::string FileBytesAsText(const std::string &bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::string out;
    out.reserve(bytes.size() / 2);
    // Reads little-endian pairs of bytes; a trailing odd byte is ignored.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      std::uint32_t unit = static_cast<unsigned char>(bytes[i]) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8);
      // A high surrogate followed by a low one forms one code point. For example, D83D DE00 gives
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
        const std::uint32_t low = static_cast<unsigned char>(bytes[i + 2]) |
                                  (static_cast<unsigned char>(bytes[i + 3]) << 8);
        if (low >= 0xDC00 && low < 0xE000) {
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          i += 2;
        }
      }
      AppendUtf8(out, unit);
    }
    return out;
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    return bytes.substr(3);
  return bytes;
}

// Returns the file's bytes unchanged, because binary mode keeps line ends as they are. It throws
// when the file cannot be opened.
std::string ReadWholeFile(const std::string &aFileName) {
  std::ifstream in(aFileName, std::ios::binary);
  if (!in)
    throw std::runtime_error("Cannot open file \"" + aFileName + "\"");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The name of symbol codes that have no word. The escaped question marks keep the text from being
// read as a trigraph.
const std::string kUnknownSymbolName = "<\?\?\?>";

} // namespace

TSymbolSet SymbolSet(std::initializer_list<TSymbol> codes) {
  TSymbolSet set;
  for (TSymbol code : codes)
    set.set(code);
  return set;
}

// =======================================================================================
// TResWordList

size_t TResWordList::LowerBound(const std::string &aWord) const {
  // The binary search requires fEntries to be sorted by CompareNoCase; AddResWord keeps that
  // order.
  auto it = std::lower_bound(fEntries.begin(), fEntries.end(), aWord,
                             [](const TEntry &e, const std::string &w) {
                               return CompareNoCase(e.Word, w) < 0;
                             });
  return static_cast<size_t>(it - fEntries.begin());
}

// Inserts the word at its sorted place unless it is already present in any case. A duplicate keeps
// its old symbol and returns its index. Each insertion invalidates the cached names.
int TResWordList::AddResWord(const std::string &aResWord, TSymbol sy) {
  const size_t pos = LowerBound(aResWord);
  if (pos < fEntries.size() && EqualsNoCase(fEntries[pos].Word, aResWord))
    return static_cast<int>(pos);
  fEntries.insert(fEntries.begin() + static_cast<std::ptrdiff_t>(pos), TEntry{aResWord, sy});
  fNamesValid = false;
  return static_cast<int>(pos);
}

// Returns 0 when the word is absent; FindResWord treats any code below FirstResWord as no reserved
// word.
TSymbol TResWordList::GetSymbolByWord(const std::string &aWord) const {
  const size_t pos = LowerBound(aWord);
  if (pos < fEntries.size() && EqualsNoCase(fEntries[pos].Word, aWord))
    return fEntries[pos].Sy;
  return 0;
}

// Builds 256 names indexed by symbol code. When several words share a code, the one last in sorted
// order names it.
void TResWordList::RebuildNames() const {
  fNameOfSy.assign(256, kUnknownSymbolName);
  for (const TEntry &entry : fEntries) // later entries win: the last in sorted order
    fNameOfSy[entry.Sy] = entry.Word;
  fNamesValid = true;
}

// The names are rebuilt lazily, on the first lookup after a change.
const std::string &TResWordList::GetWordBySymbol(TSymbol aSy) const {
  if (!fNamesValid)
    RebuildNames();
  return fNameOfSy[aSy];
}

void TResWordList::Clear() {
  fEntries.clear();
  fNamesValid = false;
}

// =======================================================================================
// TCustomParser: construction and words

TCustomParser::TCustomParser(TCustomExtract *aExtractor)
    : fExtractor(aExtractor), fMsgMngr(std::make_unique<TMsgManager>()),
      fResWordList(std::make_unique<TResWordList>()) {
  // Objs comes from the extractor's database structure when both exist; otherwise it stays as it
  // is until a parse sets it.
  if (aExtractor != nullptr && aExtractor->DBStructure() != nullptr)
    Objs = aExtractor->DBStructure()->Objs();
  // aResWordList points at the owned list; the destructor complains if it has been repointed.
  aResWordList = fResWordList.get();
  // Identifier characters are $, _, digits and ASCII letters; ScanSymbol starts an identifier only
  // at a letter.
  IdentCharSet.set(static_cast<unsigned char>('$'));
  IdentCharSet.set(static_cast<unsigned char>('_'));
  for (char c = '0'; c <= '9'; ++c)
    IdentCharSet.set(static_cast<unsigned char>(c));
  for (char c = 'A'; c <= 'Z'; ++c) {
    IdentCharSet.set(static_cast<unsigned char>(c));
    IdentCharSet.set(static_cast<unsigned char>(c - 'A' + 'a'));
  }
  // The base symbols at once, so that a plain parser works; a subclass's words come with
  // Init, which runs at the latest when a text is set.
  TCustomParser::InitResWords();
  // ";" is the terminator until SetTerm changes it.
  SetTerm(";");
}

TCustomParser::~TCustomParser() {
  if (aResWordList != fResWordList.get())
    ShowMessageBox("aResWordList <> fResWordList (TCustomParser)");
  FreeStream();
}

// Runs once: it clears the words added in the constructor and calls InitResWords again.
void TCustomParser::Init() {
  if (fInitialised)
    return;
  fInitialised = true;
  fResWordList->Clear();
  InitResWords();
}

void TCustomParser::InitResWords() {
  // Display names of the base symbols in code order, from 0 to FirstResWord - 1; the order must
  // match the codes.
  static const char *const kBaseNames[] = {
      "<EOF>", "<Ident>", "<Float value>", "<String value>", "<Integer value>",
      "<(>",   "<)>",     "<,>",           "<->",            "<+>",
      "<*>",   "</>",     "<Terminator>",  "<;>",            "<=>",
      "<.>",   "<:>",     "<||>",          "<<>",            "<>>",
      "<<=>",  "<>=>",    "[<>]",          "<==>",           "<[>",
      "<]>",   "<@>",     "\\",            "%",              "<&>"};
  for (TSymbol code = 0; code < sy::FirstResWord; ++code)
    fResWordList->AddResWord(kBaseNames[code], code);
}

std::string TCustomParser::SymbolName(TSymbol aSy) const {
  return fResWordList->GetWordBySymbol(aSy);
}

TSymbol TCustomParser::FindResWord() const {
  // Reserved words are looked up by the upper-cased identifier.
  const TSymbol code = fResWordList->GetSymbolByWord(UpperAscii(Ident));
  // The display names of the base symbols are not words an identifier can spell, so a
  // hit below the first reserved code cannot happen; it is treated as absent anyway.
  return code >= sy::FirstResWord ? code : sy::Ident;
}

void TCustomParser::SetDatabaseType(TDatabaseType aValue) {
  fDatabaseType = aValue;
  if (Objs != nullptr)
    Objs->SetDatabaseType(aValue);
}

void TCustomParser::SetTerm(const std::string &aTerm) {
  fTermStr = aTerm;
  fTermStrLen = static_cast<std::int32_t>(aTerm.size());
}

std::string TCustomParser::db_prefix() const { return Objs != nullptr ? Objs->db_prefix() : ""; }

// Prefers the extractor of the object store's database structure and falls back to the one given
// to the constructor.
TCustomExtract *TCustomParser::ReportingExtractor() const {
  if (Objs != nullptr && Objs->DBStructure() != nullptr && Objs->DBStructure()->Extractor())
    return Objs->DBStructure()->Extractor();
  return fExtractor;
}

// =======================================================================================
// Text access

void TCustomParser::FreeStream() {
  // Drops the stream and deletes the temporary file, if there is one, ignoring any error from the
  // removal.
  fStream.reset();
  fStreamSize = 0;
  if (!fStreamFile.empty()) {
    std::error_code ignored;
    std::filesystem::remove(fStreamFile, ignored);
    fStreamFile.clear();
  }
}

// Stores the text as fParseBuffer selects: a string, a memory stream or a temporary file. It then
// resets all positions and reads the first character. Positions are 1-based: after this, `ch` is
// character 1 and `ix` is 2, the next one to read.
void TCustomParser::SetParseText(const std::string &text) {
  Init();
  FreeStream();
  fStringBuffer.clear();
  if (fParseBuffer == pb_String) {
    fStringBuffer = text;
  } else if (fParseBuffer == pb_Memory) {
    fStream = std::make_unique<std::stringstream>(
        text, std::ios::in | std::ios::out | std::ios::binary);
    fStreamSize = static_cast<std::int64_t>(text.size());
  } else {
    // A temporary file of our own, created exclusively: a predictable name could be
    // replaced by someone else's file between its removal and its creation.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelm-parse-XXXXXX").string();
    // mkstemp replaces the XXXXXX and creates the file in one step; only the name is kept.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
      throw std::runtime_error("Cannot create a temporary file for parsing");
    ::close(fd);
    fStreamFile = pattern;
    auto file = std::make_unique<std::fstream>(
        fStreamFile, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    file->write(text.data(), static_cast<std::streamsize>(text.size()));
    file->flush();
    fStream = std::move(file);
    fStreamSize = static_cast<std::int64_t>(text.size());
  }
  if (fStream)
    fStream->seekg(0);
  fStreamPos = 0;
  // With `ch` at 0 and `ix` at 1, NextCh reads character 1 for any non-empty text; for empty text
  // `ch` stays 0.
  ch = 0;
  ix = 1;
  Line = 1;
  ChPos = 1;
  NextCh();
}

std::int64_t TCustomParser::BufLength() const {
  if (fParseBuffer == pb_String)
    return static_cast<std::int64_t>(fStringBuffer.size());
  return fStream ? fStreamSize : 0;
}

// Reads 1-based positions and returns 0 outside the text. For "ab", CharAt(1) is 'a' and CharAt(3)
// is 0. fStreamPos is the stream's 0-based read position; after a read it equals `pos`.
char TCustomParser::CharAt(std::int64_t pos) {
  if (pos < 1 || pos > BufLength())
    return 0;
  if (fParseBuffer == pb_String)
    return fStringBuffer[static_cast<size_t>(pos - 1)];
  // Streams are read in order nearly always; seek only when the position jumps.
  if (fStreamPos != pos - 1) {
    // clear() resets an end-of-file state left by an earlier read, so the seek takes effect.
    fStream->clear();
    fStream->seekg(pos - 1);
  }
  const int c = fStream->get();
  fStreamPos = pos;
  return c == std::char_traits<char>::eof() ? 0 : static_cast<char>(c);
}

// Clips the count to the text. For "abcde", BufCopy(4, 10) gives count min(10, 5 - 4 + 1) = 2, so
// "de". A stream read is followed by a seek back to ix - 1, where the scanner reads next.
std::string TCustomParser::BufCopy(std::int64_t position, std::int64_t count) {
  const std::int64_t length = BufLength();
  if (position < 1)
    position = 1;
  if (count <= 0 || position > length)
    return {};
  count = std::min(count, length - position + 1);
  if (fParseBuffer == pb_String)
    return fStringBuffer.substr(static_cast<size_t>(position - 1), static_cast<size_t>(count));
  std::string part(static_cast<size_t>(count), '\0');
  fStream->clear();
  fStream->seekg(position - 1);
  fStream->read(part.data(), static_cast<std::streamsize>(count));
  fStream->clear();
  fStreamPos = std::min(ix, length + 1) - 1; // back where the scanner reads
  fStream->seekg(fStreamPos);
  return part;
}

// Moves `ch` to the character at `ix` and advances `ix`. At the end of text, the first call sets
// `ch` to 0, and later calls return 0 without other effect. A line feed starts a new Line, resets
// ChPos and reports progress.
char TCustomParser::NextCh() {
  if (ix <= BufLength() || ch != 0) {
    ch = 0;
    if (ix <= BufLength()) {
      char c = CharAt(ix);
      if (c == '\n') {
        ++Line;
        ChPos = 0;
        DoProgressUpdate();
      }
      if (c == 26) // end-of-file mark of old editors
        c = ' ';
      ++ix;
      // Continuation bytes do not advance ChPos, so a multi-byte character counts as one column.
      if (!IsUtf8Continuation(c))
        ++ChPos;
      ch = c;
    }
  }
  return ch;
}

// Because `ix` is one past `ch`, PeekCh gives the character after `ch` and PeekCh2 the one after
// that, without moving.
char TCustomParser::PeekCh() { return CharAt(ix); }
char TCustomParser::PeekCh2() { return CharAt(ix + 1); }

// Compares `s` with `ch` and the characters after it: s[i] is checked against CharAt(ix + i - 1).
bool TCustomParser::TextAtChStartsWith(const std::string &s) {
  if (s.empty() || ch != s[0])
    return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (CharAt(ix + static_cast<std::int64_t>(i) - 1) != s[i])
      return false;
  return true;
}

// Collects the whole UTF-8 sequence starting at `ch` for messages, consuming its continuation
// bytes. A lead byte of 0xC0 or more is followed by one byte, 0xE0 or more by two, and 0xF0 or
// more by three.
std::string TCustomParser::CurrentCharText() {
  std::string text(1, ch);
  const unsigned char lead = static_cast<unsigned char>(ch);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  while (extra-- > 0 && IsUtf8Continuation(PeekCh()))
    text += NextCh();
  return text;
}

// =======================================================================================
// Scanning

void TCustomParser::NextSy() {
  // Sy defaults to EOFSy, so a text that ends before any symbol yields EOF.
  Sy = sy::EOFSy;
  SyBegPos = ix - 1;
  if (AtEnd()) {
    SyBegPos = ix;
  } else {
    // SkipSpaces reports whether it skipped anything; looping lets blanks and comments alternate.
    while (SkipSpaces()) {
    }
    if (AtEnd()) {
      SyBegPos = ix;
    } else {
      const std::int64_t before = ix;
      SkipBlanks();
      ScanSymbol();
      AfterSymbol();
      // If nothing was consumed, the error is reported and one character is skipped, so the
      // scanner cannot stall on the same spot.
      if (ix == before && !AtEnd()) {
        DoErrorMessage("Parser " + ClassName() + " deadlock.");
        NextCh();
      }
    }
  }
  if (InSet(DebugLogOptions, dlSymbol)) {
    std::string line = "(" + std::to_string(Line) + "," + std::to_string(ChPos) + ") " +
                       SymbolName(Sy) + ": " + std::to_string(Sy);
    if (Sy == sy::Ident)
      line += " =" + Ident;
    else if (Sy == sy::IntegerValue)
      line += " =" + std::to_string(IntVal);
    else if (Sy == sy::StringValue)
      line += " =" + std::string(1, StrQuoteCh) + StrVal + std::string(1, StrQuoteCh);
    DoLogNextLine(line);
  }
  // SyResWord caches the name of the symbol for messages, such as Factor's error.
  SyResWord = SymbolName(Sy);
}

void TCustomParser::SkipBlanks() {
  // Ident is cleared here, so a symbol that is not an identifier leaves no name behind.
  Ident.clear();
  while (IsBlank(ch))
    NextCh();
}

bool TCustomParser::SkipSpaces() {
  if (!IsBlank(ch))
    return false;
  while (IsBlank(ch))
    NextCh();
  return true;
}

// Matches the whole terminator string at `ch` and consumes all of its characters.
bool TCustomParser::ScanTerminator() {
  if (fTermStr.empty() || !TextAtChStartsWith(fTermStr))
    return false;
  Sy = sy::Terminator;
  for (std::int32_t i = 0; i < fTermStrLen; ++i)
    NextCh();
  return true;
}

void TCustomParser::ScanSymbol() {
  SyBegPos = ix - 1;
  const char c = ch;
  // Double quotes, single quotes and backticks all give a StringValue; StrQuoteCh records which
  // quote was used.
  if (c == '"' || c == '\'' || c == '`') {
    Sy = sy::StringValue;
    StrQuoteCh = c;
    StrVal = ReadString();
    return;
  }
  // A number may start with a point, as in ".5"; ReadNumber then sets Sy itself.
  if (c == '.' && IsDigit(PeekCh())) {
    IntVal = ReadNumber();
    return;
  }
  if (IsDigit(c)) {
    Sy = sy::IntegerValue;
    IntVal = ReadNumber();
    return;
  }
  if (IsAsciiLetter(c)) {
    Sy = sy::Ident;
    ReadIdent();
    // A reserved word becomes its symbol. Any other identifier is upper-cased, so word checks such
    // as IsWord ignore case and ExprColumn holds upper case.
    Sy = FindResWord();
    if (Sy == sy::Ident)
      Ident = UpperAscii(Ident);
    return;
  }
  // Operators of two characters, written without a blank between the two.
  auto second = [this]() -> char {
    NextCh();
    return ch;
  };
  switch (c) {
  case '%': Sy = sy::Percent; break;
  case '&': Sy = sy::Ampersand; break;
  case '(': Sy = sy::LParen; break;
  case ')': Sy = sy::RParen; break;
  case '*': Sy = sy::Star; break;
  case '+': Sy = sy::Plus; break;
  case ',': Sy = sy::Comma; break;
  case '-': Sy = sy::Minus; break;
  case '/': Sy = sy::Slash; break;
  case ':': Sy = sy::Colon; break;
  case ';': Sy = sy::Semicolon; break;
  case '@': Sy = sy::At; break;
  case '[': Sy = sy::LBracket; break;
  case ']': Sy = sy::RBracket; break;
  case '\\': Sy = sy::Backslash; break;
  case '.': Sy = sy::Dot; break;
  case '<': {
    const char n = second();
    if (n == '=')
      Sy = sy::LessEqual;
    else if (n == '>')
      Sy = sy::NotEqual;
    else {
      Sy = sy::Less;
      return; // the character after "<" is already current
    }
    break;
  }
  case '=':
    if (second() == '=')
      Sy = sy::DoubleEqual;
    else {
      Sy = sy::Equal;
      return;
    }
    break;
  case '>':
    if (second() == '=')
      Sy = sy::GreaterEqual;
    else {
      Sy = sy::Greater;
      return;
    }
    break;
  // "!=" is another spelling of NotEqual.
  case '!':
    if (PeekCh() == '=') {
      NextCh();
      Sy = sy::NotEqual;
      break;
    }
    // A lone "!" is no symbol here; say so rather than end the text without a word.
    [[fallthrough]];
  default:
    // The bad character is then consumed by the NextCh at the end, so scanning goes on.
    ErrMsg("Invalid char in source text: \"" + CurrentCharText() + "\".");
    break;
  }
  NextCh();
}

void TCustomParser::ReadIdent() {
  Ident.clear();
  while (!AtEnd() && IdentCharSet.test(static_cast<unsigned char>(ch))) {
    Ident += ch;
    NextCh();
  }
}

// Entered with `ch` on the first character. The loop looks at the next character and appends `ch`
// only while that next one continues the number, so `ch` stops on the last character. The number
// allows one point, one exponent and a sign directly after the E. ".." stops it, so "1..5" reads
// as 1. Returns the integer value, or 0 for a float.
std::int32_t TCustomParser::ReadNumber() {
  StrVal.clear();
  // A number that starts with a point has already used up its point.
  bool allowPoint = ch != '.', allowExp = true, allowSign = false;
  for (;;) {
    const char next = UpperAscii(PeekCh());
    const bool allowed = IsDigit(next) || (next == '.' && allowPoint) ||
                         (next == 'E' && allowExp) ||
                         ((next == '+' || next == '-') && allowSign);
    if (!allowed || (next == '.' && PeekCh2() == '.'))
      break;
    StrVal += ch;
    if (next == '.')
      allowPoint = false;
    else if (next == 'E') {
      allowSign = true;
      allowPoint = false;
      allowExp = false;
    } else if (next == '+' || next == '-')
      allowSign = false;
    NextCh();
  }
  StrVal += ch;

  // A number is read as far as it goes; trailing letters of a broken exponent ("5e")
  // are part of the text but not of the value.
  const char *first = StrVal.data();
  const char *last = first + StrVal.size();
  double value = 0;
  // A leading point is parsed with a zero in front: ".5" as "0.5".
  if (*first == '.') {
    std::string withZero = "0" + StrVal;
    std::from_chars(withZero.data(), withZero.data() + withZero.size(), value);
  } else {
    std::from_chars(first, last, value);
  }
  // Only a whole value without a point that fits 32 bits is an integer: "42" and "1E3" (1000) are
  // IntegerValue, while "3000000000" and "2.0" are FloatValue.
  const bool hasPoint = StrVal.find('.') != std::string::npos;
  const bool fitsInt = std::isfinite(value) && value == std::trunc(value) &&
                       value >= std::numeric_limits<std::int32_t>::min() &&
                       value <= std::numeric_limits<std::int32_t>::max();
  std::int32_t result = 0;
  if (!hasPoint && fitsInt) {
    Sy = sy::IntegerValue;
    result = static_cast<std::int32_t>(value);
    IntVal = result;
  } else {
    // Too large for a 32-bit integer (PostgreSQL reads it as bigint or numeric): a
    // float value whose exact text stays in StrVal.
    Sy = sy::FloatValue;
    FloatVal = value;
  }
  NextCh();
  return result;
}

// A doubled quote stands for one quote, so 'it''s' reads as it's. The string also ends at the end
// of text, and the last NextCh steps past the closing quote.
std::string TCustomParser::ReadString() {
  const char quote = ch;
  std::string value;
  NextCh();
  for (;;) {
    if (ch == quote && PeekCh() == quote) {
      value += quote;
      NextCh();
      NextCh();
      continue;
    }
    if (ch == quote || AtEnd())
      break;
    value += ch;
    NextCh();
  }
  NextCh();
  return value;
}

std::string TCustomParser::ReadEscapeString() {
  const char quote = ch;
  std::string value;
  NextCh();
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9')
      return c - '0';
    c = UpperAscii(c);
    return (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
  };
  while (!AtEnd()) {
    if (ch == quote) {
      if (PeekCh() != quote)
        break;
      value += quote;
      NextCh();
      NextCh();
      continue;
    }
    if (ch != '\\') {
      value += ch;
      NextCh();
      continue;
    }
    NextCh(); // the backslash
    switch (ch) {
    case 'b': value += '\b'; NextCh(); break;
    case 'f': value += '\f'; NextCh(); break;
    case 'n': value += '\n'; NextCh(); break;
    case 'r': value += '\r'; NextCh(); break;
    case 't': value += '\t'; NextCh(); break;
    case 'x': {
      int code = 0, digits = 0;
      // For example, \x41 gives 'A'; \x4G takes only the 4.
      while (digits < 2 && hexValue(PeekCh()) >= 0) {
        NextCh();
        code = code * 16 + hexValue(ch);
        ++digits;
      }
      // "\x" with no hex digit after it keeps the letter x.
      if (digits == 0)
        value += 'x';
      else
        value += static_cast<char>(code);
      NextCh();
      break;
    }
    case 'u':
    case 'U': {
      const int wanted = ch == 'u' ? 4 : 8;
      std::uint32_t code = 0;
      int digits = 0;
      while (digits < wanted && hexValue(PeekCh()) >= 0) {
        NextCh();
        code = code * 16 + static_cast<std::uint32_t>(hexValue(ch));
        ++digits;
      }
      if (digits == wanted)
        AppendUtf8(value, code);
      else
        value += (wanted == 4 ? 'u' : 'U');
      NextCh();
      break;
    }
    default:
      if (ch >= '0' && ch <= '7') {
        int code = ch - '0', digits = 1;
        while (digits < 3 && PeekCh() >= '0' && PeekCh() <= '7') {
          NextCh();
          code = code * 8 + (ch - '0');
          ++digits;
        }
        // For example, \101 gives 'A'; values above 255, such as \777, keep their low byte.
        value += static_cast<char>(code & 0xFF);
      } else if (ch != 0) {
        value += ch; // \' \\ and any other character stand for themselves
      }
      NextCh();
      break;
    }
  }
  NextCh(); // the closing quote
  return value;
}

// Checks the tag with CharAt before moving, so a failure leaves the scanner unchanged. Only a
// complete "$tag$" or "$$" is consumed. The body then runs up to the same tag; for example, $fn$
// ... $fn$.
bool TCustomParser::ReadDollarString() {
  if (ch != '$')
    return false;
  // The tag follows the rules of an identifier that does not start with a digit, so a
  // positional parameter such as $1 is no quote.
  std::string opening = "$";
  std::int64_t pos = ix;
  for (char c = CharAt(pos);; c = CharAt(++pos)) {
    if (c == '$')
      break;
    const bool startOk = IsAsciiLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
    const bool partOk = startOk || IsDigit(c);
    // "$1" fails at once because a digit cannot start a tag; the end of text or a bad character
    // ends the check as well.
    if (c == 0 || !(opening.size() == 1 ? startOk : partOk))
      return false;
    opening += c;
  }
  opening += '$';
  // After the tag is consumed, `ch` is the first character of the body.
  for (size_t i = 0; i < opening.size(); ++i)
    NextCh();
  std::string value;
  while (!AtEnd() && !TextAtChStartsWith(opening)) {
    value += ch;
    NextCh();
  }
  for (size_t i = 0; i < opening.size() && !AtEnd(); ++i)
    NextCh();
  Sy = sy::StringValue;
  StrQuoteCh = '$';
  StrVal = std::move(value);
  return true;
}

// Starting on "(", reads up to the matching ")", counting nested parentheses. Starting elsewhere,
// it returns just the first character, or the whole quoted item when it starts with a quote.
std::string TCustomParser::ReadExpr() {
  while (IsBlank(ch))
    NextCh();
  std::string text;
  int depth = 0;
  while (!AtEnd()) {
    const char c = ch;
    text += c;
    // Parentheses inside quotes are not counted; a doubled quote stays inside the quoted part.
    if (c == '\'' || c == '"') {
      // A parenthesis inside a quoted literal or name does not count.
      NextCh();
      while (!AtEnd()) {
        text += ch;
        if (ch == c) {
          if (PeekCh() != c)
            break;
          NextCh();
          text += ch;
        }
        NextCh();
      }
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    }
    NextCh();
    if (depth <= 0)
      break;
  }
  if (InSet(DebugLogOptions, dlExpr))
    DoLogNextLine("Expression: " + text);
  return text;
}

// Stops with `ch` on the last character before a CR LF or LF; the final NextCh then makes the CR
// or LF current.
void TCustomParser::SkipToEOL() {
  // A text may keep bare line feeds (a file read as it is), so a line feed ends the line
  // too; otherwise the rest of such a text would be skipped.
  while (!AtEnd() && !(PeekCh() == '\r' && PeekCh2() == '\n') && PeekCh() != '\n' &&
         PeekCh() != 0)
    NextCh();
  NextCh();
}

// =======================================================================================
// Checks and messages

void TCustomParser::CheckSy(TSymbol aSy) {
  // Reports without advancing; callers usually call NextSy afterwards either way.
  if (Sy == aSy)
    return;
  std::string msg = "Missing: " + (aSy == sy::Terminator ? std::string("<TERM>") : SymbolName(aSy)) +
                    " (" + SymbolName(Sy);
  if (Sy == sy::Ident)
    msg += ": " + Ident;
  ErrMsg(msg + ")");
}

void TCustomParser::AcceptSy(TSymbol aSy) {
  CheckSy(aSy);
  NextSy();
}

void TCustomParser::NextCheckSy(TSymbol aSy) {
  NextSy();
  CheckSy(aSy);
}

// Without "(", the values default to 9 and 0. "(10,2)" gives 10 and 2, while "(10)" sets Precision
// only and leaves Scale as the caller had it.
void TCustomParser::ParsePrecision(std::int32_t &Precision, std::int32_t &Scale) {
  NextSy();
  if (Sy != sy::LParen) {
    Precision = 9;
    Scale = 0;
    return;
  }
  NextCheckSy(sy::IntegerValue);
  Precision = IntVal;
  NextSy();
  if (Sy == sy::Comma) {
    NextCheckSy(sy::IntegerValue);
    Scale = IntVal;
    NextSy();
  }
  AcceptSy(sy::RParen);
}

// Only identifier symbols match, ignoring case, so a word with its own reserved symbol never
// matches.
bool TCustomParser::IsWord(const std::string &aWord) const {
  return Sy == sy::Ident && EqualsNoCase(Ident, aWord);
}

void TCustomParser::ExpectWord(const std::string &aWord) {
  if (!IsWord(aWord))
    ErrMsg("Must be: " + UpperAscii(aWord));
}

std::string TCustomParser::GetScriptInfo() const {
  // The column of `ch`, the character the scanner stands on, as the message log has it.
  return "\r\nScript: " + fScriptFileName + " Line:" + std::to_string(Line) +
         " Pos:" + std::to_string(PosX()) + "\r\n";
}

// Only the first error of a run is shown through DoErrorMessage, but every error is recorded with
// its position; SelectStatement checks that record.
void TCustomParser::ErrMsg(const std::string &msg) {
  if (!fMsgMngr->IsErr())
    DoErrorMessage(msg + GetScriptInfo());
  fMsgMngr->AddScriptMsg(msg, fScriptFileName, PosX(), PosY(), mt_Err);
}

// Warnings are recorded only and never shown.
void TCustomParser::WrnMsg(const std::string &WrnStr) {
  fMsgMngr->AddScriptMsg(WrnStr, fScriptFileName, PosX(), PosY(), mt_Wrn);
}

// =======================================================================================
// Events

void TCustomParser::DoProgressUpdate() {
  // The parser's own handler comes first; otherwise the reporting extractor's handler is used.
  if (!fUpdateProgress)
    return;
  if (OnProgressUpdate) {
    OnProgressUpdate(this, Line, fLinesCount);
  } else if (TCustomExtract *extractor = ReportingExtractor();
             extractor != nullptr && extractor->OnProgressUpdate()) {
    extractor->OnProgressUpdate()(extractor, Line, fLinesCount);
  }
}

// Falls back to the constructor's extractor first, then to the reporting one.
void TCustomParser::DoLogNextLine(const std::string &aText) {
  if (OnLogNextLine) {
    OnLogNextLine(this, aText);
  } else if (TCustomExtract *extractor = fExtractor ? fExtractor : ReportingExtractor();
             extractor != nullptr && extractor->OnLogNextLine()) {
    extractor->OnLogNextLine()(extractor, aText);
  }
}

// Without a handler, the error is shown in a message box.
void TCustomParser::DoErrorMessage(const std::string &aText) {
  if (OnErrorMessage)
    OnErrorMessage(this, aText);
  else
    ShowMessageBox("Error: " + aText);
}

void TCustomParser::DoDebugMessage(const std::string &aText) {
  if (OnDebugMessage)
    OnDebugMessage(this, aText);
}

void TCustomParser::DoAddStatement(const std::string &aText, TStatType aTyp,
                                   const std::string &aObjName, TDbObject aObjType,
                                   TDbOperation aOperation, const std::string &aOwnName,
                                   TObject *&Statement) {
  if (OnAddStatement)
    OnAddStatement(this, aText, aTyp, aObjName, aObjType, aOperation, aOwnName, Statement);
}

void TCustomParser::AddSourceStatement(TStatType aTyp, const std::string &aObjName,
                                       TDbObject aObjType, TDbOperation aOperation,
                                       const std::string &aOwnName, TObject *&Statement) {
  // Statement stays null when no handler is set. The text runs from StBegPos up to the start of
  // the current symbol, trimmed.
  Statement = nullptr;
  if (!OnAddStatement)
    return;
  const std::string text = TrimBlanks(BufCopy(StBegPos, SyBegPos - StBegPos));
  DoAddStatement(text, aTyp, aObjName, aObjType, aOperation, aOwnName, Statement);
}

// Hands the object to the extractor if there is one, otherwise to Objs. With neither, it is freed
// when FreeNotAdded is set. Returns what the receiver returns, or nullptr.
TDbObj *TCustomParser::AddObj(std::unique_ptr<TDbObj> &aObj, bool FreeNotAdded) {
  if (!aObj)
    return nullptr;
  if (fExtractor != nullptr)
    return fExtractor->AddObj(std::move(aObj));
  if (Objs != nullptr)
    return Objs->AddObj(aObj, FreeNotAdded);
  if (FreeNotAdded)
    aObj.reset();
  return nullptr;
}

// =======================================================================================
// Whole texts

void TCustomParser::ParseText() {
  // Reads symbols until the end of text, using NextSy as it is defined for the parser.
  do
    NextSy();
  while (Sy != sy::EOFSy);
}

// Joins the lines with CR LF, then normalises any breaks inside the lines the same way. The line
// count feeds the progress reports.
void TCustomParser::ParseScript(const TStringList &aScript, TCustomObjs *aObjs) {
  Objs = aObjs;
  std::string text;
  for (size_t i = 0; i < aScript.size(); ++i) {
    if (i > 0)
      text += "\r\n";
    text += aScript[i];
  }
  SetParseText(CrLfBreaks(text));
  fLinesCount = static_cast<std::int32_t>(aScript.size());
  DoProgressUpdate();
  DoLogNextLine("Parse Script: " + fScriptFileName);
  ParseText();
  FreeStream();
}

// Decodes the file bytes into UTF-8 text, converting breaks to CR LF for stream buffers. The line
// count is the number of LF bytes, kept across SetParseText. Both buffers are released afterwards.
void TCustomParser::ParseFile(const std::string &aFileName, TCustomObjs *aObjs) {
  Objs = aObjs;
  FreeStream();
  fStringBuffer.clear();
  fLinesCount = 0;
  std::string text = FileBytesAsText(ReadWholeFile(aFileName));
  // A string keeps the file's line breaks; a stream gets CR LF throughout.
  if (fParseBuffer != pb_String)
    text = CrLfBreaks(text);
  fLinesCount = static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n'));
  const std::int32_t linesCount = fLinesCount;
  SetParseText(text);
  fLinesCount = linesCount;
  DoProgressUpdate();
  DoLogNextLine("Parse file: " + aFileName);
  ParseText();
  FreeStream();
  fStringBuffer.clear();
}

// =======================================================================================
// TCustomSQLParser

TCustomSQLParser::TCustomSQLParser(TCustomExtract *aExtractor)
    : TCustomParser(aExtractor), fConnectionOptions(std::make_unique<TConnectionOptions>()) {}

TCustomSQLParser::~TCustomSQLParser() = default;

bool TCustomSQLParser::AtCommentStart() {
  return (ch == '-' && PeekCh() == '-') || (ch == '/' && PeekCh() == '*');
}

// Comments count as space, so the loop in NextSy skips them together with blanks.
bool TCustomSQLParser::SkipSpaces() {
  if (AtCommentStart())
    return ReadComment();
  return TCustomParser::SkipSpaces();
}

bool TCustomSQLParser::ReadComment() {
  Comment.clear();
  if (ch == '/' && PeekCh() == '*') {
    NextCh();
    NextCh();
    // PostgreSQL nests block comments; other systems end at the first "*/".
    const bool nests = fDatabaseType == dbPostgreSQL;
    int depth = 1;
    while (!AtEnd()) {
      if (ch == '*' && PeekCh() == '/') {
        if (--depth == 0) {
          NextCh();
          NextCh();
          break;
        }
        Comment += "*/";
        NextCh();
        NextCh();
        continue;
      }
      if (nests && ch == '/' && PeekCh() == '*') {
        ++depth;
        Comment += "/*";
        NextCh();
        NextCh();
        continue;
      }
      Comment += ch;
      NextCh();
    }
  } else if (ch == '-' && PeekCh() == '-') {
    NextCh();
    NextCh();
    // A line comment stops at the LF, which stays current and is skipped as a blank.
    while (!AtEnd() && ch != '\n') {
      Comment += ch;
      NextCh();
    }
  } else {
    return false;
  }
  if (InSet(DebugLogOptions, dlComment))
    DoLogNextLine("Comment: " + Comment);
  return true;
}

// Tries the terminator first, so it wins over any operator that begins the same way. Then it tries
// "||", then, for PostgreSQL only, E'...' and dollar quotes; anything else goes to the base
// scanner.
void TCustomSQLParser::ScanSymbol() {
  SyBegPos = ix - 1;
  if (ScanTerminator())
    return;
  if (ch == '|' && PeekCh() == '|') {
    Sy = sy::Concat;
    NextCh();
    NextCh();
    return;
  }
  if (fDatabaseType == dbPostgreSQL) {
    // PostgreSQL's own string forms: E'...' with backslash escapes, and dollar quotes.
    if ((ch == 'E' || ch == 'e') && PeekCh() == '\'') {
      NextCh();
      Sy = sy::StringValue;
      StrQuoteCh = '\'';
      StrVal = ReadEscapeString();
      return;
    }
    if (ch == '$' && ReadDollarString())
      return;
  }
  TCustomParser::ScanSymbol();
}

// Always reads at least one symbol, and stops at a member of the set or at the end of text.
TSymbol TCustomSQLParser::SkipToSy(const TSymbolSet &aSet) {
  do
    NextSy();
  while (!aSet.test(Sy) && Sy != sy::EOFSy);
  return Sy;
}

// Returns the text from `position` up to the start of the current symbol, trimmed.
std::string TCustomSQLParser::SourceFrom(std::int64_t position) {
  return TrimBlanks(BufCopy(position, SyBegPos - position));
}

void TCustomSQLParser::ParseScript(const TStringList &aScript, TCustomObjs *aObjs) {
  TCustomParser::ParseScript(aScript, aObjs);
  // Once the script has been read, the connection options found in it are copied into the object
  // store.
  if (Objs != nullptr)
    Objs->ConnectionOptions().Assign(*fConnectionOptions);
}

// Saves only the scanner's position fields. A stream buffer re-seeks in CharAt when `ix` jumps, so
// restoring `ix` is enough to read on from there.
void TCustomSQLParser::SaveScanState(TSelectContext &aCtx) const {
  aCtx.SaveLine = Line;
  aCtx.SaveChPos = ChPos;
  aCtx.SaveIx = ix;
  aCtx.SaveCh = ch;
  aCtx.SaveSy = Sy;
  aCtx.SaveSyBegPos = SyBegPos;
  aCtx.SaveIdent = Ident;
}

void TCustomSQLParser::RestoreScanState(const TSelectContext &aCtx) {
  Line = aCtx.SaveLine;
  ChPos = aCtx.SaveChPos;
  ix = aCtx.SaveIx;
  ch = aCtx.SaveCh;
  Sy = aCtx.SaveSy;
  SyBegPos = aCtx.SaveSyBegPos;
  Ident = aCtx.SaveIdent;
  // The cached symbol name is set to match the restored symbol.
  SyResWord = SymbolName(Sy);
}

TSelectContext &TCustomSQLParser::PushSelectContext() {
  // Each context lives in its own allocation, so the reference SelectStatement keeps stays valid
  // while nested selects push more contexts.
  SelectCtx.push_back(std::make_unique<TSelectContext>());
  return *SelectCtx.back();
}

void TCustomSQLParser::PopSelectContext() {
  if (!SelectCtx.empty())
    SelectCtx.pop_back();
}

// Marks the FROM list as read and replays the queued references, which can now resolve. The queue
// is moved out before the replay, and each reference is linked again from scratch.
void TCustomSQLParser::FromListRead() {
  if (SelectCtx.empty())
    return;
  TSelectContext &ctx = *SelectCtx.back();
  ctx.FromRead = true;
  std::vector<TPendingColumnRef> pending = std::move(ctx.Pending);
  ctx.Pending.clear();
  for (const TPendingColumnRef &ref : pending)
    LinkSelectField(ref.Obj, ref.Table, ref.Field);
}

// Returns the innermost enclosing context, not the current one, whose FROM list is still unread.
// With three contexts, it checks index 1 and then index 0.
TSelectContext *TCustomSQLParser::OuterContextAwaitingFrom() const {
  for (size_t i = SelectCtx.size(); i-- > 1;)
    if (!SelectCtx[i - 1]->FromRead)
      return SelectCtx[i - 1].get();
  return nullptr;
}

// Copies characters until a terminator starts right after `ch`. The text ends before the
// terminator, and `ch` is left on its first character. A term must be upper case to match, since
// the text is upper-cased for the comparison.
std::string TCustomSQLParser::ExtractToTerm(const TStringList &aTerms) {
  std::string text;
  auto terminatorAt = [&](std::int64_t pos) {
    for (const std::string &term : aTerms) {
      if (term.empty())
        continue;
      bool match = true;
      for (size_t i = 0; i < term.size() && match; ++i)
        match = UpperAscii(CharAt(pos + static_cast<std::int64_t>(i))) == term[i];
      if (!match)
        continue;
      // A line starting with "/*" opens a comment; it does not end the text.
      if (term == "\r\n/" && CharAt(pos + 3) == '*')
        continue;
      return true;
    }
    return false;
  };
  while (!AtEnd()) {
    text += ch;
    const bool ends = terminatorAt(ix);
    NextCh();
    if (ends)
      break;
  }
  return text;
}

// =======================================================================================
// Linking

void TCustomSQLParser::LinkDependObj(TDbObj *aObj, TDbObj *aTarget, const std::string &aField) {
  if (aObj == nullptr || aTarget == nullptr || Objs == nullptr)
    return;
  Objs->LinkDepend(aObj, aTarget, aField);
  if (aObj->Is(TDbObjClass::Viw) && aTarget->Is(TDbObjClass::Tbl) && !aField.empty()) {
    for (TDbObj *column : aTarget->GetFieldObjs()) {
      const std::string domainName = column->GetDomainName();
      if (domainName.empty())
        continue;
      if (TDbObj *domain = Objs->Dmn.Find(domainName))
        Objs->LinkDepend(aObj, domain, "");
    }
  }
}

// Finds the name in the kinds given: first among tables, views, procedures, triggers, generators,
// indexes, exceptions and domains, where the first hit wins; then among functions, rules and
// defaults, where a hit replaces the earlier one. An object whose own kind and name match is not
// looked up under its own kind, so a view never links to itself.
void TCustomSQLParser::LinkDepend(TDbObj *aObj, const std::string &aName, TDbObjectSet aKinds) {
  if (Objs == nullptr || aObj == nullptr)
    return;
  if (InSet(aKinds, aObj->ObjType()) && aObj->ObjName() == aName)
    aKinds.Exclude(aObj->ObjType());
  struct TKindList {
    TDbObject kind;
    TObjList *list;
  };
  const TKindList firstHit[] = {{dboTable, &Objs->Tbl},     {dboView, &Objs->Viw},
                                {dboProcedure, &Objs->Prc}, {dboTrigger, &Objs->Trg},
                                {dboGenerator, &Objs->Gnr}, {dboIndex, &Objs->Idx},
                                {dboException, &Objs->Exc}, {dboDomain, &Objs->Dmn}};
  TDbObj *found = nullptr;
  for (const TKindList &k : firstHit) {
    if (InSet(aKinds, k.kind) && (found = k.list->Find(aName)) != nullptr)
      break;
  }
  const TKindList laterHit[] = {
      {dboFunction, &Objs->Udf}, {dboRule, &Objs->Rul}, {dboDefault, &Objs->Def}};
  for (const TKindList &k : laterHit) {
    if (!InSet(aKinds, k.kind))
      continue;
    if (TDbObj *hit = k.list->Find(aName))
      found = hit;
  }
  // Also under its full key an object never depends on itself.
  if (found != nullptr && found != aObj)
    LinkDependObj(aObj, found, "");
}

// Looks in tables, then views, then procedures; an empty key finds nothing.
TDbObj *TCustomSQLParser::FindSelectable(const std::string &aKey) const {
  if (Objs == nullptr || aKey.empty())
    return nullptr;
  if (TDbObj *found = Objs->Tbl.Find(aKey))
    return found;
  if (TDbObj *found = Objs->Viw.Find(aKey))
    return found;
  return Objs->Prc.Find(aKey);
}

void TCustomSQLParser::LinkSelectable(TDbObj *aObj, const std::string &aKey) {
  if (TDbObj *found = FindSelectable(aKey))
    LinkDependObj(aObj, found, "");
}

// Searches every context from the innermost outwards, trying the aliases first and then the
// registered keys. Since later matches overwrite earlier ones, the outermost match wins. Returns
// an empty string when no context knows the name.
std::string TCustomSQLParser::ResolveAlias(const std::string &aTable) const {
  std::string resolved;
  for (auto it = SelectCtx.rbegin(); it != SelectCtx.rend(); ++it) {
    const TSelectContext &ctx = **it;
    auto at = std::find(ctx.SelectAliases.begin(), ctx.SelectAliases.end(), aTable);
    size_t pos = static_cast<size_t>(at - ctx.SelectAliases.begin());
    if (at == ctx.SelectAliases.end()) {
      auto byName = std::find(ctx.SelectTables.begin(), ctx.SelectTables.end(), aTable);
      pos = static_cast<size_t>(byName - ctx.SelectTables.begin());
    }
    if (pos < ctx.SelectTables.size())
      resolved = ctx.SelectTables[pos]; // an outer match replaces an inner one
  }
  return resolved;
}

// Links a column reference. Outside any select, or in a select whose FROM list was read but is
// empty, the name may be a generator unless it is a local variable. Before the FROM list is read,
// the reference waits in the context. "*" links to the relation of its alias, or to every relation
// in the FROM list. A qualified name goes through ResolveAlias; an unqualified one goes to the
// innermost relation that has the field.
void TCustomSQLParser::LinkSelectField(TDbObj *aObj, const std::string &aTable,
                                       const std::string &aField) {
  if (Objs == nullptr)
    return;
  TSelectContext *ctx = SelectCtx.empty() ? nullptr : SelectCtx.back().get();
  if (ctx == nullptr || (ctx->FromRead && ctx->SelectTables.empty())) {
    if (std::find(LocalVariables.begin(), LocalVariables.end(), aField) == LocalVariables.end())
      LinkDepend(aObj, aField, TDbObjectSet{dboGenerator});
    return;
  }
  if (aField.empty())
    return;
  if (!ctx->FromRead) {
    ctx->Pending.push_back({aObj, aTable, aField});
    return;
  }
  // A name that no known FROM list explains may belong to an outer query whose FROM list
  // comes later (a subquery in a select list): it waits there.
  auto deferToOuter = [&]() {
    if (TSelectContext *outer = OuterContextAwaitingFrom()) {
      outer->Pending.push_back({aObj, aTable, aField});
      return true;
    }
    return false;
  };
  if (aField == "*") {
    if (!aTable.empty()) {
      const std::string resolved = ResolveAlias(aTable);
      if (resolved.empty() && deferToOuter())
        return;
      LinkSelectable(aObj, resolved);
    } else {
      for (const std::string &name : ctx->SelectTables)
        LinkSelectable(aObj, name);
    }
    return;
  }
  if (!aTable.empty()) {
    const std::string resolved = ResolveAlias(aTable);
    if (resolved.empty() && deferToOuter())
      return;
    if (TDbObj *found = FindSelectable(resolved))
      LinkDependObj(aObj, found, aField);
    return;
  }
  // Contexts are searched innermost first; within one context, the last relation that has the
  // field, or a parameter of that name for a procedure, wins.
  for (auto it = SelectCtx.rbegin(); it != SelectCtx.rend(); ++it) {
    TDbObj *owner = nullptr;
    for (const std::string &name : (*it)->SelectTables) {
      TDbObj *found = FindSelectable(name);
      if (found == nullptr)
        continue;
      bool hasField = false;
      if (found->Is(TDbObjClass::Prc)) {
        for (TDbObj *param : found->GetParamObjs())
          hasField = hasField || EqualsNoCase(param->ObjName(), aField);
      } else {
        hasField = found->FindFieldObj(aField) != nullptr;
      }
      if (hasField)
        owner = found; // the last one that has it
    }
    if (owner != nullptr) {
      LinkDependObj(aObj, owner, aField);
      return;
    }
  }
  // A name that is still unresolved goes to an outer select awaiting its FROM list; with none, it
  // is dropped.
  deferToOuter();
}

// Only PostgreSQL keys carry the schema, as "schema.table".
std::string TCustomSQLParser::TableKey(const std::string &aSchema, const std::string &aTable) const {
  return fDatabaseType == dbPostgreSQL && !aSchema.empty() ? aSchema + "." + aTable : aTable;
}

// Always links to the table itself, and adds a column link for each listed field that the table
// has.
void TCustomSQLParser::LinkToTableColumns(TDbObj *aObj, TDbObj *aTable, const TStringList &aFields) {
  if (aTable == nullptr)
    return;
  LinkDependObj(aObj, aTable, "");
  for (const std::string &field : aFields)
    if (aTable->FindFieldObj(field) != nullptr)
      LinkDependObj(aObj, aTable, field);
}

// A pass after parsing. It sorts the grants, then links indexes and constraints to their tables
// and columns. Foreign keys are linked to the referenced table, using their own schema when none
// is given, and to the matching primary or unique key. Grants are linked to their object and
// grantee, and users to their logins.
void TCustomSQLParser::Link_Depend() {
  if (Objs == nullptr)
    return;
  Objs->SortGrants();

  for (TDbObj *index : Objs->Idx)
    LinkToTableColumns(index, Objs->Tbl.Find(TableKey(index->Schema(), index->GetTblName())),
                       index->GetFieldNames());

  for (TDbObj *constraint : Objs->Ctr) {
    LinkToTableColumns(constraint,
                       Objs->Tbl.Find(TableKey(constraint->Schema(), constraint->GetTblName())),
                       constraint->GetFieldNames());
    if (constraint->GetConstraintKind() != coForeignKey)
      continue;
    const std::string refSchema =
        constraint->GetRefSchema().empty() ? constraint->Schema() : constraint->GetRefSchema();
    LinkToTableColumns(constraint, Objs->Tbl.Find(TableKey(refSchema, constraint->GetRefTblName())),
                       constraint->GetRefFieldNames());
  }

  // A foreign key also rests on the key it references.
  for (TDbObj *foreign : Objs->Ctr) {
    if (foreign->GetConstraintKind() != coForeignKey)
      continue;
    const TStringList refFields = foreign->GetRefFieldNames();
    for (TDbObj *key : Objs->Ctr) {
      const TCmpObjType kind = key->GetConstraintKind();
      // A key matches when it is on the referenced table name with the same field list, in the
      // same order.
      if ((kind == coPrimaryKey || kind == coUnique) &&
          key->GetTblName() == foreign->GetRefTblName() && key->GetFieldNames() == refFields)
        LinkDependObj(foreign, key, "");
    }
  }

  // Roles, users and logins can only be looked up through a TObjs; with another store, those links
  // are not made.
  auto *objs = dynamic_cast<TObjs *>(Objs);
  auto grantTarget = [&](TDbObject kind, const std::string &name) -> TDbObj * {
    switch (kind) {
    case dboTable: return Objs->Tbl.Find(name);
    case dboProcedure: return Objs->Prc.Find(name);
    case dboTrigger: return Objs->Trg.Find(name);
    case dboView: return Objs->Viw.Find(name);
    case dboRole: return objs ? objs->GetRole(name) : nullptr;
    case dboUser: return objs ? objs->GetUser(name) : nullptr;
    default: return nullptr;
    }
  };
  for (TDbObj *grant : Objs->Gnt) {
    TGrantFields *fields = grant->GetGrantFields();
    if (fields == nullptr)
      continue;
    LinkDependObj(grant, grantTarget(grant->GetGntObjType(), fields->GntObjName), "");
    // A grantee is a role or user, or for some systems a routine, trigger or view.
    if (grant->GetGntUserType() != dboTable)
      LinkDependObj(grant, grantTarget(grant->GetGntUserType(), fields->User), "");
  }

  // Only roles of user type are linked, each to the login named by its login name.
  if (objs != nullptr)
    for (TDbObj *role : Objs->Rol)
      if (role->GetUserType() == usrUsr)
        LinkDependObj(role, objs->GetLogin(role->GetLoginName()), "");
}

} // namespace vex
