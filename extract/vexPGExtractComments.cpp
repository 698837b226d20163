// Comments on the kinds whose own catalog query does not read them: sequences, indexes,
// constraints, triggers, types and routines (aggregates among them), and columns of
// views. One query reads them all; each is given to the object of this run it belongs to,
// unless that object has its comment already.

#include "extract/vexPGExtractComments.h"

#include "kinds/vexComp_Tbl.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

#include <optional>
#include <unordered_map>

namespace vex {

// Looks up objects in the collection lists and fRoutineByOid, so it is only of use once the other
// extraction steps have filled them; a row whose object is not found sets nothing.
void ReadComments(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select d.description, d.objoid, x.kind, x.nspname, x.tblname, x.objname");
  sql.push_back("from pg_catalog.pg_description d");
  // Each branch of the lateral subquery tests d.classoid, so a description matches at most one
  // branch; one on another catalog, or whose object row is gone, yields no row at all and is
  // dropped by the cross join.
  sql.push_back("cross join lateral (");
  // Relations: sequences and indexes (an index under its table), and columns.
  sql.push_back(" select case when d.objsubid <> 0 then 'column' when c.relkind = 'i' then 'index'");
  sql.push_back("  else 'relation' end as kind, n.nspname,");
  // tc is only found for an index, giving its table; for any other relation tblname is the
  // relation's own name, which a column row uses as its table.
  sql.push_back("  coalesce(tc.relname, c.relname) as tblname,");
  sql.push_back("  case when d.objsubid <> 0 then a.attname else c.relname end as objname");
  sql.push_back(" from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back(" left join pg_catalog.pg_index i on i.indexrelid = c.oid");
  sql.push_back(" left join pg_catalog.pg_class tc on tc.oid = i.indrelid");
  sql.push_back(" left join pg_catalog.pg_attribute a on a.attrelid = c.oid and a.attnum = d.objsubid");
  sql.push_back(" where d.classoid = 'pg_catalog.pg_class'::pg_catalog.regclass and c.oid = d.objoid");
  sql.push_back(" union all");
  sql.push_back(" select 'constraint', n.nspname, c.relname, k.conname");
  sql.push_back(" from pg_catalog.pg_constraint k join pg_catalog.pg_class c on c.oid = k.conrelid");
  sql.push_back(" join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back(" where d.classoid = 'pg_catalog.pg_constraint'::pg_catalog.regclass and k.oid = d.objoid");
  sql.push_back(" union all");
  sql.push_back(" select 'trigger', n.nspname, c.relname, t.tgname");
  sql.push_back(" from pg_catalog.pg_trigger t join pg_catalog.pg_class c on c.oid = t.tgrelid");
  sql.push_back(" join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back(" where d.classoid = 'pg_catalog.pg_trigger'::pg_catalog.regclass and t.oid = d.objoid");
  sql.push_back(" union all");
  sql.push_back(" select 'type', n.nspname, '', t.typname");
  sql.push_back(" from pg_catalog.pg_type t join pg_catalog.pg_namespace n on n.oid = t.typnamespace");
  sql.push_back(" where d.classoid = 'pg_catalog.pg_type'::pg_catalog.regclass and t.oid = d.objoid");
  sql.push_back(" union all");
  // Routines carry no names here: overloads share one, so the row is matched by objoid alone.
  sql.push_back(" select 'routine', '', '', ''");
  sql.push_back(" where d.classoid = 'pg_catalog.pg_proc'::pg_catalog.regclass");
  sql.push_back(") x");
  // The filter is on the commented object's oid, so built-in objects' comments are not read.
  sql.push_back(std::string("where d.objoid >= ") + kPGFirstUserOid);

  TCustomObjs &objs = *aRun.Collection();
  // A constraint whose name the server generated is listed under its definition: found by
  // that name through this map, made when the first such comment comes.
  std::optional<std::unordered_map<std::string, TDbObj *>> generatedNames;
  auto findConstraint = [&](const std::string &key) -> TDbObj * {
    if (TDbObj *named = objs.Ctr.Find(key))
      return named;
    // Built on the first lookup that misses by name and then reused by every later row.
    if (!generatedNames) {
      generatedNames.emplace();
      // Only constraints with no name of their own but a system name go in; where two give one
      // key, emplace keeps the first.
      for (TDbObj *ctr : objs.Ctr)
        if (ctr->ObjName().empty() && !ctr->GetSysName().empty())
          generatedNames->emplace(SchemaQualify(ctr->Schema(), SchemaQualify(ctr->GetTblName(), ctr->GetSysName())), ctr);
    }
    const auto it = generatedNames->find(key);
    return it != generatedNames->end() ? it->second : nullptr;
  };
  aRun.ForEachRow([&] {
    const std::string kind = aRun.fQ->FieldByName("KIND").AsString();
    const std::string schema = aRun.fQ->FieldByName("NSPNAME").AsString();
    const std::string table = aRun.fQ->FieldByName("TBLNAME").AsString();
    const std::string name = aRun.fQ->FieldByName("OBJNAME").AsString();
    TDbObj *obj = nullptr;
    if (kind == "relation") {
      // Only the Gnr list is searched for this kind; a relation row not held there gives no
      // object.
      obj = objs.Gnr.Find(schema + "." + name);
    } else if (kind == "index") {
      obj = objs.Idx.Find(schema + "." + table + "." + name);
    } else if (kind == "column") {
      // A view of that name is tried first; the table is tried only when no view matches.
      if (TDbObj *view = objs.Viw.Find(schema + "." + table))
        obj = view->FindFieldObj(name);
      else if (TDbObj *tbl = objs.Tbl.Find(schema + "." + table))
        obj = tbl->FindFieldObj(name);
    } else if (kind == "constraint") {
      obj = findConstraint(schema + "." + table + "." + name);
    } else if (kind == "trigger") {
      obj = objs.Trg.Find(schema + "." + table + "." + name);
    } else if (kind == "type") {
      obj = objs.Dmn.Find(schema + "." + name);
    } else if (kind == "routine") {
      if (auto it = aRun.fRoutineByOid.find(aRun.fQ->FieldByName("OBJOID").AsLargeInt()); it != aRun.fRoutineByOid.end())
        obj = it->second;
    }
    // A description already set, such as one the object's own query read, is kept, and later rows
    // for the same object do not overwrite it.
    if (obj != nullptr && obj->Description().empty())
      obj->SetDescription(PGLineBreaksToCRLF(aRun.fQ->FieldByName("DESCRIPTION").AsString()));
  });
}

} // namespace vex
