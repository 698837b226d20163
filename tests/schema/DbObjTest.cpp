// Schema objects: quoting, names and keys, definition texts, the twin flag, and the create
// and drop cascades over dependency links.

#include "ModelKinds.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// One row of the quoting table: an identifier and the exact text expected back, both from
// QuoteIdent on an object in a PostgreSQL collection and from QuoteDBIdent with dbPostgreSQL, so
// the two paths must agree on each row.
struct QuoteCase {
  const char *ident;
  const char *quoted;
};

class QuoteIdentTest : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteIdentTest, PostgreSQLRule) {
  TPGObjs db;
  TPlain obj(&db.Objs, "x");
  EXPECT_EQ(obj.QuoteIdent(GetParam().ident), GetParam().quoted);
  EXPECT_EQ(QuoteDBIdent(GetParam().ident, dbPostgreSQL), GetParam().quoted);
}

// Lowercase letters, digits, underscore and an inner dollar stay bare. A leading dollar or digit,
// any uppercase letter, a reserved word such as order or user, a hyphen, a space or a non-ASCII
// letter forces double quotes. An empty name stays empty. For example, "Orders" becomes
// "\"Orders\"" while "orders2" comes back as is.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuoteIdentTest,
    ::testing::Values(QuoteCase{"orders", "orders"}, QuoteCase{"_x1", "_x1"},
                      QuoteCase{"a$b", "a$b"}, QuoteCase{"$a", "\"$a\""},
                      QuoteCase{"Orders", "\"Orders\""}, QuoteCase{"order", "\"order\""},
                      QuoteCase{"Select", "\"Select\""}, QuoteCase{"user", "\"user\""},
                      QuoteCase{"2nd", "\"2nd\""}, QuoteCase{"a-b", "\"a-b\""},
                      QuoteCase{"a b", "\"a b\""}, QuoteCase{"", ""},
                      QuoteCase{"bảng", "\"bảng\""}, QuoteCase{"đơn", "\"đơn\""},
                      QuoteCase{"orders2", "orders2"},
                      // an inner double quote is doubled so the name cannot end the identifier
                      QuoteCase{"a\"b", "\"a\"\"b\""},
                      QuoteCase{"x\"; DROP TABLE t; --", "\"x\"\"; DROP TABLE t; --\""}));

// Quoting applies only under PostgreSQL: an object with no collection, and QuoteDBIdent for
// InterBase, both return "Order" untouched despite its uppercase letter.
TEST(DbObj, QuoteIdentOutsideACollectionOrPostgreSQLIsUnchanged) {
  TPlain loose(nullptr, "x");
  EXPECT_EQ(loose.QuoteIdent("Order"), "Order");
  EXPECT_EQ(QuoteDBIdent("Order", dbInterBase), "Order");
  EXPECT_TRUE(IsPGReservedWord("localtimestamp"));
  EXPECT_FALSE(IsPGReservedWord("::"));
}

// ObjKeyDef joins schema, table (for an index) and name with dots and no quoting, so ix1 on t in
// public has the key "public.t.ix1". ObjFullName and Caption quote the name but not the schema.
TEST(DbObj, KeysAndFullNames) {
  TPGObjs db;
  TTbl bare(&db.Objs, "t");
  TTbl table(&db.Objs, "Orders", "public");
  TIdx index(&db.Objs, "ix1", "public", "t");
  TFld *column = table.AddField("Qty");
  EXPECT_EQ(bare.ObjKeyDef(), "t");
  EXPECT_EQ(table.ObjKeyDef(), "public.Orders");
  EXPECT_EQ(index.ObjKeyDef(), "public.t.ix1");
  EXPECT_EQ(table.ObjFullName(), "public.\"Orders\"");
  EXPECT_EQ(table.Caption(), "public.\"Orders\"");
  // Even with a schema set, a column's full name is only its quoted name and its Caption is the
  // bare name.
  column->SetSchema("public");
  EXPECT_EQ(column->ObjFullName(), "\"Qty\""); // a column never carries the schema
  EXPECT_EQ(column->Caption(), "Qty");
}

