#include "access/pqDriver.h"

#include "access/pqSqlText.h"

#include <libpq-fe.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

namespace vex {

namespace {

std::string TrimRight(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.pop_back();
  return text;
}

// Quotes a value for a libpq keyword/value string: inside single quotes only "'" and "\"
// are special, and both are escaped with a backslash.
std::string QuoteConnValue(const std::string &value) {
  std::string quoted = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

using TConnOptions = std::vector<std::pair<std::string, std::string>>;

void SetConnOption(TConnOptions &options, const std::string &keyword, const std::string &value) {
  for (auto &[key, current] : options)
    if (key == keyword) {
      current = value;
      return;
    }
  options.emplace_back(keyword, value);
}

bool HasConnOption(const TConnOptions &options, const std::string &keyword) {
  return std::any_of(options.begin(), options.end(), [&keyword](const auto &option) { return option.first == keyword; });
}

// libpq's parse errors quote the offending piece of the connection string, which may be
// (or contain) the password, itself perhaps holding quotes: the message is cut at its first
// quote, so no piece of the string can follow.
std::string WithoutQuotedFragments(const std::string &message) {
  const size_t quote = message.find('"');
  if (quote == std::string::npos)
    return TrimRight(message);
  return TrimRight(message.substr(0, quote)) + " \"...\"";
}

// Hashing and comparing column names without regard to ASCII case, so a lookup needs no
// lower-cased copy of the name.
struct CaseInsensitiveHash {
  std::size_t operator()(const std::string &text) const noexcept {
    std::size_t hash = 1469598103934665603ull;
    for (unsigned char c : text)
      hash = (hash ^ static_cast<std::size_t>(AsciiLower(c))) * 1099511628211ull;
    return hash;
  }
};

struct CaseInsensitiveEqual {
  bool operator()(const std::string &a, const std::string &b) const noexcept {
    return SameTextIgnoringCase(a, b);
  }
};

// The libpq session of a connection, as its connect policy hands it out, and why it ended.
// libpqxx keeps the session to itself, yet only libpq still knows why a session broke: once
// the server has ended a session, libpqxx asks the dead session for its client encoding
// before it looks at the server's message, and reports "Could not obtain client encoding:
// not connected." instead. A session ended while it was idle hears the server's reason
// only as a notice.
struct TSessionHandle {
  pqxx::internal::pq::PGconn *session = nullptr;
  std::string fatalNotice; // the server's "FATAL:" message that came as a notice
  std::string lastError;   // what libpq said last before the session was let go

  void Opened(pqxx::internal::pq::PGconn *aSession) {
    session = aSession;
    fatalNotice.clear();
    lastError.clear();
  }

  void Dropped(pqxx::internal::pq::PGconn *aSession) noexcept {
    if (aSession == nullptr || aSession != session)
      return;
    try {
      lastError = TrimRight(PQerrorMessage(aSession));
    } catch (...) {
    }
    session = nullptr;
  }

  // Why the session broke: the server's message when it sent one, else libpq's, else
  // FALLBACK.
  std::string ReasonOr(const std::string &fallback) const {
    std::string reason = session != nullptr ? TrimRight(PQerrorMessage(session)) : lastError;
    if (!fatalNotice.empty() && reason.find(fatalNotice) == std::string::npos)
      reason = reason.empty() ? fatalNotice : fatalNotice + "\n" + reason;
    return reason.empty() ? fallback : reason;
  }
};

// Passes the server's notices to the connection's OnNotice and keeps them off stderr.
// A FATAL message is the server's reason for ending the session: it is kept for the error
// that the next statement meets.
class NoticeRelay final : public pqxx::errorhandler {
public:
  NoticeRelay(pqxx::connection_base &connection, TPqNoticeEvent &handler, TSessionHandle &session)
      : pqxx::errorhandler(connection), fHandler(handler), fSession(session) {}

  bool operator()(const char message[]) noexcept override {
    if (std::strncmp(message, "FATAL:", 6) == 0) {
      try {
        fSession.fatalNotice = TrimRight(message);
      } catch (...) {
      }
    }
    if (fHandler) {
      try {
        fHandler(TrimRight(message));
      } catch (...) {
        // A notice must never break the statement that caused it.
      }
    }
    return false;
  }

private:
  TPqNoticeEvent &fHandler;
  TSessionHandle &fSession;
};

std::vector<const char *> ParamPointers(const TParams &params,
                                        const std::vector<std::string> &names) {
  std::vector<const char *> values;
  values.reserve(names.size());
  for (const std::string &name : names) {
    const TParam *param = params.FindParam(name);
    values.push_back(param != nullptr && param->Value() ? param->Value()->c_str() : nullptr);
  }
  return values;
}

// Rows fetched per round trip by a forward-only query: few enough to keep the memory of a
// batch small, many enough that the round trips do not count.
constexpr int kBatchRows = 2000;

std::string FetchStatement(const std::string &cursor) {
  return "fetch forward " + std::to_string(kBatchRows) + " from " + cursor;
}

// Runs WORK, reporting libpqxx's failures as EDatabaseError with SHOWN as their statement.
// A broken session is reported with what ON_BROKEN returns for libpqxx's message: it
// closes the session and says why it broke.
template <typename Work, typename OnBroken>
auto Reported(const std::string &shown, Work &&work, OnBroken &&onBroken) {
  try {
    return work();
  } catch (const pqxx::sql_error &error) {
    throw EDatabaseError(TrimRight(error.what()), error.sqlstate(), shown);
  } catch (const pqxx::broken_connection &error) {
    throw EDatabaseError(onBroken(TrimRight(error.what())), {}, shown);
  } catch (const pqxx::failure &error) {
    throw EDatabaseError(TrimRight(error.what()), {}, shown);
  } catch (const pqxx::usage_error &error) {
    throw EDatabaseError(TrimRight(error.what()), {}, shown);
  }
}

// The handle the policy of the connection being built reports to (set just before it is
// built, on the thread that builds it).
thread_local TSessionHandle *tHandleOfNextConnection = nullptr;

// libpqxx's direct connect, telling TSessionHandle which libpq session it opened.
class TReportedConnect final : public pqxx::connect_direct {
public:
  explicit TReportedConnect(const std::string &options)
      : pqxx::connect_direct(options), fHandle(std::exchange(tHandleOfNextConnection, nullptr)) {}

  handle do_startconnect(handle orig) override { return Reported(pqxx::connect_direct::do_startconnect(orig)); }
  handle do_completeconnect(handle orig) override {
    return Reported(pqxx::connect_direct::do_completeconnect(orig));
  }
  handle do_dropconnect(handle orig) noexcept override {
    Forget(orig);
    return pqxx::connect_direct::do_dropconnect(orig);
  }
  handle do_disconnect(handle orig) noexcept override {
    Forget(orig);
    return pqxx::connect_direct::do_disconnect(orig);
  }

private:
  handle Reported(handle session) {
    if (fHandle != nullptr && session != nullptr && session != fHandle->session)
      fHandle->Opened(session);
    return session;
  }
  void Forget(handle session) noexcept {
    if (fHandle != nullptr)
      fHandle->Dropped(session);
  }

  TSessionHandle *fHandle;
};

using TPqxxConnection = pqxx::basic_connection_base<TReportedConnect>;

} // namespace

TConnOptions ParseConnectionString(const std::string &connectionString) {
  char *error = nullptr;
  PQconninfoOption *parsed = PQconninfoParse(connectionString.c_str(), &error);
  if (parsed == nullptr) {
    std::string message = "invalid connection string";
    if (error != nullptr) {
      message += ": " + WithoutQuotedFragments(error);
      PQfreemem(error);
    }
    throw EDatabaseError(message);
  }
  TConnOptions options;
  for (PQconninfoOption *option = parsed; option->keyword != nullptr; ++option)
    if (option->val != nullptr)
      options.emplace_back(option->keyword, option->val);
  PQconninfoFree(parsed);
  return options;
}


// ---------------------------------------------------------------------------------------
// TPqConnection

struct TPqConnection::Impl {
  mutable std::recursive_mutex lock;
  TSessionHandle session; // outlives connection, whose policy reports to it
  std::unique_ptr<TPqxxConnection> connection;
  unsigned cursorCount = 0; // names the cursors of forward-only queries
  // The transaction's cursors are planned for all their rows (set once per transaction).
  bool cursorsPlannedWhole = false;
  // "close" statements of the transaction's finished cursors, sent ahead of its next
  // statement rather than on a round trip of their own.
  std::string pendingCloses;
  unsigned transactionCount = 0; // names the transaction a cursor belongs to
  std::unique_ptr<NoticeRelay> notices; // bound to connection: destroyed before it
  std::unique_ptr<pqxx::dbtransaction> transaction;
  // The next batch of one cursor, asked for before its reader wants it: the server makes
  // it while the reader turns the batch before into objects. One at most is on its way;
  // any other statement first takes it off the session and holds it for its cursor.
  struct TSentAhead {
    std::string cursor;
    std::string shown;
    std::unique_ptr<pqxx::pipeline> pipeline; // bound to transaction: destroyed before it
    pqxx::pipeline::query_id id = 0;
  };
  std::optional<TSentAhead> sentAhead;
  std::unordered_map<std::string, pqxx::result> heldBatches; // by cursor
  // A batch sent ahead that failed after its reader let go of it: the transaction is lost,
  // and the next statement reports why.
  std::exception_ptr aheadFailure;
  bool aheadFailed = false; // as any failed statement, it failed the transaction
  // The session has run nothing since it was opened with openedWith.
  bool untouched = false;
  std::string openedWith;

