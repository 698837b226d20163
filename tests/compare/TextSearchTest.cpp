// Text search dictionaries and configurations: the option text the server keeps read back,
// their statements, and the comparer's order of making, changing and dropping them.

#include "CompareFixture.h"

#include "kinds/vexComp_Idx.h"
#include "kinds/vexComp_Tsr.h"

#include <algorithm>

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;
using Options = std::vector<TTsOption>;

// ParseTsOptions gives an empty list for empty text but std::nullopt for malformed text: an
// unclosed value quote, a missing =, two options without a comma between them, an unclosed quoted
// name, or no name at all. Quoted names and values undo doubled quotes, and E'...' also undoes
// backslash escapes, so E'a\\b''c' as the server writes it reads as a\b'c. A bare number is kept
// as its text.
TEST(TextSearchOptions, ReadAsTheServerWritesThem) {
  struct TCase {
    std::string text;
    std::optional<Options> options;
  };
  const TCase cases[] = {
      {"", Options{}},
      {"language = 'english'", Options{{"language", "english"}}},
      {"stopwords = 'english', accept = 'false'", Options{{"stopwords", "english"}, {"accept", "false"}}},
      {"\"Odd, Name\" = 'it''s', \"say \"\"hi\"\"\" = 'x'", Options{{"Odd, Name", "it's"}, {"say \"hi\"", "x"}}},
      {"dictfile = E'a\\\\b''c'", Options{{"dictfile", "a\\b'c"}}},
      {"maxlen = 10", Options{{"maxlen", "10"}}},
      {"language = 'english", std::nullopt},
      {"language 'english'", std::nullopt},
      {"language = 'english' stopwords = 'x'", std::nullopt},
      {"\"open = 'x'", std::nullopt},
      {"= 'x'", std::nullopt},
  };
  // Streaming c.text names the failing input, since many cases run under one test.
  for (const TCase &c : cases)
    EXPECT_EQ(ParseTsOptions(c.text), c.options) << c.text;
}

class TextSearchTest : public CompareFixture {
protected:
  // Every object type is compared, not just tables, so dictionaries, configurations and indexes
  // reach the script.
  TextSearchTest() { korrin.SetCompareObjects(AllCmpObjTypes); }

  // Runs the comparison through korrin directly and drops every statement starting with SET
  // SEARCH_PATH, so expectations list only the DDL.
  Lines Ddl() {
    korrin.CompareDatabases();
    Lines out;
    for (const std::string &text : Statements())
      if (text.rfind("SET SEARCH_PATH", 0) != 0)
        out.push_back(text);
    return out;
  }

  // Builds a dictionary in schema public with its template taken from pg_catalog, hands it to
  // objs, and returns the pointer AddObj gives back, cast to the dictionary type.
  static TTsdData *AddDictionary(TCustomObjs &objs, const std::string &name, const std::string &templ,
                                 Options options = {}) {
    auto dictionary = std::make_unique<TTsdData>(&objs);
    dictionary->SetSchema("public");
    dictionary->SetObjName(name);
    dictionary->TemplateSchema = "pg_catalog";
    dictionary->TemplateName = templ;
    dictionary->Options = std::move(options);
    return static_cast<TTsdData *>(objs.AddObj(std::move(dictionary)));
  }

  // Same pattern for a configuration. The parser is taken from pg_catalog and is "default" unless
  // given, which Def writes in quotes.
  static TTscData *AddConfiguration(TCustomObjs &objs, const std::string &name, std::vector<TTsMapping> mappings,
                                    const std::string &parser = "default") {
    auto configuration = std::make_unique<TTscData>(&objs);
    configuration->SetSchema("public");
    configuration->SetObjName(name);
    configuration->ParserSchema = "pg_catalog";
    configuration->ParserName = parser;
    configuration->Mappings = std::move(mappings);
    return static_cast<TTscData *>(objs.AddObj(std::move(configuration)));
  }

