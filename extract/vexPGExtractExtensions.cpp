// Extensions, read from the catalogs, and the extensions the server offers to install. What
// an extension requires, and which user objects use its members, comes with the server's
// other dependencies (vexPGExtractDepend.cpp).

#include "extract/vexPGExtractExtensions.h"

#include "kinds/vexComp_Ext.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"

#include <string>

namespace vex {

void ExtractExtensions(TPGDBExtract &aRun) {
  // What CREATE EXTENSION would install here: the comparer names a version only where the
  // server's default is another one.
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select a.name, a.default_version, a.comment");
  sql.push_back("from pg_catalog.pg_available_extensions a");
  TCustomObjs &objs = *aRun.Collection();
  aRun.ForEachRow([&] {
    objs.AvailableExtensions[aRun.fQ->FieldByName("NAME").AsString()] = {
        aRun.fQ->FieldByName("DEFAULT_VERSION").AsString(),
        PGLineBreaksToCRLF(aRun.fQ->FieldByName("COMMENT").AsString())};
  });

  sql.push_back("select e.extname, n.nspname, e.extversion, e.extrelocatable, d.description");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_extension e");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = e.extnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = e.oid and d.objsubid = 0");
  sql.push_back("     and d.classoid = 'pg_catalog.pg_extension'::pg_catalog.regclass");
  aRun.AddOwnerJoin(*aRun.fQ, "e.extowner");
  sql.push_back("order by e.extname");

  aRun.ForEachRow([&] {
    auto ext = std::make_unique<TExtData>(aRun.Collection());
    // No schema of its own: the schema it names holds its members, not the extension.
    aRun.ReadIdentity(*ext, {.Name = "EXTNAME", .Description = "DESCRIPTION"});
    ext->ExtSchema = aRun.fQ->FieldByName("NSPNAME").AsString();
    ext->Version = aRun.fQ->FieldByName("EXTVERSION").AsString();
    ext->Relocatable = aRun.fQ->FieldByName("EXTRELOCATABLE").AsBoolean();
    // Like schemas, extensions get no line of their own in the full log.
    aRun.AddObj(std::move(ext));
  });
}

} // namespace vex
