// Collations, casts, operator families, extended statistics, publications and the replica
// identity of tables: their texts and the comparer steps that create, change and drop them.

#include "CompareFixture.h"

#include "kinds/vexComp_Cll.h"
#include "kinds/vexComp_Cst.h"
#include "kinds/vexComp_Idx.h"
#include "kinds/vexComp_Opf.h"
#include "kinds/vexComp_Opr.h"
#include "kinds/vexComp_Pbl.h"
#include "kinds/vexComp_Stx.h"

#include <algorithm>

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

// Each test fills the two object sets through M() and T(), calls Ddl() once or not at all, and
// checks the statement texts. The static helpers build one object of a kind with fixed defaults,
// such as schema public or index method btree. Each helper moves the unique_ptr into AddObj and
// casts the returned pointer back to the concrete type, so a test can still edit fields after the
// object is added.
class CatalogKindsTest : public CompareFixture {
protected:
  // The compare set is fixed here, before any test adds objects or calls Ddl.
  CatalogKindsTest() { korrin.SetCompareObjects(AllCmpObjTypes); }

  // The statements of the comparison without its search-path switches.
  Lines Ddl() {
    // CompareDatabases must run before Statements() is read, or the loop would see no statements
    // from this comparison.
    korrin.CompareDatabases();
    Lines out;
    for (const std::string &text : Statements())
      if (text.rfind("SET SEARCH_PATH", 0) != 0)
        out.push_back(text);
    return out;
  }

  // Builds a collation with the icu provider in schema public. Tests that need libc, collate or
  // ctype values set them on the returned pointer.
  static TCllData *AddCollation(TCustomObjs &objs, const std::string &name, const std::string &locale) {
    auto collation = std::make_unique<TCllData>(&objs);
    collation->SetSchema("public");
    collation->SetObjName(name);
    collation->Provider = "icu";
    collation->Locale = locale;
    return static_cast<TCllData *>(objs.AddObj(std::move(collation)));
  }

  // Always casts public.mood to integer through public.mood_score. Only method and context vary,
  // as the single characters traced in CastTextsNameTheMethodAndContext.
  static TCstData *AddCast(TCustomObjs &objs, char method, char context) {
    auto cast = std::make_unique<TCstData>(&objs);
    cast->SetTypes("public.mood", "integer");
    cast->Method = method;
    cast->Context = context;
    cast->Function = "public.mood_score(public.mood)";
    return static_cast<TCstData *>(objs.AddObj(std::move(cast)));
  }

  // The members are moved in as given, and FamilyMembersThatDifferAreDroppedAndAdded compares them
  // by strategy number and operator.
  static TOpfData *AddFamily(TCustomObjs &objs, const std::string &name, std::vector<TOpfMember> members) {
    auto family = std::make_unique<TOpfData>(&objs);
    family->SetSchema("public");
    family->SetObjName(name);
    family->IdxMethod = "btree";
    family->Members = std::move(members);
    return static_cast<TOpfData *>(objs.AddObj(std::move(family)));
  }

  // The object is always named s1 and covers columns a and b of public.t. Table and TableName both
  // come from the same table, and Definition embeds kinds, so two sides differ only by kinds or
  // target.
  static TStxData *AddStatistics(TCustomObjs &objs, TTblData *table, const std::string &kinds, int target) {
    auto statistics = std::make_unique<TStxData>(&objs);
    statistics->SetSchema("public");
    statistics->SetObjName("s1");
    statistics->Table = table;
    statistics->TableName = table->ObjName();
    statistics->Definition = "CREATE STATISTICS public.s1 (" + kinds + ") ON a, b FROM public.t";
    statistics->Target = target;
    return static_cast<TStxData *>(objs.AddObj(std::move(statistics)));
  }

  // A publication has no schema, and each TPblTable gives a table name, a column list and a row
  // filter. Empty strings leave out the column list or the WHERE clause.
  static TPblData *AddPublication(TCustomObjs &objs, const std::string &name, std::vector<TPblTable> tables = {}) {
    auto publication = std::make_unique<TPblData>(&objs);
    publication->SetObjName(name);
    publication->Tables = std::move(tables);
    return static_cast<TPblData *>(objs.AddObj(std::move(publication)));
  }

  // A text column of public.t declared with the collation public.COLLATION (none: empty).
  static TTblData *AddTextTable(TCustomObjs &objs, const std::string &collation) {
    // Find relies on column a having just been added by AddTable.
    TTblData *table = AddTable(objs, "public", "t", {{"a"}});
    TFldData *column = table->Flds.Find("a");
    column->TypeText = "text";
    // With an empty name the column's extras stay untouched, so the column has no COLLATE clause.
    if (!collation.empty()) {
      column->EditExtras().CollationSchema = "public";
      column->EditExtras().Collation = collation;
    }
    return table;
  }
};

