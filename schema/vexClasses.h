#pragma once
// The schema object model, one concept per header: schema objects with their dependency
// links (vexDbObj.h), the sorted per-kind object lists (vexObjList.h) and the collection of
// one database's objects (vexCustomObjs.h), the statement record of a change script
// (vexStatement.h) and the bases of the four library components: structure, extractor,
// executor and comparer (vexCustomDBStructure.h, vexCustomExtract.h, vexCustomSQLExec.h,
// vexCustomKorrin.h). The model's objects write their own statements through the
// comparer and executor bases, which is why those bases live in this layer.
//
// Ownership: a collection owns its objects, an object owns its links, an executor owns
// its statements, a structure owns its collection. Everything else is a plain pointer
// that a removal notice (or the owner's destruction) clears.

#include "schema/vexEvents.h"
#include "schema/vexQuoting.h"
#include "schema/vexDbObj.h"
#include "schema/vexObjList.h"
#include "schema/vexCustomObjs.h"
#include "schema/vexStatement.h"
#include "schema/vexCustomDBStructure.h"
#include "schema/vexCustomExtract.h"
#include "schema/vexCustomSQLExec.h"
#include "schema/vexCustomKorrin.h"
