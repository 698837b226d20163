// What each object needs, as the server records it in pg_depend, read the way pg_dump reads
// it: the dependency rows by catalog identity, (catalog, oid, sub-id) at each end, and once
// the names of the user objects they can name. The rule that holds a view's query stands
// for the view, a column default for its column, the index of a key for the key, a domain's
// constraint for the domain, an operator class goes by its access method, a policy by its
// table, a relation's row type for the relation, an array type for its element, a
// publication's table entry for the publication, and anything an extension brings for the
// extension. Both ends are found in the structure by kind, schema, table and name (routines
// by their catalog identifier, columns by their table and the names the column query read)
// and linked as the server's dependencies; an end the structure does not hold (a system
// object, a kind that is not extracted) gives no link.

#include "extract/vexPGExtractDepend.h"

#include "extract/vexPGDatabaseExtract.h"

#include <algorithm>
#include <tuple>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Every user object a dependency can name, by (catalog, oid), with its kind, schema, table
// and name. Columns and routines are not listed: the column query and the routine query
// have read them already.
std::string CatalogObjectQuery() {
  const std::string firstUserOid = kPGFirstUserOid;
  return
      // Relations; the index of a key, unique or exclusion constraint is that constraint.
      "select 'pg_catalog.pg_class'::pg_catalog.regclass::oid as classid, c.oid as objid,\n"
      "       case when k.oid is not null then 'C' else " + RelationKind("c.relkind") + " end as kind,\n"
      "       n.nspname::text as schema, coalesce(tc.relname::text, '') as tbl,\n"
      "       coalesce(k.conname, c.relname)::text as name\n"
      "  from pg_catalog.pg_class c\n"
      "  join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
      "  left join pg_catalog.pg_index i on i.indexrelid = c.oid\n"
      "  left join pg_catalog.pg_class tc on tc.oid = i.indrelid\n"
      "  left join pg_catalog.pg_constraint k on k.conindid = c.oid and k.conrelid = i.indrelid\n"
      "                                      and k.contype in ('p', 'u', 'x')\n"
      " where c.oid >= " + firstUserOid + " and n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_type'::pg_catalog.regclass::oid, t.oid,\n"
      "       coalesce(" + RelationKind("rc.relkind") + ", 'T'), n.nspname, '', coalesce(rc.relname, bt.typname)\n"
      "  from pg_catalog.pg_type t\n"
      "  left join pg_catalog.pg_type et on et.oid = t.typelem\n"
      "       and t.typsubscript = 'pg_catalog.array_subscript_handler'::pg_catalog.regproc\n"
      "  join pg_catalog.pg_type bt on bt.oid = coalesce(et.oid, t.oid)\n"
      "  join pg_catalog.pg_namespace n on n.oid = bt.typnamespace\n"
      "  left join pg_catalog.pg_class rc on rc.oid = bt.typrelid\n"
      " where t.oid >= " + firstUserOid + " and n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_constraint'::pg_catalog.regclass::oid, k.oid,\n"
      "       case when k.contypid <> 0 then 'T' else 'C' end,\n"
      "       n.nspname, coalesce(c.relname, ''), coalesce(t.typname, k.conname)\n"
      "  from pg_catalog.pg_constraint k\n"
      "  join pg_catalog.pg_namespace n on n.oid = k.connamespace\n"
      "  left join pg_catalog.pg_class c on c.oid = k.conrelid\n"
      "  left join pg_catalog.pg_type t on t.oid = k.contypid\n"
      " where k.oid >= " + firstUserOid + " and n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_trigger'::pg_catalog.regclass::oid, g.oid, 'G', n.nspname, c.relname, g.tgname\n"
      "  from pg_catalog.pg_trigger g\n"
      "  join pg_catalog.pg_class c on c.oid = g.tgrelid\n"
      "  join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
      " where not g.tgisinternal and n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_rewrite'::pg_catalog.regclass::oid, r.oid,\n"
      "       case when r.rulename = '_RETURN' then " + RelationKind("c.relkind") + " else 'R' end,\n"
      "       n.nspname, case when r.rulename = '_RETURN' then '' else c.relname end,\n"
      "       case when r.rulename = '_RETURN' then c.relname else r.rulename end\n"
      "  from pg_catalog.pg_rewrite r\n"
      "  join pg_catalog.pg_class c on c.oid = r.ev_class\n"
      "  join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
      " where r.oid >= " + firstUserOid + " and n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_policy'::pg_catalog.regclass::oid, p.oid, 'Y', n.nspname, c.relname, p.polname\n"
      "  from pg_catalog.pg_policy p\n"
      "  join pg_catalog.pg_class c on c.oid = p.polrelid\n"
      "  join pg_catalog.pg_namespace n on n.oid = c.relnamespace\n"
      " where n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_opclass'::pg_catalog.regclass::oid, oc.oid, 'O', n.nspname, am.amname, oc.opcname\n"
      "  from pg_catalog.pg_opclass oc\n"
      "  join pg_catalog.pg_namespace n on n.oid = oc.opcnamespace\n"
      "  join pg_catalog.pg_am am on am.oid = oc.opcmethod\n"
      " where oc.oid >= " + firstUserOid + " and n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_namespace'::pg_catalog.regclass::oid, n.oid, 'N', '', '', n.nspname\n"
      "  from pg_catalog.pg_namespace n where n.oid >= " + firstUserOid + "\n"
      "union all\n"
      "select 'pg_catalog.pg_extension'::pg_catalog.regclass::oid, x.oid, 'E', '', '', x.extname\n"
      "  from pg_catalog.pg_extension x\n"
      "union all\n"
      "select 'pg_catalog.pg_collation'::pg_catalog.regclass::oid, o.oid, 'L', n.nspname, '', o.collname\n"
      "  from pg_catalog.pg_collation o join pg_catalog.pg_namespace n on n.oid = o.collnamespace\n"
      " where o.oid >= " + firstUserOid + " and n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_statistic_ext'::pg_catalog.regclass::oid, s.oid, 'X', n.nspname, '', s.stxname\n"
      "  from pg_catalog.pg_statistic_ext s join pg_catalog.pg_namespace n on n.oid = s.stxnamespace\n"
      " where n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_ts_dict'::pg_catalog.regclass::oid, t.oid, 'D', n.nspname, '', t.dictname\n"
      "  from pg_catalog.pg_ts_dict t join pg_catalog.pg_namespace n on n.oid = t.dictnamespace\n"
      " where t.oid >= " + firstUserOid + " and n.nspname not in " + kSystemSchemas + "\n"
      "union all\n"
      "select 'pg_catalog.pg_ts_config'::pg_catalog.regclass::oid, t.oid, 'K', n.nspname, '', t.cfgname\n"
      "  from pg_catalog.pg_ts_config t join pg_catalog.pg_namespace n on n.oid = t.cfgnamespace\n"
      " where t.oid >= " + firstUserOid + " and n.nspname not in " + kSystemSchemas + "\n"
      // A publication's tables (and the columns of its column lists) are its own.
      "union all\n"
      "select 'pg_catalog.pg_publication'::pg_catalog.regclass::oid, p.oid, 'B', '', '', p.pubname\n"
      "  from pg_catalog.pg_publication p\n"
      "union all\n"
      "select 'pg_catalog.pg_publication_rel'::pg_catalog.regclass::oid, r.oid, 'B', '', '', p.pubname\n"
      "  from pg_catalog.pg_publication_rel r join pg_catalog.pg_publication p on p.oid = r.prpubid";
}

