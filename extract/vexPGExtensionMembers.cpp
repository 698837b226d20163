#include "extract/vexPGExtensionMembers.h"

#include "access/vexDBEngine.h"

#include <algorithm>

namespace vex {

void TPGExtensionMembers::Read(TVEXQuery &q) {
  fOidsByCatalog.clear();
  q.SQL().clear();
  // Found from the extensions' side: pg_depend is indexed by what a row refers to, not by
  // its kind, and a large schema has hundreds of thousands of rows there.
  q.SQL().push_back("select cat.relname as catalog, d.objid from pg_catalog.pg_extension x");
  q.SQL().push_back("join pg_catalog.pg_depend d on d.refclassid = 'pg_catalog.pg_extension'::pg_catalog.regclass");
  q.SQL().push_back(" and d.refobjid = x.oid and d.deptype = 'e'");
  q.SQL().push_back("join pg_catalog.pg_class cat on cat.oid = d.classid");
  q.Open();
  while (!q.Eof()) {
    fOidsByCatalog[q.FieldByName("CATALOG").AsString()].push_back(q.FieldByName("OBJID").AsLargeInt());
    q.Next();
  }
  q.Close();
  for (auto &[catalog, oids] : fOidsByCatalog) {
    std::sort(oids.begin(), oids.end());
    oids.erase(std::unique(oids.begin(), oids.end()), oids.end());
  }
}

std::string TPGExtensionMembers::NotMemberCondition(const std::string &catalog,
                                                    const std::string &oidColumn) const {
  const auto members = fOidsByCatalog.find(catalog);
  if (members == fOidsByCatalog.end() || members->second.empty())
    return "true";
  // The oids are numbers the server gave; a constant list is one the server can hash.
  std::string list;
  for (const std::int64_t oid : members->second)
    list += (list.empty() ? "" : ",") + std::to_string(oid);
  return oidColumn + " <> all('{" + list + "}'::pg_catalog.oid[])";
}

} // namespace vex
