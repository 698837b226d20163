/*
 * Builds the extension statements, keeps extensions in dependency order, and runs the TKorrin
 * steps that create, alter, describe and drop them. Extensions this one uses are created before
 * it, and extensions that use it are dropped before it. A version is named only when it differs
 * from the default offered by the server that runs the script.
 */
#include "kinds/vexComp_Ext.h"

#include "compare/vexKorrin.h"

namespace vex {

namespace {

TExtData *AsExt(TDbObj *aObj) {
  return aObj != nullptr && aObj->Is(TDbObjClass::Ext) ? static_cast<TExtData *>(aObj) : nullptr;
}

// What the server that runs the script offers of the extension NAME: the target's server
// in a comparison, else this collection's own; none when not known.
const TAvailableExtension *OfferedBy(const TCustomObjs *aObjs, const std::string &aName) {
  if (aObjs == nullptr)
    return nullptr;
  // In a comparison the script runs on the target, so the target's list of offered extensions
  // decides.
  const TCustomObjs *runner = aObjs->ObjsTarget() != nullptr ? aObjs->ObjsTarget() : aObjs;
  const auto it = runner->AvailableExtensions.find(aName);
  return it != runner->AvailableExtensions.end() ? &it->second : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TExtData

TExtData::TExtData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboExtension); }

bool TExtData::VersionIsServerDefault() const {
  const TAvailableExtension *offered = OfferedBy(Objs(), ObjName());
  // An unknown extension counts as not the default, so Def names its version.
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
    // Only active links to extensions this one uses are followed, and only to those not yet
    // created.
    if (link.Active && AsExt(link.Obj) != nullptr && !link.Obj->GetObjCreated())
      link.Obj->CreateDependDef();
  }
  TDbObj::DoBeforeCreate();
}

void TExtData::DoBeforeDrop() {
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    // Only extensions that use this one and still exist are dropped ahead of it.
    if (link.Active && AsExt(link.Obj) != nullptr && link.Obj->GetObjCreated())
      link.Obj->DropDependDef();
  }
  TDbObj::DoBeforeDrop();
}

// ---------------------------------------------------------------------------------------
// Comparer steps for extensions

void TKorrin::CreateExtensions() {
  bool started = false;
  for (TDbObj *obj : Master().Ext) {
    auto *extension = AsExt(obj);
    if (extension == nullptr || extension->CompExclude || extension->GetObjCreated())
      continue;
    if (!started)
      AddGroupComment("Create Extensions...");
    started = true;
    extension->CreateDependDef();
    // CREATE EXTENSION gives the extension the comment of its control file.
    const TAvailableExtension *offered = OfferedBy(&Master(), extension->ObjName());
    // When the server offers nothing, the expected comment is empty, so any description is
    // written.
    const std::string given = offered != nullptr ? offered->Comment : std::string();
    if (Compares(coDescription) && extension->Description() != given)
      AddDescription(extension);
  }
  if (started)
    AddSeparator();
}

void TKorrin::AlterExtensions() {
  bool started = false;
  auto startGroup = [&] {
    if (!started)
      AddGroupComment("Alter Extensions...");
    started = true;
  };
  for (TDbObj *obj : Master().Ext) {
    auto *master = AsExt(obj);
    auto *target = master != nullptr ? AsExt(master->RefObj()) : nullptr;
    if (target == nullptr || master->CompExclude || !target->GetObjCreated())
      continue;
    if (master->ExtSchema != target->ExtSchema) {
      startGroup();
      // A relocatable extension moves in place with SET SCHEMA.
      if (target->Relocatable) {
        ForObj(master, Exec().Add(target->SetSchemaDef(master->ExtSchema), stStatement,
                                  master->ObjName(), dboExtension, odbAlter, ""));
      } else {
        // Only a new installation moves it. Should anything still use its members, the
        // server refuses the drop and the script changes nothing.
        target->DropDependDef();
        master->CreateDependDef();
        // The new installation already has the master's version, so no update follows.
        continue;
      }
    }
    // An empty master version never asks for an update.
    if (master->Version != target->Version && !master->Version.empty()) {
      startGroup();
      ForObj(master, Exec().Add(target->UpdateDef(master->Version), stStatement, master->ObjName(),
                                dboExtension, odbAlter, ""));
    }
  }
  if (started)
    AddSeparator();
}

void TKorrin::DescribeExtensions() {
  for (TDbObj *master : Master().Ext) {
    TDbObj *target = master->RefObj();
    if (target != nullptr && target->GetObjCreated() && !master->CompExclude &&
        Compares(coDescription) &&
        master->Description() != target->Description())
      AddDescription(master);
  }
}

void TKorrin::DropExtensions() {
  bool started = false;
  for (TDbObj *obj : Target().Ext) {
    // Only extensions with no master twin are dropped.
    if (obj->CompExclude || obj->RefObj() != nullptr || !obj->GetObjCreated())
      continue;
    if (!started)
      AddGroupComment("Drop Extensions...");
    started = true;
    obj->DropDependDef();
  }
  if (started)
    AddSeparator();
}

} // namespace vex
