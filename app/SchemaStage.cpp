#include "app/SchemaStage.h"

#include "access/pqDriver.h"
#include "access/vexConnection_ZEOS.h"
#include "access/vexRecordedRows.h"
#include "app/BothSides.h"
#include "app/OnlineApply.h"
#include "app/PlanReport.h"
#include "app/SchemaFilters.h"
#include "app/WorkFiles.h"
#include "compare/vexHazards.h"
#include "compare/vexKorrin.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexDBStructure.h"
#include "script/vexPGSQLExec.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kelm {

using namespace vex;

TCmpObjSetType UpdateRunKinds() {
  return {coDomain, coGenerator,  coException, coTable, coView,    coIndex,
          coPrimaryKey, coForeignKey, coUnique, coCheck, coDefault, coCtrDefault};
}

namespace {

constexpr const char *kLockNotAvailable = "55P03";

// Lines as a text file with CR LF line ends, for its owner only; written beside PATH and
// renamed into place, so a link at PATH is replaced, not followed (WorkFiles.h).
void SaveLines(const std::string &path, const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines)
    text += line + "\r\n";
  ReplaceFile(path, text);
}

// Catalog reads of CONNECTION end with an error instead of hanging on a server that stops
// answering. The extractor opens a fresh session for its run, so the limit is a setting of
// the sessions opened while the guard lives.
class TCatalogReadTimeout {
public:
  explicit TCatalogReadTimeout(TPqConnection &connection)
      : fConnection(connection), fPrevious(connection.Settings().StatementTimeout) {
    fConnection.Settings().StatementTimeout = kCatalogReadSeconds;
  }
  ~TCatalogReadTimeout() { fConnection.Settings().StatementTimeout = fPrevious; }
  TCatalogReadTimeout(const TCatalogReadTimeout &) = delete;
  TCatalogReadTimeout &operator=(const TCatalogReadTimeout &) = delete;

private:
  TPqConnection &fConnection;
  int fPrevious;
};

// One database's side of the stage: its library connection (to the database, or to the
// rows a read of the master kept), structure and extractor.
struct TSide {
  std::unique_ptr<TVEXCustomConnection> Connection;
  TPqConnection *Driver = nullptr; // none for a side built from kept rows
  TDBStructure Structure;
  TPGDBExtract Extract;
  bool Extracted = false; // built already: a comparison does not read it again

  // A side read from DRIVER's database.
  TSide(TPqConnection &driver, bool filterSupportObjects, const std::function<void(int, int)> &progress,
        TPGSessionUse sessionUse = TPGSessionUse::Fresh)
      : Driver(&driver) {
    auto connection = std::make_unique<TVEXConnectionZEOS>();
    connection->SetConnection(&driver);
    Connection = std::move(connection);
    Extract.SetSessionUse(sessionUse);
    Wire(filterSupportObjects, progress);
  }

  // A side built from ROWS, without a session.
  TSide(std::shared_ptr<const TRecordedRows> rows, bool filterSupportObjects)
      : Connection(std::make_unique<TVEXReplayConnection>(std::move(rows))) {
    Wire(filterSupportObjects, {});
  }

  // Extracts the database; a failure has been reported by the extractor already.
  void ExtractWith(TCmpObjSetType kinds, const std::string &database) {
    Structure.Clear();
    Extract.SetExtractObjects(kinds);
    // The objects ask their collection which kinds are compared (comments among them).
    Structure.Objs()->SetCompareObjects(kinds);
    if (!Extract.ExtractDatabase())
      // Comparing with a half-read structure would drop or recreate what was not read.
      throw std::runtime_error("Extraction of database " + database + " failed");
    Extracted = true;
  }

  // The extraction's warnings, each as one line to WARNINGS.
  void ReportWarnings(const std::string &database, const TWarnings &warnings) {
    if (warnings)
      for (const auto &message : Extract.MsgManager()->Messages())
        if (message->MsgType == mt_Wrn)
          warnings("Warning (" + database + "): " + message->Msg);
  }

