#pragma once
// The comparer's steps for domains, types and conversions: new ones are created, changed
// ones altered where the server allows it and otherwise made again, their table columns
// passing through another type meanwhile; surplus ones are dropped.

#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Tbl.h"

#include <vector>

namespace vex {

class TKorrin;

void CreateDomains(TKorrin &aKorrin);
void AlterDomains(TKorrin &aKorrin);

// The two halves of making a domain again around what it stands on (its collation made
// again): the target's columns of it pass to its base type and it is dropped (their
// list returned); then the master's is made, and the columns take it again.
std::vector<TFldData *> ReleaseDomain(TKorrin &aKorrin, TDmnData *aTarget);
void RemakeDomain(TKorrin &aKorrin, TDmnData *aMaster, const std::vector<TFldData *> &aColumns);
void DropDomains(TKorrin &aKorrin);
void CreateConversions(TKorrin &aKorrin);
void AlterConversions(TKorrin &aKorrin);
void DropConversions(TKorrin &aKorrin);

} // namespace vex
