// Tables and their columns, read from the catalogs.

#include "extract/vexPGExtractTables.h"

#include "kinds/vexComp_Tbl.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace vex {

std::pair<std::string, std::string> TPGDBExtract::UserTypeOf(TVEXQuery &q, const char *schemaField,
                                                             const char *nameField) {
  return UserTypeOf(q.FieldByName(schemaField), q.FieldByName(nameField));
}

std::pair<std::string, std::string> TPGDBExtract::UserTypeOf(const TField &schemaField, const TField &nameField) {
  std::string schema = schemaField.AsString();
  if (schema == "pg_catalog")
    return {};
  return {std::move(schema), nameField.AsString()};
}

namespace {

// The column query's fields, found once: the loop reads each of them for every column.
struct TColumnFields {
  explicit TColumnFields(TVEXQuery &q)
      : Name(q.FieldByName("COLUMN_NAME")), DataType(q.FieldByName("DATA_TYPE")), TypeId(q.FieldByName("ATTTYPID")),
        TypeModifier(q.FieldByName("ATTTYPMOD")), Default(q.FieldByName("ADSRC")), NotNull(q.FieldByName("IS_NOTNULL")),
        Description(q.FieldByName("DESCRIPTION")), TypeSchema(q.FieldByName("TYPE_SCHEMA")),
        TypeName(q.FieldByName("TYPE_NAME")), TypeText(q.FieldByName("TYPE_TEXT")),
        CollationSchema(q.FieldByName("COLLATION_SCHEMA")), Collation(q.FieldByName("COLLATION_NAME")),
        SerialDefault(q.FieldByName("SERIAL_DEFAULT")), DefaultSequenceSchema(q.FieldByName("DEFAULT_SEQ_SCHEMA")),
        DefaultSequenceName(q.FieldByName("DEFAULT_SEQ_NAME")), Identity(q.FieldByName("IDENTITY")),
        IdentitySequence(q.FieldByName("IDENTITY_SEQUENCE")), IdentityOptions(q.FieldByName("IDENTITY_OPTIONS")),
        GeneratedExpr(q.FieldByName("GENERATED_EXPR")), Inherited(q.FieldByName("INHERITED")),
        Local(q.FieldByName("ATTISLOCAL")), Relation(q.FieldByName("ATTRELID")), Number(q.FieldByName("ATTNUM")) {}

  const TField &Name, &DataType, &TypeId, &TypeModifier, &Default, &NotNull, &Description, &TypeSchema, &TypeName,
      &TypeText, &CollationSchema, &Collation, &SerialDefault, &DefaultSequenceSchema, &DefaultSequenceName,
      &Identity, &IdentitySequence, &IdentityOptions, &GeneratedExpr, &Inherited, &Local, &Relation, &Number;
};

} // namespace

// ---------------------------------------------------------------------------------------
// Columns