  // What no comparison sees: said, not left out silently. SIDE names it ("master").
  void ReportUncompared(const std::string &side, const TWarnings &warnings) {
    if (warnings)
      for (const TUncompared &kind : Extract.Uncompared())
        warnings("Warning: the " + side + " holds " + kind.Words() +
                 (kind.Count == 1 ? ", which is not compared" : ", which are not compared"));
  }

private:
  void Wire(bool filterSupportObjects, const std::function<void(int, int)> &progress) {
    Structure.SetDatabaseType(dbPostgreSQL);
    Extract.SetVEXConnection(Connection.get());
    Extract.SetDBStructure(&Structure);
    if (filterSupportObjects)
      Extract.SetOnAccept_Obj([](TObject *, TDbObj *aObj, bool &Accept) {
        Accept = aObj != nullptr && AcceptObject(*aObj);
      });
    if (progress)
      Extract.SetOnProgressUpdate([progress](TObject *, int value, int maxValue) { progress(value, maxValue); });
  }
};

// Extracts both sides at the same time, the target on a worker thread: each has its own
// connection, extractor and structure, so they share nothing but the server (and a master
// built from kept rows only reads them). Once both have ended, their warnings go to
// WARNINGS (on this thread, master first) and the master's failure, else the target's, is
// raised. A master built from kept rows was heard when they were read: it says nothing
// again. One connection serving both sides cannot hold two snapshots: then the sides are
// read one after the other. A master built already is not read again: the target is then
// read alone, on this thread.
void ExtractBoth(TSide &master, const std::string &masterName, TSide &target, const std::string &targetName,
                 TCmpObjSetType kinds, const TWarnings &warnings) {
  const auto extractMaster = [&] { master.ExtractWith(kinds, masterName); };
  const auto extractTarget = [&] { target.ExtractWith(kinds, targetName); };
  TSideErrors errors;
  if (master.Extracted) {
    // Read on this thread, the target's objects take the room that this thread's objects of
    // an earlier comparison left, instead of a worker's fresh room.
    errors.Target = Captured(extractTarget);
  } else if (master.Driver != nullptr && master.Driver == target.Driver) {
    errors.Master = Captured(extractMaster);
    if (!errors.Master)
      errors.Target = Captured(extractTarget);
  } else {
    errors = RunBothSides(extractMaster, extractTarget);
  }
  const bool masterRead = master.Driver != nullptr;
  if (masterRead)
    master.ReportWarnings(masterName, warnings);
  target.ReportWarnings(targetName, warnings);
  errors.Raise();
  if (masterRead)
    master.ReportUncompared("master", warnings);
  target.ReportUncompared("target", warnings);
}

// Frees the objects of both sides at the same time: a large structure takes a while to
// free, and the two share nothing. The script is written by then; its statements only
// name the objects and are not followed again.
void FreeBoth(TSide &master, TSide &target) {
  RunBothSides([&] { master.Structure.Clear(); }, [&] { target.Structure.Clear(); }).Raise();
}

} // namespace

std::string LockHolders(TPqConnection &connection) {
  TPqQuery query;
  query.SetConnection(&connection);
  query.SQL() = {
      "select string_agg(format('pid %s (user %s%s), %s since %s', a.pid, a.usename,",
      "         coalesce(', application ' || nullif(a.application_name, ''), ''), a.state,",
      "         a.xact_start::timestamp(0)), E'\\n' order by a.xact_start)",
      "  from pg_catalog.pg_stat_activity a",
      " where a.datname = current_database() and a.pid <> pg_backend_pid() and a.xact_start is not null",
      "   and exists (select from pg_catalog.pg_locks l",
      "                where l.pid = a.pid and l.granted and l.locktype = 'relation')"};
  query.Open();
  return query.Eof() ? std::string() : query.FieldByName("string_agg").AsString();
}

TMasterSide::TMasterSide(TPqConnection &connection, TMasterRows *keep) : Connection(&connection), Keep(keep) {}

TMasterSide::TMasterSide(const TMasterRows &rows) : Rows(&rows) {}

std::string TMasterSide::DatabaseName() const {
  return Connection != nullptr ? Connection->DatabaseName() : Rows->Database;
}

