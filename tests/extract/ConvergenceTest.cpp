// End-to-end convergence: for each fixture pair (tests/fixtures/converge/<case>/master.sql
// and target.sql) both databases are extracted and compared, the change script runs on the
// target in one transaction, and afterwards the two databases must be alike:
//   (a) extracting and comparing them again gives an empty script;
//   (b) the server's own description of both (schemas, tables, columns, domains, types,
//       constraints, indexes, sequences, conversions, operators, operator classes, views,
//       rules, routines and triggers) is the same.
// A case whose folder holds "all_kinds" is compared with every kind, not only the update
// run's (functions, triggers, rules, roles and grants among them).
// A case whose folder holds "expected_to_differ" is known not to converge; the file says
// why. Its script must still run; the test then checks that the difference is still there,
// so that a flag left behind after a fix is noticed.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "compare/vexKorrin.h"
#include "script/vexPGSQLExec.h"

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <sstream>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::ScratchDatabase;

namespace fs = std::filesystem;

namespace {

// The kinds the update run compares.
const TCmpObjSetType UpdateRunKinds{coDomain,     coGenerator,  coException, coTable,
                                    coView,       coIndex,      coPrimaryKey, coForeignKey,
                                    coUnique,     coCheck,      coDefault,   coCtrDefault};

// Cases are read from the source tree rooted at KELM_SOURCE_DIR, not from the build directory.
fs::path CasesDir() { return fs::path(KELM_SOURCE_DIR) / "tests" / "fixtures" / "converge"; }

// Each subdirectory is one case, and plain files here are ignored; sorting keeps the order of test
// instances stable.
std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(CasesDir()))
    if (entry.is_directory())
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The change script that makes TARGET like MASTER, as text.
std::string ChangeScript(const std::string &masterConnInfo, const std::string &targetConnInfo,
                         TCmpObjSetType kinds, std::string &failure) {
  // Both sides extract the same kinds with the full log off, so the comparison sees matching
  // object sets.
  ExtractRig master(masterConnInfo);
  ExtractRig target(targetConnInfo);
  master.extractor->SetExtractObjects(kinds);
  target.extractor->SetExtractObjects(kinds);
  master.extractor->SetShowFullLog(false);
  target.extractor->SetShowFullLog(false);
  // The check short-circuits, so target is not run when master fails; the message joins the first
  // error of each side.
  if (!master.Run() || !target.Run()) {
    failure = "extraction failed: " + (master.errors.empty() ? std::string() : master.errors[0]) +
              (target.errors.empty() ? std::string() : target.errors[0]);
    return {};
  }

  // exec collects the statements the comparison produces, and its script is returned below.
  TPGSQLExec exec;
  TKorrin korrin;
  std::vector<std::string> compareErrors;
  // Comparison errors are gathered instead of stopping the run; only the first goes into failure,
  // and the script is still returned.
  korrin.SetOnErrorMessage(
      [&](TObject *, const std::string &text) { compareErrors.push_back(text); });
  korrin.SetDatabaseType(dbPostgreSQL);
  korrin.SetCompareObjects(kinds);
  korrin.SetDBStructureMaster(master.structure.get());
  korrin.SetDBStructureTarget(target.structure.get());
  korrin.SetSQLExec(&exec);
  // Runs only after every setter above, which configure kinds, database type, both structures and
  // the exec sink.
  korrin.CompareDatabases();
  if (!compareErrors.empty())
    failure = "comparison reported: " + compareErrors[0];

  TStringList lines;
  exec.GetScript(lines, true);
  return JoinLines(lines);
}

// An empty script counts as blank; the cast to unsigned char keeps negative char values out of
// isspace.
bool IsBlankScript(const std::string &script) {
  return std::all_of(script.begin(), script.end(),
                     [](unsigned char c) { return std::isspace(c); });
}

