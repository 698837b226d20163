#pragma once
// Comparer steps for text search dictionaries and configurations: changed in place where ALTER
// can, else dropped and made again; the indexes over a configuration changed in place rebuilt.

namespace vex {

class TKorrin;

// Text search dictionaries and configurations: made, altered and made
// again after the collations; those that go are dropped with the collations.
void CreateTextSearchObjects(TKorrin &aKorrin);
void DropTextSearchObjects(TKorrin &aKorrin);

} // namespace vex
