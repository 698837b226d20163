// Extraction and comparison of a large schema: 10,000 tables of about ten columns each,
// created once in a scratch database of the test cluster (start it with
// scripts/pg-cluster.sh and export its environment first). The target is a copy of the
// master in which every tenth table differs, so the comparison has real work to do.
// The comparison is the product's (app/SchemaStage CompareSchemas, the update run's kinds):
// its time is what follows the extraction of both sides, the filters and the plan included.
//
// Set KELM_BENCH_TABLES to try another size.

#include "access/pqDriver.h"
#include "access/vexConnection_ZEOS.h"
#include "app/SchemaStage.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexDBStructure.h"
#include "support/TestDb.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

using namespace vex;

namespace {

int TableCount() {
  const char *text = std::getenv("KELM_BENCH_TABLES");
  return text && *text ? std::atoi(text) : 10000;
}

// Tables t1 .. tN in schema public, each with ten columns of assorted types.
std::string CreateTablesSql(int count) {
  return "DO $$ BEGIN FOR i IN 1.." + std::to_string(count) +
         " LOOP EXECUTE format('CREATE TABLE t%s ("
         "id integer NOT NULL, code varchar(20), name varchar(100) NOT NULL DEFAULT '''', "
         "amount numeric(14,2) DEFAULT 0, qty smallint, created timestamptz DEFAULT now(), "
         "active boolean DEFAULT true, note text, tags text[], ref bigint)', i); "
         // Committing in batches keeps the locks of one transaction within the server's limit.
         "IF i % 500 = 0 THEN COMMIT; END IF; END LOOP; END $$";
}

// Every tenth table of the target: one column changes type, one is missing, one is extra.
std::string DivergeSql(int count) {
  return "DO $$ BEGIN FOR i IN 1.." + std::to_string(count) +
         " BY 10 LOOP EXECUTE format('ALTER TABLE t%s ALTER COLUMN code TYPE varchar(10), "
         "DROP COLUMN note, ADD COLUMN legacy integer', i); "
         "IF i % 501 = 0 THEN COMMIT; END IF; END LOOP; END $$";
}

// The two databases, made once for the whole run.
struct Databases {
  Databases() : master("benchm"), target("bencht") {
    const int count = TableCount();
    master.Exec(CreateTablesSql(count));
    target.Exec(CreateTablesSql(count));
    target.Exec(DivergeSql(count));
  }
  testsupport::ScratchDatabase master;
  testsupport::ScratchDatabase target;
};

Databases &SharedDatabases() {
  static Databases databases;
  return databases;
}

// An extractor with its connection and structure.
struct Extraction {
  explicit Extraction(const std::string &connInfo) {
    driver.Settings().ConnectionString = connInfo;
    connection.SetConnection(&driver);
    extractor.SetVEXConnection(&connection);
    extractor.SetDBStructure(&structure);
    extractor.SetShowFullLog(false);
    extractor.SetOnErrorMessage([this](TObject *, const std::string &text) { error = text; });
  }
  bool Run() { return extractor.ExtractDatabase(); }

  TPqConnection driver;
  TVEXConnectionZEOS connection;
  TDBStructure structure;
  TPGDBExtract extractor;
  std::string error;
};

bool ServerReady(benchmark::State &state) {
  if (testsupport::ServerAvailable())
    return true;
  state.SkipWithError("no PostgreSQL server (start scripts/pg-cluster.sh)");
  return false;
}

void BM_ExtractDatabase(benchmark::State &state) {
  if (!ServerReady(state))
    return;
  Extraction extraction(SharedDatabases().master.ConnInfo());
  for (auto _ : state) {
    if (!extraction.Run()) {
      state.SkipWithError(extraction.error.c_str());
      return;
    }
  }
  state.counters["tables"] = extraction.structure.Objs()->Tbl.Count();
}

void BM_CompareDatabases(benchmark::State &state) {
  if (!ServerReady(state))
    return;
  TPqConnection master, target;
  master.Settings().ConnectionString = SharedDatabases().master.ConnInfo();
  target.Settings().ConnectionString = SharedDatabases().target.ConnInfo();
  std::size_t statements = 0;
  for (auto _ : state) {
    // Only what follows the extraction is timed; BM_ExtractDatabase times that.
    state.PauseTiming();
    try {
      statements = kelm::CompareSchemas(master, target, kelm::UpdateRunKinds(), true, {},
                                        [&state] { state.ResumeTiming(); })
                       .Statements.size();
    } catch (const std::exception &e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  state.counters["statements"] = static_cast<double>(statements);
}

BENCHMARK(BM_ExtractDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompareDatabases)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
