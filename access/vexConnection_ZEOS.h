#pragma once
// The binding of the access layer to the PostgreSQL driver (access/pqDriver.h).
//
// TVEXConnectionZEOS wraps a driver connection that someone else owns (the update run owns
// one per database) and forgets it when it goes away. TVEXZEOSQuery owns a driver query and
// forwards every query operation to it. Statements run in the driver's auto-commit mode, so
// the transaction operations do nothing; only a read snapshot opens a driver transaction.

#include "access/pqDriver.h"
#include "access/vexDBEngine.h"

#include <memory>
#include <string>

namespace vex {

class TVEXConnectionZEOS : public TVEXCustomConnection {
public:
  explicit TVEXConnectionZEOS(TComponent *aOwner = nullptr);

  std::string ClassName() const override { return "TVEXConnectionZEOS"; }

  // The wrapped driver connection; not owned.
  TPqConnection *Connection() const { return fConnection; }
  void SetConnection(TPqConnection *aValue);

  bool Connected() const override;
  // Opening: OnBeforeConnect, open the driver connection, OnAfterConnect once it is open.
  // A failed open is reported through DoErrorMessage, not raised, and the connection stays
  // closed (the next statement on it tries again and raises). Closing: OnBeforeDisconnect,
  // close, OnAfterDisconnect. Setting the current state does nothing.
  void SetConnected(bool aValue) override;
  bool Untouched() const override { return fConnection != nullptr && fConnection->Untouched(); }

  std::unique_ptr<TVEXQuery> CreateQuery(TComponent *aOwner) override;
  void StartTransaction() override {}
  void Commit() override {}
  void Rollback() override {}
  bool InTransaction() const override { return false; }
  // A snapshot is a transaction of the driver connection; ending it rolls back (it has
  // changed nothing).
  void StartSnapshot() override;
  void EndSnapshot() override;
  // Closes the driver connection (when there is one) so a database can be created.
  bool CreateDatabase() override;
  // Closes the driver connection if open and opens it again; the character set is ignored.
  void ReConnect(const std::string &aCharSet) override;

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

private:
  void ReportMissingConnection();

  TPqConnection *fConnection = nullptr;
};

class TVEXZEOSQuery : public TVEXQuery {
public:
  explicit TVEXZEOSQuery(TComponent *aOwner = nullptr);
  ~TVEXZEOSQuery() override;

  std::string ClassName() const override { return "TVEXZEOSQuery"; }

  // The driver query that does the work; owned.
  TPqQuery &DriverQuery() const { return *fQuery; }

  std::vector<std::string> &SQL() override { return fQuery->SQL(); }
  bool Eof() const override { return fQuery->Eof(); }
  void SetParamCheck(bool aValue) override { fQuery->SetParamCheck(aValue); }
  void SetForwardOnly(bool aValue) override { fQuery->SetForwardOnly(aValue); }
  bool ParamCheck() const override { return fQuery->ParamCheck(); }
  TParams &Params() override { return fQuery->Params(); }
  bool Active() const override { return fQuery->Active(); }
  int FieldCount() const override { return fQuery->FieldCount(); }
  TField &Fields(int index) const override { return fQuery->Fields(index); }

  void First() override { fQuery->First(); }
  void Last() override { fQuery->Last(); }
  void Next() override { fQuery->Next(); }
  TField &FieldByName(const std::string &FieldName) const override {
    return fQuery->FieldByName(FieldName);
  }
  void Open() override { fQuery->Open(); }
  void Close() override { fQuery->Close(); }
  void ExecSQL() override { fQuery->ExecSQL(); }
  TParam &ParamByName(const std::string &ParamName) override {
    return fQuery->ParamByName(ParamName);
  }
  void Prepare() override {}

private:
  std::unique_ptr<TPqQuery> fQuery;
};

} // namespace vex
