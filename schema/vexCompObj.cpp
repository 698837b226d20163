/*
 * Writes a collection of schema objects as a creation script, and finds columns, parameters and
 * roles within it. ExtractMetadata walks the per-kind lists in a fixed dependency order, with a
 * blank line between groups. For each object it appends Def and the terminator, then owner and
 * comment lines on PostgreSQL. When MetadataSaveDir is set, each object is also saved as UTF-16LE
 * files. ExtractTable writes one table followed by the constraints, indexes and triggers whose
 * kinds are in a set. Owner and comment lines always end in fTermString, which ExtractMetadata
 * sets to a semicolon.
 */
#include "schema/vexCompObj.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>

namespace vex {

namespace {

// Compares under ICU default case folding, so "Orders" equals "ORDERS", non-ASCII letters
// included.
bool EqualsIgnoreCase(const std::string &a, const std::string &b) {
  return icu::UnicodeString::fromUTF8(a).caseCompare(icu::UnicodeString::fromUTF8(b),
                                                     U_FOLD_CASE_DEFAULT) == 0;
}

// Linear search that returns the first match in list order, and none for an empty list.
TDbObj *FindIgnoreCase(const std::vector<TDbObj *> &fields, const std::string &aName) {
  for (TDbObj *field : fields)
    if (EqualsIgnoreCase(field->ObjName(), aName))
      return field;
  return nullptr;
}

// The root locale applies no language-specific casing rules.
std::string UpperCase(const std::string &text) {
  std::string result;
  icu::UnicodeString::fromUTF8(text).toUpper(icu::Locale::getRoot()).toUTF8String(result);
  return result;
}

// A name as one file-name component: separators and control characters cannot lead the
// file out of the folder or make the name unusable.
std::string FileNameComponent(const std::string &name) {
  // Each separator or control byte becomes an underscore, so "a/b:c" gives "a_b_c"; UTF-8 bytes of
  // 0x80 and above pass unchanged.
  std::string result = name;
  for (char &c : result)
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
      c = '_';
  return result;
}

// UTF-8 text as UTF-16 little-endian code units, without a byte-order mark.
std::string UTF16LEBytes(const std::string &text) {
  const icu::UnicodeString ustr = icu::UnicodeString::fromUTF8(text);
  std::string bytes;
  // Two bytes per UTF-16 code unit; a character outside the BMP is a surrogate pair, and both of
  // its units are written.
  bytes.reserve(static_cast<size_t>(ustr.length()) * 2);
  for (int32_t i = 0; i < ustr.length(); ++i) {
    const char16_t unit = ustr.charAt(i);
    // Low byte first, so 'A' (0x0041) becomes the bytes 0x41 0x00.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The ALTER word of an owner line, empty for kinds that get none.
std::string OwnerAlterWord(const TDbObj &obj) {
  // Extensions, indexes, triggers and other kinds get no owner line; a schema gets one only when
  // it is named "public".
  switch (obj.ObjClass()) {
  case TDbObjClass::Sch:
    return obj.ObjName() == "public" ? "ALTER SCHEMA" : "";
  case TDbObjClass::Tbl:
    return "ALTER TABLE";
  case TDbObjClass::Dmn:
    // Domain-list entries flagged as PostgreSQL types are altered as types.
    return obj.IsPGType() ? "ALTER TYPE" : "ALTER DOMAIN";
  case TDbObjClass::Prc:
    return "ALTER FUNCTION";
  case TDbObjClass::Opr:
    return "ALTER OPERATOR";
  case TDbObjClass::Opc:
    return "ALTER OPERATOR CLASS";
  case TDbObjClass::Viw:
    return "ALTER VIEW";
  default:
    return {};
  }
}

} // namespace

TObjs::TObjs() : fScriptOptions(std::make_unique<TScriptOptions>()) {}

TObjs::~TObjs() = default;

void TObjs::Clear() { TCustomObjs::Clear(); }

void TObjs::SetSourceDefinition() {
  // Def is read once and stored as both definitions, so source and current start out equal.
  for (TObjList *list : {&Viw, &Prc, &Trg})
    for (TDbObj *obj : *list) {
      const std::string def = obj->Def();
      obj->SetSourceDefinition(def);
      obj->SetCurrentDefinition(def);
    }
}

TDbObj *TObjs::GetTableField(const std::string &aTable, const std::string &aField) const {
  TDbObj *table = GetTable(aTable);
  return table ? table->FindFieldObj(aField) : nullptr;
}

TDbObj *TObjs::GetViewField(const std::string &aView, const std::string &aField) const {
  TDbObj *view = GetView(aView);
  // View columns match in any case, unlike table columns, which follow FindFieldObj's own rule.
  return view ? FindIgnoreCase(view->GetFieldObjs(), aField) : nullptr;
}

TDbObj *TObjs::GetProcParam(const std::string &aProc, const std::string &aParam) const {
  TDbObj *proc = GetProcedure(aProc);
  if (proc == nullptr)
    return nullptr;
  // Parameters are searched before return fields, so a name found in both yields the parameter.
  if (TDbObj *param = FindIgnoreCase(proc->GetParamObjs(), aParam))
    return param;
  return FindIgnoreCase(proc->GetReturnObjs(), aParam);
}

TDbObj *TObjs::FindRole(const std::string &aName, TUserType aType) const {
  // The name comparison is exact and case-sensitive.
  for (TDbObj *role : Rol)
    if (role->ObjName() == aName && role->GetUserType() == aType)
      return role;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Script writing

void TObjs::ExtractScriptHeader(TStringList &aScript) {
  // Writes nothing unless the database is PostgreSQL with a database name; ExtractMetadata still
  // adds its blank line afterwards.
  if (fDatabaseType == dbPostgreSQL && !fConnectionOptions->DatabaseName.empty())
    aScript.push_back("/* Database: " + fConnectionOptions->DatabaseName + " */");
}

void TObjs::AddOwnerAndComment(TStringList &aScript, TDbObj &aObj) {
  // On other databases neither owner nor comment lines are written.
  if (fDatabaseType != dbPostgreSQL)
    return;
  if (!aObj.OwnUser.empty()) {
    const std::string word = OwnerAlterWord(aObj);
    if (!word.empty()) {
      std::string line = word + " " + aObj.ObjFullName();
      // A routine or operator is named together with its parameter list, and an operator class
      // with its index method, so that the ALTER picks the intended overload.
      if (aObj.Is(TDbObjClass::Prc) || aObj.Is(TDbObjClass::Opr))
        line += aObj.ParamDef(false);
      else if (aObj.Is(TDbObjClass::Opc))
        line += " USING " + aObj.GetIdxMethod();
      aScript.push_back(line + " OWNER TO " + aObj.OwnUser + fTermString);
      aScript.push_back("");
    }
  }
  auto addComment = [&](TDbObj &obj) {
    // Objects without a description, or whose DescriptionDef is empty, add nothing.
    if (obj.Description().empty())
      return;
    const std::string def = obj.DescriptionDef();
    if (def.empty())
      return;
    aScript.push_back(def + fTermString);
    aScript.push_back("");
  };
  addComment(aObj);
  // A table is followed by its columns' comments; a routine by its parameters' comments, then its
  // return fields'.
  if (aObj.Is(TDbObjClass::Tbl))
    for (TDbObj *column : aObj.GetFieldObjs())
      addComment(*column);
  if (aObj.Is(TDbObjClass::Prc)) {
    for (TDbObj *param : aObj.GetParamObjs())
      addComment(*param);
    for (TDbObj *field : aObj.GetReturnObjs())
      addComment(*field);
  }
}

void TObjs::SaveObjectFiles(TDbObj &aObj, const char *aKindWord) {
  namespace fs = std::filesystem;
  // Falls back to the key definition when the name is empty, then makes the result safe as a file
  // name.
  const std::string name = FileNameComponent(aObj.ObjName().empty() ? aObj.ObjKeyDef() : aObj.ObjName());
  auto save = [&](const std::string &suffix, const std::string &text) {
    const fs::path path =
        fs::u8path(MetadataSaveDir) / fs::u8path(std::string(aKindWord) + "_" + name + "_" + suffix);
    // An existing file is overwritten; failing to open or write it is only logged, and extraction
    // continues.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = UTF16LEBytes(text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
      DoLogNextLine("Cannot write file: " + path.string());
  };
  save("body.sql", aObj.Def());
  // Routines and triggers also get a header file built from EmptyDef.
  if (aObj.Is(TDbObjClass::Prc) || aObj.Is(TDbObjClass::Trg))
    save("header.sql", aObj.EmptyDef());
}

void TObjs::AddObjectDef(TStringList &aScript, TDbObj &aObj) {
  aScript.push_back(aObj.Def() + fTermString);
  aScript.push_back("");
  // Owner and comment lines come after the definition because they refer to the created object.
  AddOwnerAndComment(aScript, aObj);
}

void TObjs::AddSection(TStringList &aScript, const TObjList &aList, const char *aKindWord) {
  for (TDbObj *obj : aList) {
    AddObjectDef(aScript, *obj);
    // Nothing is saved when MetadataSaveDir is empty or the kind word is null, as for packages.
    if (!MetadataSaveDir.empty() && aKindWord != nullptr)
      SaveObjectFiles(*obj, aKindWord);
  }
}

void TObjs::ExtractMetadata() {
  MetaData.clear();
  // This terminator also ends the owner and comment lines of later ExtractTable calls.
  fTermString = ";";
  auto endSection = [this] { MetaData.push_back(""); };

  ExtractScriptHeader(MetaData);
  endSection();

  for (TDbObj *schema : Sch) {
    // The public schema gets no creation statement, only its owner and comment lines.
    if (fDatabaseType == dbPostgreSQL && schema->ObjName() == "public") {
      AddOwnerAndComment(MetaData, *schema);
      continue;
    }
    AddObjectDef(MetaData, *schema);
  }
  endSection();

  // Extensions right after the schemas they install into, before anything that uses them.
  AddSection(MetaData, Ext, "extension");
  endSection();

  AddSection(MetaData, Udf, "udf");
  endSection();

  // Domains come before the tables whose columns use them, and tables before their indexes and
  // constraints.
  AddSection(MetaData, Dmn, "domain");
  AddSection(MetaData, Tbl, "table");
  AddSection(MetaData, Idx, "index");
  AddSection(MetaData, Pkg, nullptr);
  AddSection(MetaData, Ctr, "constraint");
  AddSection(MetaData, Exc, "exception");
  endSection();

  AddSection(MetaData, Gnr, "generator");
  endSection();

  AddSection(MetaData, Viw, "view");
  AddSection(MetaData, Prc, "procedure");
  AddSection(MetaData, Trg, "trigger");
  endSection();

  AddSection(MetaData, Evt, "event");
  AddSection(MetaData, Rol, "role");
  endSection();

  AddSection(MetaData, Gnt, "grant");
  endSection();

  MsQuotedIdent = false;
  MsAnsiNulls = false;
}

void TObjs::ExtractMetadata(TStringList &Script) {
  MetaData.clear();
  ExtractMetadata();
  Script.insert(Script.end(), MetaData.begin(), MetaData.end());
  // Emptied so that the result lives only in Script.
  MetaData.clear();
}

void TObjs::ExtractTable(TStringList &aScript, const std::string &aTableName,
                         TCmpObjSetType aTableObjs, bool aScriptHeader) {
  TDbObj *table = GetTable(aTableName);
  // Retries with the name in upper case, e.g. "orders" finds a table stored as "ORDERS".
  if (table == nullptr)
    table = GetTable(UpperCase(aTableName));
  if (table == nullptr) {
    aScript.push_back("/* Table \"" + aTableName + "\" not found */");
    return;
  }
  // The table's own lines take the database type's terminator, not fTermString.
  const std::string term = StatementTerminator(fDatabaseType);
  if (aScriptHeader)
    ExtractScriptHeader(aScript);
  aScript.push_back(table->Def() + term);
  if (InSet(aTableObjs, coDescription))
    AddOwnerAndComment(aScript, *table);

  // A non-empty group is preceded by one blank line; an empty group adds nothing.
  auto addGroup = [&](std::vector<TDbObj *> objs) {
    if (objs.empty())
      return;
    aScript.push_back("");
    for (TDbObj *obj : objs)
      aScript.push_back(obj->Def() + term);
  };
  auto constraintsOf = [&](TCmpObjType kind) {
    std::vector<TDbObj *> result;
    // Constraints are matched by GetTblName equal to aTableName exactly as passed,
    // case-sensitively.
    for (TDbObj *ctr : Ctr)
      if (ctr->GetTblName() == aTableName && ctr->GetConstraintKind() == kind)
        result.push_back(ctr);
    return result;
  };
  // Groups appear in the order primary key, unique, foreign key, check, each only if its kind is
  // in the set.
  for (TCmpObjType kind : {coPrimaryKey, coUnique, coForeignKey, coCheck})
    if (InSet(aTableObjs, kind))
      addGroup(constraintsOf(kind));
  if (InSet(aTableObjs, coIndex)) {
    std::vector<TDbObj *> indexes;
    for (TDbObj *index : Idx)
      if (index->GetTblName() == aTableName)
        indexes.push_back(index);
    addGroup(indexes);
  }
  if (InSet(aTableObjs, coTrigger)) {
    std::vector<TDbObj *> triggers;
    for (TDbObj *trigger : Trg)
      if (trigger->GetOwnObj() == table || trigger->GetOwnName() == aTableName)
        triggers.push_back(trigger);
    addGroup(triggers);
  }
}

} // namespace vex
