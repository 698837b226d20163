/*
 * Implements the base connection, database and query components. Most virtual operations return
 * empty or false, and the connection's Do methods fire whichever optional handlers are set. Assign
 * and AssignTo send a copy between two connections through CopyFrom in either direction and pass
 * any other object to TComponent. Connection, database and query point at one another, and each
 * Notification override sets a pointer to null when its component is removed. TestConnectInfo is
 * the one operation that runs a statement, through the query the derived class's CreateQuery
 * returns.
 */
#include "access/vexDBEngine.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TVEXCustomConnection

TVEXCustomConnection::TVEXCustomConnection(TComponent *aOwner)
    : TComponent(aOwner) {}

TVEXCustomConnection::~TVEXCustomConnection() = default;

void TVEXCustomConnection::CopyFrom(const TVEXCustomConnection &Source) {
  SetConnectionType(Source.fConnectionType);
  SetDatabaseType(Source.fDatabaseType);
  // The types go through the virtual setters, so a derived class that overrides them sees the
  // copy. Only types and options are copied; a derived class's own pointers, such as a driver
  // connection, stay as they are.
  AssignOptions(Source);
}

void TVEXCustomConnection::Assign(const TPersistent &Source) {
  // dynamic_cast accepts any connection subclass as the source, so a replay connection can be
  // assigned to a driver-bound one and the reverse.
  if (const auto *connection = dynamic_cast<const TVEXCustomConnection *>(&Source))
    CopyFrom(*connection);
  else
    TComponent::Assign(Source);
}

void TVEXCustomConnection::AssignTo(TPersistent &Dest) const {
  // Mirrors Assign from the source side: a connection destination takes this connection's settings
  // through CopyFrom.
  if (auto *connection = dynamic_cast<TVEXCustomConnection *>(&Dest))
    connection->CopyFrom(*this);
  else
    TComponent::AssignTo(Dest);
}

void TVEXCustomConnection::SetDatabaseType(TDatabaseType aValue) { fDatabaseType = aValue; }

void TVEXCustomConnection::SetConnectionType(TconnectionType aValue) { fConnectionType = aValue; }

TDatabaseSetType TVEXCustomConnection::SupportedDatabases() const { return fSupportedDatabases; }

TConnectionSetType TVEXCustomConnection::SupportedConnections() const {
  return fSupportedConnections;
}

bool TVEXCustomConnection::Connected() const { return false; }

void TVEXCustomConnection::SetConnected(bool aValue) {}

// A PostgreSQL connection names its server in the connection options, not here.
std::string TVEXCustomConnection::ConnectionString() const { return fConnectionOptions->DatabaseName; }

std::unique_ptr<TVEXQuery> TVEXCustomConnection::CreateQuery(TComponent *aOwner) {
  // A null query signals that no driver is bound; TestConnectInfo checks for it before running
  // anything.
  return nullptr;
}

void TVEXCustomConnection::StartTransaction() {}

void TVEXCustomConnection::Commit() {}

void TVEXCustomConnection::Rollback() {}

bool TVEXCustomConnection::InTransaction() const { return false; }

bool TVEXCustomConnection::CreateDatabase() {
  // Unlike the other defaults this one reports through DoErrorMessage and returns false, so the
  // caller learns no database was made.
  DoErrorMessage("CREATE DATABASE not implemented (" + ClassName() + ").");
  return false;
}

void TVEXCustomConnection::ReConnect(const std::string &aCharSet) {}

void TVEXCustomConnection::DoErrorMessage(const std::string &aText) {
  // An empty std::function tests false, so with no handler set the text goes to the message box.
  if (fErrorMessage)
    fErrorMessage(this, aText);
  else
    ShowMessageBox(aText);
}

std::string TVEXCustomConnection::TestConnectInfo() {
  // The checks run in order: connected, then PostgreSQL, then a query. Each miss returns empty
  // text. For example, a driver-bound connection keeps the dbMySQL its constructor sets unless
  // SetDatabaseType changes it, and so gets empty text.
  if (!Connected())
    return {};
  // The other systems' server descriptions are not built: only PostgreSQL is served.
  if (fDatabaseType != dbPostgreSQL)
    return {};
  std::unique_ptr<TVEXQuery> query = CreateQuery(nullptr);
  if (!query)
    return {};
  query->SQL() = {"select version()"};
  query->Open();
  // Only the first column of the first row is read. An empty result gives empty text rather than
  // raising from Fields(0).
  std::string info = query->Eof() ? std::string() : query->Fields(0).AsString();
  query->Close();
  return info;
}

void TVEXCustomConnection::DoLogNextLine(const std::string &aTxt) {
  if (fLogNextLine)
    fLogNextLine(this, aTxt);
}

void TVEXCustomConnection::DoBeforeConnect() {
  if (fBeforeConnect)
    fBeforeConnect(this);
}

void TVEXCustomConnection::DoBeforeDisconnect() {
  if (fBeforeDisconnect)
    fBeforeDisconnect(this);
}

// A PostgreSQL session needs no set-up; the MySQL character set and the Oracle current
// schema of the other systems are not served here.
void TVEXCustomConnection::DoAfterConnect() {
  if (fAfterConnect)
    fAfterConnect(this);
}

void TVEXCustomConnection::DoAfterDisconnect() {
  if (fAfterDisconnect)
    fAfterDisconnect(this);
}

// ---------------------------------------------------------------------------------------
// TVEXDatabase

void TVEXDatabase::SetConnection(TVEXCustomConnection *aValue) {
  SetReference(fConnection, aValue);
}

void TVEXDatabase::Notification(TComponent *aComponent, TOperation Operation) {
  // Only removal of the very component referenced clears the pointer; every other notification
  // passes through to the base unchanged.
  if (Operation == opRemove && aComponent == fConnection)
    fConnection = nullptr;
  TComponent::Notification(aComponent, Operation);
}

// ---------------------------------------------------------------------------------------
// TVEXQuery

void TVEXQuery::SetConnection(TVEXCustomConnection *aValue) {
  SetReference(fConnection, aValue);
}

void TVEXQuery::SetDatabase(TVEXDatabase *aValue) {
  SetReference(fDatabase, aValue);
}

void TVEXQuery::Notification(TComponent *aComponent, TOperation Operation) {
  // Each reference is cleared only when its own component is removed; the other one stays.
  if (Operation == opRemove) {
    if (aComponent == fConnection)
      fConnection = nullptr;
    if (aComponent == fDatabase)
      fDatabase = nullptr;
  }
  TComponent::Notification(aComponent, Operation);
}

TField &TVEXQuery::Fields(int index) const {
  // The base query has no fields, so every index raises. Overrides fall back here for an index out
  // of range. ClassName is virtual, so a query named Q1 asking for index 3 reads "TVEXQuery(Q1):
  // field index 3 out of range" with the derived class name in place of TVEXQuery.
  throw EDatabaseError(ClassName() + "(" + Name() + "): field index " + std::to_string(index) +
                      " out of range");
}

TField &TVEXQuery::FieldByName(const std::string &FieldName) const {
  throw EDatabaseError(ClassName() + "(" + Name() + "): field '" + FieldName + "' not found");
}

// Params() is virtual, so the lookup runs in whichever parameter list the derived query returns.
TParam &TVEXQuery::ParamByName(const std::string &ParamName) { return Params().ParamByName(ParamName); }

} // namespace vex
