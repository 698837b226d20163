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
  // The step of the comparison that wrote it (TCustomSQLExec::SetStep): its priority when
  // the script is ordered.
  int Step = 0;
  std::string Description;
  bool Select = false;
  std::string ErrMsg;
  std::string Term;
  // What the statement puts at risk; marked where the comparison knows it, the rest by
  // the plan's reading of the statement.
  std::vector<THazard> Hazards;
  // A statement whose text holds secrets (the option values of a user mapping, which may
  // be passwords): Text goes to the server, every rendering (the script, the plan, logs,
  // messages) shows ShownText, the same statement with each secret as kHiddenValue.
  // Secrets lists the values, so that a message of the server can be cleaned of them.
  TStringList ShownText;
  std::vector<std::string> Secrets;

private:
  TCustomSQLExec *fSQLExec;
};

// ST (when there is one) concerns AOBJ; returns ST.
inline TStatement *ForObj(TDbObj *aObj, TStatement *st) {
  if (st != nullptr)
    st->Obj = aObj;
  return st;
}

// What a rendering shows in place of a secret, as a string literal.
inline constexpr const char *kHiddenValue = "'<hidden>'";

// TEXT (a message about a statement that holds SECRETS) without them: lines in which the
// server quotes the statement ("LINE n: ...", and the marker line after it) are left out,
// since they may show part of a secret, and every secret left, plain or as the literal a
// statement holds it in, becomes kHiddenValue. TEXT as it is when SECRETS is empty.
std::string WithoutSecrets(std::string text, const std::vector<std::string> &secrets);

// Splits TEXT into lines at CR LF, LF and CR; a final line break adds no empty line.
TStringList SplitLines(const std::string &text);
// Splits TEXT into lines at CR LF only: the script's own line breaks. A lone LF or CR
// belongs to a text the server keeps (a routine body, a string literal) and stays inside
// its line, so that joining the lines again gives the text byte for byte.
TStringList SplitScriptLines(const std::string &text);
// The lines joined by CR LF.
std::string JoinLines(const TStringList &lines);

} // namespace vex
