// The comparer's steps for schemas, tables and columns: which tables and columns differ,
// and the creates, changes and drops of schemas, tables and columns.

#include "compare/vexKorrin_Tbl.h"

#include "compare/vexKorrin.h"
#include "compare/vexKorrin_TblForm.h"
#include "compare/vexKorrin_TblRows.h"
#include "kinds/vexComp_Tbl.h"

namespace vex {

// This resets Exists and Compare on every master table and column, then sets them for tables that
// have a target twin. Compare stays true only when the description, the table form and every
// master column match. A column that only the target has does not clear Compare here.
void CheckTables(TKorrin &aKorrin) {
  aKorrin.DoLogNextLine("Đang kiểm tra tables...");
  for (TDbObj *obj : aKorrin.Master().Tbl) {
    auto *master = static_cast<TTblData *>(obj);
    aKorrin.DoLogNextLine("Đang kiểm tra table:" + master->ObjKeyDef());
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
    // A matched table counts as already created, so CreateTables passes over it.
    master->SetObjCreated(true);
    master->Compare = master->Description() == target->Description() &&
                      SameTableForm(*master, *target);
    for (const auto &fld : master->Flds) {
      // A master column missing from the target marks its table as different, but the column's own
      // Compare stays false from the reset above.
      TFldData *twin = target->Flds.Find(fld->ObjName());
      if (twin == nullptr) {
        master->Compare = false;
        continue;
      }
      fld->Exists = twin->Exists = true;
      fld->SetObjCreated(true);
      twin->SetObjCreated(true);
      // Each side keeps the other's position; AlterFields then compares Position directly.
      fld->PositionTarget = twin->Position;
      twin->PositionTarget = fld->Position;
      // A column whose form differs always differs. A computed column is judged by its body alone.
      // Any other column is judged by type text, length, nullability, domain and default.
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

void CreateSchemas(TKorrin &aKorrin) {
  for (TDbObj *schema : aKorrin.Master().Sch) {
    // The public schema is never created, described or dropped by these steps.
    if (schema->CompExclude || schema->ObjName() == "public")
      continue;
    // A schema is created when the target lacks it, or when its twin is no longer marked created.
    if (schema->RefObj() == nullptr || !schema->GetObjCreated())
      schema->CreateDependDef();
  }
}

void DescribeSchemas(TKorrin &aKorrin) {
  for (TDbObj *schema : aKorrin.Master().Sch) {
    if (schema->ObjName() == "public" || schema->CompExclude)
      continue;
    // A schema this script creates gets its comment too.
    TDbObj *twin = schema->RefObj();
    // An empty description stands in for a missing twin. A new schema with a description therefore
    // gets its comment, and one without a description gets none.
    const std::string targetDescription = twin != nullptr ? twin->Description() : std::string();
    if (schema->Description() != targetDescription)
      aKorrin.AddDescription(schema);
  }
}

// Only target schemas that the master lacks and that are still marked created are dropped.
void DropSchemas(TKorrin &aKorrin) {
  for (TDbObj *schema : aKorrin.Target().Sch) {
    if (schema->ObjName() != "public" && !schema->CompExclude && schema->RefObj() == nullptr &&
        schema->GetObjCreated())
      schema->DropDependDef();
  }
}

void CreateTables(TKorrin &aKorrin) {
  // The rebuilds, the holding of rows and the detaching of partitions whose bounds change all come
  // before any new table. A new partition could otherwise overlap a bound that is still attached.
  RebuildRepartitioned(aKorrin);
  HoldRowsOfRepartitionedTrees(aKorrin);
  DetachReboundPartitions(aKorrin);
  bool created = false;
  for (TDbObj *obj : aKorrin.Master().Tbl) {
    auto *table = static_cast<TTblData *>(obj);
    // CheckTables marked every matched table as created, so only tables the target lacks, or
    // tables cleared by a rebuild, get through.
    if (table->CompExclude || table->GetObjCreated())
      continue;
    if (!created)
      aKorrin.AddGroupComment("Create Table...");
    created = true;
    // First the table without its computed columns, then those columns.
    table->SetSkipComputedDef(true);
    // The first CreateDependDef runs with computed columns skipped, the second without skipping,
    // so computed columns come after the plain columns they may read.
    table->CreateDependDef();
    table->SetSkipComputedDef(false);
    table->CreateDependDef();
    if (aKorrin.Compares(coDescription)) {
      if (!table->Description().empty())
        aKorrin.AddDescription(table);
      for (const auto &fld : table->Flds)
        if (!fld->Description().empty())
          aKorrin.AddDescription(fld.get());
    }
  }
  if (created)
    aKorrin.AddSeparator();
}

// Two passes run over the same order of tables, children first. The first pass covers only tables
// with a target twin, with computed columns skipped. The second covers every non-excluded table,
// new ones included, without skipping. Columns created in the first pass are then marked created
// and are passed over in the second.
void CreateFields(TKorrin &aKorrin) {
  auto createMissing = [&](TTblData &table) {
    for (const auto &fld : table.Flds) {
      if (fld->CompExclude || fld->GetObjCreated())
        continue;
      // The parent's new column reaches the children it has already by itself.
      auto *twin = dynamic_cast<TTblData *>(table.RefObj());
      // An inherited column of an existing child or partition is only marked created; no statement
      // is added for it.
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
      // Column positions are updated for the table after each column that was attempted, whether
      // or not its create threw.
      table.SetUpdateFieldPosition(true);
    }
  };
  // A child's column first: the parent's same column then merges with it.
  const std::vector<TTblData *> tables = ChildTablesFirst(aKorrin.Master(), true);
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

void AlterTables(TKorrin &aKorrin) {
  std::vector<TTblData *> reformed;
  // Parents first: a partition is attached to its parent as the parent is at last.
  for (TTblData *table : ChildTablesFirst(aKorrin.Master(), false)) {
    auto *twin = dynamic_cast<TTblData *>(table->RefObj());
    // Only tables that exist on both sides and differ are handled here. Columns are left to
    // AlterFields.
    if (!table->Exists || table->Compare || twin == nullptr)
      continue;
    if (aKorrin.Compares(coDescription) && table->Description() != twin->Description())
      aKorrin.AddDescription(table);
    if (!SameTableForm(*table, *twin)) {
      AlterTableForm(aKorrin, *table, *twin);
      // Only tables whose form changed are collected, because AlterTableLogging compares
      // persistence only for them.
      reformed.push_back(table);
    }
    // A change of GlobalTemporary drops the table and creates it again from its definition. The
    // table's description was added above, so only column descriptions follow.
    if (table->GlobalTemporary != twin->GlobalTemporary) {
      ForObj(twin, aKorrin.Exec().Add(twin->DropDef(), stStatement, twin->ObjName(), dboTable, odbDrop, ""));
      ForObj(table, aKorrin.Exec().Add(table->Def(), stStatement, table->ObjName(), dboTable, odbCreate, ""));
      if (aKorrin.Compares(coDescription))
        for (const auto &fld : table->Flds)
          if (!fld->Description().empty())
            aKorrin.AddDescription(fld.get());
    }
  }
  // Persistence changes after every form change. Held rows go back last, once the partitions that
  // received them are attached again.
  AlterTableLogging(aKorrin, reformed);
  ReturnHeldRows(aKorrin);
}

void AlterFields(TKorrin &aKorrin) {
  for (TDbObj *obj : aKorrin.Master().Tbl) {
    auto *table = static_cast<TTblData *>(obj);
    auto *twin = dynamic_cast<TTblData *>(table->RefObj());
    // Rebuilt tables were created whole, so their columns need no alter.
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
        ForObj(fld.get(), aKorrin.Exec().Add(prefix + column + change, stStatement, fld->ObjName(), dboField, odbAlter,
                   twin->ObjName()));
      };
      // An inherited column only gets its default changed, through the twin's AlterOnlyPrefix.
      if (fld->Inherited) {
        // Type and nullability follow the parent; a default may be the child's own.
        if (fld->DefValue() != target->DefValue())
          ForObj(fld.get(), aKorrin.Exec().Add(twin->AlterOnlyPrefix() + " ALTER COLUMN " + column +
                         (fld->DefValue().empty() ? std::string(" DROP DEFAULT")
                                                  : " SET DEFAULT " + fld->DefValue()),
                     stStatement, fld->ObjName(), dboField, odbAlter, twin->ObjName()));
        continue;
      }
      // A rebuilt generated column was dropped and created again, so nothing else about it is
      // altered.
      if (RebuildGeneratedColumn(aKorrin, *table, *fld, *target))
        continue;
      // The expression and identity forms are dropped before the type, default and nullability
      // changes that they would block.
      DropColumnForm(aKorrin, *table, *fld, *target);
      if (fld->Def() != target->Def()) {
        bool defaultDropped = false;
        if (fld->FullTypeText() != target->FullTypeText()) {
          std::string change = " TYPE " + fld->FullTypeText();
          // When a conversion is needed, an old default is dropped before the type change.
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
        // After a drop, any master default is set again; otherwise the default is set only when it
        // differs. For example, target 'x' and master 'x' with a converted type: the drop at 312
        // happens, then 'x' is set again here.
        if (defaultDropped ? !fld->DefValue().empty() : fld->DefValue() != target->DefValue()) {
          if (!fld->DefValue().empty())
            fld->CreateUsedSequence();
          alter(fld->DefValue().empty() ? std::string(" DROP DEFAULT")
                                        : " SET DEFAULT " + fld->DefValue());
        }
        if (fld->Nullable != target->Nullable)
          alter(fld->Nullable ? " DROP NOT NULL" : " SET NOT NULL");
        // Identity forms come last, after the default and nullability changes, because an identity
        // column has no default and keeps NOT NULL.
        AlterColumnForm(aKorrin, *table, *fld, *target);
      }
      if (aKorrin.Compares(coDescription) && fld->Description() != target->Description())
        aKorrin.AddDescription(fld.get());
    }
    // With equal column counts, a column at a different position still calls for a position
    // update. When the counts differ, the columns that were added or dropped set the update
    // themselves.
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

void DropFields(TKorrin &aKorrin) {
  bool dropped = false;
  // A parent's column first: a child's copy cannot be dropped while it is inherited.
  for (TTblData *table : ChildTablesFirst(aKorrin.Target(), false)) {
    auto *twin = dynamic_cast<TTblData *>(table->RefObj());
    // A rebuilt master table was created whole, so its old columns are not dropped one by one.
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
        aKorrin.AddGroupComment("Drop table-fields...");
      dropped = true;
      fld->DropDependDef();
      // The master table is marked so that its column positions are updated.
      twin->SetUpdateFieldPosition(true);
    }
  }
  if (dropped)
    aKorrin.AddSeparator();
}

void DropTables(TKorrin &aKorrin) {
  bool started = false;
  bool dropped = false;
  for (TDbObj *table : aKorrin.Target().Tbl) {
    if (table->CompExclude || table->RefObj() != nullptr || !table->GetObjCreated())
      continue;
    if (!started) {
      // A reconnect is added once, before the first dropped table.
      aKorrin.Exec().AddReConnect();
      aKorrin.AddGroupComment("Drop tables...");
      started = true;
    }
    table->DropDependDef();
    // The separator follows only if some table really ended up marked as not created after
    // DropDependDef.
    dropped = dropped || !table->GetObjCreated();
  }
  if (dropped)
    aKorrin.AddSeparator();
}

} // namespace vex
