// What each object needs, as the server records it in pg_depend, read the way pg_dump
// reads it: the dependency rows by catalog identity, (catalog, oid, sub-id) at each end,
// and once the names of the user objects they can name. The rule that holds a view's query
// stands for the view, a column default for its column, the index of a key for the key, a
// domain's constraint for the domain, a relation's row type for the relation, an array type
// for its element, and anything an extension brings for the extension. Both ends are found
// in the structure by kind, schema, table and name (routines by their catalog identifier,
// columns by their table and the names the column query read) and linked as the server's
// dependencies; an end the structure does not hold (a system object, a kind that is not
// extracted) gives no link.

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
      "select 'pg_catalog.pg_namespace'::pg_catalog.regclass::oid, n.oid, 'N', '', '', n.nspname\n"
      "  from pg_catalog.pg_namespace n where n.oid >= " + firstUserOid + "\n"
      "union all\n"
      "select 'pg_catalog.pg_extension'::pg_catalog.regclass::oid, x.oid, 'E', '', '', x.extname\n"
      "  from pg_catalog.pg_extension x";
}

// The dependencies between user objects, each end as (catalog, oid, sub-id); a column
// default's end is its column. A dependency of an object an extension brings is the
// extension's own; one on such an object is one on the extension (ref_extension).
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
         "   and not exists (select 1 from pg_catalog.pg_depend um where um.classid = d.classid\n"
         "                      and um.objid = d.objid and um.refclassid = " + pgExtension + "\n"
         "                      and um.deptype = 'e')";
}

// Where an object of the structure is found by the names the query gives.
std::string IdentityKey(const std::string &kind, const std::string &schema,
                        const std::string &table, const std::string &name) {
  return kind + '\x1f' + schema + '\x1f' + table + '\x1f' + name;
}

// The query's kind letter for an object of the structure; empty for kinds it does not name.
std::string KindLetter(const TDbObj &obj) {
  switch (obj.ObjType()) {
  case dboExtension: return "E";
  case dboMatView: return "v";
  case dboEnum:
  case dboRange: return "T";
  default: break;
  }
  switch (obj.ObjClass()) {
  case TDbObjClass::Tbl: return "r";
  case TDbObjClass::Viw: return "v";
  case TDbObjClass::Gnr: return "S";
  case TDbObjClass::Idx: return "i";
  case TDbObjClass::Ctr: return "C";
  case TDbObjClass::Trg: return "G";
  case TDbObjClass::Rul: return "R";
  case TDbObjClass::Dmn: return "T";
  case TDbObjClass::Sch: return "N";
  case TDbObjClass::Ext: return "E";
  default: return {};
  }
}

std::string TableOf(const TDbObj &obj) {
  return obj.Is(TDbObjClass::Trg) ? obj.GetOwnName() : obj.GetTblName();
}

std::uint64_t CatalogKey(std::int64_t classid, std::int64_t objid) {
  return (static_cast<std::uint64_t>(classid) << 32) | static_cast<std::uint32_t>(objid);
}

// The objects that are ends of dependencies, each once, with the names it goes by (its
// identity key): the links are made in the order of those names, whatever order the
// catalog keeps its rows in. The keys share one buffer: a large schema has an end for
// most of its objects and columns.
class TDependencyEnds {
public:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  // The end's number; its key is made the first time the end is met.
  template <typename MakeKey> std::uint32_t Of(TDbObj *obj, MakeKey makeKey) {
    auto [it, added] = fIndex.try_emplace(obj, static_cast<std::uint32_t>(fObjs.size()));
    if (added) {
      const std::string key = makeKey();
      fObjs.push_back(obj);
      fKeys.push_back({static_cast<std::uint32_t>(fKeyText.size()), static_cast<std::uint32_t>(key.size())});
      fKeyText += key;
    }
    return it->second;
  }

  TDbObj *Obj(std::uint32_t end) const { return fObjs[end]; }

