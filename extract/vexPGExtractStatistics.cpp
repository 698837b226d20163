// Extended statistics objects, each as the server renders its CREATE STATISTICS under an
// empty search path (every name qualified), with its statistics target. The columns and
// routines they use are linked from the server's dependency catalog
// (vexPGExtractDepend.cpp); the table they are on is their owner.

#include "extract/vexPGExtractStatistics.h"

#include "kinds/vexComp_Stx.h"
#include "extract/vexPGDatabaseExtract.h"

namespace vex {

void ExtractStatistics(TPGDBExtract &aRun) {
  TCustomObjs *objs = aRun.Collection();
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select s.stxname, n.nspname, c.relname, tn.nspname as table_schema,");
  sql.push_back("pg_catalog.pg_get_statisticsobjdef(s.oid) as definition,");
  // -1, or null from PostgreSQL 17 on, is the default target.
  sql.push_back("coalesce(s.stxstattarget, -1) as target, d.description");
  sql.push_back("from pg_catalog.pg_statistic_ext s");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = s.stxnamespace");
  sql.push_back("join pg_catalog.pg_class c on c.oid = s.stxrelid");
  sql.push_back("join pg_catalog.pg_namespace tn on tn.oid = c.relnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = s.oid"
                " and d.classoid = 'pg_catalog.pg_statistic_ext'::pg_catalog.regclass");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "where");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_statistic_ext", "s.oid");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "c.oid");

  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto statistics = std::make_unique<TStxData>(objs);
      aRun.ReadIdentity(*statistics, {.Name = "STXNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION",
                                      .OwnerJoined = false});
      statistics->TableName = aRun.fQ->FieldByName("RELNAME").AsString();
      const std::string table = aRun.fQ->FieldByName("TABLE_SCHEMA").AsString() + "." + statistics->TableName;
      statistics->Table = objs->Tbl.Find(table);
      if (statistics->Table == nullptr)
        statistics->Table = objs->Viw.Find(table);
      statistics->Definition = aRun.fQ->FieldByName("DEFINITION").AsString();
      statistics->Target = aRun.fQ->FieldByName("TARGET").AsInteger();
      aRun.AddLogged(std::move(statistics));
    });
  });
}

} // namespace vex
