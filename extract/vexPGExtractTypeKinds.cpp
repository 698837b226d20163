// Enumerations and range types, read from the catalogs. Both are types (the domain list
// holds them) and are created before the tables and routines that use them.

#include "extract/vexPGExtractTypeKinds.h"

#include "kinds/vexComp_Dmn.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

namespace vex {

// One row per label, labels in their sort order, so one query reads every enumeration.
void ExtractEnums(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select t.oid, t.typname, ns.nspname as schemaname, d.description, e.enumlabel");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_type t");
  sql.push_back("join pg_catalog.pg_namespace ns on ns.oid = t.typnamespace");
  sql.push_back("left join pg_catalog.pg_enum e on e.enumtypid = t.oid");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = t.oid and d.objsubid = 0"
                " and d.classoid = " + std::to_string(aRun.PGTypeOID));
  aRun.AddOwnerJoin(*aRun.fQ, "t.typowner");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "ns", "where");
  sql.push_back("and t.typtype = 'e' and " + aRun.PGNotExtensionMember("pg_type", "t.oid"));
  // Rows are grouped by oid so that each enumeration's rows come together, which the grouping at
  // 153 relies on; within one enumeration, enumsortorder keeps the labels in their declared order.
  sql.push_back("order by t.oid, e.enumsortorder");

  // Holds the enumeration still being filled, and currentOid holds its oid; flush hands it to
  // AddLogged and leaves the pointer empty after the move.
  std::unique_ptr<TDmnData> current;
  std::int64_t currentOid = 0;
  auto flush = [&] {
    if (current)
      aRun.AddLogged(std::move(current));
  };
  aRun.ForEachRow([&] {
    const std::int64_t oid = aRun.fQ->FieldByName("OID").AsLargeInt();
    // The !current test makes the first row start an object whatever its oid, since currentOid
    // starts at zero; a row with a new oid closes the previous enumeration first.
    if (!current || oid != currentOid) {
      flush();
      current = std::make_unique<TDmnData>(aRun.Collection());
      current->SetObjType(dboEnum);
      current->PGOptions->PGType = true;
      current->PGOptions->TypType = 'e';
      aRun.ReadIdentity(*current, {.Name = "TYPNAME", .Schema = "SCHEMANAME", .Description = "DESCRIPTION"});
      currentOid = oid;
    }
    // Because pg_enum is left joined, an enumeration without labels gives one row with a null
    // label; it is still added, with an empty label list.
    if (!aRun.fQ->FieldByName("ENUMLABEL").IsNull())
      current->PGOptions->EnumLabels.push_back(aRun.fQ->FieldByName("ENUMLABEL").AsString());
  });
  // The last enumeration is only closed here, as no later row with a new oid comes to flush it;
  // when the query returns no rows, current is empty and nothing is added.
  flush();
}

// Read under an empty search path: every function, class, collation and type that the
// clauses name comes qualified unless it is built in.
void ExtractRanges(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select t.typname, ns.nspname as schemaname, d.description,");
  sql.push_back("pg_catalog.format_type(r.rngsubtype, null) as subtype,");
  sql.push_back("sn.nspname as subtype_schema, st.typname as subtype_name,");
  // The operator class is written only when it is not the subtype's default, so a default class
  // yields null.
  sql.push_back("case when not opc.opcdefault then pg_catalog.quote_ident(opn.nspname) || '.' ||"
                " pg_catalog.quote_ident(opc.opcname) end as opclass,");
  // A collation is named only when the range has one and it differs from the subtype's own; zero,
  // or the same collation, yields null.
  sql.push_back("case when r.rngcollation <> 0 and r.rngcollation <> st.typcollation then"
                " pg_catalog.quote_ident(cn.nspname) || '.' || pg_catalog.quote_ident(co.collname)"
                " end as collation_name,");
  // A zero function oid means the clause is absent and yields null; otherwise the regproc cast
  // gives the function's name as text.
  sql.push_back("case when r.rngcanonical <> 0 then r.rngcanonical::pg_catalog.regproc::text end"
                " as canonical,");
  sql.push_back("case when r.rngsubdiff <> 0 then r.rngsubdiff::pg_catalog.regproc::text end"
                " as subtype_diff,");
  sql.push_back("pg_catalog.format_type(r.rngmultitypid, null) as multirange");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_type t");
  sql.push_back("join pg_catalog.pg_namespace ns on ns.oid = t.typnamespace");
  sql.push_back("join pg_catalog.pg_range r on r.rngtypid = t.oid");
  sql.push_back("join pg_catalog.pg_type st on st.oid = r.rngsubtype");
  sql.push_back("join pg_catalog.pg_namespace sn on sn.oid = st.typnamespace");
  sql.push_back("left join pg_catalog.pg_opclass opc on opc.oid = r.rngsubopc");
  sql.push_back("left join pg_catalog.pg_namespace opn on opn.oid = opc.opcnamespace");
  sql.push_back("left join pg_catalog.pg_collation co on co.oid = r.rngcollation");
  sql.push_back("left join pg_catalog.pg_namespace cn on cn.oid = co.collnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = t.oid and d.objsubid = 0"
                " and d.classoid = " + std::to_string(aRun.PGTypeOID));
  aRun.AddOwnerJoin(*aRun.fQ, "t.typowner");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "ns", "where");
  sql.push_back("and t.typtype = 'r' and " + aRun.PGNotExtensionMember("pg_type", "t.oid"));

  // The query is read inside this call, so format_type and the regproc texts are rendered under
  // the qualifying path.
  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto range = std::make_unique<TDmnData>(aRun.Collection());
      range->SetObjType(dboRange);
      TPGTypeOptions &options = *range->PGOptions;
      options.PGType = true;
      options.TypType = 'r';
      aRun.ReadIdentity(*range, {.Name = "TYPNAME", .Schema = "SCHEMANAME", .Description = "DESCRIPTION"});
      options.RangeSubtype = aRun.fQ->FieldByName("SUBTYPE").AsString();
      options.RangeOpClass = aRun.fQ->FieldByName("OPCLASS").AsString();
      options.RangeCollation = aRun.fQ->FieldByName("COLLATION_NAME").AsString();
      options.RangeCanonical = aRun.fQ->FieldByName("CANONICAL").AsString();
      options.RangeSubtypeDiff = aRun.fQ->FieldByName("SUBTYPE_DIFF").AsString();
      options.RangeMultirange = aRun.fQ->FieldByName("MULTIRANGE").AsString();
      // A subtype of this database (a domain, an enumeration) is created first.
      const std::string subtypeKey =
          aRun.fQ->FieldByName("SUBTYPE_SCHEMA").AsString() + "." + aRun.fQ->FieldByName("SUBTYPE_NAME").AsString();
      // AddLogged may return null, and then no link is made; the subtype != added test keeps a
      // range from being linked to itself.
      TDbObj *added = aRun.AddLogged(std::move(range));
      if (added != nullptr)
        if (TDbObj *subtype = aRun.Collection()->Dmn.Find(subtypeKey); subtype != nullptr && subtype != added)
          aRun.Collection()->LinkDepend(added, subtype, "");
    });
  });
}

} // namespace vex
