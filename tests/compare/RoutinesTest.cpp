// Functions, procedures and triggers: their texts and the comparer steps around them.

#include "CompareFixture.h"

#include "kinds/vexComp_Prc.h"
#include "kinds/vexComp_Trg.h"

#include <algorithm>

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

// Type defaults to integer. ioUnknown writes no mode word (as in scale(x integer)), and an empty
// defValue writes no DEFAULT.
struct Param {
  std::string name;
  TDBFieldType type = iftInteger;
  TParamInOutType mode = ioUnknown;
  std::string defValue;
};

class RoutinesTest : public CompareFixture {
protected:
  // Every test compares tables, procedures and triggers unless it picks another set.
  RoutinesTest() { korrin.SetCompareObjects(TCmpObjSetType{coTable, coProcedure, coTrigger}); }

  // Builds an SQL-language function in schema public with one TFldData per parameter. The
  // collection keys it by name and parameter types, as OverloadsAreKeyedByTheirParameterTypes
  // shows.
  static TPrcData *AddFunction(TCustomObjs &objs, const std::string &name,
                               const std::vector<Param> &params, const std::string &body,
                               TDBFieldType returns = iftInteger) {
    auto prc = std::make_unique<TPrcData>(&objs);
    prc->SetSchema("public");
    prc->SetObjName(name);
    prc->Language = "sql";
    prc->SetBody(body);
    for (const Param &p : params) {
      auto fld = std::make_unique<TFldData>(&objs);
      fld->SetObjName(p.name);
      fld->FieldType = p.type;
      fld->InOut = p.mode;
      fld->SetDefValue(p.defValue);
      prc->AddParam(std::move(fld));
    }
    // iftUnknown adds no return field, so a test can set RetValue text instead, such as "record"
    // or "trigger".
    if (returns != iftUnknown) {
      auto ret = std::make_unique<TFldData>(&objs);
      ret->FieldType = returns;
      prc->AddReturn(std::move(ret));
    }
    return static_cast<TPrcData *>(objs.AddObj(std::move(prc)));
  }

  // Builds a row-level trigger in public. The table name is passed through SetOwnName, and the
  // body is written after the FOR EACH ROW line.
  static TTrgData *AddTrigger(TCustomObjs &objs, const std::string &name, const std::string &table,
                              TInsUpdDelSet events, const std::string &body,
                              TBefAftType when = baBefore) {
    auto trg = std::make_unique<TTrgData>(&objs);
    trg->SetSchema("public");
    trg->SetObjName(name);
    trg->SetOwnName(table);
    trg->BefAft = when;
    trg->InsUpdDel = events;
    trg->ForEachRow = true;
    trg->SetBody(body);
    return static_cast<TTrgData *>(objs.AddObj(std::move(trg)));
  }

  // The texts of the statements that are no comments, in script order.
  Lines Executable() {
    // Search-path switches are left out as well as comments. rfind with position 0 only finds a
    // match at the start, so it works as a prefix test.
    Lines texts;
    for (const auto &st : exec.StatSeq)
      if (st->Typ != stComment && st->TextString().rfind("SET SEARCH_PATH", 0) != 0)
        texts.push_back(st->TextString());
    return texts;
  }

  // Counts comment statements by prefix, letting a test see how many times a step's header comment
  // was written.
  size_t CommentsStartingWith(const std::string &prefix) {
    return static_cast<size_t>(std::count_if(exec.StatSeq.begin(), exec.StatSeq.end(), [&](const auto &st) {
      return st->Typ == stComment && st->TextString().rfind(prefix, 0) == 0;
    }));
  }
};

// --- Function texts ------------------------------------------------------------------------

TEST_F(RoutinesTest, FunctionWithoutParametersIsKeyedAndDroppedWithEmptyParentheses) {
  // Even with no parameters, the key and the DROP carry empty parentheses, which is how overloads
  // stay apart.
  TPrcData *prc = AddFunction(M(), "now_id", {}, "SELECT 1");
  EXPECT_EQ(prc->ObjKeyDef(), "public.now_id()");
  EXPECT_EQ(prc->DropDef(), "DROP FUNCTION public.now_id()");
  EXPECT_EQ(prc->Def(), "CREATE FUNCTION public.now_id()\r\nRETURNS integer\r\nAS $$SELECT 1$$\r\n"
                        "LANGUAGE 'sql'");
}

// The same name with integer and with text parameters gives two entries rather than one replacing
// the other.
TEST_F(RoutinesTest, OverloadsAreKeyedByTheirParameterTypes) {
  AddFunction(M(), "fmt", {{"x", iftInteger}}, "SELECT 'i'");
  AddFunction(M(), "fmt", {{"x", iftText}}, "SELECT 't'");
  ASSERT_EQ(M().Prc.Count(), 2);
  EXPECT_TRUE(M().Prc.Contains("public.fmt(integer)"));
  EXPECT_TRUE(M().Prc.Contains("public.fmt(text)"));
}

