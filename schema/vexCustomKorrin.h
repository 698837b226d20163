#pragma once
// TCustomKorrin: the base of the comparers, which compare a master structure with a
// target structure and write the change script.

#include "schema/vexCustomSQLExec.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomKorrin: compares a master structure with a target structure.

class TCustomKorrin : public TComponent, public TDatabaseOptionSet<TIBComparerOptions> {
public:
  explicit TCustomKorrin(TComponent *aOwner = nullptr);
  ~TCustomKorrin() override;

  std::string ClassName() const override { return "TCustomKorrin"; }

  // --- Virtual slots ---------------------------------------------------------------------
  virtual bool ExtractDatabases() { return false; }
  virtual void CompareDatabases() {}
  virtual void ExtractAndCompareDatabases();

  // --- Non-virtual -----------------------------------------------------------------------
  void DoLogNextLine(const std::string &LogLine);
  void DoErrorMessage(const std::string &aText);
  std::string QuoteIdent(const std::string &Ident) const;
  // The executor statements go to: the assigned one, else the internal one.
  TCustomSQLExec *ActiveSQLExec() const;

  // --- Properties ------------------------------------------------------------------------
  const TErrorMessageEvent &OnErrorMessage() const { return fOnErrorMessage; }
  void SetOnErrorMessage(TErrorMessageEvent aValue) { fOnErrorMessage = std::move(aValue); }
  const TProgressUpdateEvent &OnProgressUpdate() const { return fOnProgressUpdate; }
  void SetOnProgressUpdate(TProgressUpdateEvent aValue) { fOnProgressUpdate = std::move(aValue); }
  const TLogNextLineEvent &OnLogNextLine() const { return fOnLogNextLine; }
  void SetOnLogNextLine(TLogNextLineEvent aValue) { fOnLogNextLine = std::move(aValue); }
  bool ShowFullLog() const { return fShowFullLog; }
  // Also sets it on the extractors of both structures.
  void SetShowFullLog(bool aValue);
  TCustomSQLExec *SQLExec() const { return fSQLExec; }
  void SetSQLExec(TCustomSQLExec *aValue);
  // The master and the target structure's collections; none without the structure.
  TCustomObjs *MObjs() const;
  TCustomObjs *TObjs() const;
  TStringList &WrnScript() { return fWrnScript; }
  TDatabaseType DatabaseType() const { return fDatabaseType; }
  void SetDatabaseType(TDatabaseType aValue) { fDatabaseType = aValue; }
  TCmpObjSetType CompareObjects() const { return fCompareObjects; }
  void SetCompareObjects(TCmpObjSetType aValue) { fCompareObjects = aValue; }
  TCustomDBStructure *DBStructureMaster() const { return fDBMaster; }
  void SetDBStructureMaster(TCustomDBStructure *aValue);
  TCustomDBStructure *DBStructureTarget() const { return fDBTarget; }
  void SetDBStructureTarget(TCustomDBStructure *aValue);
  TCustomExtract *ExtractorMaster() const { return fExtractorMaster; }
  void SetExtractorMaster(TCustomExtract *aValue);
  TCustomExtract *ExtractorTarget() const { return fExtractorTarget; }
  void SetExtractorTarget(TCustomExtract *aValue);
  bool AllowExtractMaster() const { return fAllowExtractMaster; }
  void SetAllowExtractMaster(bool aValue) { fAllowExtractMaster = aValue; }
  bool AllowExtractTarget() const { return fAllowExtractTarget; }
  void SetAllowExtractTarget(bool aValue) { fAllowExtractTarget = aValue; }
  bool AllowCompare() const { return fAllowCompare; }
  void SetAllowCompare(bool aValue) { fAllowCompare = aValue; }
  TvexEncode Encode() const { return fEncode; }
  void SetEncode(TvexEncode aValue) { fEncode = aValue; }

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;
  // Gives both collections their roles and links them once both structures are set.
  void LinkStructures();
  void SetStructure(TCustomDBStructure *&aSlot, TCustomDBStructure *aValue, TCompareRoleType aRole);

  TLogNextLineEvent fOnLogNextLine;
  TProgressUpdateEvent fOnProgressUpdate;
  TErrorMessageEvent fOnErrorMessage;
  int fProgressMaxValue = 0;
  int fProgressValue = 0;
  // Created by subclasses when no executor is assigned.
  std::unique_ptr<TCustomSQLExec> fInternalSQLExec;
  TCustomSQLExec *fSQLExec = nullptr;
  TDatabaseType fDatabaseType = dbAbstract;
  TCmpObjSetType fCompareObjects = AllCmpObjTypes;
  TCustomDBStructure *fDBMaster = nullptr;
  TCustomDBStructure *fDBTarget = nullptr;
  bool fShowFullLog = true;
  TStringList fWrnScript;
  TCustomExtract *fExtractorMaster = nullptr;
  TCustomExtract *fExtractorTarget = nullptr;
  bool fAllowExtractMaster = true;
  bool fAllowExtractTarget = true;
  bool fAllowCompare = true;
  TvexEncode fEncode = encDefault;
};

} // namespace vex
