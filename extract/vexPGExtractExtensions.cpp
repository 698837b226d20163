// Extensions, read from the catalogs, with the extensions each one requires, and the
// extensions the server offers to install.

#include "compare/vexComp_Ext.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"

#include <sstream>
#include <string>
#include <vector>

namespace vex {

namespace {

std::vector<std::string> SplitNames(const std::string &text, char separator) {
  std::vector<std::string> names;
  std::string name;
  std::istringstream in(text);
  while (std::getline(in, name, separator))
    if (!name.empty())
      names.push_back(name);
  return names;
}

} // namespace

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

  sql.push_back("select e.extname, n.nspname, e.extversion, e.extrelocatable, d.description,");
  // The extensions this one requires (the server records them as its dependencies).
  sql.push_back("(select pg_catalog.string_agg(r.extname, chr(31) order by r.extname)");
  sql.push_back("   from pg_catalog.pg_depend rd");
  sql.push_back("   join pg_catalog.pg_extension r on r.oid = rd.refobjid");
  sql.push_back("  where rd.classid = 'pg_catalog.pg_extension'::pg_catalog.regclass");
  sql.push_back("    and rd.refclassid = 'pg_catalog.pg_extension'::pg_catalog.regclass");
  sql.push_back("    and rd.objid = e.oid) as requires");
  AddOwnerSelect(*fQ);
  sql.push_back("from pg_catalog.pg_extension e");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = e.extnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = e.oid and d.objsubid = 0");
  sql.push_back("     and d.classoid = 'pg_catalog.pg_extension'::pg_catalog.regclass");
  AddOwnerJoin(*fQ, "e.extowner");
  sql.push_back("order by e.extname");

  std::vector<std::pair<TDbObj *, std::string>> requirements;
  ForEachRow([&] {
    auto ext = std::make_unique<TExtData>(Collection());
    // No schema of its own: the schema it names holds its members, not the extension.
    ReadIdentity(*ext, {.Name = "EXTNAME", .Description = "DESCRIPTION"});
    ext->ExtSchema = fQ->FieldByName("NSPNAME").AsString();
    ext->Version = fQ->FieldByName("EXTVERSION").AsString();
    ext->Relocatable = fQ->FieldByName("EXTRELOCATABLE").AsBoolean();
    const std::string required = fQ->FieldByName("REQUIRES").AsString();
    // Like schemas, extensions get no line of their own in the full log.
    if (TDbObj *added = AddObj(std::move(ext)); added != nullptr && !required.empty())
      requirements.emplace_back(added, required);
  });
  for (const auto &[ext, required] : requirements)
    for (const std::string &name : SplitNames(required, '\x1f'))
      objs.LinkDepend(ext, objs.Ext.Find(name), "", 0, 0);
}

} // namespace vex
