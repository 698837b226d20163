// Indexes, primary keys, unique constraints, foreign keys and check constraints, read from
// the catalogs, and the links that tie them to their tables, columns and referenced keys.

#include "extract/vexPGExtractKeys.h"

#include "kinds/vexComp_Ctr.h"
#include "kinds/vexComp_Idx.h"
#include "kinds/vexComp_Tbl.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexTextHelpers.h"

#include <map>
#include <utility>

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

// The column numbers of the key array KEY, in key order, as the array field PREFIX (0 for
// an expression of an index). The names are found from the column queries' rows
// (KeyColumnNames): naming them here took a look-up of pg_attribute per key, most of the
// time of reading the keys of a large schema.
std::string KeyColumnBlock(const std::string &key, const std::string &prefix) {
  return std::string(kCRLF) + " ," + key + "::int2[] as " + prefix;
}

TUDAction ActionOf(const std::string &code) {
  switch (code.empty() ? 'a' : code[0]) {
  case 'r': return udaRestrict;
  case 'c': return udaCascade;
  case 'n': return udaNull;
  case 'd': return udaDefault;
  default: return udaNoAction;
  }
}

TMatchAction MatchOf(const std::string &code) {
  switch (code.empty() ? 's' : code[0]) {
  case 'f': return maFull;
  case 'p': return maPartial;
  default: return maSimple;
  }
}

// Table of a key: its schema-qualified key in the table list.
TTblData *FindTable(TCustomObjs &objs, const std::string &schema, const std::string &table) {
  TDbObj *found = objs.Tbl.Find(SchemaQualify(schema, table));
  return found != nullptr && found->Is(TDbObjClass::Tbl) ? static_cast<TTblData *>(found) : nullptr;
}

void LinkToTableColumns(TCustomObjs &objs, TDbObj *user, TTblData *table, const TStringList &columns) {
  if (table == nullptr)
    return;
  objs.LinkDepend(user, table, "");
  for (const std::string &column : columns)
    objs.LinkDepend(user, table, column);
}

std::string ColumnsKey(const std::string &schema, const std::string &table, const TStringList &columns) {
  std::string key = SchemaQualify(schema, table);
  for (const std::string &column : columns)
    key += '\x1f' + column;
  return key;
}

// The indexes whose server CREATE INDEX text would not read as a plain btree column list
// for what their columns alone say (kelm_not_plain: a sort option, a collation other than
// the column's, an operator class other than the default of the column's type, operator
// class options), as a WITH clause. The default class of a type is found as the server
// finds it: the btree class of the type itself, else among the classes of the types it
// converts to without a function the one of a preferred type or the only one; anything
// less certain counts as not plain, and the server's text is read.
std::string NotPlainIndexesClause() {
  const std::string btree = "(select oid from pg_catalog.pg_am where amname = 'btree')";
  const std::string preferred = "(pt.typispreferred and pt.typcategory = st.typcategory)";
  return "with kelm_exact_default as materialized (\n"
         "  select oc.opcintype as typid, min(oc.oid) as opclass, count(*) as classes\n"
         "    from pg_catalog.pg_opclass oc where oc.opcmethod = " + btree + " and oc.opcdefault\n"
         "   group by oc.opcintype\n"
         "), kelm_compatible_default as materialized (\n"
         "  select ca.castsource as typid,\n"
         "         case when count(*) filter (where " + preferred + ") = 1\n"
         "              then min(oc.oid) filter (where " + preferred + ")\n"
         "              when count(*) filter (where " + preferred + ") = 0 and count(*) = 1\n"
         "              then min(oc.oid) end as opclass\n"
         "    from pg_catalog.pg_cast ca\n"
         "    join pg_catalog.pg_type st on st.oid = ca.castsource and st.typtype = 'b' and st.typelem = 0\n"
         "    join pg_catalog.pg_opclass oc on oc.opcintype = ca.casttarget\n"
         "         and oc.opcmethod = " + btree + " and oc.opcdefault\n"
         "    join pg_catalog.pg_type pt on pt.oid = oc.opcintype\n"
         "   where ca.castmethod = 'b'\n"
         "   group by ca.castsource\n"
         "), kelm_not_plain as materialized (\n"
         "  select k.indexrelid\n"
         "    from (select i.indexrelid, i.indrelid, u.*\n"
         "            from pg_catalog.pg_index i,\n"
         "                 unnest(i.indkey::int2[], i.indclass::oid[], i.indcollation::oid[], i.indoption::int2[])\n"
         "                   u(attnum, opclass, coll, opt)\n"
         "           where i.indexrelid >= " + std::string(kPGFirstUserOid) + ") k\n"
         "    left join pg_catalog.pg_attribute ka on ka.attrelid = k.indrelid and ka.attnum = k.attnum\n"
         "    left join kelm_exact_default ed on ed.typid = ka.atttypid\n"
         "    left join kelm_compatible_default cd on cd.typid = ka.atttypid\n"
         "   where ka.attnum is null or k.opt <> 0 or (k.coll <> 0 and k.coll <> ka.attcollation)\n"
         "      or k.opclass is distinct from\n"
         "         case when ed.typid is not null then case when ed.classes = 1 then ed.opclass end\n"
         "              else cd.opclass end\n"
         "  union\n"
         "  select ia.attrelid from pg_catalog.pg_attribute ia\n"
         "   where ia.attrelid >= " + kPGFirstUserOid + " and ia.attoptions is not null\n"
         ")\n";
}

