#pragma once
// TKorrin: the comparer. It pairs the objects of a master structure (the database as it
// should be) with those of a target structure (the database to bring up to date) and runs
// a fixed order of steps that write the change script into an executor, so that running
// the script makes the target like the master.
//
// Each step is a member function. Steps whose object kinds are not compared yet are
// empty virtual functions: filling one in does not change the order of the run.

#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Gnr.h"
#include "kinds/vexComp_Opr.h"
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

  // --- Notify events, in the order they fire ---------------------------------------------
  TNotifyEvent OnBeforeExtract, OnBeforeExtractTarget, OnAfterExtractTarget,
      OnBeforeExtractMaster, OnAfterExtractMaster, OnAfterExtract, OnBeforeCompare,
      OnAfterCompare;

  // --- Schemas, tables and columns ---------------------------------------------------------
  void CheckTables();     // step 1: which tables and columns differ
  void CreateSchemas();   // step 4
  void DescribeSchemas(); // step 5
  void CreateTables();    // step 21
  void CreateFields();    // step 22, first part
  void AlterTables();     // step 22, second part
  void AlterFields();     // step 22, third part
  void DropFields();      // step 23, first part
  void DropTables();      // step 23, second part
  void DropSchemas();     // step 45
  // Persistence, storage parameters, partition and inheritance of a table in both.
  void AlterTableForm(TTblData &aMaster, TTblData &aTarget);
  // SET LOGGED / SET UNLOGGED of the tables AMASTERS lists, in foreign-key order.
  void AlterTableLogging(const std::vector<TTblData *> &aMasters);
  // Partitions whose bound changes leave their parents before new partitions come.
  void DetachReboundPartitions();
  // Under a range or list key, the partitions whose bound changes and the default partition
  // (when anything of the tree changes) leave the tree with their rows held in a table
  // aside; ReturnHeldRows gives the rows to the parent, which routes them, once every
  // partition stands in its new bound (vexKorrin_TblForm.cpp).
  void HoldRowsOfRepartitionedTrees();
  void ReturnHeldRows();
  // The rows of a detached partition that its new bound leaves out, to its parent.
  void MoveRowsOutOfBound(TTblData &aMaster, TTblData &aTarget);
  // Tables whose partitioning changes are made again with their rows, before new tables
  // (vexKorrin_TblRows.cpp).
  void RebuildRepartitioned();
  void RebuildWithRows(TTblData &aMaster, TTblData &aTarget);
  // The master's partitions of APARENT (and theirs) in the tree that ROOT's rebuild makes:
  // created, or attached when the target has them as tables already.
  void CreatePartitionsOf(TTblData &aParent, TTblData &aRoot);
  // The comments of a table made again, and of its columns.
  void DescribeRebuilt(TTblData &aMaster);
  // Identity and generation of a column in both: what must go before the column's other
  // changes, what comes after them; a generated column whose expression changes is made
  // again (true).
  void DropColumnForm(TTblData &aTable, TFldData &aMaster, TFldData &aTarget);
  void AlterColumnForm(TTblData &aTable, TFldData &aMaster, TFldData &aTarget);
  bool RebuildGeneratedColumn(TTblData &aTable, TFldData &aMaster, TFldData &aTarget);

  // --- Extensions (vexKorrin_Ext), right after the schemas and just before they are dropped --
  void CreateExtensions();
  void AlterExtensions();
  void DescribeExtensions();
  void DropExtensions();

  // --- Domains, types and conversions ------------------------------------------------------
  void CreateDomains();
  void AlterDomains();
  // The CHECK difference of one domain pair.
  void AlterDomainCheck(TDmnData *aMaster, TDmnData *aTarget);
  // Default and NOT NULL of a domain, changed in place.
  void AlterDomainDefault(TDmnData *aMaster, TDmnData *aTarget);
  // A domain whose data type changed is made again; the target's columns of it pass through
  // its old base type meanwhile. True when it was rebuilt.
  bool RebuildDomain(TDmnData *aMaster, TDmnData *aTarget);
  // The two halves of making a domain again around what it stands on (its collation made
  // again): the target's columns of it pass to its base type and it is dropped (their
  // list returned); then the master's is made, and the columns take it again.
  std::vector<TFldData *> ReleaseDomain(TDmnData *aTarget);
  void RemakeDomain(TDmnData *aMaster, const std::vector<TFldData *> &aColumns);
  // The attributes of a composite type added, dropped and changed in place.
  void AlterTypeAttributes(TDmnData *aMaster, TDmnData *aTarget);
  // The label difference of one enumeration pair: labels added in place when that is
  // safe in one transaction, else the type rebuilt with its columns (vexKorrin_Enm.cpp).
  void AlterEnumLabels(TDmnData *aMaster, TDmnData *aTarget);
  void RebuildType(TDmnData *aMaster, TDmnData *aTarget);
  // A range type whose definition changed is dropped and created again.
  void AlterRange(TDmnData *aMaster, TDmnData *aTarget);
  void DropDomains();
  void CreateConversions();
  void AlterConversions();
  void DropConversions();

  // The ALTER SEQUENCE statements that make one target sequence like its master. The
  // position is kept; AFRESH: the target is a sequence this script has just made, which
  // has given out nothing and restarts at its (new) start.
  void AlterGenerator(TGnrData *aMaster, TGnrData *aTarget, bool aFresh = false);
  // A sequence that a serial column has just made (CREATE TABLE, ADD COLUMN) gets what serial
  // leaves out of the master's sequence: its type, start, bounds, cache. The statements
  // count as AFOR's, the object whose statement made the sequence.
  void CompleteSerialSequence(TGnrData &aSequence, TDbObj *aFor);
  // Sequences whose owner column changes or goes are let go of it before the tables change
  // (step 21), so that dropping the old owner does not take them along.
  void ReleaseSequenceOwners();
  // A column that becomes serial gets the new sequence it owns as its default.
  void FeedSerialColumn(const TGnrData &aSequence);

