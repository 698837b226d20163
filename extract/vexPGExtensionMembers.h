#pragma once
// The objects that extensions bring, read once per extraction as pg_dump reads them: a
// member belongs to its extension, which creates, changes and drops it; it is never an
// object of its own. The catalog queries leave the members out by their oids instead of
// each probing pg_depend once per row they read.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vex {

class TVEXQuery;

class TPGExtensionMembers {
public:
  // Reads every member with Q, inside the extraction's snapshot.
  void Read(TVEXQuery &q);

  // The condition that keeps the members out of a catalog query: OIDCOLUMN is the oid of a
  // row of the catalog table CATALOG of pg_catalog ("pg_class", "pg_proc", "pg_type", ...).
  std::string NotMemberCondition(const std::string &catalog, const std::string &oidColumn) const;

private:
  // Catalog name -> the oids of its rows that are members, in ascending order.
  std::unordered_map<std::string, std::vector<std::int64_t>> fOidsByCatalog;
};

} // namespace vex