// The dependencies between user objects, each end as (catalog, oid, sub-id); a column
// default's end is its column, and so its dependency on that column is left out. A
// dependency of an object an extension brings is the extension's own; one on such an
// object is one on the extension (ref_extension).
std::string DependencyQuery() {
  const std::string firstUserOid = kPGFirstUserOid;
  const std::string pgClass = "'pg_catalog.pg_class'::pg_catalog.regclass";
  const std::string pgAttrdef = "'pg_catalog.pg_attrdef'::pg_catalog.regclass";
  const std::string pgExtension = "'pg_catalog.pg_extension'::pg_catalog.regclass";
  return "select case when ad.oid is not null then " + pgClass + "::oid else d.classid end as classid,\n"
         "       coalesce(ad.adrelid, d.objid) as objid, coalesce(ad.adnum::int, d.objsubid) as objsubid,\n"
         "       case when rd.oid is not null then " + pgClass + "::oid else d.refclassid end as refclassid,\n"
         "       coalesce(rd.adrelid, d.refobjid) as refobjid,\n"
         "       coalesce(rd.adnum::int, d.refobjsubid) as refobjsubid,\n"
         "       d.deptype::text as deptype, m.refobjid as ref_extension\n"
         "  from pg_catalog.pg_depend d\n"
         "  left join pg_catalog.pg_attrdef ad on d.classid = " + pgAttrdef + " and ad.oid = d.objid\n"
         "  left join pg_catalog.pg_attrdef rd on d.refclassid = " + pgAttrdef + " and rd.oid = d.refobjid\n"
         "  left join pg_catalog.pg_depend m on m.classid = d.refclassid and m.objid = d.refobjid\n"
         "       and m.refclassid = " + pgExtension + " and m.deptype = 'e'\n"
         " where d.deptype in ('n', 'a') and d.objid >= " + firstUserOid +
         " and d.refobjid >= " + firstUserOid + "\n"
         // A column default needs its own column: as a column's end it is no link.
         "   and not (ad.oid is not null and d.refclassid = " + pgClass + " and d.refobjid = ad.adrelid\n"
         "            and d.refobjsubid = ad.adnum)\n"
         "   and not exists (select 1 from pg_catalog.pg_depend um where um.classid = d.classid\n"
         "                      and um.objid = d.objid and um.refclassid = " + pgExtension + "\n"
         "                      and um.deptype = 'e')";
}

