/*
 * Turns a table constraint's fields into its ALTER TABLE ADD and DROP CONSTRAINT texts and into
 * the clause a table or column definition embeds. ConstraintDef picks the clause by kind and then
 * appends deferrability and NOT VALID; Def and DropDef wrap it with the quoted table. CheckSysName
 * moves a name that matches the server's generated pattern into SysName, and caption, key and drop
 * text then fall back on it. The drop and create hooks produce dependent objects' texts, so
 * foreign keys go before the keys they reference and tables and columns come before their
 * constraints.
 */
#include "kinds/vexComp_Ctr.h"

#include "kinds/vexComp_Tbl.h"
#include "schema/vexQuoting.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

std::string JoinQuoted(const TDbObj &obj, const TStringList &names) {
  std::string text;
  for (const std::string &name : names) {
    if (!text.empty())
      text += ", ";
    text += obj.QuoteIdent(name);
  }
  return text;
}

// Unique and exclusion constraints share one object kind; ctKey and ctNotNull have no entry and
// keep the current kind.
TDbObject ObjTypeOf(TConstraintType aType, TDbObject aCurrent) {
  switch (aType) {
  case ctPKey: return dboPKey;
  case ctUnique:
  case ctExclude: return dboUnique;
  case ctFKey: return dboFKey;
  case ctCheck: return dboCheck;
  case ctDefault: return dboDefault;
  case ctReferences: return dboReferences;
  default: return aCurrent;
  }
}

} // namespace

// NO ACTION gives empty text; callers test for it before writing an ON clause.
std::string UDActionText(TUDAction aAction) {
  switch (aAction) {
  case udaRestrict: return "RESTRICT";
  case udaCascade: return "CASCADE";
  case udaDefault: return "SET DEFAULT";
  case udaNull: return "SET NULL";
  default: return {};
  }
}

// ---------------------------------------------------------------------------------------
// TCtrData

TCtrData::TCtrData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetctType(ctFKey); }

TCtrData::~TCtrData() = default;

void TCtrData::SetctType(TConstraintType aValue) {
  fCtType = aValue;
  SetObjType(ObjTypeOf(aValue, ObjType()));
}

// Exclusion constraints compare as unique ones; checks and every unlisted kind, defaults and
// not-null included, compare as checks.
TCmpObjType TCtrData::GetConstraintKind() const {
  switch (fCtType) {
  case ctPKey: return coPrimaryKey;
  case ctUnique:
  case ctExclude: return coUnique;
  case ctFKey: return coForeignKey;
  default: return coCheck;
  }
}

std::string TCtrData::GetCaption() const {
  if (!ObjName().empty())
    return ObjName();
  // A nameless constraint without a generated name is shown by its whole ALTER TABLE text.
  return SysName.empty() ? Def() : SysName.str();
}

std::string TCtrData::GetObjKeyDef() const {
  // The definition includes the table name, so nameless constraints on different tables never
  // share a key.
  if (ObjName().empty())
    return Def();
  return SchemaQualify(Schema(), SchemaQualify(fTblName, ObjName()));
}

std::string TCtrData::FieldsSeq() const { return JoinQuoted(*this, Flds); }

std::string TCtrData::RefFldsSeq() const { return JoinQuoted(*this, RefFlds); }

std::string TCtrData::QualifiedTable(const std::string &aTable) const {
  // Table names are quoted like every other identifier: a mixed-case or reserved name
  // written bare would name another table, or none.
  if (Schema().empty())
    return QuoteIdent(aTable);
  return QuoteIdent(Schema()) + "." + QuoteIdent(aTable);
}

std::string TCtrData::ForeignKeyClause() const {
  // The referenced table may live in another schema than the constraint's own.
  const std::string refSchema = fRefSchema.empty() ? Schema() : fRefSchema.str();
  std::string text = "FOREIGN KEY (" + FieldsSeq() + ") REFERENCES ";
  text += refSchema.empty() ? QuoteIdent(fRefTblName)
                            : QuoteIdent(refSchema) + "." + QuoteIdent(fRefTblName);
  if (!RefFlds.empty())
    text += " (" + RefFldsSeq() + ")";
  // MATCH PARTIAL is not implemented by the server; MATCH SIMPLE is its default.
  if (Match == maFull)
    text += " MATCH FULL";
  if (OnUpdate != udaNoAction)
    text += " ON UPDATE " + UDActionText(OnUpdate);
  if (OnDelete != udaNoAction)
    text += " ON DELETE " + UDActionText(OnDelete);
  // The column list is written only for SET NULL and SET DEFAULT on delete; with any other action
  // it is left out.
  if (!DeleteSetFlds.empty() && (OnDelete == udaNull || OnDelete == udaDefault))
    text += " (" + JoinQuoted(*this, DeleteSetFlds) + ")";
  if (NotForReplication)
    text += " NOT FOR REPLICATION";
  if (!UsingIndex.empty())
    text += " " + UsingIndex;
  if (CheckOnCommit)
    text += " CHECK ON COMMIT";
  return text;
}

