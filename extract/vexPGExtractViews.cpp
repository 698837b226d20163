// Views with their columns, rules, and the links of views to the tables, columns, views,
// sequences and domains they read, from the catalogs.

#include "extract/vexPGExtractViews.h"

#include "kinds/vexComp_Rul.h"
#include "kinds/vexComp_Viw.h"
#include "extract/vexPGColumnRules.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexTextHelpers.h"

#include <cctype>
#include <vector>

namespace vex {

namespace {

std::string WithoutFinalSemicolon(const std::string &text) {
  std::string result = TrimBlanks(text);
  if (!result.empty() && result.back() == ';')
    result = TrimBlanks(result.substr(0, result.size() - 1));
  return result;
}

bool IsWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsWordChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

std::string Upper(std::string text) {
  for (char &c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A bare word outside quotes and parentheses.
struct TWord {
  size_t Begin;
  size_t End;
  std::string Text; // upper-cased
};

// Index just past the literal that opens at I (a quote); BACKSLASHES: an E'' literal.
size_t SkipQuoted(const std::string &text, size_t i, char quote, bool backslashes) {
  for (++i; i < text.size(); ++i) {
    if (backslashes && text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote)
        ++i; // a doubled quote stands for itself
      else
        return i + 1;
    }
  }
  return text.size();
}

std::vector<TWord> TopLevelWords(const std::string &text) {
  std::vector<TWord> words;
  int depth = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\'') {
      i = SkipQuoted(text, i, '\'', false);
    } else if (c == '"') {
      i = SkipQuoted(text, i, '"', false);
    } else if (c == '(') {
      ++depth;
      ++i;
    } else if (c == ')') {
      --depth;
      ++i;
    } else if (IsWordStart(c)) {
      const size_t begin = i;
      while (i < text.size() && IsWordChar(text[i]))
        ++i;
      const std::string word = Upper(text.substr(begin, i - begin));
      if (word == "E" && i < text.size() && text[i] == '\'')
        i = SkipQuoted(text, i, '\'', true);
      else if (depth == 0)
        words.push_back({begin, i, word});
    } else {
      ++i;
    }
  }
  return words;
}

} // namespace

std::string PGViewBody(const std::string &viewDef) {
  return WithoutFinalSemicolon(viewDef);
}

TPGRuleParts PGSplitRuleDef(const std::string &def) {
  TPGRuleParts parts;
  const std::vector<TWord> words = TopLevelWords(def);
  size_t k = 0;
  auto seek = [&](const char *word) {
    while (k < words.size() && words[k].Text != word)
      ++k;
    return k < words.size();
  };
  if (!seek("TO"))
    return parts;
  // The table name follows TO; then WHERE or DO.
  ++k;
  while (k < words.size() && words[k].Text != "WHERE" && words[k].Text != "DO")
    ++k;
  if (k == words.size())
    return parts;
  if (words[k].Text == "WHERE") {
    const size_t condBegin = words[k].End;
    if (!seek("DO"))
      return parts;
    parts.Cond = TrimBlanks(def.substr(condBegin, words[k].Begin - condBegin));
  }
  size_t rest = words[k].End;
  ++k;
  if (k < words.size() && (words[k].Text == "INSTEAD" || words[k].Text == "ALSO") &&
      TrimBlanks(def.substr(rest, words[k].Begin - rest)).empty()) {
    parts.Action = words[k].Text;
    rest = words[k].End;
  }
  const std::string action = WithoutFinalSemicolon(def.substr(rest));
  if (Upper(action) == "NOTHING")
    parts.Nothing = true;
  else
    parts.RuleExpr = action;
  parts.Read = true;
  return parts;
}

// ---------------------------------------------------------------------------------------
// The search path while view and rule texts are read

std::string TPGDBExtract::SetSearchPath(const std::string &aPath) {
  auto q = NewQuery();
  q->SQL().push_back("select pg_catalog.current_setting('search_path') as old_path");
  q->Open();
  const std::string old = q->FieldByName("OLD_PATH").AsString();
  q->Close();
  q->SQL().clear();
  q->SQL().push_back("select pg_catalog.set_config('search_path', :NEW_PATH, false) as new_path");
  q->ParamByName("NEW_PATH").SetAsString(aPath);
  q->Open();
  q->Close();
  return old;
}

// ---------------------------------------------------------------------------------------
// Views

