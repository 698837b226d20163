#include "compare/vexKorrin.h"

#include "compare/vexDependOrder.h"
#include "compare/vexKorrin_Agg.h"
#include "compare/vexKorrin_Cll.h"
#include "compare/vexKorrin_Cst.h"
#include "compare/vexKorrin_Ctr.h"
#include "compare/vexKorrin_Dmn.h"
#include "compare/vexKorrin_Dsc.h"
#include "compare/vexKorrin_Enm.h"
#include "compare/vexKorrin_Ext.h"
#include "compare/vexKorrin_Fdw.h"
#include "compare/vexKorrin_Gnr.h"
#include "compare/vexKorrin_Idx.h"
#include "compare/vexKorrin_Opf.h"
#include "compare/vexKorrin_Opr.h"
#include "compare/vexKorrin_Pbl.h"
#include "compare/vexKorrin_Pol.h"
#include "compare/vexKorrin_Prc.h"
#include "compare/vexKorrin_Rol.h"
#include "compare/vexKorrin_Rpl.h"
#include "compare/vexKorrin_Rul.h"
#include "compare/vexKorrin_Stx.h"
#include "compare/vexKorrin_Tbl.h"
#include "compare/vexKorrin_TblForm.h"
#include "compare/vexKorrin_TblRows.h"
#include "compare/vexKorrin_Trg.h"
#include "compare/vexKorrin_Tsr.h"
#include "compare/vexKorrin_Viw.h"
#include "kinds/vexComp_Viw.h"
#include "schema/vexQuoting.h"
#include "script/vexSQL_Exec.h"

#include <array>
#include <unordered_set>

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

constexpr TCmpObjSetType kKeyKinds{coPrimaryKey, coForeignKey, coUnique, coCheck};
constexpr TCmpObjSetType kGrantKinds{coRoleGrant, coUserGrant, coObjGrant};

// The per-kind lists of a collection in the order objects are paired.
std::array<TObjList *, 33> PairingLists(TCustomObjs &o) {
  return {&o.Sch, &o.Ext, &o.Dmn, &o.Tbl, &o.Prc, &o.Trg, &o.Gnr, &o.Exc, &o.Udf, &o.Viw, &o.Idx, &o.Rol,
          &o.Gnt, &o.Ctr, &o.Def, &o.Pkg, &o.Rul, &o.Pbl, &o.Opr, &o.Opc, &o.Cnv, &o.Evt, &o.Pol,
          &o.Tsd, &o.Tsc, &o.Fdw, &o.Srv, &o.Usm, &o.Ftb, &o.Cll, &o.Cst, &o.Opf, &o.Stx};
}

// Each object of FROM with what TO.Find gives for its key. Where an object is listed under
// its own key, its twin comes from walking both lists in step instead of a look-up.
std::vector<std::pair<TDbObj *, TDbObj *>> TwinsOf(const TObjList &from, const TObjList &to) {
  std::vector<std::pair<TDbObj *, TDbObj *>> twins;
  twins.reserve(static_cast<size_t>(from.Count()));
  const auto inStep = from.TwinsIn(to);
  if (!inStep) {
    for (TDbObj *obj : from)
      twins.emplace_back(obj, to.Find(obj->ObjKeyDef()));
    return twins;
  }
  for (const TObjList::TTwin &entry : *inStep) {
    const std::string key = entry.Obj->ObjKeyDef();
    twins.emplace_back(entry.Obj, key == entry.Key ? entry.Twin : to.Find(key));
  }
  return twins;
}

bool HasFieldList(const TDbObj &obj) {
  return obj.Is(TDbObjClass::Tbl) || obj.Is(TDbObjClass::Viw);
}

// PostgreSQL's objects live in schemas that the comparison creates and drops.
bool HasSchemas(TDatabaseType db) { return db == dbPostgreSQL; }

} // namespace

TKorrin::TKorrin(TComponent *aOwner)
    : TCustomKorrin(aOwner), fMsgMngr(std::make_unique<TMsgManager>()) {
  fAllowExtractMaster = true;
  fAllowExtractTarget = true;
  fAllowCompare = true;
}

TKorrin::~TKorrin() = default;

// ---------------------------------------------------------------------------------------
// Helpers

bool TKorrin::ComparesKeys() const { return ComparesAny(kKeyKinds); }