TPGColumnsByRelation TPGDBExtract::ReadColumns(const std::string &relkinds) {
  auto q = NewQuery();
  auto &sql = q->SQL();
  sql.push_back("select a.attrelid, a.attnum, a.attname AS column_name, a.atttypid, a.atttypmod,");
  sql.push_back("pg_catalog.format_type(a.atttypid, null) as data_type,");
  // A default cannot name a column, so it is rendered without its table: naming the table
  // would make the server open every table of the database.
  sql.push_back("case when a.attgenerated = '' then pg_get_expr(ad.adbin, 0) end AS adsrc,");
  sql.push_back("a.attnotnull as is_notnull, d.description,");
  sql.push_back("tn.nspname as type_schema, tt.typname as type_name,");
  sql.push_back("pg_catalog.format_type(a.atttypid, a.atttypmod) as type_text,");
  sql.push_back("case when a.attcollation <> t.typcollation then con.nspname end as collation_schema,");
  sql.push_back("case when a.attcollation <> t.typcollation then co.collname end as collation_name,");
  // Serial gives its sequence the name <table>_<column>_seq and makes the column own it.
  sql.push_back("case when ser.seq is not null then pg_catalog.format('nextval(%L::regclass)',"
                " ser.seq::pg_catalog.regclass::text) end as serial_default,");
  sql.push_back("ds.default_seq_schema, ds.default_seq_name,");
  sql.push_back("a.attidentity::text as identity, a.attinhcount > 0 as inherited, a.attislocal,");
  sql.push_back("case when a.attgenerated = 's' then pg_get_expr(ad.adbin, ad.adrelid) end as generated_expr,");
  sql.push_back("idn.seq_name as identity_sequence, idn.seq_options as identity_options");
  sql.push_back("from pg_catalog.pg_attribute a");
  sql.push_back("join pg_catalog.pg_class c on c.oid = a.attrelid");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back("join pg_catalog.pg_type t on t.oid = a.atttypid");
  // An array's own type row is named after its element with a leading "_"; the element
  // row carries the name the column is declared with.
  sql.push_back("join pg_catalog.pg_type tt on tt.oid = case when t.typlen = -1 and t.typelem <> 0"
                " then t.typelem else t.oid end");
  sql.push_back("join pg_catalog.pg_namespace tn on tn.oid = tt.typnamespace");
  sql.push_back("left join pg_catalog.pg_collation co on co.oid = a.attcollation");
  sql.push_back("left join pg_catalog.pg_namespace con on con.oid = co.collnamespace");
  // The expression of a generated column lives in pg_attrdef too; it is no default: the
  // select list tells the two apart by attgenerated.
  sql.push_back("left join pg_catalog.pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum");
  // The sequence of an identity column, named and with its options as CREATE TABLE takes
  // them; the column owns it, so it is no sequence of its own in the structure.
  sql.push_back("left join lateral (select quote_ident(sn.nspname) || '.' || quote_ident(s.relname) as seq_name,");
  sql.push_back("   'START WITH ' || ps.seqstart || ' INCREMENT BY ' || ps.seqincrement"
                " || ' MINVALUE ' || ps.seqmin || ' MAXVALUE ' || ps.seqmax || ' CACHE ' || ps.seqcache"
                " || case when ps.seqcycle then ' CYCLE' else ' NO CYCLE' end as seq_options");
  sql.push_back("   from pg_catalog.pg_depend sd");
  sql.push_back("   join pg_catalog.pg_class s on s.oid = sd.objid and s.relkind = 'S'");
  sql.push_back("   join pg_catalog.pg_namespace sn on sn.oid = s.relnamespace");
  sql.push_back("   join pg_catalog.pg_sequence ps on ps.seqrelid = s.oid");
  sql.push_back("  where a.attidentity <> '' and sd.classid = 'pg_catalog.pg_class'::pg_catalog.regclass");
  sql.push_back("    and sd.refobjid = a.attrelid and sd.refobjsubid = a.attnum and sd.deptype = 'i') idn on true");
  sql.push_back("left join pg_catalog.pg_description d on d.objoid = a.attrelid and d.objsubid = a.attnum");
  sql.push_back("                              and d.classoid = " + std::to_string(PGClassOID));
  // The sequence the default calls: it must exist before the column. This and the serial
  // sequences below are joined as whole sets, not looked up column by column.
  sql.push_back("left join (select distinct on (dp.objid) dp.objid as adoid,");
  sql.push_back("   sn.nspname as default_seq_schema, s.relname as default_seq_name");
  sql.push_back("   from pg_catalog.pg_depend dp");
  sql.push_back("   join pg_catalog.pg_class s on s.oid = dp.refobjid and s.relkind = 'S'");
  sql.push_back("   join pg_catalog.pg_namespace sn on sn.oid = s.relnamespace");
  sql.push_back("  where dp.classid = 'pg_catalog.pg_attrdef'::pg_catalog.regclass");
  sql.push_back("    and dp.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass");
  sql.push_back("  order by dp.objid, s.oid) ds on ds.adoid = ad.oid and a.attgenerated = ''");
  sql.push_back("left join (select dp.refobjid, dp.refobjsubid, s.oid as seq, s.relname");
  sql.push_back("   from pg_catalog.pg_depend dp join pg_catalog.pg_class s on s.oid = dp.objid");
  sql.push_back("  where dp.classid = 'pg_catalog.pg_class'::pg_catalog.regclass and dp.objsubid = 0");
  sql.push_back("    and dp.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass and dp.deptype = 'a'");
  sql.push_back("    and s.relkind = 'S') ser on ser.refobjid = a.attrelid and ser.refobjsubid = a.attnum");
  sql.push_back("   and ser.relname = c.relname || '_' || a.attname || '_seq'");
  std::string kinds; // the relation kinds are letters of this code, never outside input
  for (const char kind : relkinds)
    kinds += std::string(kinds.empty() ? "" : ", ") + "'" + kind + "'";
  sql.push_back("where c.relkind in (" + kinds + ") and a.attnum >= 1");
  sql.push_back("and not a.attisdropped");
  AddSystemSchemaFilter(*q, "n", "and");
  // Neither the relations an extension brings nor an order are asked for: the relation
  // queries leave those relations out, so their columns are never taken, and each
  // relation's columns are put in order when it takes them. Both cost the server more than
  // the rows they save.

  TPGColumnsByRelation columns;
  std::int64_t lastRelation = -1;
  std::vector<TPGNumberedColumn> *relationColumns = nullptr; // stays put while the map grows
  // Types, defaults and sequence names written with their schemas, unless they live in
  // pg_catalog: the script switches the search path between schemas.
  // The rows are rendered as they are fetched: the whole loop runs under that path.
  WithQualifyingSearchPath([&] {
    q->Open();
    const TColumnFields field(*q);
    // One row read again and again: its texts keep their room from one column to the next.
    TPGColumnRow row;
    auto read = [](const TField &from, std::string &into) { into.assign(from.Text().value_or(std::string_view())); };
    while (!q->Eof()) {
      read(field.Name, row.Name);
      read(field.DataType, row.DataType);
      const TPGTypeSizes sizes = PGTypeSizes(field.TypeId.AsLargeInt(), field.TypeModifier.AsInteger());
      row.CharLength = sizes.CharLength;
      row.Precision = sizes.Precision;
      row.Scale = sizes.Scale;
      read(field.Default, row.Default);
      row.NotNull = field.NotNull.AsBoolean();
      read(field.Description, row.Description);
      std::tie(row.TypeSchema, row.TypeName) = UserTypeOf(field.TypeSchema, field.TypeName);
      read(field.TypeText, row.TypeText);
      read(field.CollationSchema, row.CollationSchema);
      read(field.Collation, row.Collation);
      read(field.SerialDefault, row.SerialDefault);
      read(field.DefaultSequenceSchema, row.DefaultSequenceSchema);
      read(field.DefaultSequenceName, row.DefaultSequenceName);
      const std::string_view identity = field.Identity.Text().value_or(std::string_view());
      row.Identity = identity.empty() ? 0 : identity[0];
      read(field.IdentitySequence, row.IdentitySequence);
      read(field.IdentityOptions, row.IdentityOptions);
      read(field.GeneratedExpr, row.GeneratedExpr);
      row.Inherited = field.Inherited.AsBoolean();
      row.Local = field.Local.AsBoolean();
      const std::int64_t relation = field.Relation.AsLargeInt();
      const std::int64_t number = field.Number.AsLargeInt();
      fColumnNames.Add(relation, number, row.Name);
      // A relation's rows come one after the other: its list is looked up once for them.
      if (relation != lastRelation) {
        lastRelation = relation;
        relationColumns = &columns[relation];
      }
      relationColumns->push_back({number, MakeColumn(row)});
      q->Next();
    }
    q->Close();
  });
  return columns;
}

