#pragma once
// The comparer's steps for schemas, tables and columns: which tables and columns differ,
// and the creates, changes and drops of schemas, tables and columns.

namespace vex {

class TKorrin;

void CheckTables(TKorrin &aKorrin);  // step 1: which tables and columns differ
void CreateSchemas(TKorrin &aKorrin);  // step 4
void DescribeSchemas(TKorrin &aKorrin);  // step 5
void CreateTables(TKorrin &aKorrin);  // step 21
void CreateFields(TKorrin &aKorrin);  // step 22, first part
void AlterTables(TKorrin &aKorrin);  // step 22, second part
void AlterFields(TKorrin &aKorrin);  // step 22, third part
void DropFields(TKorrin &aKorrin);  // step 23, first part
void DropTables(TKorrin &aKorrin);  // step 23, second part
void DropSchemas(TKorrin &aKorrin);  // step 45

} // namespace vex
