/*
 * Creates, queries and drops throwaway PostgreSQL databases and login roles for tests, opening a
 * new libpq connection for each call. Connection strings name only the database and a timeout,
 * plus a user and password when acting as a role. ScratchDatabase and ScratchRole create their
 * object through the maintenance database "postgres" when constructed, and drop it when destroyed,
 * catching any error there. Query helpers return text, sorted where several rows come back.
 */
#include "TestDb.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testsupport {

bool UnderCI() {
  const char *ci = std::getenv("CI");
  // An empty CI value, or one set to "false" or "0", counts as not running under CI.
  return ci && *ci && std::string(ci) != "false" && std::string(ci) != "0";
}

// Puts a backslash before each quote and backslash, then wraps the value in single quotes: O'k
// becomes 'O\'k'.
std::string ConnValue(const std::string &value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'' || c == '\\')
      out += '\\';
    out += c;
  }
  return out + "'";
}

std::string ConnInfoFor(const std::string &database) {
  return "dbname=" + ConnValue(database) + " connect_timeout=10";
}

bool ServerAvailable() {
  // The probe runs once per process; a connection failure is caught and cached as false.
  static const bool available = [] {
    try {
      pqxx::connection c(ConnInfoFor("postgres"));
      return c.is_open();
    } catch (const std::exception &) {
      return false;
    }
  }();
  return available;
}

std::vector<std::string> SortedRowsOn(const std::string &database, const std::string &query) {
  pqxx::connection c(ConnInfoFor(database));
  pqxx::nontransaction tx(c);
  std::vector<std::string> rows;
  for (const auto &row : tx.exec(query))
    rows.push_back(row[0].c_str());
  // Sorting makes the result independent of the order in which the server returns rows.
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> Describe(const ScratchDatabase &db) {
  // The query file is read once and reused by later calls.
  static const std::string query = ReadFile(std::string(KELM_SOURCE_DIR) + "/tests/data/describe.sql");
  return SortedRowsOn(db.Name(), query);
}

void ExecOnMaintenance(const std::string &sql) {
  pqxx::connection c(ConnInfoFor("postgres"));
  pqxx::nontransaction tx(c);
  tx.exec(sql);
}

ScratchDatabase::ScratchDatabase(const std::string &hint) {
  static std::atomic<int> counter{0};
  // The process id plus a per-process counter keeps names apart across parallel test processes and
  // within one process. A leftover database of the same name is dropped first.
  fName = "kt_" + hint + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  pqxx::connection c(ConnInfoFor("postgres"));
  pqxx::nontransaction tx(c);
  tx.exec("DROP DATABASE IF EXISTS " + tx.quote_name(fName));
  // template0 is used because a database created with an explicit encoding may differ from
  // template1's.
  tx.exec("CREATE DATABASE " + tx.quote_name(fName) + " TEMPLATE template0 ENCODING 'UTF8'");
}

ScratchDatabase::~ScratchDatabase() {
  try {
    pqxx::connection c(ConnInfoFor("postgres"));
    pqxx::nontransaction tx(c);
    // FORCE ends sessions still connected to the database, which would otherwise block the drop.
    tx.exec("DROP DATABASE IF EXISTS " + tx.quote_name(fName) + " WITH (FORCE)");
  } catch (const std::exception &) {
    // A leftover scratch database dies with the throwaway cluster.
  }
}

ScratchRole::ScratchRole(const std::string &hint, const std::string &attributes) {
  static std::atomic<int> counter{0};
  fName = "kt_role_" + hint + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
  // The password holds spaces and single quotes, so logging in as this role depends on ConnValue's
  // escaping.
  fPassword = "pw '" + fName + "' x";
  pqxx::connection c(ConnInfoFor("postgres"));
  pqxx::nontransaction tx(c);
  tx.exec("DROP ROLE IF EXISTS " + tx.quote_name(fName));
  tx.exec("CREATE ROLE " + tx.quote_name(fName) + " LOGIN NOSUPERUSER NOCREATEROLE " + attributes +
          " PASSWORD " + tx.quote(fPassword));
}

ScratchRole::~ScratchRole() {
  try {
    pqxx::connection c(ConnInfoFor("postgres"));
    pqxx::nontransaction tx(c);
    tx.exec("DROP ROLE IF EXISTS " + tx.quote_name(fName));
  } catch (const std::exception &) {
    // A leftover role dies with the throwaway cluster.
  }
}

std::string ScratchRole::ConnInfo(const std::string &database) const {
  return ConnInfoFor(database) + " user=" + ConnValue(fName) + " password=" + ConnValue(fPassword);
}

void ScratchRole::Own(const ScratchDatabase &database) const {
  ExecOnMaintenance("ALTER DATABASE \"" + database.Name() + "\" OWNER TO \"" + fName + "\"");
  // Runs on the scratch database itself, because ALTER SCHEMA acts on the database the connection
  // is open on.
  database.Exec("ALTER SCHEMA public OWNER TO \"" + fName + "\"");
}

void ScratchRole::Exec(const std::string &database, const std::string &sql) const {
  pqxx::connection c(ConnInfo(database));
  pqxx::nontransaction tx(c);
  tx.exec(sql);
}

void ScratchDatabase::Exec(const std::string &sql) const {
  pqxx::connection c(ConnInfo());
  pqxx::nontransaction tx(c);
  tx.exec(sql);
}

std::string ScratchDatabase::Scalar(const std::string &query) const { return ScalarOn(fName, query); }

std::string ScalarOn(const std::string &database, const std::string &query) {
  pqxx::connection c(ConnInfoFor(database));
  pqxx::nontransaction tx(c);
  pqxx::result r = tx.exec(query);
  // A NULL value and a missing row both yield "", so callers cannot tell them apart.
  if (r.empty() || r[0][0].is_null())
    return {};
  return r[0][0].c_str();
}

std::string ReadFile(const std::string &path) {
  // Binary mode keeps the bytes unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

} // namespace testsupport