  bool IsOpen() const { return connection && connection->is_open(); }

  void Open(TPqConnection &owner) {
    std::string connInfo = owner.BuildConnInfo();
    try {
      tHandleOfNextConnection = &session;
      std::unique_ptr<TPqxxConnection> opened;
      try {
        opened = std::make_unique<TPqxxConnection>(connInfo);
      } catch (...) {
        tHandleOfNextConnection = nullptr;
        throw;
      }
      tHandleOfNextConnection = nullptr;
      notices = std::make_unique<NoticeRelay>(*opened, owner.OnNotice, session);
      connection = std::move(opened);
      openedWith = std::move(connInfo);
      untouched = true;
    } catch (const pqxx::failure &error) {
      throw EDatabaseError(TrimRight(error.what()));
    }
  }

  void Close() noexcept {
    ForgetSentAhead();
    transaction.reset();
    notices.reset();
    connection.reset();
    openedWith.clear();
    untouched = false;
  }

  void EnsureOpen(TPqConnection &owner) {
    if (!IsOpen()) {
      Close();
      Open(owner);
    }
  }

  // Runs one text, inside the explicit transaction when there is one. SHOWN is the text
  // reported with an error (the statement as the caller wrote it).
  // With ONE_STATEMENT the text goes through the extended protocol even without
  // parameters, and the server refuses a text that holds more than one statement.
  pqxx::result Execute(TPqConnection &owner, const std::string &sql,
                       const std::vector<const char *> *params, const std::string &shown,
                       bool oneStatement = false) {
    std::lock_guard guard(lock);
    EnsureOpen(owner);
    untouched = false;
    if (aheadFailure)
      std::rethrow_exception(std::exchange(aheadFailure, nullptr));
    TakeOffSentAhead();
    return Reported(shown, [&] {
      if (transaction && !pendingCloses.empty()) {
        const std::string closes = std::exchange(pendingCloses, {});
        if (!oneStatement && (params == nullptr || params->empty()))
          return Run(*transaction, closes + sql, params);
        Run(*transaction, closes, nullptr);
      }
      if (transaction)
        return Run(*transaction, sql, params, oneStatement);
      pqxx::nontransaction autoCommit(*connection);
      return Run(autoCommit, sql, params, oneStatement);
    }, [this](const std::string &message) { return LostSession(message); });
  }

