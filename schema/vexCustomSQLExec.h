#pragma once
// TCustomSQLExec: the base of the executors, which own a change script's statements and
// run them.

#include "schema/vexCustomExtract.h"

namespace vex {

// ---------------------------------------------------------------------------------------
// TCustomSQLExec: holds the change script as statements and runs it.

class TCustomSQLExec : public TComponent {
public:
  explicit TCustomSQLExec(TComponent *aOwner = nullptr);
  ~TCustomSQLExec() override;

  std::string ClassName() const override { return "TCustomSQLExec"; }

  // --- Virtual slots ---------------------------------------------------------------------
  virtual void DoLogNextLine(const std::string &aText);
  virtual void DoProgressUpdate(int Value, int MaxValue);
  // Reports an error (event, else message box) and counts it.
  virtual void DoErrorMessage(const std::string &aText);
  virtual bool GetShowFullLog() const { return fShowFullLog; }
  virtual void DoStatementAdd(TStatement *st, bool &Accept);
  virtual void DoBeforeStatementExecute(int index);
  virtual void DoAfterStatementExecute(int index);
  // A new statement: the OnStatementCreate handler's, else one of this executor.
  virtual std::unique_ptr<TStatement> NewStatement();
  virtual void SetCurrentSchema(const std::string &aValue) { fCurrentSchema = aValue; }
  // The statement that sets the search path to ASCHEMA, not added; none where the
  // executor writes no search path.
  virtual std::unique_ptr<TStatement> NewSearchPathStatement(const std::string &aSchema);
  virtual bool ConnectToDatabase() { return false; }
  virtual void DisconnectFromDatabase() {}
  virtual void ExecuteIxStatement(int index) {}
  virtual void ExecuteStatement(TStatement *st) {}
  virtual void LoadFromFile(const std::string &aFileName);
  // Reads the stream (byte-order mark, else UTF-8, else Windows-1252) and loads its lines;
  // no stream loads an empty script.
  virtual void LoadFromStream(std::istream *aStream);
  virtual void LoadScript(const TStringList &aScript) {}
  // Appends a statement; none when the text is empty (and it is no comment) or the
  // OnStatementAdd handler refused it. An empty ATERM selects the system's terminator.
  virtual TStatement *Add(const std::string &aText, TStatType aTyp, const std::string &aObjName,
                          TDbObject aObjType, TDbOperation aOperation,
                          const std::string &aOwnName, const std::string &aTerm = std::string());
  virtual TStatement *AddComment(const std::string &Comment) { return nullptr; }
  virtual void AddReConnect() {}
  virtual void ParseConnect(const std::string &Str) {}
  // Frees every statement; Line 0; IsUpdateScript false.
  virtual void Clear();
  virtual void Delete(int index);
  virtual void Add_Commit() {}
  // Appends the comment statement of an object; none when it has no comment text.
  virtual TStatement *AddDescription(TDbObj *dbObj);
  virtual void GetScript(TStringList &sList, bool LineReNumber) {}
  virtual bool ExecuteScript();

  // --- Non-virtual -----------------------------------------------------------------------
  int IndexOf(const TStatement *st) const;
  void SelectAll(bool aSelect);
  // An error (reported and logged) or a warning (log line and log) about AOBJ.
  void DoMsgErr(const std::string &aText, TObject *aObj);
  void DoMsgWrn(const std::string &aText, TObject *aObj);

