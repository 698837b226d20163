#include "app/SchemaStage.h"

#include "access/pqDriver.h"
#include "access/vexConnection_ZEOS.h"
#include "app/SchemaFilters.h"
#include "compare/vexKorrin.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexDBStructure.h"
#include "script/vexPGSQLExec.h"

#include <fstream>
#include <stdexcept>

namespace kelm {

using namespace vex;

TCmpObjSetType UpdateRunKinds() {
  return {coDomain, coGenerator,  coException, coTable, coView,    coIndex,
          coPrimaryKey, coForeignKey, coUnique, coCheck, coDefault, coCtrDefault};
}

namespace {

// Lines as a text file with CR LF line ends.
void SaveLines(const std::string &path, const std::vector<std::string> &lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string &line : lines)
    out << line << "\r\n";
  out.close();
  if (!out)
    throw std::runtime_error("Cannot create file " + path);
}

// One database's side of the stage: its library connection, structure and extractor.
struct TSide {
  TVEXConnectionZEOS Connection;
  TDBStructure Structure;
  TPGDBExtract Extract;

  TSide(TPqConnection &driver, bool filterSupportObjects, const std::function<void(int, int)> &progress) {
    Connection.SetConnection(&driver);
    Structure.SetDatabaseType(dbPostgreSQL);
    Extract.SetVEXConnection(&Connection);
    Extract.SetDBStructure(&Structure);
    if (filterSupportObjects)
      Extract.SetOnAccept_Obj([](TObject *, TDbObj *aObj, bool &Accept) {
        Accept = aObj != nullptr && AcceptObject(*aObj);
      });
    if (progress)
      Extract.SetOnProgressUpdate([progress](TObject *, int value, int maxValue) { progress(value, maxValue); });
  }

  // Extracts the database; a failure has been reported by the extractor already.
  void ExtractWith(TCmpObjSetType kinds, const std::string &database) {
    Structure.Clear();
    Extract.SetExtractObjects(kinds);
    if (!Extract.ExtractDatabase())
      // Comparing with a half-read structure would drop or recreate what was not read.
      throw std::runtime_error("Extraction of database " + database + " failed");
  }
};

} // namespace

std::vector<std::string> CompareSchemas(TPqConnection &master, TPqConnection &target, TCmpObjSetType kinds,
                                        bool filterSupportObjects, const TProgress &progress,
                                        const std::function<void()> &beforeCompare) {
  auto progressOf = [&progress](const std::string &database) -> std::function<void(int, int)> {
    if (!progress)
      return {};
    return [progress, database](int value, int maxValue) { progress(database, value, maxValue); };
  };
  const std::string masterName = master.Settings().Database.empty() ? "master" : master.Settings().Database;
  const std::string targetName = target.Settings().Database.empty() ? "target" : target.Settings().Database;
  TSide masterSide(master, filterSupportObjects, progressOf(masterName));
  TSide targetSide(target, filterSupportObjects, progressOf(targetName));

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
  korrin.SetOnErrorMessage([](TObject *, const std::string &) {});

  masterSide.ExtractWith(korrin.CompareObjects(), masterName);
  targetSide.ExtractWith(korrin.CompareObjects(), targetName);
  if (beforeCompare)
    beforeCompare();
  korrin.CompareDatabases();
  if (filterSupportObjects)
    DisableSupportStatements(changeScript);

  TStringList script;
  changeScript.GetScript(script, true);
  return script;
}

void ApplyScript(TPqConnection &target, const std::vector<std::string> &lines) {
  // One transaction: a failing statement leaves the target as it was.
  TPqScriptProcessor processor;
  processor.SetConnection(&target);
  processor.SetSingleTransaction(true);
  processor.Script() = lines;
  processor.Execute();
}

TSchemaStageResult RunSchemaStage(TPqConnection &reference, TPqConnection &target, const std::string &khacPath,
                                  TRunFront &front) {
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
  result.ScriptLines = CompareSchemas(reference, target, UpdateRunKinds(), true, progress,
                                      [&front] { front.AppendOutputLine("Compare.."); });
  SaveLines(khacPath, result.ScriptLines);

  front.RunStageTask("Đang thực hiện update Database Ostra...",
                     [&target, &result] { ApplyScript(target, result.ScriptLines); });
  return result;
}

} // namespace kelm