  // Asks for CURSOR's next batch without waiting for it (see TSentAhead).
  void SendAhead(const std::string &cursor, const std::string &shown) {
    std::lock_guard guard(lock);
    if (!transaction || aheadFailed) // a failure held for the next statement failed the transaction too
      return;
    TakeOffSentAhead();
    TSentAhead ahead{cursor, shown, nullptr, 0};
    Reported(shown, [&] {
      ahead.pipeline = std::make_unique<pqxx::pipeline>(*transaction);
      ahead.pipeline->retain(0); // sent now, not gathered with others
      ahead.id = ahead.pipeline->insert(FetchStatement(cursor));
    }, [&](const std::string &message) { return DropAndClose(ahead, message); });
    sentAhead = std::move(ahead);
  }

  // CURSOR's next batch: the one held for it, else the one on its way, else asked for now.
  pqxx::result NextBatch(TPqConnection &owner, const std::string &cursor, const std::string &shown) {
    std::lock_guard guard(lock);
    if (sentAhead && sentAhead->cursor == cursor)
      TakeOffSentAhead();
    if (const auto held = heldBatches.find(cursor); held != heldBatches.end()) {
      pqxx::result batch = std::move(held->second);
      heldBatches.erase(held);
      return batch;
    }
    return Execute(owner, FetchStatement(cursor), nullptr, shown);
  }

