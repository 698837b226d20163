#pragma once
// TStatement: the record of one statement of a change script.

#include "schema/vexCustomObjs.h"
#include "schema/vexHazard.h"

#include <vector>

namespace vex {

// ---------------------------------------------------------------------------------------
// TStatement: one statement of a change script.

class TStatement : public TObject {
public:
  explicit TStatement(TCustomSQLExec *aSQLExec) : fSQLExec(aSQLExec) {}

  TCustomSQLExec *SQLExec() const { return fSQLExec; }
  // Object name and what is done to it; for a column "table (column): alter"; the first
  // line of the text when that gives nothing.
  std::string Caption() const;
  // The lines joined by CR LF.
  std::string TextString() const;

  TStringList Text; // one entry per line
  TStatType Typ = stStatement;
  std::int32_t Line = 0; // first line in the rendered script (set when renumbered)
  std::int32_t Len = 0;  // number of lines of Text when added
  bool Disabled = false;
  TDbObject ObjType = dboUnknown;
  TDbOperation Operation = odbUnknown;
  std::string ObjName;
  std::string OwnName;
  // The object the statement creates, changes or drops (of the master or the target);
  // none for comments and for statements of the run itself. Not owned.
  TDbObj *Obj = nullptr;
  // The schema set as search path when the statement was added.
  std::string Shema;
  std::string Description;
  bool Select = false;
  std::string ErrMsg;
  std::string Term;
  // What the statement puts at risk; marked where the comparison knows it, the rest by
  // the plan's reading of the statement.
  std::vector<THazard> Hazards;

private:
  TCustomSQLExec *fSQLExec;
};

// ST (when there is one) concerns AOBJ; returns ST.
inline TStatement *ForObj(TDbObj *aObj, TStatement *st) {
  if (st != nullptr)
    st->Obj = aObj;
  return st;
}

// Splits TEXT into lines at CR LF, LF and CR; a final line break adds no empty line.
TStringList SplitLines(const std::string &text);
// Splits TEXT into lines at CR LF only: the script's own line breaks. A lone LF or CR
// belongs to a text the server keeps (a routine body, a string literal) and stays inside
// its line, so that joining the lines again gives the text byte for byte.
TStringList SplitScriptLines(const std::string &text);
// The lines joined by CR LF.
std::string JoinLines(const TStringList &lines);

} // namespace vex