// Where an object of the structure is found by the names the query gives, appended to KEY.
void AppendIdentityKey(std::string &key, std::string_view kind, std::string_view schema, std::string_view table,
                       std::string_view name) {
  key.append(kind).append(1, '\x1f').append(schema).append(1, '\x1f').append(table).append(1, '\x1f').append(name);
}

// The query's kind letter for an object of the structure; empty for kinds it does not name.
std::string_view KindLetter(const TDbObj &obj) {
  switch (obj.ObjType()) {
  case dboExtension: return "E";
  case dboMatView: return "v";
  case dboEnum:
  case dboRange: return "T";
  case dboCollation: return "L";
  case dboStatistics: return "X";
  case dboPublication: return "B";
  case dboTextSearchDictionary: return "D";
  case dboTextSearchConfiguration: return "K";
  default: break;
  }
  switch (obj.ObjClass()) {
  case TDbObjClass::Tbl:
  case TDbObjClass::Ftb: return "r";
  case TDbObjClass::Viw: return "v";
  case TDbObjClass::Gnr: return "S";
  case TDbObjClass::Idx: return "i";
  case TDbObjClass::Ctr: return "C";
  case TDbObjClass::Trg: return "G";
  case TDbObjClass::Rul: return "R";
  case TDbObjClass::Dmn: return "T";
  case TDbObjClass::Sch: return "N";
  case TDbObjClass::Ext: return "E";
  case TDbObjClass::Opc: return "O";
  case TDbObjClass::Pol: return "Y";
  default: return {};
  }
}

std::string TableOf(const TDbObj &obj) {
  if (obj.Is(TDbObjClass::Opc))
    return obj.GetIdxMethod(); // classes of one name for several access methods
  return obj.Is(TDbObjClass::Trg) ? obj.GetOwnName() : obj.GetTblName();
}

// The name the catalog knows OBJ by: a constraint whose name the server generated keeps it
// aside, as its system name.
std::string_view CatalogName(const TDbObj &obj) {
  if (obj.Is(TDbObjClass::Ctr) && obj.ObjName().empty())
    return obj.GetSysName();
  return obj.ObjName();
}

std::uint64_t CatalogKey(std::int64_t classid, std::int64_t objid) {
  return (static_cast<std::uint64_t>(classid) << 32) | static_cast<std::uint32_t>(objid);
}

// The key the catalog object query finds OBJ by, appended to KEY.
void AppendObjectIdentityKey(std::string &key, const TDbObj &obj) {
  const std::string_view schema = obj.Is(TDbObjClass::Sch) ? std::string_view() : std::string_view(obj.Schema());
  AppendIdentityKey(key, KindLetter(obj), schema, TableOf(obj), CatalogName(obj));
}