  // An index of public.t over an expression that names a configuration.
  static TIdxData *AddIndex(TCustomObjs &objs, const std::string &name) {
    auto index = std::make_unique<TIdxData>(&objs);
    index->SetSchema("public");
    index->SetObjName(name);
    index->TblName = "t";
    index->Flds = {"a"};
    return static_cast<TIdxData *>(objs.AddObj(std::move(index)));
  }

  // Returns the index of the first line that begins with start, or ddl.size() when none does, so a
  // missing line compares as coming after every present one.
  static size_t At(const Lines &ddl, const std::string &start) {
    auto it = std::find_if(ddl.begin(), ddl.end(), [&](const std::string &l) { return l.rfind(start, 0) == 0; });
    return static_cast<size_t>(it - ddl.begin());
  }
};

// Def quotes the non-ASCII dictionary name and the option name that contains a space. The value
// holding a quote and a backslash becomes an E'' string, with the quote doubled and the backslash
// written as \x5c. MappingDefs joins token types that map to the same dictionary list into one ADD
// MAPPING, in mapping order.
TEST_F(TextSearchTest, DictionaryAndConfigurationTexts) {
  TTsdData *dictionary = AddDictionary(M(), "Tách từ", "snowball", {{"language", "english"}, {"Stop Words", "it's\\"}});
  EXPECT_EQ(dictionary->Def(), "CREATE TEXT SEARCH DICTIONARY public.\"Tách từ\" (TEMPLATE = pg_catalog.snowball, "
                               "language = 'english', \"Stop Words\" = E'it''s\\x5c')");
  EXPECT_EQ(dictionary->DropDef(), "DROP TEXT SEARCH DICTIONARY public.\"Tách từ\"");
  TTscData *configuration = AddConfiguration(M(), "app", {{"asciiword", {"public.\"Tách từ\"", "pg_catalog.simple"}},
                                                          {"word", {"public.\"Tách từ\"", "pg_catalog.simple"}},
                                                          {"email", {"pg_catalog.simple"}}});
  EXPECT_EQ(configuration->Def(), "CREATE TEXT SEARCH CONFIGURATION public.app (PARSER = pg_catalog.\"default\")");
  EXPECT_EQ(configuration->DropDef(), "DROP TEXT SEARCH CONFIGURATION public.app");
  EXPECT_EQ(configuration->MappingDefs(nullptr),
            (Lines{"ALTER TEXT SEARCH CONFIGURATION public.app ADD MAPPING FOR asciiword, word WITH "
                   "public.\"Tách từ\", pg_catalog.simple",
                   "ALTER TEXT SEARCH CONFIGURATION public.app ADD MAPPING FOR email WITH pg_catalog.simple"}));
}

// ALTER TEXT SEARCH DICTIONARY takes away what it names and appends what it gives a value:
// the options it names are the fewest that leave the target's list equal to the master's,
// order included.
TEST_F(TextSearchTest, DictionaryOptionsAlteredToTheMastersListAndOrder) {
  struct TCase {
    Options target, master;
    std::string alter;
  };
  const std::string prefix = "ALTER TEXT SEARCH DICTIONARY public.d (";
  // Worked from the rule above. For target a,b and master b,a, setting a = '1' removes a and
  // appends it, giving b,a. For master a=3,b=2, setting a alone would give b,a, so b is set again
  // after it to end with a,b. Identical lists give an empty string, and an empty master removes
  // every target option by name.
  const TCase cases[] = {
      {{{"a", "1"}}, {{"a", "1"}}, ""},
      {{{"a", "1"}}, {{"a", "2"}}, prefix + "a = '2')"},
      {{{"a", "1"}}, {{"a", "1"}, {"b", "2"}}, prefix + "b = '2')"},
      {{{"a", "1"}, {"b", "2"}}, {{"b", "2"}}, prefix + "a)"},
      {{{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"a", "1"}}, prefix + "a = '1')"},
      {{{"a", "1"}, {"b", "2"}}, {{"a", "3"}, {"b", "2"}}, prefix + "a = '3', b = '2')"},
      {{{"stopwords", "english"}, {"language", "russian"}}, {{"language", "english"}},
       prefix + "stopwords, language = 'english')"},
      {{{"a", "1"}}, {}, prefix + "a)"},
  };
  for (const TCase &c : cases) {
    // The pair is built on the stack, outside objs, because only OptionsAlterDef is called; the
    // target needs no schema or name, since the statement is named after the master.
    TTsdData master(&M()), target(&T());
    master.SetSchema("public");
    master.SetObjName("d");
    master.Options = c.master;
    target.Options = c.target;
    EXPECT_EQ(master.OptionsAlterDef(target), c.alter);
  }
}

