// Functions, procedures and triggers, read from the catalogs.
//
// Parameters, result types and trigger headers come from the catalog rows themselves, so
// no routine or trigger definition has to be parsed. Each trigger is linked to the routine
// it calls: dropping the routine then drops the trigger first, and creating the trigger
// creates the routine first.

#include "extract/vexPGExtractRoutines.h"

#include "kinds/vexComp_Prc.h"
#include "kinds/vexComp_Trg.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"
#include "schema/vexTextHelpers.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vex {

namespace {

// One parameter (or RETURNS TABLE column) of a routine.
struct TPGParamRow {
  std::string Name;
  char Mode = 'i'; // i, o, b (inout), v (variadic), t (table column)
  std::string DataType;
  std::string TypeSchema;
  std::string TypeName;
  std::string Default;
};

TParamInOutType InOutOf(char mode) {
  switch (mode) {
  case 'o': return ioOut;
  case 'b': return ioInout;
  case 'v': return ioVariadic;
  default: return ioUnknown; // IN is the default mode and is not written
  }
}

// Trigger type bits of pg_trigger.tgtype.
constexpr int kTgRow = 1, kTgBefore = 2, kTgInsert = 4, kTgDelete = 8, kTgUpdate = 16,
              kTgTruncate = 32, kTgInstead = 64;

// What follows the FOR EACH clause of a trigger definition: the WHEN condition, if any,
// and the EXECUTE part.
std::string TriggerAction(const std::string &definition) {
  for (const char *clause : {" FOR EACH ROW ", " FOR EACH STATEMENT "}) {
    const auto pos = definition.find(clause);
    if (pos != std::string::npos)
      return TrimControls(definition.substr(pos + std::string(clause).size()));
  }
  return {};
}

// Adds the parameters ROWS to APRC; the columns of a RETURNS TABLE become its results.
void AddParameters(TCustomObjs *objs, TPrcData &aPrc, const std::vector<TPGParamRow> &rows) {
  for (const TPGParamRow &row : rows) {
    auto fld = std::make_unique<TFldData>(objs);
    fld->SetObjName(row.Name);
    fld->InOut = InOutOf(row.Mode);
    fld->FDefValue = row.Default;
    PGApplyTypeMapping(*fld, row.DataType, 0, 0, 0, row.TypeSchema, row.TypeName);
    if (row.Mode == 't') {
      aPrc.ReturnsTable = true;
      aPrc.AddReturn(std::move(fld));
    } else {
      aPrc.AddParam(std::move(fld));
    }
  }
}

// The SET clauses of a routine definition as the server writes it (one " SET name TO
// value" line each, before the body), each on a line of its own.
std::string SetClausesOf(const std::string &definition) {
  std::string clauses;
  for (const std::string &line : SplitLines(definition)) {
    if (line.rfind("AS ", 0) == 0 || line.rfind("BEGIN ATOMIC", 0) == 0)
      break;
    if (line.rfind(" SET ", 0) == 0)
      clauses += "\r\n" + line.substr(1);
  }
  return clauses;
}

} // namespace

bool TPGDBExtract::CatalogHasColumn(const std::string &table, const std::string &column) {
  auto q = NewQuery();
  q->SQL().push_back("select count(*) as n from pg_catalog.pg_attribute a");
  q->SQL().push_back("join pg_catalog.pg_class c on c.oid = a.attrelid");
  q->SQL().push_back("join pg_catalog.pg_namespace ns on ns.oid = c.relnamespace");
  q->SQL().push_back("where ns.nspname = 'pg_catalog' and c.relname = :TBL and a.attname = :COL");
  q->ParamByName("TBL").SetAsString(table);
  q->ParamByName("COL").SetAsString(column);
  q->Open();
  const bool found = !q->Eof() && q->FieldByName("N").AsInteger() > 0;
  q->Close();
  return found;
}

// ---------------------------------------------------------------------------------------
// Functions and procedures