// Texts one after the other in one buffer, each named by where it starts and its length: a
// large schema has a key for most of its objects, and a string each would cost more than
// the key.
class TKeyText {
public:
  struct TSpan {
    std::uint32_t Offset;
    std::uint32_t Length;
  };

  // Appends the key APPEND writes to the text it is given.
  template <typename Append> TSpan Add(Append append) {
    const std::size_t offset = fText.size();
    append(fText);
    return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(fText.size() - offset)};
  }
  std::string_view operator[](TSpan span) const { return std::string_view(fText).substr(span.Offset, span.Length); }

  // Room for the keys APPEND writes for each of ITEMS, made before they are added: the
  // one buffer of a large schema's keys then never doubles, nor is copied as it grows.
  template <typename Items, typename Append> void ReserveFor(const Items &items, Append append) {
    std::string key;
    std::size_t total = fText.size();
    for (const auto &item : items) {
      key.clear();
      append(key, item);
      total += key.size();
    }
    fText.reserve(total);
  }

private:
  std::string fText;
};

// The structure's objects by identity key, sorted by key; where two objects have one key,
// the first listed is found.
class TIdentityIndex {
public:
  explicit TIdentityIndex(TCustomObjs &objs) {
    for (TObjList *list : objs.AllLists())
      for (TDbObj *obj : *list)
        if (!KindLetter(*obj).empty())
          fEntries.push_back({fKeys.Add([&](std::string &key) { AppendObjectIdentityKey(key, *obj); }), obj});
    std::stable_sort(fEntries.begin(), fEntries.end(),
                     [&](const TEntry &a, const TEntry &b) { return fKeys[a.Key] < fKeys[b.Key]; });
  }

  TDbObj *Find(std::string_view key) const {
    auto it = std::lower_bound(fEntries.begin(), fEntries.end(), key,
                               [&](const TEntry &entry, std::string_view k) { return fKeys[entry.Key] < k; });
    return it != fEntries.end() && fKeys[it->Key] == key ? it->Obj : nullptr;
  }

private:
  struct TEntry {
    TKeyText::TSpan Key;
    TDbObj *Obj;
  };
  TKeyText fKeys;
  std::vector<TEntry> fEntries;
};

// A dependency: USER needs USED.
struct TDependencyPair {
  TDbObj *User;
  TDbObj *Used;
};

// The routines that are ends of dependencies, with their catalog identifiers: overloads
// share a name, so a routine goes by its identifier.
using TRoutineEnds = std::unordered_map<const TDbObj *, std::int64_t>;

// The names END goes by, appended to KEY: a routine by its schema and identifier, a column
// by its relation and name, any other object as the catalog object query names it.
void AppendEndKey(std::string &key, const TDbObj &end, const TRoutineEnds &routines) {
  if (auto routine = routines.find(&end); routine != routines.end())
    AppendIdentityKey(key, "P", end.Schema(), "", std::to_string(routine->second));
  else if (const TDbObj *relation = end.GetOwnObj(); relation != nullptr && end.Is(TDbObjClass::Fld))
    AppendIdentityKey(key, "a", relation->Schema(), relation->ObjName(), end.ObjName());
  else
    AppendObjectIdentityKey(key, end);
}