namespace {

// The side of MASTER: read from its database (keeping the rows when asked), or built from
// the rows kept.
std::unique_ptr<TSide> MasterSideOf(const TMasterSide &master, bool filterSupportObjects,
                                    const std::function<void(int, int)> &progress,
                                    std::shared_ptr<TRecordedRows> &recording) {
  if (master.Connection == nullptr) {
    if (master.Rows == nullptr || master.Rows->Rows == nullptr)
      throw std::runtime_error("No master to compare with");
    return std::make_unique<TSide>(master.Rows->Rows, filterSupportObjects);
  }
  auto side = std::make_unique<TSide>(*master.Connection, filterSupportObjects, progress);
  if (master.Keep != nullptr) {
    recording = std::make_shared<TRecordedRows>();
    side->Extract.SetRecording(recording.get());
  }
  return side;
}

} // namespace

TMasterRows ReadMasterRows(TPqConnection &master, TCmpObjSetType kinds, bool filterSupportObjects,
                           const TWarnings &warnings) {
  const std::string name = master.DatabaseName();
  TSide side(master, filterSupportObjects, {});
  auto recording = std::make_shared<TRecordedRows>();
  side.Extract.SetRecording(recording.get());
  {
    const TCatalogReadTimeout timeout(master);
    const std::exception_ptr failure = Captured([&] { side.ExtractWith(kinds, name); });
    side.ReportWarnings(name, warnings);
    if (failure)
      std::rethrow_exception(failure);
  }
  side.ReportUncompared("master", warnings);
  side.Structure.Clear();
  return {std::move(recording), name};
}

namespace {

// Extracts TARGET (and MASTER_SIDE, unless built already) and compares them, as
// CompareSchemas does. MASTER_CONNECTION: the master's database, none for kept rows.
TChangePlan CompareWithTarget(TSide &masterSide, TPqConnection *masterConnection, const std::string &masterName,
                              TPqConnection &target, TCmpObjSetType kinds, bool filterSupportObjects,
                              const std::function<void(int, int)> &targetProgress,
                              const std::function<void()> &beforeCompare, const TWarnings &warnings,
                              TPGSessionUse targetSession, const TStatementFilter &filterStatements) {
  const std::string targetName = target.DatabaseName();
  TSide targetSide(target, filterSupportObjects, targetProgress, targetSession);

  TPGSQLExec changeScript;
  TKorrin korrin;
  korrin.SetDatabaseType(dbPostgreSQL);
  korrin.SetCompareObjects(kinds);
  korrin.SetDBStructureMaster(&masterSide.Structure);
  korrin.SetDBStructureTarget(&targetSide.Structure);
  korrin.SetSQLExec(&changeScript);
  korrin.PGSQLServerOptions().SQLServerVersion = st_PostgreSQL_9x;
  korrin.SetEncode(encUTF8);
  korrin.SetOnLogNextLine([](TObject *, const std::string &) {});
  std::vector<std::string> compareErrors;
  korrin.SetOnErrorMessage(
      [&compareErrors](TObject *, const std::string &text) { compareErrors.push_back(text); });

  {
    std::optional<TCatalogReadTimeout> masterTimeout;
    if (masterConnection != nullptr)
      masterTimeout.emplace(*masterConnection);
    const TCatalogReadTimeout targetTimeout(target);
    ExtractBoth(masterSide, masterName, targetSide, targetName, korrin.CompareObjects(), warnings);
  }
  if (beforeCompare)
    beforeCompare();
  korrin.CompareDatabases();
  if (!compareErrors.empty())
    // A script written past an error may drop or miss what the error was about.
    throw std::runtime_error("Comparison failed: " + compareErrors.front());
  if (filterSupportObjects)
    DisableSupportStatements(changeScript);
  if (filterStatements)
    filterStatements(changeScript);
  // Hazards read the objects the statements name: before the objects are freed.
  MarkHazards(changeScript);
  TChangePlan plan;
  for (const auto &st : changeScript.StatSeq)
    if (!st->Disabled)
      plan.Statements.push_back(PlanStatementOf(changeScript, *st));
  FreeBoth(masterSide, targetSide);
  return plan;
}

} // namespace