// The DROP keeps OUT and INOUT and the names but leaves out DEFAULT 'x'. ParamDef(true) keeps the
// default and appends RETURNS built from RetValue.
TEST_F(RoutinesTest, DropKeepsModeWordsAndNamesButNoDefaults) {
  TPrcData *prc = AddFunction(M(), "pair", {{"a", iftInteger, ioOut}, {"b", iftText, ioInout, "'x'"}},
                              "SELECT 1, 'x'", iftUnknown);
  prc->RetValue = "record";
  EXPECT_EQ(prc->DropDef(), "DROP FUNCTION public.pair(OUT a integer,\r\nINOUT b text)");
  EXPECT_EQ(prc->ParamDef(true), "(OUT a integer,\r\nINOUT b text DEFAULT 'x')\r\nRETURNS record");
}

TEST_F(RoutinesTest, RoutineTexts) {
  struct Case {
    const char *what;
    std::function<void(TPrcData &)> setUp;
    std::string def;
  };
  // Each case starts from a fresh function f with body SELECT 1 and changes one aspect before Def
  // is read.
  const std::vector<Case> cases = {
      {"C function",
       [](TPrcData &p) {
         // With an empty body and language c, the object file and link symbol are written as AS
         // 'file', 'symbol' instead of a quoted body.
         p.SetBody("");
         p.Language = "c";
         p.ObjFile = "$libdir/ext";
         p.LinkSymbol = "ext_fn";
       },
       "CREATE FUNCTION public.f()\r\nRETURNS integer\r\nAS '$libdir/ext', 'ext_fn'\r\nLANGUAGE 'c'"},
      {"procedure",
       [](TPrcData &p) {
         // Func set to false with an empty Returns gives CREATE PROCEDURE and no RETURNS line.
         p.Func = false;
         p.Returns.Clear();
       },
       "CREATE PROCEDURE public.f()\r\nAS $$SELECT 1$$\r\nLANGUAGE 'sql'"},
      {"options",
       [](TPrcData &p) {
         p.Volatile = "STABLE";
         p.ProcStrict = true;
         p.SecurityDefiner = true;
         // These flags add STABLE STRICT SECURITY DEFINER after the language, and SETOF before the
         // result type.
         p.RetSetOf = true;
       },
       "CREATE FUNCTION public.f()\r\nRETURNS SETOF integer\r\nAS $$SELECT 1$$\r\n"
       "LANGUAGE 'sql' STABLE STRICT SECURITY DEFINER"},
      {"body holding the plain dollar tag",
       [](TPrcData &p) { p.SetBody("SELECT '$$'"); },
       "CREATE FUNCTION public.f()\r\nRETURNS integer\r\nAS $body$SELECT '$$'$body$\r\n"
       "LANGUAGE 'sql'"},
      {"body ending in a dollar",
       [](TPrcData &p) { p.SetBody("SELECT 1 -- in $"); },
       "CREATE FUNCTION public.f()\r\nRETURNS integer\r\nAS $body$SELECT 1 -- in $$body$\r\n"
       "LANGUAGE 'sql'"},
  };
  for (const Case &c : cases) {
    // A local TObjs per case keeps each function f apart from the other cases and from the
    // collections the comparison uses.
    TObjs objs;
    objs.SetDatabaseType(dbPostgreSQL);
    TPrcData *prc = AddFunction(objs, "f", {}, "SELECT 1");
    c.setUp(*prc);
    EXPECT_EQ(prc->Def(), c.def) << c.what;
  }
}

// EmptyDef keeps the name, parameters and result, but swaps the body for a plpgsql block that does
// nothing.
TEST_F(RoutinesTest, EmptiedFunctionIsPlpgsqlWithItsSignature) {
  TPrcData *prc = AddFunction(M(), "f", {{"x", iftText}}, "SELECT length(x)");
  EXPECT_EQ(prc->EmptyDef(), "CREATE FUNCTION public.f(x text)\r\nRETURNS integer\r\n"
                             "AS $$BEGIN NULL; END$$\r\nLANGUAGE 'plpgsql'");
}

// --- Function steps --------------------------------------------------------------------------

TEST_F(RoutinesTest, ChangedBodyGivesOneReplace) {
  AddFunction(M(), "f", {{"x", iftInteger}}, "SELECT x * 2");
  AddFunction(T(), "f", {{"x", iftInteger}}, "SELECT x + x");
  Compare();
  EXPECT_EQ(Executable(), Lines{"CREATE OR REPLACE FUNCTION public.f(x integer)\r\nRETURNS integer\r\n"
                                "AS $$SELECT x * 2$$\r\nLANGUAGE 'sql'"});
  EXPECT_EQ(CommentsStartingWith("/* Alter ("), 1u);
  EXPECT_TRUE(errors.empty());
}