// CompareDef folds a view's text: each run of CR, LF and spaces becomes one space, so "a\r\n\r\n
// b\n\rc" compares as "a b c".
TEST(DbObj, ViewCompareDefFoldsLineBreaksAndSpaces) {
  // Only Def is overridden, so the folding checked below comes from the inherited CompareDef.
  struct TTextViw : TViw {
    using TViw::TViw;
    std::string Def() const override { return "a\r\n\r\n  b\n\rc"; }
  };
  TPGObjs db;
  TTextViw view(&db.Objs, "v");
  EXPECT_EQ(view.CompareDef(), "a b c");
  TTbl table(&db.Objs, "t"); // only views are folded
  EXPECT_EQ(table.CompareDef(), table.Def());
}

// DescriptionDef writes COMMENT ON with the description as a single-quoted literal, doubling inner
// quotes ("it's" gives 'it''s'). A column's target is its table's full name followed by its own
// quoted name.
TEST(DbObj, DescriptionDef) {
  TPGObjs db;
  TTbl table(&db.Objs, "t", "public");
  EXPECT_EQ(table.DescriptionDef(), "COMMENT ON TABLE public.t IS ''");
  TFld *column = table.AddField("Qty");
  column->SetDescription("it's");
  EXPECT_EQ(column->DescriptionDef(), "COMMENT ON COLUMN public.t.\"Qty\" IS 'it''s'");
  TViw view(&db.Objs, "v");
  EXPECT_EQ(view.AddField("c")->DescriptionDef(), "COMMENT ON COLUMN v.c IS ''"); // view columns carry comments too
  // An object marked CompExclude yields no description text.
  table.CompExclude = true;
  EXPECT_EQ(table.DescriptionDef(), "");
  table.CompExclude = false;
  // Removing coDescription from the compared types also yields empty text, even for a table that
  // is not excluded.
  db.Objs.SetCompareObjects(AllCmpObjTypes - TCmpObjSetType{coDescription});
  EXPECT_EQ(table.DescriptionDef(), "");
}

// DropDef opens with a comment naming the object and its ClassName, which here is "TKind" plus the
// TDbObjClass value. A column then adds ALTER TABLE on its owner's quoted name, while a table's
// base text stops after the comment line.
TEST(DbObj, DropDefBase) {
  TPGObjs db;
  TTbl table(&db.Objs, "T");
  TFld *column = table.AddField("c");
  EXPECT_EQ(column->DropDef(), "/* Drop: c (TKind4) */\r\nALTER TABLE \"T\" DROP c");
  EXPECT_EQ(table.DropDef(), "/* Drop: T (TKind3) */\r\n");
}

// SetObjCreated on an object whose twin was set by SetRefObj sets the twin's flag too, in both
// directions.
TEST(DbObj, ObjCreatedIsMirroredToTheTwin) {
  TPGObjs master, target;
  TTbl a(&master.Objs, "t"), b(&target.Objs, "t");
  a.SetRefObj(&b);
  a.SetObjCreated(false);
  EXPECT_FALSE(b.ObjCreated());
  a.SetObjCreated(true);
  EXPECT_TRUE(b.ObjCreated());
}

// ---------------------------------------------------------------------------------------
// Cascades

TEST(Cascade, CreateRunsUsedObjectsFirst) {
  // CreateDependDef on w follows its UseOf links down before emitting itself, so statements appear
  // as t, v, w. Each one is marked created, and the executor ends in schema s.
  TPGObjs db;
  auto *t = db.Add<TTbl>("t", "s");
  auto *v = db.Add<TViw>("v", "s");
  auto *w = db.Add<TViw>("w", "s");
  db.Objs.LinkDepend(v, t, "");
  db.Objs.LinkDepend(w, v, "");
  // Added objects count as created, as the next test relies on. Clearing the flag is what makes
  // the cascade emit them.
  for (TDbObj *o : {static_cast<TDbObj *>(t), static_cast<TDbObj *>(v), static_cast<TDbObj *>(w)})
    o->SetObjCreated(false);
  w->CreateDependDef();
  EXPECT_EQ(db.Exec.Names(), (std::vector<std::string>{"s.t+", "s.v+", "s.w+"}));
  EXPECT_TRUE(t->ObjCreated() && v->ObjCreated() && w->ObjCreated());
  EXPECT_EQ(db.Exec.CurrentSchema(), "s");
}