std::string TCtrData::ConstraintDef(bool InColumn) const {
  std::string text;
  if (!ObjName().empty())
    text = "CONSTRAINT " + QuoteIdent(ObjName()) + " ";
  // Carries its own leading space, so an empty UsingIndex adds nothing.
  const std::string usingIndex = UsingIndex.empty() ? std::string() : " " + UsingIndex;
  switch (fCtType) {
  case ctFKey:
    text += ForeignKeyClause();
    break;
  case ctCheck:
    // The server writes a bare column or call without parentheses; CHECK needs them.
    text += std::string("CHECK") + (NotForReplication ? " NOT FOR REPLICATION" : "") +
            CheckClause(Body()).substr(std::string(" CHECK").size());
    break;
  case ctPKey:
    text += "PRIMARY KEY (" + FieldsSeq() + ")" + usingIndex;
    break;
  case ctUnique:
    text += "UNIQUE (" + FieldsSeq() + ")" + usingIndex;
    break;
  case ctExclude:
    return text + Body(); // the server's text says whether it is deferrable
  default:
    break;
  }
  // A column definition takes neither DEFERRABLE nor NOT VALID. DeferrableInitiallyDeferred alone
  // is enough to write DEFERRABLE. Exclusion constraints returned above and never reach here.
  if ((Deferrable || DeferrableInitiallyDeferred) && !InColumn)
    text += std::string(kCRLF) + "DEFERRABLE" +
            (DeferrableInitiallyDeferred ? " INITIALLY DEFERRED" : "");
  if (NotValid && !InColumn && (fCtType == ctFKey || fCtType == ctCheck))
    text += " NOT VALID";
  return text;
}

std::string TCtrData::Def() const {
  return "ALTER TABLE " + QualifiedTable(fTblName) + " ADD " + ConstraintDef();
}

std::string TCtrData::DropDef() const {
  // Without a user name or a generated one there is nothing to drop by, so the ADD text is put out
  // inside a block comment instead of a statement.
  const std::string name = ObjName().empty() ? SysName.str() : ObjName();
  if (name.empty())
    return BlockComment("drop constraint: " + Def()) + kCRLF;
  return "ALTER TABLE " + QualifiedTable(fTblName) + " DROP CONSTRAINT " + QuoteIdent(name);
}

std::string TCtrData::DescriptionTarget() const {
  std::string name = ObjName();
  if (name.empty()) {
    const TDbObj *twin = RefObj();
    // Prefers the target twin's generated name when the twin exists and has one, since that is the
    // name the constraint will carry there.
    name = twin != nullptr && twin->GetObjCreated() && !twin->GetSysName().empty() ? twin->GetSysName() : SysName.str();
  }
  return QuoteIdent(name) + " ON " + QualifiedTable(fTblName);
}

void TCtrData::CheckSysName() {
  // For example, table "orders" gives "orders_customer_id_fkey" for a foreign key on customer_id,
  // "orders_pkey" for a primary key and "orders_check" for a check.
  std::string generated = fTblName + "_";
  if (fCtType == ctFKey)
    for (const std::string &field : Flds)
      generated += field + "_";
  switch (fCtType) {
  case ctPKey: generated += "pkey"; break;
  case ctFKey: generated += "fkey"; break;
  case ctCheck: generated += "check"; break;
  default: break;
  }
  if (ObjName() == generated) {
    SysName = ObjName();
    SetObjName({});
  }
}

void TCtrData::DoBeforeDrop() {
  // The server refuses to drop a key while a foreign key still references it.
  const bool referenced = fCtType == ctPKey || fCtType == ctUnique;
  // The loop runs only for primary and unique keys, because referenced is part of its guard.
  for (size_t i = 0; referenced && i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    if (!link.Active || user == nullptr || user == this || !user->Is(TDbObjClass::Ctr))
      continue;
    if (static_cast<TCtrData *>(user)->ctType() == ctFKey)
      user->DropDependDef();
  }
  // Nor while a view needs it: a view that selects columns it does not group by, valid
  // through the primary key. The view comes back after the key.
  TDbObj::DoBeforeDrop();
}

void TCtrData::DoBeforeCreate() {
  // Only used objects that are not yet created are handled, and of those only tables and columns
  // that belong to a table; other kinds are left for their own steps.
  for (size_t i = 0; i < UseOf().size(); ++i) {
    TDependObj &link = UseOf()[i];
    TDbObj *used = link.Obj;
    if (!link.Active || used == nullptr || used == this || used->GetObjCreated())
      continue;
    const bool tableColumn = used->Is(TDbObjClass::Fld) && used->GetOwnObj() != nullptr &&
                             used->GetOwnObj()->Is(TDbObjClass::Tbl);
    if (used->Is(TDbObjClass::Tbl) || tableColumn)
      used->CreateDependDef();
  }
}

} // namespace vex