// True, in SQL over index i (its class ic, its method am, np its row in kelm_not_plain),
// when the server's CREATE INDEX text of the index would read as a plain btree column list:
// no expressions, predicate, INCLUDE columns, storage options or NULLS NOT DISTINCT, and
// nothing in its columns (NotPlainIndexesClause).
std::string PlainBtreeCondition(bool hasNullsNotDistinct) {
  return std::string("am.amname = 'btree' and i.indexprs is null and i.indpred is null"
                     " and i.indnkeyatts = i.indnatts and ic.reloptions is null and np.indexrelid is null") +
         (hasNullsNotDistinct ? " and not i.indnullsnotdistinct" : "");
}

} // namespace

// ---------------------------------------------------------------------------------------
// Indexes

void ExtractIndexes(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back(NotPlainIndexesClause());
  sql.push_back("select ic.relname as index_name, tc.relname as table_name, i.indnatts,");
  sql.push_back("i.indisunique, i.indisprimary, i.indisclustered, i.indisvalid, i.indkey,");
  sql.push_back("i.indexrelid, i.indrelid, ic.relam, am.amname, n.nspname,");
  // The partitioned table's index that a partition's index is attached to, by its key
  // (schema, table, index).
  sql.push_back("(select pn.nspname || '.' || ptc.relname || '.' || pc.relname from pg_catalog.pg_inherits ih");
  sql.push_back("   join pg_catalog.pg_class pc on pc.oid = ih.inhparent");
  sql.push_back("   join pg_catalog.pg_index pi on pi.indexrelid = ih.inhparent");
  sql.push_back("   join pg_catalog.pg_class ptc on ptc.oid = pi.indrelid");
  sql.push_back("   join pg_catalog.pg_namespace pn on pn.oid = ptc.relnamespace");
  sql.push_back("  where ih.inhrelid = i.indexrelid) as attached_to,");
  // What follows the table in the server's own CREATE INDEX text, and that text as a plain
  // btree column list would read: when they differ, the index carries more than its
  // columns (another access method, expressions, sort options, INCLUDE or WHERE).
  // The index of a partitioned table is written ON ONLY its table: it is made on the
  // table alone, its partitions' indexes attached later.
  sql.push_back("case when left(x.def, length(x.head || x.tbl)) = x.head || x.tbl"
                " then substr(x.def, length(x.head || x.tbl) + 1)"
                " when left(x.def, length(x.head || 'ONLY ' || x.tbl)) = x.head || 'ONLY ' || x.tbl"
                " then substr(x.def, length(x.head || 'ONLY ' || x.tbl) + 1) end as key_def,");
  // Asked only where the server's text was rendered: a plain index has no text to compare.
  sql.push_back("case when x.def is not null then");
  sql.push_back(" (select 'USING btree (' || string_agg(quote_ident(ka.attname), ', ' order by k.n) || ')'");
  sql.push_back("   from unnest(i.indkey::int2[]) with ordinality k(attnum, n)");
  sql.push_back("   join pg_attribute ka on ka.attrelid = i.indrelid and ka.attnum = k.attnum) end as plain_key_def");
  sql.push_back(KeyColumnBlock("i.indkey", "fld"));
  sql.push_back("from pg_index i");
  sql.push_back("join pg_class ic on ic.oid = indexrelid");
  sql.push_back("join pg_class tc on tc.oid = indrelid");
  // The index of a key or unique constraint is read as that constraint. It is matched by
  // the index itself, not by name: an index elsewhere may share the name of a constraint.
  sql.push_back("left join pg_constraint c on c.conindid = i.indexrelid and c.contype in ('p', 'u', 'x')");
  sql.push_back("left join pg_catalog.pg_am am on am.oid = ic.relam");
  sql.push_back("left join kelm_not_plain np on np.indexrelid = i.indexrelid");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = tc.relnamespace");
  // A plain btree index's text is not asked for: rendering it opens the table, which is
  // most of the time of reading the indexes of a large schema.
  sql.push_back("cross join lateral (select case when " +
                PlainBtreeCondition(aRun.CatalogHasColumn("pg_index", "indnullsnotdistinct")) +
                " then null else pg_get_indexdef(i.indexrelid) end as def,");
  sql.push_back("   'CREATE ' || case when i.indisunique then 'UNIQUE ' else '' end || 'INDEX '");
  sql.push_back("   || quote_ident(ic.relname) || ' ON ' as head,");
  // OFFSET 0 keeps the server from copying the definition call into each use of def.
  sql.push_back("   quote_ident(n.nspname) || '.' || quote_ident(tc.relname) || ' ' as tbl offset 0) x");
  sql.push_back("where (not i.indisprimary)");
  sql.push_back(" and c.conname is null");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "and");
  // An index goes with its table: none of an extension's tables.
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "i.indrelid");
  sql.push_back(" and tc.relname not like 'pg\\\\_%' ");
  sql.push_back("order by ic.relname");

  // Expressions, predicates, operator classes and collations written with their schemas,
  // unless they live in pg_catalog: the same index reads the same whatever the session's
  // search path (the apply's check reads it after the script switched it), and the script
  // that makes it again switches the path between schemas. The rows are rendered as they
  // are fetched: the whole loop runs under that path.
  aRun.WithQualifyingSearchPath([&] {
  aRun.ForEachRow([&] {
    auto idx = std::make_unique<TIdxData>(aRun.Collection());
    aRun.ReadIdentity(*idx, {.Name = "INDEX_NAME", .Schema = "NSPNAME", .OwnerJoined = false});
    idx->TblName = aRun.fQ->FieldByName("TABLE_NAME").AsString();
    idx->Unique = aRun.fQ->FieldByName("INDISUNIQUE").AsBoolean();
    idx->Valid = aRun.fQ->FieldByName("INDISVALID").AsBoolean();
    idx->AttachedTo = aRun.fQ->FieldByName("ATTACHED_TO").AsString();
    const std::string method = aRun.fQ->FieldByName("AMNAME").AsString();
    idx->IndexType = method == "btree" ? std::string() : method;
    idx->Flds = aRun.KeyColumnNames(aRun.fQ->FieldByName("INDRELID").AsLargeInt(), "FLD");
    const std::string keyDef = aRun.fQ->FieldByName("KEY_DEF").AsString();
    if (!keyDef.empty() && keyDef != aRun.fQ->FieldByName("PLAIN_KEY_DEF").AsString())
      idx->SetBody(keyDef);
    const std::string name = idx->ObjName();
    aRun.AddLogged(std::move(idx), name);
  });
  });
}

