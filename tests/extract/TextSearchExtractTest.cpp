// Text search dictionaries and configurations read from the catalogs: their templates,
// options, parsers and mappings, and what they are linked to.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Idx.h"
#include "kinds/vexComp_Tbl.h"
#include "kinds/vexComp_Tsr.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vex;
using extracttest::ExtractRig;
using extracttest::Uses;
using testsupport::ScratchDatabase;

namespace {

// Options come back in the server's order with their values as it keeps them (always as
// text), and the dictionary written from them is kept by the server as it was.
TEST(ExtractTextSearch, DictionariesWithTheirTemplateAndOptions) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xtsd");
  // casesensitive is given unquoted as true, yet it is expected back as the text 'true'.
  db.Exec("CREATE SCHEMA words;"
          "CREATE TEXT SEARCH DICTIONARY words.\"Odd\" (TEMPLATE = synonym, synonyms = synonym_sample,"
          "  casesensitive = true);"
          "CREATE TEXT SEARCH DICTIONARY public.stems (TEMPLATE = snowball, language = 'english');"
          "COMMENT ON TEXT SEARCH DICTIONARY public.stems IS 'English stems';");
  // The stored option text of Odd is read before extraction, so that after the generated
  // definition is run again it can be compared with what the server first kept.
  const std::string kept = "select dictinitoption from pg_ts_dict where dictname = 'Odd'";
  const std::string before = db.Scalar(kept);
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  EXPECT_EQ(rig.Objs().Tsd.Count(), 2); // pg_catalog's are the server's own
  auto *odd = dynamic_cast<TTsdData *>(rig.Objs().Tsd.Find("words.Odd"));
  ASSERT_NE(odd, nullptr);
  // The pairs come back in the order the CREATE statement wrote them: synonyms first, then
  // casesensitive.
  EXPECT_EQ(odd->Options, (std::vector<TTsOption>{{"synonyms", "synonym_sample"}, {"casesensitive", "true"}}));
  // The template is qualified with pg_catalog, the mixed-case name is quoted, and every option
  // value is quoted, whatever its form in the source.
  EXPECT_EQ(odd->Def(), "CREATE TEXT SEARCH DICTIONARY words.\"Odd\" (TEMPLATE = pg_catalog.synonym, "
                        "synonyms = 'synonym_sample', casesensitive = 'true')");
  auto *stems = dynamic_cast<TTsdData *>(rig.Objs().Tsd.Find("public.stems"));
  ASSERT_NE(stems, nullptr);
  EXPECT_EQ(stems->Def(), "CREATE TEXT SEARCH DICTIONARY public.stems (TEMPLATE = pg_catalog.snowball, "
                          "language = 'english')");
  // The COMMENT ON statement surfaces as the object's Description.
  EXPECT_EQ(stems->Description(), "English stems");

  // If the quoting in Def changed how the server stores the options, the stored text would no
  // longer match before.
  db.Exec(odd->DropDef() + ";" + odd->Def());
  EXPECT_EQ(db.Scalar(kept), before);
}

TEST(ExtractTextSearch, ConfigurationsWithTheirMappingsAndWhatUsesThem) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xtsc");
  // App is created with only a parser; the two ALTER statements add three token mappings. The
  // generated column, the index expression and the view query each name App only through a
  // regconfig literal.
  db.Exec("CREATE TEXT SEARCH DICTIONARY public.stems (TEMPLATE = snowball, language = 'english');"
          "CREATE TEXT SEARCH CONFIGURATION public.\"App\" (PARSER = pg_catalog.\"default\");"
          "ALTER TEXT SEARCH CONFIGURATION public.\"App\" ADD MAPPING FOR word, asciiword WITH public.stems, simple;"
          "ALTER TEXT SEARCH CONFIGURATION public.\"App\" ADD MAPPING FOR email WITH simple;"
          "CREATE TABLE public.post (id integer, body text,"
          "  doc tsvector GENERATED ALWAYS AS (to_tsvector('public.\"App\"'::regconfig, body)) STORED);"
          "CREATE INDEX post_body ON public.post USING gin (to_tsvector('public.\"App\"'::regconfig, body));"
          "CREATE VIEW public.post_words AS SELECT id, to_tsvector('public.\"App\"'::regconfig, body) AS words"
          "  FROM public.post;");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  // The server's built-in configurations are not counted, only App.
  EXPECT_EQ(rig.Objs().Tsc.Count(), 1);
  auto *app = dynamic_cast<TTscData *>(rig.Objs().Tsc.Find("public.App"));
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app->Def(), "CREATE TEXT SEARCH CONFIGURATION public.\"App\" (PARSER = pg_catalog.\"default\")");
  // By token type: asciiword (1) before word (2) before email (4).
  EXPECT_EQ(app->Mappings, (std::vector<TTsMapping>{{"asciiword", {"public.stems", "pg_catalog.simple"}},
                                                    {"word", {"public.stems", "pg_catalog.simple"}},
                                                    {"email", {"pg_catalog.simple"}}}));
  EXPECT_TRUE(Uses(*app, rig.Objs().Tsd.Find("public.stems")));
  TDbObj *table = rig.Objs().Tbl.Find("public.post");
  ASSERT_NE(table, nullptr);
  // The generated column's use of App is recorded on the doc field object, not on the table.
  EXPECT_TRUE(Uses(*table->FindFieldObj("doc"), app));
  // Index keys add the table to the schema and the index name.
  TDbObj *index = rig.Objs().Idx.Find("public.post.post_body");
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(Uses(*index, app));
  TDbObj *view = rig.Objs().Viw.Find("public.post_words");
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(Uses(*view, app));
}

} // namespace