// Tables, trigger functions and triggers that are equal on both sides give an empty script.
TEST_F(RoutinesTest, IdenticalRoutinesAndTriggersGiveNoScript) {
  for (TCustomObjs *objs : {&M(), &T()}) {
    AddTable(*objs, "public", "t", {{"id"}});
    AddFunction(*objs, "f", {}, "BEGIN RETURN NEW; END", iftUnknown)->RetValue = "trigger";
    AddTrigger(*objs, "t_f", "t", {iudInsert}, "EXECUTE FUNCTION public.f()");
  }
  EXPECT_EQ(Compare(), Lines{});
}

// The parameter type is part of the key, so these are two different functions: the integer one
// from T() is dropped and the numeric one from M() is created.
TEST_F(RoutinesTest, ChangedParameterTypeDropsTheOldAndCreatesTheNew) {
  AddFunction(M(), "scale", {{"x", iftNumeric}}, "SELECT x");
  AddFunction(T(), "scale", {{"x", iftInteger}}, "SELECT x");
  Compare();
  EXPECT_EQ(Executable(), (Lines{"DROP FUNCTION public.scale(x integer)",
                                 "CREATE FUNCTION public.scale(x numeric)\r\nRETURNS integer\r\n"
                                 "AS $$SELECT x$$\r\nLANGUAGE 'sql'"}));
}

// Both sides share the key label(integer), while the parameter name and the result type differ.
TEST_F(RoutinesTest, ChangedResultOrParameterNameIsDroppedAndCreatedOnce) {
  AddFunction(M(), "label", {{"id", iftInteger}}, "SELECT 'x'", iftVarchar);
  AddFunction(T(), "label", {{"key", iftInteger}}, "SELECT 'x'", iftText);
  Compare();
  // Replacing in place cannot change either; the second alter pass finds nothing left.
  EXPECT_EQ(Executable(), (Lines{"DROP FUNCTION public.label(key integer)",
                                 "CREATE FUNCTION public.label(id integer)\r\nRETURNS varchar\r\n"
                                 "AS $$SELECT 'x'$$\r\nLANGUAGE 'sql'"}));
}

// Column b exists only in T(), and T()'s function is linked as depending on it. The script must
// first empty the function and later restore its body, and the restore flag on M()'s function must
// end up cleared.
TEST_F(RoutinesTest, RoutineEmptiedForADroppedColumnGetsItsBodyBack) {
  AddTable(M(), "public", "t", {{"a"}});
  TTblData *table = AddTable(T(), "public", "t", {{"a"}, {"b"}});
  AddFunction(M(), "f", {}, "SELECT 1");
  TPrcData *user = AddFunction(T(), "f", {}, "SELECT 1");
  T().LinkDepend(user, table, "b");
  Compare();

  const Lines texts = Executable();
  const std::string emptied = "CREATE OR REPLACE FUNCTION public.f()\r\nRETURNS integer\r\n"
                              "AS $$BEGIN NULL; END$$\r\nLANGUAGE 'plpgsql'";
  const std::string restored = "CREATE OR REPLACE FUNCTION public.f()\r\nRETURNS integer\r\n"
                               "AS $$SELECT 1$$\r\nLANGUAGE 'sql'";
  // at returns the index of a text, or texts.size() when it is absent. The ASSERT_LT checks make
  // sure both texts exist before their order is compared.
  auto at = [&](const std::string &text) { return std::find(texts.begin(), texts.end(), text) - texts.begin(); };
  ASSERT_LT(at(emptied), static_cast<long>(texts.size())) << ::testing::PrintToString(texts);
  ASSERT_LT(at(restored), static_cast<long>(texts.size())) << ::testing::PrintToString(texts);
  EXPECT_LT(at(emptied), at(restored));
  EXPECT_FALSE(M().Prc.Find("public.f()")->GetRestoreBody());
}

// The trigger function exists only in T(), and the trigger linked to it is dropped before the
// function.
TEST_F(RoutinesTest, SurplusFunctionTakesItsTriggersAlongFirst) {
  AddTable(M(), "public", "t", {{"id"}});
  AddTable(T(), "public", "t", {{"id"}});
  TPrcData *fn = AddFunction(T(), "guard", {}, "BEGIN RETURN NEW; END", iftUnknown);
  fn->RetValue = "trigger";
  TTrgData *trg = AddTrigger(T(), "t_guard", "t", {iudUpdate}, "EXECUTE FUNCTION public.guard()");
  T().LinkDepend(trg, fn, "");
  Compare();
  EXPECT_EQ(Executable(), (Lines{"DROP TRIGGER t_guard ON public.t", "DROP FUNCTION public.guard()"}));
}