// Per token type: asciiword maps to different dictionaries, email exists only in M(), host exists
// only in T(), and word and url match.
TEST_F(TextSearchTest, MappingsAddedAlteredAndDroppedByTokenType) {
  AddConfiguration(M(), "app", {{"asciiword", {"public.stems", "pg_catalog.simple"}},
                                {"word", {"public.stems", "pg_catalog.simple"}},
                                {"email", {"pg_catalog.simple"}},
                                {"url", {"pg_catalog.simple"}}});
  AddConfiguration(T(), "app", {{"asciiword", {"pg_catalog.simple"}},
                                {"word", {"public.stems", "pg_catalog.simple"}},
                                {"host", {"pg_catalog.simple"}},
                                {"url", {"pg_catalog.simple"}}});
  AddDictionary(M(), "stems", "snowball", {{"language", "english"}});
  AddDictionary(T(), "stems", "snowball", {{"language", "english"}});
  // The statements come out as add, then alter, then drop; the matching token types and the
  // identical stems dictionaries produce nothing.
  EXPECT_EQ(Ddl(), (Lines{"ALTER TEXT SEARCH CONFIGURATION public.app ADD MAPPING FOR email WITH pg_catalog.simple",
                          "ALTER TEXT SEARCH CONFIGURATION public.app ALTER MAPPING FOR asciiword WITH public.stems, "
                          "pg_catalog.simple",
                          "ALTER TEXT SEARCH CONFIGURATION public.app DROP MAPPING FOR host"}));
}

// New dictionaries before the configurations that map to them; a configuration that goes
// before the dictionary only it used.
TEST_F(TextSearchTest, DictionariesMadeFirstAndDroppedLast) {
  TTsdData *fresh = AddDictionary(M(), "fresh", "simple");
  TTscData *made = AddConfiguration(M(), "made", {{"word", {"public.fresh"}}});
  // The links record which configuration uses which dictionary on each side; the expected create
  // and drop order follows them.
  M().LinkCatalogDepend(made, fresh);
  TTsdData *old = AddDictionary(T(), "stale", "simple");
  TTscData *gone = AddConfiguration(T(), "gone", {{"word", {"public.stale"}}});
  T().LinkCatalogDepend(gone, old);
  EXPECT_EQ(Ddl(), (Lines{"CREATE TEXT SEARCH DICTIONARY public.fresh (TEMPLATE = pg_catalog.simple)",
                          "CREATE TEXT SEARCH CONFIGURATION public.made (PARSER = pg_catalog.\"default\")",
                          "ALTER TEXT SEARCH CONFIGURATION public.made ADD MAPPING FOR word WITH public.fresh",
                          "DROP TEXT SEARCH CONFIGURATION public.gone", "DROP TEXT SEARCH DICTIONARY public.stale"}));
}