TChangePlan CompareSchemas(const TMasterSide &master, TPqConnection &target, TCmpObjSetType kinds,
                           bool filterSupportObjects, const TProgress &progress,
                           const std::function<void()> &beforeCompare, const TWarnings &warnings,
                           TPGSessionUse targetSession, const TStatementFilter &filterStatements) {
  auto progressOf = [&progress](const std::string &database) -> std::function<void(int, int)> {
    if (!progress)
      return {};
    return [progress, database](int value, int maxValue) { progress(database, value, maxValue); };
  };
  const std::string masterName = master.DatabaseName();
  std::shared_ptr<TRecordedRows> recording;
  std::unique_ptr<TSide> masterSide = MasterSideOf(master, filterSupportObjects, progressOf(masterName), recording);
  TChangePlan plan = CompareWithTarget(*masterSide, master.Connection, masterName, target, kinds,
                                       filterSupportObjects, progressOf(target.DatabaseName()), beforeCompare,
                                       warnings, targetSession, filterStatements);
  if (master.Keep != nullptr)
    *master.Keep = {std::move(recording), masterName};
  return plan;
}

namespace {

// "Statement N of M (kind object):" and the statement's text, for an error of the apply.
std::string StatementPlace(int number, int count, const TPlanStatement &st) {
  std::string place = "Statement " + std::to_string(number) + " of " + std::to_string(count);
  if (!st.Object.empty())
    place += std::string(" (") + PlanKindName(st.ObjType) + " " + st.Object + ")";
  return place + ":\n" + st.Shown;
}

// Runs the executable statements of PLAN, each as exactly one statement: whatever a name
// or a definition holds, it cannot add a statement of its own.
void RunStatements(TPqConnection &target, const TChangePlan &plan) {
  const std::vector<const TPlanStatement *> statements = plan.Executables();
  const int count = static_cast<int>(statements.size());
  for (int i = 0; i < count; ++i) {
    try {
      target.ExecuteOne(statements[i]->Sql);
    } catch (const EDatabaseError &error) {
      // The server may quote the statement: a secret of it is left out of the message.
      throw EDatabaseError(WithoutSecrets(error.what(), statements[i]->Secrets) + "\n" +
                              StatementPlace(i + 1, count, *statements[i]),
                          error.SqlState(), statements[i]->Shown);
    }
  }
}

// Runs PLAN on TARGET in one transaction; BEFORE_COMMIT (when given) runs inside it after
// the last statement and decides whether it commits (true) or rolls back (false).
void ApplyInTransaction(TPqConnection &target, const TChangePlan &plan, int lockTimeoutSeconds,
                        const std::function<bool()> &beforeCommit) {
  // One transaction: a failing statement leaves the target as it was. A statement that
  // cannot get its lock in time fails the run instead of waiting silently while it blocks
  // every later reader of that table.
  target.StartTransaction();
  try {
    target.ExecuteDirect("SET LOCAL statement_timeout = 0");
    // As when a dump is restored: SQL routine bodies are checked when they run, not when
    // made, since they may call routines that the script makes later, or one another.
    target.ExecuteDirect("SET LOCAL check_function_bodies = false");
    target.ExecuteDirect("SET LOCAL lock_timeout = '" + std::to_string(std::max(lockTimeoutSeconds, 0)) + "s'");
    RunStatements(target, plan);
    if (beforeCommit && !beforeCommit())
      target.Rollback();
    else
      target.Commit();
  } catch (const EDatabaseError &error) {
    target.Rollback();
    if (error.SqlState() != kLockNotAvailable)
      throw;
    const std::string holders = LockHolders(target);
    throw EDatabaseError(std::string(error.what()) + "\nThe lock is held by" +
                            (holders.empty() ? std::string(" a session that has ended since") : ":\n" + holders),
                        error.SqlState(), error.Statement());
  } catch (...) {
    target.Rollback();
    throw;
  }
}

// The update run goes on whatever the applied script left undone, but nobody should take
// the target for converged: what is left goes to the log as a warning.
void WarnAboutLeftover(const TMasterRows &reference, TPqConnection &target, TRunFront &front) {
  try {
    const TSelfCheck check{CompareSchemas(reference, target, UpdateRunKinds(), true)};
    if (check.Converged())
      return;
    front.AppendOutputLine("Warning: the target still differs from the reference after the update; "
                           "a second comparison writes:");
    for (const std::string &line : check.Leftover.Script())
      front.AppendOutputLine(line);
  } catch (const std::exception &e) {
    front.AppendOutputLine(std::string("Warning: the check after the update failed: ") + e.what());
  }
}

} // namespace

void ApplyScript(TPqConnection &target, const TChangePlan &plan, int lockTimeoutSeconds) {
  ApplyInTransaction(target, plan, lockTimeoutSeconds, {});
}

