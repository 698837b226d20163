/*
 * Runs one diff against many targets. RunManyTargets may get a scratch database from
 * LoadScratchMaster, reads the master's rows once through ReadMaster, then hands the targets to
 * RunAll's threads; each thread calls RunOneTarget, which runs RunDiff on the shared rows and
 * turns its result or exception into a TTargetResult. Results keep the targets' order and feed one
 * line per target, the optional JSON report and ManyTargetsExitCode. A master that cannot be read
 * is recorded, not thrown, so every target reports the same reason.
 */
#include "app/ManyTargets.h"

#include "access/pqDriver.h"
#include "app/PlanReport.h"
#include "app/SchemaStage.h"
#include "app/ScratchMaster.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace kelm {

namespace {

// ManyTargetsExitCode ranks these: any failure gives kExitFailed even when some target was also
// refused.
constexpr int kExitFailed = 1;
constexpr int kExitRefused = 3;

// "#N dbname on host:port" from what CONN_INFO names; the password is never looked at.
std::string TargetLabel(int number, const std::string &connInfo) {
  // For target 2 with "dbname=app host=db1 port=5432" the label is "#2 app on db1:5432"; with only
  // a port it is "#2 on :5432".
  std::string database, host, port;
  try {
    for (const auto &[keyword, value] : vex::ParseConnectionString(connInfo)) {
      if (keyword == "dbname")
        database = value;
      else if (keyword == "host")
        host = value;
      else if (keyword == "port")
        port = value;
    }
  } catch (const std::exception &) {
    // An unreadable string fails that target; its number still names it.
  }
  std::string label = "#" + std::to_string(number);
  if (!database.empty())
    label += " " + database;
  if (!host.empty() || !port.empty())
    label += " on " + host + (port.empty() ? "" : ":" + port);
  return label;
}

// A file name of letters, digits, '-' and '_' only: nothing read from a connection string
// can reach another folder.
std::string ScriptFileName(int number, const std::string &connInfo) {
  // Pads to at least two digits so target 3 gives "03" and files sort in order up to 99 targets.
  std::string name = std::to_string(number);
  while (name.size() < 2)
    name = "0" + name;
  const std::string label = TargetLabel(number, connInfo);
  const size_t blank = label.find(' ');
  // Takes the database part of the label: for "#3 my.db on h" it is "my.db", which the loop below
  // turns into "my_db", giving "03-my_db.sql".
  std::string database = blank == std::string::npos ? "" : label.substr(blank + 1, label.find(" on ") - blank - 1);
  for (char &c : database)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
      c = '_';
  return name + (database.empty() ? "" : "-" + database) + ".sql";
}

std::string FirstLine(const std::string &text) { return text.substr(0, text.find('\n')); }

std::string Joined(const std::vector<std::string> &lines, const std::string &separator) {
  std::string text;
  for (const std::string &line : lines)
    text += (text.empty() ? "" : separator) + line;
  return text;
}

// The master as read once for every target, or why it could not be read.
struct TMasterRead {
  TMasterRows Rows;
  std::string Failure;
};

TTargetResult RunOneTarget(const TDiffOptions &base, const TManyTargetsOptions &many, const TMasterRead &master,
                           int index) {
  const std::string &connInfo = many.Targets[index];
  TTargetResult result;
  result.Label = TargetLabel(index + 1, connInfo);
  // Outcome keeps its default Failed here, so the report counts the target as failed.
  if (!master.Failure.empty()) {
    result.Reason = master.Failure;
    return result;
  }
  TDiffOptions options = base;
  options.TargetConnInfo = connInfo;
  std::ostringstream script, log;
  TDiffResult diff;
  // The inner handler takes the gate refusals, the outer one every other exception; RunDiff fills
  // DIFF as soon as the plan is known, so Statements and Hazards are set even when it throws.
  try {
    try {
      RunDiff(options, script, log, false, &diff, &master.Rows);
      result.Statements = diff.Statements;
      result.Outcome = diff.Statements == 0 ? TTargetOutcome::Unchanged
                       : options.Apply      ? TTargetOutcome::Applied
                                            : TTargetOutcome::Differs;
    } catch (const EApplyRefused &refusal) {
      // Keeps only the hazard lines that begin with the refusing hazard word and a blank, so for
      // "data_loss" a "data_loss ..." line stays and other kinds go.
      std::vector<std::string> losses = diff.Hazards;
      std::erase_if(losses,
                    [&refusal](const std::string &line) { return line.rfind(refusal.Hazard() + " ", 0) != 0; });
      result.Outcome = TTargetOutcome::Refused;
      result.Statements = diff.Statements;
      result.Reason = Joined(losses, "; ");
    }
  } catch (const std::exception &e) {
    result.Outcome = TTargetOutcome::Failed;
    result.Statements = diff.Statements;
    result.Reason = e.what();
  }
  // RunDiff writes the script before it applies, so a refused or failed target can still leave its
  // script here; an empty script writes no file.
  if (!many.OutDir.empty() && !script.str().empty()) {
    result.ScriptPath = (std::filesystem::path(many.OutDir) / ScriptFileName(index + 1, connInfo)).string();
    try {
      WriteFile(result.ScriptPath, script.str());
    } catch (const std::exception &e) {
      // The target's own outcome stands; a script that could not be kept fails the report.
      if (result.Outcome != TTargetOutcome::Failed) {
        result.Outcome = TTargetOutcome::Failed;
        result.Reason = e.what();
      }
      result.ScriptPath.clear();
    }
  }
  return result;
}

std::string OutcomeLine(const TTargetResult &r) {
  const std::string statements = std::to_string(r.Statements) + (r.Statements == 1 ? " statement" : " statements");
  switch (r.Outcome) {
  case TTargetOutcome::Unchanged:
    return r.Label + ": unchanged";
  case TTargetOutcome::Differs:
    return r.Label + ": differs: " + statements;
  case TTargetOutcome::Applied:
    return r.Label + ": applied " + statements;
  case TTargetOutcome::Refused:
    return r.Label + ": refused: " + r.Reason;
  case TTargetOutcome::Failed:
    break;
  }
  // Only the first line of the reason reaches OUT, keeping one line per target; the JSON report
  // keeps the whole text.
  return r.Label + ": failed: " + FirstLine(r.Reason);
}

const char *OutcomeWord(TTargetOutcome outcome) {
  switch (outcome) {
  case TTargetOutcome::Unchanged:
    return "unchanged";
  case TTargetOutcome::Differs:
    return "differs";
  case TTargetOutcome::Applied:
    return "applied";
  case TTargetOutcome::Refused:
    return "refused";
  case TTargetOutcome::Failed:
    break;
  }
  return "failed";
}

std::string ReportJson(const std::vector<TTargetResult> &results) {
  std::string json = "{\"version\": 1,\n \"targets\": [\n";
  for (size_t i = 0; i < results.size(); ++i) {
    const TTargetResult &r = results[i];
    // Reason and ScriptPath become JSON null when empty, so a reader can tell "none" from an empty
    // string.
    json += "  {\"target\": " + JsonString(r.Label) + ", \"outcome\": " + JsonString(OutcomeWord(r.Outcome)) +
            ", \"statements\": " + std::to_string(r.Statements) +
            ", \"reason\": " + (r.Reason.empty() ? std::string("null") : JsonString(r.Reason)) +
            ", \"script\": " + (r.ScriptPath.empty() ? std::string("null") : JsonString(r.ScriptPath)) + "}" +
            (i + 1 < results.size() ? ",\n" : "\n");
  }
  return json + " ]}\n";
}

// Runs every target, JOBS at a time; each worker takes the next target not yet taken.
// Every comparison builds its own master from the rows read once: the workers share them
// and only read them.
std::vector<TTargetResult> RunAll(const TDiffOptions &options, const TManyTargetsOptions &many,
                                  const TMasterRead &master) {
  const int count = static_cast<int>(many.Targets.size());
  std::vector<TTargetResult> results(count);
  // Each next++ hands out a distinct index, so every target runs exactly once and each results
  // slot is written by one thread only, without a lock.
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next++; i < count; i = next++)
      results[i] = RunOneTarget(options, many, master, i);
  };
  std::vector<std::thread> workers;
  // Starts min(max(Jobs, 1), count) - 1 extra threads because the calling thread works too: Jobs 4
  // with 3 targets gives 2 threads plus the caller; Jobs 0 runs everything on the caller.
  for (int j = 1; j < std::min(std::max(many.Jobs, 1), count); ++j)
    workers.emplace_back(work);
  work();
  for (std::thread &worker : workers)
    worker.join();
  return results;
}

