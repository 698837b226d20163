/*
 * Names a cast by its two types and writes its CREATE and DROP CAST texts from the method and
 * context letters.
 */
#include "kinds/vexComp_Cst.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TCstData

void TCstData::SetTypes(const std::string &aSource, const std::string &aTarget) {
  Source = aSource;
  Target = aTarget;
  SetObjName(aSource + " AS " + aTarget);
}

std::string TCstData::Def() const {
  std::string text = "CREATE CAST " + GetCaption();
  // Any method other than 'b' or 'i' is written WITH FUNCTION; a context other than 'a' or 'i'
  // adds nothing, leaving the cast explicit only.
  switch (Method) {
  case 'b': text += " WITHOUT FUNCTION"; break;
  case 'i': text += " WITH INOUT"; break;
  default: text += " WITH FUNCTION " + Function; break;
  }
  if (Context == 'a')
    text += " AS ASSIGNMENT";
  else if (Context == 'i')
    text += " AS IMPLICIT";
  return text;
}

std::string TCstData::DropDef() const { return "DROP CAST " + GetCaption(); }

} // namespace vex
