/*
 * Keeps an owned, ordered list of script statements and raises the executor's events around them.
 * Statements enter through Add, or through AddDescription, which builds one from an object's
 * comment. In Add, NewStatement lets the OnStatementCreate handler supply the object, the
 * statement takes the current schema and step, and OnStatementAdd may refuse it. Accepted
 * statements advance Line and may mark the script as an update script. Loading reads a file
 * through the OnLoadScript handler or from disk, decodes disk bytes to UTF-8 and passes the lines
 * to LoadScript. Every error reported through DoErrorMessage is counted in fErrors, which
 * ExecuteScript resets.
 */
#include "schema/vexCustomSQLExec.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomSQLExec

TCustomSQLExec::TCustomSQLExec(TComponent *aOwner)
    : TComponent(aOwner), fMsgMngr(std::make_unique<TMsgManager>()) {}

// Clearing in the body frees every statement while the other members, such as the message manager
// and the event handlers, still exist.
TCustomSQLExec::~TCustomSQLExec() { StatSeq.clear(); }

void TCustomSQLExec::DoLogNextLine(const std::string &aText) {
  if (fOnLogNextLine)
    fOnLogNextLine(this, aText);
}

void TCustomSQLExec::DoProgressUpdate(int Value, int MaxValue) {
  if (fOnProgressUpdate)
    fOnProgressUpdate(this, Value, MaxValue);
}

// The message box is used only when no error handler is set; the count rises either way, so Errors
// reflects every reported error.
void TCustomSQLExec::DoErrorMessage(const std::string &aText) {
  if (fOnErrorMessage)
    fOnErrorMessage(this, aText);
  else
    ShowMessageBox(aText);
  ++fErrors;
}

void TCustomSQLExec::DoStatementAdd(TStatement *st, bool &Accept) {
  if (fOnStatementAdd)
    fOnStatementAdd(st, Accept);
}

void TCustomSQLExec::DoBeforeStatementExecute(int index) {
  if (fOnBeforeStatementExecute)
    fOnBeforeStatementExecute(this, index);
}

void TCustomSQLExec::DoAfterStatementExecute(int index) {
  if (fOnAfterStatementExecute)
    fOnAfterStatementExecute(this, index);
}

// The handler gets the first chance to fill the empty pointer; if it leaves it null, a plain
// TStatement of this executor is made, so the result is never null.
std::unique_ptr<TStatement> TCustomSQLExec::NewStatement() {
  std::unique_ptr<TStatement> statement;
  if (fOnStatementCreate)
    fOnStatementCreate(this, statement);
  if (!statement)
    statement = std::make_unique<TStatement>(this);
  return statement;
}

// The base version writes no search path, so callers must expect null.
std::unique_ptr<TStatement> TCustomSQLExec::NewSearchPathStatement(const std::string &) {
  return nullptr;
}

TStatement *TCustomSQLExec::Add(const std::string &aText, TStatType aTyp,
                                const std::string &aObjName, TDbObject aObjType,
                                TDbOperation aOperation, const std::string &aOwnName,
                                const std::string &aTerm) {
  // An empty comment is still accepted; any other empty text returns null and changes nothing, not
  // even Line.
  if (aText.empty() && aTyp != stComment)
    return nullptr;
  std::unique_ptr<TStatement> st = NewStatement();
  // Text holds the split lines, so Len below counts lines, not characters.
  st->Text = SplitScriptLines(aText);
  st->Typ = aTyp;
  st->ObjName = aObjName;
  st->OwnName = aOwnName;
  st->ObjType = aObjType;
  st->Operation = aOperation;
  // A statement supplied by OnStatementCreate may already carry a schema; only an empty one takes
  // the current schema.
  if (st->Shema.empty())
    st->Shema = fCurrentSchema;
  st->Step = fStep;
  st->Len = static_cast<std::int32_t>(st->Text.size());
  // An explicit terminator wins; a comment without one keeps whatever Term the new statement had,
  // and any other type gets its database type's terminator.
  if (!aTerm.empty())
    st->Term = aTerm;
  else if (aTyp != stComment)
    st->Term = StatementTerminator(fDatabaseType);
  // The handler sees the fully built statement; a refused one is destroyed when st leaves scope,
  // and Line and fIsUpdate stay untouched.
  bool accept = true;
  DoStatementAdd(st.get(), accept);
  if (!accept)
    return nullptr;
  // Example: statements of 3 and 1 lines leave Line at (3+1)+(1+1)=6.
  Line += st->Len + 1;
  // Once a statement of an update type is added, the flag stays set until Clear or
  // SetIsUpdateScript.
  if (InSet(UpdateStatTypes, aTyp))
    fIsUpdate = true;
  StatSeq.push_back(std::move(st));
  // The pointer stays owned by StatSeq and is invalid after Clear, after Delete of its index or
  // after SetStatement at its index.
  return StatSeq.back().get();
}

