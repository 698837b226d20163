// Collations made by users, read from the catalog. The columns, domains and indexes that
// use one are linked to it from the server's dependency catalog (vexPGExtractDepend.cpp).

#include "extract/vexPGExtractCollations.h"

#include "kinds/vexComp_Cll.h"
#include "extract/vexPGDatabaseExtract.h"

namespace vex {

void ExtractCollations(TPGDBExtract &aRun) {
  // The ICU (or builtin) locale is colliculocale in PostgreSQL 15 and 16, colllocale from
  // 17; ICU rules came with 16. A server before 15 keeps ICU locales in collcollate.
  const std::string locale = aRun.CatalogHasColumn("pg_collation", "colllocale")      ? "c.colllocale"
                             : aRun.CatalogHasColumn("pg_collation", "colliculocale") ? "c.colliculocale"
                                                                                 : "null::text";
  const std::string rules = aRun.CatalogHasColumn("pg_collation", "collicurules") ? "c.collicurules" : "null::text";
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select c.collname, n.nspname, c.collprovider::text as provider, c.collisdeterministic,");
  sql.push_back("c.collcollate, c.collctype, " + locale + " as locale, " + rules + " as rules, d.description");
  sql.push_back("from pg_catalog.pg_collation c");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = c.collnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = c.oid"
                " and d.classoid = 'pg_catalog.pg_collation'::pg_catalog.regclass");
  sql.push_back(std::string("where c.oid >= ") + kPGFirstUserOid);
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "and");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_collation", "c.oid");

  aRun.ForEachRow([&] {
    auto collation = std::make_unique<TCllData>(aRun.Collection());
    aRun.ReadIdentity(*collation, {.Name = "COLLNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION",
                                   .OwnerJoined = false});
    const std::string provider = aRun.fQ->FieldByName("PROVIDER").AsString();
    collation->Provider = provider == "i" ? "icu" : provider == "b" ? "builtin" : "libc";
    collation->Deterministic = aRun.fQ->FieldByName("COLLISDETERMINISTIC").AsBoolean();
    collation->Collate = aRun.fQ->FieldByName("COLLCOLLATE").AsString();
    collation->Ctype = aRun.fQ->FieldByName("COLLCTYPE").AsString();
    collation->Locale = aRun.fQ->FieldByName("LOCALE").AsString();
    collation->Rules = aRun.fQ->FieldByName("RULES").AsString();
    // A libc collation whose two categories agree is written with one locale.
    if (collation->Provider == "libc" && collation->Collate == collation->Ctype) {
      collation->Locale = collation->Collate;
      collation->Collate.clear();
      collation->Ctype.clear();
    } else if (collation->Provider == "icu" && collation->Locale.empty()) {
      collation->Locale = collation->Collate;
      collation->Collate.clear();
      collation->Ctype.clear();
    }
    aRun.AddLogged(std::move(collation));
  });
}

} // namespace vex
