#pragma once
// A master made from SQL files: the files are loaded with psql into a database of their
// own, created for the run under a fresh name and dropped again when the run ends, whether
// it succeeds, fails or is interrupted (SIGINT, SIGTERM, SIGHUP).

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelm {

// A connection string for the server and login of SERVER_CONN_INFO with database DBNAME.
// WITH_PASSWORD false leaves the password out, for a command line; it then goes to
// PASSWORD (when given) to travel through the environment instead.
std::string ConnInfoForDatabase(const std::string &serverConnInfo, const std::string &dbname, bool withPassword = true,
                                std::string *password = nullptr);

class TScratchMaster {
public:
  using TWarn = std::function<void(const std::string &line)>;

  // Creates an empty database on the server of SERVER_CONN_INFO (connecting as it says),
  // named "kelm_scratch_<pid>_<random>" and made anew when that name is taken. WARN hears
  // a failure to drop it again.
  TScratchMaster(const std::string &serverConnInfo, TWarn warn);
  ~TScratchMaster();
  TScratchMaster(const TScratchMaster &) = delete;
  TScratchMaster &operator=(const TScratchMaster &) = delete;

  // Runs FILES in order with psql (-X, ON_ERROR_STOP) against the database. A file that
  // fails raises std::runtime_error with psql's messages, which name the file and line.
  void Load(const std::vector<std::string> &files, const std::string &psqlPath) const;

  const std::string &Name() const { return fName; }
  // The connection string of the database, for reading it as the master.
  std::string ConnInfo() const { return ConnInfoForDatabase(fServerConnInfo, fName); }

private:
  std::string fServerConnInfo;
  std::string fName;
  TWarn fWarn;
};

// With FILES, a scratch database loaded from them (psql found as the update run finds it),
// made on the first of SERVERS (connection strings) that takes it; without, none. WARN
// hears the database's name first. When no server takes it, the first one's failure is raised.
std::unique_ptr<TScratchMaster> LoadScratchMaster(const std::vector<std::string> &files,
                                                  const std::vector<std::string> &servers, const TScratchMaster::TWarn &warn);

} // namespace kelm
