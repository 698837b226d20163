// Component frame: adding statements to a script, captions, loading scripts, and the
// wiring of structures, extractors, comparer and executor.

#include "ModelKinds.h"
#include "schema/vexDBStructure.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace modeltest;

namespace {

// Stores the lines LoadScript receives instead of running them, so the tests can read what
// LoadFromFile and LoadFromStream produced.
class TLoadingExec : public TTestExec {
public:
  void LoadScript(const TStringList &aScript) override { Loaded = aScript; }
  TStringList Loaded;
};

// For an ordinary statement, Add returns null and records nothing when the text is empty. A
// comment is kept even when empty, with no terminator and zero length; it does not make an update
// script but still moves Line to 1.
TEST(Exec, EmptyTextAddsOnlyComments) {
  TTestExec exec;
  EXPECT_EQ(exec.Add("", stStatement, "t", dboTable, odbCreate, ""), nullptr);
  EXPECT_EQ(exec.StatementsCount(), 0);
  TStatement *comment = exec.Add("", stComment, "", dboUnknown, odbComment, "");
  ASSERT_NE(comment, nullptr);
  EXPECT_EQ(comment->Term, "");
  EXPECT_EQ(comment->Len, 0);
  EXPECT_FALSE(exec.IsUpdateScript());
  EXPECT_EQ(exec.Line, 1);
}

// Text is split only at CR LF and the default terminator is ";\r\n". Two text lines plus the
// terminator line bring Line to 3. A given terminator "//" replaces the default, and the one-line
// set statement moves Line from 3 to 5.
TEST(Exec, TerminatorLinesAndUpdateFlag) {
  TTestExec exec;
  // Only CR LF is a line break of the script; the LF belongs to the text the statement
  // carries (a body, a literal) and stays in its line.
  TStatement *st = exec.Add("a\r\nb\nc", stStatement, "t", dboTable, odbCreate, "");
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->Term, ";\r\n");
  EXPECT_EQ(st->Text, (TStringList{"a", "b\nc"}));
  EXPECT_EQ(exec.Line, 3);
  EXPECT_TRUE(exec.IsUpdateScript());
  EXPECT_EQ(exec.Add("x", stSet, "", dboUnknown, odbSet, "", "//")->Term, "//");
  EXPECT_EQ(exec.Line, 5);

  // A description statement alone also marks an update script; Clear resets that flag and sets
  // Line back to 0.
  TTestExec described;
  described.Add("COMMENT ON TABLE t IS ''", stDescription, "t", dboTable, odbDescription, "");
  EXPECT_TRUE(described.IsUpdateScript());
  described.Clear();
  EXPECT_FALSE(described.IsUpdateScript());
  EXPECT_EQ(described.Line, 0);
}

// The OnStatementAdd handler can refuse a statement through accept. The refused statement is not
// returned, adds nothing to Line and does not set the update flag.
TEST(Exec, RefusedStatementIsNotCounted) {
  TTestExec exec;
  exec.SetOnStatementAdd([](TStatement *st, bool &accept) { accept = st->ObjName != "no"; });
  EXPECT_EQ(exec.Add("x", stStatement, "no", dboTable, odbCreate, ""), nullptr);
  EXPECT_EQ(exec.Line, 0);
  EXPECT_FALSE(exec.IsUpdateScript());
  TStatement *yes = exec.Add("x", stStatement, "yes", dboTable, odbCreate, "");
  EXPECT_EQ(exec.IndexOf(yes), 0);
  // SelectAll sets Select on each statement, and Delete removes one by index.
  exec.SelectAll(true);
  EXPECT_TRUE(yes->Select);
  exec.Delete(0);
  EXPECT_EQ(exec.StatementsCount(), 0);
}

// One caption row: the statement's object type, operation, name and owner, and the Caption
// expected for them.
struct CaptionCase {
  TDbObject type;
  TDbOperation op;
  const char *name;
  const char *owner;
  const char *caption;
};

class CaptionTest : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionTest, Caption) {
  TTestExec exec;
  const auto &c = GetParam();
  TStatement *st = exec.Add("first\r\nsecond", stStatement, c.name, c.type, c.op, c.owner);
  EXPECT_EQ(st->Caption(), c.caption);
}

