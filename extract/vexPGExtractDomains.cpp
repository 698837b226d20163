// Domains and user-defined types (base and composite), read from the catalogs.

#include "extract/vexPGExtractDomains.h"

#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Tbl.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

#include <utility>

namespace vex {

// ---------------------------------------------------------------------------------------
// Domains

void ExtractDomains(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  // The run's query fQ is reused from one extraction to the next, so its text is emptied before
  // the domain query is built.
  sql.clear();
  sql.push_back("select t.oid, t.typname, t.typbasetype, t.typnotnull, t.typdefault,");
  sql.push_back("pg_catalog.format_type(t.typbasetype, null) as data_type,");
  // Length, precision and scale are worked out from the base type together with the domain's own
  // modifier (typtypmod), so a domain over numeric(10,2) reports precision 10 and scale 2.
  sql.push_back("information_schema._pg_char_max_length(t.typbasetype, t.typtypmod) as char_length,");
  // The domain's own modifier carries its precision and scale; the base type's row has none.
  sql.push_back("information_schema._pg_numeric_precision(t.typbasetype, t.typtypmod) as prec,");
  sql.push_back("information_schema._pg_numeric_scale(t.typbasetype, t.typtypmod) as scale,");
  sql.push_back("d.description, s.nspname SCHNAME,");
  sql.push_back("bn.nspname as base_schema, bt.typname as base_name,");
  sql.push_back("pg_catalog.format_type(t.typbasetype, t.typtypmod) as type_text,");
  sql.push_back("pg_catalog.pg_get_expr(t.typdefaultbin, 0) as default_text,");
  // A collation is named only where the domain's differs from its base type's; otherwise both case
  // columns are null, and the collation fields below read as empty.
  sql.push_back("case when t.typcollation <> t1.typcollation then con.nspname end as collation_schema,");
  sql.push_back("case when t.typcollation <> t1.typcollation then co.collname end as collation_name");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_type t");
  sql.push_back("join pg_catalog.pg_namespace s on s.oid = t.typnamespace");
  sql.push_back("join pg_catalog.pg_type t1 on t1.oid = t.typbasetype");
  // For a variable-length array base (typlen -1 with an element type), the element type is joined
  // instead, so a domain over int4[] reports int4's schema and name as its base.
  sql.push_back("join pg_catalog.pg_type bt on bt.oid = case when t1.typlen = -1 and t1.typelem <> 0"
                " then t1.typelem else t1.oid end");
  sql.push_back("join pg_catalog.pg_namespace bn on bn.oid = bt.typnamespace");
  sql.push_back("left join pg_catalog.pg_collation co on co.oid = t.typcollation");
  sql.push_back("left join pg_catalog.pg_namespace con on con.oid = co.collnamespace");
  // Restricting the class to pg_type keeps a description whose objoid matches an object in another
  // catalog from being picked up.
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = t.oid and d.classoid = " +
                std::to_string(aRun.PGTypeOID));
  aRun.AddOwnerJoin(*aRun.fQ, "t.typowner");
  // typtype 'd' keeps domains only; the filters appended after it continue the condition with
  // "and".
  sql.push_back("where t.typtype = 'd' ");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "s", "and");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_type", "t.oid");

  // A second query is built once and reopened for each domain with that domain's OID, so the main
  // query's rows are not disturbed.
  auto checkQuery = aRun.NewQuery();
  auto &checkSql = checkQuery->SQL();
  // Each check as the server writes it, NOT VALID included.
  checkSql.push_back("select c.conname CONNAME, pg_catalog.pg_get_constraintdef(c.oid) AS CONDEF");
  checkSql.push_back("from pg_catalog.pg_constraint c");
  // Only check constraints (contype 'c') are read, ordered by name so the list comes out the same
  // on every run.
  checkSql.push_back("where c.contypid=:CONTYPID and c.contype='c' ");
  checkSql.push_back("order by c.conname");

  // Base types, defaults and checks written with their schemas, as the columns' are.
  aRun.WithQualifyingSearchPath([&] {
  aRun.ForEachRow([&] {
    auto dmn = std::make_unique<TDmnData>(aRun.Collection());
    aRun.ReadIdentity(*dmn, {.Name = "TYPNAME", .Schema = "SCHNAME", .Description = "DESCRIPTION"});

    TFldData &data = dmn->Data();
    // typnotnull is true for NOT NULL, so Nullable is its negation.
    data.Nullable = !aRun.fQ->FieldByName("TYPNOTNULL").AsBoolean();
    auto [baseSchema, baseName] = aRun.UserTypeOf(*aRun.fQ, "BASE_SCHEMA", "BASE_NAME");
    // The mapping gets the type text formatted without a modifier, with length, precision and
    // scale passed separately; TypeText below keeps the text with the modifier.
    PGApplyTypeMapping(data, aRun.fQ->FieldByName("DATA_TYPE").AsString(),
                     aRun.fQ->FieldByName("CHAR_LENGTH").AsInteger(), aRun.fQ->FieldByName("PREC").AsInteger(),
                     aRun.fQ->FieldByName("SCALE").AsInteger(), baseSchema, baseName);
    data.TypeText = PGTypeTextWithoutArray(aRun.fQ->FieldByName("TYPE_TEXT").AsString());
    // The default comes from pg_get_expr on typdefaultbin, the server's rendering of the stored
    // expression, then normalised.
    data.FDefValue = PGNormaliseDefault(aRun.fQ->FieldByName("DEFAULT_TEXT").AsString());
    data.EditExtras().CollationSchema = aRun.fQ->FieldByName("COLLATION_SCHEMA").AsString();
    data.EditExtras().Collation = aRun.fQ->FieldByName("COLLATION_NAME").AsString();

    // The OID is bound as text to the check query's parameter before each open.
    checkQuery->ParamByName("CONTYPID").SetAsString(aRun.fQ->FieldByName("OID").AsString());
    checkQuery->Open();
    while (!checkQuery->Eof()) {
      dmn->Checks.push_back(
          {checkQuery->FieldByName("CONNAME").AsString(), checkQuery->FieldByName("CONDEF").AsString()});
      checkQuery->Next();
    }
    // Closing after the last row lets the next domain reopen the same query.
    checkQuery->Close();

    // AddObj takes ownership; dmn is empty after the move.
    aRun.AddObj(std::move(dmn));
  });
  });
}

