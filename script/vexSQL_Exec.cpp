#include "script/vexSQL_Exec.h"

#include "schema/vexQuoting.h"
#include "schema/vexTextHelpers.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <utility>

namespace vex {

namespace {

const char *const CRLF = "\r\n";

// Strips blanks and control characters from both ends, the way script text is tidied
// before a terminator is put after it.
std::string TrimmedText(const TStatement &st) { return TrimControls(JoinLines(st.Text)); }

// The text a rendering shows: the statement's own, or the one that hides its secrets.
const TStringList &ShownLines(const TStatement &st) { return st.Secrets.empty() ? st.Text : st.ShownText; }
std::string ShownTrimmedText(const TStatement &st) { return TrimControls(JoinLines(ShownLines(st))); }

// Appends CHUNK to SLIST split at every CR LF. The piece after the last CR LF is a line
// too, so a chunk that ends in CR LF leaves an empty line: the blank line after a statement.
void EmitChunk(TStringList &sList, const std::string &chunk) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t pos = chunk.find(CRLF, start);
    if (pos == std::string::npos) {
      sList.push_back(chunk.substr(start));
      return;
    }
    sList.push_back(chunk.substr(start, pos - start));
    start = pos + 2;
  }
}

// The kind a statement is rendered as: a package creation reads like a routine.
TStatType RenderedKind(const TStatement &st) {
  if (st.Typ == stStatement && st.ObjType == dboPackage && st.Operation == odbCreate)
    return stProcedure;
  return st.Typ;
}

bool IsHexDigits(const std::string &text) {
  for (char ch : text) {
    const bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    if (!hex)
      return false;
  }
  return !text.empty();
}

// A blob reference names its bytes in the blob file: H, eight hex digits of the offset,
// "_", eight hex digits of the length (18 characters in all).
std::optional<std::pair<std::uint32_t, std::uint32_t>> ParseBlobReference(const std::string &name) {
  if (name.size() != 18 || (name[0] != 'H' && name[0] != 'h') || name[9] != '_')
    return std::nullopt;
  const std::string offset = name.substr(1, 8);
  const std::string length = name.substr(10, 8);
  if (!IsHexDigits(offset) || !IsHexDigits(length))
    return std::nullopt;
  return std::make_pair(static_cast<std::uint32_t>(std::stoul(offset, nullptr, 16)),
                        static_cast<std::uint32_t>(std::stoul(length, nullptr, 16)));
}

// Runs ACTION and reports what it raises through the executor's error path; false then.
template <typename Action>
bool Guarded(TSQLExec &exec, Action &&action) {
  try {
    return action();
  } catch (const std::exception &e) {
    exec.DoErrorMessage(e.what());
    return false;
  }
}

} // namespace

bool IsExecutableStatType(TStatType aTyp) { return UpdateStatTypes.Contains(aTyp); }

// ---------------------------------------------------------------------------------------
// Construction and wiring

TSQLExec::TSQLExec(TComponent *aOwner)
    : TCustomSQLExec(aOwner) {}

TSQLExec::~TSQLExec() {
  // The query names the connection; it goes before the notices of the base destructor.
  fQuery.reset();
  fStatement = nullptr;
}

void TSQLExec::Notification(TComponent *aComponent, TOperation Operation) {
  TCustomSQLExec::Notification(aComponent, Operation);
  if (Operation == opRemove && aComponent == fConnection)
    fConnection = nullptr;
}

void TSQLExec::SetVEXConnection(TVEXCustomConnection *Value) {
  SetReference(fConnection, Value);
}

std::string TSQLExec::QuoteName(const std::string &aIdent) const {
  return QuoteDBIdent(aIdent, fDatabaseType, fIBServerOptions->SQLServerVersion,
                      fIBServerOptions->SQLDialect);
}

// ---------------------------------------------------------------------------------------
// Collecting statements

