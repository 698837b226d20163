#pragma once
// The driver-neutral access layer: the connection, database and query through which the
// library's components reach a database. Extractors and executors hold a
// TVEXCustomConnection and create their queries from it; they never name a driver.
//
// Every operation of these bases is a harmless default, so a component can be wired to a
// connection before a driver is chosen. A driver binding derives from them and forwards
// each operation to its driver.

#include "access/dbCommon.h"
#include "schema/vexClasses.h"
#include "schema/vexComponent.h"
#include "schema/vexDBOptions.h"
#include "schema/vexTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vex {

class TVEXQuery;

using TNotifyEvent = std::function<void(TObject *Sender)>;

// ---------------------------------------------------------------------------------------

class TVEXCustomConnection : public TComponent, public TDatabaseOptionSet<TIBServerOptions> {
public:
  explicit TVEXCustomConnection(TComponent *aOwner = nullptr);
  ~TVEXCustomConnection() override;

  std::string ClassName() const override { return "TVEXCustomConnection"; }

  // Copies the connection type, the database type and all nine option objects from another
  // connection; any other source is refused (EConvertError).
  void Assign(const TPersistent &Source) override;


  TDatabaseType DatabaseType() const { return fDatabaseType; }
  virtual void SetDatabaseType(TDatabaseType aValue);
  TconnectionType ConnectionType() const { return fConnectionType; }
  virtual void SetConnectionType(TconnectionType aValue);
  virtual TDatabaseSetType SupportedDatabases() const;
  virtual TConnectionSetType SupportedConnections() const;

  virtual bool Connected() const;
  virtual void SetConnected(bool aValue);
  // Open and nothing run on the session since it was opened; none can tell here.
  virtual bool Untouched() const { return false; }

  // What the connection addresses: the database name.
  std::string ConnectionString() const;

  // A new query on this connection, owned by the caller; none from this base class.
  virtual std::unique_ptr<TVEXQuery> CreateQuery(TComponent *aOwner);
  virtual void StartTransaction();
  virtual void Commit();
  virtual void Rollback();
  virtual bool InTransaction() const;
  // A read-only transaction in which every statement sees the database in one consistent
  // state, the one of its first statement (REPEATABLE READ, READ ONLY), until EndSnapshot.
  // Readers of a whole catalog use it so that what they read fits together. Nothing
  // happens in this base class.
  virtual void StartSnapshot() {}
  virtual void EndSnapshot() {}
  virtual bool CreateDatabase();
  virtual void ReConnect(const std::string &aCharSet);
  // Fires OnErrorMessage, or shows the text in a message box when no handler is set.
  virtual void DoErrorMessage(const std::string &aText);
  // A description of the server: empty when not connected; for PostgreSQL the result of
  // "select version()".
  virtual std::string TestConnectInfo();

  void DoLogNextLine(const std::string &aTxt);

  const TNotifyEvent &OnBeforeConnect() const { return fBeforeConnect; }
  void SetOnBeforeConnect(TNotifyEvent aValue) { fBeforeConnect = std::move(aValue); }
  const TNotifyEvent &OnAfterConnect() const { return fAfterConnect; }
  void SetOnAfterConnect(TNotifyEvent aValue) { fAfterConnect = std::move(aValue); }
  const TNotifyEvent &OnBeforeDisconnect() const { return fBeforeDisconnect; }
  void SetOnBeforeDisconnect(TNotifyEvent aValue) { fBeforeDisconnect = std::move(aValue); }
  const TNotifyEvent &OnAfterDisconnect() const { return fAfterDisconnect; }
  void SetOnAfterDisconnect(TNotifyEvent aValue) { fAfterDisconnect = std::move(aValue); }
  const TErrorMessageEvent &OnErrorMessage() const { return fErrorMessage; }
  void SetOnErrorMessage(TErrorMessageEvent aValue) { fErrorMessage = std::move(aValue); }
  const TLogNextLineEvent &OnLogNextLine() const { return fLogNextLine; }
  void SetOnLogNextLine(TLogNextLineEvent aValue) { fLogNextLine = std::move(aValue); }

protected:
  void AssignTo(TPersistent &Dest) const override;

