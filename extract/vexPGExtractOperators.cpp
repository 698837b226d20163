// Conversions, operators and operator classes, read from the catalogs.

#include "extract/vexPGExtractOperators.h"

#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Opr.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace vex {

// ---------------------------------------------------------------------------------------
// Conversions

void ExtractConversions(TPGDBExtract &aRun) {
  // The query fQ is shared by the extraction steps, so its statement is cleared before this one is
  // built.
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select t.conname, s.nspname, t.condefault,");
  sql.push_back("t.conproc, d.description, p.proname as conproname,");
  sql.push_back("pg_encoding_to_char(t.conforencoding) as forencoding,");
  sql.push_back("pg_encoding_to_char(t.contoencoding) as toencoding");
  // Owner columns go between the select list and the from clause. AddOwnerJoin below adds the
  // matching join on the conversion's owner column, so both calls must stay in these places.
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_conversion t");
  sql.push_back("join pg_catalog.pg_namespace s on s.oid = t.connamespace");
  // Every conversion names a function, so this is an inner join. ConvFunc keeps only the
  // function's name, not its oid.
  sql.push_back("join pg_catalog.pg_proc p on p.oid = t.conproc");
  // pg_description is keyed by object oid and catalog oid together. Without the classoid
  // condition, a description of an object in another catalog with the same oid could be picked up.
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = t.oid and d.classoid = " +
                std::to_string(aRun.PGConversionOID));
  aRun.AddOwnerJoin(*aRun.fQ, "t.conowner");
  // This filter opens the where clause, so it must come before the extension filter, which is
  // appended to it.
  aRun.AddSystemSchemaFilter(*aRun.fQ, "s", "where");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_conversion", "t.oid");

  // The lambda runs once per result row, creating a new conversion object each time and handing it
  // to the collection.
  aRun.ForEachRow([&] {
    auto cnv = std::make_unique<TCnvData>(aRun.Collection());
    aRun.ReadIdentity(*cnv, {.Name = "CONNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION"});
    cnv->DefConv = aRun.fQ->FieldByName("CONDEFAULT").AsBoolean();
    cnv->ConvFunc = aRun.fQ->FieldByName("CONPRONAME").AsString();
    // pg_encoding_to_char turns the encoding numbers into encoding names, so the objects hold
    // names rather than internal numbers.
    cnv->ForSource = aRun.fQ->FieldByName("FORENCODING").AsString();
    cnv->ToDest = aRun.fQ->FieldByName("TOENCODING").AsString();
    aRun.AddObj(std::move(cnv));
  });
}

// ---------------------------------------------------------------------------------------
// Operators

