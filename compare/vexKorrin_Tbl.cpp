// The comparer's steps for schemas, tables and columns: which tables and columns differ,
// and the creates, changes and drops of schemas, tables and columns.

#include "kinds/vexComp_Tbl.h"
#include "compare/vexKorrin.h"

namespace vex {

void TKorrin::CheckTables() {
  DoLogNextLine("Đang kiểm tra tables...");
  for (TDbObj *obj : Master().Tbl) {
    auto *master = static_cast<TTblData *>(obj);
    DoLogNextLine("Đang kiểm tra table:" + master->ObjKeyDef());
    master->Exists = false;
    master->Compare = false;
    for (const auto &fld : master->Flds) {
      fld->Exists = false;
      fld->Compare = false;
    }
    auto *target = dynamic_cast<TTblData *>(master->RefObj());
    if (target == nullptr)
      continue;
    master->Exists = true;
    master->SetObjCreated(true);
    master->Compare = master->Description() == target->Description() &&
                      SameTableForm(*master, *target);
    for (const auto &fld : master->Flds) {
      TFldData *twin = target->Flds.Find(fld->ObjName());
      if (twin == nullptr) {
        master->Compare = false;
        continue;
      }
      fld->Exists = twin->Exists = true;
      fld->SetObjCreated(true);
      twin->SetObjCreated(true);
      fld->PositionTarget = twin->Position;
      twin->PositionTarget = fld->Position;
      if (!SameColumnForm(*fld, *twin))
        fld->Compare = false;
      else if (fld->Computed())
        fld->Compare = fld->Body() == twin->Body();
      else
        // Array dimensions and collation are part of the type: a column that differs only
        // in them differs.
        fld->Compare = fld->FullTypeText() == twin->FullTypeText() &&
                       fld->FieldLength == twin->FieldLength && fld->Nullable == twin->Nullable &&
                       fld->Extras().DomainName == twin->Extras().DomainName && fld->DefValue() == twin->DefValue();
      if (!fld->Compare)
        master->Compare = false;
    }
  }
}

void TKorrin::CreateSchemas() {
  for (TDbObj *schema : Master().Sch) {
    if (schema->CompExclude || schema->ObjName() == "public")
      continue;
    if (schema->RefObj() == nullptr || !schema->GetObjCreated())
      schema->CreateDependDef();
  }
}

void TKorrin::DescribeSchemas() {
  for (TDbObj *schema : Master().Sch) {
    if (schema->ObjName() == "public" || schema->CompExclude)
      continue;
    // A schema this script creates gets its comment too.
    TDbObj *twin = schema->RefObj();
    const std::string targetDescription = twin != nullptr ? twin->Description() : std::string();
    if (schema->Description() != targetDescription)
      AddDescription(schema);
  }
}

void TKorrin::DropSchemas() {
  for (TDbObj *schema : Target().Sch) {
    if (schema->ObjName() != "public" && !schema->CompExclude && schema->RefObj() == nullptr &&
        schema->GetObjCreated())
      schema->DropDependDef();
  }
}

void TKorrin::CreateTables() {
  RebuildRepartitioned();
  HoldRowsOfRepartitionedTrees();
  DetachReboundPartitions();
  bool created = false;
  for (TDbObj *obj : Master().Tbl) {
    auto *table = static_cast<TTblData *>(obj);
    if (table->CompExclude || table->GetObjCreated())
      continue;
    if (!created)
      AddGroupComment("Create Table...");
    created = true;
    // First the table without its computed columns, then those columns.
    table->SetSkipComputedDef(true);
    table->CreateDependDef();
    table->SetSkipComputedDef(false);
    table->CreateDependDef();
    if (Compares(coDescription)) {
      if (!table->Description().empty())
        AddDescription(table);
      for (const auto &fld : table->Flds)
        if (!fld->Description().empty())
          AddDescription(fld.get());
    }
  }
  if (created)
    AddSeparator();
}

void TKorrin::CreateFields() {
  auto createMissing = [&](TTblData &table) {
    for (const auto &fld : table.Flds) {
      if (fld->CompExclude || fld->GetObjCreated())
        continue;
      // The parent's new column reaches the children it has already by itself.
      auto *twin = dynamic_cast<TTblData *>(table.RefObj());
      if (fld->Inherited && twin != nullptr && (twin->IsPartition() || !twin->Parents.empty())) {
        fld->SetObjCreated(true);
        continue;
      }
      // One column that cannot be created must not cost the rest of the script.
      try {
        fld->CreateDependDef();
      } catch (const std::exception &e) {
        ShowMessageBox("Create field: " + table.ObjName() + "/" + fld->ObjName() + ": " +
                       e.what());
      }
      table.SetUpdateFieldPosition(true);
    }
  };
  // A child's column first: the parent's same column then merges with it.
  const std::vector<TTblData *> tables = ChildTablesFirst(Master(), true);
  for (TTblData *table : tables) {
    if (table->CompExclude || table->RefObj() == nullptr)
      continue;
    table->SetSkipComputedDef(true);
    createMissing(*table);
  }
  for (TTblData *table : tables) {
    if (table->CompExclude)
      continue;
    table->SetSkipComputedDef(false);
    createMissing(*table);
  }
  // A new child's own defaults of inherited columns, once the parents have every column.
  for (TTblData *table : tables)
    if (!table->CompExclude && (table->RefObj() == nullptr || table->Rebuilt))
      table->SetInheritedDefaults();
}

void TKorrin::AlterTables() {
  std::vector<TTblData *> reformed;
  // Parents first: a partition is attached to its parent as the parent is at last.
  for (TTblData *table : ChildTablesFirst(Master(), false)) {
    auto *twin = dynamic_cast<TTblData *>(table->RefObj());
    if (!table->Exists || table->Compare || twin == nullptr)
      continue;
    if (Compares(coDescription) && table->Description() != twin->Description())
      AddDescription(table);
    if (!SameTableForm(*table, *twin)) {
      AlterTableForm(*table, *twin);
      reformed.push_back(table);
    }
    if (table->GlobalTemporary != twin->GlobalTemporary) {
      ForObj(twin, Exec().Add(twin->DropDef(), stStatement, twin->ObjName(), dboTable, odbDrop, ""));
      ForObj(table, Exec().Add(table->Def(), stStatement, table->ObjName(), dboTable, odbCreate, ""));
      if (Compares(coDescription))
        for (const auto &fld : table->Flds)
          if (!fld->Description().empty())
            AddDescription(fld.get());
    }
  }
  AlterTableLogging(reformed);
  ReturnHeldRows();
}

void TKorrin::AlterFields() {
  for (TDbObj *obj : Master().Tbl) {
    auto *table = static_cast<TTblData *>(obj);
    auto *twin = dynamic_cast<TTblData *>(table->RefObj());
    if (table->CompExclude || twin == nullptr || table->Rebuilt)
      continue;
    const std::string prefix = "ALTER TABLE " + twin->ObjFullName() + " ALTER COLUMN ";
    for (const auto &fld : table->Flds) {
      TFldData *target = twin->Flds.Find(fld->ObjName());
      if (fld->CompExclude || target == nullptr)
        continue;
      const std::string column = fld->QuoteIdent(fld->ObjName());
      auto alter = [&](const std::string &change) {
        // What depends on the column goes first and is created again later in the run.
        target->DoBeforeDrop();
        ForObj(fld.get(), Exec().Add(prefix + column + change, stStatement, fld->ObjName(), dboField, odbAlter,
                   twin->ObjName()));
      };
      if (fld->Inherited) {
        // Type and nullability follow the parent; a default may be the child's own.
        if (fld->DefValue() != target->DefValue())
          ForObj(fld.get(), Exec().Add(twin->AlterOnlyPrefix() + " ALTER COLUMN " + column +
                         (fld->DefValue().empty() ? std::string(" DROP DEFAULT")
                                                  : " SET DEFAULT " + fld->DefValue()),
                     stStatement, fld->ObjName(), dboField, odbAlter, twin->ObjName()));
        continue;
      }
      if (RebuildGeneratedColumn(*table, *fld, *target))
        continue;
      DropColumnForm(*table, *fld, *target);
      if (fld->Def() != target->Def()) {
        bool defaultDropped = false;
        if (fld->FullTypeText() != target->FullTypeText()) {
          std::string change = " TYPE " + fld->FullTypeText();
          if (NeedsConversion(*target, *fld)) {
            change += " USING " + ConversionExpression(*target, *fld, column);
            // Without an assignment cast the server cannot cast the old default either.
            if (!target->DefValue().empty()) {
              alter(" DROP DEFAULT");
              defaultDropped = true;
            }
          }
          alter(change);
        }
        // A serial column's default is its sequence; without it the column is plain.
        if (!defaultDropped && target->IsSerial() && !fld->IsSerial() && !fld->Identity && fld->DefValue().empty())
          alter(" DROP DEFAULT");
        if (defaultDropped ? !fld->DefValue().empty() : fld->DefValue() != target->DefValue()) {
          if (!fld->DefValue().empty())
            fld->CreateUsedSequence();
          alter(fld->DefValue().empty() ? std::string(" DROP DEFAULT")
                                        : " SET DEFAULT " + fld->DefValue());
        }
        if (fld->Nullable != target->Nullable)
          alter(fld->Nullable ? " DROP NOT NULL" : " SET NOT NULL");
        AlterColumnForm(*table, *fld, *target);
      }
      if (Compares(coDescription) && fld->Description() != target->Description())
        AddDescription(fld.get());
    }
    if (table->Flds.Count() == twin->Flds.Count()) {
      for (const auto &fld : table->Flds) {
        TFldData *target = twin->Flds.Find(fld->ObjName());
        if (target != nullptr && target->Position != fld->Position) {
          table->SetUpdateFieldPosition(true);
          break;
        }
      }
    }
  }
}

void TKorrin::DropFields() {
  bool dropped = false;
  // A parent's column first: a child's copy cannot be dropped while it is inherited.
  for (TTblData *table : ChildTablesFirst(Target(), false)) {
    auto *twin = dynamic_cast<TTblData *>(table->RefObj());
    if (table->CompExclude || twin == nullptr || twin->Rebuilt)
      continue;
    for (const auto &fld : table->Flds) {
      if (fld->CompExclude || twin->Flds.Find(fld->ObjName()) != nullptr ||
          !fld->GetObjCreated())
        continue;
      // The parent's drop takes its children's copies along.
      if (fld->Inherited && !fld->Local && (table->IsPartition() || !table->Parents.empty())) {
        fld->SetObjCreated(false);
        continue;
      }
      if (!dropped)
        AddGroupComment("Drop table-fields...");
      dropped = true;
      fld->DropDependDef();
      twin->SetUpdateFieldPosition(true);
    }
  }
  if (dropped)
    AddSeparator();
}

void TKorrin::DropTables() {
  bool started = false;
  bool dropped = false;
  for (TDbObj *table : Target().Tbl) {
    if (table->CompExclude || table->RefObj() != nullptr || !table->GetObjCreated())
      continue;
    if (!started) {
      Exec().AddReConnect();
      AddGroupComment("Drop tables...");
      started = true;
    }
    table->DropDependDef();
    dropped = dropped || !table->GetObjCreated();
  }
  if (dropped)
    AddSeparator();
}

} // namespace vex
