// The replica identity of tables other than DEFAULT, set on the tables read before: FULL,
// NOTHING, or the index that is the identity (none when that index was dropped).

#include "extract/vexPGExtractReplicaIdentity.h"

#include "kinds/vexComp_Tbl.h"
#include "extract/vexPGDatabaseExtract.h"

namespace vex {

void ExtractReplicaIdentities(TPGDBExtract &aRun) {
  TCustomObjs *objs = aRun.Collection();
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select n.nspname, c.relname, c.relreplident::text as identity,");
  sql.push_back(" (select ic.relname from pg_catalog.pg_index i join pg_catalog.pg_class ic on ic.oid = i.indexrelid");
  sql.push_back("   where i.indrelid = c.oid and i.indisreplident) as index_name");
  sql.push_back("from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back("where c.relkind in ('r', 'p') and c.relreplident <> 'd'");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "and");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "c.oid");
  aRun.ForEachRow([&] {
    auto *table = dynamic_cast<TTblData *>(
        objs->Tbl.Find(aRun.fQ->FieldByName("NSPNAME").AsString() + "." + aRun.fQ->FieldByName("RELNAME").AsString()));
    if (table == nullptr)
      return;
    table->ReplicaIdentity = aRun.fQ->FieldByName("IDENTITY").AsString().front();
    table->ReplicaIndex = aRun.fQ->FieldByName("INDEX_NAME").AsString();
  });
}

} // namespace vex
