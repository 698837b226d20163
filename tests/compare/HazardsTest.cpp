// What a column type change does to the values: kept (and whether the table is
// rewritten), or at risk.

#include "compare/vexHazards.h"

#include <gtest/gtest.h>

using namespace vex;

namespace {

// One row of the table: the type text before and after the change, whether the values survive, and
// whether the table must be rewritten when they do.
struct TChangeCase {
  const char *from, *to;
  bool lossless, rewrite;
};

// Types are written as the server spells them, with lengths, array brackets and COLLATE clauses.
// Most pairs appear both ways, so each widening sits beside the matching narrowing, and every
// narrowing is expected to put values at risk.
const TChangeCase kChanges[] = {
    {"character varying(10)", "character varying(20)", true, false},
    {"character varying(10)", "text", true, false},
    {"character varying(20)", "character varying(10)", false, true},
    {"text", "character varying(10)", false, true},
    {"character(3)", "text", false, true}, // the trailing blanks go
    {"numeric(10,2)", "numeric(12,2)", true, false},
    {"numeric(10,2)", "numeric(12,4)", true, true},
    {"numeric(10,2)", "numeric(10,0)", false, true},
    {"numeric(10,2)", "numeric", true, false},
    {"numeric", "numeric(10,2)", false, true},
    {"integer", "bigint", true, true},
    {"bigint", "integer", false, true},
    {"integer", "numeric(10,0)", true, true},
    {"integer", "numeric(9,0)", false, true},
    {"integer", "text", true, true},
    {"text", "integer", false, true},
    {"real", "double precision", true, true},
    {"double precision", "real", false, true},
    {"timestamp with time zone", "date", false, true},
    {"date", "timestamp with time zone", true, true},
    {"timestamp(3) without time zone", "timestamp without time zone", true, false},
    {"timestamp without time zone", "timestamp(3) without time zone", false, true},
    {"bit(4)", "bit(8)", true, true},
    {"bit(8)", "bit(4)", false, true},
    {"integer[]", "bigint[]", true, true},
    {"integer[]", "integer", false, true},
    {"text COLLATE \"C\"", "text", true, false},
    {"text", "text collate public.\"No Case\"", true, false},
    {"character varying(10)[] collate public.x", "character varying(20)[]", true, false},
};

} // namespace

// Each case passes the two texts to ClassifyTypeChange and prints the pair on a failure, so one
// bad row does not hide the rows after it.
TEST(Hazards, TypeChangesKeepOrRiskTheValues) {
  for (const TChangeCase &c : kChanges) {
    const TTypeChange change = ClassifyTypeChange(c.from, c.to);
    EXPECT_EQ(change.Lossless, c.lossless) << c.from << " -> " << c.to;
    // Rewrite is compared only for lossless changes; every lossy row expects true, but that flag
    // is not checked.
    if (change.Lossless) {
      EXPECT_EQ(change.Rewrite, c.rewrite) << c.from << " -> " << c.to;
    }
  }
}