// ---------------------------------------------------------------------------------------
// Constraints

namespace {

// The lines of the run's constraint query after its select list and key-column blocks: the
// constraints of type CONTYPE (with the referenced table when FOREIGN) outside the system
// schemas and the tables of extensions.
void AddConstraintFrom(TPGDBExtract &aRun, char contype, bool foreign) {
  auto &sql = aRun.fQ->SQL();
  sql.push_back("from pg_catalog.pg_constraint c");
  sql.push_back("join pg_catalog.pg_class t1 on t1.oid = c.conrelid");
  if (foreign) {
    sql.push_back("join pg_catalog.pg_class t2 on t2.oid = c.confrelid");
    sql.push_back("join pg_catalog.pg_namespace n2 on n2.oid = t2.relnamespace");
  }
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = t1.relnamespace");
  sql.push_back(std::string("where c.contype = '") + contype + "' ");
  // A constraint goes with its table: none of an extension's tables.
  sql.push_back("and " + aRun.PGNotExtensionMember("pg_class", "c.conrelid"));
  // A constraint that a child table has from its parent is the parent's to make and drop.
  sql.push_back("and c.conparentid = 0 and c.conislocal");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "and");
}

// Reads the rows of the constraint query in the run's fQ as constraints of type ATYPE.
void ReadConstraints(TPGDBExtract &aRun, TConstraintType aType) {
  // Check and exclusion texts written with their schemas, as the indexes' are.
  aRun.WithQualifyingSearchPath([&] {
  aRun.ForEachRow([&] {
    auto ctr = std::make_unique<TCtrData>(aRun.Collection());
    ctr->SetctType(aType);
    aRun.ReadIdentity(*ctr, {.Name = "CONNAME", .Schema = "NSPNAME", .OwnerJoined = false});
    ctr->SetTblName(aRun.fQ->FieldByName("RELNAME").AsString());
    if (aType == ctFKey) {
      ctr->SetRefTblName(aRun.fQ->FieldByName("RELFNAME").AsString());
      ctr->SetRefSchema(aRun.fQ->FieldByName("RELFSCHEMA").AsString());
      ctr->OnUpdate = ActionOf(aRun.fQ->FieldByName("CONFUPDTYPE").AsString());
      ctr->OnDelete = ActionOf(aRun.fQ->FieldByName("CONFDELTYPE").AsString());
      ctr->Match = MatchOf(aRun.fQ->FieldByName("CONFMATCHTYPE").AsString());
    }
    ctr->Deferrable = aRun.fQ->FieldByName("CONDEFERRABLE").AsBoolean();
    ctr->DeferrableInitiallyDeferred = aRun.fQ->FieldByName("CONDEFERRED").AsBoolean();
    if (aType == ctExclude)
      ctr->SetBody(aRun.fQ->FieldByName("CONSRC").AsString());
    if (aType == ctCheck)
      ctr->SetBody(TrimBlanks(aRun.fQ->FieldByName("CONSRC").AsString()));
    if (aType == ctCheck || aType == ctFKey)
      ctr->NotValid = !aRun.fQ->FieldByName("CONVALIDATED").AsBoolean();
    ctr->Flds = aRun.KeyColumnNames(aRun.fQ->FieldByName("CONRELID").AsLargeInt(), "FLD");
    if (aType == ctFKey) {
      ctr->RefFlds = aRun.KeyColumnNames(aRun.fQ->FieldByName("CONFRELID").AsLargeInt(), "FFLD");
      ctr->DeleteSetFlds = aRun.KeyColumnNames(aRun.fQ->FieldByName("CONRELID").AsLargeInt(), "DFLD");
    }
    ctr->CheckSysName();
    const std::string definition = aRun.LogsEveryObject() ? ctr->Def() : std::string();
    aRun.AddLogged(std::move(ctr), definition);
  });
  });
}

} // namespace