void ExtractOperators(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select o.oprname, s.nspname, d.description, o.oprkind, o.oprcanhash,");
  sql.push_back("o.oprleft, o.oprright, o.oprresult, o.oprcode, o.oprrest, o.oprjoin,");
  sql.push_back("p1.proname as opr_code, p2.proname as opr_rest, p3.proname as opr_join,");
  sql.push_back("t1.typname as opr_left, t2.typname as opr_right, t3.typname as opr_result,");
  sql.push_back("o1.oprname as opr_com, o2.oprname as opr_negate");
  // MERGES belongs to an operator's definition as much as HASHES does.
  sql.push_back(", o.oprcanmerge");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_operator o");
  sql.push_back("join pg_catalog.pg_namespace s on s.oid = o.oprnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = o.oid and d.classoid = " +
                std::to_string(aRun.PGOperatorOID));
  // Left joins keep an operator whose function, estimator, operand type, commutator or negator is
  // zero (absent). No catalog row matches oid zero, so that name column comes back null instead of
  // the row being lost.
  sql.push_back("left join pg_catalog.pg_proc p1 on p1.oid = o.oprcode");
  sql.push_back("left join pg_catalog.pg_proc p2 on p2.oid = o.oprrest");
  sql.push_back("left join pg_catalog.pg_proc p3 on p3.oid = o.oprjoin");
  sql.push_back("left join pg_catalog.pg_type t1 on t1.oid = o.oprleft");
  sql.push_back("left join pg_catalog.pg_type t2 on t2.oid = o.oprright");
  sql.push_back("left join pg_catalog.pg_type t3 on t3.oid = o.oprresult");
  // Commutator and negator are stored by operator name only, without schema or operand types.
  sql.push_back("left join pg_catalog.pg_operator o1 on o1.oid = o.oprcom");
  sql.push_back("left join pg_catalog.pg_operator o2 on o2.oid = o.oprnegate");
  aRun.AddOwnerJoin(*aRun.fQ, "o.oprowner");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "s", "where");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_operator", "o.oid");

  aRun.ForEachRow([&] {
    auto opr = std::make_unique<TOprData>(aRun.Collection());
    aRun.ReadIdentity(*opr, {.Name = "OPRNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION"});
    opr->LeftArg = aRun.fQ->FieldByName("OPR_LEFT").AsString();
    opr->RightArg = aRun.fQ->FieldByName("OPR_RIGHT").AsString();
    opr->Commutator = aRun.fQ->FieldByName("OPR_COM").AsString();
    opr->Negator = aRun.fQ->FieldByName("OPR_NEGATE").AsString();
    opr->Proc = aRun.fQ->FieldByName("OPR_CODE").AsString();
    opr->Restrict = aRun.fQ->FieldByName("OPR_REST").AsString();
    opr->Join = aRun.fQ->FieldByName("OPR_JOIN").AsString();
    // HASHES and MERGES come from the two boolean catalog flags as they are.
    opr->Hashes = aRun.fQ->FieldByName("OPRCANHASH").AsBoolean();
    opr->Merges = aRun.fQ->FieldByName("OPRCANMERGE").AsBoolean();
    aRun.AddObj(std::move(opr));
  });
}

// ---------------------------------------------------------------------------------------
// Operator classes

namespace {

// Joins a member catalog's rows (alias o) to the operator class that holds them, through
// the class's own dependency records: the server files members under the class's family,
// not under the class. Classes in the system schemas and those of extensions
// (NOTEXTENSIONCLASS) are left out.
void AddMemberFilter(std::vector<std::string> &sql, const char *memberCatalog,
                     const std::string &notExtensionClass) {
  // objid alone is not unique across catalogs, so classid limits the match to rows of the given
  // member catalog. refclassid then picks the dependency on the class rather than the one on the
  // family.
  sql.push_back("join pg_catalog.pg_depend dep on dep.objid = o.oid");
  sql.push_back("     and dep.classid = 'pg_catalog." + std::string(memberCatalog) +
                "'::pg_catalog.regclass");
  sql.push_back("     and dep.refclassid = 'pg_catalog.pg_opclass'::pg_catalog.regclass");
  sql.push_back("join pg_catalog.pg_opclass c on c.oid = dep.refobjid");
  sql.push_back("join pg_catalog.pg_namespace s on s.oid = c.opcnamespace");
  // The schema test is on the class's namespace (alias c), not on the member's. For example, a
  // schema named pldbg_x fails the test on the next line because its first six characters are
  // 'pldbg_'.
  sql.push_back("where " + UserSchemaCondition("s"));
  sql.push_back("and left(s.nspname, 6)<>'pldbg_'");
  sql.push_back("and left(s.nspname, 8)<>'plpgsql_'");
  // The caller builds this condition once, against alias c, so both member statements leave out
  // the same classes.
  sql.push_back("and " + notExtensionClass);
}

// Empty items are dropped. For example, "a\x1f\x1fb" gives {"a", "b"}, and an empty text gives an
// empty list, as for a support function without arguments.
TStringList SplitList(const std::string &text, char separator) {
  TStringList items;
  std::string item;
  std::istringstream in(text);
  while (std::getline(in, item, separator))
    if (!item.empty())
      items.push_back(item);
  return items;
}

} // namespace

