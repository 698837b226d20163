#pragma once
// Comparer steps for extensions: created right after the schemas, moved or updated in place
// when they can be, dropped after everything that used them.

namespace vex {

class TKorrin;

void CreateExtensions(TKorrin &aKorrin);
void AlterExtensions(TKorrin &aKorrin);
void DescribeExtensions(TKorrin &aKorrin);
void DropExtensions(TKorrin &aKorrin);

} // namespace vex
