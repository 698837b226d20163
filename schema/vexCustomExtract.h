#pragma once
// TCustomExtract: the base of the extractors, which fill a structure.

#include "schema/vexCustomDBStructure.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomExtract: fills a structure from a database or a script.

class TCustomExtract : public TComponent {
public:
  explicit TCustomExtract(TComponent *aOwner = nullptr);
  ~TCustomExtract() override;

  std::string ClassName() const override { return "TCustomExtract"; }

  // --- Virtual slots ---------------------------------------------------------------------
  virtual void SetOnProgressUpdate(TProgressUpdateEvent aValue);
  virtual void SetOnErrorMessage(TErrorMessageEvent aValue);
  virtual void SetOnLogNextLine(TLogNextLineEvent aValue);
  // Attaches this extractor to the structure (and detaches it from the previous one).
  virtual void SetDBStructure(TCustomDBStructure *aValue);
  virtual TCmpObjSetType GetExtractObjects() const { return fExtractObjects; }
  virtual void DoProgressUpdate(int Value, int MaxValue);
  virtual void DoProgressUpdateEx(bool Detailed, const std::string &aText, int Value, int MaxValue);
  virtual TMsgManager *GetMsgManager() const { return fMsgMngr.get(); }
  virtual void DoDebugMessage(const std::string &aText);
  // Reports an error: the event when assigned, else a message box; then the log.
  virtual void DoErrorMessage(const std::string &ErrMsg);
  virtual bool ExtractDatabase();

  // --- Acceptance ------------------------------------------------------------------------
  // Whether an object of that name and kind is taken (name lists, db_prefix, OnAcceptObj).
  bool AcceptObj(const std::string &aObjName, TDbObject aObjType);
  // The collection's last word on an object; installed as its OnAccept_Obj.
  void AcceptDbObj(TObject *Sender, TDbObj *aObj, bool &Accept);
  // Whether PATTERN (a name with one "*" or "%" at its start or end) matches ANAME.
  static bool MatchObjName(const std::string &pattern, const std::string &aName);
  // Adds AOBJ to the structure's collection when it is accepted; otherwise frees it.
  // Returns the object when it was added.
  TDbObj *AddObj(std::unique_ptr<TDbObj> aObj);

  // --- Properties ------------------------------------------------------------------------
  TDatabaseType DatabaseType() const { return fDatabaseType; }
  bool ShowFullLog() const { return fShowFullLog; }
  void SetShowFullLog(bool aValue) { fShowFullLog = aValue; }
  TCustomDBStructure *DBStructure() const { return fStructure; }
  TCmpObjSetType ExtractObjects() const { return GetExtractObjects(); }
  void SetExtractObjects(TCmpObjSetType aValue) { fExtractObjects = aValue; }
  TMsgManager *MsgManager() const { return GetMsgManager(); }
  const TStringList &IncludeObjsNames() const { return fInclObjsNames; }
  // Takes a copy of the list's text trimmed of surrounding blanks.
  void SetIncludeObjsNames(const TStringList &aValue);
  const TStringList &ExcludeObjsNames() const { return fExclObjsNames; }
  void SetExcludeObjsNames(const TStringList &aValue);
  const TProgressUpdateEvent &OnProgressUpdate() const { return fOnProgressUpdate; }
  const TProgressUpdateExEvent &OnProgressUpdateEx() const { return fOnProgressUpdateEx; }
  void SetOnProgressUpdateEx(TProgressUpdateExEvent aValue) { fOnProgressUpdateEx = std::move(aValue); }
  const TLogNextLineEvent &OnLogNextLine() const { return fOnLogNextLine; }
  const TErrorMessageEvent &OnErrorMessage() const { return fOnErrorMessage; }
  const TLogNextLineEvent &OnDebugMessage() const { return fOnDebugMessage; }
  void SetOnDebugMessage(TLogNextLineEvent aValue) { fOnDebugMessage = std::move(aValue); }
  const TAcceptObjEvent &OnAcceptObj() const { return fOnAcceptObj; }
  void SetOnAcceptObj(TAcceptObjEvent aValue) { fOnAcceptObj = std::move(aValue); }
  const TAccept_ObjEvent &OnAccept_Obj() const { return fOnAccept_Obj; }
  void SetOnAccept_Obj(TAccept_ObjEvent aValue) { fOnAccept_Obj = std::move(aValue); }

protected:
  void Notification(TComponent *aComponent, TOperation Operation) override;

  TProgressUpdateEvent fOnProgressUpdate;
  TProgressUpdateExEvent fOnProgressUpdateEx;
  TLogNextLineEvent fOnLogNextLine;
  TErrorMessageEvent fOnErrorMessage;
  TLogNextLineEvent fOnDebugMessage;
  int fProgressMaxValue = 0;
  int fProgressValue = 0;
  bool fShowFullLog = true;
  TCustomDBStructure *fStructure = nullptr;
  TDatabaseType fDatabaseType = dbAbstract;
  TCmpObjSetType fExtractObjects = AllCmpObjTypes;
  std::unique_ptr<TMsgManager> fMsgMngr;
  TStringList fInclObjsNames;
  TStringList fExclObjsNames;
  TAcceptObjEvent fOnAcceptObj;
  TAccept_ObjEvent fOnAccept_Obj;

private:
  // Detaches from the current structure, if it is attached to this extractor.
  void DetachStructure();
};

} // namespace vex
