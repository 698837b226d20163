#pragma once
// The hand-written scanner and the shared parsing machinery of the SQL parsers.
//
// TCustomParser reads a text one character at a time and turns it into symbols
// (identifiers, reserved words, numbers, strings, operators, the statement terminator),
// reports syntax errors with their line and column, and hands parsed objects to a
// collection or an extractor. TCustomSQLParser adds SQL comments, the terminator symbol,
// the stack of SELECT contexts used to resolve column references, and the linking of the
// dependencies recorded while a script was parsed. A dialect parser derives from
// TCustomSQLParser and runs its grammar from ParseText.
//
// The text is UTF-8 and is scanned byte by byte: every ASCII character is one `ch`, and
// the bytes of a multi-byte character only ever appear inside strings, comments and
// quoted identifiers (or in an error message). Columns count characters, not bytes, so
// that a position in a message matches what an editor shows.

#include "schema/vexClasses.h"
#include "schema/vexComponent.h"
#include "schema/vexMsgMngr.h"
#include "schema/vexTextHelpers.h"
#include "schema/vexTypes.h"

#include <bitset>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace vex {

class TCustomExtract;

// Text helpers the parsers share.
namespace parsertext {
using vex::TrimBlanks;
using vex::UpperAscii;
// Every line break (CR LF, lone LF, lone CR) made CR LF.
std::string CrLfBreaks(const std::string &text);
} // namespace parsertext

enum TDebugLogOption : std::uint8_t {
  dlSymbol = 0,  // log every symbol
  dlComment = 1, // log every comment
  dlExpr = 2,    // log every parenthesised expression read as text
};
using TDebugLogOptions = TSet<TDebugLogOption, std::uint8_t>;

// How a buffered stream holds the text. The library's text is UTF-8 throughout, so every
// stream holds UTF-8 bytes; the setting is kept for callers that name it.
enum TScriptCodingType : std::uint8_t { sc_Ansi = 0, sc_Unicode = 1, scUtf8 = 2 };

// Where the text being parsed is held.
enum TParseBufferType : std::uint8_t {
  pb_String = 0, // in a string
  pb_Memory = 1, // in a memory stream
  pb_File = 2,   // in a temporary file (large scripts)
};

// Symbol codes. 0 to 29 are the base symbols; reserved words get codes from 30 up.
using TSymbol = std::uint8_t;
namespace sy {
constexpr TSymbol EOFSy = 0, Ident = 1, FloatValue = 2, StringValue = 3, IntegerValue = 4,
                  LParen = 5, RParen = 6, Comma = 7, Minus = 8, Plus = 9, Star = 10, Slash = 11,
                  Terminator = 12, Semicolon = 13, Equal = 14, Dot = 15, Colon = 16, Concat = 17,
                  Less = 18, Greater = 19, LessEqual = 20, GreaterEqual = 21, NotEqual = 22,
                  DoubleEqual = 23, LBracket = 24, RBracket = 25, At = 26, Backslash = 27,
                  Percent = 28, Ampersand = 29;
constexpr TSymbol FirstResWord = 30;
} // namespace sy

// A set of symbol codes (SkipToSy).
using TSymbolSet = std::bitset<256>;
TSymbolSet SymbolSet(std::initializer_list<TSymbol> codes);

// A set of object kinds (LinkDepend).
using TDbObjectSet = TSet<TDbObject, std::uint64_t>;

// ---------------------------------------------------------------------------------------
// TResWordList: words with their symbol codes, sorted without regard to case; adding a
// word that is present (in any case) keeps the entry that is there.

class TResWordList {
public:
  // Adds the word with its code; returns its index in sorted order.
  int AddResWord(const std::string &aResWord, TSymbol sy);
  // The code of the word (any case); 0 when it is not listed.
  TSymbol GetSymbolByWord(const std::string &aWord) const;
  // The word of the last entry, in sorted order, that carries the code; "<???>" for none.
  const std::string &GetWordBySymbol(TSymbol aSy) const;
  void Clear();

  int Count() const { return static_cast<int>(fEntries.size()); }
  const std::string &Strings(int i) const { return fEntries.at(static_cast<size_t>(i)).Word; }
  TSymbol Symbols(int i) const { return fEntries.at(static_cast<size_t>(i)).Sy; }

private:
  struct TEntry {
    std::string Word;
    TSymbol Sy;
  };
  // Position of the first entry not less than AWORD (case-insensitive).
  size_t LowerBound(const std::string &aWord) const;
  void RebuildNames() const;