TPGColumnsByRelation &TPGDBExtract::RelationColumns() {
  if (!fRelationColumns) {
    // One query for the kinds together: each query of its own would pay again for the
    // sequence and type look-ups it joins as whole sets.
    std::string relkinds;
    if (Wants(coDomain))
      relkinds += "c";
    if (Wants(coTable))
      relkinds += "rp";
    if (Wants(coView))
      relkinds += "vm";
    fRelationColumns = ReadColumns(relkinds);
  }
  return *fRelationColumns;
}

std::vector<std::unique_ptr<TFldData>> TPGDBExtract::TakeColumnsOf(TPGColumnsByRelation &columns,
                                                                  std::int64_t relationOid,
                                                                  TDbObj &owner) {
  fColumnNames.NoteRelation(relationOid);
  const auto it = columns.find(relationOid);
  if (it == columns.end())
    return {};
  std::vector<TPGNumberedColumn> numbered = std::move(it->second);
  columns.erase(it);
  auto byNumber = [](const TPGNumberedColumn &a, const TPGNumberedColumn &b) { return a.Number < b.Number; };
  if (!std::is_sorted(numbered.begin(), numbered.end(), byNumber))
    std::sort(numbered.begin(), numbered.end(), byNumber);
  std::vector<std::unique_ptr<TFldData>> taken;
  taken.reserve(numbered.size());
  for (TPGNumberedColumn &entry : numbered) {
    entry.Column->OwnObj = &owner;
    taken.push_back(std::move(entry.Column));
  }
  return taken;
}

