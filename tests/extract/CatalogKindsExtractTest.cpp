// Collations, casts, operator families, extended statistics, publications and the replica
// identity of tables read from the catalogs: their definitions and what they are linked to.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Cll.h"
#include "kinds/vexComp_Cst.h"
#include "kinds/vexComp_Opf.h"
#include "kinds/vexComp_Opr.h"
#include "kinds/vexComp_Pbl.h"
#include "kinds/vexComp_Stx.h"
#include "kinds/vexComp_Tbl.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vex;
using extracttest::ExtractRig;
using extracttest::Uses;
using testsupport::ScratchDatabase;

namespace {

TEST(ExtractCatalogKinds, CollationsAndTheColumnsThatUseThem) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xcoll");
  // The first collation is a nondeterministic ICU one with a quoted mixed-case name, and the
  // second is a libc one with different collate and ctype locales plus a comment. The extracted
  // definitions must keep the quoting, both locales and the description, and the table gives the
  // first collation a column that uses it.
  db.Exec("CREATE COLLATION public.\"No Case\" (provider = icu, locale = 'und-u-ks-level2', deterministic = false);"
          "CREATE COLLATION public.mixed (provider = libc, lc_collate = 'C', lc_ctype = 'POSIX');"
          "COMMENT ON COLLATION public.mixed IS 'two locales';"
          "CREATE TABLE public.t (a text COLLATE public.\"No Case\");");
  ExtractRig rig(db.ConnInfo());
  // Nothing is looked up unless the run succeeded; on failure the message shows the first
  // collected error, or nothing when the error list is empty.
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  // The lookup key is the qualified name without quotes ("public.No Case"), while Def() quotes it.
  // A failed Find and a failed cast both end as nullptr, which the next line stops on.
  auto *noCase = dynamic_cast<TCllData *>(rig.Objs().Cll.Find("public.No Case"));
  ASSERT_NE(noCase, nullptr);
  EXPECT_EQ(noCase->Def(), "CREATE COLLATION public.\"No Case\" (provider = icu, locale = 'und-u-ks-level2', "
                           "deterministic = false)");
  auto *mixed = dynamic_cast<TCllData *>(rig.Objs().Cll.Find("public.mixed"));
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->Def(), "CREATE COLLATION public.mixed (provider = libc, lc_collate = 'C', lc_ctype = 'POSIX')");
  EXPECT_EQ(mixed->Description(), "two locales");
  // Exactly 2 shows the extraction counts only the two collations created above and none that a
  // fresh database already holds.
  EXPECT_EQ(rig.Objs().Cll.Count(), 2) << "the collations initdb made are not the user's";

  // The column is reached through its table object, found by qualified name, and then by column
  // name.
  TDbObj *column = rig.Objs().Tbl.Find("public.t")->FindFieldObj("a");
  EXPECT_TRUE(Uses(*column, noCase)) << "the column needs its collation";
}