  // --- Properties ------------------------------------------------------------------------
  TMsgManager *MsgManager() const { return fMsgMngr.get(); }
  bool BreakOnError() const { return fBreakOnError; }
  void SetBreakOnError(bool aValue) { fBreakOnError = aValue; }
  TDatabaseType DatabaseType() const { return fDatabaseType; }
  bool ShowFullLog() const { return GetShowFullLog(); }
  void SetShowFullLog(bool aValue) { fShowFullLog = aValue; }
  bool IsUpdateScript() const { return fIsUpdate; }
  void SetIsUpdateScript(bool aValue) { fIsUpdate = aValue; }
  int StatementsCount() const { return static_cast<int>(StatSeq.size()); }
  TStatement *GetStatement(int ix) const;
  // Replaces the statement at IX (the old one is freed).
  void SetStatement(int ix, std::unique_ptr<TStatement> aStatement);
  bool AutoDDL() const { return fAutoDDL; }
  void SetAutoDDL(bool aValue) { fAutoDDL = aValue; }
  int Errors() const { return fErrors; }
  void SetErrors(int aValue) { fErrors = aValue; }
  TvexEncode Encode() const { return fEncode; }
  void SetEncode(TvexEncode aValue) { fEncode = aValue; }
  const std::string &CurrentSchema() const { return fCurrentSchema; }
  // While deferred, a new current schema is only recorded on the statements added (Shema):
  // whoever orders them writes the search path afterwards.
  bool SearchPathDeferred() const { return fSearchPathDeferred; }
  void SetSearchPathDeferred(bool aValue) { fSearchPathDeferred = aValue; }
  // The step of the comparison writing statements now; each statement added records it.
  int Step() const { return fStep; }
  void SetStep(int aValue) { fStep = aValue; }
  const std::string &ScriptFileName() const { return fScriptFileName; }

  const TLogNextLineEvent &OnLogNextLine() const { return fOnLogNextLine; }
  void SetOnLogNextLine(TLogNextLineEvent aValue) { fOnLogNextLine = std::move(aValue); }
  const TProgressUpdateEvent &OnProgressUpdate() const { return fOnProgressUpdate; }
  void SetOnProgressUpdate(TProgressUpdateEvent aValue) { fOnProgressUpdate = std::move(aValue); }
  const TErrorMessageEvent &OnErrorMessage() const { return fOnErrorMessage; }
  void SetOnErrorMessage(TErrorMessageEvent aValue) { fOnErrorMessage = std::move(aValue); }
  const TStatementExecuteEvent &OnBeforeStatementExecute() const { return fOnBeforeStatementExecute; }
  void SetOnBeforeStatementExecute(TStatementExecuteEvent aValue) {
    fOnBeforeStatementExecute = std::move(aValue);
  }
  const TStatementExecuteEvent &OnAfterStatementExecute() const { return fOnAfterStatementExecute; }
  void SetOnAfterStatementExecute(TStatementExecuteEvent aValue) {
    fOnAfterStatementExecute = std::move(aValue);
  }
  const TStatementCreateEvent &OnStatementCreate() const { return fOnStatementCreate; }
  void SetOnStatementCreate(TStatementCreateEvent aValue) { fOnStatementCreate = std::move(aValue); }
  const TStatementAddEvent &OnStatementAdd() const { return fOnStatementAdd; }
  void SetOnStatementAdd(TStatementAddEvent aValue) { fOnStatementAdd = std::move(aValue); }
  const TLoadScriptEvent &OnLoadScript() const { return fOnLoadScript; }
  void SetOnLoadScript(TLoadScriptEvent aValue) { fOnLoadScript = std::move(aValue); }

  // The statements in script order; owned.
  std::vector<std::unique_ptr<TStatement>> StatSeq;
  // Number of script lines so far: each accepted statement's lines plus one separator.
  int Line = 0;

protected:
  std::string fCurrentSchema;
  bool fSearchPathDeferred = false;
  int fStep = 0;
  std::string fScriptFileName;
  bool fIsUpdate = false;
  bool fBreakOnError = false;
  TLogNextLineEvent fOnLogNextLine;
  TProgressUpdateEvent fOnProgressUpdate;
  TErrorMessageEvent fOnErrorMessage;
  TStatementExecuteEvent fOnBeforeStatementExecute;
  TStatementExecuteEvent fOnAfterStatementExecute;
  TStatementCreateEvent fOnStatementCreate;
  TStatementAddEvent fOnStatementAdd;
  bool fAutoDDL = true;
  int fErrors = 0;
  TDatabaseType fDatabaseType = dbAbstract;
  bool fShowFullLog = false;
  std::unique_ptr<TMsgManager> fMsgMngr;
  TLoadScriptEvent fOnLoadScript;
  TvexEncode fEncode = encDefault;
};

} // namespace vex