void ExtractViews(TPGDBExtract &aRun) {
  TPGColumnsByRelation &columns = aRun.RelationColumns();

  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back(" SELECT n.nspname AS schemaname, c.relname AS tablename,");
  sql.push_back("        pg_get_userbyid(c.relowner) AS tableowner,");
  sql.push_back("        t.spcname AS \"tablespace\", d.description,");
  sql.push_back("        c.oid, pg_catalog.pg_get_viewdef(c.oid) as view_def,");
  // The check option is stored among the options but written after the query.
  sql.push_back("        (select pg_catalog.string_agg(o, ', ' order by k) from pg_catalog.unnest(c.reloptions)"
                " with ordinality as r(o, k) where o not like 'check\\_option=%') as view_options,");
  sql.push_back("        (select pg_catalog.upper(pg_catalog.substr(o, 14)) from pg_catalog.unnest(c.reloptions) o"
                " where o like 'check\\_option=%') as check_option,");
  sql.push_back("        c.relkind = 'm' as materialized, c.relispopulated");
  aRun.AddOwnerSelect(*aRun.fQ);
  aRun.AddRelationSource(*aRun.fQ);
  sql.push_back("  WHERE c.relkind in ('v', 'm')");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "  AND");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "c.oid");

  // Qualified names keep the query's meaning under the schema switch the script makes
  // before creating the view.
  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow(
        [&] {
          auto view = std::make_unique<TViwData>(aRun.Collection());
          aRun.ReadIdentity(*view, {.Name = "TABLENAME",
                                    .Schema = "SCHEMANAME",
                                    .Description = "DESCRIPTION",
                                    .Owner = "TABLEOWNER"});
          view->SetBody(PGViewBody(aRun.fQ->FieldByName("VIEW_DEF").AsString()));
          view->Options = aRun.fQ->FieldByName("VIEW_OPTIONS").AsString();
          view->CheckOption = aRun.fQ->FieldByName("CHECK_OPTION").AsString();
          view->Materialized = aRun.fQ->FieldByName("MATERIALIZED").AsBoolean();
          view->Populated = aRun.fQ->FieldByName("RELISPOPULATED").AsBoolean();
          for (auto &fld : aRun.TakeColumnsOf(columns, aRun.fQ->FieldByName("OID").AsLargeInt(), *view))
            view->AddField(std::move(fld));
          aRun.AddLogged(std::move(view));
        },
        TPGDBExtract::TRowLoop::StopOnRequest);
  });
}

// ---------------------------------------------------------------------------------------
// Rules

namespace {

TInsUpdDelType RuleEvent(const std::string &evType) {
  if (evType == "1")
    return iudSelect;
  if (evType == "2")
    return iudUpdate;
  if (evType == "3")
    return iudInsert;
  if (evType == "4")
    return iudDelete;
  return iudUnknown;
}

// Fills the rule's parts from its definition text, as the DDL parser would.
void ReadRuleText(TRulData &rule) {
  const TPGRuleParts parts = PGSplitRuleDef(rule.ExtractedText());
  if (!parts.Read)
    return;
  // The server writes the table with its schema.
  rule.SchName = rule.Schema();
  rule.Cond = parts.Cond;
  rule.Action = parts.Action;
  rule.Nothing = parts.Nothing;
  rule.RuleExpr = parts.RuleExpr;
}

} // namespace

void ExtractRules(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select r.oid, r.rulename, r.ev_class, r.ev_type,");
  sql.push_back("r.ev_enabled, r.is_instead, r.ev_qual, r.ev_action, c.relname,");
  sql.push_back("pg_catalog.pg_get_ruledef(r.oid) rule_defn, n.nspname SCHNAME");
  sql.push_back("from pg_catalog.pg_rewrite r");
  sql.push_back("left join pg_catalog.pg_class c on c.oid=r.ev_class");
  sql.push_back("LEFT JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace");
  sql.push_back(" where r.rulename <> '_RETURN' ");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "  AND");
  // A rule goes with its relation: none of an extension's tables or views.
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "r.ev_class");
  sql.push_back("order by r.rulename");

  // The commands of a rule name their tables with schemas only when the search path does
  // not reach them.
  aRun.WithQualifyingSearchPath([&] {
    aRun.ForEachRow([&] {
      auto rule = std::make_unique<TRulData>(aRun.Collection());
      aRun.ReadIdentity(*rule, {.Name = "RULENAME", .Schema = "SCHNAME", .OwnerJoined = false});
      rule->TblName = aRun.fQ->FieldByName("RELNAME").AsString();
      rule->Event = RuleEvent(aRun.fQ->FieldByName("EV_TYPE").AsString());
      if (aRun.fQ->FieldByName("IS_INSTEAD").AsBoolean())
        rule->Action = "INSTEAD";
      rule->SetExtractedText(TrimBlanks(aRun.fQ->FieldByName("RULE_DEFN").AsString()));
      ReadRuleText(*rule);
      aRun.AddLogged(std::move(rule));
    });
  });
}

// ---------------------------------------------------------------------------------------
// Links of views and rules