protected:
  // The steps of a comparison in their fixed order, each under its condition.
  virtual void RunSteps();

  // Per-kind steps that a dialect may replace; the empty ones are the older systems' own
  // (declared external functions), which PostgreSQL has none of.
  virtual void CreateOperators();            // step 7
  virtual void AlterOperators();             // step 7
  virtual void CreateOperatorClasses();      // step 8
  virtual void AlterOperatorClasses();       // step 8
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
  virtual void DropPolicies();               // after step 16
  virtual void AlterRowSecurity();           // after step 39
  virtual void CreatePolicies();             // after step 39
  virtual void RecreateAggregates();         // after step 39
  virtual void DescribeUnchangedObjects();   // after step 39
  virtual void DropEventTriggers();          // after step 5
  virtual void CreateEventTriggers();        // last
  // Collations, casts, operator families, extended statistics, publications and replica
  // identity (vexKorrin_Cll, _Cst, _Opf, _Stx, _Pbl, _Rpl).
  virtual void CreateCollations();           // after the extensions
  virtual void AlterCollations();            // after the extensions
  virtual void DropCollations();             // after step 43
  virtual void DropCasts();                  // before step 13
  virtual void CreateCasts();                // after step 39
  virtual void CreateOperatorFamilies();     // step 8, before the classes
  virtual void AlterOperatorFamilies();      // step 8, after the classes
  virtual void DropOperatorFamilies();       // after step 43
  virtual void DropStatistics();             // step 15
  virtual void CreateStatistics();           // after step 39
  virtual void AlterPublications();          // after step 42
  virtual void AlterReplicaIdentities();     // last but for the event triggers
  virtual void RevokeGrants();               // step 46
  virtual void CreateGrants();               // step 46
  virtual void DropRoles();                  // step 47
  // Foreign data (vexKorrin_Fdw): what goes before the tables change, wrappers, servers and
  // foreign tables after the tables are made, user mappings after the roles.
  void DropForeignObjects();
  void CreateForeignObjects();
  void CreateUserMappings();
  // Text search dictionaries and configurations (vexKorrin_Tsr): made, altered and made
  // again after the collations; those that go are dropped with the collations.
  void CreateTextSearchObjects();
  void DropTextSearchObjects();

  // --- Functions, procedures and triggers (vexKorrin_Prc, vexKorrin_Trg) ----------------------
  // The four passes of AlterProcedures, in order.
  void RebuildChangedSignatures();
  void EmptyForNewParamLists();
  void AlterChangedBodies();
  void RestoreEmptiedBodies();
  // COMMENT statements of a routine's parameters and result columns.
  void AddParamDescriptions(TDbObj *aPrc);
  // Drops and creates, or replaces, one master trigger (AlterTriggers).
  void RewriteTrigger(TDbObj *aMaster, TDbObj *aTarget);

  // --- Helpers for the steps --------------------------------------------------------------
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
