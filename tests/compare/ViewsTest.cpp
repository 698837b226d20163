/*
 * Exercises views and rules: the text of their definitions, when a compared view is dropped and
 * created again, and how links made with LinkDepend order those statements around tables, columns
 * and other views. The fixture compares only tables, views and domains unless a test changes that
 * set. AddView and AddRule build objects on one side. Texts lists statements and section comments
 * from the executor's sequence, and Position finds a text in such a list, returning the list's
 * size when the text is absent.
 */
#include "CompareFixture.h"

#include "kinds/vexComp_Rul.h"
#include "kinds/vexComp_Viw.h"

#include <algorithm>

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

class ViewsTest : public CompareFixture {
protected:
  // coRule is left out, so rules that only T() has are dropped but new rules are not created until
  // a test adds it, as the rule comparison test shows.
  ViewsTest() { korrin.SetCompareObjects({coTable, coView, coDomain}); }

  // Each name in cols becomes a field carrying only its name, which is what gives Def a column
  // list.
  static TViwData *AddView(TCustomObjs &objs, const std::string &schema, const std::string &name,
                           const std::string &body, const std::vector<std::string> &cols = {}) {
    auto view = std::make_unique<TViwData>(&objs);
    view->SetSchema(schema);
    view->SetObjName(name);
    view->SetBody(body);
    for (const std::string &col : cols) {
      auto fld = std::make_unique<TFldData>(&objs);
      fld->SetObjName(col);
      view->AddField(std::move(fld));
    }
    return static_cast<TViwData *>(objs.AddObj(std::move(view)));
  }

  // The rule and its table both sit in schema public, the table through SchName; the definition
  // names the table as SchName.TblName.
  static TRulData *AddRule(TCustomObjs &objs, const std::string &name, const std::string &table,
                           TInsUpdDelType event, const std::string &expr) {
    auto rule = std::make_unique<TRulData>(&objs);
    rule->SetSchema("public");
    rule->SetObjName(name);
    rule->TblName = table;
    rule->SchName = "public";
    rule->Event = event;
    rule->RuleExpr = expr;
    return static_cast<TRulData *>(objs.AddObj(std::move(rule)));
  }

  // The statements and comments in script order, each as its text (lines joined by CR LF).
  Lines Texts() {
    Lines texts;
    // Entries whose ObjType is dboUnknown are kept only when they are comments.
    for (const auto &st : exec.StatSeq)
      if (st->ObjType != dboUnknown || st->Typ == stComment)
        texts.push_back(st->TextString());
    return texts;
  }

  size_t Position(const Lines &texts, const std::string &text) {
    return static_cast<size_t>(std::find(texts.begin(), texts.end(), text) - texts.begin());
  }
};

// Def breaks lines with CR LF: the column list puts each name on its own line, and the body
// follows AS on a line of its own. Mixed-case names and names with spaces are quoted.
TEST_F(ViewsTest, DefinitionWithAndWithoutColumns) {
  TViwData *plain = AddView(M(), "public", "v", "SELECT 1");
  EXPECT_EQ(plain->Def(), "CREATE VIEW public.v\r\n AS \r\nSELECT 1");
  TViwData *named = AddView(M(), "Sales", "Big Orders", "SELECT 1, 2", {"id", "Total"});
  EXPECT_EQ(named->Def(),
            "CREATE VIEW \"Sales\".\"Big Orders\"(\r\nid,\r\n\"Total\")\r\n AS \r\nSELECT 1, 2");
  EXPECT_EQ(named->DropDef(), "DROP VIEW \"Sales\".\"Big Orders\"");
  // An excluded view has no drop text.
  named->CompExclude = true;
  EXPECT_EQ(named->DropDef(), "");
}

// A changed body is not altered: the view is dropped and created again under one section comment,
// and each step gets its own comment.
TEST_F(ViewsTest, ChangedViewIsDroppedAndCreatedOnce) {
  AddView(M(), "public", "v", "SELECT 2");
  AddView(T(), "public", "v", "SELECT 1");
  Compare();
  EXPECT_EQ(Texts(), (Lines{"/* Alter View (Drop, Create)... */", "/* Drop altered view: v */",
                            "DROP VIEW public.v", "/* Create altered view: v */",
                            "/* Create view: v (ViwData.CreateDependDef) */",
                            "CREATE VIEW public.v\r\n AS \r\nSELECT 2"}));
}

TEST_F(ViewsTest, IdenticalViewsGiveAnEmptyScript) {
  AddView(M(), "public", "v", "SELECT 1", {"a"});
  AddView(T(), "public", "v", "SELECT 1", {"a"});
  EXPECT_TRUE(Compare().empty());
}