// Runs SCRIPT on the database in one transaction; the server's message when it fails.
std::string RunInOneTransaction(const std::string &connInfo, const std::string &script) {
  // All statements run in one pqxx::work; if any throws, commit is never reached and the
  // transaction is rolled back when tx is destroyed, leaving the target untouched. An empty return
  // means success.
  try {
    pqxx::connection c(connInfo);
    pqxx::work tx(c);
    tx.exec(script);
    tx.commit();
    return {};
  } catch (const std::exception &e) {
    return e.what();
  }
}

// The database's design as the server renders it, one sorted line per object. Column order
// is ignored: a column added later lands at the end.
std::vector<std::string> Describe(const ScratchDatabase &db) {
  // Every object becomes one line prefixed with its kind, with system and temporary schemas left
  // out, and the lines are ordered with collate "C". Views' _RETURN rules, internal triggers and
  // internal-language routines are skipped. Routine bodies are compared by md5 after trimming the
  // ends and dropping CR, so only real text changes differ. Types are limited to non-array base
  // types, standalone composites, enums, ranges and multiranges, because table row types and
  // arrays are covered elsewhere.
  static const std::string query = R"sql(
select line from (
 select 'schema ' || quote_ident(n.nspname) as line
   from pg_namespace n
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and n.nspname not like 'pg\_temp\_%' and n.nspname not like 'pg\_toast\_temp\_%'
 union all
 select 'table ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where c.relkind = 'r' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select case c.relkind when 'r' then 'column ' else 'attribute ' end
        || quote_ident(n.nspname) || '.' || quote_ident(c.relname) || '.' || quote_ident(a.attname)
        || ' ' || format_type(a.atttypid, a.atttypmod)
        || case when a.attnotnull then ' not null' else '' end
        || coalesce(' default ' || pg_get_expr(ad.adbin, ad.adrelid), '')
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
   join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
   left join pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum
  where c.relkind in ('r','c') and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'domain ' || quote_ident(n.nspname) || '.' || quote_ident(t.typname)
        || ' ' || format_type(t.typbasetype, t.typtypmod)
        || case when t.typnotnull then ' not null' else '' end
        || coalesce(' default ' || t.typdefault, '')
   from pg_type t join pg_namespace n on n.oid = t.typnamespace
  where t.typtype = 'd' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'domain constraint ' || quote_ident(n.nspname) || '.' || quote_ident(t.typname)
        || ' ' || quote_ident(k.conname) || ' ' || pg_get_constraintdef(k.oid)
   from pg_type t join pg_namespace n on n.oid = t.typnamespace
   join pg_constraint k on k.contypid = t.oid
  where t.typtype = 'd' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'type ' || quote_ident(n.nspname) || '.' || quote_ident(t.typname) || ' ' || t.typtype::text
   from pg_type t join pg_namespace n on n.oid = t.typnamespace
   left join pg_class c on c.oid = t.typrelid
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
    and ((t.typtype = 'b' and t.typelem = 0) or c.relkind = 'c' or t.typtype in ('e', 'r', 'm'))
 union all
 select 'constraint ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
        || ' ' || quote_ident(k.conname) || ' ' || pg_get_constraintdef(k.oid)
   from pg_constraint k join pg_class c on c.oid = k.conrelid
   join pg_namespace n on n.oid = c.relnamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'index ' || pg_get_indexdef(i.indexrelid)
   from pg_index i join pg_class c on c.oid = i.indexrelid
   join pg_namespace n on n.oid = c.relnamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'view ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname)
        || ' ' || pg_get_viewdef(c.oid)
   from pg_class c join pg_namespace n on n.oid = c.relnamespace
  where c.relkind = 'v' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'rule ' || pg_get_ruledef(r.oid)
   from pg_rewrite r join pg_class c on c.oid = r.ev_class
   join pg_namespace n on n.oid = c.relnamespace
  where r.rulename <> '_RETURN' and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'routine ' || quote_ident(n.nspname) || '.' || quote_ident(p.proname)
        || '(' || pg_get_function_arguments(p.oid) || ') ' || p.prokind::text
        || coalesce(' returns ' || pg_get_function_result(p.oid), '')
        || ' ' || l.lanname || ' ' || p.provolatile::text
        || case when p.proisstrict then ' strict' else '' end
        || case when p.prosecdef then ' security definer' else '' end
        || ' body ' || md5(replace(btrim(p.prosrc, E' \t\r\n'), E'\r', ''))
   from pg_proc p join pg_namespace n on n.oid = p.pronamespace
   join pg_language l on l.oid = p.prolang
  where n.nspname not in ('information_schema','pg_catalog','pg_toast') and l.lanname <> 'internal'
 union all
 select 'trigger ' || quote_ident(n.nspname) || '.' || quote_ident(c.relname) || ' '
        || pg_get_triggerdef(t.oid)
   from pg_trigger t join pg_class c on c.oid = t.tgrelid
   join pg_namespace n on n.oid = c.relnamespace
  where not t.tgisinternal and n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'sequence ' || quote_ident(q.schemaname) || '.' || quote_ident(q.sequencename)
        || ' start ' || q.start_value || ' min ' || q.min_value || ' max ' || q.max_value
        || ' increment ' || q.increment_by || ' cache ' || q.cache_size
        || case when q.cycle then ' cycle' else '' end
   from pg_sequences q
  where q.schemaname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'conversion ' || quote_ident(n.nspname) || '.' || quote_ident(v.conname) || ' '
        || pg_encoding_to_char(v.conforencoding) || ' to ' || pg_encoding_to_char(v.contoencoding)
        || ' from ' || v.conproc::regprocedure::text
        || case when v.condefault then ' default' else '' end
   from pg_conversion v join pg_namespace n on n.oid = v.connamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'operator ' || o.oid::regoperator::text || ' ' || o.oprcode::regprocedure::text
        || ' result ' || format_type(o.oprresult, null)
        || ' commutator ' || o.oprcom::regoperator::text
        || ' negator ' || o.oprnegate::regoperator::text
        || ' restrict ' || o.oprrest::regproc::text || ' join ' || o.oprjoin::regproc::text
        || case when o.oprcanhash then ' hashes' else '' end
        || case when o.oprcanmerge then ' merges' else '' end
   from pg_operator o join pg_namespace n on n.oid = o.oprnamespace
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
 union all
 select 'operator class ' || quote_ident(n.nspname) || '.' || quote_ident(c.opcname)
        || ' ' || a.amname || ' for ' || format_type(c.opcintype, null)
        || coalesce(' storage ' || format_type(nullif(c.opckeytype, 0), null), '')
        || case when c.opcdefault then ' default' else '' end
        || coalesce((select string_agg(' operator ' || m.amopstrategy || ' ' || m.amopopr::regoperator::text,
                                       '' order by m.amopstrategy)
                       from pg_amop m join pg_depend d on d.objid = m.oid
                        and d.classid = 'pg_amop'::regclass and d.refclassid = 'pg_opclass'::regclass
                      where d.refobjid = c.oid), '')
        || coalesce((select string_agg(' function ' || f.amprocnum || ' ' || f.amproc::regprocedure::text,
                                       '' order by f.amprocnum)
                       from pg_amproc f join pg_depend d on d.objid = f.oid
                        and d.classid = 'pg_amproc'::regclass and d.refclassid = 'pg_opclass'::regclass
                      where d.refobjid = c.oid), '')
   from pg_opclass c join pg_namespace n on n.oid = c.opcnamespace join pg_am a on a.oid = c.opcmethod
  where n.nspname not in ('information_schema','pg_catalog','pg_toast')
) x order by line collate "C"
)sql";
  pqxx::connection c(db.ConnInfo());
  pqxx::nontransaction tx(c);
  std::vector<std::string> lines;
  for (const auto &row : tx.exec(query)) {
    std::string line = row[0].c_str();
    // now() and CURRENT_TIMESTAMP are the same call; the comparer writes the one for the
    // other, and the server keeps whichever spelling it was given.
    for (auto pos = line.find("default now()"); pos != std::string::npos;
         pos = line.find("default now()", pos))
      line.replace(pos, 13, "default CURRENT_TIMESTAMP");
    lines.push_back(std::move(line));
  }
  // The C++ sort repeats the ordering because the replacement above can move a line.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Each line is indented by two spaces for the failure message.
