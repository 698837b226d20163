// Aggregates and event triggers, read from the catalogs. Both name routines; they are read
// after the routines and linked to the ones of this run, which are then created first.

#include "extract/vexPGExtractAggregates.h"

#include "kinds/vexComp_Agg.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

namespace vex {

namespace {

// One option of CREATE AGGREGATE as a select-list item: "NAME = value" when CONDITION holds.
std::string Option(const std::string &condition, const std::string &text) {
  // The case has no else, so a false condition yields null, and concat_ws skips null arguments
  // along with their separator: with aggfinalfn = 0 the FINALFUNC item drops out and no empty line
  // is left between options.
  return "case when " + condition + " then " + text + " end";
}

} // namespace

// Read under an empty search path: the support routines, types and operators come
// qualified unless they are built in.
void ExtractAggregates(TPGDBExtract &aRun) {
  // An escape-string literal of comma, carriage return and line feed that concat_ws puts between
  // options, so each option of the rendered definition stands on a line of its own.
  const std::string sep = "E',\\r\\n'";
  // Renders a routine oid through regproc as text, which is schema-qualified under the empty
  // search path this query runs in.
  auto fn = [](const std::string &column) { return column + "::pg_catalog.regproc::text"; };
  // Maps the single-letter code: 'r' to READ_ONLY, 's' to SHAREABLE, and any other value to
  // READ_WRITE.
  const std::string finalModify =
      "case a.aggfinalmodify when 'r' then 'READ_ONLY' when 's' then 'SHAREABLE' else 'READ_WRITE' end";
  const std::string mfinalModify =
      "case a.aggmfinalmodify when 'r' then 'READ_ONLY' when 's' then 'SHAREABLE' else 'READ_WRITE' end";
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select p.oid, p.proname, n.nspname, d.description,");
  sql.push_back("pg_catalog.pg_get_function_arguments(p.oid) as arguments,");
  // The support routines by oid, for linking.
  for (const char *column : {"aggtransfn", "aggfinalfn", "aggcombinefn", "aggserialfn", "aggdeserialfn",
                             "aggmtransfn", "aggminvtransfn", "aggmfinalfn"})
    sql.push_back(std::string("a.") + column + "::pg_catalog.oid as " + column + ",");
  sql.push_back("pg_catalog.concat_ws(" + sep + ",");
  sql.push_back(" 'SFUNC = ' || " + fn("a.aggtransfn") + ",");
  sql.push_back(" 'STYPE = ' || pg_catalog.format_type(a.aggtranstype, null),");
  sql.push_back(" " + Option("a.aggtransspace <> 0", "'SSPACE = ' || a.aggtransspace") + ",");
  sql.push_back(" " + Option("a.aggfinalfn <> 0", "'FINALFUNC = ' || " + fn("a.aggfinalfn")) + ",");
  sql.push_back(" " + Option("a.aggfinalextra", "'FINALFUNC_EXTRA'") + ",");
  // Keyed on aggfinalfn rather than on aggfinalmodify, so the modify option only appears when
  // there is a final function to modify.
  sql.push_back(" " + Option("a.aggfinalfn <> 0", "'FINALFUNC_MODIFY = ' || " + finalModify) + ",");
  sql.push_back(" " + Option("a.aggcombinefn <> 0", "'COMBINEFUNC = ' || " + fn("a.aggcombinefn")) + ",");
  sql.push_back(" " + Option("a.aggserialfn <> 0", "'SERIALFUNC = ' || " + fn("a.aggserialfn")) + ",");
  sql.push_back(" " + Option("a.aggdeserialfn <> 0", "'DESERIALFUNC = ' || " + fn("a.aggdeserialfn")) + ",");
  // quote_literal turns the stored initial value into a quoted SQL literal, so embedded quotes
  // survive.
  sql.push_back(" " + Option("a.agginitval is not null", "'INITCOND = ' || pg_catalog.quote_literal(a.agginitval)") + ",");
  sql.push_back(" " + Option("a.aggmtransfn <> 0", "'MSFUNC = ' || " + fn("a.aggmtransfn")) + ",");
  sql.push_back(" " + Option("a.aggminvtransfn <> 0", "'MINVFUNC = ' || " + fn("a.aggminvtransfn")) + ",");
  // MSTYPE follows aggmtransfn, not aggmtranstype, so the moving-aggregate state type is only
  // written alongside its transition function.
  sql.push_back(" " + Option("a.aggmtransfn <> 0", "'MSTYPE = ' || pg_catalog.format_type(a.aggmtranstype, null)") + ",");
  sql.push_back(" " + Option("a.aggmtransspace <> 0", "'MSSPACE = ' || a.aggmtransspace") + ",");
  sql.push_back(" " + Option("a.aggmfinalfn <> 0", "'MFINALFUNC = ' || " + fn("a.aggmfinalfn")) + ",");
  sql.push_back(" " + Option("a.aggmfinalextra", "'MFINALFUNC_EXTRA'") + ",");
  sql.push_back(" " + Option("a.aggmfinalfn <> 0", "'MFINALFUNC_MODIFY = ' || " + mfinalModify) + ",");
  sql.push_back(" " + Option("a.aggminitval is not null", "'MINITCOND = ' || pg_catalog.quote_literal(a.aggminitval)") + ",");
  // The sort operator becomes OPERATOR(schema.name); only the schema passes through quote_ident,
  // and the operator symbol is appended as it is.
  sql.push_back(" " + Option("a.aggsortop <> 0", "'SORTOP = ' || (select 'OPERATOR(' || pg_catalog.quote_ident(on_.nspname)"
                " || '.' || o.oprname || ')' from pg_catalog.pg_operator o join pg_catalog.pg_namespace on_"
                " on on_.oid = o.oprnamespace where o.oid = a.aggsortop)") + ",");
  // 'u' writes nothing; 's' writes SAFE and every other code writes RESTRICTED.
  sql.push_back(" " + Option("p.proparallel <> 'u'", "'PARALLEL = ' || case p.proparallel when 's' then 'SAFE' else 'RESTRICTED' end") + ",");
  // Closes the concat_ws call; its single text is read back as the OPTIONS field.
  sql.push_back(" " + Option("a.aggkind = 'h'", "'HYPOTHETICAL'") + ") as options");
  sql.push_back("from pg_catalog.pg_aggregate a");
  sql.push_back("join pg_catalog.pg_proc p on p.oid = a.aggfnoid");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = p.pronamespace");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = p.oid"
                " and d.classoid = 'pg_catalog.pg_proc'::pg_catalog.regclass");
  // The schema filter opens the where clause, so the extension-member condition that follows is
  // joined with "and".
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "where");
  // Aggregates are rows of pg_proc, so their extension membership is looked up under that catalog.
  sql.push_back("and " + aRun.PGNotExtensionMember("pg_proc", "p.oid"));

  TCustomObjs *objs = aRun.Collection();
  // The empty search path covers the whole loop, since regproc and format_type render names while
  // the rows are fetched; the session's path is restored afterwards.
  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto aggregate = std::make_unique<TAggData>(objs);
      // With OwnerJoined false and no Owner column given, no owner is read for aggregates.
      aRun.ReadIdentity(*aggregate, {.Name = "PRONAME", .Schema = "NSPNAME", .Description = "DESCRIPTION",
                                     .OwnerJoined = false});
      aggregate->Arguments = aRun.fQ->FieldByName("ARGUMENTS").AsString();
      aggregate->Options = aRun.fQ->FieldByName("OPTIONS").AsString();
      // The options text also serves as the aggregate's body.
      aggregate->SetBody(aggregate->Options);
      std::vector<TDbObj *> used;
      // Support routines not read in this run, such as built-ins, find no entry and get no
      // dependency link.
      for (const char *column : {"AGGTRANSFN", "AGGFINALFN", "AGGCOMBINEFN", "AGGSERIALFN", "AGGDESERIALFN",
                                 "AGGMTRANSFN", "AGGMINVTRANSFN", "AGGMFINALFN"})
        if (auto it = aRun.fRoutineByOid.find(aRun.fQ->FieldByName(column).AsLargeInt()); it != aRun.fRoutineByOid.end())
          used.push_back(it->second);
      // Read from the row before the aggregate is moved, so it can key fRoutineByOid once the
      // structure accepts the object.
      const std::int64_t oid = aRun.fQ->FieldByName("OID").AsLargeInt();
      if (TDbObj *added = aRun.AddLogged(std::move(aggregate))) {
        // Registered as a routine so later catalog dependencies can link to the aggregate like any
        // other function.
        aRun.fRoutineByOid[oid] = added;
        for (TDbObj *routine : used)
          objs->LinkDepend(added, routine, "");
      }
    });
  });
}