  virtual void DoBeforeConnect();
  virtual void DoBeforeDisconnect();
  // Session set-up of the database system (none for PostgreSQL), then OnAfterConnect.
  virtual void DoAfterConnect();
  virtual void DoAfterDisconnect();

  TDatabaseType fDatabaseType = dbAbstract;
  TconnectionType fConnectionType = cnAbstract;
  TDatabaseSetType fSupportedDatabases;
  TConnectionSetType fSupportedConnections;

private:
  void CopyFrom(const TVEXCustomConnection &Source);

  TNotifyEvent fBeforeConnect;
  TNotifyEvent fAfterConnect;
  TNotifyEvent fBeforeDisconnect;
  TNotifyEvent fAfterDisconnect;
  TErrorMessageEvent fErrorMessage;
  TLogNextLineEvent fLogNextLine;
};

// ---------------------------------------------------------------------------------------

// A database component on a connection. Its operations are no-ops; nothing in the system
// uses it beyond its declaration.
class TVEXDatabase : public TComponent {
public:
  explicit TVEXDatabase(TComponent *aOwner = nullptr) : TComponent(aOwner) {}

  std::string ClassName() const override { return "TVEXDatabase"; }

  TVEXCustomConnection *Connection() const { return fConnection; }
  void SetConnection(TVEXCustomConnection *aValue);

  virtual bool Connected() const { return false; }
  virtual void SetConnected(bool aValue) {}
  virtual void StartTransaction() {}
  virtual void Commit() {}
  virtual void Rollback() {}
  virtual bool InTransaction() const { return false; }
  virtual void ReConnect(const std::string &aCharSet) {}

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

  TVEXCustomConnection *fConnection = nullptr;
};

// ---------------------------------------------------------------------------------------

// A query on a connection. The caller fills SQL line by line, calls Open, reads the
// current row through FieldByName, moves with Next until Eof and calls Close; ExecSQL runs
// a statement that returns no rows. In this base class nothing runs: Eof is true, there
// are no fields and no parameters.
class TVEXQuery : public TComponent {
public:
  explicit TVEXQuery(TComponent *aOwner = nullptr) : TComponent(aOwner) {}

  std::string ClassName() const override { return "TVEXQuery"; }

  TVEXCustomConnection *Connection() const { return fConnection; }
  void SetConnection(TVEXCustomConnection *aValue);
  TVEXDatabase *Database() const { return fDatabase; }
  virtual void SetDatabase(TVEXDatabase *aValue);

  // The statement text, one entry per line.
  virtual std::vector<std::string> &SQL() { return fSQL; }
  virtual bool Eof() const { return true; }
  virtual void SetParamCheck(bool aValue) {}
  // On: rows may be fetched in batches while Next moves on (inside a transaction or
  // snapshot), so a large result is never held whole; only forward walking is meant then.
  virtual void SetForwardOnly(bool aValue) {}
  virtual bool ParamCheck() const { return true; }
  virtual TParams &Params() { return fParams; }
  virtual bool Active() const { return false; }
  virtual int FieldCount() const { return 0; }
  // The field at INDEX in column order; raises EDatabaseError when there is none.
  virtual TField &Fields(int index) const;

  virtual void First() {}
  virtual void Last() {}
  virtual void Next() {}
  // The field of that name in the current row; an unknown name raises EDatabaseError.
  virtual TField &FieldByName(const std::string &FieldName) const;
  virtual void Open() {}
  virtual void Close() {}
  virtual void ExecSQL() {}
  // The parameter of that name; an unknown name raises EDatabaseError.
  virtual TParam &ParamByName(const std::string &ParamName);
  virtual void Prepare() {}

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

  TVEXCustomConnection *fConnection = nullptr;
  TVEXDatabase *fDatabase = nullptr;

private:
  std::vector<std::string> fSQL;
  TParams fParams;
};

} // namespace vex
