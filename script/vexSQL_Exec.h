#pragma once
// The general script executor: collects the change script as statements, renders it as
// script text and runs it statement by statement over a library connection.
//
// A run logs each statement, reports progress, counts errors, keeps the last error of
// each statement in its ErrMsg, and gives every SQL statement its own transaction. DML
// statements may carry parameters; a blob-file statement makes parameters of the form
// H<offset>_<length> (eight hexadecimal digits each) read their bytes from that file.

#include "access/dbCommon.h"
#include "access/vexDBEngine.h"
#include "schema/vexClasses.h"
#include "schema/vexComponent.h"
#include "schema/vexDBOptions.h"
#include "schema/vexTypes.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace vex {

// Asks the host for the value of a statement parameter.
using TGetParamValueEvent = std::function<void(TObject *Sender, TParam *Param)>;

// True for the statement kinds that change the database; running one needs an open
// connection.
bool IsExecutableStatType(TStatType aTyp);

class TSQLExec : public TCustomSQLExec, public TDatabaseOptionSet<TIBServerOptions> {
public:
  explicit TSQLExec(TComponent *aOwner = nullptr);
  ~TSQLExec() override;

  std::string ClassName() const override { return "TSQLExec"; }

  // --- Overrides of the executor base ----------------------------------------------------
  // Keeps the text as the current statement's ErrMsg, then reports and counts it.
  void DoErrorMessage(const std::string &aText) override;
  // Runs one statement outside a full run, opening the connection for it when needed.
  void ExecuteStatement(TStatement *st) override;
  // A comment line (the caller writes the comment markers); "\r\n" alone is a separator.
  TStatement *AddComment(const std::string &Comment) override;
  // Only InterBase scripts reconnect; nothing for the other systems.
  void AddReConnect() override;
  // Clears every option object, then the statements. The current schema stays.
  void Clear() override;
  void Add_Commit() override;
  // Appends the script's lines to SLIST; with LINERENUMBER each statement's Line becomes
  // the index of its first line there.
  void GetScript(TStringList &sList, bool LineReNumber) override;
  // Runs every statement; true when each one succeeded and no error was reported.
  bool ExecuteScript() override;

  // --- Operations of this executor --------------------------------------------------------
  // AIDENT quoted for the executor's database system.
  virtual std::string QuoteName(const std::string &aIdent) const;
  virtual void SetVEXConnection(TVEXCustomConnection *Value);
  virtual bool ExecDescription();
  // Gives every parameter of the current query its value: blob references from the open
  // blob file, everything else from the host.
  virtual bool BindParams();
  virtual bool DoConnect();
  virtual bool DoReconnect();
  virtual bool DoCreateDatabase();
  virtual bool DoUpdateDescription();
  virtual bool DoSetBlobFile();
  virtual bool ExecDML();
  virtual bool ExecSQLStatement();
  // Sets PARAM to Null, then lets the host give it a value.
  virtual void DoGetParamValue(TParam *Param);
  // Executes ST as its kind says; true on success.
  virtual bool ExecStatement(TStatement *st);

  // The text a statement contributes to the script, in the chunks that are emitted.
  TStringList ScriptChunks(const TStatement &st) const;
  // The lines a statement contributes to the script: its chunks split at CR LF.
  TStringList ScriptLines(const TStatement &st) const;
  // The text the server receives for a statement: its lines without the terminator.
  static std::string SqlText(const TStatement &st);
  // What a rendering shows of it: SqlText with its secrets hidden (TStatement::ShownText).
  static std::string ShownSqlText(const TStatement &st);

  // --- Properties -------------------------------------------------------------------------
  TVEXCustomConnection *VEXConnection() const { return fConnection; }
  TStatement *CurrentStatement() const { return fStatement; }
  const std::string &BlobFileName() const { return fBlobFileName; }


  const TGetParamValueEvent &OnGetParamValue() const { return fOnGetParamValue; }
  void SetOnGetParamValue(TGetParamValueEvent aValue) { fOnGetParamValue = std::move(aValue); }

protected:
  // Drops the connection reference when the connection goes away.
  void Notification(TComponent *aComponent, TOperation Operation) override;

  // "<class>(<name>): Connection property not assigned."
  void ReportNoConnection();
  bool IsConnected() const { return fConnection != nullptr && fConnection->Connected(); }
  // The query of the running execution; one is created when none exists.
  TVEXQuery &Query();
  // Hands the executor's connection and server options to the connection.
  void AssignOptionsToConnection(bool withServerOptions);
  // Opens the connection; a failed open is reported as an error of the run.
  bool OpenConnection();
  void LogStatementText(const std::string &header, const std::string &briefHeader);
  void LogSkippedStatement(const TStatement &st);
  // Reads LENGTH bytes at OFFSET of the blob file into the memory buffer.
  void ReadBlob(std::uint32_t offset, std::uint32_t length);

  std::unique_ptr<TVEXQuery> fQuery;       // exists while statements run
  std::string fBlobFileName;
  std::unique_ptr<std::ifstream> fBlobStream;
  std::unique_ptr<std::string> fMemStream; // one blob value
  TVEXCustomConnection *fConnection = nullptr;
  TStatement *fStatement = nullptr;        // the statement being (or last) executed
  TGetParamValueEvent fOnGetParamValue;
};

} // namespace vex