TEST_F(ViewsTest, RecreateMarkRebuildsAnUnchangedView) {
  TViwData *view = AddView(M(), "public", "v", "SELECT 1");
  AddView(T(), "public", "v", "SELECT 1");
  // Only views are compared here.
  korrin.SetCompareObjects({coView});
  // The mark is set from outside once the twins are paired, as a rebuilt table would.
  korrin.OnBeforeCompare = [&](TObject *) { view->SetReCreate(true); };
  Compare();
  // The bodies match, yet the mark makes the script drop and create v, with recreate in both
  // comments. Afterwards the mark is cleared on the view and on the twin that RefObj returns.
  const Lines texts = Texts();
  EXPECT_LT(Position(texts, "/* Drop altered view: v (recreate) */"), texts.size());
  EXPECT_LT(Position(texts, "/* Create altered view: v (recreate) */"), texts.size());
  EXPECT_FALSE(view->ReCreate());
  EXPECT_FALSE(static_cast<TViwData *>(view->RefObj())->ReCreate());
}

// CompExclude keeps the excluded view only T() has from being dropped, and the excluded view only
// M() has from being created.
TEST_F(ViewsTest, SurplusViewIsDroppedExcludedOneIsKept) {
  AddView(T(), "public", "gone", "SELECT 1");
  AddView(T(), "public", "kept", "SELECT 1")->CompExclude = true;
  AddView(M(), "public", "skipped", "SELECT 1")->CompExclude = true;
  Compare();
  EXPECT_EQ(Texts(), (Lines{"/* Drop View... */", "DROP VIEW public.gone", ""}));
}

// a_outer sorts before b_inner by name, so b_inner being created first shows that the link decides
// the order.
TEST_F(ViewsTest, UsedViewIsCreatedFirst) {
  TViwData *outer = AddView(M(), "public", "a_outer", "SELECT * FROM public.b_inner");
  TViwData *inner = AddView(M(), "public", "b_inner", "SELECT 1");
  M().LinkDepend(outer, inner, "");
  Compare();
  Lines views;
  for (const std::string &text : Statements())
    if (text.rfind("CREATE VIEW", 0) == 0)
      views.push_back(text);
  ASSERT_EQ(views.size(), 2u);
  EXPECT_NE(views[0].find("b_inner\r\n AS"), std::string::npos);
  EXPECT_NE(views[1].find("a_outer\r\n AS"), std::string::npos);
}

// Only inner_v's body differs. outer_v is the same on both sides but reads from inner_v, so it is
// dropped before inner_v and created after it, exactly once.
TEST_F(ViewsTest, ViewOverAChangedViewIsDroppedFirstAndCreatedAgain) {
  for (TCustomObjs *objs : {&M(), &T()}) {
    TViwData *inner = AddView(*objs, "public", "inner_v", objs == &M() ? "SELECT 2" : "SELECT 1");
    TViwData *outer = AddView(*objs, "public", "outer_v", "SELECT * FROM public.inner_v");
    objs->LinkDepend(outer, inner, "");
  }
  Compare();
  const Lines st = Statements();
  auto at = [&](const std::string &text) { return Position(st, text); };
  const size_t dropOuter = at("DROP VIEW public.outer_v");
  const size_t dropInner = at("DROP VIEW public.inner_v");
  const size_t createInner = at("CREATE VIEW public.inner_v\r\n AS \r\nSELECT 2");
  const size_t createOuter = at("CREATE VIEW public.outer_v\r\n AS \r\nSELECT * FROM public.inner_v");
  ASSERT_LT(createOuter, st.size());
  EXPECT_LT(dropOuter, dropInner);
  EXPECT_LT(dropInner, createInner);
  EXPECT_LT(createInner, createOuter);
  EXPECT_EQ(std::count(st.begin(), st.end(), st[createOuter]), 1);
}

// The view is linked to the table and to its column id. id changes type, so the view must be gone
// before the ALTER COLUMN and created again after it.
TEST_F(ViewsTest, ViewOverAColumnWhoseTypeChangesGoesAroundTheAlter) {
  for (TCustomObjs *objs : {&M(), &T()}) {
    TTblData *table = AddTable(*objs, "public", "t",
                               {{"id", objs == &M() ? iftBigInt : iftInteger}});
    TViwData *view = AddView(*objs, "public", "v", "SELECT t.id FROM public.t", {"id"});
    objs->LinkDepend(view, table, "");
    objs->LinkDepend(view, table, "id");
  }
  Compare();
  const Lines st = Statements();
  const size_t drop = Position(st, "DROP VIEW public.v");
  // The ALTER statement is matched by a fragment, so the exact target type text does not matter
  // here.
  const size_t alter = static_cast<size_t>(
      std::find_if(st.begin(), st.end(),
                   [](const std::string &s) { return s.find("ALTER COLUMN id TYPE") != std::string::npos; }) -
      st.begin());
  const size_t create = Position(st, "CREATE VIEW public.v(\r\nid)\r\n AS \r\nSELECT t.id FROM public.t");
  ASSERT_LT(create, st.size());
  EXPECT_LT(drop, alter);
  EXPECT_LT(alter, create);
}