TStatement *TCustomSQLExec::AddDescription(TDbObj *dbObj) {
  if (dbObj == nullptr)
    return nullptr;
  std::string owner;
  // Only a field or parameter whose owner is a table, view or routine passes its owner's name on;
  // for every other object the owner stays empty.
  if (dbObj->ObjType() == dboField || dbObj->ObjType() == dboParam) {
    const TDbObj *ownerObj = dbObj->GetOwnObj();
    if (!dbObj->GetOwnName().empty() && ownerObj != nullptr &&
        (ownerObj->Is(TDbObjClass::Tbl) || ownerObj->Is(TDbObjClass::Viw) ||
         ownerObj->Is(TDbObjClass::Prc)))
      owner = dbObj->GetOwnName();
  }
  // Add returns null when DescriptionDef yields empty text, for example for an excluded object or
  // on a database other than PostgreSQL, because stDescription is not the comment type.
  TStatement *st = Add(dbObj->DescriptionDef(), stDescription, dbObj->ObjName(), dbObj->ObjType(),
                       odbDescription, owner, "");
  if (st != nullptr) {
    st->Description = dbObj->Description();
    // Obj links the statement back to the described object.
    st->Obj = dbObj;
  }
  return st;
}

void TCustomSQLExec::Clear() {
  StatSeq.clear();
  Line = 0;
  fIsUpdate = false;
}

// An index out of range is ignored; Line is not reduced for a removed statement.
void TCustomSQLExec::Delete(int index) {
  if (index < 0 || index >= StatementsCount())
    return;
  StatSeq.erase(StatSeq.begin() + index);
}

// The base version only resets the error count and reports success.
bool TCustomSQLExec::ExecuteScript() {
  fErrors = 0;
  return true;
}

// Compares by identity, in order; returns -1 when the statement is not held.
int TCustomSQLExec::IndexOf(const TStatement *st) const {
  for (size_t i = 0; i < StatSeq.size(); ++i)
    if (StatSeq[i].get() == st)
      return static_cast<int>(i);
  return -1;
}

void TCustomSQLExec::SelectAll(bool aSelect) {
  for (auto &st : StatSeq)
    st->Select = aSelect;
}

void TCustomSQLExec::DoMsgErr(const std::string &aText, TObject *aObj) {
  DoErrorMessage(aText);
  fMsgMngr->AddMsg(aText, mt_Err, aObj);
}

// Warnings go to the log line, never through DoErrorMessage, so they do not raise the error count.
void TCustomSQLExec::DoMsgWrn(const std::string &aText, TObject *aObj) {
  DoLogNextLine("Warning: " + aText);
  fMsgMngr->AddMsg(aText, mt_Wrn, aObj);
}

TStatement *TCustomSQLExec::GetStatement(int ix) const {
  if (ix < 0 || ix >= StatementsCount())
    return nullptr;
  return StatSeq[static_cast<size_t>(ix)].get();
}