// A name that has a space or capitals is quoted, as "No Case" is, while mixed is not. A quote
// inside a value is doubled, so it's becomes 'it''s'. The icu text gives locale, and the libc text
// gives lc_collate and lc_ctype instead.
TEST_F(CatalogKindsTest, CollationTextsFollowTheProvider) {
  TCllData *icu = AddCollation(M(), "No Case", "und-u-ks-level2");
  icu->Deterministic = false;
  EXPECT_EQ(icu->Def(), "CREATE COLLATION public.\"No Case\" (provider = icu, locale = 'und-u-ks-level2', "
                        "deterministic = false)");
  EXPECT_EQ(icu->DropDef(), "DROP COLLATION public.\"No Case\"");
  TCllData *libc = AddCollation(M(), "mixed", "");
  libc->Provider = "libc";
  libc->Collate = "C";
  libc->Ctype = "it's";
  EXPECT_EQ(libc->Def(), "CREATE COLLATION public.mixed (provider = libc, lc_collate = 'C', lc_ctype = 'it''s')");
}

// Same name, different locale: the column is moved to the default collation first. PostgreSQL
// cannot drop a collation that a column still uses. The collation is then dropped and made again
// with the M() locale de, and the column is set back to it.
TEST_F(CatalogKindsTest, ChangedCollationIsMadeAgainWhileItsColumnsUseTheDefault) {
  AddCollation(M(), "sorter", "de");
  AddCollation(T(), "sorter", "sv");
  AddTextTable(M(), "sorter");
  AddTextTable(T(), "sorter");
  EXPECT_EQ(Ddl(), (Lines{"ALTER TABLE public.t ALTER COLUMN a TYPE text COLLATE pg_catalog.\"default\"",
                          "DROP COLLATION public.sorter",
                          "CREATE COLLATION public.sorter (provider = icu, locale = 'de')",
                          "ALTER TABLE public.t ALTER COLUMN a TYPE text collate public.sorter"}));
}

// Different names need no move to the default collation. The new collation is created before the
// column is altered, and the old one is dropped after it, which gives three statements.
TEST_F(CatalogKindsTest, NewCollationComesBeforeItsColumnAndTheOldOneGoesAfter) {
  AddCollation(M(), "fresh", "de");
  AddCollation(T(), "stale", "sv");
  AddTextTable(M(), "fresh");
  AddTextTable(T(), "stale");
  const Lines ddl = Ddl();
  ASSERT_EQ(ddl.size(), 3u);
  EXPECT_EQ(ddl[0], "CREATE COLLATION public.fresh (provider = icu, locale = 'de')");
  EXPECT_NE(ddl[1].find("ALTER COLUMN"), std::string::npos);
  EXPECT_EQ(ddl[2], "DROP COLLATION public.stale");
}

// ObjKeyDef has no parentheses, while Def, DropDef and DescriptionDef wrap the type pair. The
// stack object is built against M() but never added. With 'b' the text is WITHOUT FUNCTION, and
// with 'e' there is no AS clause.
TEST_F(CatalogKindsTest, CastTextsNameTheMethodAndContext) {
  TCstData *function = AddCast(M(), 'f', 'a');
  EXPECT_EQ(function->ObjKeyDef(), "public.mood AS integer");
  EXPECT_EQ(function->Def(), "CREATE CAST (public.mood AS integer) WITH FUNCTION public.mood_score(public.mood) "
                             "AS ASSIGNMENT");
  EXPECT_EQ(function->DropDef(), "DROP CAST (public.mood AS integer)");
  function->SetDescription("score");
  EXPECT_EQ(function->DescriptionDef(), "COMMENT ON CAST (public.mood AS integer) IS 'score'");
  TCstData inout(&M());
  inout.SetTypes("public.mood", "text");
  inout.Method = 'i';
  inout.Context = 'i';
  EXPECT_EQ(inout.Def(), "CREATE CAST (public.mood AS text) WITH INOUT AS IMPLICIT");
  inout.Method = 'b';
  inout.Context = 'e';
  EXPECT_EQ(inout.Def(), "CREATE CAST (public.mood AS text) WITHOUT FUNCTION");
}

// Only the context differs here, yet the result is DROP and CREATE, since PostgreSQL has no ALTER
// CAST. The created text carries 'a', which is the M() side.
TEST_F(CatalogKindsTest, ChangedCastIsDroppedAndCreated) {
  AddCast(M(), 'f', 'a');
  AddCast(T(), 'f', 'e');
  EXPECT_EQ(Ddl(), (Lines{"DROP CAST (public.mood AS integer)",
                          "CREATE CAST (public.mood AS integer) WITH FUNCTION public.mood_score(public.mood) "
                          "AS ASSIGNMENT"}));
}