// A dictionary with a new template is made again: the configuration that maps to it and
// the index that names that configuration go first and come back after it.
TEST_F(TextSearchTest, NewTemplateRemakesTheConfigurationsAndIndexesOverIt) {
  for (TCustomObjs *objs : {&M(), &T()}) {
    AddTable(*objs, "public", "t", {{"a"}});
    // Only the template differs between the sides, so the dictionary is made again rather than
    // altered, taking with it the configuration and the index linked to it below.
    TTsdData *dictionary = AddDictionary(*objs, "words", objs == &M() ? "snowball" : "simple");
    TTscData *configuration = AddConfiguration(*objs, "app", {{"word", {"public.words"}}});
    TIdxData *index = AddIndex(*objs, "t_words");
    objs->LinkCatalogDepend(configuration, dictionary);
    objs->LinkCatalogDepend(index, configuration);
  }
  const Lines ddl = Ddl();
  const size_t dropIndex = At(ddl, "DROP INDEX"), dropConfiguration = At(ddl, "DROP TEXT SEARCH CONFIGURATION"),
               dropDictionary = At(ddl, "DROP TEXT SEARCH DICTIONARY"),
               createDictionary = At(ddl, "CREATE TEXT SEARCH DICTIONARY"),
               createConfiguration = At(ddl, "CREATE TEXT SEARCH CONFIGURATION"),
               mapping = At(ddl, "ALTER TEXT SEARCH CONFIGURATION public.app ADD MAPPING FOR word WITH public.words"),
               createIndex = At(ddl, "CREATE INDEX");
  // Stops here with the script printed if the index is never recreated, since At returns
  // ddl.size() for a missing line.
  ASSERT_LT(createIndex, ddl.size()) << ::testing::PrintToString(ddl);
  // Each check covers one step of the chain: dependents are dropped from the index down to the
  // dictionary, then made back up from the dictionary, with the mapping restored before the index.
  EXPECT_LT(dropIndex, dropConfiguration);
  EXPECT_LT(dropConfiguration, dropDictionary);
  EXPECT_LT(dropDictionary, createDictionary);
  EXPECT_LT(createDictionary, createConfiguration);
  EXPECT_LT(createConfiguration, mapping);
  EXPECT_LT(mapping, createIndex);
}

// An index kept over a configuration changed in place, directly or through a dictionary's
// options, is rebuilt after the change.
TEST_F(TextSearchTest, KeptIndexesOverChangedConfigurationsAreRebuilt) {
  // The sides differ in the dictionary's accept option and in which dictionary by_mapping maps
  // word to; by_options changes only through its dictionary, and same does not change.
  for (TCustomObjs *objs : {&M(), &T()}) {
    const bool isMaster = objs == &M();
    AddTable(*objs, "public", "t", {{"a"}});
    TTsdData *dictionary = AddDictionary(*objs, "words", "simple", {{"accept", isMaster ? "false" : "true"}});
    TTscData *byOptions = AddConfiguration(*objs, "by_options", {{"word", {"public.words"}}});
    TTscData *byMapping =
        AddConfiguration(*objs, "by_mapping", {{"word", {isMaster ? "pg_catalog.simple" : "public.words"}}});
    TTscData *same = AddConfiguration(*objs, "same", {{"word", {"pg_catalog.simple"}}});
    objs->LinkCatalogDepend(byOptions, dictionary);
    objs->LinkCatalogDepend(AddIndex(*objs, "t_options"), byOptions);
    objs->LinkCatalogDepend(AddIndex(*objs, "t_mapping"), byMapping);
    objs->LinkCatalogDepend(AddIndex(*objs, "t_same"), same);
  }
  const Lines ddl = Ddl();
  // In-place changes are altered rather than remade, and only the indexes over by_options and
  // by_mapping are reindexed; t_same and the unchanged table produce no statement.
  EXPECT_EQ(ddl, (Lines{"ALTER TEXT SEARCH DICTIONARY public.words (accept = 'false')",
                        "ALTER TEXT SEARCH CONFIGURATION public.by_mapping ALTER MAPPING FOR word WITH pg_catalog.simple",
                        "REINDEX INDEX public.t_options", "REINDEX INDEX public.t_mapping"}));
}

} // namespace
} // namespace comparetest