// v is still created, so it emits nothing itself, yet it follows its link and creates t: only "t+"
// is recorded.
TEST(Cascade, CreatedObjectAddsNothingButCreatesWhatItUses) {
  TPGObjs db;
  auto *t = db.Add<TTbl>("t");
  auto *v = db.Add<TViw>("v");
  db.Objs.LinkDepend(v, t, "");
  t->SetObjCreated(false);
  v->CreateDependDef();
  EXPECT_EQ(db.Exec.Names(), (std::vector<std::string>{"t+"}));
}

// DropDependDef runs the other way, along UseIn links, dropping each dependant before the object:
// w, then v, then t. All three end not created.
TEST(Cascade, DropRemovesDependantsFirst) {
  TPGObjs db;
  auto *t = db.Add<TTbl>("t", "public");
  auto *v = db.Add<TViw>("v", "public");
  auto *w = db.Add<TViw>("w", "public");
  db.Objs.LinkDepend(v, t, "");
  db.Objs.LinkDepend(w, v, "");
  t->DropDependDef();
  EXPECT_EQ(db.Exec.Names(), (std::vector<std::string>{"w-", "v-", "t-"}));
  EXPECT_FALSE(t->ObjCreated() || v->ObjCreated() || w->ObjCreated());
  t->DropDependDef(); // not created any more: nothing
  // The count is still the three statements of the first call.
  EXPECT_EQ(db.Exec.StatementsCount(), 3);
}

// The target's drop cascade asks the linked master collection for the object by its bare name and
// keeps it when found. "bare" is found and kept; public.t is looked up as t, misses the key
// public.t and is dropped.
TEST(Cascade, DropKeepsATableTheMasterFindsByBareName) {
  TPGObjs master, target;
  master.Objs.SetCompareRole(crMasterRole);
  target.Objs.SetCompareRole(crTargetRole);
  master.Objs.SetLinkedObjs(&target.Objs);
  target.Objs.SetLinkedObjs(&master.Objs);
  master.Add<TTbl>("bare");
  master.Add<TTbl>("t", "public");
  auto *bare = target.Add<TTbl>("bare");
  auto *qualified = target.Add<TTbl>("t", "public");
  bare->DropDependDef();
  qualified->DropDependDef(); // the master's key is public.t: not found by bare name
  EXPECT_EQ(target.Exec.Names(), (std::vector<std::string>{"t-"}));
}

// With a and b using each other, the create walk still ends, emitting b then a. Links already
// followed are no longer active, so the loop below sets Active back on every UseIn link before the
// drop walks the same cycle.
TEST(Cascade, DependencyCycleEnds) {
  TPGObjs db;
  auto *a = db.Add<TViw>("a");
  auto *b = db.Add<TViw>("b");
  db.Objs.LinkDepend(a, b, "");
  db.Objs.LinkDepend(b, a, "");
  a->SetObjCreated(false);
  b->SetObjCreated(false);
  a->CreateDependDef();
  EXPECT_EQ(db.Exec.Names(), (std::vector<std::string>{"b+", "a+"}));
  // re-arm the links and drop around the same cycle
  for (TDbObj *o : {static_cast<TDbObj *>(a), static_cast<TDbObj *>(b)})
    for (auto &L : o->UseIn())
      L.Active = true;
  // Clear empties the recorded statements so Names shows only the drop run.
  db.Exec.Clear();
  a->DropDependDef();
  EXPECT_EQ(db.Exec.Names(), (std::vector<std::string>{"b-", "a-"}));
}