  std::vector<TEntry> fEntries;
  // Display name per code, rebuilt after a change: the scanner asks for it per symbol.
  mutable std::vector<std::string> fNameOfSy;
  mutable bool fNamesValid = false;
};

// ---------------------------------------------------------------------------------------
// TSelectContext: the saved scanner state and the FROM list of one SELECT being parsed.
//
// A select list comes before the FROM list it refers to. The parser reads a query once:
// column references met before the FROM list is known wait in the context and are linked
// when it is (FromListRead).

// A column reference that waits for its FROM list.
struct TPendingColumnRef {
  TDbObj *Obj = nullptr;
  std::string Table;
  std::string Field;
};

class TSelectContext : public TObject {
public:
  std::int32_t SaveLine = 0;
  std::int32_t SaveChPos = 0;
  char SaveCh = 0;
  std::int64_t SaveIx = 0;
  TSymbol SaveSy = 0;
  std::int64_t SaveSyBegPos = 0;
  std::string SaveIdent;
  TStringList SelectTables;  // tables, views or routines of the FROM list
  TStringList SelectAliases; // their aliases, position for position
  bool FromRead = false;     // the FROM list is known
  std::vector<TPendingColumnRef> Pending; // references read before the FROM list
};

// ---------------------------------------------------------------------------------------
// TCustomParser

class TCustomParser : public TObject {
public:
  explicit TCustomParser(TCustomExtract *aExtractor = nullptr);
  ~TCustomParser() override;
  TCustomParser(const TCustomParser &) = delete;
  TCustomParser &operator=(const TCustomParser &) = delete;

  virtual std::string ClassName() const { return "TCustomParser"; }

  // Call once after construction: registers the words of the most derived class (a
  // constructor cannot reach the overrides of a class still being built). Create() does it.
  void Init();
  template <typename T, typename... Args>
  static std::unique_ptr<T> Create(Args &&...args) {
    auto parser = std::make_unique<T>(std::forward<Args>(args)...);
    parser->Init();
    return parser;
  }

  // --- Virtual operations, in slot order -------------------------------------------------
  virtual void SetDatabaseType(TDatabaseType aValue);
  virtual bool ScanTerminator();
  virtual void DoProgressUpdate();
  virtual void DoLogNextLine(const std::string &aText);
  virtual void DoErrorMessage(const std::string &aText);
  virtual void DoDebugMessage(const std::string &aText);
  virtual void DoAddStatement(const std::string &aText, TStatType aTyp,
                              const std::string &aObjName, TDbObject aObjType,
                              TDbOperation aOperation, const std::string &aOwnName,
                              TObject *&Statement);
  // Offers the text of the current statement (StBegPos up to the current symbol).
  virtual void AddSourceStatement(TStatType aTyp, const std::string &aObjName, TDbObject aObjType,
                                  TDbOperation aOperation, const std::string &aOwnName,
                                  TObject *&Statement);
  virtual std::string SymbolName(TSymbol aSy) const;
  // Through the extractor (acceptance test) when there is one, else into the collection.
  // Returns the object when it was added; a refused object is freed when FreeNotAdded,
  // otherwise it stays in AOBJ.
  virtual TDbObj *AddObj(std::unique_ptr<TDbObj> &aObj, bool FreeNotAdded);
  virtual void CheckSy(TSymbol aSy);
  virtual void AcceptSy(TSymbol aSy);
  virtual void NextCheckSy(TSymbol aSy);
  // Reads an optional "(precision [, scale])"; without one the precision is 9, scale 0.
  virtual void ParsePrecision(std::int32_t &Precision, std::int32_t &Scale);
  virtual char NextCh();
  virtual char PeekCh();
  virtual char PeekCh2();
  virtual std::int32_t ReadNumber();
  virtual std::string ReadString();
  virtual void NextSy();
  virtual void ReadIdent();
  virtual std::string ReadExpr();
  virtual void SkipToEOL();
  virtual void ScanSymbol();
  virtual void SkipBlanks();
  virtual void AfterSymbol() {}
  virtual bool SkipSpaces();
  virtual void InitResWords();
  virtual bool IsWord(const std::string &aWord) const;
  virtual void ExpectWord(const std::string &aWord);
  virtual void ParseScript(const TStringList &aScript, TCustomObjs *aObjs);
  virtual void ParseFile(const std::string &aFileName, TCustomObjs *aObjs);
  virtual void ParseText();
  virtual void ErrMsg(const std::string &msg);
  virtual std::string GetScriptInfo() const;
  virtual TSymbol FindResWord() const;
  virtual std::string GenTerm() const { return ";"; }
  virtual std::string GenComment(const std::string &aComment) const {
    return "/* " + aComment + " */";
  }
  virtual void Link_Depend() {}

