/*
 * Builds the CREATE and DROP CAST texts and the TKorrin steps for casts. A target cast that exists
 * is dropped when it has no twin or its twin's Def text differs. Every master cast not yet created
 * is created and given its description.
 */
#include "kinds/vexComp_Cst.h"

#include "compare/vexKorrin.h"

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
  // 'b' and 'i' follow the server's pg_cast method codes; anything else names Function.
  switch (Method) {
  case 'b': text += " WITHOUT FUNCTION"; break;
  case 'i': text += " WITH INOUT"; break;
  default: text += " WITH FUNCTION " + Function; break;
  }
  // No clause for any other context leaves the cast explicit.
  if (Context == 'a')
    text += " AS ASSIGNMENT";
  else if (Context == 'i')
    text += " AS IMPLICIT";
  return text;
}

std::string TCstData::DropDef() const { return "DROP CAST " + GetCaption(); }

// ---------------------------------------------------------------------------------------
// Comparer steps for casts

void TKorrin::DropCasts() {
  bool started = false;
  for (TDbObj *cast : Target().Cst) {
    if (cast->CompExclude || !cast->GetObjCreated())
      continue;
    const TDbObj *twin = cast->RefObj();
    if (twin != nullptr && twin->Def() == cast->Def())
      continue;
    if (!started)
      AddGroupComment("Drop casts...");
    started = true;
    cast->DropDependDef();
  }
  if (started)
    AddSeparator();
}

void TKorrin::CreateCasts() {
  bool started = false;
  for (TDbObj *cast : Master().Cst) {
    if (cast->CompExclude)
      continue;
    const TDbObj *twin = cast->RefObj();
    if (cast->GetObjCreated()) {
      if (Compares(coDescription) && twin != nullptr && twin->Description() != cast->Description())
        AddDescription(cast);
      continue;
    }
    if (!started)
      AddGroupComment("Create casts...");
    started = true;
    cast->CreateDependDef();
    if (Compares(coDescription) && !cast->Description().empty())
      AddDescription(cast);
  }
  if (started)
    AddSeparator();
}

} // namespace vex
