// The collection: adding under keys, lookups, list order, grants, acceptance through the
// extractor, and writing the collection as a script.

#include "ModelKinds.h"
#include "schema/vexDBStructure.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>

using namespace modeltest;

namespace {

// Wraps a new table in a unique_ptr ready for AddObj.
std::unique_ptr<TDbObj> Table(TCustomObjs *objs, const std::string &name, const std::string &schema = {}) {
  return std::make_unique<TTbl>(objs, name, schema);
}

// AddObj keeps the first object under a key. For a duplicate it returns null: with false the
// object stays with the caller, and with true it is freed and the pointer set to null.
TEST(Objs, FirstObjectWithAKeyWins) {
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  TDbObj *first = objs.AddObj(Table(&objs, "t", "public"));
  ASSERT_NE(first, nullptr);
  auto second = Table(&objs, "t", "public");
  EXPECT_EQ(objs.AddObj(second, false), nullptr);
  EXPECT_NE(second, nullptr); // left to the caller
  EXPECT_EQ(objs.AddObj(second, true), nullptr);
  EXPECT_EQ(second, nullptr); // freed
  EXPECT_EQ(objs.Tbl.Count(), 1);
  EXPECT_EQ(objs.GetTable("public.t"), first);
}

// Lookups need the whole key, schema included, and by default case counts. "t" finds nothing, t
// and T are separate entries, and T sits at index 1 after t.
TEST(Objs, LookupsNeedTheFullKey) {
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  TDbObj *t = objs.AddObj(Table(&objs, "t", "public"));
  TDbObj *upper = objs.AddObj(Table(&objs, "T", "public"));
  ASSERT_NE(upper, nullptr); // keys differing only in case are two entries
  EXPECT_EQ(objs.GetTable("t"), nullptr);
  EXPECT_EQ(objs.GetTable("public.t"), t);
  EXPECT_EQ(objs.GetTable("public.T"), upper);
  EXPECT_EQ(objs.GetView("public.t"), nullptr);
  EXPECT_EQ(objs.Tbl.IndexOf("public.T"), 1);
}

// Each object goes to the list for its ObjClass. A class no list takes is refused, and "Unknown
// DbObject to add" with its ClassName goes to the extractor's handler and message count.
TEST(Objs, ObjectsGoToTheListOfTheirClass) {
  TDBStructure structure;
  auto extractor = std::make_unique<TCustomExtract>();
  std::vector<std::string> errors;
  extractor->SetOnErrorMessage([&](TObject *, const std::string &text) { errors.push_back(text); });
  extractor->SetDBStructure(&structure);
  TObjs &objs = *structure.Metadata();
  EXPECT_NE(objs.AddObj(std::make_unique<TIdx>(&objs, "ix", "s", "t")), nullptr);
  EXPECT_NE(objs.GetIndex("s.t.ix"), nullptr);
  EXPECT_NE(objs.AddObj(std::make_unique<TGnr>(&objs, "g")), nullptr);
  EXPECT_NE(objs.GetGenerator("g"), nullptr);
  EXPECT_EQ(objs.AddObj(std::make_unique<TPlain>(&objs, "p")), nullptr);
  EXPECT_EQ(errors, (std::vector<std::string>{"Unknown DbObject to add (TKind0)"}));
  EXPECT_EQ(extractor->MsgManager()->ErrCount(), 1);
}

// Sorting follows the root collation whatever the process locale is.
TEST(Objs, ListOrderIsTheRootCollation) {
  // Letters first tie ignoring case and accent, then lowercase comes before uppercase and plain
  // before accented. A shorter prefix comes first, so "a" precedes "a.b", and "." sorts before a
  // digit.
  const std::vector<std::string> keys = {"b", "Z", "B", "_x", "ä", "a", "A", "a1", "a.b"};
  const std::vector<std::string> expected = {"_x", "a", "A", "ä", "a.b", "a1", "b", "B", "Z"};
  // Each locale must give the same order, since the list's comparison does not depend on the
  // process locale.
  for (const char *locale : {"C", "C.UTF-8", "tr_TR.UTF-8"}) {
    std::setlocale(LC_ALL, locale);
    TObjs objs;
    for (const auto &k : keys)
      objs.AddObj(Table(&objs, k));
    std::vector<std::string> order;
    for (TDbObj *t : objs.Tbl)
      order.push_back(t->ObjName());
    EXPECT_EQ(order, expected) << locale;
    // Strings returns the key stored at an index; here index 3 holds "ä".
    EXPECT_EQ(objs.Tbl.Strings(3), "ä");
  }
  // Puts the C locale back so later tests run under it.
  std::setlocale(LC_ALL, "C");
}

// Adds 20000 keyed tables, then looks up every 997th: i = 0, 997, ..., 19940, which is 21 lookups.
TEST(Objs, LookupsScaleToManyTables) {
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  for (int i = 0; i < 20000; ++i)
    objs.AddObj(Table(&objs, "t" + std::to_string(i), "public"));
  EXPECT_EQ(objs.Tbl.Count(), 20000);
  for (int i = 0; i < 20000; i += 997)
    ASSERT_NE(objs.GetTable("public.t" + std::to_string(i)), nullptr);
}

// Walking two lists in step pairs each object with what a look-up by its key finds.
TEST(Objs, TwinsInAnotherListAreWhatFindGives) {
  // TwinsIn walks two sorted lists in step and pairs each own object with its twin. Each pair is
  // checked against Find under both case settings, including names on only one side, where Find
  // gives null.
  for (const bool caseSensitive : {true, false}) {
    TObjs mine, theirs;
    mine.SetDatabaseType(dbPostgreSQL);
    theirs.SetDatabaseType(dbPostgreSQL);
    mine.Tbl.SetCaseSensitive(caseSensitive);
    theirs.Tbl.SetCaseSensitive(caseSensitive);
    for (const char *name : {"a", "B", "ä", "only_mine", "t10", "t2"})
      mine.AddObj(Table(&mine, name, "s"));
    for (const char *name : {"A", "b", "ä", "only_theirs", "t10", "t2", "zz"})
      theirs.AddObj(Table(&theirs, name, "s"));
    const auto twins = mine.Tbl.TwinsIn(theirs.Tbl);
    ASSERT_TRUE(twins.has_value());
    std::vector<TDbObj *> walked;
    for (const TObjList::TTwin &twin : *twins) {
      walked.push_back(twin.Obj);
      EXPECT_EQ(twin.Key, twin.Obj->ObjKeyDef());
      EXPECT_EQ(twin.Twin, theirs.Tbl.Find(twin.Obj->ObjKeyDef())) << caseSensitive << " " << twin.Key;
    }
    // Each object of mine is visited once, in list order.
    EXPECT_EQ(walked, std::vector<TDbObj *>(mine.Tbl.begin(), mine.Tbl.end()));
  }
  // Keys compared at another strength do not walk in step.
  TObjs sensitive, insensitive;
  sensitive.SetDatabaseType(dbPostgreSQL);
  insensitive.SetDatabaseType(dbPostgreSQL);
  insensitive.Tbl.SetCaseSensitive(false);
  // Lists that compare keys at different strengths give no value instead of pairs.
  EXPECT_FALSE(sensitive.Tbl.TwinsIn(insensitive.Tbl).has_value());
}

// Role keys include the user type, so a login and a role can both be named a. GetRole and GetLogin
// pick by type, GetUser finds neither, and the name match counts case.
TEST(Objs, RolesByNameAndType) {
  TObjs objs;
  TDbObj *login = objs.AddObj(std::make_unique<TRol>(&objs, "a", usrLgn));
  TDbObj *role = objs.AddObj(std::make_unique<TRol>(&objs, "a", usrRol));
  EXPECT_EQ(objs.GetRole("a"), role);
  EXPECT_EQ(objs.GetLogin("a"), login);
  EXPECT_EQ(objs.GetUser("a"), nullptr);
  EXPECT_EQ(objs.GetRole("A"), nullptr);
}

// AddGrant folds a grant into a matching one and returns null, leaving the new object with the
// caller. A second table-wide grant adds its privilege; a second UPDATE on columns adds the
// missing columns, giving a, b, c without repeats.
TEST(Objs, GrantsMerge) {
  TObjs objs;
  auto grant = [&](TGrantPrivilegeSet privileges, std::vector<std::string> fields) {
    auto g = std::make_unique<TGnt>(&objs, "g");
    g->GntObjName = "t";
    g->User = "u";
    g->Privilege = privileges;
    g->Flds = std::move(fields);
    return std::unique_ptr<TDbObj>(std::move(g));
  };
  auto first = grant({gntSelect}, {});
  auto *firstGrant = static_cast<TGnt *>(first.get());
  EXPECT_EQ(objs.AddGrant(first), firstGrant);
  auto more = grant({gntInsert}, {});
  EXPECT_EQ(objs.AddGrant(more), nullptr);
  EXPECT_NE(more, nullptr); // a merged grant stays with the caller
  EXPECT_EQ(firstGrant->Privilege, (TGrantPrivilegeSet{gntSelect, gntInsert}));

  auto cols = grant({gntUpdate}, {"a", "b"});
  auto *colGrant = static_cast<TGnt *>(cols.get());
  objs.AddGrant(cols);
  auto moreCols = grant({gntUpdate}, {"b", "c"});
  EXPECT_EQ(objs.AddGrant(moreCols), nullptr);
  EXPECT_EQ(colGrant->Flds, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(objs.Gnt.Count(), 2);

  // keys follow the merged values again after re-sorting
  objs.SortGrants();
  EXPECT_EQ(objs.Gnt.Find(firstGrant->ObjKeyDef()), firstGrant);
  EXPECT_EQ(objs.Gnt.Find(colGrant->ObjKeyDef()), colGrant);
}

// Clear empties the lists and resets the terminator to ";", the current schema to empty and
// ExtractFrom to efUnknown.
TEST(Objs, ClearEmptiesListsAndResets) {
  TObjs objs;
  objs.AddObj(Table(&objs, "t"));
  objs.SetTermString("go");
  objs.CurrentSchema = "s";
  objs.ExtractFrom = efDatabase;
  objs.Clear();
  EXPECT_TRUE(objs.Tbl.IsEmpty());
  EXPECT_EQ(objs.TermString(), ";");
  EXPECT_EQ(objs.CurrentSchema, "");
  EXPECT_EQ(objs.ExtractFrom, efUnknown);
}

// DoLogNextLine hands a line to one handler: the collection's own if set, otherwise the
// extractor's, otherwise the executor's. The extractor's handler receives the collection as
// sender.
TEST(Objs, LogLinesGoToTheFirstListener) {
  TDBStructure structure;
  TCustomExtract extractor;
  extractor.SetDBStructure(&structure);
  TTestExec exec;
  TObjs &objs = *structure.Metadata();
  objs.SetSQLExec(&exec);
  std::string seen;
  exec.SetOnLogNextLine([&](TObject *, const std::string &t) { seen = "exec:" + t; });
  objs.DoLogNextLine("1");
  EXPECT_EQ(seen, "exec:1");
  extractor.SetOnLogNextLine([&](TObject *sender, const std::string &t) {
    seen = "extractor:" + t;
    EXPECT_EQ(sender, &objs);
  });
  objs.DoLogNextLine("2");
  EXPECT_EQ(seen, "extractor:2");
  objs.SetOnLogNextLine([&](TObject *, const std::string &t) { seen = "objs:" + t; });
  objs.DoLogNextLine("3");
  EXPECT_EQ(seen, "objs:3");
}

// ---------------------------------------------------------------------------------------
// Acceptance

struct PatternCase {
  const char *pattern;
  const char *name;
  bool match;
};

class MatchObjNameTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(MatchObjNameTest, Matches) {
  EXPECT_EQ(TCustomExtract::MatchObjName(GetParam().pattern, GetParam().name), GetParam().match);
}

// A trailing star or percent matches any tail, even none, as "t%" with "t". A leading star needs
// the rest at the end, as "*_log" with "a_log_log". Case counts. Rows with no wildcard, a lone
// percent, an inner star or stars at both ends do not match here.
INSTANTIATE_TEST_SUITE_P(
    Cases, MatchObjNameTest,
    ::testing::Values(PatternCase{"ORD*", "ORDERS", true}, PatternCase{"ORD*", "orders", false},
                      PatternCase{"*_log", "a_log", true}, PatternCase{"*_log", "a_log_log", true},
                      PatternCase{"*_log", "log", false}, PatternCase{"orders", "orders", false},
                      PatternCase{"%", "x", false}, PatternCase{"a*b", "ab", false},
                      PatternCase{"*a*", "a", false}, PatternCase{"t%", "t", true}));

// SetIncludeObjsNames trims entries and drops empty ones. A name passes when an include pattern
// matches it and no exclude pattern does, so "ORDx" passes because "ORDERS*" needs the longer
// start.
TEST(Accept, NameListsPrefixAndHandlers) {
  TDBStructure structure;
  TCustomExtract extractor;
  extractor.SetDBStructure(&structure);
  extractor.SetIncludeObjsNames({"", "  ORD*", "*_log  ", ""});
  EXPECT_EQ(extractor.IncludeObjsNames(), (std::vector<std::string>{"ORD*", "*_log"}));
  EXPECT_TRUE(extractor.AcceptObj("ORDERS", dboTable));
  EXPECT_FALSE(extractor.AcceptObj("orders", dboTable));
  extractor.SetExcludeObjsNames({"ORDERS*"});
  EXPECT_FALSE(extractor.AcceptObj("ORDERS", dboTable));
  EXPECT_TRUE(extractor.AcceptObj("ORDx", dboTable));

  extractor.SetIncludeObjsNames({});
  extractor.SetExcludeObjsNames({});
  // With both lists empty, the prefix filters tables, but a role passes without it.
  structure.Setdb_prefix("x_");
  EXPECT_TRUE(extractor.AcceptObj("x_a", dboTable));
  EXPECT_FALSE(extractor.AcceptObj("a", dboTable));
  EXPECT_TRUE(extractor.AcceptObj("a", dboRole));

  // OnAcceptObj receives the verdict and may overturn it, so "a" is accepted despite lacking the
  // prefix.
  extractor.SetOnAcceptObj([](TObject *, const std::string &name, TDbObject, bool &accept) {
    if (name == "a")
      accept = true;
  });
  EXPECT_TRUE(extractor.AcceptObj("a", dboTable));
}

// An index is judged by its table name, so keep_ix on "other" is refused even though its own name
// matches. Once OnAccept_Obj is set, its answer alone decides: "keep_u" is refused and "anything"
// added.
TEST(Accept, IndexesPassWithTheirTableAndHandlersHaveTheLastWord) {
  TDBStructure structure;
  TCustomExtract extractor;
  extractor.SetDBStructure(&structure);
  extractor.SetIncludeObjsNames({"keep*"});
  TObjs &objs = *structure.Metadata();
  EXPECT_EQ(objs.AddObj(std::make_unique<TIdx>(&objs, "keep_ix", "", "other")), nullptr);
  EXPECT_NE(objs.AddObj(std::make_unique<TIdx>(&objs, "keep_ix", "", "keep_t")), nullptr);
  EXPECT_EQ(extractor.AddObj(Table(&objs, "drop_t")), nullptr);
  EXPECT_NE(extractor.AddObj(Table(&objs, "keep_t")), nullptr);

  extractor.SetOnAccept_Obj([](TObject *, TDbObj *obj, bool &accept) { accept = obj->ObjName() != "keep_u"; });
  EXPECT_EQ(objs.AddObj(Table(&objs, "keep_u")), nullptr);
  EXPECT_NE(objs.AddObj(Table(&objs, "anything")), nullptr) << "the handler decides alone";
}

// Destroying the extractor clears the structure's pointer. Afterwards the collection applies no
// name filter, so "b" is added.
TEST(Accept, AnExtractorThatGoesAwayLeavesTheCollectionUsable) {
  TDBStructure structure;
  {
    TCustomExtract extractor;
    extractor.SetDBStructure(&structure);
    extractor.SetIncludeObjsNames({"a*"});
    EXPECT_EQ(structure.Extractor(), &extractor);
  }
  EXPECT_EQ(structure.Extractor(), nullptr);
  TObjs &objs = *structure.Metadata();
  EXPECT_NE(objs.AddObj(Table(&objs, "b")), nullptr);
}

// ---------------------------------------------------------------------------------------
// Script writing

TEST(Script, PublicSchemaGetsOnlyItsOwnerLine) {
  // ExtractMetadata writes into the list given and leaves MetaData empty. The script opens with
  // the database name comment, gives the public schema only its owner line and no CREATE, then
  // each table's Def with ";" and its COMMENT.
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  objs.ConnectionOptions().DatabaseName = "chuan";
  auto pub = std::make_unique<TSch>(&objs, "public");
  pub->OwnUser = "postgres";
  objs.AddObj(std::move(pub));
  auto table = std::make_unique<TTbl>(&objs, "t", "public");
  table->SetDescription("d");
  objs.AddObj(std::move(table));
  TStringList script;
  objs.ExtractMetadata(script);
  EXPECT_TRUE(objs.MetaData.empty());
  const std::string text = JoinLines(script);
  EXPECT_EQ(text.find("/* Database: chuan */"), 0u);
  EXPECT_NE(text.find("ALTER SCHEMA public OWNER TO postgres;"), std::string::npos);
  EXPECT_EQ(text.find("CREATE 0 public"), std::string::npos);
  EXPECT_NE(text.find("CREATE 1 public.t;"), std::string::npos);
  EXPECT_NE(text.find("COMMENT ON TABLE public.t IS 'd';"), std::string::npos);
}

TEST(Script, SavedFilesStayInTheFolder) {
  namespace fs = std::filesystem;
  // The process id in the folder name keeps concurrent runs apart.
  const fs::path dir = fs::temp_directory_path() / ("kelm_meta_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  objs.MetadataSaveDir = dir.string();
  // The file name is the type word plus the name with "/" replaced by "_": "../evil" gives
  // "table_.._evil_body.sql", which lands inside MetadataSaveDir.
  objs.AddObj(Table(&objs, "../evil"));
  objs.ExtractMetadata();
  EXPECT_TRUE(fs::exists(dir / "table_.._evil_body.sql"));
  std::ifstream in(dir / "table_.._evil_body.sql", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.substr(0, 4), std::string("C\0R\0", 4)); // UTF-16LE, no byte-order mark
  fs::remove_all(dir);
}

// ExtractTable writes the table's Def, an empty line, then each of its indexes when coIndex is
// requested. A missing table yields one comment naming it.
TEST(Script, ExtractTable) {
  TObjs objs;
  objs.SetDatabaseType(dbPostgreSQL);
  objs.AddObj(Table(&objs, "t"));
  objs.AddObj(std::make_unique<TIdx>(&objs, "ix", "", "t"));
  TStringList script;
  objs.ExtractTable(script, "t", TCmpObjSetType{coIndex}, false);
  EXPECT_EQ(script, (TStringList{"CREATE 1 t;\r\n", "", "CREATE 6 ix;\r\n"}));
  script.clear();
  objs.ExtractTable(script, "nope", AllCmpObjTypes, true);
  EXPECT_EQ(script, (TStringList{"/* Table \"nope\" not found */"}));
}

} // namespace