// The ends of PAIRS, each once, in the order of their keys. The links are made in that
// order, whatever order the catalog keeps its rows in; the keys are made only once every
// dependency has been read, when the catalog's lookups are gone.
class TRankedEnds {
public:
  TRankedEnds(const std::vector<TDependencyPair> &pairs, const TRoutineEnds &routines) {
    fEnds.reserve(pairs.size() * 2);
    for (const TDependencyPair &pair : pairs) {
      fEnds.push_back(pair.User);
      fEnds.push_back(pair.Used);
    }
    std::sort(fEnds.begin(), fEnds.end());
    fEnds.erase(std::unique(fEnds.begin(), fEnds.end()), fEnds.end());
    fEnds.shrink_to_fit();

    TKeyText keys;
    keys.ReserveFor(fEnds, [&](std::string &key, const TDbObj *end) { AppendEndKey(key, *end, routines); });
    std::vector<TKeyText::TSpan> keyOf;
    keyOf.reserve(fEnds.size());
    for (const TDbObj *end : fEnds)
      keyOf.push_back(keys.Add([&](std::string &key) { AppendEndKey(key, *end, routines); }));
    std::vector<std::uint32_t> byKey(fEnds.size());
    for (std::uint32_t i = 0; i < byKey.size(); ++i)
      byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keys[keyOf[a]] < keys[keyOf[b]]; });
    fRank.resize(fEnds.size());
    fByRank.resize(fEnds.size());
    for (std::uint32_t place = 0; place < byKey.size(); ++place) {
      fRank[byKey[place]] = place;
      fByRank[place] = fEnds[byKey[place]];
    }
  }

  // END's place in the order of the keys; END is an end of the pairs.
  std::uint32_t Rank(const TDbObj *end) const {
    return fRank[static_cast<std::size_t>(std::lower_bound(fEnds.begin(), fEnds.end(), end) - fEnds.begin())];
  }
  TDbObj *AtRank(std::uint32_t rank) const { return fByRank[rank]; }

private:
  std::vector<TDbObj *> fEnds; // by address
  std::vector<std::uint32_t> fRank;
  std::vector<TDbObj *> fByRank;
};

// The ends of dependencies as the structure holds them, found by catalog identity: the
// objects the catalog object query named, the routines of the run by oid, the columns of
// tables and views by the names the column queries read for their numbers.
class TCatalogEnds {
public:
  TCatalogEnds(std::int64_t routineClassId, const std::unordered_map<std::int64_t, TDbObj *> &routines,
               const TPGColumnNames &columnNames, TRoutineEnds &routineEnds)
      : fRoutineClassId(routineClassId), fRoutines(routines), fColumnNames(columnNames), fRoutineEnds(routineEnds) {}

  // Rows of the catalog object query, then Listed once they are all added.
  void Add(std::int64_t classid, std::int64_t objid, TDbObj *obj, bool extension) {
    if (extension)
      fExtensionClassId = classid;
    fByCatalogId.push_back({CatalogKey(classid, objid), obj});
  }
  void Listed() {
    std::stable_sort(fByCatalogId.begin(), fByCatalogId.end(),
                     [](const TCatalogObj &a, const TCatalogObj &b) { return a.Key < b.Key; });
  }

  // The object at the end (catalog, oid, sub-id); none when the structure does not hold it.
  TDbObj *Find(std::int64_t classid, std::int64_t objid, std::int64_t subid) {
    if (classid == fRoutineClassId) {
      auto it = fRoutines.find(objid);
      if (it == fRoutines.end())
        return nullptr;
      fRoutineEnds.try_emplace(it->second, objid);
      return it->second;
    }
    TDbObj *relation = ByCatalogId(classid, objid);
    // A foreign table's columns are no objects of their own: the table stands for them.
    if (relation == nullptr || subid == 0 || relation->Is(TDbObjClass::Ftb))
      return relation;
    const std::string_view kind = KindLetter(*relation);
    const std::optional<std::string_view> found = fColumnNames.Find(objid, subid);
    if ((kind != "r" && kind != "v") || !found)
      return nullptr;
    return relation->FindFieldObj(std::string(*found));
  }

  TDbObj *Extension(std::int64_t oid) const { return ByCatalogId(fExtensionClassId, oid); }

private:
  struct TCatalogObj {
    std::uint64_t Key;
    TDbObj *Obj;
  };

  TDbObj *ByCatalogId(std::int64_t classid, std::int64_t objid) const {
    const std::uint64_t key = CatalogKey(classid, objid);
    auto it = std::lower_bound(fByCatalogId.begin(), fByCatalogId.end(), key,
                               [](const TCatalogObj &entry, std::uint64_t k) { return entry.Key < k; });
    return it != fByCatalogId.end() && it->Key == key ? it->Obj : nullptr;
  }

  std::int64_t fRoutineClassId;
  const std::unordered_map<std::int64_t, TDbObj *> &fRoutines;
  const TPGColumnNames &fColumnNames;
  TRoutineEnds &fRoutineEnds;
  std::int64_t fExtensionClassId = 0;
  std::vector<TCatalogObj> fByCatalogId; // sorted by key once listed
};