// ObjKeyDef keeps the name raw and puts the method in parentheses, while Def quotes the non-ASCII
// name. The first member field picks FUNCTION over OPERATOR. DropMemberDef names only the strategy
// number and the types. The class text ends with AS and CRLF because it has no items.
TEST_F(CatalogKindsTest, FamilyTextsAndItsClassesFamilyClause) {
  TOpfData *family = AddFamily(M(), "Họ", {});
  EXPECT_EQ(family->ObjKeyDef(), "public.Họ(btree)");
  EXPECT_EQ(family->Def(), "CREATE OPERATOR FAMILY public.\"Họ\" USING btree");
  EXPECT_EQ(family->DropDef(), "DROP OPERATOR FAMILY public.\"Họ\" USING btree");
  const TOpfMember less{false, 1, "integer", "bigint", "<", ""};
  const TOpfMember cmp{true, 1, "integer", "bigint", "btint48cmp(integer,bigint)", ""};
  EXPECT_EQ(family->AddMemberDef(less),
            "ALTER OPERATOR FAMILY public.\"Họ\" USING btree ADD OPERATOR 1 < (integer, bigint)");
  EXPECT_EQ(family->AddMemberDef(cmp),
            "ALTER OPERATOR FAMILY public.\"Họ\" USING btree ADD FUNCTION 1 (integer, bigint) btint48cmp(integer,bigint)");
  EXPECT_EQ(family->DropMemberDef(cmp), "ALTER OPERATOR FAMILY public.\"Họ\" USING btree DROP FUNCTION 1 (integer, bigint)");

  TOpcData opClass(&M());
  opClass.SetSchema("public");
  opClass.SetObjName("ops");
  opClass.ForType = "int4";
  opClass.IdxMethod = "btree";
  opClass.FamilySchema = "public";
  opClass.Family = "Họ";
  EXPECT_EQ(opClass.Def(), "CREATE OPERATOR CLASS public.ops FOR TYPE int4 USING btree FAMILY public.\"Họ\" AS\r\n");
}

// Traced: f keeps <, drops 3 and adds 5. g exists only in M(), so it is created bare, and its =
// member comes in a separate ALTER. h exists only in T(), so it is dropped. Creates come first and
// the drop comes last.
TEST_F(CatalogKindsTest, FamilyMembersThatDifferAreDroppedAndAdded) {
  const TOpfMember less{false, 1, "integer", "bigint", "<", ""};
  const TOpfMember equal{false, 3, "integer", "bigint", "=", ""};
  const TOpfMember greater{false, 5, "integer", "bigint", ">", ""};
  AddFamily(M(), "f", {less, greater});
  AddFamily(T(), "f", {less, equal});
  AddFamily(M(), "g", {equal});
  AddFamily(T(), "h", {});
  EXPECT_EQ(Ddl(), (Lines{"CREATE OPERATOR FAMILY public.g USING btree",
                          "ALTER OPERATOR FAMILY public.f USING btree DROP OPERATOR 3 (integer, bigint)",
                          "ALTER OPERATOR FAMILY public.f USING btree ADD OPERATOR 5 > (integer, bigint)",
                          "ALTER OPERATOR FAMILY public.g USING btree ADD OPERATOR 3 = (integer, bigint)",
                          "DROP OPERATOR FAMILY public.h USING btree"}));
}

// The definitions are equal and the targets differ (250 against -1), so one ALTER is enough.
TEST_F(CatalogKindsTest, StatisticsTargetAloneIsAlteredInPlace) {
  AddStatistics(M(), AddTable(M(), "public", "t", {{"a"}, {"b"}}), "ndistinct", 250);
  AddStatistics(T(), AddTable(T(), "public", "t", {{"a"}, {"b"}}), "ndistinct", -1);
  EXPECT_EQ(Ddl(), (Lines{"ALTER STATISTICS public.s1 SET STATISTICS 250"}));
}

// The definitions differ, so the object is dropped and created. CREATE STATISTICS has no target
// clause, so 250 is applied after it with ALTER.
TEST_F(CatalogKindsTest, ChangedStatisticsAreDroppedAndCreatedWithTheirTarget) {
  AddStatistics(M(), AddTable(M(), "public", "t", {{"a"}, {"b"}}), "dependencies", 250);
  AddStatistics(T(), AddTable(T(), "public", "t", {{"a"}, {"b"}}), "ndistinct", 250);
  EXPECT_EQ(Ddl(), (Lines{"DROP STATISTICS public.s1",
                          "CREATE STATISTICS public.s1 (dependencies) ON a, b FROM public.t",
                          "ALTER STATISTICS public.s1 SET STATISTICS 250"}));
}

