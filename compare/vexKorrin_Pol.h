#pragma once
// Comparer steps for policies and the tables' row security: policies that differ are dropped
// and created again, row security enabled or forced as on the master's tables.

namespace vex {

class TKorrin;

void DropPolicies(TKorrin &aKorrin);  // after step 16
void AlterRowSecurity(TKorrin &aKorrin);  // after step 39
void CreatePolicies(TKorrin &aKorrin);  // after step 39

} // namespace vex