// The objects the catalog object query names that the structure holds.
void ReadCatalogObjects(TVEXQuery &query, TCustomObjs &objs, TCatalogEnds &ends) {
  const TIdentityIndex byIdentity(objs);
  query.SQL().push_back(CatalogObjectQuery());
  query.Open();
  const TField &kindField = query.FieldByName("KIND"), &schema = query.FieldByName("SCHEMA"),
               &table = query.FieldByName("TBL"), &name = query.FieldByName("NAME"),
               &classid = query.FieldByName("CLASSID"), &objid = query.FieldByName("OBJID");
  std::string key; // one buffer for every row's key
  while (!query.Eof()) {
    const std::string_view kind = kindField.Text().value_or("");
    key.clear();
    AppendIdentityKey(key, kind, schema.Text().value_or(""), table.Text().value_or(""), name.Text().value_or(""));
    if (TDbObj *obj = byIdentity.Find(key))
      ends.Add(classid.AsLargeInt(), objid.AsLargeInt(), obj, kind == "E");
    query.Next();
  }
  query.Close();
  ends.Listed();
}

// The dependencies both of whose ends the structure holds.
std::vector<TDependencyPair> ReadDependencyPairs(TVEXQuery &query, TCatalogEnds &ends) {
  std::vector<TDependencyPair> pairs;
  query.SQL().push_back(DependencyQuery());
  query.Open();
  const TField &classid = query.FieldByName("CLASSID"), &objid = query.FieldByName("OBJID"),
               &objsubid = query.FieldByName("OBJSUBID"), &refclassid = query.FieldByName("REFCLASSID"),
               &refobjid = query.FieldByName("REFOBJID"), &refobjsubid = query.FieldByName("REFOBJSUBID"),
               &deptype = query.FieldByName("DEPTYPE"), &refExtension = query.FieldByName("REF_EXTENSION");
  while (!query.Eof()) {
    TDbObj *user = ends.Find(classid.AsLargeInt(), objid.AsLargeInt(), objsubid.AsLargeInt());
    const bool onExtensionMember = !refExtension.IsNull();
    const std::int64_t refSubid = refobjsubid.AsLargeInt();
    TDbObj *used = onExtensionMember ? ends.Extension(refExtension.AsLargeInt())
                                     : ends.Find(refclassid.AsLargeInt(), refobjid.AsLargeInt(), refSubid);
    // A sequence owned by a column is created before the table whose default uses it and
    // dropped with the column: the owner is no dependency of its creation.
    const bool ownedSequence = user != nullptr && user->Is(TDbObjClass::Gnr) && deptype.AsString() == "a" &&
                               !onExtensionMember && refSubid != 0;
    if (user != nullptr && used != nullptr && !ownedSequence)
      pairs.push_back({user, used});
    query.Next();
  }
  query.Close();
  return pairs;
}

} // namespace

void LinkCatalogDependencies(TPGDBExtract &aRun) {
  TCustomObjs &objs = *aRun.Collection();
  TRoutineEnds routineEnds;
  std::vector<TDependencyPair> pairs;
  {
    TCatalogEnds ends(aRun.PGProcOID, aRun.fRoutineByOid, aRun.fColumnNames, routineEnds);
    ReadCatalogObjects(*aRun.NewQuery(), objs, ends);
    pairs = ReadDependencyPairs(*aRun.NewQuery(), ends);
  }
  aRun.fColumnNames.Clear();

  const TRankedEnds ranked(pairs, routineEnds);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byRank; // (user, used)
  byRank.reserve(pairs.size());
  for (const TDependencyPair &pair : pairs)
    byRank.emplace_back(ranked.Rank(pair.User), ranked.Rank(pair.Used));
  pairs = {};
  std::sort(byRank.begin(), byRank.end());
  for (const auto &[userRank, usedRank] : byRank) {
    TDbObj *user = ranked.AtRank(userRank);
    TDbObj *used = ranked.AtRank(usedRank);
    // A column needs its own table without a link; an object never needs itself.
    if (user->GetOwnObj() != used && used->GetOwnObj() != user)
      objs.LinkCatalogDepend(user, used);
  }
}

} // namespace vex