// The view in T() reads from a table only T() has. It is dropped before that table, and M()'s
// version of the view is created after the table is dropped.
TEST_F(ViewsTest, ViewOverADroppedTableGoesFirst) {
  TTblData *table = AddTable(T(), "public", "old_t", {{"id"}});
  AddView(M(), "public", "v", "SELECT 1");
  TViwData *view = AddView(T(), "public", "v", "SELECT id FROM public.old_t");
  T().LinkDepend(view, table, "");
  Compare();
  const Lines st = Statements();
  EXPECT_LT(Position(st, "DROP VIEW public.v"), Position(st, "DROP TABLE public.old_t"));
  EXPECT_LT(Position(st, "DROP TABLE public.old_t"),
            Position(st, "CREATE VIEW public.v\r\n AS \r\nSELECT 1"));
}

TEST_F(ViewsTest, TableMarksTheViewsOverItForRecreation) {
  TTblData *table = AddTable(M(), "public", "t", {{"id"}});
  TViwData *whole = AddView(M(), "public", "v1", "SELECT 1");
  TViwData *byColumn = AddView(M(), "public", "v2", "SELECT 1");
  TViwData *other = AddView(M(), "public", "v3", "SELECT 1");
  M().LinkDepend(whole, table, "");
  M().LinkDepend(byColumn, table, "id");
  // Called directly, SetViewsReCreateFlag marks views linked to the table as a whole or by a
  // column, and leaves the unlinked view alone.
  table->SetViewsReCreateFlag();
  EXPECT_TRUE(whole->ReCreate());
  EXPECT_TRUE(byColumn->ReCreate());
  EXPECT_FALSE(other->ReCreate());
}

// ---------------------------------------------------------------------------------------
// Rules

TEST_F(ViewsTest, RuleDefinitionTexts) {
  struct Case {
    TInsUpdDelType event;
    std::string table, cond, action;
    bool nothing;
    std::string expr, expected;
  };
  // The event word comes from Event and is empty for iudUnknown. An empty Cond leaves out WHERE,
  // and an empty Action leaves only DO. Nothing writes NOTHING in place of the expression, and the
  // line still ends with CR LF. Def and CreateDef give the same text in every case.
  const Case cases[] = {
      {iudInsert, "t", "(new.id > 0)", "INSTEAD", false, "INSERT INTO public.log VALUES (new.id)",
       "CREATE RULE r AS ON INSERT TO public.t WHERE (new.id > 0) DO INSTEAD\r\n INSERT INTO "
       "public.log VALUES (new.id)"},
      {iudDelete, "Orders", "", "INSTEAD", true, "",
       "CREATE RULE r AS ON DELETE TO public.\"Orders\" DO INSTEAD NOTHING\r\n"},
      {iudUpdate, "t", "", "", false, "NOTIFY t",
       "CREATE RULE r AS ON UPDATE TO public.t DO\r\n NOTIFY t"},
      {iudUnknown, "t", "", "ALSO", false, "NOTIFY t",
       "CREATE RULE r AS ON TO public.t DO ALSO\r\n NOTIFY t"},
  };
  for (const Case &c : cases) {
    TRulData rule(&M());
    rule.SetObjName("r");
    rule.SetSchema("public");
    rule.SchName = "public";
    rule.TblName = c.table;
    rule.Event = c.event;
    rule.Cond = c.cond;
    rule.Action = c.action;
    rule.Nothing = c.nothing;
    rule.RuleExpr = c.expr;
    EXPECT_EQ(rule.Def(), c.expected);
    EXPECT_EQ(rule.CreateDef(), c.expected);
  }
}

// With rules outside the compared set, the rule only T() has is still dropped with IF EXISTS, but
// the new rule is not created; the second Compare, after coRule is added, does both.
TEST_F(ViewsTest, SurplusRuleIsDroppedNewOneCreatedOnlyWhenRulesAreCompared) {
  AddTable(M(), "public", "t", {{"id"}});
  AddTable(T(), "public", "t", {{"id"}});
  AddRule(T(), "old_r", "t", iudInsert, "NOTIFY t");
  AddRule(M(), "new_r", "t", iudInsert, "NOTIFY t");
  Compare();
  EXPECT_EQ(Statements(), (Lines{"DROP RULE IF EXISTS old_r ON public.t"}));

  korrin.SetCompareObjects({coTable, coRule});
  Compare();
  const Lines st = Statements();
  EXPECT_LT(Position(st, "CREATE RULE new_r AS ON INSERT TO public.t DO\r\n NOTIFY t"), st.size());
  EXPECT_LT(Position(st, "DROP RULE IF EXISTS old_r ON public.t"), st.size());
}

TEST_F(ViewsTest, RuleOfADroppedTableIsNotDroppedAgain) {
  TTblData *table = AddTable(T(), "public", "gone", {{"id"}});
  TRulData *rule = AddRule(T(), "r", "gone", iudInsert, "NOTIFY gone");
  // The rule is linked to a table being dropped, so no separate DROP RULE is written, since
  // dropping a table removes its rules.
  T().LinkDepend(rule, table, "");
  Compare();
  const Lines st = Statements();
  EXPECT_LT(Position(st, "DROP TABLE public.gone"), st.size());
  EXPECT_EQ(Position(st, "DROP RULE IF EXISTS r ON public.gone"), st.size());
}

} // namespace
} // namespace comparetest
