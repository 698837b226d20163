/*
 * Wraps a driver connection held by pointer, which Notification sets to null when that driver
 * component is removed; each method checks the pointer before using it. Opening and closing run
 * the driver call between the base class's before and after hooks. Queries are made with both this
 * wrapper and the driver connection attached. A snapshot is a driver transaction that EndSnapshot
 * rolls back.
 */
#include "access/vexConnection_ZEOS.h"

#include <exception>

namespace vex {

// ---------------------------------------------------------------------------------------
// TVEXConnectionZEOS

// The database type and supported systems describe the binding as a multi-system driver;
// extraction does not consult them.
TVEXConnectionZEOS::TVEXConnectionZEOS(TComponent *aOwner) : TVEXCustomConnection(aOwner) {
  fDatabaseType = dbMySQL;
  fSupportedDatabases = {dbInterBase, dbSybaseASA, dbMySQL, dbOracle, dbMSSQL};
  fConnectionType = cnZEOS;
}

void TVEXConnectionZEOS::SetConnection(TPqConnection *aValue) {
  SetReference(fConnection, aValue);
}

void TVEXConnectionZEOS::Notification(TComponent *aComponent, TOperation Operation) {
  if (Operation == opRemove && aComponent == fConnection)
    fConnection = nullptr;
  TVEXCustomConnection::Notification(aComponent, Operation);
}

bool TVEXConnectionZEOS::Connected() const {
  return fConnection != nullptr && fConnection->Connected();
}

void TVEXConnectionZEOS::ReportMissingConnection() {
  DoErrorMessage(ClassName() + "(" + Name() + "): Connection not assigned.");
}

void TVEXConnectionZEOS::SetConnected(bool aValue) {
  // The state check comes first, so asking to close while no driver connection is set returns
  // quietly. Only a request to open reaches the missing-connection report.
  if (aValue == Connected())
    return;
  if (fConnection == nullptr) {
    // Nothing to open: say so rather than fail on a missing driver connection.
    ReportMissingConnection();
    return;
  }
  if (aValue) {
    DoBeforeConnect();
    try {
      fConnection->Connect();
    } catch (const std::exception &error) {
      DoErrorMessage(error.what());
    }
    // OnAfterConnect fires only when the driver reports the connection open, so an open that
    // failed and was caught above skips it.
    if (fConnection != nullptr && fConnection->Connected())
      DoAfterConnect();
  } else {
    DoBeforeDisconnect();
    // The close is not inside a try block, so a driver exception here skips OnAfterDisconnect.
    fConnection->Disconnect();
    DoAfterDisconnect();
  }
}

std::unique_ptr<TVEXQuery> TVEXConnectionZEOS::CreateQuery(TComponent *aOwner) {
  auto query = std::make_unique<TVEXZEOSQuery>(aOwner);
  query->SetConnection(this);
  // The driver query gets whatever driver connection is set now, null included; a later
  // SetConnection on this wrapper does not reach queries already made.
  query->DriverQuery().SetConnection(fConnection);
  return query;
}

void TVEXConnectionZEOS::StartSnapshot() {
  if (fConnection == nullptr)
    throw EDatabaseError(ClassName() + "(" + Name() + "): Connection not assigned.");
  fConnection->StartTransaction(TPqTransactionKind::ReadOnlySnapshot);
}

void TVEXConnectionZEOS::EndSnapshot() {
  // With no driver connection no snapshot was started, so there is nothing to roll back.
  if (fConnection != nullptr)
    fConnection->Rollback();
}

bool TVEXConnectionZEOS::CreateDatabase() {
  if (fConnection == nullptr) {
    ReportMissingConnection();
    return false;
  }
  fConnection->Disconnect();
  return true;
}

void TVEXConnectionZEOS::ReConnect(const std::string &aCharSet) {
  if (fConnection == nullptr) {
    ReportMissingConnection();
    return;
  }
  fConnection->Disconnect();
  fConnection->Connect();
}

// ---------------------------------------------------------------------------------------
// TVEXZEOSQuery

TVEXZEOSQuery::TVEXZEOSQuery(TComponent *aOwner)
    : TVEXQuery(aOwner), fQuery(std::make_unique<TPqQuery>(this)) {}

TVEXZEOSQuery::~TVEXZEOSQuery() = default;

} // namespace vex