std::unique_ptr<TFldData> TPGDBExtract::MakeColumn(const TPGColumnRow &row) const {
  auto fld = std::make_unique<TFldData>(Collection());
  fld->SetObjName(row.Name);
  fld->SetDescription(row.Description);
  fld->Nullable = !row.NotNull;
  fld->FDefValue = PGNormaliseDefault(row.Default);
  PGApplyTypeMapping(*fld, row.DataType, row.CharLength, row.Precision, row.Scale, row.TypeSchema,
                   row.TypeName);
  fld->TypeText = PGTypeTextWithoutArray(row.TypeText);
  if (!row.Collation.empty()) {
    fld->EditExtras().CollationSchema = row.CollationSchema;
    fld->EditExtras().Collation = row.Collation;
  }
  std::string defaultValue = fld->FDefValue;
  // A serial's default is its type's own: it names no sequence apart.
  if (!PGApplySerialRule(fld->FieldType, defaultValue, row.SerialDefault) && !row.DefaultSequenceName.empty())
    fld->EditExtras().DefaultSequence = row.DefaultSequenceSchema + "." + row.DefaultSequenceName;
  fld->FDefValue = std::move(defaultValue);
  fld->Identity = row.Identity != 0;
  if (fld->Identity) {
    TFldExtras &identity = fld->EditExtras();
    identity.IdentityAlways = row.Identity == 'a';
    identity.IdentitySequence = row.IdentitySequence;
    identity.IdentityOptions = row.IdentityOptions;
  }
  if (!row.GeneratedExpr.empty()) {
    fld->Generated = 's';
    fld->EditExtras().GeneratedAs = row.GeneratedExpr;
  }
  fld->Inherited = row.Inherited;
  fld->Local = row.Local;
  return fld;
}

// ---------------------------------------------------------------------------------------
// Tables

