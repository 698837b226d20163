/*
 * Builds the CREATE and DROP texts for operators and for operator classes, together with the
 * operator and support-function entries a class lists. TOpcData::Def joins the Def texts of its
 * entries, writing a comma and a line break between them. The hooks set the order of the work. An
 * operator drops the classes that hold it. A class creates the operators and family it uses before
 * itself, and drops the created indexes and constraints that use it before it is dropped. Each
 * link handled this way is set inactive so it is not processed a second time.
 */
#include "kinds/vexComp_Opr.h"

namespace vex {

namespace {

constexpr const char *kCRLF = "\r\n";

// A missing operand type is written as NONE, so a prefix operator on int4 gives "(NONE, int4)".
std::string OrNone(const std::string &typeName) { return typeName.empty() ? "NONE" : typeName; }

// Quoted schema and "." (nothing without a schema, where a leading dot would not parse).
std::string SchemaPrefix(const TDbObj &obj) {
  return obj.Schema().empty() ? std::string() : obj.QuoteIdent(obj.Schema()) + ".";
}

} // namespace

// ---------------------------------------------------------------------------------------
// TOprData

std::string TOprData::ParamDef(bool) const {
  // The flag is ignored, so the result is always the bare operand list.
  return "(" + OrNone(LeftArg) + ", " + OrNone(RightArg) + ")";
}

// Unquoted key with the operand types, so overloads differ: schema public, name ===, int4 and int4
// gives "public.=== (int4, int4)".
std::string TOprData::GetObjKeyDef() const { return Schema() + "." + ObjName() + " " + ParamDef(); }

std::string TOprData::Def() const {
  // The operator name is written as stored, while the implementing function is quoted.
  std::string text = "CREATE OPERATOR " + SchemaPrefix(*this) + ObjName() + "(" + kCRLF +
                     "PROCEDURE = " + QuoteIdent(Proc);
  // Each clause puts its comma and line break before itself, so no trailing comma is ever left
  // before the closing parenthesis.
  auto clause = [&text](const std::string &line) { text += std::string(",") + kCRLF + line; };
  auto named = [&clause](const char *keyword, const std::string &value) {
    // Clauses whose value is empty are left out entirely.
    if (!value.empty())
      clause(keyword + value);
  };
  named("LEFTARG = ", LeftArg);
  named("RIGHTARG = ", RightArg);
  named("COMMUTATOR = ", Commutator);
  named("NEGATOR = ", Negator);
  named("RESTRICT = ", Restrict);
  named("JOIN = ", Join);
  if (Hashes)
    clause("HASHES");
  if (Merges)
    clause("MERGES");
  named("SORT1 = ", Sort1);
  named("SORT2 = ", Sort2);
  named("LTCMP = ", LtCmp);
  named("GTCMP = ", GtCmp);
  return text + ")";
}

std::string TOprData::DropDef() const {
  // The operand list is needed to pick one overload out of several with the same name.
  return "DROP OPERATOR " + SchemaPrefix(*this) + ObjName() + ParamDef();
}

void TOprData::DoBeforeDrop() {
  // Unlike the family and class hooks, the base hook runs here before the classes are dropped.
  TDbObj::DoBeforeDrop();
  // The server refuses to drop an operator that an operator class still holds.
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    if (link.Active && link.Obj != nullptr && link.Obj->Is(TDbObjClass::Opc)) {
      link.Obj->DropDependDef();
      link.Active = false;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Operator class entries

std::string TOpcOprData::ParamDef() const {
  // With both operand types unknown the entry is written as, for example, "OPERATOR 1 <"; if only
  // one type is known, the other becomes NONE.
  if (lArg.empty() && rArg.empty())
    return {};
  return " (" + OrNone(lArg) + ", " + OrNone(rArg) + ")";
}

std::string TOpcOprData::Def() const {
  return "OPERATOR " + std::to_string(Number) + " " + ObjName + ParamDef();
}

// Relies on the owner set at construction for the schema; the key is unquoted.
std::string TOpcOprData::ObjKeyDef() const { return fOwner->Schema() + "." + ObjName + ParamDef(); }

std::string TOpcFncData::ParamDef() const {
  // For example, Params {int4, int4} gives "(int4, int4)", and no params gives "()".
  std::string text = "(";
  for (size_t i = 0; i < Params.size(); ++i)
    text += (i == 0 ? "" : ", ") + Params[i];
  return text + ")";
}

std::string TOpcFncData::Def() const {
  return "FUNCTION " + std::to_string(Number) + " " + fOwner->QuoteIdent(ObjName) + ParamDef();
}

std::string TOpcFncData::ObjKeyDef() const { return fOwner->Schema() + "." + ObjName + ParamDef(); }

// ---------------------------------------------------------------------------------------
// TOpcData

std::string TOpcData::GetObjKeyDef() const { return ObjName() + "(" + IdxMethod + ")"; }

std::string TOpcData::Def() const {
  // The class name is quoted, whereas the entries' operator names are not.
  std::string text = "CREATE OPERATOR CLASS " + SchemaPrefix(*this) + QuoteIdent(ObjName());
  if (DefOpClass)
    text += " DEFAULT";
  text += " FOR TYPE " + QuoteIdent(ForType) + " USING " + IdxMethod;
  if (!Family.empty())
    text += " FAMILY " + (FamilySchema.empty() ? std::string() : QuoteIdent(FamilySchema) + ".") + QuoteIdent(Family);
  text += std::string(" AS") + kCRLF;
  for (size_t i = 0; i < Opr.size(); ++i) {
    text += Opr[i]->Def();
    // A comma follows an entry whenever anything comes after it: another operator, any function,
    // or STORAGE. The text therefore never ends in a comma; one operator and nothing else gives
    // "... AS\r\nOPERATOR 1 < (int4, int4)".
    if (i + 1 < Opr.size() || !Fnc.empty() || !Storage.empty())
      text += std::string(",") + kCRLF;
  }
  for (size_t i = 0; i < Fnc.size(); ++i) {
    text += Fnc[i]->Def();
    if (i + 1 < Fnc.size() || !Storage.empty())
      text += std::string(",") + kCRLF;
  }
  if (!Storage.empty())
    text += "STORAGE " + Storage;
  return text;
}

std::string TOpcData::DropDef() const {
  // USING is needed because a class name is only unique within its access method.
  return "DROP OPERATOR CLASS " + SchemaPrefix(*this) + QuoteIdent(ObjName()) + " USING " +
         IdxMethod;
}

void TOpcData::DoBeforeCreate() {
  TDbObj::DoBeforeCreate();
  for (size_t i = 0; i < UseOf().size(); ++i) {
    TDependObj &link = UseOf()[i];
    if (link.Active && link.Obj != nullptr && (link.Obj->Is(TDbObjClass::Opr) || link.Obj->Is(TDbObjClass::Opf))) {
      link.Obj->CreateDependDef();
      link.Active = false;
    }
  }
}

void TOpcData::DoBeforeDrop() {
  // The server refuses to drop a class while an index or a key's index uses it: they go
  // first and are made again with the master's class.
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    TDbObj *user = link.Obj;
    // Links that are inactive, null, not created, or not an index or a constraint are skipped.
    if (!link.Active || user == nullptr || !user->GetObjCreated() ||
        !(user->Is(TDbObjClass::Idx) || user->Is(TDbObjClass::Ctr)))
      continue;
    user->DropDependDef();
    link.Active = false;
  }
  TDbObj::DoBeforeDrop();
}

} // namespace vex