void ExtractFunctions(TPGDBExtract &aRun) {
  aRun.fRoutineByOid.clear();
  // Aggregates and window functions have no definition of their own to write; before
  // prokind existed the same was told by proisagg and proiswindow.
  const bool hasProKind = aRun.CatalogHasColumn("pg_proc", "prokind");
  const std::string kindFilter = hasProKind ? "and p.prokind in ('f', 'p')"
                                            : "and not p.proisagg and not p.proiswindow";

  // Every parameter of every routine in one round trip, by routine.
  std::unordered_map<std::int64_t, std::vector<TPGParamRow>> paramsByRoutine;
  {
    auto q = aRun.NewQuery();
    auto &sql = q->SQL();
    sql.push_back("select p.oid, a.ord, pg_catalog.format_type(a.typ, null) as data_type,");
    sql.push_back(aRun.IsPgProArgModes ? "coalesce(p.proargmodes[a.ord], 'i') as argmode,"
                                       : "cast('i' as text) as argmode,");
    sql.push_back("coalesce(p.proargnames[a.ord], '') as argname,");
    sql.push_back("pg_catalog.pg_get_function_arg_default(p.oid, cast(a.ord as integer)) as argdefault,");
    sql.push_back("tn.nspname as type_schema, tt.typname as type_name");
    sql.push_back("from pg_catalog.pg_proc p");
    sql.push_back("join pg_catalog.pg_namespace ns on ns.oid = p.pronamespace");
    sql.push_back("join pg_catalog.pg_language l on l.oid = p.prolang and l.lanname not in ('internal')");
    sql.push_back(std::string("cross join lateral unnest(") +
                  (aRun.IsPgProArgModes ? "coalesce(p.proallargtypes, cast(p.proargtypes as oid[]))"
                                        : "cast(p.proargtypes as oid[])") +
                  ") with ordinality as a(typ, ord)");
    sql.push_back("join pg_catalog.pg_type t on t.oid = a.typ");
    sql.push_back("join pg_catalog.pg_type tt on tt.oid = case when t.typlen = -1 and t.typelem <> 0"
                  " then t.typelem else t.oid end");
    sql.push_back("join pg_catalog.pg_namespace tn on tn.oid = tt.typnamespace");
    aRun.AddSystemSchemaFilter(*q, "ns", "where");
    sql.push_back(kindFilter);
    aRun.PGAddExtensionMemberFilter(*q, "pg_proc", "p.oid");
    sql.push_back("order by p.oid, a.ord");
    q->Open();
    while (!q->Eof()) {
      TPGParamRow row;
      row.Name = q->FieldByName("ARGNAME").AsString();
      const std::string mode = q->FieldByName("ARGMODE").AsString();
      row.Mode = mode.empty() ? 'i' : mode[0];
      row.DataType = q->FieldByName("DATA_TYPE").AsString();
      row.Default = q->FieldByName("ARGDEFAULT").AsString();
      std::tie(row.TypeSchema, row.TypeName) = aRun.UserTypeOf(*q, "TYPE_SCHEMA", "TYPE_NAME");
      paramsByRoutine[q->FieldByName("OID").AsLargeInt()].push_back(std::move(row));
      q->Next();
    }
    q->Close();
  }

  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select p.oid, p.proname, p.prosrc, ns.nspname, l.lanname, p.provolatile,");
  sql.push_back("p.proisstrict, p.pronargs, p.proretset, p.probin,");
  sql.push_back("p.prorettype, p.prosecdef,");
  // Options left at their defaults are not written, as the server's own definition does.
  sql.push_back("case when p.proleakproof then ' LEAKPROOF' else '' end ||");
  sql.push_back(" case p.proparallel when 's' then ' PARALLEL SAFE' when 'r' then ' PARALLEL RESTRICTED' else '' end ||");
  sql.push_back(" case when p.procost <> case when l.lanname in ('c', 'internal') then 1 else 100 end");
  sql.push_back("  then ' COST ' || p.procost else '' end ||");
  sql.push_back(" case when p.proretset and p.prorows <> 0 and p.prorows <> 1000 then ' ROWS ' || p.prorows");
  sql.push_back("  else '' end as routine_options,");
  sql.push_back(hasProKind ? "p.prokind," : "cast('f' as text) as prokind,");
  sql.push_back("pg_catalog.format_type(p.prorettype, null) as ret_type,");
  sql.push_back("rn.nspname as ret_schema, rt.typname as ret_name,");
  sql.push_back("array_to_string(p.proargnames, cast(' ' as text)) as argnames,");
  if (aRun.IsPgProArgModes)
    sql.push_back("array_to_string(p.proargmodes, cast(' ' as text)) as argmodes,");
  sql.push_back("p.proargtypes as argtypes, pg_catalog.pg_get_functiondef(p.oid) as func_defn");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_proc p");
  sql.push_back("join pg_catalog.pg_namespace ns on ns.oid = p.pronamespace");
  sql.push_back("join pg_catalog.pg_language l on l.oid = p.prolang and l.lanname not in ('internal')");
  sql.push_back("join pg_catalog.pg_type t0 on t0.oid = p.prorettype");
  sql.push_back("join pg_catalog.pg_type rt on rt.oid = case when t0.typlen = -1 and t0.typelem <> 0"
                " then t0.typelem else t0.oid end");
  sql.push_back("join pg_catalog.pg_namespace rn on rn.oid = rt.typnamespace");
  aRun.AddOwnerJoin(*aRun.fQ, "p.proowner");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "ns", "where");
  sql.push_back(kindFilter);
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_proc", "p.oid");

  aRun.ForEachRow(
      [&] {
        auto prc = std::make_unique<TPrcData>(aRun.Collection());
        const std::int64_t oid = aRun.fQ->FieldByName("OID").AsLargeInt();
        prc->Func = aRun.fQ->FieldByName("PROKIND").AsString() != "p";
        aRun.ReadIdentity(*prc, {.Name = "PRONAME", .Schema = "NSPNAME"});
        prc->Language = aRun.fQ->FieldByName("LANNAME").AsString();

        // The body exactly as stored: its blanks and line ends are part of what the server
        // keeps, and a string literal that spans lines has them in its value.
        const std::string source = aRun.fQ->FieldByName("PROSRC").AsString();
        std::string objFile = aRun.fQ->FieldByName("PROBIN").AsString();
        if (objFile == "-")
          objFile.clear();
        if (objFile.empty()) {
          prc->SetBody(source);
        } else {
          // A routine in a loadable library: its source is the symbol within that library.
          prc->ObjFile = objFile;
          prc->LinkSymbol = source;
        }
        prc->SetExtractedText(TrimControls(aRun.fQ->FieldByName("FUNC_DEFN").AsString()));

        const std::string volatility = aRun.fQ->FieldByName("PROVOLATILE").AsString();
        prc->Volatile = volatility == "i" ? "IMMUTABLE" : volatility == "s" ? "STABLE" : "";
        prc->ProcStrict = aRun.fQ->FieldByName("PROISSTRICT").AsBoolean();
        prc->RetSetOf = aRun.fQ->FieldByName("PRORETSET").AsBoolean();
        prc->SecurityDefiner = aRun.fQ->FieldByName("PROSECDEF").AsBoolean();
        prc->RoutineOptions = aRun.fQ->FieldByName("ROUTINE_OPTIONS").AsString();
        prc->SetClauses = SetClausesOf(prc->ExtractedText());

        if (auto it = paramsByRoutine.find(oid); it != paramsByRoutine.end())
          AddParameters(aRun.Collection(), *prc, it->second);
        if (prc->Func && !prc->ReturnsTable) {
          auto ret = std::make_unique<TFldData>(aRun.Collection());
          auto [retSchema, retName] = aRun.UserTypeOf(*aRun.fQ, "RET_SCHEMA", "RET_NAME");
          PGApplyTypeMapping(*ret, aRun.fQ->FieldByName("RET_TYPE").AsString(), 0, 0, 0, retSchema, retName);
          prc->AddReturn(std::move(ret));
        }

        if (TDbObj *added = aRun.AddLogged(std::move(prc)))
          aRun.fRoutineByOid[oid] = added;
      },
      TPGDBExtract::TRowLoop::StopOnRequest);
}

