/*
 * The constructor builds a chain of objects: a pq driver given the connection string, a connection
 * wrapped around that driver, and an extractor pointed at the connection and at a fresh structure.
 * Each callback appends what the run reports to the public vectors. Run empties those vectors and
 * then extracts, and Objs reads the structure's metadata. The members are destroyed in reverse
 * order of declaration, so the extractor goes first, then the structure, the connection and the
 * driver, and each object is gone before the objects it points at.
 */
#pragma once
// An extractor wired to a structure and to a connection on one database of the test
// cluster, recording what the run reports.

#include "access/pqDriver.h"
#include "access/vexConnection_ZEOS.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexDBStructure.h"
#include "schema/vexDbObj.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace extracttest {

struct ExtractRig {
  explicit ExtractRig(const std::string &connInfo) {
    driver = std::make_unique<vex::TPqConnection>();
    driver->Settings().ConnectionString = connInfo;
    connection = std::make_unique<vex::TVEXConnectionZEOS>();
    connection->SetConnection(driver.get());
    connection->SetOnErrorMessage(
        [this](vex::TObject *, const std::string &text) { connectionErrors.push_back(text); });
    structure = std::make_unique<vex::TDBStructure>();
    extractor = std::make_unique<vex::TPGDBExtract>();
    extractor->SetVEXConnection(connection.get());
    extractor->SetDBStructure(structure.get());
    // Temporary schemas of other sessions are no part of a database's design.
    extractor->SetExcludeObjsNames({"pg_temp_*", "pg_toast_temp_*"});
    extractor->SetOnErrorMessage(
        [this](vex::TObject *, const std::string &text) { errors.push_back(text); });
    extractor->SetOnLogNextLine(
        [this](vex::TObject *, const std::string &text) { log.push_back(text); });
    extractor->SetOnProgressUpdate([this](vex::TObject *, int value, int max) {
      progress.push_back(value);
      progressMax.push_back(max);
    });
  }

  // Each call starts with empty errors, log and progress, so these vectors report only this run;
  // connectionErrors is not cleared here.
  bool Run() {
    errors.clear();
    log.clear();
    progress.clear();
    progressMax.clear();
    return extractor->ExtractDatabase();
  }

  // The method is const, but it hands out a non-const TObjs: only the unique_ptr is const, not the
  // structure it owns.
  vex::TObjs &Objs() const { return *structure->Metadata(); }

  std::unique_ptr<vex::TPqConnection> driver;
  std::unique_ptr<vex::TVEXConnectionZEOS> connection;
  std::unique_ptr<vex::TDBStructure> structure;
  std::unique_ptr<vex::TPGDBExtract> extractor;

  std::vector<std::string> errors;
  // This vector is filled by the connection's own handler, and it keeps its lines across runs.
  std::vector<std::string> connectionErrors;
  std::vector<std::string> log;
  // Entry i here and entry i of progressMax come from the same progress call.
  std::vector<int> progress;
  std::vector<int> progressMax;
};

// Whether USER's dependency links name USED.
inline bool Uses(const vex::TDbObj &user, const vex::TDbObj *used) {
  // Compares pointers, not names. It therefore matches one particular object, and a null used
  // matches links that have no Obj.
  return std::any_of(user.UseOf().begin(), user.UseOf().end(), [&](const auto &link) { return link.Obj == used; });
}

} // namespace extracttest
