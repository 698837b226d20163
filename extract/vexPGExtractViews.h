#pragma once
// Views and rules, read from the catalogs, and how the catalog's renderings of them become
// object fields: the view query from pg_get_viewdef and the parts of a rule from
// pg_get_ruledef. That text work is kept apart from the catalog queries so that it can be
// checked without a server.

#include <string>

namespace vex {

class TPGDBExtract;

// Views with their columns and rules, read from the catalogs.
void ExtractViews(TPGDBExtract &aRun);
void ExtractRules(TPGDBExtract &aRun);
// The links of views to what their queries read and of rules to their tables, from the
// server's dependency catalog while no DDL parser reads their texts.
void LinkViewAndRuleDependencies(TPGDBExtract &aRun);

// The view's query as the server writes it: trimmed, line breaks as CR LF, without its
// final ";".
std::string PGViewBody(const std::string &viewDef);

// The parts of a rule that follow its table name in the text pg_get_ruledef writes:
//   CREATE RULE name AS ON event TO schema.table [WHERE cond] DO [ALSO|INSTEAD] action;
struct TPGRuleParts {
  bool Read = false;  // the text had the expected shape
  std::string Cond;   // the WHERE condition, as written
  std::string Action; // "ALSO", "INSTEAD" or empty
  bool Nothing = false;
  std::string RuleExpr; // one command, or several in parentheses; no final ";"
};

// Splits DEF at its top-level key words; quoted names, string literals and parenthesised
// parts are skipped, so a key word inside them does not count.
TPGRuleParts PGSplitRuleDef(const std::string &def);

} // namespace vex