TEST(ExtractCatalogKinds, UserCastsOnly) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xcast");
  // An enum, a function over it, two user casts (one WITH FUNCTION AS ASSIGNMENT, one WITH INOUT
  // AS IMPLICIT) and a range type, so the cast count below can tell user casts apart from anything
  // else.
  db.Exec("CREATE TYPE public.mood AS ENUM ('sad', 'happy');"
          "CREATE FUNCTION public.score(public.mood) RETURNS integer LANGUAGE sql IMMUTABLE AS 'SELECT 1';"
          "CREATE CAST (public.mood AS integer) WITH FUNCTION public.score(public.mood) AS ASSIGNMENT;"
          "CREATE CAST (public.mood AS text) WITH INOUT AS IMPLICIT;"
          "CREATE TYPE public.span AS RANGE (subtype = integer);");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  // 2 is the number of CREATE CAST statements above; built-in casts and anything the range type
  // brings stay out.
  EXPECT_EQ(rig.Objs().Cst.Count(), 2) << "neither built-in casts nor a range type's own are read";
  // Casts are keyed as "source AS target", with the user type schema-qualified and the built-in
  // target unqualified.
  TDbObj *toInteger = rig.Objs().Cst.Find("public.mood AS integer");
  ASSERT_NE(toInteger, nullptr);
  EXPECT_EQ(toInteger->Def(), "CREATE CAST (public.mood AS integer) WITH FUNCTION public.score(public.mood) AS ASSIGNMENT");
  // The enum is found in the Dmn list, so the cast's source type is looked up there.
  EXPECT_TRUE(Uses(*toInteger, rig.Objs().Dmn.Find("public.mood")));
  // The function link is matched by its bare name "score" while scanning UseOf; links with a null
  // Obj are skipped.
  EXPECT_TRUE(std::any_of(toInteger->UseOf().begin(), toInteger->UseOf().end(),
                          [](const auto &link) { return link.Obj && link.Obj->ObjName() == "score"; }));
  TDbObj *toText = rig.Objs().Cst.Find("public.mood AS text");
  ASSERT_NE(toText, nullptr);
  EXPECT_EQ(toText->Def(), "CREATE CAST (public.mood AS text) WITH INOUT AS IMPLICIT");
}

TEST(ExtractCatalogKinds, FamiliesWithTheirLooseMembersAndClasses) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xopf");
  // Family fam gets class cls with its own members, then ALTER adds a cross-type (integer, bigint)
  // operator and function that belong only to the family. Class implied names no FAMILY, so the
  // server makes a family for it.
  db.Exec("CREATE OPERATOR FAMILY public.fam USING btree;"
          "CREATE OPERATOR CLASS public.cls FOR TYPE bigint USING btree FAMILY public.fam AS"
          "  OPERATOR 1 <, OPERATOR 3 =, FUNCTION 1 btint8cmp(bigint, bigint);"
          "ALTER OPERATOR FAMILY public.fam USING btree ADD OPERATOR 1 < (integer, bigint),"
          "  FUNCTION 1 (integer, bigint) btint48cmp(integer, bigint);"
          "CREATE OPERATOR CLASS public.implied FOR TYPE integer USING hash AS OPERATOR 1 =;");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  auto *family = dynamic_cast<TOpfData *>(rig.Objs().Opf.Find("public.fam(btree)"));
  ASSERT_NE(family, nullptr);
  // Only the two members added by ALTER count; the <, = and btint8cmp of cls belong to the class.
  ASSERT_EQ(family->Members.size(), 2u) << "the class's own members are not the family's loose ones";
  std::vector<std::string> members;
  // AddMemberDef renders a single member as its own ALTER OPERATOR FAMILY ... ADD statement.
  for (const TOpfMember &member : family->Members)
    members.push_back(family->AddMemberDef(member));
  // Sorting removes any dependence on catalog order, and "ADD FUNCTION" sorts before "ADD
  // OPERATOR". The function's signature is rendered without a space after the comma, while its
  // operand list keeps one.
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members, (std::vector<std::string>{
                         "ALTER OPERATOR FAMILY public.fam USING btree ADD FUNCTION 1 (integer, bigint) "
                         "btint48cmp(integer,bigint)",
                         "ALTER OPERATOR FAMILY public.fam USING btree ADD OPERATOR 1 < (integer, bigint)"}));
  // Classes are keyed without a schema, as "cls(btree)", unlike families, which are keyed as
  // "public.fam(btree)".
  TDbObj *opClass = rig.Objs().Opc.Find("cls(btree)");
  ASSERT_NE(opClass, nullptr);
  // Only the FAMILY clause is checked, by substring; the whole definition is printed on failure.
  EXPECT_NE(opClass->Def().find(" USING btree FAMILY public.fam AS"), std::string::npos) << opClass->Def();
  EXPECT_TRUE(Uses(*opClass, family));
  // The family is keyed by the class's name and its method, here "public.implied(hash)".
  EXPECT_NE(rig.Objs().Opf.Find("public.implied(hash)"), nullptr) << "the family a class made for itself";
}