void LinkViewAndRuleDependencies(TPGDBExtract &aRun) {
  TCustomObjs &objs = *aRun.Collection();
  for (TDbObj *obj : objs.Rul) {
    auto *rule = static_cast<TRulData *>(obj);
    const std::string key = SchemaQualify(rule->Schema(), rule->TblName);
    TDbObj *table = objs.Tbl.Find(key);
    objs.LinkDepend(rule, table != nullptr ? table : objs.Viw.Find(key), "");
  }
  if (objs.Viw.IsEmpty())
    return;

  // What each view's query reads, as the server recorded it for the view's rewrite rule:
  // relations (with the column when one is named) and types. Sorted, because the links are
  // made in the order of the rows, and the order in which a view's dependants are dropped
  // follows them: without it the order would follow the plan the server picks for the
  // union, which changes with the catalog's statistics.
  auto q = aRun.NewQuery();
  auto &sql = q->SQL();
  sql.push_back("select distinct vn.nspname as view_schema, v.relname as view_name,");
  sql.push_back("       rn.nspname as ref_schema, r.relname as ref_name,");
  sql.push_back("       r.relkind::text as ref_kind, a.attname as ref_column");
  sql.push_back("  from pg_catalog.pg_depend d");
  sql.push_back("  join pg_catalog.pg_rewrite w on w.oid = d.objid");
  sql.push_back("  join pg_catalog.pg_class v on v.oid = w.ev_class");
  sql.push_back("  join pg_catalog.pg_namespace vn on vn.oid = v.relnamespace");
  sql.push_back("  join pg_catalog.pg_class r on r.oid = d.refobjid");
  sql.push_back("  join pg_catalog.pg_namespace rn on rn.oid = r.relnamespace");
  sql.push_back("  left join pg_catalog.pg_attribute a on a.attrelid = r.oid");
  sql.push_back("       and a.attnum = d.refobjsubid and d.refobjsubid > 0");
  sql.push_back(" where d.classid = 'pg_catalog.pg_rewrite'::pg_catalog.regclass");
  sql.push_back("   and d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass");
  sql.push_back("   and v.relkind in ('v', 'm') and w.rulename = '_RETURN' and r.oid <> v.oid");
  aRun.AddSystemSchemaFilter(*q, "vn", "and");
  sql.push_back("union");
  sql.push_back("select vn.nspname, v.relname, tn.nspname, t.typname, 'T', null");
  sql.push_back("  from pg_catalog.pg_depend d");
  sql.push_back("  join pg_catalog.pg_rewrite w on w.oid = d.objid");
  sql.push_back("  join pg_catalog.pg_class v on v.oid = w.ev_class");
  sql.push_back("  join pg_catalog.pg_namespace vn on vn.oid = v.relnamespace");
  sql.push_back("  join pg_catalog.pg_type t on t.oid = d.refobjid");
  sql.push_back("  join pg_catalog.pg_namespace tn on tn.oid = t.typnamespace");
  sql.push_back(" where d.classid = 'pg_catalog.pg_rewrite'::pg_catalog.regclass");
  sql.push_back("   and d.refclassid = 'pg_catalog.pg_type'::pg_catalog.regclass");
  sql.push_back("   and v.relkind in ('v', 'm') and w.rulename = '_RETURN'");
  aRun.AddSystemSchemaFilter(*q, "vn", "and");
  sql.push_back("order by 1, 2, 3, 4, 5, 6");

  q->Open();
  while (!q->Eof()) {
    TDbObj *view = objs.Viw.Find(SchemaQualify(q->FieldByName("VIEW_SCHEMA").AsString(),
                                               q->FieldByName("VIEW_NAME").AsString()));
    const std::string key = SchemaQualify(q->FieldByName("REF_SCHEMA").AsString(),
                                          q->FieldByName("REF_NAME").AsString());
    const std::string kind = q->FieldByName("REF_KIND").AsString();
    const std::string column = q->FieldByName("REF_COLUMN").AsString();
    if (view != nullptr) {
      if (kind == "r" || kind == "p") {
        if (TDbObj *table = objs.Tbl.Find(key)) {
          objs.LinkDepend(view, table, "");
          if (!column.empty())
            objs.LinkDepend(view, table, column);
        }
      } else if (kind == "v" || kind == "m") {
        // The view as a whole: dropping it must reach this view through its dependants.
        objs.LinkDepend(view, objs.Viw.Find(key), "");
      } else if (kind == "S") {
        objs.LinkDepend(view, objs.Gnr.Find(key), "");
      } else if (kind == "T") {
        objs.LinkDepend(view, objs.Dmn.Find(key), "");
      }
    }
    q->Next();
  }
  q->Close();
}

} // namespace vex
