// Row-level security: the flags of each table and its policies, read from the catalogs.
// Policy expressions are rendered under an empty search path, so every name in them comes
// qualified. Each policy is linked to its table and to the routines, tables and views its
// expressions use (from the server's dependency catalog), so that dropping one of those
// drops the policy first.

#include "extract/vexPGExtractPolicies.h"

#include "kinds/vexComp_Pol.h"
#include "kinds/vexComp_Tbl.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

#include <unordered_map>

namespace vex {

void ExtractPolicies(TPGDBExtract &aRun) {
  TCustomObjs *objs = aRun.Collection();
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  // Only tables with either flag set are read. All other tables keep the values they already had.
  sql.push_back("select n.nspname, c.relname, c.relrowsecurity, c.relforcerowsecurity");
  sql.push_back("from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back("where (c.relrowsecurity or c.relforcerowsecurity)");
  // "and" is used because this statement already has its where clause.
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "and");
  // Tables that were not extracted earlier are not found and are skipped, so this step must run
  // after the tables are read.
  aRun.ForEachRow([&] {
    auto *table = dynamic_cast<TTblData *>(
        objs->Tbl.Find(aRun.fQ->FieldByName("NSPNAME").AsString() + "." + aRun.fQ->FieldByName("RELNAME").AsString()));
    if (table == nullptr)
      return;
    table->RowSecurity = aRun.fQ->FieldByName("RELROWSECURITY").AsBoolean();
    table->ForceRowSecurity = aRun.fQ->FieldByName("RELFORCEROWSECURITY").AsBoolean();
  });

  sql.push_back("select p.oid, p.polname, n.nspname, c.relname, p.polpermissive, d.description,");
  // For example, polcmd 'w' gives UPDATE. '*' and any other code fall to ALL.
  sql.push_back("case p.polcmd when 'r' then 'SELECT' when 'a' then 'INSERT' when 'w' then 'UPDATE'");
  sql.push_back(" when 'd' then 'DELETE' else 'ALL' end as command,");
  // Role oid 0 stands for PUBLIC. Other roles are written as quoted names and joined with ", ".
  sql.push_back("(select pg_catalog.string_agg(case when r.oid = 0 then 'PUBLIC'");
  sql.push_back("  else pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(r.oid)) end, ', ' order by 1)");
  sql.push_back(" from pg_catalog.unnest(p.polroles) as r(oid)) as roles,");
  // Expressions are rendered against the policy's table. A policy without a USING or WITH CHECK
  // expression gives null there.
  sql.push_back("pg_catalog.pg_get_expr(p.polqual, p.polrelid) as using_expr,");
  sql.push_back("pg_catalog.pg_get_expr(p.polwithcheck, p.polrelid) as check_expr");
  sql.push_back("from pg_catalog.pg_policy p");
  sql.push_back("join pg_catalog.pg_class c on c.oid = p.polrelid");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = p.oid"
                " and d.classoid = 'pg_catalog.pg_policy'::pg_catalog.regclass");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "where");

  // Maps each policy's catalog oid to its object in the collection, for the dependency statement
  // below.
  std::unordered_map<std::int64_t, TDbObj *> policyByOid;
  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto policy = std::make_unique<TPolData>(objs);
      // OwnerJoined is false because no owner columns were selected or joined for this statement.
      aRun.ReadIdentity(*policy, {.Name = "POLNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION",
                                  .OwnerJoined = false});
      policy->TableName = aRun.fQ->FieldByName("RELNAME").AsString();
      // NSPNAME is the table's schema, which is also the policy's. The lookup gives null when the
      // table was not extracted.
      policy->Table = objs->Tbl.Find(policy->Schema() + "." + policy->TableName);
      policy->Command = aRun.fQ->FieldByName("COMMAND").AsString();
      policy->Permissive = aRun.fQ->FieldByName("POLPERMISSIVE").AsBoolean();
      policy->Roles = aRun.fQ->FieldByName("ROLES").AsString();
      policy->Using = aRun.fQ->FieldByName("USING_EXPR").AsString();
      policy->WithCheck = aRun.fQ->FieldByName("CHECK_EXPR").AsString();
      // The table pointer and oid are taken before the policy is moved into the collection.
      TDbObj *table = policy->Table;
      const std::int64_t oid = aRun.fQ->FieldByName("OID").AsLargeInt();
      // A policy that AddLogged does not add gets no map entry and no link.
      if (TDbObj *added = aRun.AddLogged(std::move(policy))) {
        policyByOid[oid] = added;
        if (table != nullptr)
          objs->LinkDepend(added, table, "");
      }
    });
  });
  // Without any policy there is nothing to link, so the dependency statement is not run.
  if (policyByOid.empty())
    return;

  // What the expressions use besides the policy's own table.
  sql.push_back("select d.objid, d.refobjid,");
  sql.push_back("case when d.refclassid = 'pg_catalog.pg_proc'::pg_catalog.regclass then 'f' else 'r' end as kind,");
  sql.push_back("n.nspname, c.relname");
  sql.push_back("from pg_catalog.pg_depend d");
  sql.push_back("join pg_catalog.pg_policy p on p.oid = d.objid");
  // pg_class is joined only for relation references. For a function reference, the schema and name
  // columns are null.
  sql.push_back("left join pg_catalog.pg_class c on c.oid = d.refobjid"
                " and d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass");
  sql.push_back("left join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back("where d.classid = 'pg_catalog.pg_policy'::pg_catalog.regclass");
  sql.push_back("and d.refclassid in ('pg_catalog.pg_proc'::pg_catalog.regclass, 'pg_catalog.pg_class'::pg_catalog.regclass)");
  // The policy's own table is linked already, above.
  sql.push_back("and d.refobjid <> p.polrelid");
  aRun.ForEachRow([&] {
    // Rows of policies that were not added are skipped.
    auto policy = policyByOid.find(aRun.fQ->FieldByName("OBJID").AsLargeInt());
    if (policy == policyByOid.end())
      return;
    TDbObj *used = nullptr;
    if (aRun.fQ->FieldByName("KIND").AsString() == "f") {
      // Routines are found through fRoutineByOid, which ExtractFunctions fills. A routine that is
      // not in that map gives no link.
      if (auto it = aRun.fRoutineByOid.find(aRun.fQ->FieldByName("REFOBJID").AsLargeInt()); it != aRun.fRoutineByOid.end())
        used = it->second;
    } else {
      // The same qualified key is tried as a table first and then as a view.
      const std::string key = aRun.fQ->FieldByName("NSPNAME").AsString() + "." + aRun.fQ->FieldByName("RELNAME").AsString();
      used = objs->Tbl.Find(key);
      if (used == nullptr)
        used = objs->Viw.Find(key);
    }
    if (used != nullptr)
      objs->LinkDepend(policy->second, used, "");
  });
}

} // namespace vex
