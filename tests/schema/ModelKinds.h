/*
 * Test kinds for the object model: TKindObj fixes an object's class and type through template
 * arguments and derives ClassName and a simple Def from them. Tables and views own their columns,
 * and the index, role and grant kinds supply the keys the collection files them under. TTestExec
 * keeps the statements it is given, and Names renders them as "name+" or "name-". TPGObjs pairs a
 * PostgreSQL collection with such an executor, so cascades can be checked by the order of what was
 * recorded.
 */
#pragma once
// Minimal kind classes for exercising the object model: just the traits the base cascades
// and the collection ask for.

#include "schema/vexClasses.h"
#include "schema/vexCompObj.h"

#include <memory>
#include <string>
#include <vector>

namespace modeltest {

using namespace vex;

// Kind decides which list of the collection takes the object, and Type is its reported object
// type. Def writes "CREATE", the numeric Type and the full name, e.g. "CREATE 1 public.t" for a
// table in public.
template <TDbObjClass Kind, TDbObject Type>
class TKindObj : public TDbObj {
public:
  explicit TKindObj(TCustomObjs *aObjs, const std::string &aName = {},
                    const std::string &aSchema = {})
      : TDbObj(aObjs) {
    fObjType = Type;
    SetObjName(aName);
    SetSchema(aSchema);
  }
  TDbObjClass ObjClass() const override { return Kind; }
  std::string ClassName() const override { return "TKind" + std::to_string(int(Kind)); }
  std::string Def() const override { return "CREATE " + std::to_string(int(Type)) + " " + ObjFullName(); }
};

class TFld : public TKindObj<TDbObjClass::Fld, dboField> {
public:
  // The raw owner pointer feeds GetOwnName and GetOwnObj; a null owner gives an empty owner name.
  TFld(TCustomObjs *aObjs, TDbObj *aOwner, const std::string &aName)
      : TKindObj(aObjs, aName), fOwner(aOwner) {}
  std::string GetOwnName() const override { return fOwner ? fOwner->ObjName() : std::string(); }
  TDbObj *GetOwnObj() const override { return fOwner; }
  std::string Def() const override { return "ADD " + ObjName(); }

private:
  TDbObj *fOwner;
};

// A table or view with columns.
template <TDbObjClass Kind, TDbObject Type>
class TWithFields : public TKindObj<Kind, Type> {
public:
  using TKindObj<Kind, Type>::TKindObj;
  // The table or view owns its columns. A returned pointer stays valid while the owner lives,
  // because each unique_ptr keeps its column at one address when the vector grows.
  TFld *AddField(const std::string &aName) {
    fFlds.push_back(std::make_unique<TFld>(this->Objs(), this, aName));
    return fFlds.back().get();
  }
  std::vector<TDbObj *> GetFieldObjs() const override {
    std::vector<TDbObj *> result;
    for (const auto &f : fFlds)
      result.push_back(f.get());
    return result;
  }
  // Lookup is by exact, case-sensitive name. A miss returns null, after which LinkDepend makes no
  // link.
  TDbObj *FindFieldObj(const std::string &aName) const override {
    for (const auto &f : fFlds)
      if (f->ObjName() == aName)
        return f.get();
    return nullptr;
  }

private:
  std::vector<std::unique_ptr<TFld>> fFlds;
};

using TTbl = TWithFields<TDbObjClass::Tbl, dboTable>;
using TViw = TWithFields<TDbObjClass::Viw, dboView>;
using TSch = TKindObj<TDbObjClass::Sch, dboUnknown>;
using TGnr = TKindObj<TDbObjClass::Gnr, dboGenerator>;
using TCtr = TKindObj<TDbObjClass::Ctr, dboConstraint>;
using TPlain = TKindObj<TDbObjClass::DbObj, dboUnknown>; // a class no list takes

class TIdx : public TKindObj<TDbObjClass::Idx, dboIndex> {
public:
  TIdx(TCustomObjs *aObjs, const std::string &aName, const std::string &aSchema,
       const std::string &aTable)
      : TKindObj(aObjs, aName, aSchema), fTable(aTable) {}
  // Supplies the table part of an index key, giving keys such as "public.t.ix1".
  std::string GetTblName() const override { return fTable; }

private:
  std::string fTable;
};

class TRol : public TKindObj<TDbObjClass::Rol, dboRole> {
public:
  TRol(TCustomObjs *aObjs, const std::string &aName, TUserType aType)
      : TKindObj(aObjs, aName), UserType(aType) {}
  TUserType GetUserType() const override { return UserType; }
  // Roles of different types share a name: the key tells them apart.
  std::string GetObjKeyDef() const override { return std::to_string(int(UserType)) + ObjName(); }
  TUserType UserType;
};

class TGnt : public TKindObj<TDbObjClass::Gnt, dboGrant>, public TGrantFields {
public:
  using TKindObj::TKindObj;
  TGrantFields *GetGrantFields() override { return this; }
  // The key joins object, user, privilege mask and each column name with colons. Merging
  // privileges or columns therefore changes the key, which is why grants must be re-sorted
  // afterwards.
  std::string GetObjKeyDef() const override {
    std::string key = GntObjName + ":" + User + ":" + std::to_string(Privilege.ToMask());
    for (const auto &f : Flds)
      key += ":" + f;
    return key;
  }
};

// An executor of a chosen database system that keeps its statements.
class TTestExec : public TCustomSQLExec {
public:
  // Defaults to PostgreSQL unless another system is passed.
  explicit TTestExec(TDatabaseType db = dbPostgreSQL) { fDatabaseType = db; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto &st : StatSeq)
      names.push_back(st->ObjName + (st->Operation == odbDrop ? "-" : "+"));
    return names;
  }
};

// A PostgreSQL collection wired to a test executor.
struct TPGObjs {
  // Exec is declared before Objs, so the collection is destroyed first and never outlives the
  // executor it points to.
  TPGObjs() {
    Objs.SetDatabaseType(dbPostgreSQL);
    Objs.SetSQLExec(&Exec);
  }
  // AddObj is given the free-on-reject flag: a refused object, such as a duplicate key, is freed
  // and null returned. Otherwise the typed pointer stays valid while the collection holds it.
  template <typename T, typename... Args>
  T *Add(Args &&...args) {
    auto obj = std::make_unique<T>(&Objs, std::forward<Args>(args)...);
    T *raw = obj.get();
    std::unique_ptr<TDbObj> base = std::move(obj);
    return Objs.AddObj(base, true) ? raw : nullptr;
  }
  TTestExec Exec;
  TObjs Objs;
};

} // namespace modeltest