  // Each end's place in the order of the keys; the keys are freed.
  std::vector<std::uint32_t> TakeRanks() {
    std::vector<std::uint32_t> byKey(fObjs.size());
    for (std::uint32_t i = 0; i < byKey.size(); ++i)
      byKey[i] = i;
    std::sort(byKey.begin(), byKey.end(), [&](std::uint32_t a, std::uint32_t b) { return Key(a) < Key(b); });
    std::vector<std::uint32_t> rank(byKey.size());
    for (std::uint32_t place = 0; place < byKey.size(); ++place)
      rank[byKey[place]] = place;
    fIndex = {};
    fKeys = {};
    fKeyText = {};
    return rank;
  }

private:
  struct TKeySpan {
    std::uint32_t Offset;
    std::uint32_t Length;
  };
  std::string_view Key(std::uint32_t end) const {
    return std::string_view(fKeyText).substr(fKeys[end].Offset, fKeys[end].Length);
  }

  std::unordered_map<const TDbObj *, std::uint32_t> fIndex;
  std::vector<TDbObj *> fObjs;
  std::vector<TKeySpan> fKeys;
  std::string fKeyText;
};

// A dependency by the numbers of its ends.
struct TDependencyPair {
  std::uint32_t User;
  std::uint32_t Used;
};

// The key the catalog object query finds OBJ by.
std::string ObjectIdentityKey(const TDbObj &obj) {
  const std::string schema = obj.Is(TDbObjClass::Sch) ? std::string() : obj.Schema();
  return IdentityKey(KindLetter(obj), schema, TableOf(obj), obj.ObjName());
}

// The structure's objects by identity key.
std::unordered_map<std::string, TDbObj *> ObjectsByIdentity(TCustomObjs &objs) {
  std::unordered_map<std::string, TDbObj *> byIdentity;
  for (TObjList *list : objs.AllLists())
    for (TDbObj *obj : *list)
      if (!KindLetter(*obj).empty())
        byIdentity.try_emplace(ObjectIdentityKey(*obj), obj);
  return byIdentity;
}

// The ends of dependencies as the structure holds them, found by catalog identity: the
// objects the catalog object query named, the routines of the run by oid, the columns of
// tables and views by the names the column queries read for their numbers.
class TCatalogEnds {
public:
  TCatalogEnds(std::int64_t routineClassId, const std::unordered_map<std::int64_t, TDbObj *> &routines,
               const TPGColumnNames &columnNames, TDependencyEnds &ends)
      : fRoutineClassId(routineClassId), fRoutines(routines), fColumnNames(columnNames), fEnds(ends) {}

  void Add(std::int64_t classid, std::int64_t objid, TDbObj *obj, bool extension) {
    if (extension)
      fExtensionClassId = classid;
    fByCatalogId.emplace(CatalogKey(classid, objid), obj);
  }

  std::uint32_t Find(std::int64_t classid, std::int64_t objid, std::int64_t subid) {
    if (classid == fRoutineClassId) {
      auto it = fRoutines.find(objid);
      if (it == fRoutines.end())
        return TDependencyEnds::kNone;
      return fEnds.Of(it->second, [&] { return IdentityKey("P", it->second->Schema(), "", std::to_string(objid)); });
    }
    auto it = fByCatalogId.find(CatalogKey(classid, objid));
    if (it == fByCatalogId.end())
      return TDependencyEnds::kNone;
    if (subid == 0)
      return Named(it->second);
    TDbObj *relation = it->second;
    const std::string kind = KindLetter(*relation);
    const std::optional<std::string_view> found = fColumnNames.Find(objid, subid);
    if ((kind != "r" && kind != "v") || !found)
      return TDependencyEnds::kNone;
    const std::string name(*found);
    TDbObj *column = relation->FindFieldObj(name);
    if (column == nullptr)
      return TDependencyEnds::kNone;
    return fEnds.Of(column, [&] { return IdentityKey("a", relation->Schema(), relation->ObjName(), name); });
  }

  TDbObj *Obj(std::uint32_t end) const { return fEnds.Obj(end); }

  std::uint32_t Extension(std::int64_t oid) {
    auto it = fByCatalogId.find(CatalogKey(fExtensionClassId, oid));
    return it != fByCatalogId.end() ? Named(it->second) : TDependencyEnds::kNone;
  }

private:
  // An object the catalog object query found, by the key it was found by.
  std::uint32_t Named(TDbObj *obj) { return fEnds.Of(obj, [&] { return ObjectIdentityKey(*obj); }); }