  // Waits for the batch on its way and holds it for its cursor: the session is free again.
  void TakeOffSentAhead() {
    if (!sentAhead)
      return;
    TSentAhead ahead = std::move(*sentAhead);
    sentAhead.reset();
    try {
      heldBatches[ahead.cursor] =
          Reported(ahead.shown, [&] { return ahead.pipeline->retrieve(ahead.id); },
                   [&](const std::string &message) { return DropAndClose(ahead, message); });
    } catch (...) {
      aheadFailed = true;
      throw;
    }
  }

  // The session broke: the pipeline goes before the transaction it is bound to.
  std::string DropAndClose(TSentAhead &ahead, const std::string &message) {
    ahead.pipeline.reset();
    return LostSession(message);
  }

  // The session broke (MESSAGE is libpqxx's word for it): it is closed, so the next
  // statement opens a fresh one. Returns why it broke, in the server's words when it sent any.
  std::string LostSession(const std::string &message) {
    std::string reason;
    try {
      reason = session.ReasonOr(message);
    } catch (...) {
    }
    Close();
    return reason;
  }

  // CURSOR is closed before its end: no batch of it is wanted any more.
  void ForgetBatchesOf(const std::string &cursor) noexcept {
    if (sentAhead && sentAhead->cursor == cursor) {
      try {
        TakeOffSentAhead();
      } catch (...) {
        aheadFailure = std::current_exception();
      }
    }
    heldBatches.erase(cursor);
  }

  // Before a commit: a batch that failed on its way failed the transaction.
  void SettleSentAhead() {
    if (aheadFailure)
      std::rethrow_exception(std::exchange(aheadFailure, nullptr));
    TakeOffSentAhead();
    if (aheadFailed)
      throw EDatabaseError("Attempt to commit previously aborted transaction");
    heldBatches.clear();
  }

  // The transaction ends: what was sent ahead in it is dropped.
  void ForgetSentAhead() noexcept {
    try {
      TakeOffSentAhead();
    } catch (...) {
      // The transaction ends anyway; its end reports what is wrong with the session.
    }
    sentAhead.reset();
    heldBatches.clear();
    aheadFailure = nullptr;
    aheadFailed = false;
  }