  // --- Non-virtual -----------------------------------------------------------------------
  void WrnMsg(const std::string &WrnStr);
  void SetTerm(const std::string &aTerm);
  // Makes TEXT the text to parse and reads its first character.
  void SetParseText(const std::string &text);
  // COUNT characters of the text from POSITION (from 1); clipped to the text.
  std::string BufCopy(std::int64_t position, std::int64_t count);
  std::int64_t BufLength() const;
  // True when the whole text has been read.
  bool AtEnd() const { return ch == 0 && ix > BufLength(); }

  // --- Properties ------------------------------------------------------------------------
  TCustomExtract *Extractor() const { return fExtractor; }
  TDatabaseType DatabaseType() const { return fDatabaseType; }
  TMsgManager *MsgManager() const { return fMsgMngr.get(); }
  TResWordList &ResWordList() { return *fResWordList; }
  const std::string &TermStr() const { return fTermStr; }
  bool UpdateProgress() const { return fUpdateProgress; }
  void SetUpdateProgress(bool aValue) { fUpdateProgress = aValue; }
  TParseBufferType ParseBuffer() const { return fParseBuffer; }
  void SetParseBuffer(TParseBufferType aValue) { fParseBuffer = aValue; }
  TScriptCodingType ScriptCoding() const { return fScriptCoding; }
  void SetScriptCoding(TScriptCodingType aValue) { fScriptCoding = aValue; }
  const std::string &ScriptFileName() const { return fScriptFileName; }
  void SetScriptFileName(const std::string &aValue) { fScriptFileName = aValue; }
  // Column of `ch` (from 1) and its line.
  std::int32_t PosX() const { return ChPos - 1; }
  std::int32_t PosY() const { return Line; }
  // The name prefix of the collection's structure; empty without one.
  std::string db_prefix() const;

  TErrorMessageEvent OnErrorMessage;
  TLogNextLineEvent OnLogNextLine;
  TLogNextLineEvent OnDebugMessage;
  TProgressUpdateEvent OnProgressUpdate;
  TAddStatementEvent OnAddStatement;

  // --- Scanner state (read and driven by the dialect parsers) ----------------------------
  char ch = 0;                // current character; 0 at the end of the text
  std::int32_t fLinesCount = 0;
  std::int32_t Line = 1;      // line of `ch`, from 1
  std::int32_t ChPos = 1;     // column of the character after `ch`, from 1
  std::int64_t ix = 1;        // text position (byte, from 1) of the character after `ch`
  TSymbol Sy = 0;
  std::string SyResWord;      // display name of Sy
  std::int64_t SyBegPos = 0;  // text position of the current symbol's first character
  std::int64_t StBegPos = 0, StEndPos = 0; // current statement, set by the dialect parser
  std::string Ident;
  std::int32_t IntVal = 0;
  std::string StrVal;         // string value, or the text of the current number
  char StrQuoteCh = 0;
  double FloatVal = 0;
  TCustomObjs *Objs = nullptr; // receives objects and serves lookups; not owned
  std::bitset<256> IdentCharSet; // characters that continue an identifier
  TDebugLogOptions DebugLogOptions;

protected:
  // The character at text position POS (from 1); 0 outside the text.
  char CharAt(std::int64_t pos);
  // True when the text from `ch` on begins with S (exact).
  bool TextAtChStartsWith(const std::string &s);
  // Reads a string whose backslash sequences are escapes (PostgreSQL's E'...').
  std::string ReadEscapeString();
  // When `ch` opens a PostgreSQL dollar quote ($$ or $tag$), reads the string into
  // StrVal and returns true; otherwise reads nothing and returns false.
  bool ReadDollarString();
  // Frees the stream (and the temporary file behind it).
  void FreeStream();
  // Reads one character past `ch` after the error about it (a whole UTF-8 sequence).
  std::string CurrentCharText();
  // The extractor that hears progress and log lines when the parser has no handler.
  TCustomExtract *ReportingExtractor() const;

