// What each object needs, as the server records it in pg_depend: one query for the whole
// database (the way pg_dump reads its dependencies), whose rows name both ends of every
// dependency between user objects. The rule that holds a view's query stands for the view,
// a column default for its column, the index of a key for the key, a domain's constraint
// for the domain, a relation's row type for the relation, an array type for its element,
// and anything an extension brings for the extension. Both ends are found in the
// structure by kind, schema, table and name (routines by their catalog identifier) and
// linked as the server's dependencies; an end the structure does not hold (a system
// object, a kind that is not extracted) gives no link.

#include "extract/vexPGDatabaseExtract.h"

#include <string>
#include <unordered_map>

namespace vex {

namespace {

// The one-letter kind of a relation as the dependency query writes it: tables 'r', views
// 'v', sequences 'S', indexes 'i', composite types 'T'.
std::string RelationKind(const std::string &relkind) {
  return "case " + relkind +
         " when 'p' then 'r' when 'f' then 'r' when 'm' then 'v' when 'c' then 'T'"
         " when 'I' then 'i' else " + relkind + "::text end";
}

const char *const kSystemSchemas =
    "('information_schema', 'pg_catalog', 'pg_toast')";

// Each end of a dependency as (catalog, oid, sub-id) with its kind, schema, table and name.
std::string DependencyQuery() {
  const std::string firstUserOid = "16384"; // FirstNormalObjectId: what initdb made is below
  return "with obj as (\n"
         // Relations; the index of a key, unique or exclusion constraint is that constraint.
         "  select 'pg_class'::regclass as classid, c.oid as objid, 0 as objsubid,\n"
         "         case when k.oid is not null then 'C' else " + RelationKind("c.relkind") + " end as kind,\n"
         "         n.nspname as schema, coalesce(tc.relname, '') as tbl,\n"
         "         coalesce(k.conname, c.relname) as name\n"
         "    from pg_catalog.pg_class c\n"
         "    join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
         "    left join pg_catalog.pg_index i on i.indexrelid = c.oid\n"
         "    left join pg_catalog.pg_class tc on tc.oid = i.indrelid\n"
         "    left join pg_catalog.pg_constraint k on k.conindid = c.oid and k.conrelid = i.indrelid\n"
         "                                        and k.contype in ('p', 'u', 'x')\n"
         "   where c.oid >= " + firstUserOid + "\n"
         "  union all\n"
         "  select 'pg_class'::regclass, c.oid, a.attnum, 'a', n.nspname, c.relname, a.attname\n"
         "    from pg_catalog.pg_attribute a\n"
         "    join pg_catalog.pg_class c on c.oid = a.attrelid\n"
         "    join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
         "   where c.oid >= " + firstUserOid + " and a.attnum > 0 and not a.attisdropped\n"
         "  union all\n"
         "  select 'pg_attrdef'::regclass, d.oid, 0, 'a', n.nspname, c.relname, a.attname\n"
         "    from pg_catalog.pg_attrdef d\n"
         "    join pg_catalog.pg_class c on c.oid = d.adrelid\n"
         "    join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
         "    join pg_catalog.pg_attribute a on a.attrelid = d.adrelid and a.attnum = d.adnum\n"
         "  union all\n"
         "  select 'pg_type'::regclass, t.oid, 0, coalesce(" + RelationKind("rc.relkind") + ", 'T'),\n"
         "         n.nspname, '', coalesce(rc.relname, bt.typname)\n"
         "    from pg_catalog.pg_type t\n"
         "    left join pg_catalog.pg_type et on et.oid = t.typelem\n"
         "         and t.typsubscript = 'pg_catalog.array_subscript_handler'::pg_catalog.regproc\n"
         "    join pg_catalog.pg_type bt on bt.oid = coalesce(et.oid, t.oid)\n"
         "    join pg_catalog.pg_namespace n on n.oid = bt.typnamespace\n"
         "    left join pg_catalog.pg_class rc on rc.oid = bt.typrelid\n"
         "   where t.oid >= " + firstUserOid + "\n"
         "  union all\n"
         "  select 'pg_proc'::regclass, p.oid, 0, 'P', n.nspname, '', p.oid::text\n"
         "    from pg_catalog.pg_proc p join pg_catalog.pg_namespace n on n.oid = p.pronamespace\n"
         "   where p.oid >= " + firstUserOid + "\n"
         "  union all\n"
         "  select 'pg_constraint'::regclass, k.oid, 0, case when k.contypid <> 0 then 'T' else 'C' end,\n"
         "         n.nspname, coalesce(c.relname, ''), coalesce(t.typname, k.conname)\n"
         "    from pg_catalog.pg_constraint k\n"
         "    join pg_catalog.pg_namespace n on n.oid = k.connamespace\n"
         "    left join pg_catalog.pg_class c on c.oid = k.conrelid\n"
         "    left join pg_catalog.pg_type t on t.oid = k.contypid\n"
         "   where k.oid >= " + firstUserOid + "\n"
         "  union all\n"
         "  select 'pg_trigger'::regclass, g.oid, 0, 'G', n.nspname, c.relname, g.tgname\n"
         "    from pg_catalog.pg_trigger g\n"
         "    join pg_catalog.pg_class c on c.oid = g.tgrelid\n"
         "    join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
         "   where not g.tgisinternal\n"
         "  union all\n"
         "  select 'pg_rewrite'::regclass, r.oid, 0,\n"
         "         case when r.rulename = '_RETURN' then " + RelationKind("c.relkind") + " else 'R' end,\n"
         "         n.nspname, case when r.rulename = '_RETURN' then '' else c.relname end,\n"
         "         case when r.rulename = '_RETURN' then c.relname else r.rulename end\n"
         "    from pg_catalog.pg_rewrite r\n"
         "    join pg_catalog.pg_class c on c.oid = r.ev_class\n"
         "    join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
         "   where r.oid >= " + firstUserOid + "\n"
         "  union all\n"
         "  select 'pg_namespace'::regclass, n.oid, 0, 'N', '', '', n.nspname\n"
         "    from pg_catalog.pg_namespace n where n.oid >= " + firstUserOid + "\n"
         "  union all\n"
         "  select 'pg_extension'::regclass, x.oid, 0, 'E', '', '', x.extname\n"
         "    from pg_catalog.pg_extension x\n"
         "), member as (\n"
         "  select e.classid, e.objid, x.extname\n"
         "    from pg_catalog.pg_depend e\n"
         "    join pg_catalog.pg_extension x on x.oid = e.refobjid\n"
         "   where e.refclassid = 'pg_catalog.pg_extension'::pg_catalog.regclass and e.deptype = 'e'\n"
         ")\n"
         "select distinct u.kind, u.schema, u.tbl, u.name,\n"
         "       case when m.extname is not null then 'E' else r.kind end as ref_kind,\n"
         "       case when m.extname is not null then '' else r.schema end as ref_schema,\n"
         "       case when m.extname is not null then '' else r.tbl end as ref_tbl,\n"
         "       coalesce(m.extname, r.name) as ref_name\n"
         "  from pg_catalog.pg_depend d\n"
         "  join obj u on u.classid = d.classid and u.objid = d.objid and u.objsubid = d.objsubid\n"
         "  left join obj r on r.classid = d.refclassid and r.objid = d.refobjid\n"
         "                 and r.objsubid = d.refobjsubid\n"
         "  left join member m on m.classid = d.refclassid and m.objid = d.refobjid\n"
         "  left join member um on um.classid = d.classid and um.objid = d.objid\n"
         " where d.deptype in ('n', 'a') and d.objid >= " + firstUserOid +
         " and d.refobjid >= " + firstUserOid + "\n"
         "   and um.objid is null and (r.kind is not null or m.extname is not null)\n"
         "   and u.schema not in " + kSystemSchemas + "\n"
         // A sequence owned by a column is created before the table whose default uses it
         // and dropped with the column: the owner is no dependency of its creation.
         "   and not (u.kind = 'S' and d.deptype = 'a' and r.kind = 'a')";
}

// Where an object of the structure is found by the names the query gives.
std::string IdentityKey(const std::string &kind, const std::string &schema,
                        const std::string &table, const std::string &name) {
  return kind + '\x1f' + schema + '\x1f' + table + '\x1f' + name;
}

// The query's kind letter for an object of the structure; empty for kinds it does not name.
std::string KindLetter(const TDbObj &obj) {
  switch (obj.ObjType()) {
  case dboExtension: return "E";
  case dboMatView: return "v";
  case dboEnum:
  case dboRange: return "T";
  default: break;
  }
  switch (obj.ObjClass()) {
  case TDbObjClass::Tbl: return "r";
  case TDbObjClass::Viw: return "v";
  case TDbObjClass::Gnr: return "S";
  case TDbObjClass::Idx: return "i";
  case TDbObjClass::Ctr: return "C";
  case TDbObjClass::Trg: return "G";
  case TDbObjClass::Rul: return "R";
  case TDbObjClass::Dmn: return "T";
  case TDbObjClass::Sch: return "N";
  case TDbObjClass::Ext: return "E";
  default: return {};
  }
}

std::string TableOf(const TDbObj &obj) {
  return obj.Is(TDbObjClass::Trg) ? obj.GetOwnName() : obj.GetTblName();
}

} // namespace

void TPGDBExtract::LinkCatalogDependencies() {
  TCustomObjs &objs = *Collection();
  std::unordered_map<std::string, TDbObj *> byIdentity;
  for (TObjList *list : objs.AllLists())
    for (TDbObj *obj : *list) {
      const std::string kind = KindLetter(*obj);
      if (kind.empty())
        continue;
      const std::string schema = obj->Is(TDbObjClass::Sch) ? std::string() : obj->Schema();
      byIdentity.try_emplace(IdentityKey(kind, schema, TableOf(*obj), obj->ObjName()), obj);
    }

  auto find = [&](const std::string &kind, const std::string &schema, const std::string &table,
                  const std::string &name) -> TDbObj * {
    if (kind == "P") {
      auto it = fRoutineByOid.find(std::stoll(name));
      return it != fRoutineByOid.end() ? it->second : nullptr;
    }
    if (kind == "a") {
      for (const char *owner : {"r", "v"})
        if (auto it = byIdentity.find(IdentityKey(owner, schema, "", table)); it != byIdentity.end())
          return it->second->FindFieldObj(name);
      return nullptr;
    }
    auto it = byIdentity.find(IdentityKey(kind, schema, table, name));
    return it != byIdentity.end() ? it->second : nullptr;
  };

  auto q = NewQuery();
  q->SQL().push_back(DependencyQuery());
  q->Open();
  while (!q->Eof()) {
    TDbObj *user = find(q->FieldByName("KIND").AsString(), q->FieldByName("SCHEMA").AsString(),
                        q->FieldByName("TBL").AsString(), q->FieldByName("NAME").AsString());
    TDbObj *used = find(q->FieldByName("REF_KIND").AsString(), q->FieldByName("REF_SCHEMA").AsString(),
                        q->FieldByName("REF_TBL").AsString(), q->FieldByName("REF_NAME").AsString());
    // A column needs its own table without a link; an object never needs itself.
    if (user != nullptr && used != nullptr && user->GetOwnObj() != used &&
        used->GetOwnObj() != user)
      objs.LinkCatalogDepend(user, used);
    q->Next();
  }
  q->Close();
}

} // namespace vex
