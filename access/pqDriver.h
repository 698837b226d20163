#pragma once
// The PostgreSQL driver: a connection, a query and a script processor over libpqxx.
//
// The connection runs every statement in auto-commit mode unless a transaction was started
// explicitly, and opens itself when a statement runs on it while it is closed. It may be
// used from a worker thread; a mutex lets one user at a time talk to the server.
// Queries and script processors name their connection; they do not own it, and they forget
// it when it goes away (removal notice).

#include "access/dbCommon.h"
#include "schema/vexComponent.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vex {

// The keyword/value pairs of a connection string or URI, as libpq reads them; throws
// EDatabaseError (without the string's text, which may hold a password) when it is invalid.
std::vector<std::pair<std::string, std::string>> ParseConnectionString(const std::string &connectionString);

// Where and how to connect. Changes take effect at the next open.
struct TPqConnectSettings {
  std::string HostName;          // empty: libpq's default (PGHOST, else the local socket)
  int Port = 0;                  // 0: libpq's default (PGPORT, else 5432)
  std::string Database;          // empty: libpq's default (PGDATABASE, else the user name)
  std::string User;              // empty: libpq's default (PGUSER, else the login name)
  std::string Password;          // empty: libpq's own sources (PGPASSWORD, PGPASSFILE)
  std::string ClientCodepage = "UTF8";
  // A full libpq connection string ("host=... dbname=...") or URI ("postgresql://...").
  // The fields above, where set, take precedence over what it says.
  std::string ConnectionString;
  // Where the client library lives on systems that load it at run time; libpq is linked
  // into this program, so the value is only kept.
  std::string LibraryLocation;
  // Seconds to wait for the server to answer a connect; 0 waits as long as it takes. A
  // connect_timeout that the connection string sets wins.
  int ConnectTimeout = 10;
  // Seconds after which the server cancels a statement of sessions opened from now on; 0
  // leaves the server's setting.
  int StatementTimeout = 0;
  // Seconds a statement of sessions opened from now on waits for a lock before the server
  // cancels it (SQLSTATE 55P03); 0 leaves the server's setting.
  int LockTimeout = 0;
};

// What an explicit transaction may do and what it sees.
enum class TPqTransactionKind {
  ReadWrite,        // the server's default isolation; changes allowed
  ReadOnlySnapshot, // REPEATABLE READ, READ ONLY: every statement sees the database as it
                    // was at the transaction's first statement, as a dump tool reads it
};

// Receives a notice or warning that the server sent (for instance "drop cascades to ...").
using TPqNoticeEvent = std::function<void(const std::string &message)>;

class TPqConnection : public TComponent {
public:
  explicit TPqConnection(TComponent *aOwner = nullptr);
  ~TPqConnection() override;

  std::string ClassName() const override { return "TPqConnection"; }

  TPqConnectSettings &Settings() { return fSettings; }
  const TPqConnectSettings &Settings() const { return fSettings; }

  bool Connected() const;
  // Opening raises EDatabaseError when the server cannot be reached or refuses the login.
  void SetConnected(bool value);
  void Connect() { SetConnected(true); }
  void Disconnect() { SetConnected(false); }
  // Open with the current settings and nothing run since it was opened: as fresh as a
  // session opened now.
  bool Untouched() const;

  // An explicit transaction: statements run inside it until Commit or Rollback. Without
  // one every statement commits on its own.
  void StartTransaction(TPqTransactionKind kind = TPqTransactionKind::ReadWrite);
  void Commit();
  void Rollback();
  bool InTransaction() const;

  // Runs SQL, which may hold several statements, and discards any rows.
  void ExecuteDirect(const std::string &sql);
  // Runs SQL as exactly one statement and discards any rows: the server refuses a text
  // that holds a second one, so nothing that rides along in a name or a definition can
  // run as a statement of its own.
  void ExecuteOne(const std::string &sql);

  // The connection's target for messages: host, port, database and user, never the password.
  std::string Describe() const;
  // The name of the database this connection has open, else the one it would open: the
  // setting, the connection string's, PGDATABASE or the user name.
  std::string DatabaseName() const;

  // The libpq keyword/value string this connection opens with. Values are quoted, so no
  // setting can add a keyword of its own. Holds the password: never show or log it.
  std::string BuildConnInfo() const;

  TPqNoticeEvent OnNotice;

private:
  friend class TPqQuery;
  friend class TPqScriptProcessor;
  struct Impl;

