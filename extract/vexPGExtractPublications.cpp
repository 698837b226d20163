// Publications with the tables (column lists and row filters among them) and schemas they
// list, read in one query under an empty search path, so that names and filters come
// qualified. The tables and columns a publication lists are linked to it from the server's
// dependency catalog (vexPGExtractDepend.cpp).

#include "extract/vexPGExtractPublications.h"

#include "kinds/vexComp_Pbl.h"
#include "extract/vexPGDatabaseExtract.h"

namespace vex {

void ExtractPublications(TPGDBExtract &aRun) {
  // Column lists and row filters came with PostgreSQL 15, and so did schemas.
  const bool listsAndSchemas = aRun.CatalogHasColumn("pg_publication_rel", "prqual");
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select p.pubname, p.puballtables, p.pubviaroot, d.description,");
  sql.push_back("pg_catalog.concat_ws(', ', case when p.pubinsert then 'insert' end,");
  sql.push_back("  case when p.pubupdate then 'update' end, case when p.pubdelete then 'delete' end,");
  sql.push_back("  case when p.pubtruncate then 'truncate' end) as publish,");
  // Each table as one line: its name, its column list and its row filter.
  sql.push_back(" (select pg_catalog.string_agg(pg_catalog.format('%I.%I', rn.nspname, rc.relname) || chr(31) ||");
  if (listsAndSchemas) {
    sql.push_back("    coalesce((select pg_catalog.string_agg(pg_catalog.quote_ident(a.attname), ', ' order by a.attnum)");
    sql.push_back("      from pg_catalog.pg_attribute a where a.attrelid = r.prrelid and a.attnum = any(r.prattrs)), '')");
    sql.push_back("    || chr(31) || coalesce(pg_catalog.pg_get_expr(r.prqual, r.prrelid), ''),");
  } else {
    sql.push_back("    chr(31),");
  }
  sql.push_back("    chr(30) order by rn.nspname, rc.relname)");
  sql.push_back("  from pg_catalog.pg_publication_rel r");
  sql.push_back("  join pg_catalog.pg_class rc on rc.oid = r.prrelid");
  sql.push_back("  join pg_catalog.pg_namespace rn on rn.oid = rc.relnamespace");
  sql.push_back("  where r.prpubid = p.oid) as tables,");
  if (listsAndSchemas) {
    sql.push_back(" (select pg_catalog.string_agg(pg_catalog.quote_ident(sn.nspname), chr(30) order by sn.nspname)");
    sql.push_back("  from pg_catalog.pg_publication_namespace s");
    sql.push_back("  join pg_catalog.pg_namespace sn on sn.oid = s.pnnspid");
    sql.push_back("  where s.pnpubid = p.oid) as schemas");
  } else {
    sql.push_back(" null::text as schemas");
  }
  sql.push_back("from pg_catalog.pg_publication p");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = p.oid"
                " and d.classoid = 'pg_catalog.pg_publication'::pg_catalog.regclass");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_publication", "p.oid", "where");

  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto publication = std::make_unique<TPblData>(aRun.Collection());
      aRun.ReadIdentity(*publication, {.Name = "PUBNAME", .Description = "DESCRIPTION", .OwnerJoined = false});
      publication->AllTables = aRun.fQ->FieldByName("PUBALLTABLES").AsBoolean();
      publication->ViaRoot = aRun.fQ->FieldByName("PUBVIAROOT").AsBoolean();
      publication->Publish = aRun.fQ->FieldByName("PUBLISH").AsString();
      for (const std::string &line : PGSplitList(aRun.fQ->FieldByName("TABLES").AsString(), '\x1e')) {
        std::vector<std::string> fields = PGSplitList(line, '\x1f');
        fields.resize(3);
        publication->Tables.push_back({fields[0], fields[1], fields[2]});
      }
      publication->Schemas = PGSplitList(aRun.fQ->FieldByName("SCHEMAS").AsString(), '\x1e');
      aRun.AddLogged(std::move(publication));
    });
  });
}

} // namespace vex