void ExtractEventTriggers(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select e.evtname, e.evtevent, e.evtfoid, e.evtenabled, d.description,");
  sql.push_back("e.evtfoid::pg_catalog.regproc::text as function_name,");
  // with ordinality keeps the tags in array order; with no tags string_agg yields null.
  sql.push_back("(select pg_catalog.string_agg(pg_catalog.quote_literal(t), ', ' order by o)");
  sql.push_back(" from pg_catalog.unnest(e.evttags) with ordinality as x(t, o)) as tags");
  sql.push_back("from pg_catalog.pg_event_trigger e");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = e.oid"
                " and d.classoid = 'pg_catalog.pg_event_trigger'::pg_catalog.regclass");
  // Event triggers have no schema, so there is no system-schema filter and this condition opens
  // the where clause.
  sql.push_back("where " + aRun.PGNotExtensionMember("pg_event_trigger", "e.oid"));

  TCustomObjs *objs = aRun.Collection();
  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto trigger = std::make_unique<TEvtTrgData>(objs);
      // No schema column is given, matching a schema-less object; no owner is read either.
      aRun.ReadIdentity(*trigger, {.Name = "EVTNAME", .Description = "DESCRIPTION", .OwnerJoined = false});
      trigger->Event = aRun.fQ->FieldByName("EVTEVENT").AsString();
      trigger->Tags = aRun.fQ->FieldByName("TAGS").AsString();
      trigger->Function = aRun.fQ->FieldByName("FUNCTION_NAME").AsString();
      const std::string enabled = aRun.fQ->FieldByName("EVTENABLED").AsString();
      // Only the first character of evtenabled is kept; an empty value falls back to 'O'.
      trigger->Enabled = enabled.empty() ? 'O' : enabled[0];
      TDbObj *routine = nullptr;
      if (auto it = aRun.fRoutineByOid.find(aRun.fQ->FieldByName("EVTFOID").AsLargeInt()); it != aRun.fRoutineByOid.end())
        routine = it->second;
      // The link needs both the added trigger and a routine of this run; otherwise the trigger is
      // kept without it.
      if (TDbObj *added = aRun.AddLogged(std::move(trigger)); added != nullptr && routine != nullptr)
        objs->LinkDepend(added, routine, "");
    });
  });
}

} // namespace vex
