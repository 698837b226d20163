// The view query and rule parts read from the server's renderings.

#include "extract/vexPGExtractViews.h"

#include <gtest/gtest.h>

using namespace vex;

namespace {

// The leading space and the final ";" are cut, and the text between them, with its line ends, is
// kept as it is.
TEST(ViewTexts, BodyIsTrimmedWithoutFinalSemicolonAndKeepsItsLineEnds) {
  // A line end inside a literal is part of its value.
  EXPECT_EQ(PGViewBody(" SELECT t.id,\n    t.name\n   FROM public.t WHERE t.name <> 'a\nb';"),
            "SELECT t.id,\n    t.name\n   FROM public.t WHERE t.name <> 'a\nb'");
  // Text with nothing to trim comes back unchanged.
  EXPECT_EQ(PGViewBody("SELECT 1"), "SELECT 1");
}

TEST(ViewTexts, RuleParts) {
  // cond keeps the WHERE part with its parentheses and is empty when there is none. action is
  // INSTEAD or ALSO as written, or empty when neither is written. nothing is set for DO INSTEAD
  // NOTHING. expr is the command after DO, without its final ";".
  struct Case {
    std::string def, cond, action;
    bool nothing;
    std::string expr;
  };
  const Case cases[] = {
      {"CREATE RULE r AS\n    ON INSERT TO public.t\n   WHERE (new.id > 0) DO INSTEAD  INSERT INTO "
       "public.log (id)\n  VALUES (new.id);",
       "(new.id > 0)", "INSTEAD", false, "INSERT INTO public.log (id)\n  VALUES (new.id)"},
      {"CREATE RULE r AS\n    ON DELETE TO public.t DO INSTEAD NOTHING;", "", "INSTEAD", true, ""},
      {"CREATE RULE r AS\n    ON UPDATE TO public.t DO  NOTIFY t;", "", "", false, "NOTIFY t"},
      // Key words inside quoted names, literals and parentheses do not count.
      {"CREATE RULE \"DO\" AS\n    ON INSERT TO \"DO\".\"TO WHERE\"\n   WHERE (new.s = ' DO x') DO "
       "ALSO (NOTIFY a;\n NOTIFY b;\n);",
       "(new.s = ' DO x')", "ALSO", false, "(NOTIFY a;\n NOTIFY b;\n)"},
      {"CREATE RULE r AS\n    ON INSERT TO public.t\n   WHERE (new.s = E'it\\'s DO') DO  NOTIFY t;",
       "(new.s = E'it\\'s DO')", "", false, "NOTIFY t"},
  };
  for (const Case &c : cases) {
    const TPGRuleParts parts = PGSplitRuleDef(c.def);
    EXPECT_TRUE(parts.Read) << c.def;
    EXPECT_EQ(parts.Cond, c.cond) << c.def;
    EXPECT_EQ(parts.Action, c.action) << c.def;
    EXPECT_EQ(parts.Nothing, c.nothing) << c.def;
    EXPECT_EQ(parts.RuleExpr, c.expr) << c.def;
  }
}

TEST(ViewTexts, RuleTextOfAnotherShapeIsNotRead) {
  // Text that is not a CREATE RULE, or one that stops before its DO, gives Read false.
  EXPECT_FALSE(PGSplitRuleDef("SELECT 1").Read);
  EXPECT_FALSE(PGSplitRuleDef("CREATE RULE r AS ON INSERT TO public.t").Read);
}

} // namespace