bool TKorrin::ComparesGrants() const { return ComparesAny(kGrantKinds); }

void TKorrin::AddGroupComment(const std::string &aName) { Exec().AddComment(BlockComment(aName)); }

void TKorrin::AddSeparator() { Exec().AddComment(kCRLF); }

void TKorrin::ReportError(const std::string &aText) {
  DoErrorMessage(aText);
  fMsgMngr->AddMsg(aText, mt_Err);
}

void TKorrin::AddWarning(const std::string &aLine, TStatement *aStatement) {
  fWrnScript.push_back(aLine);
  fWrnStatements.push_back(aStatement);
}

void TKorrin::AddDescription(TDbObj *aObj) { Exec().AddDescription(aObj); }

std::unordered_set<const TDbObj *> TKorrin::CreatedInScript() const {
  std::unordered_set<const TDbObj *> created;
  for (const auto &st : Exec().StatSeq)
    if (st->Obj != nullptr && st->Operation == odbCreate && !st->Disabled) {
      created.insert(st->Obj);
      created.insert(st->Obj->RefObj());
    }
  for (TDbObj *table : Master().Tbl)
    if (static_cast<const TTblData *>(table)->Rebuilt)
      created.insert(table);
  created.erase(nullptr);
  return created;
}

std::string TKorrin::NotAssigned(const std::string &aProperty) const {
  return ClassName() + "(" + Name() + "): property " + aProperty + " not assigned.";
}

void TKorrin::Fire(const TNotifyEvent &aEvent) {
  if (aEvent)
    aEvent(this);
}

// ---------------------------------------------------------------------------------------
// The steps a derived comparer may replace

void TKorrin::CreateOperators() { vex::CreateOperators(*this); }
void TKorrin::CreateOperatorClasses() { vex::CreateOperatorClasses(*this); }
void TKorrin::DropKeys() { vex::DropKeys(*this); }
void TKorrin::EmptyTriggers() { vex::EmptyTriggers(*this); }
void TKorrin::DropProcedures() { vex::DropProcedures(*this); }
void TKorrin::DropTriggers() { vex::DropTriggers(*this); }
void TKorrin::DropIndexes() { vex::DropIndexes(*this); }
void TKorrin::DropViews() { vex::DropViews(*this); }
void TKorrin::CreateProcedures() { vex::CreateProcedures(*this); }
void TKorrin::CreateViews() { vex::CreateViews(*this); }
void TKorrin::AlterViews() { vex::AlterViews(*this); }
void TKorrin::CreateRules() { vex::CreateRules(*this); }
void TKorrin::CreateIndexes() { vex::CreateIndexes(*this); }
void TKorrin::AlterIndexes() { vex::AlterIndexes(*this); }
void TKorrin::CreateGenerators() { vex::CreateGenerators(*this); }
void TKorrin::CreateKeys(bool aDefaults) { vex::CreateKeys(*this, aDefaults); }
void TKorrin::RestoreProcedures() { vex::RestoreProcedures(*this); }
void TKorrin::AlterProcedures() { vex::AlterProcedures(*this); }
void TKorrin::CreateTriggers() { vex::CreateTriggers(*this); }
void TKorrin::AlterTriggers() { vex::AlterTriggers(*this); }
void TKorrin::AlterGenerators() { vex::AlterGenerators(*this); }
void TKorrin::DropGenerators() { vex::DropGenerators(*this); }
void TKorrin::CreateRoles() { vex::CreateRoles(*this); }
void TKorrin::DropOperatorClasses() { vex::DropOperatorClasses(*this); }
void TKorrin::DropOperators() { vex::DropOperators(*this); }
void TKorrin::AlterRules() { vex::AlterRules(*this); }
void TKorrin::DropRules() { vex::DropRules(*this); }
void TKorrin::RevokeGrants() { vex::RevokeGrants(*this); }
void TKorrin::CreateGrants() { vex::CreateGrants(*this); }
void TKorrin::DropRoles() { vex::DropRoles(*this); }

// ---------------------------------------------------------------------------------------
// Pairing and existence

