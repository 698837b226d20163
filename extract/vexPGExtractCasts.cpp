// Casts made by users (not the built-in ones, not those of extensions or made with a type),
// read from the catalog under an empty search path, so that their types and functions come qualified.
// Each is linked to the routine it calls and to the user types it converts between.

#include "extract/vexPGExtractCasts.h"

#include "kinds/vexComp_Cst.h"
#include "extract/vexPGDatabaseExtract.h"

namespace vex {

void ExtractCasts(TPGDBExtract &aRun) {
  TCustomObjs *objs = aRun.Collection();
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select pg_catalog.format_type(c.castsource, null) as source,");
  sql.push_back("pg_catalog.format_type(c.casttarget, null) as target,");
  sql.push_back("sn.nspname as source_schema, st.typname as source_name,");
  sql.push_back("tn.nspname as target_schema, tt.typname as target_name,");
  sql.push_back("c.castmethod::text as method, c.castcontext::text as context, c.castfunc,");
  sql.push_back("case when c.castfunc <> 0 then c.castfunc::pg_catalog.regprocedure::text end as function,");
  sql.push_back("d.description");
  sql.push_back("from pg_catalog.pg_cast c");
  sql.push_back("join pg_catalog.pg_type st on st.oid = c.castsource");
  sql.push_back("join pg_catalog.pg_namespace sn on sn.oid = st.typnamespace");
  sql.push_back("join pg_catalog.pg_type tt on tt.oid = c.casttarget");
  sql.push_back("join pg_catalog.pg_namespace tn on tn.oid = tt.typnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = c.oid"
                " and d.classoid = 'pg_catalog.pg_cast'::pg_catalog.regclass");
  sql.push_back(std::string("where c.oid >= ") + kPGFirstUserOid);
  // A cast that is part of another object (a range type's cast to its multirange) comes
  // and goes with it.
  sql.push_back("and not exists (select 1 from pg_catalog.pg_depend i where i.classid = 'pg_catalog.pg_cast'::pg_catalog.regclass");
  sql.push_back("                and i.objid = c.oid and i.deptype = 'i')");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_cast", "c.oid");

  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto cast = std::make_unique<TCstData>(objs);
      cast->SetTypes(aRun.fQ->FieldByName("SOURCE").AsString(), aRun.fQ->FieldByName("TARGET").AsString());
      cast->SetDescription(aRun.fQ->FieldByName("DESCRIPTION").AsString());
      cast->Method = aRun.fQ->FieldByName("METHOD").AsString().front();
      cast->Context = aRun.fQ->FieldByName("CONTEXT").AsString().front();
      cast->Function = aRun.fQ->FieldByName("FUNCTION").AsString();
      TDbObj *routine = nullptr;
      if (auto it = aRun.fRoutineByOid.find(aRun.fQ->FieldByName("CASTFUNC").AsLargeInt()); it != aRun.fRoutineByOid.end())
        routine = it->second;
      TDbObj *source = objs->Dmn.Find(aRun.fQ->FieldByName("SOURCE_SCHEMA").AsString() + "." +
                                      aRun.fQ->FieldByName("SOURCE_NAME").AsString());
      TDbObj *target = objs->Dmn.Find(aRun.fQ->FieldByName("TARGET_SCHEMA").AsString() + "." +
                                      aRun.fQ->FieldByName("TARGET_NAME").AsString());
      if (TDbObj *added = aRun.AddLogged(std::move(cast)))
        for (TDbObj *used : {routine, source, target})
          objs->LinkCatalogDepend(added, used);
    });
  });
}

} // namespace vex