std::string Joined(const std::vector<std::string> &lines) {
  std::ostringstream out;
  for (const auto &line : lines)
    out << "  " << line << "\n";
  return out.str();
}

// Lines of A missing in B.
std::vector<std::string> Missing(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  std::vector<std::string> out;
  // set_difference needs both inputs sorted, which Describe guarantees; repeated lines count by
  // multiplicity.
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

class Convergence : public ::testing::TestWithParam<std::string> {};

// The parameter is the case folder's name.
TEST_P(Convergence, TargetBecomesLikeMaster) {
  KELM_REQUIRE_SERVER();
  const fs::path dir = CasesDir() / GetParam();
  const fs::path flag = dir / "expected_to_differ";
  const bool expectedToDiffer = fs::exists(flag);
  // The presence of an all_kinds file switches from the update run's kinds to every kind.
  const TCmpObjSetType kinds = fs::exists(dir / "all_kinds") ? AllCmpObjTypes : UpdateRunKinds;

  ScratchDatabase master("cvm");
  ScratchDatabase target("cvt");
  master.Exec(testsupport::ReadFile((dir / "master.sql").string()));
  target.Exec(testsupport::ReadFile((dir / "target.sql").string()));

  std::string failure;
  const std::string script = ChangeScript(master.ConnInfo(), target.ConnInfo(), kinds, failure);
  // Stops the case here, since a failed extraction or comparison leaves no script worth running.
  ASSERT_TRUE(failure.empty()) << failure;
  // Every fixture pair differs, so unless the difference is one that is known to go
  // unnoticed, there is something to do.
  if (!expectedToDiffer) {
    ASSERT_FALSE(IsBlankScript(script)) << "no change script for two different databases";
  }
  // Setting KELM_SHOW_SCRIPTS prints each case's script to stderr.
  if (std::getenv("KELM_SHOW_SCRIPTS"))
    std::cerr << "---- " << GetParam() << "\n" << script << "\n";
  // Even a case flagged expected_to_differ must get past this point, because its script still has
  // to run without error.
  const std::string runError = RunInOneTransaction(target.ConnInfo(), script);
  ASSERT_TRUE(runError.empty()) << "the change script failed on the target:\n"
                                << runError << "\nscript:\n" << script;

  // failure can be reused because the assertion above proved it empty.
  const std::string again = ChangeScript(master.ConnInfo(), target.ConnInfo(), kinds, failure);
  ASSERT_TRUE(failure.empty()) << failure;
  const auto masterLines = Describe(master);
  const auto targetLines = Describe(target);
  // Convergence needs both an empty second script and identical server descriptions.
  const bool converged = IsBlankScript(again) && masterLines == targetLines;

  if (expectedToDiffer) {
    // The flag file's text is shown as the reason to remove it once the case converges.
    EXPECT_FALSE(converged) << GetParam() << " now converges: remove its expected_to_differ flag ("
                            << testsupport::ReadFile(flag.string()) << ")";
    return;
  }
  EXPECT_TRUE(IsBlankScript(again)) << "a second comparison still finds differences:\n"
                                    << again << "\nfirst script:\n" << script;
  // On mismatch, the lines found only on each side are listed, followed by the script that ran.
  EXPECT_EQ(masterLines, targetLines)
      << "only in master:\n" << Joined(Missing(masterLines, targetLines))
      << "only in target:\n" << Joined(Missing(targetLines, masterLines)) << "script:\n" << script;
}

// The folder name becomes the test name, so it must be a valid gtest name made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, Convergence, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });

} // namespace
