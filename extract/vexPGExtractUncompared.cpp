// The kinds of objects PostgreSQL has that the comparison does not compare, counted, so
// that a difference in them is not silently left out: one query, in the run's snapshot,
// over what users made (oids past initdb's) and no extension brought.

#include "extract/vexPGExtractUncompared.h"

#include "extract/vexPGDatabaseExtract.h"

namespace vex {

namespace {

struct TUncomparedKind {
  const char *Singular;
  const char *Plural;
  const char *Catalog;
  const char *Condition; // beyond user-made and no extension member; "true" for none
};

constexpr TUncomparedKind kUncomparedKinds[] = {
    {"text search parser", "text search parsers", "pg_ts_parser", "true"},
    {"text search template", "text search templates", "pg_ts_template", "true"},
    {"transform", "transforms", "pg_transform", "true"},
    {"access method", "access methods", "pg_am", "true"},
    {"procedural language", "procedural languages", "pg_language", "true"},
    {"subscription", "subscriptions", "pg_subscription",
     "x.subdbid = (select d.oid from pg_catalog.pg_database d where d.datname = pg_catalog.current_database())"},
};

} // namespace

std::string TUncompared::Words() const {
  return std::to_string(Count) + " " + (Count == 1 ? Singular : Plural);
}

void CountUncomparedKinds(TPGDBExtract &aRun, std::vector<TUncompared> &aUncompared) {
  aUncompared.clear();
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  int index = 0;
  for (const TUncomparedKind &kind : kUncomparedKinds) {
    const std::string catalog = kind.Catalog;
    sql.push_back(std::string(index == 0 ? "" : "union all ") + "select " + std::to_string(index) +
                  " as kind, pg_catalog.count(*) as objects from pg_catalog." + catalog + " x where x.oid >= " +
                  kPGFirstUserOid + " and " + kind.Condition + " and " + aRun.PGNotExtensionMember(catalog, "x.oid"));
    ++index;
  }
  sql.push_back("order by 1");
  aRun.ForEachRow([&] {
    const int objects = static_cast<int>(aRun.fQ->FieldByName("OBJECTS").AsLargeInt());
    if (objects == 0)
      return;
    const TUncomparedKind &kind = kUncomparedKinds[aRun.fQ->FieldByName("KIND").AsInteger()];
    aUncompared.push_back({kind.Singular, kind.Plural, objects});
  });
}

} // namespace vex