  static pqxx::result Run(pqxx::transaction_base &tx, const std::string &sql,
                          const std::vector<const char *> *params, bool oneStatement = false) {
    // Without parameters the simple protocol is used, which also runs several statements.
    if (params == nullptr || params->empty()) {
      if (oneStatement)
        return tx.exec_params(sql);
      return tx.exec(sql);
    }
    return tx.exec_params(sql, pqxx::prepare::make_dynamic_params(*params));
  }
};

TPqConnection::TPqConnection(TComponent *aOwner)
    : TComponent(aOwner), fImpl(std::make_unique<Impl>()) {}

TPqConnection::~TPqConnection() = default;

bool TPqConnection::Connected() const {
  std::lock_guard guard(fImpl->lock);
  return fImpl->IsOpen();
}

bool TPqConnection::Untouched() const {
  std::lock_guard guard(fImpl->lock);
  return fImpl->IsOpen() && fImpl->untouched && fImpl->openedWith == BuildConnInfo();
}

void TPqConnection::SetConnected(bool value) {
  std::lock_guard guard(fImpl->lock);
  if (value == fImpl->IsOpen())
    return;
  if (value)
    fImpl->EnsureOpen(*this);
  else
    fImpl->Close();
}

void TPqConnection::StartTransaction(TPqTransactionKind kind) {
  std::lock_guard guard(fImpl->lock);
  if (fImpl->transaction)
    throw EDatabaseError("a transaction is already active on this connection");
  fImpl->EnsureOpen(*this);
  fImpl->untouched = false;
  // libpqxx 6.4 touches state shared by all its connections when it begins a transaction,
  // without a lock of its own (ThreadSanitizer sees two threads meet there): connections on
  // different threads begin their transactions one at a time.
  static std::mutex beginning;
  std::lock_guard begin(beginning);
  try {
    if (kind == TPqTransactionKind::ReadOnlySnapshot)
      fImpl->transaction =
          std::make_unique<pqxx::transaction<pqxx::repeatable_read, pqxx::read_only>>(*fImpl->connection);
    else
      fImpl->transaction = std::make_unique<pqxx::work>(*fImpl->connection);
  } catch (const pqxx::broken_connection &error) {
    // The next statement opens a fresh session (the broken one is no longer open).
    throw EDatabaseError(fImpl->session.ReasonOr(TrimRight(error.what())));
  } catch (const pqxx::failure &error) {
    throw EDatabaseError(TrimRight(error.what()));
  }
  fImpl->cursorsPlannedWhole = false;
  fImpl->pendingCloses.clear();
  fImpl->ForgetSentAhead();
  ++fImpl->transactionCount;
}

void TPqConnection::Commit() {
  std::lock_guard guard(fImpl->lock);
  if (!fImpl->transaction)
    return;
  try {
    fImpl->SettleSentAhead();
  } catch (...) {
    // The server would answer the commit of a failed transaction with a rollback.
    Rollback();
    throw;
  }
  auto transaction = std::move(fImpl->transaction);
  try {
    transaction->commit();
  } catch (const pqxx::sql_error &error) {
    throw EDatabaseError(TrimRight(error.what()), error.sqlstate());
  } catch (const pqxx::broken_connection &error) {
    throw EDatabaseError(fImpl->session.ReasonOr(TrimRight(error.what())));
  } catch (const pqxx::failure &error) {
    throw EDatabaseError(TrimRight(error.what()));
  } catch (const pqxx::usage_error &error) {
    throw EDatabaseError(TrimRight(error.what()));
  }
}

void TPqConnection::Rollback() {
  std::lock_guard guard(fImpl->lock);
  if (!fImpl->transaction)
    return;
  fImpl->ForgetSentAhead();
  auto transaction = std::move(fImpl->transaction);
  try {
    transaction->abort();
  } catch (const std::exception &) {
    // A transaction that cannot be aborted is gone with its session; nothing remains to undo.
  }
}

bool TPqConnection::InTransaction() const {
  std::lock_guard guard(fImpl->lock);
  return fImpl->transaction != nullptr;
}

void TPqConnection::ExecuteDirect(const std::string &sql) {
  fImpl->Execute(*this, sql, nullptr, sql);
}

void TPqConnection::ExecuteOne(const std::string &sql) {
  fImpl->Execute(*this, sql, nullptr, sql, true);
}

std::string TPqConnection::Describe() const {
  std::string text = "database \"" + fSettings.Database + "\"";
  if (!fSettings.HostName.empty())
    text += " on " + fSettings.HostName;
  if (fSettings.Port != 0)
    text += ":" + std::to_string(fSettings.Port);
  if (!fSettings.User.empty())
    text += " as " + fSettings.User;
  return text;
}

std::string TPqConnection::DatabaseName() const {
  if (fImpl->IsOpen())
    return fImpl->connection->dbname();
  if (!fSettings.Database.empty())
    return fSettings.Database;
  for (const auto &[keyword, value] : ParseConnectionString(fSettings.ConnectionString))
    if (keyword == "dbname" && !value.empty())
      return value;
  if (const char *database = std::getenv("PGDATABASE"); database != nullptr && *database != '\0')
    return database;
  return fSettings.User;
}

std::string TPqConnection::BuildConnInfo() const {
  TConnOptions options;
  if (!fSettings.ConnectionString.empty())
    options = ParseConnectionString(fSettings.ConnectionString);
  const auto setIfGiven = [&](const char *keyword, const std::string &value) {
    if (!value.empty())
      SetConnOption(options, keyword, value);
  };
  setIfGiven("host", fSettings.HostName);
  if (fSettings.Port != 0)
    SetConnOption(options, "port", std::to_string(fSettings.Port));
  setIfGiven("dbname", fSettings.Database);
  setIfGiven("user", fSettings.User);
  setIfGiven("password", fSettings.Password);
  setIfGiven("client_encoding", fSettings.ClientCodepage);
  SetConnOption(options, "fallback_application_name", "kelm");
  const auto addServerSetting = [&options](const std::string &setting) {
    const auto given = std::find_if(options.begin(), options.end(), [](const auto &o) { return o.first == "options"; });
    SetConnOption(options, "options", given == options.end() ? setting : given->second + " " + setting);
  };
  if (fSettings.StatementTimeout > 0)
    addServerSetting("-c statement_timeout=" + std::to_string(fSettings.StatementTimeout) + "s");
  if (fSettings.LockTimeout > 0)
    addServerSetting("-c lock_timeout=" + std::to_string(fSettings.LockTimeout) + "s");
  if (fSettings.ConnectTimeout > 0 && !HasConnOption(options, "connect_timeout"))
    SetConnOption(options, "connect_timeout", std::to_string(fSettings.ConnectTimeout));

  std::string connInfo;
  for (const auto &[keyword, value] : options) {
    if (!connInfo.empty())
      connInfo += ' ';
    connInfo += keyword + '=' + QuoteConnValue(value);
  }
  return connInfo;
}

// ---------------------------------------------------------------------------------------
// TPqQuery

namespace {

// The cells of a result's current row, read from the result once per row. Every pqxx row
// or field made to reach a cell copies the result's shared handles, and extraction reads
// every field of millions of rows, several of them more than once.
class TRowCells {
public:
  TRowCells(const pqxx::result &rows, const int &row) : fRows(rows), fRow(row) {}

