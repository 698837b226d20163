#include "app/UpdateRun.h"

#include "access/pqDriver.h"
#include "app/CarriedScripts.h"
#include "app/CommandFiles.h"
#include "app/ConsoleRunner.h"
#include "app/SchemaStage.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace kelm {

namespace {

constexpr std::array<const char *, 3> kScriptWorkFiles = {"chuan", "chuantbl", "func"};
constexpr const char *kCommandFile = "csche.cmd";
constexpr const char *kCommandFile2 = "csche2.cmd";

// A target-side statement the program carries (qDropFunc, qDelChuan, qupdChuan).
std::string CarriedStatement(const char *name) { return LoadScript(name, {}); }

void WriteBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out)
    throw std::runtime_error("Cannot create file " + path);
}

} // namespace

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
  s.Port = fSettings.Port.empty() ? 0 : std::stoi(fSettings.Port);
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
  if (fSettings.PsqlPath.empty())
    fFront.ShowError("Thiếu file: " + fSettings.BundledPsqlPath());
  WriteWorkFiles();
  fFront.ClearStageLines();
  fFront.AppendStageLine("Tạo Database Chuan...");

  bool completed = false;
  try {
    RunStages();
    completed = true;
  } catch (const EAbort &) {
    // Already shown to the user.
  } catch (...) {
    RemoveWorkFiles();
    CloseConnections();
    throw;
  }
  RemoveWorkFiles();
  // A session left open on the reference would keep the next run from recreating it.
  CloseConnections();
  if (completed)
    fFront.ShowMessage("Đã thực hiện xong!");
  return completed;
}

void TUpdateRun::WriteWorkFiles() {
  for (const std::string name : kScriptWorkFiles) {
    std::string bytes = LoadScript(name, fSettings.ScriptsDir);
    if (name == "chuan" && fSettings.ReferenceDb != "chuan")
      bytes = RetargetReferenceDump(bytes, fSettings.ReferenceDb);
    WriteBytes(WorkFile(name + ".sql"), bytes);
  }
}

void TUpdateRun::RunStages() {
  RunPsqlStage("Đang thực hiện tạo Database chuan...", kCommandFile,
               PsqlCommandLine(fSettings, WorkFile("chuan.sql"), ""));

  fFront.AppendStageLine("Check chuan DB....");
  RunSchemaStage(fConnections->Reference, fConnections->Target, WorkFile("khac.sql"), fSettings.LockTimeout, fFront);

  fFront.AppendStageLine("Đang thực hiện Xóa Function Database Ostra...");
  RunTargetStatement("Đang thực hiện Xóa Func Database Ostra...", CarriedStatement("qdropfunc"));

  fFront.AppendStageLine("Đang thực hiện import dữ liệu chuẩn...");
  RunPsqlStage("Đang thực hiện import dữ liệu chuẩn...", kCommandFile,
               PsqlCommandLine(fSettings, WorkFile("chuantbl.sql"), fSettings.TargetDb, true),
               [this] { ExecuteOnTarget(CarriedStatement("qdelchuan")); });

  fFront.AppendStageLine("Tạo Function....");
  RunPsqlStage("Đang thực hiện tạo Function Database Ostra...", kCommandFile2,
               PsqlCommandLine(fSettings, WorkFile("func.sql"), fSettings.TargetDb, true));

  fFront.AppendStageLine("Cập nhật danh mục chuẩn...");
  RunTargetStatement("Đang thực hiện Cập nhật danh mục chuẩn...", CarriedStatement("qupdchuan"));
}

void TUpdateRun::RunPsqlStage(const std::string &waitText, const std::string &commandFile,
                              const std::string &commandLine, const std::function<void()> &before) {
  const std::string path = WorkFile(commandFile);
  WriteCommandFile(path, commandLine);
  fFront.RunStageTask(waitText, [this, path, before] {
    if (before)
      before();
    RunPsql(path);
  });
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

void TUpdateRun::RemoveWorkFiles() {
  for (const char *name : {kCommandFile, kCommandFile2, "chuan.sql", "chuantbl.sql", "func.sql"}) {
    std::error_code ec;
    std::filesystem::remove(WorkFile(name), ec);
  }
}

} // namespace kelm