namespace {

TStringList Lines(const std::string &text) {
  TStringList lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Persistence, storage parameters, partition key and bound, parents of the table in the
// current row.
void ReadTableForm(TPGDBExtract &aRun, TTblData &tbl) {
  tbl.Unlogged = aRun.fQ->FieldByName("UNLOGGED").AsBoolean();
  tbl.HasChildren = aRun.fQ->FieldByName("RELHASSUBCLASS").AsBoolean();
  tbl.RelOptions = aRun.fQ->FieldByName("RELOPTIONS").AsString();
  tbl.PartitionKey = aRun.fQ->FieldByName("PARTITION_KEY").AsString();
  const TStringList parentKeys = Lines(aRun.fQ->FieldByName("PARENT_KEYS").AsString());
  const TStringList parentNames = Lines(aRun.fQ->FieldByName("PARENT_NAMES").AsString());
  tbl.InheritedConstraints = Lines(aRun.fQ->FieldByName("INHERITED_CONSTRAINTS").AsString());
  tbl.PartitionBound = aRun.fQ->FieldByName("PARTITION_BOUND").AsString();
  if (!tbl.PartitionBound.empty() && !parentKeys.empty()) {
    tbl.PartitionOf = parentKeys[0];
    tbl.PartitionOfName = parentNames[0];
  } else {
    tbl.PartitionBound.clear();
    tbl.Parents = parentKeys;
    tbl.ParentNames = parentNames;
  }
}

// The links of child tables to their parents.
void LinkChildTables(TPGDBExtract &aRun) {
  TCustomObjs &objs = *aRun.Collection();
  for (TDbObj *obj : objs.Tbl) {
    auto *tbl = static_cast<TTblData *>(obj);
    TStringList parents = tbl->Parents;
    if (tbl->IsPartition())
      parents.push_back(tbl->PartitionOf);
    for (const std::string &key : parents)
      if (TDbObj *parent = objs.Tbl.Find(key))
        objs.LinkDepend(tbl, parent, "");
  }
}

} // namespace

void ExtractTables(TPGDBExtract &aRun) {
  TPGColumnsByRelation &columns = aRun.RelationColumns();

  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back(" SELECT n.nspname AS schemaname, c.relname AS tablename, pg_get_userbyid(c.relowner) AS tableowner,");
  sql.push_back("        t.spcname AS \"tablespace\", c.relhasindex AS hasindexes, c.relhasrules AS hasrules,");
  sql.push_back("        c.relhastriggers AS hastriggers,");
  sql.push_back("        c.oid, d.description, c.relpersistence = 'u' as unlogged, c.relhassubclass,");
  sql.push_back("        array_to_string(c.reloptions, ', ') as reloptions,");
  sql.push_back("        case when c.relkind = 'p' then pg_catalog.pg_get_partkeydef(c.oid) end as partition_key,");
  sql.push_back("        case when c.relispartition then pg_catalog.pg_get_expr(c.relpartbound, c.oid) end as partition_bound,");
  // The parents in their order, each by its key in the table list and as SQL.
  sql.push_back("        (select string_agg(pn.nspname || '.' || p.relname, E'\\n' order by i.inhseqno)");
  sql.push_back("           from pg_catalog.pg_inherits i join pg_catalog.pg_class p on p.oid = i.inhparent");
  sql.push_back("           join pg_catalog.pg_namespace pn on pn.oid = p.relnamespace");
  sql.push_back("          where i.inhrelid = c.oid) as parent_keys,");
  sql.push_back("        (select string_agg(quote_ident(pn.nspname) || '.' || quote_ident(p.relname), E'\\n' order by i.inhseqno)");
  sql.push_back("           from pg_catalog.pg_inherits i join pg_catalog.pg_class p on p.oid = i.inhparent");
  sql.push_back("           join pg_catalog.pg_namespace pn on pn.oid = p.relnamespace");
  sql.push_back("          where i.inhrelid = c.oid) as parent_names,");
  sql.push_back("        case when c.relispartition then (select string_agg(k.conname, E'\\n' order by k.conname)");
  sql.push_back("           from pg_catalog.pg_constraint k where k.conrelid = c.oid");
  sql.push_back("            and (k.conparentid <> 0 or not k.conislocal)) end as inherited_constraints");
  aRun.AddOwnerSelect(*aRun.fQ);
  aRun.AddRelationSource(*aRun.fQ);
  sql.push_back("  WHERE c.relkind in ('r', 'p') ");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "  AND");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "c.oid");

  aRun.ForEachRow(
      [&] {
        auto tbl = std::make_unique<TTblData>(aRun.Collection());
        aRun.ReadIdentity(*tbl, {.Name = "TABLENAME",
                                 .Schema = "SCHEMANAME",
                                 .Description = "DESCRIPTION",
                                 .Owner = "TABLEOWNER"});
        for (auto &fld : aRun.TakeColumnsOf(columns, aRun.fQ->FieldByName("OID").AsLargeInt(), *tbl))
          tbl->AddField(std::move(fld));
        ReadTableForm(aRun, *tbl);
        aRun.AddLogged(std::move(tbl));
      },
      TPGDBExtract::TRowLoop::StopOnRequest);
  LinkChildTables(aRun);
}

} // namespace vex
