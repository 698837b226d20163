// The replica identity of a table as ALTER TABLE ... REPLICA IDENTITY writes it.

#include "kinds/vexComp_Tbl.h"

namespace vex {

std::string TTblData::ReplicaIdentityDef() const {
  switch (ReplicaIdentity) {
  case 'f': return "FULL";
  case 'n': return "NOTHING";
  case 'i': return "USING INDEX " + QuoteIdent(ReplicaIndex.str());
  default: return "DEFAULT";
  }
}

} // namespace vex
