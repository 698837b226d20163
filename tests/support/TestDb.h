#pragma once
// Access to the throwaway PostgreSQL cluster for tests.
//
// The cluster script prints the libpq environment (PGHOST, PGPORT, PGUSER, PGPASSFILE);
// libpq reads it, so a connection string naming only the database reaches the cluster.
// A test that needs the server starts with KELM_REQUIRE_SERVER(): without a server it is
// skipped on a developer's machine and fails under CI (CI=true).

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace testsupport {

// True when the cluster answers; probed once per process.
bool ServerAvailable();

// True when running under CI, where a missing server is a failure.
bool UnderCI();

// Quotes a value for a libpq keyword=value connection string.
std::string ConnValue(const std::string &value);

// Connection string for database NAME on the test cluster.
std::string ConnInfoFor(const std::string &database);

// A fresh, uniquely named database dropped again when the object goes away.
class ScratchDatabase {
public:
  explicit ScratchDatabase(const std::string &hint = "t");
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase &) = delete;
  ScratchDatabase &operator=(const ScratchDatabase &) = delete;

  const std::string &Name() const { return fName; }
  std::string ConnInfo() const { return ConnInfoFor(fName); }
  // Runs SQL (several statements allowed) on the database, outside any transaction block.
  void Exec(const std::string &sql) const;
  // First column of the first row of QUERY, or "" when there is no row.
  std::string Scalar(const std::string &query) const;

private:
  std::string fName;
};

// A login role that is not a superuser, with a password, dropped again when the object goes
// away. It cannot be dropped while it owns a database: declare it before the databases
// that it is given, so that they go first.
class ScratchRole {
public:
  // ATTRIBUTES are added to CREATE ROLE (such as "CREATEDB").
  explicit ScratchRole(const std::string &hint = "r", const std::string &attributes = {});
  ~ScratchRole();
  ScratchRole(const ScratchRole &) = delete;
  ScratchRole &operator=(const ScratchRole &) = delete;

  const std::string &Name() const { return fName; }
  const std::string &Password() const { return fPassword; }
  // Connection string for DATABASE as this role.
  std::string ConnInfo(const std::string &database) const;
  // Makes this role the owner of DATABASE (and of its schema public).
  void Own(const ScratchDatabase &database) const;
  // Runs SQL (several statements allowed) on DATABASE as this role.
  void Exec(const std::string &database, const std::string &sql) const;

private:
  std::string fName;
  std::string fPassword;
};

// First column of the first row of QUERY on database DATABASE, or "" when there is no row.
std::string ScalarOn(const std::string &database, const std::string &query);

// The first column of every row of QUERY on database DATABASE, sorted.
std::vector<std::string> SortedRowsOn(const std::string &database, const std::string &query);

// The database's design as the server renders it (tests/data/describe.sql), one sorted line
// per object. Column order is ignored: a column added later lands at the end.
std::vector<std::string> Describe(const ScratchDatabase &db);

// Runs SQL on the maintenance database "postgres".
void ExecOnMaintenance(const std::string &sql);

// Reads a whole file as bytes.
std::string ReadFile(const std::string &path);

} // namespace testsupport

#define KELM_REQUIRE_SERVER()                                                        \
  do {                                                                               \
    if (!::testsupport::ServerAvailable()) {                                         \
      if (::testsupport::UnderCI())                                                  \
        FAIL() << "no PostgreSQL server answers (start scripts/pg-cluster.sh)";      \
      GTEST_SKIP() << "no PostgreSQL server (start scripts/pg-cluster.sh)";          \
    }                                                                                \
  } while (false)
