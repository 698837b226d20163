#pragma once
// TKorrin: the comparer. It pairs the objects of a master structure (the database as it
// should be) with those of a target structure (the database to bring up to date) and runs
// a fixed order of steps that write the change script into an executor, so that running
// the script makes the target like the master.
//
// TKorrin keeps the run: extraction, pairing, the order of the steps and their conditions,
// events and messages. Each kind's steps are free functions in compare/vexKorrin_<Kind>.h
// that take the comparer and use the interface below "For the kinds' steps".

#include "kinds/vexComp_Tbl.h"
#include "schema/vexClasses.h"
#include "schema/vexMsgMngr.h"

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vex {

using TNotifyEvent = std::function<void(TObject *Sender)>;

class TKorrin : public TCustomKorrin {
public:
  explicit TKorrin(TComponent *aOwner = nullptr);
  ~TKorrin() override;

  std::string ClassName() const override { return "TKorrin"; }

  // Extracts the target and then the master; true when no error was logged.
  bool ExtractDatabases() override;
  // Compares the two structures into the executor.
  void CompareDatabases() override;
  void ExtractAndCompareDatabases() override { TCustomKorrin::ExtractAndCompareDatabases(); }
  // The statements that open a script for the database system; nothing for PostgreSQL.
  virtual void AddScriptHeader() {}

  TMsgManager *MsgManager() const { return fMsgMngr.get(); }
  // The statement that each line of WrnScript concerns, line by line.
  const std::vector<TStatement *> &WrnStatements() const { return fWrnStatements; }

  // --- For the kinds' steps (compare/vexKorrin_<Kind>.h) -----------------------------------
  TCustomObjs &Master() const { return *MObjs(); }
  TCustomObjs &Target() const { return *TObjs(); }
  TCustomSQLExec &Exec() const { return *ActiveSQLExec(); }
  bool Compares(TCmpObjType aKind) const { return InSet(fCompareObjects, aKind); }
  bool ComparesAny(TCmpObjSetType aKinds) const { return fCompareObjects.Intersects(aKinds); }
  bool ComparesKeys() const;
  bool ComparesGrants() const;
  // The routine list holds the routines (coProcedure) and the aggregates (coAggregate).
  bool ComparesRoutines() const { return ComparesAny({coProcedure, coAggregate}); }
  // "/* " + NAME + " */" as a comment statement.
  void AddGroupComment(const std::string &aName);
  // An empty line in the script.
  void AddSeparator();
  // Reports an error through the error notification and records it.
  void ReportError(const std::string &aText);
  void AddWarning(const std::string &aLine, TStatement *aStatement);
  void AddDescription(TDbObj *aObj);
  // The objects the script so far creates, with their twins, and the tables it rebuilds.
  std::unordered_set<const TDbObj *> CreatedInScript() const;
  // DETACH PARTITION of a target table that is a partition.
  void DetachFromParent(TTblData &aTarget);
  // A column that becomes an identity column: its old default and the sequences it owns go,
  // and the identity goes on from the position of the sequence its values came from.
  void AddIdentity(TTblData &aTable, TFldData &aMaster, TFldData &aTarget);

  // --- Notify events, in the order they fire ---------------------------------------------
  TNotifyEvent OnBeforeExtract, OnBeforeExtractTarget, OnAfterExtractTarget,
      OnBeforeExtractMaster, OnAfterExtractMaster, OnAfterExtract, OnBeforeCompare,
      OnAfterCompare;

protected:
  // The steps of a comparison in their fixed order, each under its condition.
  virtual void RunSteps();

  // The steps a derived comparer may replace: each runs its kind's step (declared in
  // compare/vexKorrin_<Kind>.h). The empty ones are the older systems' own (declared
  // external functions), which PostgreSQL has none of.
  virtual void CreateOperators();            // step 7
  virtual void CreateOperatorClasses();      // step 8
  virtual void DropKeys();                   // step 9
  virtual void DeclareFunctions() {}         // step 11
  virtual void EmptyTriggers();              // step 12
  virtual void DropProcedures();             // step 13
  virtual void DropTriggers();               // step 14
  virtual void DropIndexes();                // step 15
  virtual void DropViews();                  // step 16
  virtual void AlterFunctions() {}           // step 17
  virtual void DropFunctions() {}            // step 19
  virtual void CreateProcedures();           // step 24
  virtual void CreateViews();                // steps 26 and 36
  virtual void AlterViews();                 // step 27
  virtual void CreateRules();                // step 28
  virtual void CreateIndexes();              // step 29
  virtual void AlterIndexes();               // step 30
  virtual void CreateGenerators();           // step 31
  virtual void CreateKeys(bool aDefaults);   // steps 33 and 34
  virtual void RestoreProcedures();          // step 34
  virtual void AlterProcedures();            // steps 34 and 39
  virtual void CreateTriggers();             // step 35
  virtual void AlterTriggers();              // step 37
  virtual void AlterGenerators();            // step 38
  virtual void DropGenerators();             // step 38
  virtual void CreateRoles();                // step 42
  virtual void DropOperatorClasses();        // step 43
  virtual void DropOperators();              // step 43
  virtual void AlterRules();                 // step 43
  virtual void DropRules();                  // step 43
  virtual void RevokeGrants();               // step 46
  virtual void CreateGrants();               // step 46
  virtual void DropRoles();                  // step 47

private:
  // "<class>(<name>): property <what> not assigned."
  std::string NotAssigned(const std::string &aProperty) const;
  bool PrepareExtractor(TCustomExtract *aExtractor, TCustomDBStructure *aStructure,
                        const char *aExtractorName, const char *aStructureName);
  void RunExtractor(TCustomExtract &aExtractor);
  // Makes each object of both collections the twin of its namesake in the other.
  void PairObjects();
  // Master objects exist exactly when they have a twin; target objects exist.
  void SetExistenceFlags();
  void EnsureExecutor();
  void PrepareComparison();
  void Fire(const TNotifyEvent &aEvent);

  std::unique_ptr<TMsgManager> fMsgMngr;
  std::vector<TStatement *> fWrnStatements;
};

} // namespace vex