namespace {

// COMMENT as one block comment that nothing inside can end or nest into: its own markers
// (when it has them) are taken off and the rest made safe, so a name in it stays text.
// A blank comment is a separator and stays as it is.
std::string SafeBlockComment(const std::string &comment) {
  std::string text = TrimControls(comment);
  if (text.empty())
    return comment;
  if (text.rfind("/*", 0) == 0)
    text.erase(0, 2);
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "*/") == 0)
    text.erase(text.size() - 2);
  return BlockComment(TrimControls(text));
}

} // namespace

TStatement *TSQLExec::AddComment(const std::string &Comment) {
  return Add(SafeBlockComment(Comment), stComment, "/*  */", dboUnknown, odbComment, std::string());
}

void TSQLExec::Add_Commit() {
  Add("COMMIT WORK;", st_Commit, "COMMIT WORK", dboUnknown, odbCommit, std::string());
}

void TSQLExec::AddReConnect() {
  // Only an InterBase script needs a reconnect statement (after a change of the SQL
  // dialect); that system is not served by this executor.
}

void TSQLExec::Clear() {
  ClearOptions();
  // The statements go away: no reference to one may outlive them.
  fStatement = nullptr;
  TCustomSQLExec::Clear();
}

// ---------------------------------------------------------------------------------------
// Script text

TStringList TSQLExec::ScriptChunks(const TStatement &st) const {
  const std::string trimmed = ShownTrimmedText(st);
  const std::string terminator = StatementTerminator(fDatabaseType);
  const TStatType kind = RenderedKind(st);

  // The ";" of a view stands on a line of its own: a view body may end in a comment.
  if (st.ObjType == dboView && kind != stProcedure && kind != stTrigger && kind != stDescription)
    return {trimmed, terminator};

  switch (kind) {
  case stConnect:
  case stCreateDb:
  case stSet:
  case stStatement:
  case stSetNames:
  case stCharSet:
  case stSqlDialect:
    return {trimmed + st.Term};
  case stReconnect:
  case stSetBlobFile:
  case stProcedure:
  case stTrigger:
  case stInsert:
  case stUpdate:
  case stDelete:
    return {trimmed + terminator};
  case stDescription:
    return {trimmed + ";" + CRLF};
  case st_Commit:
  case stComment:
  case stSelect:
  case stExecuteBlock:
  case stPackage:
    break;
  }
  return {trimmed};
}

TStringList TSQLExec::ScriptLines(const TStatement &st) const {
  TStringList lines;
  for (const std::string &chunk : ScriptChunks(st))
    EmitChunk(lines, chunk);
  return lines;
}

std::string TSQLExec::SqlText(const TStatement &st) { return TrimmedText(st); }

std::string TSQLExec::ShownSqlText(const TStatement &st) { return ShownTrimmedText(st); }

void TSQLExec::GetScript(TStringList &sList, bool LineReNumber) {
  Line = static_cast<int>(sList.size());
  for (const auto &st : StatSeq) {
    if (LineReNumber)
      st->Line = static_cast<std::int32_t>(sList.size());
    if (st->Disabled)
      continue;
    for (const std::string &chunk : ScriptChunks(*st))
      EmitChunk(sList, chunk);
  }
}

// ---------------------------------------------------------------------------------------
// Errors and logging

void TSQLExec::DoErrorMessage(const std::string &aText) {
  // The current statement may have been removed from the script since it ran.
  if (fStatement != nullptr && IndexOf(fStatement) >= 0)
    fStatement->ErrMsg = aText;
  TCustomSQLExec::DoErrorMessage(aText);
}

void TSQLExec::ReportNoConnection() {
  DoErrorMessage(ClassName() + "(" + Name() + "): Connection property not assigned.");
}

void TSQLExec::LogStatementText(const std::string &header, const std::string &briefHeader) {
  if (ShowFullLog()) {
    DoLogNextLine(header);
    DoLogNextLine(ShownTrimmedText(*fStatement));
  } else {
    DoLogNextLine(briefHeader + fStatement->Caption());
  }
}