TEST(Cascade, ColumnCreatesItsTableOnceAndADescription) {
  TPGObjs db;
  auto *t = db.Add<TTbl>("t");
  TFld *c = t->AddField("c");
  db.Objs.LinkDepend(c, t, "");
  c->SetDescription("note");
  t->SetObjCreated(false);
  c->SetObjCreated(false);
  c->CreateDependDef();
  // the column's link to its own table is skipped: the table is not created for it
  ASSERT_EQ(db.Exec.StatementsCount(), 2);
  // Statement 0 is the column's own, known by its OwnName t; statement 1 is the description
  // COMMENT carrying the text.
  EXPECT_EQ(db.Exec.GetStatement(0)->OwnName, "t");
  EXPECT_EQ(db.Exec.GetStatement(1)->Typ, stDescription);
  EXPECT_EQ(db.Exec.GetStatement(1)->Description, "note");
  // t stays not created, showing the owner link was not followed.
  EXPECT_FALSE(t->ObjCreated());
}

// ---------------------------------------------------------------------------------------
// Links

TEST(Links, LinkDependMakesOnePairPerReference) {
  // LinkDepend(user, used, field) adds a UseOf entry on the user and a matching UseIn entry on the
  // used object. Repeating the same call adds nothing, leaving one pair.
  TPGObjs db;
  auto *t = db.Add<TTbl>("t");
  auto *v = db.Add<TViw>("v");
  db.Objs.LinkDepend(v, t, "");
  db.Objs.LinkDepend(v, t, "");
  ASSERT_EQ(v->UseOf().size(), 1u);
  ASSERT_EQ(t->UseIn().size(), 1u);
  EXPECT_EQ(v->UseOf()[0].Obj, t);
  EXPECT_EQ(v->UseOf()[0].ObjName(), "t");
  EXPECT_EQ(v->UseOf()[0].ObjType(), dboTable);
  EXPECT_EQ(t->UseIn()[0].Obj, v);
  // A new link's active state is the opposite of its target's created flag.
  EXPECT_TRUE(v->UseOfActive() == !t->ObjCreated());
}

// With a field name, the link goes to the column that FindFieldObj returns, so the UseIn lands on
// c, not t. An unknown field links nothing, and the table gets no entry either.
TEST(Links, FieldReferencesResolveToColumnsOrNothing) {
  TPGObjs db;
  auto *t = db.Add<TTbl>("t");
  TFld *c = t->AddField("c");
  auto *v = db.Add<TViw>("v");
  db.Objs.LinkDepend(v, t, "c");
  ASSERT_EQ(v->UseOf().size(), 1u);
  EXPECT_EQ(v->UseOf()[0].Obj, c);
  EXPECT_EQ(c->UseIn().size(), 1u);
  db.Objs.LinkDepend(v, t, "missing");
  EXPECT_EQ(v->UseOf().size(), 1u);
  EXPECT_TRUE(t->UseIn().empty());
}

// RemoveDepend(v) takes v out of the lists of the objects at the other ends: t loses its UseIn and
// w its UseOf.
TEST(Links, RemoveDependUnlinksEverywhere) {
  TPGObjs db;
  auto *t = db.Add<TTbl>("t");
  auto *v = db.Add<TViw>("v");
  auto *w = db.Add<TViw>("w");
  db.Objs.LinkDepend(v, t, "");
  db.Objs.LinkDepend(w, v, "");
  db.Objs.RemoveDepend(v);
  EXPECT_TRUE(t->UseIn().empty());
  EXPECT_TRUE(w->UseOf().empty());
  EXPECT_EQ(v->UseOf().size(), 1u); // its own links name other objects
}

// A link reports its target's bare name as ObjName and "schema.name" as Caption. Once Computed is
// set, Caption becomes "(+/-) " plus the bare name.
TEST(Links, DependCaption) {
  TPGObjs db;
  auto *t = db.Add<TTbl>("t", "public");
  TDependObj link(t);
  EXPECT_EQ(link.ObjName(), "t");
  EXPECT_EQ(link.Caption(), "public.t");
  link.Computed = true;
  EXPECT_EQ(link.Caption(), "(+/-) t");
}

} // namespace