  TCustomExtract *fExtractor = nullptr;
  std::string fTermStr = ";";
  std::int32_t fTermStrLen = 1;
  TDatabaseType fDatabaseType = dbAbstract;
  TScriptCodingType fScriptCoding = sc_Unicode;
  TResWordList *aResWordList = nullptr; // second reference, checked at destruction
  bool fUpdateProgress = true;
  TParseBufferType fParseBuffer = pb_String;
  std::string fStringBuffer;
  std::unique_ptr<std::iostream> fStream;
  std::string fStreamFile;        // temporary file behind fStream; empty for memory
  std::int64_t fStreamSize = 0;
  std::int64_t fStreamPos = 0;    // offset of the byte the stream delivers next
  std::string fScriptFileName;
  std::unique_ptr<TMsgManager> fMsgMngr;
  std::unique_ptr<TResWordList> fResWordList;
  bool fInitialised = false;
};

// ---------------------------------------------------------------------------------------
// TCustomSQLParser

class TCustomSQLParser : public TCustomParser {
public:
  explicit TCustomSQLParser(TCustomExtract *aExtractor = nullptr);
  ~TCustomSQLParser() override;

  std::string ClassName() const override { return "TCustomSQLParser"; }

  void ScanSymbol() override;
  bool SkipSpaces() override;
  void ParseScript(const TStringList &aScript, TCustomObjs *aObjs) override;
  void Link_Depend() override;

  // --- Added virtual operations, in slot order -------------------------------------------
  virtual bool ReadComment();
  // NextSy until Sy is in the set or the text is finished; returns Sy.
  virtual TSymbol SkipToSy(const TSymbolSet &aSet);
  // The text from POSITION to just before the current symbol, trimmed.
  virtual std::string SourceFrom(std::int64_t position);
  virtual void LinkSelectField(TDbObj *aObj, const std::string &aTable, const std::string &aField);
  virtual std::string QuoteIdent(const std::string &aIdent) const { return aIdent; }
  virtual void ParseObjBody(TDbObj *aObj) {}
  virtual void ParseObjTxt(TDbObj *aObj) {}

  // --- Non-virtual -----------------------------------------------------------------------
  // Links AOBJ to the first object of that name among the kinds in AKINDS.
  void LinkDepend(TDbObj *aObj, const std::string &aName, TDbObjectSet aKinds);
  // Records that AOBJ uses ATARGET (AFIELD: the column of ATARGET, if any).
  void LinkDependObj(TDbObj *aObj, TDbObj *aTarget, const std::string &aField);
  void SaveScanState(TSelectContext &aCtx) const;
  void RestoreScanState(const TSelectContext &aCtx);
  // Reads up to the first of the terminators (upper case), which is left unread.
  std::string ExtractToTerm(const TStringList &aTerms);

  // The stack of SELECT contexts, innermost last.
  TSelectContext &PushSelectContext();
  void PopSelectContext();
  // The FROM list of the innermost context is complete: links what waited for it.
  void FromListRead();
  int SelectCtxSize() const { return static_cast<int>(SelectCtx.size()); }

  TConnectionOptions &ConnectionOptions() { return *fConnectionOptions; }

  std::string Comment; // text of the last comment read
  // Scratch column used while reading data types. The column class lives with the
  // comparer's kinds, so the dialect parser that reads types creates it.
  std::unique_ptr<TDbObj> TempVar;
  std::vector<std::unique_ptr<TSelectContext>> SelectCtx;
  TStringList LocalVariables; // local variables of the routine being parsed

protected:
  // Whether `ch` starts a comment ("--" or "/*").
  bool AtCommentStart();
  // The FROM name that ATABLE stands for in the open contexts; empty when none.
  std::string ResolveAlias(const std::string &aTable) const;
  // The innermost context below the innermost one whose FROM list is still to come; none
  // when every outer FROM list is known.
  TSelectContext *OuterContextAwaitingFrom() const;
  // Table, else view, else routine of that exact key; none when absent.
  TDbObj *FindSelectable(const std::string &aKey) const;
  void LinkSelectable(TDbObj *aObj, const std::string &aKey);
  // Table key of an index or constraint of SCHEMA.
  std::string TableKey(const std::string &aSchema, const std::string &aTable) const;
  void LinkToTableColumns(TDbObj *aObj, TDbObj *aTable, const TStringList &aFields);

  std::unique_ptr<TConnectionOptions> fConnectionOptions;
};

} // namespace vex
