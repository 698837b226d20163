/*
 * Writes the CREATE RULE and DROP RULE texts for a rewrite rule from its event, table, condition,
 * action and command part. Both texts name the table through TableFullName, but CREATE uses the
 * schema written in the rule text and DROP uses the rule's own schema.
 */
#include "kinds/vexComp_Rul.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

} // namespace

// Each word ends in a blank, so Def can append "TO" directly after it.
std::string RuleEventWord(TInsUpdDelType aEvent) {
  switch (aEvent) {
  case iudSelect: return "SELECT ";
  case iudInsert: return "INSERT ";
  case iudUpdate: return "UPDATE ";
  case iudDelete: return "DELETE ";
  default: return {};
  }
}

TRulData::TRulData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboRule); }

std::string TRulData::TableFullName(const std::string &aSchema) const {
  // Quoted like every other name: a table named Orders or "order" must still be found.
  return SchemaQualify(aSchema.empty() ? std::string() : QuoteIdent(aSchema), QuoteIdent(TblName));
}

std::string TRulData::Def() const {
  std::string text = "CREATE RULE " + QuoteIdent(ObjName()) + " AS ON " + RuleEventWord(Event) +
                     "TO " + TableFullName(SchName);
  if (!Cond.empty())
    text += " WHERE " + Cond;
  text += " DO";
  if (!Action.empty())
    text += " " + Action;
  if (Nothing)
    text += " NOTHING";
  // The command part follows on its own line, after the CRLF.
  text += kCRLF;
  if (!RuleExpr.empty())
    text += " " + RuleExpr;
  return text;
}

std::string TRulData::DropDef() const {
  return "DROP RULE IF EXISTS " + QuoteIdent(ObjName()) + " ON " + TableFullName(Schema());
}

} // namespace vex
