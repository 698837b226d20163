#pragma once
// Extensions: their CREATE, DROP and ALTER texts. An extension belongs to the database (its
// name is unique there); the schema it names is where its members live, and it is kept
// apart from the object's own schema so that the key is the bare name and no statement
// switches the search path for it. The members themselves (functions, types, operators,
// ...) are never objects of the structure: the extension stands for all of them.
//
// The comparer steps that turn differences into statements are TKorrin's (CreateExtensions,
// AlterExtensions, DescribeExtensions, DropExtensions): missing extensions are created
// right after the schemas, before anything that may use them, and surplus ones dropped
// after everything that used them is gone.

#include "schema/vexClasses.h"

#include <string>

namespace vex {

class TExtData : public TDbObj {
public:
  explicit TExtData(TCustomObjs *aObjs);

  TDbObjClass ObjClass() const override { return TDbObjClass::Ext; }
  std::string ClassName() const override { return "TExtData"; }
  // CREATE EXTENSION IF NOT EXISTS, WITH SCHEMA and, when the server that runs the script
  // would install another version by default (or that is not known), VERSION.
  std::string Def() const override;
  std::string DropDef() const override;
  // What the extension requires is created first, what requires it dropped first.
  void DoBeforeCreate() override;
  void DoBeforeDrop() override;

  // ALTER EXTENSION texts that move it to ASCHEMA and update it to AVERSION.
  std::string SetSchemaDef(const std::string &aSchema) const;
  std::string UpdateDef(const std::string &aVersion) const;

  std::string ExtSchema; // the schema that holds its members
  std::string Version;   // the installed version
  bool Relocatable = true;

private:
  // True when CREATE EXTENSION on the server that runs the script installs Version by
  // itself.
  bool VersionIsServerDefault() const;
};

// AOBJ as an extension, or null when it is not one.
TExtData *AsExt(TDbObj *aObj);
// What the server that runs the script offers of the extension ANAME; null when not known.
const TAvailableExtension *OfferedBy(const TCustomObjs *aObjs, const std::string &aName);

} // namespace vex