// --- Triggers ------------------------------------------------------------------------------

TEST_F(RoutinesTest, TriggerHeaders) {
  struct Case {
    TInsUpdDelSet events;
    TBefAftType when;
    std::string head;
  };
  const std::vector<Case> cases = {
      {{iudInsert, iudUpdate}, baBefore, "  BEFORE INSERT OR UPDATE\r\n"},
      {{iudDelete}, baAfter, "  AFTER DELETE\r\n"},
      {{iudInsert}, baInsteadOf, "  INSTEAD OF INSERT\r\n"},
  };
  for (const Case &c : cases) {
    TObjs objs;
    objs.SetDatabaseType(dbPostgreSQL);
    // Audit is quoted for its capital letter and order for being a reserved word. Events are
    // joined by OR, each on its own indented line.
    TTrgData *trg = AddTrigger(objs, "Audit", "order", c.events, "EXECUTE FUNCTION public.f()", c.when);
    EXPECT_EQ(trg->Def(), "CREATE TRIGGER \"Audit\"\r\n" + c.head +
                              "  ON public.\"order\"\r\n  FOR EACH ROW\r\nEXECUTE FUNCTION public.f()");
    EXPECT_EQ(trg->DropDef(), "DROP TRIGGER \"Audit\" ON public.\"order\"");
  }
}

// The trigger key takes in the table, so one name on tables a and b gives two entries.
TEST_F(RoutinesTest, TriggerNamesAreUniquePerTable) {
  AddTrigger(M(), "touch", "a", {iudInsert}, "EXECUTE FUNCTION public.f()");
  AddTrigger(M(), "touch", "b", {iudInsert}, "EXECUTE FUNCTION public.f()");
  EXPECT_EQ(M().Trg.Count(), 2);
}

// A changed body is not replaced in place: the trigger is dropped and then created with M()'s
// text.
TEST_F(RoutinesTest, TriggerWithNewBodyIsDroppedAndCreatedAgain) {
  AddTable(M(), "public", "t", {{"id"}});
  AddTable(T(), "public", "t", {{"id"}});
  AddTrigger(M(), "t_x", "t", {iudInsert}, "EXECUTE FUNCTION public.g()");
  AddTrigger(T(), "t_x", "t", {iudInsert}, "EXECUTE FUNCTION public.f()");
  Compare();
  EXPECT_EQ(Executable(), (Lines{"DROP TRIGGER t_x ON public.t",
                                 "CREATE TRIGGER t_x\r\n  BEFORE INSERT\r\n  ON public.t\r\n"
                                 "  FOR EACH ROW\r\nEXECUTE FUNCTION public.g()"}));
}

// Changed events take the same drop-and-create path as a changed body.
TEST_F(RoutinesTest, TriggerWithNewEventsIsMadeAnew) {
  AddTable(M(), "public", "t", {{"id"}});
  AddTable(T(), "public", "t", {{"id"}});
  AddTrigger(M(), "t_x", "t", {iudInsert, iudDelete}, "EXECUTE FUNCTION public.f()");
  AddTrigger(T(), "t_x", "t", {iudInsert}, "EXECUTE FUNCTION public.f()");
  Compare();
  EXPECT_EQ(Executable(), (Lines{"DROP TRIGGER t_x ON public.t",
                                 "CREATE TRIGGER t_x\r\n  BEFORE INSERT OR DELETE\r\n  ON public.t\r\n"
                                 "  FOR EACH ROW\r\nEXECUTE FUNCTION public.f()"}));
}

// Equal triggers normally write nothing. Setting the restore flag on the master trigger
// mid-comparison makes the comparer write two statements for it, and afterwards the flag must be
// cleared.
TEST_F(RoutinesTest, TriggerMarkedForRestoreIsRewrittenThoughUnchanged) {
  AddTable(M(), "public", "t", {{"id"}});
  AddTable(T(), "public", "t", {{"id"}});
  TTrgData *master = AddTrigger(M(), "t_x", "t", {iudInsert}, "EXECUTE FUNCTION public.f()");
  AddTrigger(T(), "t_x", "t", {iudInsert}, "EXECUTE FUNCTION public.f()");
  // The exact log text is the only hook used here. If that message changes, the flag is never set
  // and the count check fails.
  korrin.SetOnLogNextLine([&](TObject *, const std::string &line) {
    // Just before the trigger phase a rebuild has asked for the real body back.
    if (line == "Đang kiểm tra trigger cần sửa...")
      master->SetRestoreBody(true);
  });
  Compare();
  EXPECT_EQ(Executable().size(), 2u);
  EXPECT_FALSE(master->GetRestoreBody());
}

} // namespace
} // namespace comparetest
