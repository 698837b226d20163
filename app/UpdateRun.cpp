#include "app/UpdateRun.h"

#include "access/pqDriver.h"
#include "app/CarriedScripts.h"
#include "app/CommandFiles.h"
#include "app/ConsoleRunner.h"
#include "app/SchemaStage.h"
#include "app/WorkFiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <stdexcept>

namespace kelm {

namespace {

constexpr std::array<const char *, 3> kScriptWorkFiles = {"chuan", "chuantbl", "func"};
// Carried target-side statements that psql runs in one transaction with a script: emptying
// the staging tables with loading them, dropping the functions with making them again.
constexpr std::array<const char *, 2> kStatementWorkFiles = {"qdelchuan", "qdropfunc"};
constexpr const char *kCommandFile = "csche.cmd";
constexpr const char *kCommandFile2 = "csche2.cmd";

enum TStage : int {
  stReference,  // recreate the reference database
  stSchema,     // compare and apply the change script
  stDropCheck,  // try the drop of the functions
  stImport,     // load the reference catalogue data into the staging tables
  stFunctions,  // drop the functions and make them again
  stMerge,      // merge the staging data into the catalogue tables
};

// A target-side statement the program carries (qDropFunc, qDelChuan, qupdChuan).
std::string CarriedStatement(const char *name) { return LoadScript(name, {}); }

// Tables in the user schemas of the database CONNECTION opens.
long UserTableCount(vex::TPqConnection &connection) {
  vex::TPqQuery query;
  query.SetConnection(&connection);
  query.SQL() = {"select count(*) as tables from pg_catalog.pg_class c",
                 "  join pg_catalog.pg_namespace n on n.oid = c.relnamespace",
                 " where c.relkind in ('r', 'p')",
                 "   and n.nspname not in ('pg_catalog', 'information_schema', 'pg_toast')",
                 "   and n.nspname !~ '^pg_(toast_)?temp_[0-9]+$'"};
  query.Open();
  const long count = query.FieldByName("tables").AsLargeInt();
  query.Close();
  return count;
}

int PortNumber(const std::string &port) {
  const bool digits = !port.empty() && port.size() <= 5 &&
                      std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
  return digits ? std::stoi(port) : 0; // a bad port is refused before anything runs
}

} // namespace

const std::vector<std::string> &UpdateStageLines() {
  static const std::vector<std::string> lines = {
      "Tạo Database Chuan...",   "Check chuan DB....",
      "Đang thực hiện Xóa Function Database Ostra...",
      "Đang thực hiện import dữ liệu chuẩn...",
      "Tạo Function....",        "Cập nhật danh mục chuẩn..."};
  return lines;
}

struct TUpdateRun::Connections {
  vex::TPqConnection Reference; // ZcnnS
  vex::TPqConnection Target;    // ZCnnD
};

TUpdateRun::TUpdateRun(TKelmSettings settings, TRunFront &front)
    : fSettings(std::move(settings)), fFront(front), fConnections(std::make_unique<Connections>()) {
  fSettings.WorkDir = WithTrailingSlash(fSettings.WorkDir);
  ConfigureConnection(fConnections->Reference, fSettings.ReferenceDb);
  ConfigureConnection(fConnections->Target, fSettings.TargetDb);
}

TUpdateRun::~TUpdateRun() = default;

void TUpdateRun::ConfigureConnection(vex::TPqConnection &connection, const std::string &database) const {
  auto &s = connection.Settings();
  s.HostName = fSettings.Host;
  s.Port = PortNumber(fSettings.Port);
  s.ConnectTimeout = fSettings.ConnectTimeout;
  s.Database = database;
  s.User = fSettings.User;
  s.Password = fSettings.Password;
  s.ClientCodepage = "UTF8";
}

void TUpdateRun::CloseConnections() noexcept {
  try {
    fConnections->Reference.Disconnect();
    fConnections->Target.Disconnect();
  } catch (const std::exception &) {
    // A session that is already gone needs no closing.
  }
}

std::string TUpdateRun::WorkFile(const std::string &name) const { return fSettings.WorkDir + name; }

bool TUpdateRun::Execute() {
  fStagesBegun = 0;
  fStagesCompleted = 0;
  fFront.ClearStageLines();
  if (const std::string refusal = SettingsRefusal(fSettings); !refusal.empty()) {
    fFront.ShowError("Refused: " + refusal + ". Nothing was run.");
    return false;
  }
  if (fSettings.PsqlPath.empty())
    fFront.ShowError("Thiếu file: " + fSettings.BundledPsqlPath());

  // The work files go whatever way the run ends, a signal that ends the process included.
  fWorkFiles = std::make_unique<TWorkFileSet>();
  bool completed = false;
  try {
    WriteWorkFiles();
    RunStages();
    completed = true;
  } catch (const EAbort &) {
    // Already shown to the user.
  } catch (...) {
    fWorkFiles.reset();
    CloseConnections();
    fFront.ShowError(ClosingMessage());
    throw;
  }
  fWorkFiles.reset();
  // A session left open on the reference would keep the next run from recreating it.
  CloseConnections();
  if (completed)
    fFront.ShowMessage("Đã thực hiện xong!");
  else
    fFront.ShowError(ClosingMessage());
  return completed;
}

std::string TUpdateRun::ClosingMessage() const {
  const auto &lines = UpdateStageLines();
  const auto quotedList = [&lines](int from, int to) {
    std::string list;
    for (int i = from; i < to; ++i)
      list += (list.empty() ? "\"" : ", \"") + lines[static_cast<std::size_t>(i)] + "\"";
    return list.empty() ? std::string("none") : list;
  };
  const int stopped = std::max(fStagesBegun - 1, fStagesCompleted);
  std::string message = "The update did not complete";
  if (stopped < static_cast<int>(lines.size()))
    message += ": it stopped at \"" + lines[static_cast<std::size_t>(stopped)] + "\"";
  message += ". Stages completed: " + quotedList(0, fStagesCompleted) + ". Not run: " +
             quotedList(std::min(stopped + 1, static_cast<int>(lines.size())), static_cast<int>(lines.size())) +
             ". The target keeps what the completed stages did; the stage that stopped left it as it was.";
  return message;
}

void TUpdateRun::WriteWorkFiles() {
  for (const std::string name : kScriptWorkFiles)
    fWorkFiles->Add(WorkFile(name + ".sql"));
  for (const std::string name : kStatementWorkFiles)
    fWorkFiles->Add(WorkFile(name + ".sql"));
  fWorkFiles->Add(WorkFile(kCommandFile));
  fWorkFiles->Add(WorkFile(kCommandFile2));

  for (const std::string name : kScriptWorkFiles) {
    std::string bytes = LoadScript(name, fSettings.ScriptsDir);
    if (name == "chuan")
      bytes = RetargetReferenceDump(bytes, fSettings.ReferenceDb);
    WriteFreshFile(WorkFile(name + ".sql"), bytes, kWorkFileMode);
  }
  for (const std::string name : kStatementWorkFiles)
    WriteFreshFile(WorkFile(name + ".sql"), CarriedStatement(name.c_str()), kWorkFileMode);
}

void TUpdateRun::BeginStage(int index) {
  fStagesBegun = index + 1;
  fFront.AppendStageLine(UpdateStageLines()[static_cast<std::size_t>(index)]);
}

void TUpdateRun::RunStages() {
  BeginStage(stReference);
  // psql works in the target while the script drops and recreates the reference: every
  // psql call names its database, and the target is one the user may open.
  RunPsqlStage("Đang thực hiện tạo Database chuan...", kCommandFile,
               PsqlCommandLine(fSettings, WorkFile("chuan.sql"), fSettings.TargetDb));
  fStagesCompleted = stReference + 1;

  BeginStage(stSchema);
  CheckReferenceIsWhole();
  RunSchemaStageBounded();
  fStagesCompleted = stSchema + 1;

  // The functions are dropped in stage 5, in one transaction with making them again; here
  // the drop is only tried, so that a function the user may not drop stops the run before
  // anything else changes.
  BeginStage(stDropCheck);
  fFront.RunStageTask("Đang thực hiện Xóa Func Database Ostra...",
                      [this] { TryOnTarget(CarriedStatement("qdropfunc")); });
  fStagesCompleted = stDropCheck + 1;

  BeginStage(stImport);
  RunPsqlStage("Đang thực hiện import dữ liệu chuẩn...", kCommandFile,
               PsqlCommandLine(fSettings, {WorkFile("qdelchuan.sql"), WorkFile("chuantbl.sql")},
                               fSettings.TargetDb, true));
  fStagesCompleted = stImport + 1;

  BeginStage(stFunctions);
  RunPsqlStage("Đang thực hiện tạo Function Database Ostra...", kCommandFile2,
               PsqlCommandLine(fSettings, {WorkFile("qdropfunc.sql"), WorkFile("func.sql")},
                               fSettings.TargetDb, true));
  fStagesCompleted = stFunctions + 1;

  BeginStage(stMerge);
  RunTargetStatement("Đang thực hiện Cập nhật danh mục chuẩn...", CarriedStatement("qupdchuan"));
  fStagesCompleted = stMerge + 1;
}

void TUpdateRun::CheckReferenceIsWhole() {
  long referenceTables = 0, targetTables = 0;
  try {
    referenceTables = UserTableCount(fConnections->Reference);
    targetTables = UserTableCount(fConnections->Target);
  } catch (const std::exception &e) {
    fFront.ShowError(std::string("Loi: ") + e.what());
    throw EAbort();
  }
  if (referenceTables == 0 && targetTables > 0) {
    fFront.ShowError("Refused: the reference database \"" + fSettings.ReferenceDb +
                     "\" holds no tables while the target \"" + fSettings.TargetDb + "\" holds " +
                     std::to_string(targetTables) +
                     ": its script did not make the reference whole. Comparing with it would drop every "
                     "table of the target; nothing was applied to the target.");
    throw EAbort();
  }
}

// The schema stage's sessions wait for a lock no longer than the run's lock timeout: the
// catalog reads of both extractions as well as the change script. The later stages open
// sessions of their own, without it.
void TUpdateRun::RunSchemaStageBounded() {
  struct TBounded {
    Connections &Sides;
    TBounded(Connections &sides, int seconds) : Sides(sides) {
      Sides.Reference.Settings().LockTimeout = seconds;
      Sides.Target.Settings().LockTimeout = seconds;
    }
    ~TBounded() {
      Sides.Reference.Settings().LockTimeout = 0;
      Sides.Target.Settings().LockTimeout = 0;
      try {
        Sides.Reference.Disconnect();
        Sides.Target.Disconnect();
      } catch (const std::exception &) {
      }
    }
  } bounded(*fConnections, fSettings.LockTimeout);
  // Sessions opened before the bound was set are opened again with it.
  CloseConnections();
  RunSchemaStage(fConnections->Reference, fConnections->Target, WorkFile("khac.sql"), fSettings.LockTimeout, fFront,
                 fSettings.OnlineApply);
}

void TUpdateRun::RunPsqlStage(const std::string &waitText, const std::string &commandFile,
                              const std::string &commandLine) {
  const std::string path = WorkFile(commandFile);
  WriteCommandFile(path, commandLine);
  fFront.RunStageTask(waitText, [this, path] { RunPsql(path); });
}

void TUpdateRun::RunPsql(const std::string &commandFilePath) {
  // psql reads the password from its environment: it is never on a command line or in a file.
  const TEnvironmentVars env = {{"PGPASSWORD", fSettings.Password},
                                 {"PGCLIENTENCODING", "UTF8"},
                                 {"PGCONNECT_TIMEOUT", std::to_string(fSettings.ConnectTimeout)}};
  const int exitCode = ExecCaptured(
      CommandFileInvocation(commandFilePath), [this](const std::string &line) { fFront.AppendOutputLine(line); },
      false, nullptr, {}, env);
  if (exitCode != 0)
    throw std::runtime_error("psql failed (exit code " + std::to_string(exitCode) + "): " + commandFilePath);
}

void TUpdateRun::RunTargetStatement(const std::string &waitText, const std::string &sql) {
  fFront.RunStageTask(waitText, [this, sql] { ExecuteOnTarget(sql); });
}

void TUpdateRun::ExecuteOnTarget(const std::string &sql) {
  vex::TPqQuery query;
  query.SetConnection(&fConnections->Target);
  query.SetParamCheck(false);
  query.SQL() = {sql};
  query.ExecSQL();
  query.Close();
}

void TUpdateRun::TryOnTarget(const std::string &sql) {
  vex::TPqConnection &target = fConnections->Target;
  target.StartTransaction();
  try {
    target.ExecuteDirect(sql);
  } catch (...) {
    target.Rollback();
    throw;
  }
  target.Rollback();
}

} // namespace kelm