// Reads the master of OPTIONS once, in one session; its warnings go to ERR. A master that
// cannot be read fails every target with the reason.
TMasterRead ReadMaster(const TDiffOptions &options, std::ostream &err) {
  TMasterRead read;
  try {
    vex::TPqConnection master;
    OpenForCatalogRead(master, options.MasterConnInfo, options.LockTimeout);
    read.Rows = ReadMasterRows(master, DiffKinds(options), !options.NoFilter,
                               [&err](const std::string &line) { err << line << "\n" << std::flush; });
  } catch (const std::exception &e) {
    // The failure is kept instead of raised so RunOneTarget can give it as every target's reason.
    read.Failure = std::string("the master could not be read: ") + e.what();
  }
  return read;
}

} // namespace

std::vector<std::string> ReadTargetsFile(const std::string &path) {
  std::ifstream file(path);
  if (!file)
    throw std::runtime_error("Cannot read the targets file " + path);
  std::vector<std::string> targets;
  for (std::string line; std::getline(file, line);) {
    // Trailing whitespace is cut first, then leading blanks and tabs are skipped: "  host=a  "
    // becomes "host=a", and "  # note" or a blank line adds nothing.
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
      line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line[start] != '#')
      targets.push_back(line.substr(start));
  }
  return targets;
}