// The listed tables come first, then the schemas. The row filter gets a second pair of
// parentheses. Setting AllTables replaces both the table list and the schemas with FOR ALL TABLES.
TEST_F(CatalogKindsTest, PublicationTexts) {
  TPblData *publication = AddPublication(M(), "Xuất bản", {{"public.items", "id, name", "(price > 0)"},
                                                           {"sales.orders", "", ""}});
  publication->Schemas = {"sales"};
  publication->Publish = "insert, update";
  EXPECT_EQ(publication->Def(), "CREATE PUBLICATION \"Xuất bản\" FOR TABLE public.items (id, name) WHERE ((price > 0)), "
                                "TABLE sales.orders, TABLES IN SCHEMA sales "
                                "WITH (publish = 'insert, update', publish_via_partition_root = false)");
  EXPECT_EQ(publication->DropDef(), "DROP PUBLICATION \"Xuất bản\"");
  publication->AllTables = true;
  EXPECT_EQ(publication->Def(), "CREATE PUBLICATION \"Xuất bản\" FOR ALL TABLES "
                                "WITH (publish = 'insert, update', publish_via_partition_root = false)");
}

// Traced: all changes AllTables, so it is dropped and created with the default publish of all four
// actions. emptied has no tables in M(), so both of its tables are dropped in one ALTER. listed
// differs in ViaRoot and in its table, so it gets SET (...) and then SET TABLE. The names all and
// full below are quoted as keywords.
TEST_F(CatalogKindsTest, PublicationIsChangedInPlaceUnlessAllTablesChanges) {
  AddPublication(M(), "listed", {{"public.a", "", ""}})->ViaRoot = true;
  AddPublication(T(), "listed", {{"public.b", "", ""}});
  AddPublication(M(), "emptied", {});
  AddPublication(T(), "emptied", {{"public.a", "", ""}, {"public.b", "", ""}});
  AddPublication(M(), "all")->AllTables = true;
  AddPublication(T(), "all", {{"public.a", "", ""}});
  EXPECT_EQ(Ddl(), (Lines{"DROP PUBLICATION \"all\"",
                          "CREATE PUBLICATION \"all\" FOR ALL TABLES WITH (publish = 'insert, update, delete, "
                          "truncate', publish_via_partition_root = false)",
                          "ALTER PUBLICATION emptied DROP TABLE public.a, TABLE public.b",
                          "ALTER PUBLICATION listed SET (publish = 'insert, update, delete, truncate', "
                          "publish_via_partition_root = true)",
                          "ALTER PUBLICATION listed SET TABLE public.a"}));
}

// Both sides give t a replica identity through index t_a, but only the T() index is descending, so
// the index is made again. Only the last three statements are checked: full goes from none to
// FULL, plain goes from 'n' to DEFAULT, and t is set USING INDEX after its index exists.
TEST_F(CatalogKindsTest, ReplicaIdentityIsSetAfterItsIndexIsMadeAgain) {
  for (TCustomObjs *objs : {&M(), &T()}) {
    TTblData *table = AddTable(*objs, "public", "t", {{"a", iftInteger, 0, true}});
    table->ReplicaIdentity = 'i';
    table->ReplicaIndex = "t_a";
    auto index = std::make_unique<TIdxData>(objs);
    index->SetSchema("public");
    index->SetObjName("t_a");
    index->TblName = "t";
    index->Unique = true;
    index->Flds = {"a"};
    index->Desc = objs == &T(); // the target's differs: it is made again
    objs->AddObj(std::move(index));
  }
  AddTable(M(), "public", "full", {{"a"}})->ReplicaIdentity = 'f';
  AddTable(T(), "public", "full", {{"a"}});
  AddTable(M(), "public", "plain", {{"a"}});
  AddTable(T(), "public", "plain", {{"a"}})->ReplicaIdentity = 'n';
  const Lines ddl = Ddl();
  // This guard keeps ddl.end() - 3 inside the vector.
  ASSERT_GE(ddl.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(ddl.end() - 3, ddl.end()),
            (Lines{"ALTER TABLE public.\"full\" REPLICA IDENTITY FULL", "ALTER TABLE public.plain REPLICA IDENTITY DEFAULT",
                   "ALTER TABLE public.t REPLICA IDENTITY USING INDEX t_a"}));
}

} // namespace
} // namespace comparetest
