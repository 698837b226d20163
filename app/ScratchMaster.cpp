#include "app/ScratchMaster.h"

#include "access/pqDriver.h"
#include "app/CommandFiles.h"
#include "app/ConsoleRunner.h"
#include "app/Settings.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <fcntl.h>
#include <unistd.h>

namespace kelm {

namespace {

constexpr const char *kDuplicateDatabase = "42P04";
constexpr int kNameAttempts = 5;

// Opens a session on the server and database of SERVER_CONN_INFO.
void OpenAdmin(vex::TPqConnection &connection, const std::string &serverConnInfo) {
  connection.Settings().ConnectionString = serverConnInfo;
  connection.Connect();
}

// The name is made here of letters, digits and underscores only; quoted all the same.
std::string QuotedName(const std::string &name) { return "\"" + name + "\""; }

std::string FreshName() {
  std::random_device random;
  std::uniform_int_distribution<unsigned> digits(0, 0xffffff);
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "%06x", digits(random));
  return "kelm_scratch_" + std::to_string(getpid()) + "_" + suffix;
}

// Ends the sessions still on the database (a psql being interrupted) and drops it.
void DropDatabase(const std::string &serverConnInfo, const std::string &name) {
  vex::TPqConnection admin;
  OpenAdmin(admin, serverConnInfo);
  admin.ExecuteDirect("DROP DATABASE IF EXISTS " + QuotedName(name) + " WITH (FORCE)");
}

// The scratch databases that exist now, so that a signal can drop them: a signal handler
// only writes the signal's number into a pipe, and a watcher thread does the dropping,
// stops a running psql and then ends the process by the same signal.
struct TLiveDatabases {
  std::mutex Lock;
  std::vector<std::pair<std::string, std::string>> Databases; // server connection string, name
  std::atomic<bool> StopChild{false};
  std::atomic<bool> Dying{false}; // a signal came: the watcher drops the databases, nobody else
  int Pipe[2] = {-1, -1};
};

TLiveDatabases &Live() {
  static TLiveDatabases *live = new TLiveDatabases(); // outlives every thread that uses it
  return *live;
}

extern "C" void OnTerminatingSignal(int signalNumber) {
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(Live().Pipe[1], &byte, 1);
}

// Seconds that the dropping may take before the process ends without it: a server that does
// not answer must not keep an interrupted run alive.
constexpr unsigned kDropOnSignalSeconds = 30;

void DropAllAndDie(int signalNumber) {
  TLiveDatabases &live = Live();
  live.Dying = true;
  live.StopChild = true;
  std::signal(SIGALRM, SIG_DFL);
  ::alarm(kDropOnSignalSeconds);
  std::vector<std::pair<std::string, std::string>> databases;
  {
    std::lock_guard guard(live.Lock);
    databases = live.Databases;
  }
  for (const auto &[server, name] : databases) {
    try {
      DropDatabase(server, name);
    } catch (const std::exception &) {
      // The process ends by the signal either way; nothing is left to report to.
    }
  }
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void WatchSignals() {
  static std::once_flag started;
  std::call_once(started, [] {
    TLiveDatabases &live = Live();
    if (::pipe2(live.Pipe, O_CLOEXEC) != 0)
      throw std::runtime_error("Cannot watch for interrupts: no pipe");
    std::thread([] {
      unsigned char byte = 0;
      while (::read(Live().Pipe[0], &byte, 1) != 1) {
      }
      DropAllAndDie(byte);
    }).detach();
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
      ::sigaction(signalNumber, &action, nullptr);
  });
}

void Register(const std::string &server, const std::string &name) {
  std::lock_guard guard(Live().Lock);
  Live().Databases.emplace_back(server, name);
}

void Unregister(const std::string &name) {
  std::lock_guard guard(Live().Lock);
  auto &databases = Live().Databases;
  databases.erase(std::remove_if(databases.begin(), databases.end(),
                                 [&name](const auto &entry) { return entry.second == name; }),
                  databases.end());
}

} // namespace

std::string ConnInfoForDatabase(const std::string &serverConnInfo, const std::string &dbname, bool withPassword,
                                std::string *password) {
  std::string conn = "dbname=" + ConnInfoValue(dbname);
  for (const auto &[keyword, value] : vex::ParseConnectionString(serverConnInfo)) {
    if (keyword == "dbname" || value.empty())
      continue;
    if (keyword == "password" && !withPassword) {
      if (password != nullptr)
        *password = value;
      continue;
    }
    conn += " " + keyword + "=" + ConnInfoValue(value);
  }
  return conn;
}

TScratchMaster::TScratchMaster(const std::string &serverConnInfo, TWarn warn)
    : fServerConnInfo(serverConnInfo), fWarn(std::move(warn)) {
  WatchSignals();
  vex::TPqConnection admin;
  OpenAdmin(admin, serverConnInfo);
  for (int attempt = 1;; ++attempt) {
    const std::string name = FreshName();
    // Registered first: a signal between the create and the registration would leave it.
    Register(serverConnInfo, name);
    try {
      admin.ExecuteDirect("CREATE DATABASE " + QuotedName(name) + " TEMPLATE template0 ENCODING 'UTF8'");
      fName = name;
      return;
    } catch (const vex::EDatabaseError &error) {
      Unregister(name);
      if (error.SqlState() != kDuplicateDatabase || attempt == kNameAttempts)
        throw;
    }
  }
}

TScratchMaster::~TScratchMaster() {
  // After a signal the watcher thread drops the database and ends the process. This thread
  // waits for that instead of racing it to a second drop and on to the process's exit.
  while (Live().Dying)
    ::pause();
  try {
    DropDatabase(fServerConnInfo, fName);
  } catch (const std::exception &e) {
    if (fWarn)
      fWarn("Warning: the scratch database " + fName + " could not be dropped: " + e.what());
  }
  Unregister(fName);
}

void TScratchMaster::Load(const std::vector<std::string> &files, const std::string &psqlPath) const {
  if (psqlPath.empty())
    throw std::runtime_error("psql was not found (neither beneath the program's folder nor on PATH)");
  std::string password;
  const std::string conn = ConnInfoForDatabase(fServerConnInfo, fName, false, &password);
  TEnvironmentVars environment;
  if (!password.empty())
    environment.emplace_back("PGPASSWORD", password);
  // Only what went wrong: notices of a long schema file would bury psql's error.
  const char *options = std::getenv("PGOPTIONS");
  environment.emplace_back("PGOPTIONS",
                           std::string(options != nullptr ? options : "") + " -c client_min_messages=warning");
  for (const std::string &file : files) {
    const std::string command =
        ShellQuote(psqlPath) + " -X -q -v ON_ERROR_STOP=1 -f " + ShellQuote(file) + " " + ShellQuote(conn);
    std::string output;
    const int exitCode = ExecCaptured(command, output, {}, true, &Live().StopChild, {}, environment);
    while (!output.empty() && std::isspace(static_cast<unsigned char>(output.back())))
      output.pop_back();
    if (exitCode != 0)
      throw std::runtime_error("Loading " + file + " into the scratch database failed (psql exit code " +
                               std::to_string(exitCode) + "):\n" + output);
  }
}

std::unique_ptr<TScratchMaster> LoadScratchMaster(const std::vector<std::string> &files,
                                                  const std::vector<std::string> &servers, const TScratchMaster::TWarn &warn) {
  if (files.empty())
    return nullptr;
  std::unique_ptr<TScratchMaster> scratch;
  std::exception_ptr firstFailure;
  for (const std::string &server : servers) {
    try {
      scratch = std::make_unique<TScratchMaster>(server, warn);
      break;
    } catch (const std::exception &) {
      if (!firstFailure)
        firstFailure = std::current_exception();
    }
  }
  if (!scratch)
    std::rethrow_exception(firstFailure ? firstFailure
                                        : std::make_exception_ptr(std::runtime_error("no server for the scratch database")));
  warn("Loading the master into the scratch database " + scratch->Name());
  scratch->Load(files, TKelmSettings::Defaults().FindPsql());
  return scratch;
}

} // namespace kelm