void ExtractPrimaryKeys(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select c.oid, c.conname, t1.relname, c.conrelid, c.condeferrable, c.condeferred,");
  sql.push_back("n.nspname");
  sql.push_back(KeyColumnBlock("c.conkey", "fld"));
  AddConstraintFrom(aRun, 'p', false);
  ReadConstraints(aRun, ctPKey);
}

void ExtractUniqueConstraints(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select c.oid, c.conname, t1.relname, c.conrelid, n.nspname, c.condeferrable, c.condeferred");
  sql.push_back(KeyColumnBlock("c.conkey", "fld"));
  AddConstraintFrom(aRun, 'u', false);
  ReadConstraints(aRun, ctUnique);
}

void ExtractExclusionConstraints(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select c.oid, c.conname, t1.relname, c.conrelid, n.nspname, c.condeferrable, c.condeferred,");
  sql.push_back("pg_catalog.pg_get_constraintdef(c.oid) as consrc");
  sql.push_back(KeyColumnBlock("c.conkey", "fld"));
  AddConstraintFrom(aRun, 'x', false);
  ReadConstraints(aRun, ctExclude);
}

void ExtractForeignKeys(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select c.oid, c.conname, t1.relname, c.conrelid,");
  // The referenced table's schema too: it need not be the constraint's own.
  sql.push_back("t2.relname as relfname, c.confrelid, n.nspname, n2.nspname as relfschema,");
  sql.push_back("c.confupdtype, c.confdeltype, c.confmatchtype,");
  sql.push_back("c.condeferrable, c.condeferred, c.convalidated");
  sql.push_back(KeyColumnBlock("c.conkey", "fld"));
  sql.push_back(KeyColumnBlock("c.confkey", "ffld"));
  // The columns that ON DELETE SET NULL or SET DEFAULT sets; null: all of the key's.
  sql.push_back(KeyColumnBlock(aRun.CatalogHasColumn("pg_constraint", "confdelsetcols") ? "c.confdelsetcols" : "null",
                               "dfld"));
  AddConstraintFrom(aRun, 'f', true);
  ReadConstraints(aRun, ctFKey);
}