// ---------------------------------------------------------------------------------------
// Triggers

void ExtractTriggers(TPGDBExtract &aRun) {
  const bool hasTransitionTables = aRun.CatalogHasColumn("pg_trigger", "tgnewtable");

  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select t.tgname, t.tgtype, tb.relname,");
  sql.push_back("pg_catalog.pg_get_triggerdef(t.oid) as trg_defn,");
  sql.push_back("ns.nspname as schname, t.tgfoid,");
  sql.push_back("t.tgconstraint <> 0 as is_constraint, t.tgdeferrable, t.tginitdeferred,");
  sql.push_back("(select pg_catalog.quote_ident(fn.nspname) || '.' || pg_catalog.quote_ident(fc.relname)");
  sql.push_back("   from pg_catalog.pg_class fc join pg_catalog.pg_namespace fn on fn.oid = fc.relnamespace");
  sql.push_back("  where fc.oid = t.tgconstrrelid) as constraint_from,");
  sql.push_back("(select pg_catalog.string_agg(pg_catalog.quote_ident(a.attname), ', ' order by k.ord)");
  sql.push_back("   from unnest(t.tgattr) with ordinality as k(attnum, ord)");
  sql.push_back("   join pg_catalog.pg_attribute a on a.attrelid = t.tgrelid and a.attnum = k.attnum)"
                " as update_of");
  sql.push_back(hasTransitionTables ? ", t.tgoldtable, t.tgnewtable"
                                    : ", cast(null as name) as tgoldtable, cast(null as name) as tgnewtable");
  sql.push_back("from pg_catalog.pg_trigger t");
  sql.push_back("join pg_catalog.pg_class tb on tb.oid = t.tgrelid");
  sql.push_back("join pg_catalog.pg_namespace ns on ns.oid = tb.relnamespace");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "ns", "where");
  // A trigger goes with its table: none of an extension's tables.
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "t.tgrelid");
  // A partition's copy of its parent's trigger comes and goes with the parent's; the
  // server's own triggers (of foreign keys and deferrable keys) with their constraint. A
  // constraint trigger of the user's is a trigger like any other.
  sql.push_back("and t.tgparentid = 0 and not t.tgisinternal");

  // Qualified names keep a trigger's definition independent of the search path of the
  // script that creates the trigger again.
  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow(
        [&] {
          auto trg = std::make_unique<TTrgData>(aRun.Collection());
          // The schema first: the owner is found under its schema-qualified key.
          aRun.ReadIdentity(*trg, {.Name = "TGNAME", .Schema = "SCHNAME", .OwnerJoined = false});
          trg->SetOwnName(aRun.fQ->FieldByName("RELNAME").AsString());

          const int type = aRun.fQ->FieldByName("TGTYPE").AsInteger();
          trg->ForEachRow = (type & kTgRow) != 0;
          trg->ForEachStatement = !trg->ForEachRow;
          trg->BefAft = (type & kTgInstead) != 0 ? baInsteadOf
                        : (type & kTgBefore) != 0 ? baBefore
                                                   : baAfter;
          if (type & kTgInsert)
            trg->InsUpdDel.Include(iudInsert);
          if (type & kTgDelete)
            trg->InsUpdDel.Include(iudDelete);
          if (type & kTgUpdate)
            trg->InsUpdDel.Include(iudUpdate);
          trg->OnTruncate = (type & kTgTruncate) != 0;
          trg->UpdateOf = aRun.fQ->FieldByName("UPDATE_OF").AsString();
          trg->RefOldTbl = aRun.fQ->FieldByName("TGOLDTABLE").AsString();
          trg->RefNewTbl = aRun.fQ->FieldByName("TGNEWTABLE").AsString();
          trg->Constraint = aRun.fQ->FieldByName("IS_CONSTRAINT").AsBoolean();
          trg->ConstraintFrom = aRun.fQ->FieldByName("CONSTRAINT_FROM").AsString();
          trg->Deferrable = aRun.fQ->FieldByName("TGDEFERRABLE").AsBoolean();
          trg->InitiallyDeferred = aRun.fQ->FieldByName("TGINITDEFERRED").AsBoolean();

          trg->SetExtractedText(TrimControls(aRun.fQ->FieldByName("TRG_DEFN").AsString()));
          trg->SetBody(TriggerAction(trg->ExtractedText()));

          TDbObj *routine = nullptr;
          if (auto it = aRun.fRoutineByOid.find(aRun.fQ->FieldByName("TGFOID").AsLargeInt()); it != aRun.fRoutineByOid.end())
            routine = it->second;
          if (TDbObj *added = aRun.AddLogged(std::move(trg)); added != nullptr && routine != nullptr)
            aRun.Collection()->LinkDepend(added, routine, "");
        },
        TPGDBExtract::TRowLoop::StopOnRequest);
  });
}

} // namespace vex