void TKorrin::PairObjects() {
  auto pairLists = [](TCustomObjs &from, TCustomObjs &to) {
    auto fromLists = PairingLists(from);
    auto toLists = PairingLists(to);
    for (size_t i = 0; i < fromLists.size(); ++i) {
      for (const auto &[obj, twin] : TwinsOf(*fromLists[i], *toLists[i])) {
        obj->SetRefObj(twin);
        if (twin != nullptr)
          twin->SetRefObj(obj);
        if (!HasFieldList(*obj))
          continue;
        for (TDbObj *field : obj->GetFieldObjs()) {
          TDbObj *twinField = twin != nullptr ? twin->FindFieldObj(field->ObjName()) : nullptr;
          field->SetRefObj(twinField);
          if (twinField != nullptr)
            twinField->SetRefObj(field);
        }
      }
    }
  };
  pairLists(Master(), Target());
  pairLists(Target(), Master());
}

void TKorrin::SetExistenceFlags() {
  for (TObjList *list : PairingLists(Master())) {
    for (TDbObj *obj : *list) {
      obj->SetObjCreated(obj->RefObj() != nullptr);
      if (HasFieldList(*obj))
        for (TDbObj *field : obj->GetFieldObjs())
          field->SetObjCreated(field->RefObj() != nullptr);
    }
  }
  for (TObjList *list : PairingLists(Target())) {
    for (TDbObj *obj : *list) {
      obj->SetObjCreated(true);
      if (HasFieldList(*obj))
        for (TDbObj *field : obj->GetFieldObjs())
          field->SetObjCreated(true);
    }
  }
}

// ---------------------------------------------------------------------------------------
// Extraction

bool TKorrin::PrepareExtractor(TCustomExtract *aExtractor, TCustomDBStructure *aStructure,
                               const char *aExtractorName, const char *aStructureName) {
  if (aExtractor == nullptr || aStructure == nullptr || aStructure->Objs() == nullptr) {
    if (aExtractor == nullptr)
      ReportError(NotAssigned(aExtractorName));
    if (aStructure == nullptr || aStructure->Objs() == nullptr)
      ReportError(NotAssigned(aStructureName));
    return false;
  }
  aExtractor->SetDBStructure(aStructure);
  aExtractor->SetShowFullLog(fShowFullLog);
  fDatabaseType = aExtractor->DatabaseType();
  // Only the compared kinds are read: the others would never be looked at.
  aExtractor->SetExtractObjects(fCompareObjects);
  aStructure->Objs()->SetCompareObjects(fCompareObjects);
  return true;
}

void TKorrin::RunExtractor(TCustomExtract &aExtractor) {
  aExtractor.ExtractDatabase();
  if (TCustomDBStructure *structure = aExtractor.DBStructure())
    if (TCustomObjs *objs = structure->Objs())
      fConnectionOptions->Assign(objs->ConnectionOptions());
  fMsgMngr->CopyFrom(aExtractor.MsgManager());
}

bool TKorrin::ExtractDatabases() {
  fMsgMngr->Clear();
  fAllowExtractTarget = true;
  fAllowExtractMaster = true;
  fAllowCompare = true;

  fWrnScript.clear();
  fWrnStatements.clear();
  fMsgMngr->Clear();
  Fire(OnBeforeExtract);

  if (fAllowExtractTarget) {
    Fire(OnBeforeExtractTarget);
    if (!PrepareExtractor(fExtractorTarget, fDBTarget, "ExtractorTarget", "DBStructureTarget"))
      return false;
    RunExtractor(*fExtractorTarget);
    Fire(OnAfterExtractTarget);
  }
  if (fAllowExtractMaster) {
    Fire(OnBeforeExtractMaster);
    if (!PrepareExtractor(fExtractorMaster, fDBMaster, "ExtractorMaster", "DBStructureMaster"))
      return false;
  }
  if (fMsgMngr->IsErr()) {
    fAllowCompare = false;
  } else if (fAllowExtractMaster) {
    RunExtractor(*fExtractorMaster);
    Fire(OnAfterExtractMaster);
  }

  const bool result = !fMsgMngr->IsErr();
  if (!result)
    fAllowCompare = false;

  TCustomDBStructure *source = fAllowExtractTarget ? fDBTarget : fDBMaster;
  if (source != nullptr && source->Objs() != nullptr) {
    fDatabaseType = source->Objs()->DatabaseType();
    fConnectionOptions->Assign(source->Objs()->ConnectionOptions());
  }
  // Two systems of different kinds would need a conversion pass here; PostgreSQL against
  // PostgreSQL needs none.

  if (MObjs() != nullptr && TObjs() != nullptr) {
    PairObjects();
    Master().SetSourceDefinition();
    Target().SetSourceDefinition();
    SetExistenceFlags();
  }
  Fire(OnAfterExtract);
  return result;
}