// ---------------------------------------------------------------------------------------
// Types

namespace {

// The options of a base type from the current row of the types query.
void ReadBaseTypeOptions(TPGDBExtract &aRun, TPGTypeOptions &options) {
  // A support function read as "-" counts as none, leaving that option empty.
  auto supportFunction = [&aRun](const char *field) {
    std::string name = aRun.fQ->FieldByName(field).AsString();
    return name == "-" ? std::string() : name;
  };
  options.Input = supportFunction("TYP_INPUT");
  options.Output = supportFunction("TYP_OUTPUT");
  options.Receive = supportFunction("TYP_RECEIVE");
  options.Send = supportFunction("TYP_SEND");
  options.Analyze = supportFunction("TYP_ANALYZE");

  const std::string align = aRun.fQ->FieldByName("TYPALIGN").AsString();
  // Only the four alignment letters are mapped; any other value leaves Alignment unchanged.
  if (align == "c")
    options.Alignment = iftChar;
  else if (align == "s")
    options.Alignment = iftInt2;
  else if (align == "i")
    options.Alignment = iftInt4;
  else if (align == "d")
    options.Alignment = iftDouble;

  options.Default = aRun.fQ->FieldByName("TYPDEFAULT").AsString();
  options.InternalLength = aRun.fQ->FieldByName("TYPLEN").AsInteger();
  options.PassedByValue = aRun.fQ->FieldByName("TYPBYVAL").AsBoolean();
  // A comma is the usual delimiter, so only a different one is stored.
  if (const std::string delim = aRun.fQ->FieldByName("TYPDELIM").AsString(); delim != ",")
    options.Delimiter = delim;

  const std::string storage = aRun.fQ->FieldByName("TYPSTORAGE").AsString();
  // Only 'p' and 'x' are mapped; other storage codes leave Storage unchanged.
  if (storage == "p")
    options.Storage = "plain";
  else if (storage == "x")
    options.Storage = "extended";
}

} // namespace

void ExtractTypes(TPGDBExtract &aRun) {
  // The columns of every relation, from which a composite type takes its fields.
  TPGColumnsByRelation &attributes = aRun.RelationColumns();

  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select t.typname, ns.nspname as schemaname, t.typrelid, t.typtype,");
  sql.push_back("t.typinput, t.typoutput, t.typreceive, t.typsend, t.typanalyze,");
  sql.push_back("t.typalign, t.typstorage, t.typdefault, t.typlen, t.typbyval, t.typdelim,");
  sql.push_back("pi.proname as typ_input, po.proname as typ_output, pa.proname as typ_analyze,");
  sql.push_back("pr.proname as typ_receive, ps.proname as typ_send");
  aRun.AddOwnerSelect(*aRun.fQ);
  sql.push_back("from pg_catalog.pg_type t");
  sql.push_back("join pg_catalog.pg_namespace ns on ns.oid = t.typnamespace");
  sql.push_back("left join pg_catalog.pg_class c on c.oid = t.typrelid");
  sql.push_back("left join pg_catalog.pg_proc pi on pi.oid = t.typinput");
  sql.push_back("left join pg_catalog.pg_proc po on po.oid = t.typoutput");
  sql.push_back("left join pg_catalog.pg_proc pr on pr.oid = t.typreceive");
  sql.push_back("left join pg_catalog.pg_proc ps on ps.oid = t.typsend");
  sql.push_back("left join pg_catalog.pg_proc pa on pa.oid = t.typanalyze");
  aRun.AddOwnerJoin(*aRun.fQ, "t.typowner");
  // "where" opens the condition here, so the line after continues it with "and".
  aRun.AddSystemSchemaFilter(*aRun.fQ, "ns", "where");
  // Base types that are neither arrays (typelem 0) nor a relation's row type, or row types of
  // stand-alone composites (relkind 'c'); row types of tables and views are left out.
  sql.push_back("and ((t.typrelid = 0 and t.typtype = 'b' and t.typelem = 0) or (c.relkind = 'c'))");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_type", "t.oid");

  aRun.ForEachRow(
      [&] {
        auto typ = std::make_unique<TDmnData>(aRun.Collection());
        TPGTypeOptions &options = *typ->PGOptions;
        // PGType marks this TDmnData as a user-defined type rather than a domain.
        options.PGType = true;
        aRun.ReadIdentity(*typ, {.Name = "TYPNAME", .Schema = "SCHEMANAME"});

        const std::string typtype = aRun.fQ->FieldByName("TYPTYPE").AsString();
        if (typtype == "b")
          ReadBaseTypeOptions(aRun, options);
        else if (typtype == "c")
          for (auto &fld : aRun.TakeColumnsOf(attributes, aRun.fQ->FieldByName("TYPRELID").AsLargeInt(), *typ))
            options.AddField(std::move(fld));

        // The name is copied before the move, because typ is empty afterwards.
        const std::string name = typ->ObjName();
        aRun.AddLogged(std::move(typ), name);
      },
      TPGDBExtract::TRowLoop::StopOnRequest);
}

} // namespace vex