  // An empty result has no current row: its fields read as NULL, as a data set's do.
  std::optional<std::string_view> Cell(int column) const {
    if (fRow < 0 || static_cast<std::size_t>(fRow) >= fRows.size())
      return std::nullopt;
    if (fLoadedRow != fRow)
      Load();
    return fCells[static_cast<std::size_t>(column)];
  }
  // The rows were replaced by the next batch: what was read belongs to the last one.
  void Forget() { fLoadedRow = -1; }

private:
  void Load() const {
    fCells.clear();
    const pqxx::row row = fRows[static_cast<pqxx::result::size_type>(fRow)];
    const auto end = row.end();
    for (auto cell = row.begin(); cell != end; ++cell)
      fCells.push_back(cell->is_null() ? std::nullopt
                                       : std::optional(std::string_view(cell->c_str(), cell->size())));
    fLoadedRow = fRow;
  }

  const pqxx::result &fRows;
  const int &fRow; // the query's current row
  mutable int fLoadedRow = -1;
  mutable std::vector<std::optional<std::string_view>> fCells;
};

class TPqField final : public TField {
public:
  TPqField(std::string name, const TRowCells &cells, int column)
      : TField(std::move(name)), fCells(cells), fColumn(column) {}

  std::optional<std::string_view> Text() const override { return fCells.Cell(fColumn); }

private:
  const TRowCells &fCells;
  int fColumn;
};

} // namespace

struct TPqQuery::Result {
  pqxx::result rows; // all rows, or the current batch of a cursor
  std::string cursor; // the open cursor of a forward-only query; empty when none
  unsigned cursorTransaction = 0; // the connection's transaction the cursor lives in
  bool eof = true;
  TRowCells cells;
  std::vector<std::unique_ptr<TPqField>> fields;
  std::unordered_map<std::string, int, CaseInsensitiveHash, CaseInsensitiveEqual> byName;
  // Each name as callers spell it, once found: they ask for the same fields row after row,
  // and an exact look-up need not fold the case of every letter.
  std::unordered_map<std::string, int> bySpelling;