  TPqConnectSettings fSettings;
  std::unique_ptr<Impl> fImpl;
};

// A statement and, after Open, the rows it returned. ":name" parameters in the statement
// text (while ParamCheck is on) are sent as bound values, never spliced into the text.
class TPqQuery : public TComponent {
public:
  explicit TPqQuery(TComponent *aOwner = nullptr);
  ~TPqQuery() override;

  std::string ClassName() const override { return "TPqQuery"; }

  TPqConnection *Connection() const { return fConnection; }
  void SetConnection(TPqConnection *aConnection);

  // The statement text, one entry per line; the lines are joined with CR LF when sent.
  std::vector<std::string> &SQL() { return fSQL; }
  const std::vector<std::string> &SQL() const { return fSQL; }
  std::string SQLText() const;

  // On: the rows are fetched from the server in batches while Next moves on, through a
  // cursor of the connection's explicit transaction, so a large result is never held
  // whole; First, Last and RecordCount then see only the batch at hand. Without an
  // explicit transaction the query fetches all rows at once, as when off (the default).
  bool ForwardOnly() const { return fForwardOnly; }
  void SetForwardOnly(bool value) { fForwardOnly = value; }

  // On: ":name" in the statement text is a parameter. Off: the text is sent unchanged, which
  // also lets one text hold several statements.
  bool ParamCheck() const { return fParamCheck; }
  void SetParamCheck(bool value) { fParamCheck = value; }
  // The parameters found in the current statement text.
  TParams &Params();
  TParam &ParamByName(const std::string &name);

  // Runs the statement and keeps its rows; the first row becomes current.
  void Open();
  // Runs a statement whose rows, if any, are not wanted.
  void ExecSQL();
  void Close();
  bool Active() const;

  bool Eof() const;
  void First();
  void Last();
  void Next();
  int RecordCount() const;
  int RecNo() const { return fRow; }

  // The fields of the result, in column order.
  int FieldCount() const;
  TField &Fields(int index) const;
  // The field of that name (without regard to case); raises EDatabaseError for an unknown
  // name or when the query is not open. Lookups are hashed: safe on hot paths.
  TField &FieldByName(const std::string &name) const;
  TField *FindField(const std::string &name) const;

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

private:
  struct Result;

  TPqConnection &RequireConnection() const;
  void RefreshParams();
  void Run(bool keepRows);
  // The next batch of the open cursor; false when the cursor is done (and closed).
  bool FetchBatch();
  void SendAheadOrClose();
  void CloseCursor() noexcept;

  TPqConnection *fConnection = nullptr;
  std::vector<std::string> fSQL;
  bool fParamCheck = true;
  bool fForwardOnly = false;
  std::string fParsedText;  // statement text the parameters were last read from
  std::string fBoundText;   // that text with $n in place of the :name parameters
  std::vector<std::string> fBoundNames;
  TParams fParams;
  std::unique_ptr<Result> fResult;
  int fRow = 0;
};

// Splits a script into statements at ";" and runs them in order. The first failure raises
// EDatabaseError with the server's message and the failing statement.
class TPqScriptProcessor : public TComponent {
public:
  explicit TPqScriptProcessor(TComponent *aOwner = nullptr);
  ~TPqScriptProcessor() override;

  std::string ClassName() const override { return "TPqScriptProcessor"; }

  TPqConnection *Connection() const { return fConnection; }
  void SetConnection(TPqConnection *aConnection);

  // The script, one entry per line.
  std::vector<std::string> &Script() { return fScript; }
  const std::vector<std::string> &Script() const { return fScript; }

  // On: the whole script runs in one transaction and a failure leaves the database as it
  // was. Off (the default): every statement commits on its own, so the statements before a
  // failure stay done.
  bool SingleTransaction() const { return fSingleTransaction; }
  void SetSingleTransaction(bool value) { fSingleTransaction = value; }

  // The statements the script splits into.
  std::vector<std::string> Statements() const;
  // Runs them; raises on the first failure.
  void Execute();

  // Fired before each statement with its index among Statements().
  std::function<void(int index, const std::string &statement)> OnBeforeExecute;

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

private:
  TPqConnection &RequireConnection() const;

  TPqConnection *fConnection = nullptr;
  std::vector<std::string> fScript;
  bool fSingleTransaction = false;
};

} // namespace vex
