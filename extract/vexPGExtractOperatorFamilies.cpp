// Operator families with their loose members (the operators and support functions that no
// class of the family holds), read in one query under an empty search path, so that types,
// operators and functions come qualified. Each family is linked to the operators and
// routines its members name, and each operator class read before to its family.

#include "extract/vexPGExtractOperatorFamilies.h"

#include "kinds/vexComp_Opf.h"
#include "kinds/vexComp_Opr.h"
#include "extract/vexPGDatabaseExtract.h"

namespace vex {

namespace {

// A member of a family that none of its classes holds (a class's own members depend on the
// class, not on the family).
std::string LooseMember(const char *catalog, const char *alias) {
  return std::string("not exists (select 1 from pg_catalog.pg_depend dep where dep.classid = 'pg_catalog.") + catalog +
         "'::pg_catalog.regclass and dep.objid = " + alias +
         ".oid and dep.refclassid = 'pg_catalog.pg_opclass'::pg_catalog.regclass)";
}

} // namespace

void ExtractOperatorFamilies(TPGDBExtract &aRun) {
  TCustomObjs *objs = aRun.Collection();
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  // Each member is one line of fields: kind, number, the two types, the operator's name (or
  // the function), an ordering operator's sort family, and what it is linked by: the
  // operator's key in this structure or the function's oid.
  sql.push_back("select f.opfname, n.nspname, am.amname, d.description,");
  sql.push_back(" (select pg_catalog.string_agg(m.line, chr(30) order by m.line) from (");
  sql.push_back("   select pg_catalog.concat_ws(chr(31), 'o', o.amopstrategy,");
  sql.push_back("     pg_catalog.format_type(o.amoplefttype, null), pg_catalog.format_type(o.amoprighttype, null),");
  sql.push_back("     case when opn.nspname = 'pg_catalog' then op.oprname");
  sql.push_back("          else pg_catalog.quote_ident(opn.nspname) || '.' || op.oprname end,");
  sql.push_back("     coalesce(pg_catalog.quote_ident(sfn.nspname) || '.' || pg_catalog.quote_ident(sf.opfname), ''),");
  sql.push_back("     opn.nspname || '.' || op.oprname || ' (' || coalesce(lt.typname, 'NONE') || ', '");
  sql.push_back("       || coalesce(rt.typname, 'NONE') || ')') as line");
  sql.push_back("   from pg_catalog.pg_amop o");
  sql.push_back("   join pg_catalog.pg_operator op on op.oid = o.amopopr");
  sql.push_back("   join pg_catalog.pg_namespace opn on opn.oid = op.oprnamespace");
  sql.push_back("   left join pg_catalog.pg_type lt on lt.oid = op.oprleft");
  sql.push_back("   left join pg_catalog.pg_type rt on rt.oid = op.oprright");
  sql.push_back("   left join pg_catalog.pg_opfamily sf on sf.oid = o.amopsortfamily and o.amoppurpose = 'o'");
  sql.push_back("   left join pg_catalog.pg_namespace sfn on sfn.oid = sf.opfnamespace");
  sql.push_back("   where o.amopfamily = f.oid and " + LooseMember("pg_amop", "o"));
  sql.push_back("   union all");
  sql.push_back("   select pg_catalog.concat_ws(chr(31), 'f', p.amprocnum,");
  sql.push_back("     pg_catalog.format_type(p.amproclefttype, null), pg_catalog.format_type(p.amprocrighttype, null),");
  sql.push_back("     p.amproc::pg_catalog.regprocedure::text, '', p.amproc::pg_catalog.oid::text)");
  sql.push_back("   from pg_catalog.pg_amproc p");
  sql.push_back("   where p.amprocfamily = f.oid and " + LooseMember("pg_amproc", "p"));
  sql.push_back(" ) m) as members");
  sql.push_back("from pg_catalog.pg_opfamily f");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = f.opfnamespace");
  sql.push_back("join pg_catalog.pg_am am on am.oid = f.opfmethod");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = f.oid"
                " and d.classoid = 'pg_catalog.pg_opfamily'::pg_catalog.regclass");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "where");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_opfamily", "f.oid");

  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto family = std::make_unique<TOpfData>(objs);
      aRun.ReadIdentity(*family, {.Name = "OPFNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION",
                                  .OwnerJoined = false});
      family->IdxMethod = aRun.fQ->FieldByName("AMNAME").AsString();
      std::vector<TDbObj *> used;
      for (const std::string &line : PGSplitList(aRun.fQ->FieldByName("MEMBERS").AsString(), '\x1e')) {
        const std::vector<std::string> fields = PGSplitList(line, '\x1f');
        if (fields.size() < 7)
          continue;
        TOpfMember member;
        member.Function = fields[0] == "f";
        member.Number = std::stoi(fields[1]);
        member.Left = fields[2];
        member.Right = fields[3];
        member.Name = fields[4];
        member.SortFamily = fields[5];
        family->Members.push_back(member);
        if (!member.Function)
          used.push_back(objs->Opr.Find(fields[6]));
        else if (auto it = aRun.fRoutineByOid.find(std::stoll(fields[6])); it != aRun.fRoutineByOid.end())
          used.push_back(it->second);
      }
      if (TDbObj *added = aRun.AddLogged(std::move(family)))
        for (TDbObj *obj : used)
          objs->LinkCatalogDepend(added, obj);
    });
  });

  for (TDbObj *obj : objs->Opc) {
    const auto &opClass = static_cast<const TOpcData &>(*obj);
    if (!opClass.Family.empty())
      objs->LinkCatalogDepend(obj, objs->Opf.Find(opClass.FamilySchema + "." + opClass.Family + "(" +
                                                   opClass.IdxMethod + ")"));
  }
}

} // namespace vex
