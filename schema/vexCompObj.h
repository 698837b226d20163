#pragma once
// TObjs: the collection that structures create. It owns its objects, looks them up by kind
// and key, and writes the whole collection (or one table) as a creation script.

#include "schema/vexClasses.h"

#include <string>

namespace vex {

class TObjs : public TCustomObjs {
public:
  TObjs();
  ~TObjs() override;

  std::string ClassName() const override { return "TObjs"; }

  void Clear() override;
  // For every view, routine and trigger: source and current definition become its Def.
  void SetSourceDefinition() override;
  // Writes the whole collection into MetaData.
  void ExtractMetadata() override;
  // Writes the whole collection and appends it to SCRIPT; MetaData is left empty.
  void ExtractMetadata(TStringList &Script) override;
  // The header lines of a whole-collection script.
  void ExtractScriptHeader(TStringList &aScript);
  // One table with the objects of the kinds in ATABLEOBJS.
  void ExtractTable(TStringList &aScript, const std::string &aTableName, TCmpObjSetType aTableObjs,
                    bool aScriptHeader);

  // --- Lookups by full key (ObjKeyDef); none when absent --------------------------------
  TDbObj *GetDomain(const std::string &aDomain) const { return Dmn.Find(aDomain); }
  TDbObj *GetTable(const std::string &aName) const { return Tbl.Find(aName); }
  TDbObj *GetView(const std::string &aName) const { return Viw.Find(aName); }
  TDbObj *GetProcedure(const std::string &aName) const { return Prc.Find(aName); }
  TDbObj *GetTrigger(const std::string &aName) const { return Trg.Find(aName); }
  TDbObj *GetGenerator(const std::string &aName) const { return Gnr.Find(aName); }
  TDbObj *GetIndex(const std::string &aName) const { return Idx.Find(aName); }
  TDbObj *GetException(const std::string &aName) const { return Exc.Find(aName); }
  TDbObj *GetFunction(const std::string &aName) const { return Udf.Find(aName); }
  TDbObj *GetPackage(const std::string &aName) const { return Pkg.Find(aName); }
  TDbObj *GetConstraint(const std::string &aName) const { return Ctr.Find(aName); }
  TDbObj *GetPublication(const std::string &aName) const { return Pbl.Find(aName); }
  TDbObj *GetSchema(const std::string &aName) const { return Sch.Find(aName); }
  TDbObj *GetOperator(const std::string &aName) const { return Opr.Find(aName); }
  TDbObj *GetEvent(const std::string &aName) const { return Evt.Find(aName); }
  // A column of a table (by the field list's own rule) or of a view (any case).
  TDbObj *GetTableField(const std::string &aTable, const std::string &aField) const;
  TDbObj *GetViewField(const std::string &aView, const std::string &aField) const;
  // A parameter of a routine, else one of its return fields (any case).
  TDbObj *GetProcParam(const std::string &aProc, const std::string &aParam) const;
  // The first role object of that exact name and user type, in list order.
  TDbObj *GetRole(const std::string &aName) const { return FindRole(aName, usrRol); }
  TDbObj *GetLogin(const std::string &aName) const { return FindRole(aName, usrLgn); }
  TDbObj *GetUser(const std::string &aName) const { return FindRole(aName, usrUsr); }

  TScriptOptions &ScriptOptions() { return *fScriptOptions; }
  // When set, each object is also saved as files in this folder.
  std::string MetadataSaveDir;

private:
  TDbObj *FindRole(const std::string &aName, TUserType aType) const;
  // The objects' own "Def" + terminator, then owner and comment lines.
  void AddObjectDef(TStringList &aScript, TDbObj &aObj);
  void AddOwnerAndComment(TStringList &aScript, TDbObj &aObj);
  void AddSection(TStringList &aScript, const TObjList &aList, const char *aKindWord);
  void SaveObjectFiles(TDbObj &aObj, const char *aKindWord);

  bool MsQuotedIdent = false;
  bool MsAnsiNulls = false;
  std::unique_ptr<TScriptOptions> fScriptOptions;
};

} // namespace vex
