// Comparer steps for foreign data: wrappers, servers, foreign tables and user mappings are
// dropped, altered or created so that the target's match the master's.

#include "compare/vexKorrin_Fdw.h"

#include "compare/vexKorrin.h"
#include "kinds/vexComp_Fdw.h"
#include "schema/vexQuoting.h"
#include "schema/vexStatement.h"

#include <map>
#include <vector>

namespace vex {

namespace {

template <typename T> T *As(TDbObj *obj) { return dynamic_cast<T *>(obj); }

std::vector<std::string> SecretsOf(const TFdwOptions &options) {
  std::vector<std::string> secrets;
  for (const auto &[name, value] : options)
    if (!value.empty())
      secrets.push_back(value);
  return secrets;
}

// The comment of MASTER when it differs from its twin's (none when FRESH: just made).
void Describe(TCustomSQLExec &exec, TDbObj *master, bool fresh) {
  if (!InSet(master->CompareObjects(), coDescription))
    return;
  const TDbObj *twin = master->RefObj();
  const std::string before = fresh || twin == nullptr ? std::string() : twin->Description();
  if (master->Description() != before)
    exec.AddDescription(master);
}

// Statements of one group, opened by its comment when the first one is added.
class TGroup {
public:
  TGroup(TCustomSQLExec &exec, const char *name) : fExec(exec), fName(name) {}
  ~TGroup() {
    if (fStarted)
      fExec.AddComment("\r\n");
  }
  TStatement *Add(TDbObj *obj, const std::string &text, TDbOperation op) {
    Start();
    return ForObj(obj, fExec.Add(text, stStatement, obj->ObjName(), obj->ObjType(), op, ""));
  }
  // A statement whose text holds SECRETS; SHOWN is what every rendering shows of it.
  void AddSecret(TDbObj *obj, const std::string &text, const std::string &shown,
                 std::vector<std::string> secrets, TDbOperation op) {
    TStatement *st = Add(obj, text, op);
    if (st != nullptr && !secrets.empty()) {
      st->ShownText = SplitScriptLines(shown);
      st->Secrets = std::move(secrets);
    }
  }
  void Drop(TDbObj *obj) {
    Add(obj, obj->DropDef(), odbDrop);
    obj->SetObjCreated(false);
  }
  // Drops OBJ with what depends on it: the views over it go first (and come back with the
  // views), its privileges go with it (and are granted again with the grants).
  void DropWithDependants(TDbObj *obj) {
    Start();
    obj->DropDependDef();
  }
  TStatement *Comment(TDbObj *obj, const std::string &text) {
    Start();
    return ForObj(obj, fExec.Add(text, stDescription, obj->ObjName(), obj->ObjType(), odbDescription, ""));
  }

private:
  void Start() {
    if (!fStarted)
      fExec.AddComment(BlockComment(fName));
    fStarted = true;
  }
  TCustomSQLExec &fExec;
  const char *fName;
  bool fStarted = false;
};

bool Live(const TDbObj *obj) { return obj != nullptr && !obj->CompExclude && obj->GetObjCreated(); }

// A target server whose type or wrapper differs from its master's, or that the master
// lacks: it is dropped with its mappings and foreign tables.
bool ServerGoes(const TSrvData &target) {
  const auto *master = dynamic_cast<const TSrvData *>(target.RefObj());
  return master == nullptr || master->Wrapper != target.Wrapper || master->HasType != target.HasType ||
         master->Type != target.Type;
}

bool ServerGoes(const TCustomObjs &target, const std::string &name) {
  const auto *server = dynamic_cast<const TSrvData *>(target.Srv.Find(name));
  return server != nullptr && ServerGoes(*server);
}

} // namespace

void DropForeignObjects(TKorrin &aKorrin) {
  TGroup group(aKorrin.Exec(), "Drop foreign data...");
  for (TDbObj *obj : aKorrin.Target().Ftb) {
    auto *table = As<TFtbData>(obj);
    if (!Live(table))
      continue;
    const auto *twin = As<TFtbData>(table->RefObj());
    if (twin == nullptr || twin->Columns != table->Columns || twin->Server != table->Server ||
        ServerGoes(aKorrin.Target(), table->Server))
      group.DropWithDependants(table);
  }
  for (TDbObj *obj : aKorrin.Target().Usm)
    if (Live(obj) && (obj->RefObj() == nullptr || ServerGoes(aKorrin.Target(), obj->Schema())))
      group.Drop(obj);
  for (TDbObj *obj : aKorrin.Target().Srv)
    if (Live(obj) && ServerGoes(*As<TSrvData>(obj)))
      group.Drop(obj);
  for (TDbObj *obj : aKorrin.Target().Fdw)
    if (Live(obj) && obj->RefObj() == nullptr)
      group.Drop(obj);
}

namespace {

void AlterWrapper(TGroup &group, TFdwData &master, const TFdwData &target) {
  std::string changes;
  if (master.Handler != target.Handler)
    changes += master.Handler.empty() ? " NO HANDLER" : " HANDLER " + master.Handler;
  if (master.Validator != target.Validator)
    changes += master.Validator.empty() ? " NO VALIDATOR" : " VALIDATOR " + master.Validator;
  if (const std::string options = AlterOptionsClause(master.Options, target.Options); !options.empty())
    changes += " " + options;
  if (!changes.empty())
    group.Add(&master, "ALTER FOREIGN DATA WRAPPER " + master.QuoteIdent(master.ObjName()) + changes, odbAlter);
}

void AlterServer(TGroup &group, TSrvData &master, const TSrvData &target) {
  std::string changes;
  if (master.HasVersion != target.HasVersion || master.Version != target.Version)
    changes += master.HasVersion ? " VERSION " + QuoteLiteral(master.Version, dbPostgreSQL)
                                 : std::string(" VERSION NULL");
  if (const std::string options = AlterOptionsClause(master.Options, target.Options); !options.empty())
    changes += " " + options;
  if (!changes.empty())
    group.Add(&master, "ALTER SERVER " + master.QuoteIdent(master.ObjName()) + changes, odbAlter);
}

// The comments of MASTER's columns that differ from TARGET's (none when TARGET is null:
// the table was just made).
void DescribeColumns(TGroup &group, TFtbData &master, const TFtbData *target) {
  static const std::map<std::string, std::string> kNone;
  const auto &before = target != nullptr ? target->ColumnDescriptions : kNone;
  auto comment = [&](const std::string &column, const std::string &value) {
    group.Comment(&master, "COMMENT ON COLUMN " + master.ObjFullName() + "." + QuoteDBIdent(column, dbPostgreSQL) +
                               " IS " + value);
  };
  for (const auto &[column, text] : before)
    if (master.ColumnDescriptions.find(column) == master.ColumnDescriptions.end())
      comment(column, "NULL");
  for (const auto &[column, text] : master.ColumnDescriptions) {
    const auto old = before.find(column);
    if (old == before.end() || old->second != text)
      comment(column, QuoteLiteral(text, dbPostgreSQL));
  }
}

} // namespace

void CreateForeignObjects(TKorrin &aKorrin) {
  TGroup group(aKorrin.Exec(), "Create foreign data...");
  for (TDbObj *obj : aKorrin.Master().Fdw) {
    auto *wrapper = As<TFdwData>(obj);
    if (wrapper == nullptr || wrapper->CompExclude)
      continue;
    if (!wrapper->GetObjCreated()) {
      group.Add(wrapper, wrapper->Def(), odbCreate);
      wrapper->SetObjCreated(true);
    } else if (const auto *twin = As<TFdwData>(wrapper->RefObj())) {
      AlterWrapper(group, *wrapper, *twin);
    }
    Describe(aKorrin.Exec(), wrapper, false);
  }
  for (TDbObj *obj : aKorrin.Master().Srv) {
    auto *server = As<TSrvData>(obj);
    if (server == nullptr || server->CompExclude)
      continue;
    const bool fresh = !server->GetObjCreated();
    if (fresh) {
      group.Add(server, server->Def(), odbCreate);
      server->SetObjCreated(true);
    } else if (const auto *twin = As<TSrvData>(server->RefObj())) {
      AlterServer(group, *server, *twin);
    }
    Describe(aKorrin.Exec(), server, fresh);
  }
  for (TDbObj *obj : aKorrin.Master().Ftb) {
    auto *table = As<TFtbData>(obj);
    if (table == nullptr || table->CompExclude)
      continue;
    // Made again when the target's twin was dropped.
    const auto *twin = As<TFtbData>(table->RefObj());
    const bool fresh = !table->GetObjCreated() || twin == nullptr || !twin->GetObjCreated();
    if (fresh) {
      group.Add(table, table->Def(), odbCreate);
      table->SetObjCreated(true);
    } else if (const std::string options = AlterOptionsClause(table->Options, twin->Options); !options.empty()) {
      group.Add(table, "ALTER FOREIGN TABLE " + table->ObjFullName() + " " + options, odbAlter);
    }
    Describe(aKorrin.Exec(), table, fresh);
    if (InSet(table->CompareObjects(), coDescription))
      DescribeColumns(group, *table, fresh ? nullptr : twin);
  }
}

void CreateUserMappings(TKorrin &aKorrin) {
  TGroup group(aKorrin.Exec(), "Create user mappings...");
  for (TDbObj *obj : aKorrin.Master().Usm) {
    auto *mapping = As<TUsmData>(obj);
    if (mapping == nullptr || mapping->CompExclude)
      continue;
    if (!mapping->GetObjCreated()) {
      group.AddSecret(mapping, mapping->Def(), mapping->ShownDef(), SecretsOf(mapping->Options), odbCreate);
      mapping->SetObjCreated(true);
      continue;
    }
    const auto *twin = As<TUsmData>(mapping->RefObj());
    // Options one side may not read are unknown, not empty: an ALTER written from them
    // would wipe or overwrite what the target holds (the extraction warns of them).
    if (twin == nullptr || !mapping->OptionsKnown || !twin->OptionsKnown)
      continue;
    const std::string options = AlterOptionsClause(mapping->Options, twin->Options);
    if (options.empty())
      continue;
    // The target's old values are no secret of the statement: it names only the new ones.
    const std::string prefix = "ALTER USER MAPPING " + mapping->ForClause() + " ";
    group.AddSecret(mapping, prefix + options, prefix + AlterOptionsClause(mapping->Options, twin->Options, true),
                    SecretsOf(mapping->Options), odbAlter);
  }
}

} // namespace vex