// ---------------------------------------------------------------------------------------
// Comparison

void TKorrin::EnsureExecutor() {
  if (fSQLExec != nullptr || fInternalSQLExec != nullptr)
    return;
  auto exec = std::make_unique<TSQLExec>(nullptr);
  exec->SetOnErrorMessage(fOnErrorMessage);
  exec->SetOnLogNextLine(fOnLogNextLine);
  exec->SetOnProgressUpdate(fOnProgressUpdate);
  fInternalSQLExec = std::move(exec);
}

void TKorrin::PrepareComparison() {
  fWrnScript.clear();
  fWrnStatements.clear();
  fMsgMngr->Clear();
  for (TCustomObjs *objs : {MObjs(), TObjs()}) {
    objs->CurrentSchema.clear();
    objs->CurrentSchemaPath.clear();
  }
  PairObjects();
  Master().SetSourceDefinition();
  Target().SetSourceDefinition();
  SetExistenceFlags();
  Fire(OnBeforeCompare);

  EnsureExecutor();
  TCustomSQLExec &exec = Exec();
  exec.Clear();
  if (auto *sqlExec = dynamic_cast<TSQLExec *>(&exec)) {
    sqlExec->SetIBServerOptions(*Target().IBServerOptions());
    sqlExec->SetMSSQLServerOptions(*Target().MSSQLServerOptions());
    sqlExec->SetMySQLServerOptions(*Target().MySQLServerOptions());
    sqlExec->SetConnectionOptions(Target().ConnectionOptions());
  }
  for (TCustomObjs *objs : {MObjs(), TObjs()}) {
    objs->IBServerOptions()->Assign(*fIBServerOptions);
    objs->SetSQLExec(&exec);
  }
  fConnectionOptions->Assign(Target().ConnectionOptions());
  // Dropping a table drops its triggers and indexes: find them once, not per table.
  GatherTableParts(Target());
  // Creating or dropping a view handles its triggers: file them under their views once.
  GatherViewTriggers(Master());
  GatherViewTriggers(Target());
}

void TKorrin::CompareDatabases() {
  if (!fAllowCompare)
    return;
  if (fDBTarget == nullptr || TObjs() == nullptr) {
    ReportError(NotAssigned("DBStructureTarget"));
    return;
  }
  if (fDBMaster == nullptr || MObjs() == nullptr) {
    ReportError(NotAssigned("DBStructureMaster"));
    return;
  }
  PrepareComparison();
  DoLogNextLine("Đang đồng bộ databases...");
  // The steps and cascades decide what is written, the sort where; it writes the search
  // path once the order is known.
  const bool ordered = fDatabaseType == dbPostgreSQL;
  Exec().SetSearchPathDeferred(ordered);
  RunSteps();
  if (ordered) {
    try {
      OrderStatements(Exec(), [this](const std::string &line) { AddWarning(line, nullptr); });
    } catch (const EDependencyLoop &e) {
      ReportError(e.what());
    }
  }
  Exec().SetSearchPathDeferred(false);
  Fire(OnAfterCompare);
}