void TSQLExec::LogSkippedStatement(const TStatement &st) {
  if (ShowFullLog()) {
    DoLogNextLine("< Skipping statement >:");
    for (const std::string &line : ShownLines(st))
      DoLogNextLine("// " + line);
  } else {
    DoLogNextLine("< Skipping statement >: " + st.Caption());
  }
}

// ---------------------------------------------------------------------------------------
// Running the script

bool TSQLExec::ExecuteScript() {
  fErrors = 0;
  fStatement = nullptr;
  bool result = true;

  if (StatSeq.empty()) {
    DoLogNextLine("Update script is empty.");
    return true;
  }
  if (fConnection == nullptr) {
    ReportNoConnection();
    return false;
  }

  const bool wasConnected = fConnection->Connected();
  fQuery = fConnection->CreateQuery(this);
  DoLogNextLine("Updating target database...");
  const int maxValue = StatementsCount() - 1;
  DoProgressUpdate(0, maxValue);

  bool stopped = false;
  for (int i = 0; i < StatementsCount(); ++i) {
    if (!result && fBreakOnError) {
      DoLogNextLine("< Break on Error! >");
      break;
    }
    if (GetStopRequest()) {
      result = false;
      stopped = true;
      break;
    }
    DoBeforeStatementExecute(i);
    TStatement *st = GetStatement(i);
    if (st != nullptr && !st->Disabled) {
      // Every statement runs, also after a failure: only BreakOnError ends the run early.
      const bool succeeded = ExecStatement(st);
      result = result && succeeded;
    } else if (st != nullptr) {
      LogSkippedStatement(*st);
    }
    DoProgressUpdate(i, maxValue);
    DoAfterStatementExecute(i);
    ProcessMessages();
  }

  fMemStream.reset();
  fBlobStream.reset();
  if (fConnection != nullptr) {
    if (fConnection->InTransaction())
      fConnection->Commit();
    if (!wasConnected)
      fConnection->SetConnected(false);
  }

  if (fErrors != 0) {
    DoLogNextLine("< Script executed: " + std::to_string(fErrors) + " errors... >");
    result = false;
  } else if (stopped) {
    // Abandoned on request: statements were left unrun, so this is no success.
    DoLogNextLine("< Script execution stopped! >");
  } else {
    DoLogNextLine("< Script executed succesfully! >");
  }
  fQuery.reset();
  return result;
}

void TSQLExec::ExecuteStatement(TStatement *st) {
  if (st == nullptr)
    return;
  if (fConnection == nullptr) {
    ReportNoConnection();
    return;
  }
  // A handler of a running script may call this: that run's query stays.
  const bool ownQuery = fQuery == nullptr;
  if (ownQuery)
    fQuery = fConnection->CreateQuery(this);
  const bool wasConnected = fConnection->Connected();
  if (!wasConnected)
    fConnection->SetConnected(true);
  ExecStatement(st);
  if (!wasConnected && fConnection != nullptr)
    fConnection->SetConnected(false);
  if (ownQuery)
    fQuery.reset();
}

bool TSQLExec::ExecStatement(TStatement *st) {
  fStatement = st;
  if (st == nullptr)
    return true;
  st->ErrMsg.clear(); // ErrMsg tells about this run only
  if (fConnection != nullptr && !fConnection->Connected() && IsExecutableStatType(st->Typ))
    fConnection->SetConnected(true);

  switch (st->Typ) {
  case stConnect:
    return DoConnect();
  case stReconnect:
    return DoReconnect();
  case stCreateDb:
    return DoCreateDatabase();
  case stSet:
    return true;
  case stSetBlobFile:
    return DoSetBlobFile();
  case stStatement:
  case stProcedure:
  case stTrigger:
    return ExecSQLStatement();
  case stDescription:
    return DoUpdateDescription();
  case stInsert:
  case stUpdate:
  case stDelete:
    return ExecDML();
  case st_Commit:
  case stComment:
  case stSetNames:
  case stCharSet:
  case stSqlDialect:
  case stSelect:
  case stExecuteBlock:
  case stPackage:
    break;
  }
  return true;
}

