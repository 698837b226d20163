// Privileges on schemas, tables and their columns, views, sequences, routines and types,
// and the default privileges of roles, read from the access control lists of the catalogs.
//
// Each privilege is read as a difference from the list the server gives an object of its
// kind and owner when nobody has granted or revoked anything (acldefault): granted beyond
// it, or taken away from it. One query reads every kind. A grant is linked to the object
// it is on (and a column grant to the column too), so that a script that drops or rebuilds
// the object knows the grant went with it.

#include "extract/vexPGExtractGrants.h"

#include "kinds/vexComp_Acl.h"
#include "kinds/vexComp_Tbl.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

namespace vex {

void ExtractGrants(TPGDBExtract &aRun) {
  const std::string relationKinds = "('r', 'p', 'v', 'm', 'f', 'S')";
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("with objs as (");
  // Tables, views, materialized views, foreign tables and sequences.
  sql.push_back(" select 'r'::text as cat, c.oid, n.nspname as schema_name, c.relname as obj_name,");
  sql.push_back("  ''::name as column_name, case when c.relkind = 'S' then 'SEQUENCE' else 'TABLE' end as kind_word,");
  sql.push_back("  pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(c.relname) as obj_text,");
  sql.push_back("  c.relacl as acl,");
  sql.push_back("  pg_catalog.acldefault(case when c.relkind = 'S' then 's' else 'r' end::\"char\", c.relowner) as defacl");
  sql.push_back(" from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back(" where c.relkind in " + relationKinds + " and c.relacl is not null and " + UserSchemaCondition("n"));
  sql.push_back("  and " + aRun.PGNotExtensionMember("pg_class", "c.oid"));
  sql.push_back(" union all");
  // Columns: nothing is granted on a column by itself.
  sql.push_back(" select 'c', c.oid, n.nspname, c.relname, a.attname, 'TABLE',");
  sql.push_back("  pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(c.relname),");
  sql.push_back("  a.attacl, null::pg_catalog.aclitem[]");
  sql.push_back(" from pg_catalog.pg_attribute a join pg_catalog.pg_class c on c.oid = a.attrelid");
  sql.push_back(" join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back(" where a.attnum > 0 and not a.attisdropped and a.attacl is not null");
  sql.push_back("  and c.relkind in " + relationKinds + " and " + UserSchemaCondition("n"));
  sql.push_back("  and " + aRun.PGNotExtensionMember("pg_class", "c.oid"));
  sql.push_back(" union all");
  sql.push_back(" select 'n', n.oid, n.nspname, n.nspname, '', 'SCHEMA', pg_catalog.quote_ident(n.nspname),");
  sql.push_back("  n.nspacl, pg_catalog.acldefault('n', n.nspowner)");
  sql.push_back(" from pg_catalog.pg_namespace n");
  sql.push_back(" where n.nspacl is not null and " + UserSchemaCondition("n"));
  sql.push_back("  and " + aRun.PGNotExtensionMember("pg_namespace", "n.oid"));
  sql.push_back(" union all");
  sql.push_back(" select 'f', p.oid, n.nspname, p.proname, '',");
  sql.push_back("  case when p.prokind = 'p' then 'PROCEDURE' else 'FUNCTION' end,");
  sql.push_back("  pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(p.proname) || '(' ||");
  sql.push_back("  pg_catalog.pg_get_function_identity_arguments(p.oid) || ')',");
  sql.push_back("  p.proacl, pg_catalog.acldefault('f', p.proowner)");
  sql.push_back(" from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace");
  sql.push_back(" where p.proacl is not null and " + UserSchemaCondition("n"));
  sql.push_back("  and " + aRun.PGNotExtensionMember("pg_proc", "p.oid"));
  sql.push_back(" union all");
  sql.push_back(" select 'T', t.oid, n.nspname, t.typname, '',");
  sql.push_back("  case when t.typtype = 'd' then 'DOMAIN' else 'TYPE' end,");
  sql.push_back("  pg_catalog.quote_ident(n.nspname) || '.' || pg_catalog.quote_ident(t.typname),");
  sql.push_back("  t.typacl, pg_catalog.acldefault('T', t.typowner)");
  sql.push_back(" from pg_catalog.pg_type t join pg_catalog.pg_namespace n on n.oid = t.typnamespace");
  sql.push_back(" where t.typacl is not null and " + UserSchemaCondition("n"));
  sql.push_back("  and " + aRun.PGNotExtensionMember("pg_type", "t.oid"));
  sql.push_back(" union all");
  // Default privileges: those of a schema add to the role's own, which replace the
  // server's built-in ones.
  sql.push_back(" select 'd', d.oid, coalesce(n.nspname, ''), '', '',");
  sql.push_back("  case d.defaclobjtype when 'r' then 'TABLES' when 'S' then 'SEQUENCES'");
  sql.push_back("   when 'f' then 'FUNCTIONS' when 'T' then 'TYPES' when 'n' then 'SCHEMAS' end,");
  sql.push_back("  'FOR ROLE ' || pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(d.defaclrole)) ||");
  sql.push_back("  coalesce(' IN SCHEMA ' || pg_catalog.quote_ident(n.nspname), ''),");
  sql.push_back("  d.defaclacl,");
  sql.push_back("  case when d.defaclnamespace = 0 then pg_catalog.acldefault(case d.defaclobjtype");
  sql.push_back("   when 'S' then 's' else d.defaclobjtype end::\"char\", d.defaclrole) end");
  sql.push_back(" from pg_catalog.pg_default_acl d left join pg_catalog.pg_namespace n on n.oid = d.defaclnamespace");
  sql.push_back(")");
  sql.push_back("select o.cat, o.oid, o.schema_name, o.obj_name, o.column_name, o.kind_word, o.obj_text,");
  sql.push_back(" x.revoked, x.is_grantable,");
  sql.push_back(" case when x.grantee = 0 then 'PUBLIC'");
  sql.push_back("  else pg_catalog.quote_ident(pg_catalog.pg_get_userbyid(x.grantee)) end as grantee,");
  sql.push_back(" pg_catalog.string_agg(x.privilege_type, ', ' order by x.privilege_type) as privileges");
  sql.push_back("from objs o cross join lateral (");
  sql.push_back(" select false as revoked, g.* from (");
  sql.push_back("  select e.grantee, e.privilege_type, e.is_grantable from pg_catalog.aclexplode(o.acl) e");
  sql.push_back("  except select e.grantee, e.privilege_type, e.is_grantable from pg_catalog.aclexplode(o.defacl) e) g");
  sql.push_back(" union all");
  sql.push_back(" select true, r.* from (");
  sql.push_back("  select e.grantee, e.privilege_type, e.is_grantable from pg_catalog.aclexplode(o.defacl) e");
  sql.push_back("  except select e.grantee, e.privilege_type, e.is_grantable from pg_catalog.aclexplode(o.acl) e) r");
  sql.push_back(") x");
  sql.push_back("group by o.cat, o.oid, o.schema_name, o.obj_name, o.column_name, o.kind_word, o.obj_text,");
  sql.push_back(" x.revoked, x.is_grantable, x.grantee");

  TCustomObjs *objs = aRun.Collection();
  aRun.ForEachRow([&] {
    const std::string cat = aRun.fQ->FieldByName("CAT").AsString();
    const std::string schema = aRun.fQ->FieldByName("SCHEMA_NAME").AsString();
    const std::string key = schema + "." + aRun.fQ->FieldByName("OBJ_NAME").AsString();
    const std::string columnName = aRun.fQ->FieldByName("COLUMN_NAME").AsString();

    // The object the grant is on, as this extraction knows it; a grant on an object the
    // comparison does not hold is left alone.
    std::vector<TDbObj *> owners;
    if (cat == "r" || cat == "c") {
      TDbObj *relation = objs->Tbl.Find(key);
      if (relation == nullptr)
        relation = objs->Viw.Find(key);
      if (relation == nullptr)
        relation = objs->Gnr.Find(key);
      if (relation == nullptr)
        relation = objs->Ftb.Find(key);
      if (relation != nullptr) {
        owners.push_back(relation);
        if (cat == "c")
          if (TDbObj *column = relation->FindFieldObj(columnName))
            owners.push_back(column);
      }
    } else if (cat == "n") {
      if (TDbObj *sch = objs->Sch.Find(schema))
        owners.push_back(sch);
    } else if (cat == "f") {
      if (auto it = aRun.fRoutineByOid.find(aRun.fQ->FieldByName("OID").AsLargeInt()); it != aRun.fRoutineByOid.end())
        owners.push_back(it->second);
    } else if (cat == "T") {
      if (TDbObj *type = objs->Dmn.Find(key))
        owners.push_back(type);
    } else if (cat == "d" && !schema.empty()) {
      if (TDbObj *sch = objs->Sch.Find(schema))
        owners.push_back(sch);
    }
    if (owners.empty() && !(cat == "d" && schema.empty()))
      return;

    auto acl = std::make_unique<TPGAclData>(objs);
    acl->DefaultPrivileges = cat == "d";
    acl->ObjectKind = aRun.fQ->FieldByName("KIND_WORD").AsString();
    acl->ObjectText = aRun.fQ->FieldByName("OBJ_TEXT").AsString();
    if (cat == "c")
      acl->Columns = " (" + acl->QuoteIdent(columnName) + ")";
    acl->Privileges = aRun.fQ->FieldByName("PRIVILEGES").AsString();
    acl->Grantee = aRun.fQ->FieldByName("GRANTEE").AsString();
    acl->Grantable = aRun.fQ->FieldByName("IS_GRANTABLE").AsBoolean();
    acl->Revoked = aRun.fQ->FieldByName("REVOKED").AsBoolean();
    acl->GntObjName = acl->ObjectText;
    acl->User = acl->Grantee;
    acl->SetObjName(acl->Def());
    if (TDbObj *added = aRun.AddObj(std::move(acl)))
      for (TDbObj *owner : owners)
        objs->LinkDepend(added, owner, "");
  });
}

} // namespace vex