void TKorrin::RunSteps() {
  const bool postgres = fDatabaseType == dbPostgreSQL;
  const bool schemas = HasSchemas(fDatabaseType);
  // Each step's statements carry its number: their priority in the order of the script.
  int number = 0;
  auto step = [&](bool condition, const char *logLine, const std::function<void()> &body) {
    ++number;
    if (!condition)
      return;
    if (logLine != nullptr)
      DoLogNextLine(logLine);
    Exec().SetStep(number);
    body();
  };

  step(true, nullptr, [&] { CheckTables(*this); }); // 1 (logs its own lines)
  step(true, nullptr, [&] { AddScriptHeader(); }); // 2
  // 3: the database character set exists for InterBase only.
  step(schemas, nullptr, [&] { CreateSchemas(*this); });   // 4
  step(schemas, nullptr, [&] { DescribeSchemas(*this); }); // 5
  // Event triggers would fire on the script's own statements: the changed ones go first.
  step(postgres && Compares(coEventTrigger), nullptr, [&] { DropEventTriggers(*this); });
  // Extensions come before anything that may use their types, functions or operators.
  step(postgres, nullptr, [&] {
    CreateExtensions(*this);
    AlterExtensions(*this);
    DescribeExtensions(*this);
  });
  // Collations are read with the types (coDomain): the update run's columns and domains use them.
  step(postgres && Compares(coDomain), nullptr, [&] {
    CreateCollations(*this);
    AlterCollations(*this);
  });
  // Text search dictionaries and configurations go with the types too: the update run's
  // columns and indexes name them in their expressions.
  step(postgres && Compares(coDomain), nullptr, [&] { CreateTextSearchObjects(*this); });
  step(postgres, nullptr, [&] { // 6
    CreateConversions(*this);
    AlterConversions(*this);
  });
  step(postgres, nullptr, [&] { // 7
    CreateOperators();
    AlterOperators(*this);
  });
  // Operator families go with their classes (coDomain), which the update run's indexes use.
  step(postgres && Compares(coDomain), nullptr, [&] { CreateOperatorFamilies(*this); });
  step(postgres, nullptr, [&] { // 8
    CreateOperatorClasses();
    AlterOperatorClasses(*this);
  });
  step(postgres && Compares(coDomain), nullptr, [&] { AlterOperatorFamilies(*this); });
  step(ComparesKeys() || Compares(coCtrDefault), "Đang kiểm tra Keys cần xóa...",
       [&] { DropKeys(); }); // 9
  step(Compares(coDomain), "Đang kiểm tra DoMain cần xóa...", [&] { CreateDomains(*this); }); // 10
  step(Compares(coFunction), "Đang kiểm tra Functions cần xóa...",
       [&] { DeclareFunctions(); }); // 11
  step(Compares(coTrigger), "Đang kiểm tra Trigger cần xóa...", [&] { EmptyTriggers(); }); // 12
  // Casts go with the routines (coProcedure) they use, which the update run leaves to its
  // function stage.
  step(postgres && Compares(coProcedure), nullptr, [&] { DropCasts(*this); });
  step(ComparesRoutines(), "Đang kiểm tra Procedure cần xóa...",
       [&] { DropProcedures(); }); // 13
  step(Compares(coTrigger), "Đang kiểm tra Trigger cần xóa...", [&] { DropTriggers(); }); // 14
  step(Compares(coIndex), "Đang kiểm tra index cần xóa...", [&] { DropIndexes(); }); // 15
  // Extended statistics are planner objects on a table's columns, compared like its indexes.
  step(postgres && Compares(coIndex), nullptr, [&] { DropStatistics(*this); });
  step(Compares(coView), "Đang kiểm tra view cần xóa...", [&] { DropViews(); }); // 16
  // Policies that go or change leave before what they use is dropped.
  step(Compares(coPolicy), nullptr, [&] { DropPolicies(*this); });
  step(Compares(coFunction), "Đang kiểm tra function cần sửa...",
       [&] { AlterFunctions(); }); // 17
  // 18: exceptions belong to other systems.
  step(Compares(coFunction), nullptr, [&] { DropFunctions(); }); // 19
  step(Compares(coDomain), "Đang kiểm tra Domain cần sửa...", [&] { AlterDomains(*this); }); // 20
  step(Compares(coGenerator), nullptr, [&] { ReleaseSequenceOwners(*this); });
  // Foreign data reaches other servers with the roles' credentials: compared with the roles.
  step(postgres && Compares(coRole), nullptr, [&] { DropForeignObjects(*this); });
  step(Compares(coTable), "Đang kiểm tra table cần tạo mới...", [&] { CreateTables(*this); }); // 21
  step(postgres && Compares(coRole), nullptr, [&] { CreateForeignObjects(*this); });
  step(Compares(coTable), "Đang kiểm tra field cần tạo mới...", [&] { // 22
    CreateFields(*this);
    AlterTables(*this);
    AlterFields(*this);
  });
  step(Compares(coTable), "Đang kiểm tra field cần xóa...", [&] { // 23
    DropFields(*this);
    DropTables(*this);
  });
  step(ComparesRoutines(), "Đang kiểm tra Procedure cần tạo mới...",
       [&] { CreateProcedures(); }); // 24
  step(Compares(coDomain), nullptr, [&] { DropDomains(*this); }); // 25
  step(Compares(coView), "Đang kiểm tra View cần tạo mới...", [&] { // 26
    // A view that cannot be created is reported; the rest of the run still matters.
    try {
      CreateViews();
    } catch (const std::exception &e) {
      ReportError(e.what());
    }
  });
  step(Compares(coView), "Đang kiểm tra View cần sửa...", [&] { AlterViews(); }); // 27
  step(Compares(coRule), nullptr, [&] { CreateRules(); }); // 28
  step(Compares(coIndex), "Đang kiểm tra Index cần tạo mới...", [&] { CreateIndexes(); }); // 29
  step(Compares(coIndex), "Đang kiểm tra Index cần sửa...", [&] { AlterIndexes(); }); // 30
  step(Compares(coGenerator), nullptr, [&] { CreateGenerators(); }); // 31
  // 32: exceptions belong to other systems.
  step(ComparesKeys(), "Đang kiểm tra Key cần tạo mới...", [&] { CreateKeys(false); }); // 33
  step(ComparesRoutines(), nullptr, [&] { // 34
    RestoreProcedures();
    if (ComparesKeys()) {
      DoLogNextLine("Đang kiểm tra Key cần tạo mới...");
      CreateKeys(true);
    }
  });
  step(Compares(coTrigger), "Đang kiểm tra Trigger cần tạo mới...",
       [&] { CreateTriggers(); }); // 35
  step(Compares(coView), "Đang kiểm tra view cần tạo mới...", [&] { CreateViews(); }); // 36
  step(Compares(coTrigger), "Đang kiểm tra trigger cần sửa...", [&] { AlterTriggers(); }); // 37
  step(Compares(coGenerator), nullptr, [&] { // 38
    AlterGenerators();
    DropGenerators();
  });
  step(ComparesRoutines(), "Đang kiểm tra Procedure cần sửa...",
       [&] { AlterProcedures(); }); // 39
  // Aggregates dropped on the way because a routine they use changed come back.
  step(Compares(coAggregate), nullptr, [&] { RecreateAggregates(*this); });
  step(postgres && Compares(coProcedure), nullptr, [&] { CreateCasts(*this); });
  step(postgres && Compares(coIndex), nullptr, [&] { CreateStatistics(*this); });
  step(true, nullptr, [&] { DescribeUnchangedObjects(*this); });
  // Row security and policies once the tables, routines and views they use are in place.
  step(Compares(coPolicy), nullptr, [&] {
    AlterRowSecurity(*this);
    CreatePolicies(*this);
  });
  // 40: column positions are rewritten for InterBase and Microsoft SQL Server only.
  step(Compares(coTable), "Đang kiểm tra table...", [] {}); // 41: publications (Sybase)
  step(Compares(coRole), nullptr, [&] { CreateRoles(); }); // 42
  step(postgres && Compares(coRole), nullptr, [&] { CreateUserMappings(*this); });
  // Publications are the site's replication settings, like its roles (coRole): the update
  // run leaves them as they are.
  step(postgres && Compares(coRole), nullptr, [&] { AlterPublications(*this); });
  step(postgres, nullptr, [&] { // 43
    DropOperatorClasses();
    DropOperators();
    DropConversions(*this);
    AlterRules();
    DropRules();
  });
  // Operator families after their classes, collations after the columns have left them.
  step(postgres && Compares(coDomain), nullptr, [&] {
    DropOperatorFamilies(*this);
    DropCollations(*this);
  });
  // Configurations before their dictionaries, once the columns, indexes and views that
  // used them are gone.
  step(postgres && Compares(coDomain), nullptr, [&] { DropTextSearchObjects(*this); });
  // 44: events belong to other systems.
  // Everything that used an extension's members is gone by now; its schema is not yet.
  step(postgres, nullptr, [&] { DropExtensions(*this); });
  step(schemas, nullptr, [&] { DropSchemas(*this); }); // 45
  step(true, "Đang kiểm tra quyền...", [&] { // 46
    if (ComparesGrants()) {
      RevokeGrants();
      CreateGrants();
    }
  });
  step(Compares(coRole), nullptr, [&] { DropRoles(); }); // 47
  // The replica identity is a table's (coTable); set once its index exists.
  step(postgres && Compares(coTable), nullptr, [&] { AlterReplicaIdentities(*this); });
  step(postgres && Compares(coEventTrigger), nullptr, [&] { CreateEventTriggers(*this); });
}

} // namespace vex