TVEXQuery &TSQLExec::Query() {
  if (fQuery == nullptr && fConnection != nullptr)
    fQuery = fConnection->CreateQuery(this);
  if (fQuery == nullptr)
    throw EDatabaseError("The connection gives no query to run the statement with.");
  return *fQuery;
}

// ---------------------------------------------------------------------------------------
// Execution actions

bool TSQLExec::ExecSQLStatement() {
  if (!IsConnected()) {
    DoErrorMessage("Disconnected from database...");
    return false;
  }
  LogStatementText("< Exec SQL >:", "< Exec SQL >: ");

  bool result = true;
  TVEXQuery *query = nullptr;
  try {
    query = &Query();
    if (!fConnection->InTransaction())
      fConnection->StartTransaction();
    // The text goes to the server as it is: a ":" in it is no parameter.
    query->SetParamCheck(false);
    query->Params().Clear();
    query->SQL().clear();
    query->SQL().push_back(JoinLines(fStatement->Text));
    query->ExecSQL();
    query->SQL().clear();
    if (fConnection->InTransaction())
      fConnection->Commit();
  } catch (const std::exception &e) {
    result = false;
    DoErrorMessage(WithoutSecrets(e.what(), fStatement->Secrets));
    if (query != nullptr)
      query->SQL().clear();
    if (fConnection != nullptr && fConnection->InTransaction())
      fConnection->Rollback();
  }
  if (query != nullptr) {
    query->SQL().clear();
    query->SetParamCheck(true);
  }
  return result;
}

bool TSQLExec::ExecDescription() { return ExecSQLStatement(); }

bool TSQLExec::ExecDML() {
  bool result = true;
  TVEXQuery *query = nullptr;
  try {
    query = &Query();
    if (fConnection != nullptr && !fConnection->InTransaction())
      fConnection->StartTransaction();
    query->SetParamCheck(true);
    query->Params().Clear();
    query->SQL().clear();
    query->SQL().push_back(JoinLines(fStatement->Text));
    if (query->Params().Count() > 0)
      result = BindParams();
    // A parameter without its value would store wrong data: the statement is not run.
    if (result)
      query->ExecSQL();
    query->SQL().clear();
  } catch (const std::exception &e) {
    result = false;
    DoErrorMessage(e.what());
  }
  // Successful DML stays in the transaction, committed at the end of the run.
  if (!result && fConnection != nullptr && fConnection->InTransaction())
    fConnection->Rollback();
  if (query != nullptr) {
    query->SQL().clear();
    query->SetParamCheck(true);
  }
  return result;
}

void TSQLExec::ReadBlob(std::uint32_t offset, std::uint32_t length) {
  if (fMemStream == nullptr)
    fMemStream = std::make_unique<std::string>();
  fMemStream->assign(length, '\0');
  fBlobStream->clear();
  fBlobStream->seekg(static_cast<std::streamoff>(offset));
  bool complete = static_cast<bool>(*fBlobStream);
  if (complete && length > 0) {
    fBlobStream->read(fMemStream->data(), static_cast<std::streamsize>(length));
    complete = fBlobStream->gcount() == static_cast<std::streamsize>(length);
  }
  if (!complete) {
    fBlobStream->clear();
    throw EDatabaseError("Blob data beyond the end of " + fBlobFileName + ": offset " +
                        std::to_string(offset) + ", length " + std::to_string(length) + ".");
  }
}

