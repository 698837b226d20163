#include "kinds/vexComp_Ext.h"

namespace vex {

TExtData *AsExt(TDbObj *aObj) {
  return aObj != nullptr && aObj->Is(TDbObjClass::Ext) ? static_cast<TExtData *>(aObj) : nullptr;
}

// What the server that runs the script offers of the extension NAME: the target's server
// in a comparison, else this collection's own; none when not known.
const TAvailableExtension *OfferedBy(const TCustomObjs *aObjs, const std::string &aName) {
  if (aObjs == nullptr)
    return nullptr;
  const TCustomObjs *runner = aObjs->ObjsTarget() != nullptr ? aObjs->ObjsTarget() : aObjs;
  const auto it = runner->AvailableExtensions.find(aName);
  return it != runner->AvailableExtensions.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------------------
// TExtData

TExtData::TExtData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboExtension); }

bool TExtData::VersionIsServerDefault() const {
  const TAvailableExtension *offered = OfferedBy(Objs(), ObjName());
  return offered != nullptr && offered->DefaultVersion == Version;
}

std::string TExtData::Def() const {
  std::string text = "CREATE EXTENSION IF NOT EXISTS " + QuoteIdent(ObjName());
  if (!ExtSchema.empty())
    text += " WITH SCHEMA " + QuoteIdent(ExtSchema);
  // Naming the version only where it matters keeps the script usable on a server whose
  // default is the same version, and makes it exact everywhere else.
  if (!Version.empty() && !VersionIsServerDefault())
    text += " VERSION " + QuoteLiteral(Version, dbPostgreSQL);
  return text;
}

std::string TExtData::DropDef() const { return "DROP EXTENSION " + QuoteIdent(ObjName()); }

std::string TExtData::SetSchemaDef(const std::string &aSchema) const {
  return "ALTER EXTENSION " + QuoteIdent(ObjName()) + " SET SCHEMA " + QuoteIdent(aSchema);
}

std::string TExtData::UpdateDef(const std::string &aVersion) const {
  return "ALTER EXTENSION " + QuoteIdent(ObjName()) + " UPDATE TO " +
         QuoteLiteral(aVersion, dbPostgreSQL);
}

void TExtData::DoBeforeCreate() {
  for (size_t i = 0; i < UseOf().size(); ++i) {
    TDependObj &link = UseOf()[i];
    if (link.Active && AsExt(link.Obj) != nullptr && !link.Obj->GetObjCreated())
      link.Obj->CreateDependDef();
  }
  TDbObj::DoBeforeCreate();
}

void TExtData::DoBeforeDrop() {
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    if (link.Active && AsExt(link.Obj) != nullptr && link.Obj->GetObjCreated())
      link.Obj->DropDependDef();
  }
  TDbObj::DoBeforeDrop();
}

} // namespace vex