bool TSelfCheck::Converged() const {
  const std::vector<std::string> lines = Leftover.Script();
  return std::all_of(lines.begin(), lines.end(), [](const std::string &line) {
    return std::all_of(line.begin(), line.end(), [](unsigned char c) { return std::isspace(c) != 0; });
  });
}

TSelfCheck ApplyScriptChecked(const TMasterRows &master, TPqConnection &target, const TChangePlan &plan,
                              int lockTimeoutSeconds, TCmpObjSetType kinds, bool filterSupportObjects,
                              const TStatementFilter &filterStatements) {
  TSelfCheck check;
  // The master's structure is built from its kept rows while the statements run: the
  // server is busy with them meanwhile, and the check then waits for the target's read only.
  std::future<std::unique_ptr<TSide>> masterBuilt = std::async(std::launch::async, [&] {
    std::shared_ptr<TRecordedRows> unused;
    std::unique_ptr<TSide> side = MasterSideOf(TMasterSide(master), filterSupportObjects, {}, unused);
    side->ExtractWith(kinds, master.Database);
    return side;
  });
  ApplyInTransaction(target, plan, lockTimeoutSeconds, [&] {
    const std::unique_ptr<TSide> masterSide = masterBuilt.get();
    check.Leftover = CompareWithTarget(*masterSide, nullptr, master.Database, target, kinds, filterSupportObjects,
                                       {}, {}, {}, TPGSessionUse::InOpenTransaction, filterStatements);
    return check.Converged();
  });
  return check;
}

namespace {

// The online form of PLAN run on TARGET, each step's end in the log.
void ApplyScriptOnline(TPqConnection &target, const TChangePlan &plan, int lockTimeoutSeconds, TRunFront &front) {
  const TOnlinePlan online = MakeOnlinePlan(plan);
  if (!online.Rewrites.empty())
    throw std::runtime_error("the change script rewrites a table (statement " +
                             std::to_string(online.Rewrites.front()) +
                             "), which has no online form; nothing was applied");
  TOnlineApplyOptions options;
  options.LockTimeoutSeconds = lockTimeoutSeconds;
  ApplyOnline(target, online, options, [&front](const std::string &line) { front.AppendOutputLine("Online: " + line); });
}

} // namespace

TSchemaStageResult RunSchemaStage(TPqConnection &reference, TPqConnection &target, const std::string &khacPath,
                                  int lockTimeoutSeconds, TRunFront &front, bool online) {
  try {
    reference.Connect();
  } catch (const std::exception &e) {
    front.ShowError(std::string("Loi: ") + e.what());
    throw EAbort();
  }
  target.Disconnect();
  target.Connect();

  const auto progress = [&front](const std::string &database, int value, int maxValue) {
    front.ShowProgress("Extract " + database, value, maxValue);
  };
  TSchemaStageResult result;
  // The reference's rows serve the check after the update: it is not read twice.
  TMasterRows referenceRows;
  // Extraction and comparison take a while on a large database: they run as a stage task,
  // so the dialog stays responsive and shows its wait window meanwhile.
  front.RunStageTask("Đang so sánh Database chuan với Database Ostra...", [&] {
    result.Plan = CompareSchemas(
        TMasterSide(reference, &referenceRows), target, UpdateRunKinds(), true, progress,
        [&front] { front.AppendOutputLine("Compare.."); },
        [&front](const std::string &line) { front.AppendOutputLine(line); });
    CountRowsAtStake(target, result.Plan);
  });
  // The update applies what the reference wants; what that puts at risk is written down
  // first, in the log and at the head of the saved script.
  for (const std::string &line : HazardLines(result.Plan))
    front.AppendOutputLine("Hazard: " + line);
  result.ScriptLines = HazardComments(result.Plan);
  const std::vector<std::string> script = result.Plan.Script();
  result.ScriptLines.insert(result.ScriptLines.end(), script.begin(), script.end());
  SaveLines(khacPath, result.ScriptLines);

  front.RunStageTask("Đang thực hiện update Database Ostra...", [&] {
    if (online)
      ApplyScriptOnline(target, result.Plan, lockTimeoutSeconds, front);
    else
      ApplyScript(target, result.Plan, lockTimeoutSeconds);
    WarnAboutLeftover(referenceRows, target, front);
  });
  return result;
}

} // namespace kelm
