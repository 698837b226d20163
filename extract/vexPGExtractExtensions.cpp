// Extensions, read from the catalogs, and the extensions the server offers to install. What
// an extension requires, and which user objects use its members, comes with the server's
// other dependencies (vexPGExtractDepend.cpp).

#include "kinds/vexComp_Ext.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"

#include <string>

namespace vex {

void TPGDBExtract::ExtractExtensions() {
  // What CREATE EXTENSION would install here: the comparer names a version only where the
  // server's default is another one.
  auto &sql = fQ->SQL();
  sql.clear();
  sql.push_back("select a.name, a.default_version, a.comment");
  sql.push_back("from pg_catalog.pg_available_extensions a");
  TCustomObjs &objs = *Collection();
  ForEachRow([&] {
    objs.AvailableExtensions[fQ->FieldByName("NAME").AsString()] = {
        fQ->FieldByName("DEFAULT_VERSION").AsString(),
        PGLineBreaksToCRLF(fQ->FieldByName("COMMENT").AsString())};
  });

  sql.push_back("select e.extname, n.nspname, e.extversion, e.extrelocatable, d.description");
  AddOwnerSelect(*fQ);
  sql.push_back("from pg_catalog.pg_extension e");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = e.extnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = e.oid and d.objsubid = 0");
  sql.push_back("     and d.classoid = 'pg_catalog.pg_extension'::pg_catalog.regclass");
  AddOwnerJoin(*fQ, "e.extowner");
  sql.push_back("order by e.extname");

  ForEachRow([&] {
    auto ext = std::make_unique<TExtData>(Collection());
    // No schema of its own: the schema it names holds its members, not the extension.
    ReadIdentity(*ext, {.Name = "EXTNAME", .Description = "DESCRIPTION"});
    ext->ExtSchema = fQ->FieldByName("NSPNAME").AsString();
    ext->Version = fQ->FieldByName("EXTVERSION").AsString();
    ext->Relocatable = fQ->FieldByName("EXTRELOCATABLE").AsBoolean();
    // Like schemas, extensions get no line of their own in the full log.
    AddObj(std::move(ext));
  });
}

} // namespace vex
