#pragma once
// Comparer steps for roles and grants: roles are created by kind (roles, logins, users) and
// dropped the other way round; grants that differ are taken back and given again.

namespace vex {

class TKorrin;

void CreateRoles(TKorrin &aKorrin);  // step 42
void RevokeGrants(TKorrin &aKorrin);  // step 46
void CreateGrants(TKorrin &aKorrin);  // step 46
void DropRoles(TKorrin &aKorrin);  // step 47

} // namespace vex
