// Schemas, read from the catalogs.

#include "extract/vexPGExtractSchemas.h"

#include "extract/vexPGDatabaseExtract.h"
#include "kinds/vexComp_Tbl.h"
#include "schema/vexCompObj.h"

namespace vex {

// Reads each user schema from pg_namespace with its comment and owner, and adds one schema object
// per row to the collection. The owner columns and join go in where the select list and the from
// clause are being built. Comparing the first 8 characters also drops schemas such as
// pg_toast_temp_1, not just pg_toast. The query text is cleared once the rows are read.
void ExtractSchemas(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select ns.nspname, ns, ns.nspowner, d.description");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_namespace ns");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = ns.oid and d.classoid = " +
                std::to_string(aRun.PGNamespaceOID));
  aRun.AddOwnerJoin(*aRun.fQ, "ns.nspowner", "   ");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "ns", "where");
  sql.push_back("and left(ns.nspname, 8)<>'pg_toast'");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_namespace", "ns.oid");

  aRun.fQ->Open();
  while (!aRun.fQ->Eof()) {
    auto sch = std::make_unique<TSchData>(aRun.Collection());
    aRun.ReadIdentity(*sch, {.Name = "NSPNAME", .Description = "DESCRIPTION"});
    aRun.AddObj(std::move(sch));
    aRun.fQ->Next();
  }
  aRun.fQ->Close();
  sql.clear();
}

} // namespace vex
