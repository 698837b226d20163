#pragma once
// The comparer's steps for indexes: surplus ones are dropped, new ones created (the
// partitions' attached indexes before their partitioned tables' ones), and changed ones
// dropped and made again.

namespace vex {

class TKorrin;

void DropIndexes(TKorrin &aKorrin);  // step 15
void CreateIndexes(TKorrin &aKorrin);  // step 29
void AlterIndexes(TKorrin &aKorrin);  // step 30

} // namespace vex