// Caption is the name, a colon and an operation word such as "create" or "restore body". A field
// shows as owner (name) with "alter" for both create and drop, a set statement as the bare name,
// and an unnamed comment as its first text line.
INSTANTIATE_TEST_SUITE_P(
    Cases, CaptionTest,
    ::testing::Values(CaptionCase{dboTable, odbCreate, "public.t", "", "public.t: create"},
                      CaptionCase{dboField, odbCreate, "c", "t", "t (c): alter"},
                      CaptionCase{dboField, odbDrop, "c", "t", "t (c): alter"},
                      CaptionCase{dboView, odbSet, "v", "", "v"},
                      CaptionCase{dboProcedure, odbRestore, "f", "", "f: restore body"},
                      CaptionCase{dboUnknown, odbComment, "", "", "first"}));

// AddDescription turns the object's DescriptionDef into a statement, with the owner table in
// OwnName and the text in Description. "c" needs no quotes, so it stays bare in the text.
TEST(Exec, AddDescriptionCarriesTheOwnerAndComment) {
  TPGObjs db;
  auto *t = db.Add<TTbl>("t", "public");
  TFld *c = t->AddField("c");
  c->SetDescription("qty");
  TStatement *st = db.Exec.AddDescription(c);
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->OwnName, "t");
  EXPECT_EQ(st->Description, "qty");
  EXPECT_EQ(st->Operation, odbDescription);
  EXPECT_EQ(st->TextString(), "COMMENT ON COLUMN public.t.c IS 'qty'");
  TViw v(&db.Objs, "v"); // view columns carry comments too
  ASSERT_NE(db.Exec.AddDescription(v.AddField("x")), nullptr);
}

// An error keeps its text as given, while a warning is prefixed "Warning: ". Both reach the
// registered handlers and the message manager counts, but Errors counts only the error.
TEST(Exec, ErrorsAndWarningsAreReportedAndLogged) {
  TTestExec exec;
  std::vector<std::string> shown;
  exec.SetOnErrorMessage([&](TObject *, const std::string &t) { shown.push_back(t); });
  exec.SetOnLogNextLine([&](TObject *, const std::string &t) { shown.push_back(t); });
  exec.DoMsgErr("bad", nullptr);
  exec.DoMsgWrn("odd", nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"bad", "Warning: odd"}));
  EXPECT_EQ(exec.Errors(), 1);
  EXPECT_EQ(exec.MsgManager()->ErrCount(), 1);
  EXPECT_EQ(exec.MsgManager()->WrnCount(), 1);
}

// A missing file reports "File not found: " with the path and counts one error.
TEST(Exec, LoadingScripts) {
  TLoadingExec exec;
  std::string error;
  exec.SetOnErrorMessage([&](TObject *, const std::string &t) { error = t; });
  exec.LoadFromFile("/nonexistent/khac.sql");
  EXPECT_EQ(error, "File not found: /nonexistent/khac.sql");
  EXPECT_EQ(exec.Errors(), 1);

  // A UTF-16 stream with a byte-order mark is split at its line break, and each line comes out as
  // UTF-8.
  std::istringstream utf16(std::string("\xFF\xFE" "a\0\r\0\n\0\xA1\x1E", 10));
  exec.LoadFromStream(&utf16);
  EXPECT_EQ(exec.Loaded, (TStringList{"a", "\xE1\xBA\xA1"})); // U+1EA1
  // Bytes that are not UTF-8 are converted to UTF-8 as well.
  std::istringstream ansi(std::string("caf\xE9"));
  exec.LoadFromStream(&ansi);
  EXPECT_EQ(exec.Loaded, (TStringList{"caf\xC3\xA9"}));
  // A null stream loads an empty script.
  exec.LoadFromStream(nullptr);
  EXPECT_TRUE(exec.Loaded.empty());

  // An OnLoadScript handler that sets loaded supplies the lines in place of the file's, and the
  // given name still becomes ScriptFileName.
  exec.SetOnLoadScript([](TObject *, const std::string &name, TStringList &script, bool &loaded) {
    script.push_back("from " + name);
    loaded = true;
  });
  exec.LoadFromFile("x.sql");
  EXPECT_EQ(exec.Loaded, (TStringList{"from x.sql"}));
  EXPECT_EQ(exec.ScriptFileName(), "x.sql");
}

// OnStatementCreate may hand back its own statement. Add then returns that very object, and the
// Shema set by the handler survives.
TEST(Exec, StatementCreateHandlerMaySupplyTheStatement) {
  TTestExec exec;
  TStatement *made = nullptr;
  exec.SetOnStatementCreate([&](TObject *, std::unique_ptr<TStatement> &st) {
    st = std::make_unique<TStatement>(&exec);
    st->Shema = "mine";
    made = st.get();
  });
  EXPECT_EQ(exec.Add("x", stStatement, "t", dboTable, odbCreate, ""), made);
  EXPECT_EQ(made->Shema, "mine");
}

