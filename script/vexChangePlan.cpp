/*
 * Turns executor statements into plan records and answers questions about a plan's record list.
 * PlanStatementOf copies a statement's rendered text, shown text, secrets, script lines, kind,
 * operation and hazards into one record. Script joins every record's lines, while Executables,
 * LosesData and Hazards look only at records whose type is executable, so the plan's numbering
 * skips comments. PlanKindName and PlanOperationName map enum values to the words the records use,
 * with "statement" and "run" as fallbacks.
 */
#include "script/vexChangePlan.h"

#include "schema/vexDbObj.h"
#include "script/vexSQL_Exec.h"

#include <algorithm>

namespace vex {

bool TPlanStatement::Executable() const { return IsExecutableStatType(Typ); }

bool TPlanStatement::Has(THazardKind kind) const {
  return std::any_of(Hazards.begin(), Hazards.end(), [kind](const THazard &h) { return h.Kind == kind; });
}

std::vector<std::string> TChangePlan::Script() const {
  std::vector<std::string> lines;
  for (const TPlanStatement &st : Statements)
    lines.insert(lines.end(), st.ScriptLines.begin(), st.ScriptLines.end());
  return lines;
}

std::vector<const TPlanStatement *> TChangePlan::Executables() const {
  // The pointers address elements of Statements and stay valid only while that vector is neither
  // resized nor destroyed.
  std::vector<const TPlanStatement *> result;
  for (const TPlanStatement &st : Statements)
    if (st.Executable())
      result.push_back(&st);
  return result;
}

bool TChangePlan::LosesData() const {
  // Only records that run count, so a data-loss hazard on a comment record does not mark the plan
  // as losing data.
  return std::any_of(Statements.begin(), Statements.end(),
                     [](const TPlanStatement &st) { return st.Executable() && st.Has(THazardKind::DataLoss); });
}

std::vector<TChangePlan::TNumberedHazard> TChangePlan::Hazards() const {
  std::vector<TNumberedHazard> result;
  int number = 0;
  for (const TPlanStatement *st : Executables()) {
    // The number goes up before any hazard is pushed, so numbering starts at 1, and a statement
    // without hazards still uses up a number. For example, executables A (no hazards) and B (two
    // hazards) give two entries, both numbered 2.
    ++number;
    for (const THazard &hazard : st->Hazards)
      result.push_back({number, st, &hazard});
  }
  return result;
}

const char *PlanKindName(TDbObject kind) {
  switch (kind) {
  case dboTable:
    return "table";
  case dboPartition:
    return "partition";
  case dboField:
    return "column";
  case dboView:
    return "view";
  case dboMatView:
    return "materialized_view";
  case dboProcedure:
    return "procedure";
  case dboFunction:
    return "function";
  case dboAggregate:
    return "aggregate";
  case dboTrigger:
    return "trigger";
  case dboEventTrigger:
    return "event_trigger";
  // Several object kinds share one word here, as with the index, type, constraint, foreign key,
  // default and role groups below.
  case dboIndex:
  case dboExprIndex:
    return "index";
  case dboDomain:
    return "domain";
  case dboEnum:
  case dboRange:
    return "type";
  case dboGenerator:
    return "sequence";
  case dboConstraint:
  case dboValidation:
    return "constraint";
  case dboPKey:
    return "primary_key";
  case dboFKey:
  case dboReferences:
    return "foreign_key";
  case dboUnique:
    return "unique";
  case dboCheck:
    return "check";
  case dboCtrDefault:
  case dboDefault:
    return "default";
  case dboRole:
  case dboUser:
  case dboUserGroup:
    return "role";
  case dboGrant:
    return "grant";
  case dboRule:
    return "rule";
  case dboSchema:
    return "schema";
  case dboOperator:
    return "operator";
  case dboOperatorClass:
    return "operator_class";
  case dboConversion:
    return "conversion";
  case dboExtension:
    return "extension";
  case dboPolicy:
    return "policy";
  case dboPublication:
    return "publication";
  case dboException:
    return "exception";
  case dboEvent:
    return "event";
  case dboPackage:
    return "package";
  case dboDatabase:
    return "database";
  case dboTextSearchDictionary:
    return "text_search_dictionary";
  case dboTextSearchConfiguration:
    return "text_search_configuration";
  case dboForeignDataWrapper:
    return "foreign_data_wrapper";
  case dboForeignServer:
    return "server";
  case dboUserMapping:
    return "user_mapping";
  case dboForeignTable:
    return "foreign_table";
  case dboCollation:
    return "collation";
  case dboCast:
    return "cast";
  case dboOperatorFamily:
    return "operator_family";
  case dboStatistics:
    return "statistics";
  // Any kind not listed above falls back to "statement".
  default:
    return "statement";
  }
}

const char *PlanOperationName(TDbOperation operation) {
  switch (operation) {
  case odbCreate:
    return "create";
  case odbAlter:
    return "alter";
  case odbDrop:
    return "drop";
  case odbEmpty:
    return "empty";
  case odbRestore:
    return "restore";
  case odbEmptyCreate:
    return "empty_create";
  case odbEmptyDrop:
    return "empty_drop";
  case odbSet:
    return "set";
  case odbCommit:
    return "commit";
  case odbComment:
    return "comment";
  case odbDescription:
    return "comment_on";
  case odbInsert:
    return "insert";
  case odbUpdate:
    return "update";
  case odbDelete:
    return "delete";
  case odbUnknown:
    // odbUnknown breaks out of the switch, as does any value not listed, so both end at "run".
    break;
  }
  return "run";
}

TPlanStatement PlanStatementOf(const TSQLExec &exec, const TStatement &st) {
  TPlanStatement record;
  record.Sql = TSQLExec::SqlText(st);
  record.Shown = TSQLExec::ShownSqlText(st);
  record.Secrets = st.Secrets;
  record.ScriptLines = exec.ScriptLines(st);
  record.Typ = st.Typ;
  record.ObjType = st.ObjType;
  record.Operation = st.Operation;
  record.Hazards = st.Hazards;
  // When the object has no name of its own, as with a constraint the server names, SystemName
  // keeps the name GetSysName reports.
  if (st.Obj != nullptr) {
    record.Object = PlanObjectName(*st.Obj);
    if (st.Obj->ObjName().empty())
      record.SystemName = st.Obj->GetSysName();
  } else if (!st.ObjName.empty() && st.Typ != stComment) {
    record.Object = st.ObjName;
  }
  return record;
}

} // namespace vex
