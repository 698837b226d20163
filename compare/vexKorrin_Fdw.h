#pragma once
// Comparer steps for foreign data: wrappers, servers, foreign tables and user mappings are
// dropped, altered or created so that the target's match the master's.

namespace vex {

class TKorrin;

// Foreign data: what goes before the tables change, wrappers, servers and
// foreign tables after the tables are made, user mappings after the roles.
void DropForeignObjects(TKorrin &aKorrin);
void CreateForeignObjects(TKorrin &aKorrin);
void CreateUserMappings(TKorrin &aKorrin);

} // namespace vex