std::vector<TTargetResult> RunManyTargets(const TDiffOptions &options, const TManyTargetsOptions &many,
                                          std::ostream &out, std::ostream &err) {
  if (many.Targets.empty())
    throw std::runtime_error("no target given");
  // Made before any worker runs, since workers write their scripts into it.
  if (!many.OutDir.empty())
    std::filesystem::create_directories(many.OutDir);
  // Without a server of its own, the scratch database goes to the first target that answers:
  // one unreachable target must not fail the others.
  const auto scratch = LoadScratchMaster(
      options.MasterSqlFiles, options.ScratchConnInfo.empty() ? many.Targets : std::vector{options.ScratchConnInfo},
      [&err](const std::string &line) { err << line << "\n" << std::flush; });
  // Every target gets this copy; the scratch's connection replaces the master's and the SQL files
  // are cleared so no run loads them again.
  TDiffOptions shared = options;
  if (scratch) {
    shared.MasterConnInfo = scratch->ConnInfo();
    shared.MasterSqlFiles.clear();
  }
  // Cleared so the concurrent runs do not all write one plan file.
  shared.PlanJsonPath.clear();
  // The master is read once, before any target starts.
  const std::vector<TTargetResult> results = RunAll(shared, many, ReadMaster(shared, err));
  for (const TTargetResult &r : results)
    out << OutcomeLine(r) << "\n";
  out << std::flush;
  if (!many.ReportJsonPath.empty())
    WriteFile(many.ReportJsonPath, ReportJson(results));
  return results;
}

int ManyTargetsExitCode(const std::vector<TTargetResult> &results) {
  const auto any = [&results](TTargetOutcome outcome) {
    return std::any_of(results.begin(), results.end(), [outcome](const TTargetResult &r) { return r.Outcome == outcome; });
  };
  if (any(TTargetOutcome::Failed))
    return kExitFailed;
  return any(TTargetOutcome::Refused) ? kExitRefused : 0;
}

} // namespace kelm