void ExtractCheckConstraints(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select c.oid, c.conname, t1.relname, c.conrelid, c.condeferrable, c.condeferred,");
  sql.push_back("pg_get_expr(c.conbin, c.conrelid) AS consrc,");
  sql.push_back("n.nspname, c.convalidated");
  sql.push_back(KeyColumnBlock("c.conkey", "fld"));
  AddConstraintFrom(aRun, 'c', false);
  ReadConstraints(aRun, ctCheck);
}

// ---------------------------------------------------------------------------------------
// Key columns

TStringList TPGDBExtract::KeyColumnNames(std::int64_t relationOid, const std::string &numbersField) {
  if (!fColumnNames.HasRelation(relationOid))
    ReadRemainingColumnNames();
  TStringList names;
  for (const std::string &number : fQ->FieldByName(numbersField).AsStringArray()) {
    const std::optional<std::string_view> name = fColumnNames.Find(relationOid, std::stoll(number));
    if (!name)
      break;
    names.emplace_back(*name);
  }
  return names;
}

void TPGDBExtract::ReadRemainingColumnNames() {
  if (fAllColumnNamesRead)
    return;
  fAllColumnNamesRead = true;
  auto q = NewQuery();
  auto &sql = q->SQL();
  sql.push_back("select c.oid as relid, a.attnum, a.attname");
  sql.push_back("from pg_catalog.pg_class c");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
  sql.push_back("left join pg_catalog.pg_attribute a on a.attrelid = c.oid and a.attnum >= 1 and not a.attisdropped");
  sql.push_back("where c.relkind in ('r', 'p', 'v', 'm', 'f')");
  AddSystemSchemaFilter(*q, "n", "and");
  sql.push_back("order by c.oid, a.attnum");
  q->Open();
  std::int64_t lastRelation = -1;
  bool known = false;
  while (!q->Eof()) {
    const std::int64_t relation = q->FieldByName("RELID").AsLargeInt();
    if (relation != lastRelation) {
      lastRelation = relation;
      known = fColumnNames.HasRelation(relation);
      if (!known)
        fColumnNames.NoteRelation(relation);
    }
    if (!known && !q->FieldByName("ATTNUM").IsNull())
      fColumnNames.Add(relation, q->FieldByName("ATTNUM").AsLargeInt(), q->FieldByName("ATTNAME").AsString());
    q->Next();
  }
  q->Close();
}

// ---------------------------------------------------------------------------------------
// Links

void LinkKeysAndIndexes(TPGDBExtract &aRun) {
  TCustomObjs &objs = *aRun.Collection();
  // Keys a foreign key can lean on, by referenced table and column list.
  std::map<std::string, TDbObj *> referencable;

  for (TDbObj *obj : objs.Idx) {
    auto *idx = static_cast<TIdxData *>(obj);
    LinkToTableColumns(objs, idx, FindTable(objs, idx->Schema(), idx->TblName), idx->Flds);
    // An index of a materialized view goes and comes with the view.
    if (TDbObj *view = objs.Viw.Find(SchemaQualify(idx->Schema(), idx->TblName)))
      objs.LinkDepend(idx, view, "");
    if (idx->Unique && idx->Body().empty())
      referencable.emplace(ColumnsKey(idx->Schema(), idx->TblName, idx->Flds), idx);
    // A partitioned table's index takes over its partitions' attached indexes when it is
    // made and takes them along when it is dropped: it comes after them and goes before.
    if (idx->IsAttached())
      if (TDbObj *parent = objs.Idx.Find(idx->AttachedTo))
        objs.LinkDepend(parent, idx, "");
  }
  for (TDbObj *obj : objs.Ctr) {
    auto *ctr = static_cast<TCtrData *>(obj);
    LinkToTableColumns(objs, ctr, FindTable(objs, ctr->Schema(), ctr->TblName()), ctr->Flds);
    if (ctr->ctType() == ctPKey || ctr->ctType() == ctUnique)
      referencable[ColumnsKey(ctr->Schema(), ctr->TblName(), ctr->Flds)] = ctr;
  }
  for (TDbObj *obj : objs.Ctr) {
    auto *ctr = static_cast<TCtrData *>(obj);
    if (ctr->ctType() != ctFKey && ctr->ctType() != ctReferences)
      continue;
    const std::string refSchema = ctr->RefSchema().empty() ? ctr->Schema() : ctr->RefSchema();
    LinkToTableColumns(objs, ctr, FindTable(objs, refSchema, ctr->RefTblName()), ctr->RefFlds);
    auto it = referencable.find(ColumnsKey(refSchema, ctr->RefTblName(), ctr->RefFlds));
    if (it != referencable.end())
      objs.LinkDepend(ctr, it->second, "");
  }
}

} // namespace vex
