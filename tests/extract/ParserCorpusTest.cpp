// The DDL parser against real public schemas: every view query and every PL/pgSQL or SQL
// routine body of the corpus schemas, as the server stores and renders them, reads without
// a parse error. The schemas are loaded from the corpus folder (KELM_CORPUS_DIR, else
// ../shared/corpus beside the project) into scratch databases; without the folder the test
// is skipped.

#include "support/TestDb.h"

#include "kinds/vexComp_Prc.h"
#include "kinds/vexComp_Viw.h"
#include "schema/vexCompObj.h"
#include "parser/vexPGSQLParser.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace vex;
using testsupport::ScratchDatabase;
namespace fs = std::filesystem;

namespace {

fs::path CorpusDir() {
  if (const char *dir = std::getenv("KELM_CORPUS_DIR"))
    return dir;
  return fs::path(KELM_SOURCE_DIR) / ".." / "shared" / "corpus";
}

std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto &folder : fs::directory_iterator(CorpusDir(), ec))
    if (folder.is_directory())
      for (const auto &file : fs::directory_iterator(folder.path()))
        if (file.path().extension() == ".sql")
          files.push_back(file.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Loads FILE as its README says (errors allowed: some need extensions this server lacks).
void Load(const ScratchDatabase &db, const fs::path &file) {
  const std::string command = "PGOPTIONS='-c client_min_messages=error' psql -X -q -v ON_ERROR_STOP=0 -d '" +
                              db.Name() + "' -f '" + file.string() + "' >/dev/null 2>&1";
  ASSERT_NE(std::system(command.c_str()), -1) << command;
}

struct TText {
  std::string kind; // view, plpgsql, sql
  std::string name;
  std::string text;
};

// The view queries (pg_get_viewdef) and routine bodies (prosrc, or the SQL-standard body)
// of the user's objects, without members of extensions.
std::vector<TText> Texts(const ScratchDatabase &db) {
  const char *query = R"(
    with user_object as (
      select c.oid, 'pg_class'::regclass as catalog from pg_class c
      join pg_namespace n on n.oid = c.relnamespace
      where n.nspname not in ('pg_catalog', 'information_schema') and n.nspname not like 'pg_toast%'
      union all
      select p.oid, 'pg_proc'::regclass from pg_proc p
      join pg_namespace n on n.oid = p.pronamespace
      where n.nspname not in ('pg_catalog', 'information_schema'))
    select 'view', c.oid::regclass::text, pg_get_viewdef(c.oid)
      from pg_class c join user_object u on u.oid = c.oid and u.catalog = 'pg_class'::regclass
     where c.relkind in ('v', 'm')
       and not exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass and d.objid = c.oid and d.deptype = 'e')
    union all
    select l.lanname, p.oid::regprocedure::text,
           case when p.prosqlbody is not null then pg_get_function_sqlbody(p.oid) else p.prosrc end
      from pg_proc p join user_object u on u.oid = p.oid and u.catalog = 'pg_proc'::regclass
      join pg_language l on l.oid = p.prolang
     where l.lanname in ('plpgsql', 'sql')
       and not exists (select 1 from pg_depend d where d.classid = 'pg_proc'::regclass and d.objid = p.oid and d.deptype = 'e')
    order by 2)";
  pqxx::connection c(db.ConnInfo());
  pqxx::nontransaction tx(c);
  std::vector<TText> texts;
  for (const auto &row : tx.exec(query))
    texts.push_back({row[0].c_str(), row[1].c_str(), row[2].is_null() ? "" : row[2].c_str()});
  return texts;
}

} // namespace

TEST(ParserCorpus, EveryViewAndRoutineBodyReadsWithoutError) {
  KELM_REQUIRE_SERVER();
  const std::vector<fs::path> files = CorpusFiles();
  if (files.empty())
    GTEST_SKIP() << "no corpus at " << CorpusDir();
  int read = 0;
  for (const fs::path &file : files) {
    ScratchDatabase db("pcorpus");
    Load(db, file);
    TObjs objs;
    objs.SetDatabaseType(dbPostgreSQL);
    auto parser = TPGSQLParser::New();
    parser->Objs = &objs;
    parser->OnErrorMessage = [](TObject *, const std::string &) {};
    for (const TText &text : Texts(db)) {
      std::unique_ptr<TDbObj> obj;
      if (text.kind == "view") {
        obj = std::make_unique<TViwData>(&objs);
      } else {
        auto prc = std::make_unique<TPrcData>(&objs);
        prc->Language = text.kind;
        obj = std::move(prc);
      }
      obj->SetObjName(text.name);
      obj->SetBody(text.text);
      parser->MsgManager()->Clear();
      parser->ParseReferences(obj.get());
      ++read;
      EXPECT_FALSE(parser->MsgManager()->IsErr())
          << file.parent_path().filename().string() << "/" << file.filename().string() << ": " << text.kind << " "
          << text.name << "\n"
          << parser->MsgManager()->ErrSummary() << " at line " << parser->MsgManager()->Messages().front()->PosY
          << ", column " << parser->MsgManager()->Messages().front()->PosX << "\n"
          << text.text;
    }
  }
  // The corpus holds views and routines; none read means the query above found nothing.
  EXPECT_GT(read, 100);
}