  std::int64_t fRoutineClassId;
  const std::unordered_map<std::int64_t, TDbObj *> &fRoutines;
  const TPGColumnNames &fColumnNames;
  TDependencyEnds &fEnds;
  std::int64_t fExtensionClassId = 0;
  std::unordered_map<std::uint64_t, TDbObj *> fByCatalogId;
};

// The objects the catalog object query names that the structure holds.
void ReadCatalogObjects(TVEXQuery &query, TCustomObjs &objs, TCatalogEnds &ends) {
  const std::unordered_map<std::string, TDbObj *> byIdentity = ObjectsByIdentity(objs);
  query.SQL().push_back(CatalogObjectQuery());
  query.Open();
  while (!query.Eof()) {
    const std::string kind = query.FieldByName("KIND").AsString();
    const std::string key = IdentityKey(kind, query.FieldByName("SCHEMA").AsString(),
                                        query.FieldByName("TBL").AsString(), query.FieldByName("NAME").AsString());
    if (auto it = byIdentity.find(key); it != byIdentity.end())
      ends.Add(query.FieldByName("CLASSID").AsLargeInt(), query.FieldByName("OBJID").AsLargeInt(), it->second,
               kind == "E");
    query.Next();
  }
  query.Close();
}

// The dependencies both of whose ends the structure holds.
std::vector<TDependencyPair> ReadDependencyPairs(TVEXQuery &query, TCatalogEnds &ends) {
  std::vector<TDependencyPair> pairs;
  query.SQL().push_back(DependencyQuery());
  query.Open();
  while (!query.Eof()) {
    const std::uint32_t user = ends.Find(query.FieldByName("CLASSID").AsLargeInt(),
                                         query.FieldByName("OBJID").AsLargeInt(),
                                         query.FieldByName("OBJSUBID").AsLargeInt());
    const bool onExtensionMember = !query.FieldByName("REF_EXTENSION").IsNull();
    const std::int64_t refSubid = query.FieldByName("REFOBJSUBID").AsLargeInt();
    const std::uint32_t used = onExtensionMember
                                   ? ends.Extension(query.FieldByName("REF_EXTENSION").AsLargeInt())
                                   : ends.Find(query.FieldByName("REFCLASSID").AsLargeInt(),
                                               query.FieldByName("REFOBJID").AsLargeInt(), refSubid);
    // A sequence owned by a column is created before the table whose default uses it and
    // dropped with the column: the owner is no dependency of its creation.
    const bool ownedSequence = user != TDependencyEnds::kNone && ends.Obj(user)->Is(TDbObjClass::Gnr) &&
                               query.FieldByName("DEPTYPE").AsString() == "a" && !onExtensionMember &&
                               refSubid != 0;
    if (user != TDependencyEnds::kNone && used != TDependencyEnds::kNone && !ownedSequence)
      pairs.push_back({user, used});
    query.Next();
  }
  query.Close();
  return pairs;
}

} // namespace

void TPGDBExtract::LinkCatalogDependencies() {
  TCustomObjs &objs = *Collection();
  TDependencyEnds found;
  std::vector<TDependencyPair> pairs;
  {
    TCatalogEnds ends(PGProcOID, fRoutineByOid, fColumnNames, found);
    ReadCatalogObjects(*NewQuery(), objs, ends);
    pairs = ReadDependencyPairs(*NewQuery(), ends);
  }
  fColumnNames.Clear();

  const std::vector<std::uint32_t> rank = found.TakeRanks();
  for (TDependencyPair &pair : pairs)
    pair = {rank[pair.User], rank[pair.Used]};
  std::sort(pairs.begin(), pairs.end(), [](const TDependencyPair &a, const TDependencyPair &b) {
    return std::tie(a.User, a.Used) < std::tie(b.User, b.Used);
  });
  std::vector<TDbObj *> byRank(rank.size());
  for (std::uint32_t end = 0; end < rank.size(); ++end)
    byRank[rank[end]] = found.Obj(end);
  for (const TDependencyPair &pair : pairs) {
    TDbObj *user = byRank[pair.User];
    TDbObj *used = byRank[pair.Used];
    // A column needs its own table without a link; an object never needs itself.
    if (user->GetOwnObj() != used && used->GetOwnObj() != user)
      objs.LinkCatalogDepend(user, used);
  }
}

} // namespace vex