namespace {

// Links an operator class to the operators of this database that it holds.
void LinkOperatorsOf(TPGDBExtract &aRun, TOpcData &aOpc) {
  // Operators of this database that the class holds: dropping one drops the class first,
  // creating the class creates them first.
  TCustomObjs *objs = aRun.Collection();
  // Each entry is looked up by a key like the collection's operator keys. For example, = on int4
  // and int4 in a class of schema public gives "public.= (int4, int4)". A missing operand is
  // written NONE. The schema used is the class's own.
  for (const auto &entry : aOpc.Opr) {
    const std::string key = aOpc.Schema() + "." + entry->ObjName + " (" +
                            (entry->lArg.empty() ? "NONE" : entry->lArg) + ", " +
                            (entry->rArg.empty() ? "NONE" : entry->rArg) + ")";
    // Operators not in the collection give no match and no link. The class is the dependent side
    // of the link.
    if (TDbObj *op = objs->Opr.Find(key))
      objs->LinkDepend(&aOpc, op, "");
  }
}

} // namespace

void ExtractOperatorClasses(TPGDBExtract &aRun) {
  // Members are read once for all classes, not with two statements per class.
  struct TOprRow {
    std::int32_t Number;
    std::string Name, Left, Right;
  };
  struct TFncRow {
    std::int32_t Number;
    std::string Name;
    TStringList Params;
  };
  // Both maps are keyed by the class oid (dep.refobjid). The class loop below takes its members
  // from here.
  std::unordered_map<std::int64_t, std::vector<TOprRow>> oprRows;
  std::unordered_map<std::int64_t, std::vector<TFncRow>> fncRows;

  const std::string notExtensionClass = aRun.PGNotExtensionMember("pg_opclass", "c.oid");
  // A query of its own for the member statements, so fQ stays free for the class statement that
  // follows.
  auto members = aRun.NewQuery();
  auto &msql = members->SQL();
  // amopstrategy becomes the entry's number. The operator's name and operand type names are read
  // in place of its oid.
  msql.push_back("select dep.refobjid as opc_oid, o.amopstrategy, o.amopopr, op.oprname,");
  msql.push_back("t1.typname as opr_left, t2.typname as opr_right");
  msql.push_back("from pg_catalog.pg_amop o");
  msql.push_back("left join pg_catalog.pg_operator op on op.oid = o.amopopr");
  msql.push_back("left join pg_catalog.pg_type t1 on t1.oid = op.oprleft");
  msql.push_back("left join pg_catalog.pg_type t2 on t2.oid = op.oprright");
  AddMemberFilter(msql, "pg_amop", notExtensionClass);
  // Rows come sorted by class and strategy, so each class's vector, and so its entries, is in
  // strategy order.
  msql.push_back("order by dep.refobjid, o.amopstrategy");
  members->Open();
  while (!members->Eof()) {
    // operator[] creates the class's vector on its first row. The row's fields are copied into a
    // TOprRow.
    oprRows[members->FieldByName("OPC_OID").AsLargeInt()].push_back(
        {members->FieldByName("AMOPSTRATEGY").AsInteger(), members->FieldByName("OPRNAME").AsString(),
         members->FieldByName("OPR_LEFT").AsString(), members->FieldByName("OPR_RIGHT").AsString()});
    members->Next();
  }
  members->Close();

  // A support function is named with all its argument types, whether or not its
  // arguments have names: without them the class would name a function that is not there.
  msql.clear();
  msql.push_back("select dep.refobjid as opc_oid, o.amprocnum, o.amproc, p.proname,");
  // format_type renders each argument type in argument order. The names are joined with chr(31)
  // because names such as "double precision" contain spaces. A function without arguments gives an
  // empty string.
  msql.push_back("array_to_string(array(select pg_catalog.format_type(a.t, null)");
  msql.push_back("  from unnest(p.proargtypes) with ordinality as a(t, n) order by a.n), chr(31))");
  msql.push_back("  as argtypes");
  msql.push_back("from pg_catalog.pg_amproc o");
  // A left join keeps a support function whose pg_proc row is not found, with a null name.
  msql.push_back("left join pg_catalog.pg_proc p on p.oid = o.amproc");
  AddMemberFilter(msql, "pg_amproc", notExtensionClass);
  // Sorted by class and support number, so entries are added in support-number order.
  msql.push_back("order by dep.refobjid, o.amprocnum");
  members->Open();
  while (!members->Eof()) {
    fncRows[members->FieldByName("OPC_OID").AsLargeInt()].push_back(
        {members->FieldByName("AMPROCNUM").AsInteger(), members->FieldByName("PRONAME").AsString(),
         SplitList(members->FieldByName("ARGTYPES").AsString(), '\x1f')});
    members->Next();
  }
  members->Close();

  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select o.oid, o.opcname, s.nspname, d.description,");
  sql.push_back("o.opcmethod opcmethod,");
  sql.push_back("am.amname,");
  sql.push_back("o.opcintype, o.opckeytype, t1.typname as opc_intype, t2.typname as opc_keytype,");
  sql.push_back("o.opcdefault, fn.nspname as family_schema, f.opfname as family");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_opclass o");
  sql.push_back("join pg_catalog.pg_namespace s on s.oid = o.opcnamespace");
  sql.push_back("join pg_catalog.pg_am am on am.oid = o.opcmethod");
  // Every class belongs to a family. The family's own schema is read, because it may differ from
  // the class's.
  sql.push_back("join pg_catalog.pg_opfamily f on f.oid = o.opcfamily");
  sql.push_back("join pg_catalog.pg_namespace fn on fn.oid = f.opfnamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = o.oid and d.classoid = " +
                std::to_string(aRun.PGOpClassOID));
  sql.push_back("left join pg_catalog.pg_type t1 on t1.oid = o.opcintype");
  sql.push_back("left join pg_catalog.pg_type t2 on t2.oid = o.opckeytype");
  aRun.AddOwnerJoin(*aRun.fQ, "o.opcowner");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "s", "where");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_opclass", "o.oid");

  aRun.ForEachRow([&] {
    auto opc = std::make_unique<TOpcData>(aRun.Collection());
    aRun.ReadIdentity(*opc, {.Name = "OPCNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION"});
    opc->DefOpClass = aRun.fQ->FieldByName("OPCDEFAULT").AsBoolean();
    opc->IdxMethod = aRun.fQ->FieldByName("AMNAME").AsString();
    opc->ForType = aRun.fQ->FieldByName("OPC_INTYPE").AsString();
    opc->Storage = aRun.fQ->FieldByName("OPC_KEYTYPE").AsString();
    opc->FamilySchema = aRun.fQ->FieldByName("FAMILY_SCHEMA").AsString();
    opc->Family = aRun.fQ->FieldByName("FAMILY").AsString();

    // The class oid is the key into the member maps filled above.
    const std::int64_t oid = aRun.fQ->FieldByName("OID").AsLargeInt();
    // operator[] gives an empty vector to a class that has no operator members, so such a class
    // gets no entries.
    for (const TOprRow &row : oprRows[oid]) {
      TOpcOprData *entry = opc->AddOpr();
      entry->Number = row.Number;
      entry->ObjName = row.Name;
      entry->lArg = row.Left;
      entry->rArg = row.Right;
    }
    // Not const, so the parameter lists can be moved out. Each class oid appears in one row only,
    // so nothing reads them afterwards.
    for (TFncRow &row : fncRows[oid]) {
      TOpcFncData *entry = opc->AddFnc();
      entry->Number = row.Number;
      entry->ObjName = row.Name;
      entry->Params = std::move(row.Params);
    }

    // opc has been moved into the collection, so the link uses the object AddObj returns. When
    // nothing was added, nothing is linked. The cast holds because the object was created as a
    // TOpcData.
    if (TDbObj *added = aRun.AddObj(std::move(opc)))
      LinkOperatorsOf(aRun, static_cast<TOpcData &>(*added));
  });
}

} // namespace vex
