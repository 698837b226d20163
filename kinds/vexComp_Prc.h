#pragma once
// Functions and procedures: one object class for both, with their PostgreSQL CREATE, DROP
// and CREATE OR REPLACE texts, and the "empty body" they can be switched to while
// something they depend on is rebuilt. The comparer routines that create, alter, empty,
// restore and drop them are TKorrin's (CreateProcedures, AlterProcedures,
// RestoreProcedures, DropProcedures), defined in compare/vexKorrin_Prc.cpp.

#include "kinds/vexComp_Tbl.h"
#include "schema/vexClasses.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vex {

// A function (Func true) or a procedure (Func false). Its identity is schema, name and the
// lower-case type texts of all its parameters, so overloads are distinct objects.
class TPrcData : public TDbObj {
public:
  explicit TPrcData(TCustomObjs *aObjs);
  ~TPrcData() override;

  TDbObjClass ObjClass() const override { return TDbObjClass::Prc; }
  std::string ClassName() const override { return "TPrcData"; }
  std::vector<TDbObj *> GetParamObjs() const override;
  std::vector<TDbObj *> GetReturnObjs() const override;
  std::string EmptyBody() const override;
  std::string EmptyDef() const override;
  // Replaces the body by the empty body; GenSQL: also adds the CREATE OR REPLACE text.
  void AssignEmptyBody(bool GenSQL) override;
  bool GetRestoreBody() const override { return fRestoreBody; }
  // Also sets the twin's flag.
  void SetRestoreBody(bool aValue) override;
  // "(" parameters ")", with the RETURNS clause when RETURNSDEF.
  std::string ParamDef(bool ReturnsDef) const override;
  bool HasReturnsTable() const override;

  std::string GetCaption() const override { return GetObjKeyDef(); }
  // schema "." name "(" lower-case parameter types joined by ", " ")".
  std::string GetObjKeyDef() const override;
  // "CREATE " + the function text.
  std::string Def() const override;
  void DoBeforeDrop() override;
  void DoBeforeCreate() override;
  std::string CreateDef() const override { return TDbObj::CreateDef(); }
  std::string DropDef() const override;
  // Switches the executor to the function's schema; "CREATE OR REPLACE " + function text.
  std::string AlterDef() const override;
  // COMMENT ON FUNCTION or PROCEDURE, the routine named with its parameters only.
  std::string DescriptionKindWord() const override { return Func ? "FUNCTION" : "PROCEDURE"; }
  std::string DescriptionTarget() const override;

  // The empty function as CREATE OR REPLACE text (it keeps signature and return type).
  std::string AlterEmptyDef() const;
  // Frees both parameter lists.
  void ClearParams();
  // Appends a parameter (or result column) and returns it.
  TFldData *AddParam(std::unique_ptr<TFldData> aFld);
  TFldData *AddReturn(std::unique_ptr<TFldData> aFld);
  // The function text: name, parameters, returns, body, language and options.
  std::string FunctionText() const;
  // The same text with the empty body in place of the body.
  std::string EmptyFunctionText() const;
  // True when the body has been switched to the empty body.
  bool IsEmptied() const { return Body() == EmptyBody(); }

  std::string SourceBody;
  TFldList Params;  // parameters in order; InOut tells the mode
  TFldList Returns; // result columns; the first one is the return type without RetValue
  bool ReturnsTable = false;
  bool SelectProc = false;
  std::int32_t Number = 0;
  TGrantPrivilegeSet Grant;
  bool Func = true; // FUNCTION, else PROCEDURE
  std::string ObjFile;    // library of a function written in C
  std::string LinkSymbol; // its symbol in that library
  std::string Language;
  std::string Volatile; // volatility keyword, written as is
  bool ProcStrict = false;
  bool SecurityDefiner = false;
  // The other options as the server writes them after SECURITY DEFINER: LEAKPROOF,
  // PARALLEL, COST and ROWS where they differ from the defaults (" LEAKPROOF COST 10"),
  // then one line per SET clause ("\r\nSET search_path TO 'public'").
  std::string RoutineOptions;
  std::string SetClauses;
  std::string RetValue; // return type text; the first Returns column's type when empty
  bool RetSetOf = false;
  std::string ProcOption, ModifiesSqlData, DynamicResultSets, Deterministic, Exportable,
      ParameterStyle, ExternalName, MySqlOptions;

private:
  // The function text with BODY as its body.
  std::string FunctionTextWith(const std::string &body) const;
  // The RETURNS clause, empty for a procedure or a routine without a result.
  std::string ReturnsDef() const;
  // The master routine this target routine stands for; none when absent.
  TPrcData *MasterCopy() const;
  // Before creation: a used view is created, or rebuilt when the two copies differ.
  void PrepareUsedView(TDbObj &aView);

  bool fRestoreBody = false;
};

// OBJ as a routine; none when it is something else (or none).
TPrcData *AsPrc(TDbObj *obj);

// The type text of a parameter or result column: its comparison text and array brackets.
std::string ParamTypeText(const TFldData &aFld);

// "$$" + BODY + "$$", with a dollar tag the body does not contain.
std::string DollarQuoted(const std::string &body);

} // namespace vex