  Result(pqxx::result result, const int &row) : rows(std::move(result)), cells(rows, row) {
    const int columns = static_cast<int>(rows.columns());
    fields.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) {
      std::string name = rows.column_name(static_cast<pqxx::row::size_type>(column));
      byName.emplace(name, column); // a repeated column name keeps its first column
      fields.push_back(std::make_unique<TPqField>(std::move(name), cells, column));
    }
    eof = rows.empty();
  }
};

TPqQuery::TPqQuery(TComponent *aOwner) : TComponent(aOwner) {}

TPqQuery::~TPqQuery() = default;

void TPqQuery::SetConnection(TPqConnection *aConnection) {
  if (aConnection == fConnection)
    return;
  Close();
  SetReference(fConnection, aConnection);
}

void TPqQuery::Notification(TComponent *aComponent, TOperation Operation) {
  if (Operation == opRemove && aComponent == fConnection) {
    fConnection = nullptr;
    fResult.reset();
  }
  TComponent::Notification(aComponent, Operation);
}

std::string TPqQuery::SQLText() const {
  std::string text;
  for (std::size_t i = 0; i < fSQL.size(); ++i) {
    if (i > 0)
      text += "\r\n";
    text += fSQL[i];
  }
  return text;
}

void TPqQuery::RefreshParams() {
  const std::string text = SQLText();
  if (text != fParsedText) {
    TBoundStatement bound = BindNamedParams(text);
    fParsedText = text;
    fBoundText = std::move(bound.Text);
    fBoundNames = std::move(bound.Names);
  }
  bool inStep = fParams.Count() == fBoundNames.size();
  for (std::size_t i = 0; inStep && i < fBoundNames.size(); ++i)
    inStep = SameTextIgnoringCase(fParams[i].Name(), fBoundNames[i]);
  if (!inStep)
    fParams.Rebuild(fBoundNames);
}

TParams &TPqQuery::Params() {
  if (fParamCheck)
    RefreshParams();
  return fParams;
}

TParam &TPqQuery::ParamByName(const std::string &name) {
  return Params().ParamByName(name);
}

TPqConnection &TPqQuery::RequireConnection() const {
  if (fConnection == nullptr)
    throw EDatabaseError(ClassName() + "(" + Name() + "): no connection assigned");
  return *fConnection;
}

void TPqQuery::Run(bool keepRows) {
  TPqConnection &connection = RequireConnection();
  Close();
  const std::string text = SQLText();
  const bool throughCursor = keepRows && fForwardOnly && connection.InTransaction();
  std::string cursor;
  std::string prefix;
  if (throughCursor) {
    cursor = "kelm_rows_" + std::to_string(++connection.fImpl->cursorCount);
    // Every row is read: the plan is to be the fastest for all of them. By default the
    // server plans a cursor for its first tenth, and such plans can take time that grows
    // with the square of the rows (18 s instead of 0.6 s for 10,000 indexes). The catalog
    // reads that come this way cost the planner's estimate enough to be compiled, and the
    // compiling took longer than it saved (150 ms a query at 10,000 tables). The settings
    // hold until the transaction ends, so they are sent before its first cursor only.
    if (!connection.fImpl->cursorsPlannedWhole) {
      prefix = "set local cursor_tuple_fraction = 1; set local jit = off;\n";
      connection.fImpl->cursorsPlannedWhole = true;
    }
    prefix += "declare " + cursor + " no scroll cursor for ";
  }
  if (fParamCheck)
    RefreshParams();
  const std::vector<const char *> values =
      fParamCheck ? ParamPointers(fParams, fBoundNames) : std::vector<const char *>();
  const std::string &statement = fParamCheck ? fBoundText : text;
  // Without values the statement goes by the simple protocol, which takes several
  // statements at once: the cursor is declared and its first batch fetched in one round
  // trip. A statement with values goes alone.
  const bool fetchWithDeclare = throughCursor && values.empty();
  const std::string suffix = fetchWithDeclare ? "\n;\n" + FetchStatement(cursor) : std::string();
  pqxx::result rows = connection.fImpl->Execute(connection, prefix + statement + suffix, &values, text);
  if (!keepRows)
    return;
  if (throughCursor && !fetchWithDeclare)
    rows = connection.fImpl->Execute(connection, FetchStatement(cursor), nullptr, text);
  fResult = std::make_unique<Result>(std::move(rows), fRow);
  fResult->cursor = std::move(cursor);
  fResult->cursorTransaction = connection.fImpl->transactionCount;
  SendAheadOrClose();
}

// A full batch may have more behind it: the next is asked for now and made by the server
// while this one is read. A batch that is not full was the last.
void TPqQuery::SendAheadOrClose() {
  if (fResult->cursor.empty())
    return;
  if (fResult->rows.size() < static_cast<pqxx::result::size_type>(kBatchRows))
    CloseCursor();
  else
    RequireConnection().fImpl->SendAhead(fResult->cursor, SQLText());
}

// The batch replaces the one before; after the last batch its last row stays current.
bool TPqQuery::FetchBatch() {
  TPqConnection &connection = RequireConnection();
  pqxx::result batch = connection.fImpl->NextBatch(connection, fResult->cursor, SQLText());
  if (batch.empty()) {
    CloseCursor();
    return false;
  }
  fResult->rows = std::move(batch);
  fResult->cells.Forget();
  fRow = 0;
  SendAheadOrClose();
  return true;
}

void TPqQuery::CloseCursor() noexcept {
  if (fResult == nullptr || fResult->cursor.empty())
    return;
  const std::string cursor = std::move(fResult->cursor);
  fResult->cursor.clear();
  // A cursor ends with its transaction anyway. Within it, the cursor is closed ahead of
  // the transaction's next statement, which frees what the server still holds for it.
  if (fConnection == nullptr)
    return;
  try {
    std::lock_guard guard(fConnection->fImpl->lock);
    if (fConnection->fImpl->transaction && fConnection->fImpl->transactionCount == fResult->cursorTransaction) {
      fConnection->fImpl->ForgetBatchesOf(cursor);
      fConnection->fImpl->pendingCloses += "close " + cursor + ";\n";
    }
  } catch (const std::exception &) {
  }
}

void TPqQuery::Open() { Run(true); }

void TPqQuery::ExecSQL() { Run(false); }

void TPqQuery::Close() {
  CloseCursor();
  fResult.reset();
  fRow = 0;
}

bool TPqQuery::Active() const { return fResult != nullptr; }

bool TPqQuery::Eof() const { return fResult == nullptr || fResult->eof; }

int TPqQuery::RecordCount() const {
  return fResult == nullptr ? 0 : static_cast<int>(fResult->rows.size());
}

void TPqQuery::First() {
  if (fResult == nullptr)
    return;
  fRow = 0;
  fResult->eof = fResult->rows.empty();
}

// Like a data set: the last row becomes current and Eof turns true.
void TPqQuery::Last() {
  if (fResult == nullptr)
    return;
  fRow = std::max(0, RecordCount() - 1);
  fResult->eof = true;
}

// At the last row Next only sets Eof; the last row stays current. A forward-only query
// fetches its next batch there first.
void TPqQuery::Next() {
  if (fResult == nullptr || fResult->eof)
    return;
  if (fRow + 1 < RecordCount())
    ++fRow;
  else if (fResult->cursor.empty() || !FetchBatch())
    fResult->eof = true;
}

int TPqQuery::FieldCount() const {
  return fResult == nullptr ? 0 : static_cast<int>(fResult->fields.size());
}

TField &TPqQuery::Fields(int index) const {
  if (fResult == nullptr || index < 0 || index >= FieldCount())
    throw EDatabaseError(ClassName() + "(" + Name() + "): field index " + std::to_string(index) +
                        " out of range");
  return *fResult->fields[static_cast<std::size_t>(index)];
}

TField *TPqQuery::FindField(const std::string &name) const {
  if (fResult == nullptr)
    return nullptr;
  if (const auto known = fResult->bySpelling.find(name); known != fResult->bySpelling.end())
    return fResult->fields[static_cast<std::size_t>(known->second)].get();
  const auto found = fResult->byName.find(name);
  if (found == fResult->byName.end())
    return nullptr;
  fResult->bySpelling.emplace(name, found->second);
  return fResult->fields[static_cast<std::size_t>(found->second)].get();
}

TField &TPqQuery::FieldByName(const std::string &name) const {
  if (fResult == nullptr)
    throw EDatabaseError(ClassName() + "(" + Name() + "): query is not open (field " + name + ")");
  if (TField *field = FindField(name))
    return *field;
  throw EDatabaseError(ClassName() + "(" + Name() + "): field '" + name + "' not found");
}

// ---------------------------------------------------------------------------------------
// TPqScriptProcessor

TPqScriptProcessor::TPqScriptProcessor(TComponent *aOwner) : TComponent(aOwner) {}

TPqScriptProcessor::~TPqScriptProcessor() = default;

void TPqScriptProcessor::SetConnection(TPqConnection *aConnection) {
  SetReference(fConnection, aConnection);
}

void TPqScriptProcessor::Notification(TComponent *aComponent, TOperation Operation) {
  if (Operation == opRemove && aComponent == fConnection)
    fConnection = nullptr;
  TComponent::Notification(aComponent, Operation);
}

TPqConnection &TPqScriptProcessor::RequireConnection() const {
  if (fConnection == nullptr)
    throw EDatabaseError(ClassName() + "(" + Name() + "): no connection assigned");
  return *fConnection;
}

std::vector<std::string> TPqScriptProcessor::Statements() const {
  std::string text;
  for (const std::string &line : fScript) {
    text += line;
    text += "\r\n";
  }
  return SplitSqlScript(text);
}

void TPqScriptProcessor::Execute() {
  const std::vector<std::string> statements = Statements();
  if (statements.empty())
    return;
  TPqConnection &connection = RequireConnection();
  // The whole script holds the connection, so no other user's statement lands in between
  // (or inside the transaction).
  std::lock_guard guard(connection.fImpl->lock);
  const bool ownTransaction = fSingleTransaction && !connection.InTransaction();
  if (ownTransaction)
    connection.StartTransaction();
  std::size_t index = 0;
  try {
    for (; index < statements.size(); ++index) {
      if (OnBeforeExecute)
        OnBeforeExecute(static_cast<int>(index), statements[index]);
      connection.fImpl->Execute(connection, statements[index], nullptr, statements[index]);
    }
    if (ownTransaction)
      connection.Commit();
  } catch (const EDatabaseError &error) {
    if (ownTransaction)
      connection.Rollback();
    if (error.Statement().empty())
      throw;
    throw EDatabaseError(std::string(error.what()) + "\nStatement " + std::to_string(index + 1) +
                            " of " + std::to_string(statements.size()) + ":\n" + error.Statement(),
                        error.SqlState(), error.Statement());
  } catch (...) {
    if (ownTransaction)
      connection.Rollback();
    throw;
  }
}

} // namespace vex