bool TSQLExec::BindParams() {
  bool result = true;
  TParams &params = Query().Params();
  for (std::size_t i = 0; i < params.Count(); ++i) {
    TParam &param = params[i];
    const auto blob = fBlobStream != nullptr ? ParseBlobReference(param.Name()) : std::nullopt;
    if (!blob) {
      DoGetParamValue(&param);
      continue;
    }
    try {
      ReadBlob(blob->first, blob->second);
      param.SetAsBlob(*fMemStream);
    } catch (const std::exception &e) {
      DoErrorMessage(e.what());
      result = false;
    }
  }
  return result;
}

void TSQLExec::DoGetParamValue(TParam *Param) {
  Param->Clear();
  if (fOnGetParamValue)
    fOnGetParamValue(this, Param);
}

bool TSQLExec::DoSetBlobFile() {
  std::filesystem::path name(fStatement->ObjName);
  if (!name.has_parent_path()) {
    if (fScriptFileName.empty()) {
      DoErrorMessage("ScriptFileName not specified (for BlobFile).");
      return false;
    }
    name = std::filesystem::path(fScriptFileName).parent_path() / name;
  }
  fBlobFileName = name.string();

  std::error_code ec;
  if (!std::filesystem::exists(name, ec)) {
    DoErrorMessage("BlobFile not found: " + fBlobFileName);
    return false;
  }
  fBlobStream.reset();
  auto stream = std::make_unique<std::ifstream>(name, std::ios::binary);
  if (!stream->is_open()) {
    DoErrorMessage("Cannot open " + fBlobFileName + ": " + std::strerror(errno));
    return false;
  }
  fBlobStream = std::move(stream);
  fMemStream = std::make_unique<std::string>();
  return true;
}

void TSQLExec::AssignOptionsToConnection(bool withServerOptions) {
  fConnection->SetConnectionOptions(*fConnectionOptions);
  fConnection->SetIBServerOptions(*fIBServerOptions);
  if (withServerOptions) {
    fConnection->SetMSSQLServerOptions(*fMSSQLServerOptions);
    fConnection->SetMySQLServerOptions(*fMySQLServerOptions);
  }
}

bool TSQLExec::OpenConnection() {
  fConnection->SetConnected(true);
  if (fConnection->Connected())
    return true;
  // The connection reported why and stayed closed; the run must not count this a success.
  DoErrorMessage("Cannot connect to database \"" + fConnectionOptions->DatabaseName + "\".");
  return false;
}

bool TSQLExec::DoConnect() {
  return Guarded(*this, [this] {
    if (fConnection == nullptr) {
      ReportNoConnection();
      return false;
    }
    if (fConnection->Connected())
      fConnection->SetConnected(false);
    if (fStatement != nullptr && fStatement->Typ == stConnect)
      ParseConnect(JoinLines(fStatement->Text));
    AssignOptionsToConnection(true);
    if (!OpenConnection())
      return false;
    DoLogNextLine("Connect: \"" + fConnectionOptions->DatabaseName + "\"");
    return true;
  });
}

bool TSQLExec::DoReconnect() {
  return Guarded(*this, [this] {
    DoLogNextLine("ReConnect...");
    if (fConnection == nullptr) {
      ReportNoConnection();
      return false;
    }
    fConnection->SetConnected(false);
    AssignOptionsToConnection(true);
    return OpenConnection();
  });
}

bool TSQLExec::DoCreateDatabase() {
  return Guarded(*this, [this] {
    if (fConnection == nullptr) {
      ReportNoConnection();
      return false;
    }
    fConnection->SetConnected(false);
    AssignOptionsToConnection(false);
    if (fConnection->CreateDatabase())
      fConnection->SetConnected(true);
    else
      DoErrorMessage("Cann't create database.");
    return true;
  });
}

bool TSQLExec::DoUpdateDescription() {
  if (ShowFullLog()) {
    DoLogNextLine("< Update Description >:");
    DoLogNextLine(JoinLines(fStatement->Text));
  } else {
    DoLogNextLine("<Update Description>");
  }
  return ExecDescription();
}

} // namespace vex