TEST(ExtractCatalogKinds, StatisticsWithTheirTargetTableAndColumns) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xstx");
  // The statistics object lives in a different schema from its table, and its target is raised
  // after creation.
  db.Exec("CREATE SCHEMA stats; CREATE TABLE public.t (a integer, b text);"
          "CREATE STATISTICS stats.s (dependencies) ON a, b FROM public.t;"
          "ALTER STATISTICS stats.s SET STATISTICS 300;");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  auto *statistics = dynamic_cast<TStxData *>(rig.Objs().Stx.Find("stats.s"));
  ASSERT_NE(statistics, nullptr);
  // Def() leaves out the SET STATISTICS value, which is held separately in Target.
  EXPECT_EQ(statistics->Def(), "CREATE STATISTICS stats.s (dependencies) ON a, b FROM public.t");
  EXPECT_EQ(statistics->Target, 300);
  TDbObj *table = rig.Objs().Tbl.Find("public.t");
  // The statistics object is owned by the table it is built FROM, not by its own schema.
  EXPECT_EQ(statistics->GetOwnObj(), table);
  // The statistics object is linked to a listed column, not only to its table.
  EXPECT_TRUE(Uses(*statistics, table->FindFieldObj("b")));
}

TEST(ExtractCatalogKinds, PublicationsWithTheirListsAndTheTablesReplicaIdentity) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xpub");
  // Table t gets its replica identity from a unique index on a NOT NULL column, and s.u gets FULL.
  // Pub lists columns with a row filter and one publish action, and bysch publishes a whole
  // schema.
  db.Exec("CREATE SCHEMA s; CREATE TABLE public.t (a integer NOT NULL, b text, c text);"
          "CREATE UNIQUE INDEX t_a ON public.t (a); ALTER TABLE public.t REPLICA IDENTITY USING INDEX t_a;"
          "CREATE TABLE s.u (x integer); ALTER TABLE s.u REPLICA IDENTITY FULL;"
          "SET client_min_messages = error;"
          "CREATE PUBLICATION \"Pub\" FOR TABLE public.t (a, b) WHERE (a > 1) WITH (publish = 'insert');"
          "CREATE PUBLICATION bysch FOR TABLES IN SCHEMA s WITH (publish_via_partition_root = true);");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  TDbObj *pub = rig.Objs().Pbl.Find("Pub");
  ASSERT_NE(pub, nullptr);
  // The server's rendering doubles the parentheses around the row filter, and the definition
  // spells out publish_via_partition_root = false even though it was not given.
  EXPECT_EQ(pub->Def(), "CREATE PUBLICATION \"Pub\" FOR TABLE public.t (a, b) WHERE ((a > 1)) "
                        "WITH (publish = 'insert', publish_via_partition_root = false)");
  TDbObj *table = rig.Objs().Tbl.Find("public.t");
  EXPECT_TRUE(Uses(*pub, table));
  // A column listed in the publication is a link of its own, besides the table.
  EXPECT_TRUE(Uses(*pub, table->FindFieldObj("b"))) << "a listed column";
  TDbObj *bySchema = rig.Objs().Pbl.Find("bysch");
  ASSERT_NE(bySchema, nullptr);
  // With no publish option given, the definition lists all four actions.
  EXPECT_EQ(bySchema->Def(), "CREATE PUBLICATION bysch FOR TABLES IN SCHEMA s "
                             "WITH (publish = 'insert, update, delete, truncate', publish_via_partition_root = true)");

  // The static_cast relies on Tbl holding TTblData objects; the index form names the index, and
  // the FULL form stands alone.
  EXPECT_EQ(static_cast<TTblData *>(table)->ReplicaIdentityDef(), "USING INDEX t_a");
  EXPECT_EQ(static_cast<TTblData *>(rig.Objs().Tbl.Find("s.u"))->ReplicaIdentityDef(), "FULL");
}

} // namespace