// An index out of range is ignored, and the given statement is then freed together with the
// parameter.
void TCustomSQLExec::SetStatement(int ix, std::unique_ptr<TStatement> aStatement) {
  if (ix < 0 || ix >= StatementsCount())
    return;
  StatSeq[static_cast<size_t>(ix)] = std::move(aStatement);
}

// With an OnLoadScript handler, the handler fills the lines and they go to LoadScript without any
// decoding; the file name is recorded before the call.
void TCustomSQLExec::LoadFromFile(const std::string &aFileName) {
  if (fOnLoadScript) {
    fScriptFileName = aFileName;
    TStringList script;
    bool loaded = false;
    fOnLoadScript(this, aFileName, script, loaded);
    LoadScript(script);
    return;
  }
  // Cleared first so that a failed load leaves no name from an earlier file.
  fScriptFileName.clear();
  std::error_code ec;
  // u8path reads the name as UTF-8; the error_code overload turns a filesystem error into false
  // and the same not-found message instead of throwing.
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(aFileName), ec)) {
    DoErrorMessage("File not found: " + aFileName);
    return;
  }
  // Binary mode keeps byte-order marks and line endings intact for DecodeScriptBytes.
  std::ifstream in(std::filesystem::u8path(aFileName), std::ios::binary);
  if (!in) {
    DoErrorMessage("File not found: " + aFileName);
    return;
  }
  fScriptFileName = aFileName;
  LoadFromStream(&in);
}

namespace {

// Bytes in the named ICU charset to UTF-8.
std::string ToUTF8(const std::string &bytes, const char *charset) {
  // ICU converts the bytes with the named charset; this function reports no conversion status.
  const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), charset);
  std::string result;
  text.toUTF8String(result);
  return result;
}

bool IsValidUTF8(const std::string &bytes) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter *conv = ucnv_open("UTF-8", &status);
  // When the converter cannot be opened, the bytes are treated as UTF-8.
  if (U_FAILURE(status))
    return true;
  // The STOP callback makes a malformed sequence set a failure status instead of being
  // substituted.
  ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // UTF-8 never yields more UTF-16 units than it has bytes, so one unit per byte plus one leaves
  // room for the whole text and a terminator.
  std::vector<UChar> target(bytes.size() + 1);
  ucnv_toUChars(conv, target.data(), static_cast<int32_t>(target.size()), bytes.data(),
                static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(conv);
  // A not-terminated warning still means every byte converted.
  return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
}

// A script file's text as UTF-8: a byte-order mark decides, else UTF-8 when the bytes are
// valid UTF-8, else the Windows ANSI code page such files were written in.
std::string DecodeScriptBytes(const std::string &bytes) {
  // Compares as unsigned bytes so that marks above 0x7F match whatever the signedness of char.
  auto startsWith = [&bytes](std::initializer_list<unsigned char> bom) {
    return bytes.size() >= bom.size() &&
           std::equal(bom.begin(), bom.end(), bytes.begin(),
                      [](unsigned char b, char c) { return b == static_cast<unsigned char>(c); });
  };
  // Already UTF-8: only the 3 mark bytes are dropped.
  if (startsWith({0xEF, 0xBB, 0xBF}))
    return bytes.substr(3);
  if (startsWith({0xFF, 0xFE}))
    return ToUTF8(bytes.substr(2), "UTF-16LE");
  if (startsWith({0xFE, 0xFF}))
    return ToUTF8(bytes.substr(2), "UTF-16BE");
  // An empty file counts as valid UTF-8 and comes back empty.
  if (IsValidUTF8(bytes))
    return bytes;
  return ToUTF8(bytes, "windows-1252");
}

} // namespace

void TCustomSQLExec::LoadFromStream(std::istream *aStream) {
  TStringList script;
  if (aStream != nullptr) {
    // Reads everything from the stream's current position into one string, byte for byte.
    const std::string bytes((std::istreambuf_iterator<char>(*aStream)),
                            std::istreambuf_iterator<char>());
    script = SplitLines(DecodeScriptBytes(bytes));
  }
  LoadScript(script);
}

} // namespace vex