// ---------------------------------------------------------------------------------------
// Wiring

TEST(Korrin, StructuresAreLinkedWithTheirRoles) {
  // SetDBStructureMaster gives the master crMasterRole; with no target yet, it has no linked
  // collection. Setting the target gives it crTargetRole and links the two collections both ways,
  // which MObjs, TObjs, ObjsMaster and ObjsTarget then report.
  TDBStructure master, target;
  TCustomExtract extractor;
  extractor.SetDBStructure(&master);
  TCustomKorrin korrin;
  // The extractor attached to the master structure reports the comparer's ShowFullLog setting.
  korrin.SetShowFullLog(false);
  korrin.SetDBStructureMaster(&master);
  EXPECT_FALSE(extractor.ShowFullLog());
  EXPECT_EQ(master.CompareRole(), crMasterRole);
  EXPECT_EQ(master.Objs()->LinkedObjs(), nullptr);
  korrin.SetDBStructureTarget(&target);
  EXPECT_EQ(target.CompareRole(), crTargetRole);
  EXPECT_EQ(master.Objs()->LinkedObjs(), target.Objs());
  EXPECT_EQ(target.Objs()->LinkedObjs(), master.Objs());
  EXPECT_EQ(korrin.MObjs(), master.Objs());
  EXPECT_EQ(korrin.TObjs(), target.Objs());
  EXPECT_EQ(target.Objs()->ObjsMaster(), master.Objs());
  EXPECT_EQ(master.Objs()->ObjsTarget(), target.Objs());
}

// When a target structure, extractor or executor known to the comparer is destroyed, each of the
// comparer's pointers to it goes back to null. The master's link to the target collection is
// cleared as well.
TEST(Korrin, ComponentsThatGoAwayAreForgotten) {
  TDBStructure master;
  TCustomKorrin korrin;
  korrin.SetDBStructureMaster(&master);
  {
    TDBStructure target;
    TCustomExtract extractor;
    TTestExec exec;
    korrin.SetDBStructureTarget(&target);
    korrin.SetExtractorTarget(&extractor);
    korrin.SetSQLExec(&exec);
    EXPECT_EQ(korrin.ActiveSQLExec(), &exec);
  }
  EXPECT_EQ(korrin.ExtractorTarget(), nullptr);
  EXPECT_EQ(korrin.DBStructureTarget(), nullptr);
  EXPECT_EQ(korrin.SQLExec(), nullptr);
  EXPECT_EQ(korrin.TObjs(), nullptr);
  EXPECT_EQ(master.Objs()->LinkedObjs(), nullptr);
}

// The comparer quotes by its own database type: unchanged by default, double-quoted once set to
// PostgreSQL.
TEST(Korrin, QuoteIdentUsesTheComparersSystem) {
  TCustomKorrin korrin;
  EXPECT_EQ(korrin.QuoteIdent("Order"), "Order");
  korrin.SetDatabaseType(dbPostgreSQL);
  EXPECT_EQ(korrin.QuoteIdent("Order"), "\"Order\"");
}

// With prefix "x_", ShortObjName strips it, so "x_t" gives "t". Clear empties the collection and
// the prefix but keeps the database type.
TEST(Structure, ClearEmptiesCollectionAndPrefix) {
  TDBStructure structure;
  structure.Setdb_prefix("x_");
  structure.SetDatabaseType(dbPostgreSQL);
  TObjs &objs = *structure.Metadata();
  objs.AddObj(std::make_unique<TTbl>(&objs, "x_t"));
  EXPECT_EQ(objs.Tbl.Objects(0)->ShortObjName(), "t");
  structure.Clear();
  EXPECT_TRUE(objs.Tbl.IsEmpty());
  EXPECT_EQ(structure.db_prefix(), "");
  EXPECT_EQ(structure.DatabaseType(), dbPostgreSQL);
}

// A database object with no database name set is captioned "Database"; once set, the caption is
// that name.
TEST(DataBaseObj, CaptionIsTheDatabaseName) {
  TDataBaseObj db(nullptr);
  EXPECT_EQ(db.Caption(), "Database");
  db.ConnectionOptions().DatabaseName = "varnok";
  EXPECT_EQ(db.Caption(), "varnok");
  EXPECT_EQ(db.ObjType(), dboDatabase);
}

} // namespace
