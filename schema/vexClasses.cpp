/*
 * Models database schema objects in memory and turns create, drop and comment operations on them
 * into SQL statements. Each TDbObj records its dependencies twice, in fUseOf (what it uses) and
 * fUseIn (what uses it). CreateDependDef and DropDependDef walk these links recursively, and guard
 * flags stop dependency cycles from looping. TObjList keys objects by an ICU collation sort key,
 * and TCustomObjs owns one list per object kind and links a master collection with a target
 * collection. TCustomExtract decides which objects are accepted, TCustomSQLExec collects the
 * generated statements and loads script files, and TCustomKorrin connects the master and target
 * structures.
 */
#include "schema/vexClasses.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace vex {

namespace {

// The single line separator here: JoinLines writes it, SplitScriptLines splits only on it, and the
// DropDef header ends with it.
const std::string CRLF = "\r\n";

// ---------------------------------------------------------------------------------------
// Identifier helpers

bool IsLowerAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Only a to z change, so every other byte passes through unchanged, including UTF-8 continuation
// bytes; reserved-word matching is therefore ASCII only.
char AsciiUpper(char c) { return IsLowerAsciiLetter(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// A PostgreSQL identifier that the server reads back unchanged without quotes.
bool IsPlainPGIdent(const std::string &ident) {
  // Precondition: ident is not empty, which QuoteDBIdent checks before calling. An upper-case
  // first letter fails here because PostgreSQL folds unquoted names to lower case; for example
  // "Users" is rejected and gets quoted.
  if (!(ident[0] == '_' || IsLowerAsciiLetter(ident[0])))
    return false;
  for (size_t i = 1; i < ident.size(); ++i) {
    const char c = ident[i];
    if (!(c == '$' || c == '_' || IsAsciiDigit(c) || IsLowerAsciiLetter(c)))
      return false;
  }
  // A name that is otherwise well formed, such as "select", still needs quotes, because the server
  // would read it as a keyword.
  return !IsPGReservedWord(ident);
}

// "a" and doubled inner double quotes, so that a name can never end the identifier early.
std::string DoubleQuoted(const std::string &ident) {
  std::string result = "\"";
  for (char c : ident) {
    // Doubling is how SQL escapes a quote inside a quoted name; for example my"col becomes
    // "my""col".
    if (c == '"')
      result += '"';
    result += c;
  }
  return result + "\"";
}

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to) {
  size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // scanned again; for example "a\r\nb" with CRLF replaced by " " gives "a b".
    pos += to.size();
  }
  return text;
}

// ---------------------------------------------------------------------------------------
// Collation. Collators are kept per thread: an ICU collator must not be shared by threads
// that use it at the same time.

const icu::Collator &RootCollator(bool caseSensitive) {
  struct TCollators {
    std::unique_ptr<icu::Collator> tertiary;
    std::unique_ptr<icu::Collator> secondary;
  };
  // Each thread gets its own pair of collators, created lazily on first use and destroyed when the
  // thread exits.
  thread_local TCollators collators;
  // Case-sensitive lists use tertiary strength, where case differences count. The other lists use
  // secondary strength, where accents count but case does not.
  std::unique_ptr<icu::Collator> &slot = caseSensitive ? collators.tertiary : collators.secondary;
  if (!slot) {
    // ICU fills its shared locale data on first use behind its own atomic flags; the
    // threads make their collators one after the other, so what one thread filled in is
    // complete before the next reads it, also as checkers of thread safety see it.
    static std::mutex creating;
    std::lock_guard guard(creating);
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    // Throwing here means SortKey never runs with a null collator; an empty slot is simply tried
    // again on the next call.
    if (U_FAILURE(status) || !slot)
      throw std::runtime_error("ICU root collator unavailable");
    slot->setStrength(caseSensitive ? icu::Collator::TERTIARY : icu::Collator::SECONDARY);
  }
  return *slot;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Quoting

bool IsPGReservedWord(const std::string &word) {
  // The set is a function-local static, so C++ builds it once, even when several threads call at
  // the same time; its string_views point at literals that live for the whole program.
  static const std::unordered_set<std::string_view> words = {
      "ALL", "ANALYSE", "ANALYZE", "AND", "ANY", "ARRAY", "AS", "ASC", "ASYMMETRIC",
      "AUTHORIZATION", "BETWEEN", "BINARY", "BOTH", "CASE", "CAST", "CHECK", "COLLATE",
      "COLUMN", "CONSTRAINT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_ROLE",
      "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "DEFAULT", "DEFERRABLE", "DESC",
      "DISTINCT", "DO", "ELSE", "END", "EXCEPT", "FALSE", "FOR", "FOREIGN", "FREEZE", "FROM",
      "FULL", "GRANT", "GROUP", "HAVING", "ILIKE", "IN", "INITIALLY", "INNER", "INTERSECT",
      "INTO", "IS", "ISNULL", "JOIN", "LEADING", "LEFT", "LIKE", "LIMIT", "LOCALTIME",
      "LOCALTIMESTAMP", "NATURAL", "NEW", "NOT", "NOTNULL", "NULL", "OFF", "OFFSET", "OLD",
      "ON", "ONLY", "OR", "ORDER", "OUTER", "OVERLAPS", "PLACING", "PRIMARY", "REFERENCES",
      "RIGHT", "SELECT", "SESSION_USER", "SIMILAR", "SOME", "SYMMETRIC", "TABLE", "THEN",
      "TO", "TRAILING", "TRUE", "UNION", "UNIQUE", "USER", "USING", "VERBOSE", "WHEN",
      "WHERE"};
  // Every name of a script passes here: the upper-cased copy stays on the stack.
  constexpr std::size_t kLongestWord = 17; // CURRENT_TIMESTAMP
  // No longer word can be a match, and this check also keeps std::transform from writing past the
  // fixed buffer.
  if (word.size() > kLongestWord)
    return false;
  std::array<char, kLongestWord> upper{};
  std::transform(word.begin(), word.end(), upper.begin(), AsciiUpper);
  // Only the first word.size() bytes are viewed, and the zero-filled rest of the array is ignored;
  // for example "order" becomes "ORDER", which is found.
  return words.count(std::string_view(upper.data(), word.size())) != 0;
}

// Only PostgreSQL names change; the InterBase version and dialect arguments are not read in this
// function. An empty name is returned as it is.
std::string QuoteDBIdent(const std::string &Ident, TDatabaseType dbType,
                         TIBSQLServerVersionType ibServerVersion, int ibSQLDialect) {
  if (Ident.empty() || dbType != dbPostgreSQL)
    return Ident;
  // For example "users" stays bare, while "Users" and "user" come back as "\"Users\"" and
  // "\"user\"".
  return IsPlainPGIdent(Ident) ? Ident : DoubleQuoted(Ident);
}

// ---------------------------------------------------------------------------------------
// Lines

TStringList SplitLines(const std::string &text) {
  // A CR, an LF or a CRLF pair each end a line, and every break yields a line even when the line
  // is empty. For example "a\r\n\r\nb" gives "a", "", "b", while "" gives no lines.
  TStringList lines;
  std::string current;
  bool pending = false; // a line has started
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      // The LF of a CRLF pair is skipped, so the pair counts as one break rather than two lines.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
    } else {
      current += c;
      pending = true;
    }
  }
  // A trailing break leaves pending false, so text ending in a newline gets no empty last line.
  if (pending)
    lines.push_back(current);
  return lines;
}

// Splits only on CRLF, the inverse of JoinLines, so a lone CR or LF stays inside its line. For
// example "a\r\nb\r\n" gives "a" and "b", with no empty last line.
TStringList SplitScriptLines(const std::string &text) {
  TStringList lines;
  size_t start = 0;
  for (size_t pos = text.find(CRLF); pos != std::string::npos; pos = text.find(CRLF, start)) {
    lines.push_back(text.substr(start, pos - start));
    start = pos + CRLF.size();
  }
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

// Puts CRLF only between lines, never after the last one; an empty list gives "" and a one-line
// list gives that line alone.
std::string JoinLines(const TStringList &lines) {
  std::string result;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0)
      result += CRLF;
    result += lines[i];
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// TDbObj

TDbObj::TDbObj(TCustomObjs *aObjs) : fObjs(aObjs) {}

TDbObj::~TDbObj() = default;

bool TDbObj::GetObjCreated() const { return fObjCreated; }

void TDbObj::SetObjCreated(bool aValue) {
  // The flag is also copied straight into fRefObj, so the counterpart object reads as created or
  // dropped too; this one step does not propagate any further.
  fObjCreated = aValue;
  if (fRefObj != nullptr)
    fRefObj->fObjCreated = aValue;
}

std::string TDbObj::GetCaption() const {
  // If the collection has a db prefix, it is stripped first; an object whose name is empty falls
  // back to SysName, then to its definition text.
  const std::string shortName = ShortObjName();
  if (!shortName.empty()) {
    // On MSSQL, PostgreSQL and DB2, the caption uses the schema-qualified full name, except for
    // columns, which show their plain name.
    switch (DatabaseType()) {
    case dbMSSQL:
    case dbPostgreSQL:
    case dbDB2:
      return Is(TDbObjClass::Fld) ? ObjName() : ObjFullName();
    default:
      return shortName;
    }
  }
  return SysName.empty() ? Def() : SysName.str();
}

int TDbObj::GetImageIndex() const { return fImageIndex; }

// The key used to register the object in its TObjList. An index is prefixed with its table name
// and any object with its schema: for example schema "s", table "t" and index "i" give "s.t.i", so
// same-named indexes on different tables do not clash.
std::string TDbObj::GetObjKeyDef() const {
  std::string key = fObjName;
  if (Is(TDbObjClass::Idx)) {
    const std::string table = GetTblName();
    if (!table.empty())
      key = table + "." + key;
  }
  if (!fSchema.empty())
    key = fSchema + "." + key;
  return key;
}

// The base object has no definition text; with an empty definition, CreateDef yields no statement,
// because Add refuses empty non-comment text.
std::string TDbObj::Def() const { return {}; }

std::string TDbObj::CompareDef() const {
  std::string text = Def();
  // For example, a PostgreSQL view text "SELECT a\r\n  FROM t" compares as "SELECT a FROM t".
  // Every other object compares its Def unchanged.
  if (Is(TDbObjClass::Viw) && DatabaseType() == dbPostgreSQL) {
    // A view's text comes back from the server with its own line breaks and indentation;
    // only the words matter.
    text = ReplaceAll(text, CRLF, " ");
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::string collapsed;
    collapsed.reserve(text.size());
    // A space is dropped only when the last kept character is a space, so runs shrink to one
    // space, while a single leading or trailing space stays.
    for (char c : text)
      if (!(c == ' ' && !collapsed.empty() && collapsed.back() == ' '))
        collapsed += c;
    text = collapsed;
  }
  return text;
}

TStatement *TDbObj::AddStatement(const std::string &aText, TStatType aTyp,
                                 const std::string &aObjName, TDbObject aObjType,
                                 TDbOperation aOperation, const std::string &aOwnName) {
  TCustomSQLExec *exec = SQLExec();
  // Returns null when there is no executor, or when Add refuses the text (empty text, or rejected
  // by its OnStatementAdd handler); callers must allow for null.
  TStatement *st = exec ? exec->Add(aText, aTyp, aObjName, aObjType, aOperation, aOwnName, "") : nullptr;
  if (st != nullptr)
    st->Obj = this;
  return st;
}

void TDbObj::AddDescriptionOf(TDbObj *aObj) {
  if (TCustomSQLExec *exec = SQLExec())
    exec->AddDescription(aObj);
}

// The order matters. DoBeforeCreate creates used objects first, so they come earlier in the
// script. PostgreSQL's current schema is set next, so the statement records this object's schema.
// Then come the create statement, the descriptions and DoAfterCreate.
void TDbObj::CreateDependDef() {
  // A dependency cycle leads back here while this object's cascade is still running: the
  // outer call finishes the job.
  if (fCreating)
    return;
  fCreating = true;
  // The destructor clears fCreating on every exit, including exceptions, so a failed cascade does
  // not block a later one.
  struct TReset {
    bool &flag;
    ~TReset() { flag = false; }
  } reset{fCreating};

  DoBeforeCreate();
  if (DatabaseType() == dbPostgreSQL)
    if (TCustomSQLExec *exec = SQLExec())
      exec->SetCurrentSchema(fSchema);
  if (!GetObjCreated()) {
    if (Is(TDbObjClass::Prc)) {
      AddStatement(CreateDef(), stProcedure, fObjName, dboProcedure, odbCreate, "");
    } else if (Is(TDbObjClass::Trg)) {
      AddStatement(CreateDef(), stTrigger, fObjName, dboTrigger, odbCreate, "");
      SetCreateBody(fBody);
      // After a trigger's create statement, the links from its users are deactivated, so those
      // users do not visit it again.
      for (auto &link : fUseIn)
        link->Active = false;
    } else {
      // Column statements carry their table's name, so TStatement::Caption can show them as "table
      // (column)".
      const std::string owner = fObjType == dboField ? GetOwnName() : std::string();
      AddStatement(CreateDef(), stStatement, ObjFullName(), fObjType, odbCreate, owner);
      SetObjCreated(true);
    }
    if (DescriptionsCompared()) {
      if (!fDescription.empty() && Is(TDbObjClass::Fld))
        AddDescriptionOf(this);
      if (Is(TDbObjClass::Prc)) {
        if (!fDescription.empty())
          AddDescriptionOf(this);
        // A routine's parameters and returned fields each get their own comment statement, but
        // only when they have a description.
        for (TDbObj *param : GetParamObjs())
          if (!param->Description().empty())
            AddDescriptionOf(param);
        for (TDbObj *field : GetReturnObjs())
          if (!field->Description().empty())
            AddDescriptionOf(field);
      }
    }
    // Every branch ends here marked created, whichever kind of object it was.
    SetObjCreated(true);
  }
  DoAfterCreate();
}

void TDbObj::DoBeforeCreate() {
  // Deactivating the link to the owning table keeps CreateUsedObject from starting a table cascade
  // for the table's own column.
  if (Is(TDbObjClass::Fld)) {
    // The column's own table is what creates the column; it is no dependency to create.
    const std::string owner = GetOwnName();
    for (auto &link : fUseOf)
      if (link->Obj != nullptr && link->Obj->ObjName() == owner)
        link->Active = false;
  }
  // Index walk: a cascade below may add links to this list.
  for (size_t i = 0; i < fUseOf.size(); ++i)
    CreateUsedObject(*fUseOf[i]);
}

// The numbered cases run in order on one link. Each case after the first only runs while the link
// is active and U is not created yet, and a case that handles U clears L.Active so the later cases
// skip it. Null targets and self-links are ignored.
void TDbObj::CreateUsedObject(TDependObj &L) {
  TDbObj *U = L.Obj;
  if (U == nullptr || U == this)
    return;
  const bool isFld = Is(TDbObjClass::Fld);

  // 1. a table
  if (L.Active && U->Is(TDbObjClass::Tbl)) {
    // A non-empty fBody marks this column as computed.
    if (isFld && !fBody.empty()) {
      // A computed column needs its table without the computed columns, unless it uses
      // another computed column of that table.
      const bool saved = U->GetSkipComputedDef();
      U->SetSkipComputedDef(true);
      // Scans this column's other uses: if it also uses a computed column of the same table, the
      // table is created with its computed columns after all.
      for (auto &own : fUseOf) {
        TDbObj *col = own->Obj;
        if (col != nullptr && col->Is(TDbObjClass::Fld) && col->GetOwnObj() == U &&
            !col->Body().empty())
          U->SetSkipComputedDef(false);
      }
      U->CreateDependDef();
      // The table's previous SkipComputedDef setting is restored, so only this one cascade is
      // affected.
      U->SetSkipComputedDef(saved);
    } else if (!(Is(TDbObjClass::Tbl) && fObjName == U->ObjName())) {
      U->CreateDependDef();
    }
    // A table link is cleared after step 1 even when no cascade ran, so the later steps never
    // treat a table link.
    L.Active = false;
  }
  // The lambda reads its values at each step, because the step before may have created U or
  // cleared the link.
  auto stillMissing = [&] { return L.Active && !U->GetObjCreated(); };
  const bool usesTableColumn = U->Is(TDbObjClass::Fld) && U->GetOwnObj() != nullptr &&
                               U->GetOwnObj()->Is(TDbObjClass::Tbl);
  // 2. a column of a table
  if (stillMissing() && usesTableColumn) {
    U->CreateDependDef();
    L.Active = false;
  }
  // 3. a trigger on a view
  if (stillMissing() && Is(TDbObjClass::Trg) && U->Is(TDbObjClass::Viw))
    U->CreateDependDef();
  // 4. a column of this very table
  if (stillMissing() && U->Is(TDbObjClass::Fld) && Is(TDbObjClass::Tbl) &&
      U->GetOwnName() == fObjName)
    L.Active = false;
  // 5. a routine
  if (stillMissing() && U->Is(TDbObjClass::Prc)) {
    TCustomObjs *target = fObjs ? fObjs->ObjsTarget() : nullptr;
    // A routine that the target collection already has is left alone, and its link stays active.
    const bool inTarget = target != nullptr && target->Prc.Contains(U->ObjName());
    if (!inTarget) {
      const TDatabaseType db = DatabaseType();
      // PostgreSQL, Sybase ASE, and MSSQL routines that return a table get their full definition.
      // Other non-MSSQL servers get an empty stub. For the remaining MSSQL routines no statement
      // is added, but the link is still cleared.
      if (db == dbPostgreSQL || db == dbSybaseASE || (db == dbMSSQL && U->HasReturnsTable())) {
        U->CreateDependDef();
      } else if (db != dbMSSQL) {
        // The stub statement comes before this object's own statement; U is then marked created
        // and flagged with SetRestoreBody(true), so it is not created again through another path.
        AddStatement(U->EmptyDef(), stProcedure, U->ObjName(), dboProcedure, odbEmptyCreate, "");
        U->SetRestoreBody(true);
        U->SetObjCreated(true);
      }
      L.Active = false;
    }
  }
  // 6. a view
  if (stillMissing() && U->Is(TDbObjClass::Viw)) {
    // A view never cascades into a view of its own name, but the link is cleared either way.
    if (!(Is(TDbObjClass::Viw) && fObjName == U->ObjName()))
      U->CreateDependDef();
    L.Active = false;
  }
}

void TDbObj::DoAfterCreate() { SetObjCreated(true); }

void TDbObj::MarkFieldsNotCreated() {
  // Called before a table or view is dropped: its columns read as not created, so a later
  // DropDependDef on a column returns early without emitting a second drop statement.
  for (TDbObj *field : GetFieldObjs())
    field->SetObjCreated(false);
}

void TDbObj::DropDependDef() {
  // Only created objects are dropped, and fDropping ends any cycle that leads back here during
  // this object's own drop.
  if (!GetObjCreated() || fDropping)
    return;
  // A table or sequence the master still has is kept. The master is asked by bare name.
  if (TCustomObjs *master = fObjs ? fObjs->ObjsMaster() : nullptr) {
    if (fObjType == dboTable && master->Tbl.Contains(fObjName))
      return;
    if (fObjType == dboGenerator && master->Gnr.Contains(fObjName))
      return;
  }
  fDropping = true;
  struct TReset {
    bool &flag;
    ~TReset() { flag = false; }
  } reset{fDropping};

  DoBeforeDrop();
  // The flag is read again after DoBeforeDrop, so only an object still created after its
  // dependants have been handled gets a drop statement.
  if (GetObjCreated()) {
    if (Is(TDbObjClass::Tbl) || Is(TDbObjClass::Viw))
      MarkFieldsNotCreated();
    // An unnamed constraint is dropped under its system name.
    const std::string name =
        Is(TDbObjClass::Ctr) && fObjName.empty() ? SysName.str() : fObjName;
    const std::string owner = Is(TDbObjClass::Fld) ? GetOwnName() : std::string();
    AddStatement(DropDef(), stStatement, name, fObjType, odbDrop, owner);
    SetObjCreated(false);
  }
  DoAfterDrop();
}

// Each dependant is handled first. A routine then takes the empty body, and its use-of links are
// cleared, because the empty body no longer uses them. It then drops every active, created
// dependant that is not a column.
void TDbObj::DoBeforeDrop() {
  for (size_t i = 0; i < fUseIn.size(); ++i)
    HandleDependant(*fUseIn[i]);

  if (Is(TDbObjClass::Prc)) {
    const std::string empty = EmptyBody();
    if (fBody != empty) {
      fBody = empty;
      for (auto &link : fUseOf)
        link->Active = false;
    }
    for (size_t i = 0; i < fUseIn.size(); ++i) {
      TDependObj &L = *fUseIn[i];
      TDbObj *U = L.Obj;
      if (L.Active && U != nullptr && U->GetObjCreated() && !U->Is(TDbObjClass::Fld)) {
        U->DropDependDef();
        L.Active = false;
      }
    }
  }
}

// Decides, by the kind of dependant U, what must happen to it before this object goes. Each branch
// that acts clears L.Active, so the link is not handled twice.
void TDbObj::HandleDependant(TDependObj &L) {
  TDbObj *U = L.Obj;
  if (Is(TDbObjClass::Fld) && L.ObjName() == GetOwnName())
    L.Active = false; // the column's own table is not dropped for it
  if (U == nullptr)
    return;
  if (U->DropInProgress()) {
    // A cycle: U is being dropped further up the call stack and drops itself once this
    // object is gone; marking it here would lose its statement.
    L.Active = false;
    return;
  }
  // A link to a view stays active only while that view is still created.
  if (U->Is(TDbObjClass::Viw))
    L.Active = U->GetObjCreated();
  if (!L.Active)
    return;

  if (U->Is(TDbObjClass::Prc)) {
    // A routine is emptied rather than dropped.
    if (U->DatabaseType() != dbSybaseASE && U->Body() != U->EmptyBody())
      U->AssignEmptyBody(true);
    L.Active = false;
  } else if (Is(TDbObjClass::Viw) && U->Is(TDbObjClass::Fld) && !U->Body().empty()) {
    U->DropDependDef();
    L.Active = false;
  } else if (U->Is(TDbObjClass::Viw)) {
    U->DropDependDef();
    // The view is marked not created even when DropDependDef returns early without adding a
    // statement.
    U->SetObjCreated(false);
    L.Active = false;
  } else if (U->Is(TDbObjClass::Trg)) {
    const TDatabaseType db = DatabaseType();
    // PostgreSQL and Sybase ASE drop the trigger. Elsewhere the trigger is kept, and an ALTER
    // statement gives it the empty body instead.
    if (db == dbPostgreSQL || db == dbSybaseASE) {
      U->DropDependDef();
    } else if (U->Body() != U->EmptyBody()) {
      U->SetBody(U->EmptyBody());
      AddStatement(U->AlterDef(), stTrigger, U->ObjName(), dboTrigger, odbEmpty, "");
    }
    L.Active = false;
  } else if (U->Is(TDbObjClass::Gnt)) {
    // A grant is only marked not created; no statement is emitted for it here.
    U->SetObjCreated(false);
    L.Active = false;
  } else if (U->Is(TDbObjClass::Pol)) {
    // A policy goes with its own table; anything else it uses needs it gone first.
    if (U->GetOwnObj() == this)
      U->SetObjCreated(false);
    else
      U->DropDependDef();
    L.Active = false;
  }
}

void TDbObj::DoAfterDrop() { SetObjCreated(false); }

std::string TDbObj::CreateDef() const {
  if (TCustomSQLExec *exec = SQLExec())
    exec->SetCurrentSchema(fSchema);
  // An excluded object yields empty text, which Add refuses for non-comment statements, so no
  // statement is recorded for it.
  return CompExclude ? std::string() : Def();
}

std::string TDbObj::DropDef() const {
  // Every drop starts with a comment header that names the object and its class; object types that
  // are not listed get only this header, with no SQL.
  std::string text = "/* Drop: " + fObjName + " (" + ClassName() + ")" + " */" + CRLF;
  const std::string name = QuoteIdent(fObjName);
  switch (fObjType) {
  case dboFunction:
    return text + "DROP EXTERNAL FUNCTION " + name;
  case dboException:
    return text + "DROP EXCEPTION " + name;
  case dboIndex:
    return text + "DROP INDEX " + name;
  case dboDomain:
    return text + "DROP DOMAIN " + name;
  case dboField:
    // A column is dropped through ALTER TABLE on its owning table, with both names quoted.
    return text + "ALTER TABLE " + QuoteIdent(GetOwnName()) + " DROP " + name;
  case dboRule:
    return text + "DROP RULE " + name;
  case dboDefault:
    return text + "DROP DEFAULT " + name;
  default:
    return text;
  }
}

std::string TDbObj::AlterDef() const { return "/* Alter <...> */"; }

std::string TDbObj::SourceDef() const {
  // The extracted source text is preferred when present; otherwise the generated Def is used.
  return fSourceDefinition.empty() ? Def() : fSourceDefinition.str();
}

std::string TDbObj::GenComment(const std::string &aComment) const {
  // Sybase ASA comments are written with a "% " prefix; every other server gets a block comment.
  if (DatabaseType() == dbSybaseASA)
    return "% " + aComment;
  return "/* " + aComment + " */";
}

std::string TDbObj::QuoteIdent(const std::string &Ident) const {
  // An object with no collection returns its name unquoted.
  if (fObjs == nullptr)
    return Ident;
  const TDatabaseType db = fObjs->DatabaseType();
  // Generic OLE DB connections quote by the collection's chosen style; every other database goes
  // through QuoteDBIdent.
  if (db == dbCustomOLEDB) {
    switch (fObjs->IdentQuote()) {
    case iqSingleQuote:
      return "'" + Ident + "'";
    case iqDoubleQuote:
      return "\"" + Ident + "\"";
    case iqBrackQuote:
      return "[" + Ident + "]";
    default:
      return Ident;
    }
  }
  const TIBServerOptions *ib = fObjs->IBServerOptions();
  // When there are no InterBase options, InterBase 6.x and dialect 3 are passed.
  return QuoteDBIdent(Ident, db, ib ? ib->SQLServerVersion : st_InterBase_6x,
                      ib ? ib->SQLDialect : 3);
}

std::string TDbObj::DescriptionKindWord() const {
  // The object word that follows COMMENT ON; an empty result tells DescriptionDef to emit nothing.
  switch (ObjClass()) {
  case TDbObjClass::Dmn:
    return IsPGType() ? "TYPE" : "DOMAIN";
  case TDbObjClass::Tbl:
    return "TABLE";
  case TDbObjClass::Viw:
    return IsMaterializedView() ? "MATERIALIZED VIEW" : "VIEW";
  case TDbObjClass::Ctr:
    return "CONSTRAINT";
  case TDbObjClass::Idx:
    return "INDEX";
  case TDbObjClass::Prc:
    return "FUNCTION";
  case TDbObjClass::Gnr:
    return "SEQUENCE";
  case TDbObjClass::Sch:
    return "SCHEMA";
  case TDbObjClass::Trg:
    return "TRIGGER";
  case TDbObjClass::Ext:
    return "EXTENSION";
  case TDbObjClass::Fld: {
    const TDbObj *owner = GetOwnObj();
    // A column gets the word COLUMN only when its owner is a table or a view.
    return owner != nullptr && (owner->Is(TDbObjClass::Tbl) || owner->Is(TDbObjClass::Viw)) ? "COLUMN"
                                                                                             : "";
  }
  default:
    return {};
  }
}

std::string TDbObj::DescriptionTarget() const {
  // An empty schema adds no prefix; any other schema is quoted and followed by a dot.
  auto schemaPart = [this](const std::string &schema) {
    return schema.empty() ? std::string() : QuoteIdent(schema) + ".";
  };
  const TDbObj *owner = GetOwnObj();
  const std::string ownerSchema = owner ? owner->Schema() : std::string();
  switch (ObjClass()) {
  case TDbObjClass::Fld:
    // For example, column "c" of table "t" in schema "s" gives s.t.c, with each part quoted as
    // needed; the column takes the schema of its owning object.
    return schemaPart(ownerSchema) + QuoteIdent(GetOwnName()) + "." + QuoteIdent(fObjName);
  case TDbObjClass::Ctr:
    return QuoteIdent(fObjName) + " ON " + schemaPart(fSchema) + QuoteIdent(GetTblName());
  case TDbObjClass::Trg:
    return QuoteIdent(fObjName) + " ON " + schemaPart(ownerSchema) + QuoteIdent(GetOwnName());
  case TDbObjClass::Prc:
    // A routine's target also carries ParamDef(true) after its name.
    return schemaPart(fSchema) + QuoteIdent(fObjName) + ParamDef(true);
  default:
    return ObjFullName();
  }
}

std::string TDbObj::DescriptionDef() const {
  // Only PostgreSQL gets comment statements, and only when descriptions are compared and the
  // object is not excluded; for example: COMMENT ON TABLE s.t IS 'text'.
  if (CompExclude || !InSet(CompareObjects(), coDescription))
    return {};
  if (DatabaseType() != dbPostgreSQL)
    return {};
  const std::string kind = DescriptionKindWord();
  if (kind.empty())
    return {};
  return "COMMENT ON " + kind + " " + DescriptionTarget() + " IS " +
         QuoteLiteral(fDescription, dbPostgreSQL);
}

bool TDbObj::UseInActive() const {
  // True when some other object that is still created uses this one through an active link;
  // self-links and null links do not count.
  return std::any_of(fUseIn.begin(), fUseIn.end(), [this](const auto &L) {
    return L->Active && L->Obj != nullptr && L->Obj != this && L->Obj->GetObjCreated();
  });
}

bool TDbObj::UseOfActive() const {
  // True when this object still uses, through an active link, some other object that is not
  // created yet.
  return std::any_of(fUseOf.begin(), fUseOf.end(), [this](const auto &L) {
    return L->Active && L->Obj != nullptr && L->Obj != this && !L->Obj->GetObjCreated();
  });
}

std::string TDbObj::ShortObjName() const {
  const std::string prefix = db_prefix();
  // Strips the collection's db prefix; for example, prefix "a_" turns "a_orders" into "orders",
  // while names without the prefix are kept whole.
  if (!prefix.empty() && fObjName.compare(0, prefix.size(), prefix) == 0)
    return fObjName.substr(prefix.size());
  return fObjName;
}

std::string TDbObj::RefObjName() const {
  TCustomObjs *linked = fObjs ? fObjs->LinkedObjs() : nullptr;
  // Maps the name into the linked collection; for example "a_orders" becomes "b_orders" when the
  // linked prefix is "b_".
  return linked ? linked->db_prefix() + ShortObjName() : ShortObjName();
}

std::string TDbObj::ObjFullName() const {
  switch (DatabaseType()) {
  case dbOracle:
  case dbMSSQL:
  case dbPostgreSQL:
  case dbDB2:
    // Columns are never schema-qualified, even on servers that use schemas.
    if (fSchema.empty() || Is(TDbObjClass::Fld))
      return QuoteIdent(fObjName);
    return QuoteIdent(fSchema) + "." + QuoteIdent(fObjName);
  default:
    return QuoteIdent(fObjName);
  }
}

std::string TDbObj::db_prefix() const { return fObjs ? fObjs->db_prefix() : std::string(); }

// An object with no collection falls back to dbAbstract, AllCmpObjTypes and no executor in these
// accessors.
TDatabaseType TDbObj::DatabaseType() const { return fObjs ? fObjs->DatabaseType() : dbAbstract; }

TCmpObjSetType TDbObj::CompareObjects() const {
  return fObjs ? fObjs->CompareObjects() : AllCmpObjTypes;
}

TCustomSQLExec *TDbObj::SQLExec() const { return fObjs ? fObjs->SQLExec() : nullptr; }

TIBServerOptions *TDbObj::IBserverOptions() const {
  return fObjs ? fObjs->IBServerOptions() : nullptr;
}

TUpdateDescriptionType TDbObj::UpdateDescriptionMode() const {
  // Comments go through system tables only on InterBase, and only by its compare option,
  // which this layer does not carry: its default.
  return DatabaseType() == dbInterBase ? udSysTables : udDescribe;
}

// ---------------------------------------------------------------------------------------
// TDependObj

std::string TDependObj::Caption() const {
  // A field-level link shows its field, and a link marked Computed gets the "(+/-)" prefix;
  // otherwise the target's own caption is used, so Obj must not be null in that case.
  if (!ObjField.empty())
    return ObjName() + " (field: " + ObjField + ")";
  if (Computed)
    return "(+/-) " + ObjName();
  return Obj->Caption();
}

// ---------------------------------------------------------------------------------------
// TDataBaseObj

TDataBaseObj::TDataBaseObj(TCustomObjs *aObjs)
    : TDbObj(aObjs), fConnectionOptions(std::make_unique<TConnectionOptions>()),
      fIBServerOptions(std::make_unique<TIBServerOptions>()) {
  // The type is set after the TDbObj constructor has run, so the object reports itself as a
  // database.
  fObjType = dboDatabase;
}

std::string TDataBaseObj::GetCaption() const {
  // Shows the connection's database name, or "Database" while no name is set.
  return fConnectionOptions->DatabaseName.empty() ? "Database" : fConnectionOptions->DatabaseName;
}

std::string TDataBaseObj::Def() const { return {}; }

// ---------------------------------------------------------------------------------------
// TObjList

TObjList::TObjList(bool aCaseSensitive) : fCaseSensitive(aCaseSensitive) {}

TObjList::~TObjList() = default;

// The ICU sort key makes lookups and iteration follow root collation order, so a case-insensitive
// list treats "Orders" and "ORDERS" as one key. getSortKey returns the length it needs; if the
// 64-byte first guess is too short, the buffer is resized and filled again.
std::string TObjList::SortKey(const std::string &text) const {
  const icu::UnicodeString ustr = icu::UnicodeString::fromUTF8(text);
  const icu::Collator &coll = RootCollator(fCaseSensitive);
  std::string key(64, '\0');
  int32_t len = coll.getSortKey(ustr, reinterpret_cast<uint8_t *>(key.data()),
                                static_cast<int32_t>(key.size()));
  if (len > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<size_t>(len));
    len = coll.getSortKey(ustr, reinterpret_cast<uint8_t *>(key.data()), len);
  }
  key.resize(static_cast<size_t>(len)); // ends in the key's terminating zero byte
  // Texts the collation holds equal (ignorable characters, other normal forms) are still
  // different names: the code units break the tie.
  if (fCaseSensitive)
    key += text;
  return key;
}

void TObjList::BuildIndex() const {
  // The positional view is rebuilt lazily, only after Add, Extract, ReKey, Clear or
  // SetCaseSensitive has marked it invalid.
  if (fIndexValid)
    return;
  fIndex.clear();
  fIndex.reserve(fEntries.size());
  for (const auto &entry : fEntries)
    fIndex.push_back(&entry.second);
  fIndexValid = true;
}

const std::string &TObjList::Strings(int i) const {
  BuildIndex();
  // at() throws std::out_of_range for a bad index; a negative index casts to a huge size_t and
  // fails the same way.
  return fIndex.at(static_cast<size_t>(i))->Key;
}

TDbObj *TObjList::Objects(int i) const {
  BuildIndex();
  return fIndex.at(static_cast<size_t>(i))->Obj.get();
}

TDbObj *TObjList::Find(const std::string &key) const {
  // The key goes through the same sort-key transform as Add, so case-insensitive lists find
  // "ORDERS" when "Orders" was stored.
  auto it = fEntries.find(SortKey(key));
  return it == fEntries.end() ? nullptr : it->second.Obj.get();
}

int TObjList::IndexOf(const std::string &key) const {
  auto it = fEntries.find(SortKey(key));
  if (it == fEntries.end())
    return -1;
  // The position is counted from the start of the entries, so this takes time linear in the list's
  // size, and it matches the order of Strings and Objects.
  return static_cast<int>(std::distance(fEntries.begin(), it));
}

int TObjList::IndexOfObject(const TDbObj *aObj) const {
  int i = 0;
  for (const auto &entry : fEntries) {
    if (entry.second.Obj.get() == aObj)
      return i;
    ++i;
  }
  return -1;
}

// The first object with a given collation key wins. On refusal, aObj is not moved and stays with
// the caller; on success the list owns it and aObj is left empty.
bool TObjList::Add(const std::string &key, std::unique_ptr<TDbObj> &aObj) {
  std::string sortKey = SortKey(key);
  if (fEntries.find(sortKey) != fEntries.end())
    return false;
  fEntries.emplace(std::move(sortKey), TObjListEntry{key, std::move(aObj)});
  fIndexValid = false;
  return true;
}

// Hands ownership back to the caller, or returns null when the object is not in this list.
std::unique_ptr<TDbObj> TObjList::Extract(const TDbObj *aObj) {
  for (auto it = fEntries.begin(); it != fEntries.end(); ++it) {
    if (it->second.Obj.get() == aObj) {
      std::unique_ptr<TDbObj> obj = std::move(it->second.Obj);
      fEntries.erase(it);
      fIndexValid = false;
      return obj;
    }
  }
  return nullptr;
}

void TObjList::Clear() {
  // The list is empty before the first object goes: a destructor that looks something up
  // must not meet a half-cleared list.
  TEntries old;
  old.swap(fEntries);
  fIndex.clear();
  fIndexValid = false;
  old.clear();
}

void TObjList::SetCaseSensitive(bool aValue) {
  if (aValue == fCaseSensitive)
    return;
  fCaseSensitive = aValue;
  // Rebuilds every sort key under the new strength; the lambda returns an empty key, so each entry
  // keeps the display key it had.
  ReKey([](const TDbObj &) { return std::string(); });
}

// keyOf may return an empty string to keep an entry's current key. Every entry is moved into the
// fresh container under a sort key computed from its new key.
void TObjList::ReKey(const std::function<std::string(const TDbObj &)> &keyOf) {
  // Equal keys are kept side by side in their previous order.
  TEntries old;
  old.swap(fEntries);
  for (auto &[sortKey, entry] : old) {
    std::string key = entry.Obj ? keyOf(*entry.Obj) : std::string();
    if (key.empty())
      key = entry.Key;
    entry.Key = key;
    fEntries.emplace(SortKey(key), std::move(entry));
  }
  fIndexValid = false;
}

// ---------------------------------------------------------------------------------------
// TCustomObjs

TCustomObjs::TCustomObjs()
    : fConnectionOptions(std::make_unique<TConnectionOptions>()),
      fIBServerOptions(std::make_unique<TIBServerOptions>()),
      fMSSQLServerOptions(std::make_unique<TMSSQLServerOptions>()),
      fMySQLServerOptions(std::make_unique<TMySQLServerOptions>()),
      fASAServerOptions(std::make_unique<TASAServerOptions>()),
      fASEServerOptions(std::make_unique<TASEServerOptions>()),
      fOracleServerOptions(std::make_unique<TOracleServerOptions>()),
      fPGSQLServerOptions(std::make_unique<TPGSQLServerOptions>()),
      fDB2ServerOptions(std::make_unique<TDB2ServerOptions>()) {
  // A new collection starts with the default credentials; the destructor clears them again.
  fConnectionOptions->UserName = DefaultUserName;
  fConnectionOptions->Password = DefaultPassword;
}

TCustomObjs::~TCustomObjs() {
  // Objects go before the lists do: their links name objects of other lists, and nobody
  // follows them while they are freed.
  for (TObjList *list : AllLists())
    list->Clear();
  // The credentials are cleared after the objects are gone, so no object destructor reads empty
  // values.
  fConnectionOptions->UserName.clear();
  fConnectionOptions->Password.clear();
}

std::vector<TObjList *> TCustomObjs::AllLists() {
  // Every per-kind list, in one place, so that Clear and the destructor empty them all.
  return {&Sch, &Dmn, &Udf, &Trg, &Prc, &Tbl, &Exc, &Gnr, &Idx, &Viw, &Rol, &Gnt, &Ctr, &Prk,
          &Frk, &Unq, &Chk, &Ref, &Cdf, &Rul, &Def, &Pkg, &Pbl, &Opr, &Opc, &Cnv, &Evt, &Ext, &Pol};
}

void TCustomObjs::Clear() {
  MetaData.clear();
  for (TObjList *list : AllLists())
    list->Clear();
  fIBServerOptions->Clear();
  fMSSQLServerOptions->Clear();
  fASAServerOptions->Clear();
  // The statement terminator is reset to ";" along with the lists and options.
  fTermString = ";";
  ExtractFrom = efUnknown;
  CurrentSchema.clear();
  CurrentSchemaPath.clear();
  DBDescription.clear();
  AvailableExtensions.clear();
}

// The base collection extracts nothing; these methods do no work here.
void TCustomObjs::SetSourceDefinition() {}
void TCustomObjs::ExtractMetadata() {}
void TCustomObjs::ExtractMetadata(TStringList &Script) {}

void TCustomObjs::SetDatabaseType(TDatabaseType aValue) {
  fDatabaseType = aValue;
  // Sybase ASA, MSSQL and Sybase ASE compare names case-insensitively, and every other server
  // case-sensitively. Each listed list rekeys only if its setting actually changes; lists not
  // named here keep their setting.
  const bool caseSensitive =
      !(aValue == dbSybaseASA || aValue == dbMSSQL || aValue == dbSybaseASE);
  for (TObjList *list : {&Dmn, &Udf, &Trg, &Prc, &Tbl, &Exc, &Gnr, &Idx, &Ctr, &Prk, &Frk, &Unq,
                         &Chk, &Ref, &Cdf, &Viw, &Rol, &Gnt, &Rul, &Def, &Pkg, &Pbl})
    list->SetCaseSensitive(caseSensitive);
}

TCustomObjs *TCustomObjs::ObjsMaster() const {
  // With the master role this returns the collection itself; otherwise it returns the linked
  // collection, which may be null.
  return fCompareRole == crMasterRole ? const_cast<TCustomObjs *>(this) : fLinkedObjs;
}

TCustomObjs *TCustomObjs::ObjsTarget() const {
  return fCompareRole == crTargetRole ? const_cast<TCustomObjs *>(this) : fLinkedObjs;
}

std::string TCustomObjs::db_prefix() const {
  return fDBStructure ? fDBStructure->db_prefix() : std::string();
}

bool TCustomObjs::CanAddObj(TDbObj *aObj) {
  bool accept = true;
  // The attached extractor's name filter decides first; the OnAccept_Obj handler, when set, can
  // then override that decision.
  if (fDBStructure != nullptr && fDBStructure->Extractor() != nullptr)
    accept = fDBStructure->Extractor()->AcceptObj(aObj->ObjName(), aObj->ObjType());
  if (fOnAccept_Obj)
    fOnAccept_Obj(this, aObj, accept);
  return accept;
}

TObjList *TCustomObjs::ListFor(const TDbObj &aObj) {
  switch (aObj.ObjClass()) {
  case TDbObjClass::Udf: return &Udf;
  case TDbObjClass::Dmn: return &Dmn;
  case TDbObjClass::Tbl: return &Tbl;
  case TDbObjClass::Viw: return &Viw;
  case TDbObjClass::Prc: return &Prc;
  case TDbObjClass::Trg: return &Trg;
  case TDbObjClass::Idx: return &Idx;
  case TDbObjClass::Gnr: return &Gnr;
  case TDbObjClass::Ctr: return &Ctr;
  case TDbObjClass::Exc: return &Exc;
  case TDbObjClass::Gnt: return &Gnt;
  case TDbObjClass::Def: return &Def;
  case TDbObjClass::Rul: return &Rul;
  case TDbObjClass::Pkg: return &Pkg;
  case TDbObjClass::Rol: return &Rol;
  case TDbObjClass::Pbl: return &Pbl;
  case TDbObjClass::Sch: return &Sch;
  case TDbObjClass::Opr: return &Opr;
  case TDbObjClass::Opc: return &Opc;
  case TDbObjClass::Cnv: return &Cnv;
  case TDbObjClass::Evt: return &Evt;
  case TDbObjClass::Ext: return &Ext;
  case TDbObjClass::Pol: return &Pol;
  default: return nullptr;
  }
}

// Ownership rules: on success the list owns the object and the returned pointer stays valid. On
// refusal null is returned, and the object is freed only when FreeNotAdded is set; otherwise it
// stays in aObj.
TDbObj *TCustomObjs::AddObj(std::unique_ptr<TDbObj> &aObj, bool FreeNotAdded) {
  if (!aObj)
    return nullptr;
  auto refuse = [&]() -> TDbObj * {
    if (FreeNotAdded)
      aObj.reset();
    return nullptr;
  };
  if (!CanAddObj(aObj.get()))
    return refuse();
  TObjList *list = ListFor(*aObj);
  if (list == nullptr) {
    // Objects of a class with no list are reported through the extractor when one is attached, and
    // are then refused.
    if (fDBStructure != nullptr && fDBStructure->Extractor() != nullptr)
      fDBStructure->Extractor()->DoErrorMessage("Unknown DbObject to add (" + aObj->ClassName() + ")");
    return refuse();
  }
  TDbObj *obj = aObj.get();
  // obj was taken before Add, because Add moves the pointer out of aObj.
  if (!list->Add(obj->ObjKeyDef(), aObj))
    return refuse(); // the first object with a key wins
  return obj;
}

// A grant with the same object, user and option as an existing one is merged into it. When both
// are table-level, their privileges are combined with +. When both are column-level with equal
// privileges, their column lists are united without duplicates. A merged grant returns null and
// stays in gntData with the caller.
TDbObj *TCustomObjs::AddGrant(std::unique_ptr<TDbObj> &gntData) {
  if (!gntData)
    return nullptr;
  if (TGrantFields *added = gntData->GetGrantFields()) {
    for (TDbObj *existing : Gnt) {
      TGrantFields *old = existing->GetGrantFields();
      if (old == nullptr || old->GntObjName != added->GntObjName || old->User != added->User ||
          old->Option != added->Option)
        continue;
      if (old->Flds.empty() && added->Flds.empty()) {
        old->Privilege = old->Privilege + added->Privilege;
        return nullptr;
      }
      if (old->Privilege == added->Privilege && !old->Flds.empty() && !added->Flds.empty()) {
        for (const std::string &field : added->Flds)
          if (std::find(old->Flds.begin(), old->Flds.end(), field) == old->Flds.end())
            old->Flds.push_back(field);
        return nullptr;
      }
    }
  }
  TDbObj *grant = gntData.get();
  // A grant with no merge partner is added under its ObjKeyDef.
  if (!Gnt.Add(grant->ObjKeyDef(), gntData))
    return nullptr; // an equal key is listed already: the grant stays with the caller
  return grant;
}

void TCustomObjs::SortGrants() {
  // Recomputes each grant's key from ObjKeyDef and reorders the list to match.
  Gnt.ReKey([](const TDbObj &grant) { return grant.ObjKeyDef(); });
}

void TCustomObjs::AddDependPair(TDbObj *d1Obj, TDbObj *d2Obj, int aPosX, int aPosY) {
  // Every dependency is stored on both sides: d1 uses d2, and d2 is used in d1, with both links
  // carrying the same position.
  auto makeLink = [&](TDbObj *to) {
    auto link = std::make_unique<TDependObj>(to);
    link->PosX = aPosX;
    link->PosY = aPosY;
    return link;
  };
  d1Obj->UseOf().push_back(makeLink(d2Obj));
  d2Obj->UseIn().push_back(makeLink(d1Obj));
}

// Field names are resolved first. If d2 is a table or view that has the column, the link goes to
// that column. If d1 is a table using a constraint or domain, the table is linked first and then
// its named column becomes d1. Fields of routines are ignored. A link with the same target and
// field is never added twice.
void TCustomObjs::LinkDepend(TDbObj *d1Obj, TDbObj *d2Obj, const std::string &FldName, int aPosX,
                             int aPosY) {
  if (d1Obj == nullptr || d2Obj == nullptr)
    return;
  std::string field = FldName;
  if (!field.empty()) {
    if (d2Obj->Is(TDbObjClass::Tbl) || d2Obj->Is(TDbObjClass::Viw)) {
      if (TDbObj *column = d2Obj->FindFieldObj(field)) {
        d2Obj = column;
        field.clear();
      }
    } else if (d1Obj->Is(TDbObjClass::Tbl) &&
               (d2Obj->Is(TDbObjClass::Ctr) || d2Obj->Is(TDbObjClass::Dmn))) {
      // This recursive call, with an empty field, links the table itself before its column is
      // linked.
      LinkDepend(d1Obj, d2Obj, "", aPosX, aPosY);
      if (TDbObj *column = d1Obj->FindFieldObj(field)) {
        d1Obj = column;
        field.clear();
      }
    } else if (d2Obj->Is(TDbObjClass::Prc)) {
      field.clear();
    }
  }
  for (const auto &link : d1Obj->UseOf())
    if (link->Obj == d2Obj && link->ObjField == field)
      return;
  if (field.empty()) {
    AddDependPair(d1Obj, d2Obj, aPosX, aPosY);
    return;
  }
  // A field the object does not have: one more look, then no link.
  if (d2Obj->Is(TDbObjClass::Tbl) || d2Obj->Is(TDbObjClass::Viw))
    if (TDbObj *column = d2Obj->FindFieldObj(field))
      LinkDepend(d1Obj, column, "", aPosX, aPosY);
}

void TCustomObjs::LinkCatalogDepend(TDbObj *d1Obj, TDbObj *d2Obj) {
  // Null pairs and self-links are ignored.
  if (d1Obj == nullptr || d2Obj == nullptr || d1Obj == d2Obj)
    return;
  LinkDepend(d1Obj, d2Obj, "", 0, 0);
  // Both directions are flagged as Catalog, including a link that already existed before this
  // call.
  for (auto &link : d1Obj->UseOf())
    if (link->Obj == d2Obj && link->ObjField.empty())
      link->Catalog = true;
  for (auto &link : d2Obj->UseIn())
    if (link->Obj == d1Obj && link->ObjField.empty())
      link->Catalog = true;
}

namespace {

void UnlinkFrom(TDependList &links, const TDbObj *aObj) {
  // Walking backwards means erasing an element does not shift any element that has not been
  // visited yet.
  for (size_t i = links.size(); i-- > 0;)
    if (links[i]->Obj == aObj)
      links.erase(links.begin() + static_cast<std::ptrdiff_t>(i));
}

void UnlinkObj(TDbObj &obj, const TDbObj *aObj) {
  UnlinkFrom(obj.UseOf(), aObj);
  UnlinkFrom(obj.UseIn(), aObj);
}

} // namespace

void TCustomObjs::RemoveDepend(TDbObj *aObj) {
  // Removes every link to aObj from the objects of these kinds, and from the columns of tables, so
  // that nothing in these lists points at aObj once it is freed.
  for (TObjList *list : {&Dmn, &Udf, &Viw, &Tbl, &Prc, &Trg, &Ctr, &Exc, &Gnr, &Idx}) {
    for (TDbObj *obj : *list) {
      UnlinkObj(*obj, aObj);
      if (list == &Tbl)
        for (TDbObj *column : obj->GetFieldObjs())
          UnlinkObj(*column, aObj);
    }
  }
}

void TCustomObjs::DoLogNextLine(const std::string &aText) {
  // The first handler found wins: the collection's own, then the extractor's, then the executor's;
  // with none set, the line is dropped.
  if (fOnLogNextLine) {
    fOnLogNextLine(this, aText);
    return;
  }
  TCustomExtract *extractor = fDBStructure ? fDBStructure->Extractor() : nullptr;
  if (extractor != nullptr && extractor->OnLogNextLine()) {
    extractor->OnLogNextLine()(this, aText);
    return;
  }
  if (fSQLExec != nullptr && fSQLExec->OnLogNextLine())
    fSQLExec->OnLogNextLine()(this, aText);
}

// ---------------------------------------------------------------------------------------
// TStatement

std::string TStatement::Caption() const {
  std::string caption;
  // A column statement reads "table (column): alter"; any other statement reads its name followed
  // by the operation suffix.
  if (ObjType == dboField)
    caption = OwnName + " (" + ObjName + ")" + ": alter";
  else
    caption = ObjName + DbOperationCaptionSuffix(Operation);
  // An unnamed statement falls back to the first line of its text.
  if (caption.empty() && !Text.empty())
    caption = Text.front();
  return caption;
}

std::string TStatement::TextString() const { return JoinLines(Text); }

// ---------------------------------------------------------------------------------------
// TCustomDBStructure

TCustomDBStructure::~TCustomDBStructure() {
  // The extractor's acceptance handler names this structure's collection.
  if (fObjs)
    fObjs->SetOnAccept_Obj(nullptr);
}

void TCustomDBStructure::Clear() {
  // Empties the collection and also forgets the structure's db prefix.
  if (fObjs)
    fObjs->Clear();
  fdb_prefix.clear();
}

TDatabaseType TCustomDBStructure::DatabaseType() const {
  return fObjs ? fObjs->DatabaseType() : dbAbstract;
}

void TCustomDBStructure::SetDatabaseType(TDatabaseType aValue) {
  if (fObjs)
    fObjs->SetDatabaseType(aValue);
}

void TCustomDBStructure::Notification(TComponent *aComponent, TOperation Operation) {
  // When the extractor is freed, the structure forgets it and also removes the acceptance handler,
  // because that handler calls into the extractor.
  if (Operation == opRemove && aComponent == fExtractor) {
    fExtractor = nullptr;
    if (fObjs)
      fObjs->SetOnAccept_Obj(nullptr);
  }
  TComponent::Notification(aComponent, Operation);
}

// ---------------------------------------------------------------------------------------
// TCustomExtract

TCustomExtract::TCustomExtract(TComponent *aOwner)
    : TComponent(aOwner), fMsgMngr(std::make_unique<TMsgManager>()) {}

TCustomExtract::~TCustomExtract() { DetachStructure(); }

void TCustomExtract::SetOnProgressUpdate(TProgressUpdateEvent aValue) {
  fOnProgressUpdate = std::move(aValue);
}
void TCustomExtract::SetOnErrorMessage(TErrorMessageEvent aValue) {
  fOnErrorMessage = std::move(aValue);
}
void TCustomExtract::SetOnLogNextLine(TLogNextLineEvent aValue) {
  fOnLogNextLine = std::move(aValue);
}

void TCustomExtract::DetachStructure() {
  // The structure's back pointer is cleared only while it still names this extractor, so an
  // extractor attached later is not disconnected.
  if (fStructure == nullptr)
    return;
  if (fStructure->fExtractor == this) {
    fStructure->fExtractor = nullptr;
    if (fStructure->Objs())
      fStructure->Objs()->SetOnAccept_Obj(nullptr);
  }
  // The structure is no longer watched, so no late opRemove arrives for it.
  RemoveFreeNotification(fStructure);
  fStructure = nullptr;
}

void TCustomExtract::SetDBStructure(TCustomDBStructure *aValue) {
  if (aValue == fStructure)
    return;
  DetachStructure();
  fStructure = aValue;
  if (aValue == nullptr)
    return;
  // Registers for the structure's removal, so Notification can clear fStructure if the structure
  // is freed first.
  FreeNotification(aValue);
  aValue->fExtractor = this;
  if (aValue->Objs())
    aValue->Objs()->SetOnAccept_Obj(
        [this](TObject *Sender, TDbObj *aObj, bool &Accept) { AcceptDbObj(Sender, aObj, Accept); });
}

void TCustomExtract::Notification(TComponent *aComponent, TOperation Operation) {
  if (Operation == opRemove && aComponent == fStructure)
    fStructure = nullptr;
  TComponent::Notification(aComponent, Operation);
}

void TCustomExtract::DoProgressUpdate(int Value, int MaxValue) {
  if (fOnProgressUpdate)
    fOnProgressUpdate(this, Value, MaxValue);
}

void TCustomExtract::DoProgressUpdateEx(bool Detailed, const std::string &aText, int Value,
                                        int MaxValue) {
  if (fOnProgressUpdateEx)
    fOnProgressUpdateEx(this, Detailed, aText, Value, MaxValue);
}

void TCustomExtract::DoDebugMessage(const std::string &aText) {
  if (fOnDebugMessage)
    fOnDebugMessage(this, aText);
}

void TCustomExtract::DoErrorMessage(const std::string &ErrMsg) {
  // Each error goes to the handler, or else to a message box, and is always stored in the message
  // manager.
  if (fOnErrorMessage)
    fOnErrorMessage(this, ErrMsg);
  else
    ShowMessageBox(ErrMsg);
  fMsgMngr->AddMsg(ErrMsg, mt_Err, nullptr);
}

bool TCustomExtract::ExtractDatabase() {
  // The base extractor clears old messages and reports that nothing was extracted.
  fMsgMngr->Clear();
  return false;
}

// A pattern needs exactly one wildcard, written * or %, at its start or end. For example "ORD*"
// matches "ORDERS" and "*_LOG" matches "APP_LOG". A wildcard in the middle, no wildcard, or a lone
// "%" match nothing. The comparison is a case-sensitive byte compare.
bool TCustomExtract::MatchObjName(const std::string &pattern, const std::string &aName) {
  std::string p = pattern;
  std::replace(p.begin(), p.end(), '*', '%');
  if (std::count(p.begin(), p.end(), '%') != 1 || p.size() < 2)
    return false;
  if (p.back() == '%') {
    const std::string head = p.substr(0, p.size() - 1);
    // A name shorter than head compares unequal, so "OR" does not match "ORD%".
    return aName.compare(0, head.size(), head) == 0;
  }
  if (p.front() == '%') {
    const std::string tail = p.substr(1);
    // The size check comes first, so the offset used for the suffix compare never underflows.
    return aName.size() >= tail.size() &&
           aName.compare(aName.size() - tail.size(), tail.size(), tail) == 0;
  }
  return false;
}

bool TCustomExtract::AcceptObj(const std::string &aObjName, TDbObject aObjType) {
  auto matches = [&aObjName](const TStringList &patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&aObjName](const std::string &p) { return MatchObjName(p, aObjName); });
  };
  // An exclusion wins over any inclusion, and an empty include list includes every name.
  const bool excluded = !fExclObjsNames.empty() && matches(fExclObjsNames);
  const bool included = fInclObjsNames.empty() || matches(fInclObjsNames);
  bool accept = !excluded && included;
  // With a db prefix set, objects of these kinds must also start with that prefix; this step can
  // only reject, never accept.
  if (accept && fStructure != nullptr && !fStructure->db_prefix().empty()) {
    switch (aObjType) {
    case dboTable:
    case dboProcedure:
    case dboFunction:
    case dboException:
    case dboDomain:
    case dboView:
    case dboGenerator:
    case dboEvent: {
      const std::string &prefix = fStructure->db_prefix();
      accept = aObjName.compare(0, prefix.size(), prefix) == 0;
      break;
    }
    default:
      break;
    }
  }
  // The handler gets the last word and may flip accept either way.
  if (fOnAcceptObj)
    fOnAcceptObj(this, aObjName, aObjType, accept);
  return accept;
}

void TCustomExtract::AcceptDbObj(TObject *Sender, TDbObj *aObj, bool &Accept) {
  // A per-object handler replaces the name filter entirely; Accept is set to true before it is
  // asked.
  if (fOnAccept_Obj) {
    Accept = true;
    fOnAccept_Obj(this, aObj, Accept);
    return;
  }
  if (aObj == nullptr)
    return;
  TDbObject kind;
  std::string name = aObj->ObjName();
  switch (aObj->ObjClass()) {
  case TDbObjClass::Dmn: kind = dboDomain; break;
  case TDbObjClass::Udf: kind = dboFunction; break;
  case TDbObjClass::Gnr: kind = dboGenerator; break;
  case TDbObjClass::Tbl: kind = dboTable; break;
  case TDbObjClass::Viw: kind = dboView; break;
  case TDbObjClass::Trg: kind = dboTrigger; break;
  case TDbObjClass::Prc: kind = dboProcedure; break;
  case TDbObjClass::Exc: kind = dboException; break;
  case TDbObjClass::Def: kind = dboDefault; break;
  case TDbObjClass::Rul: kind = dboRule; break;
  case TDbObjClass::Pkg: kind = dboPackage; break;
  case TDbObjClass::Rol: kind = dboRole; break;
  case TDbObjClass::Pbl: kind = dboPublication; break;
  case TDbObjClass::Sch: kind = dboSchema; break;
  case TDbObjClass::Opr: kind = dboOperator; break;
  case TDbObjClass::Opc: kind = dboOperatorClass; break;
  case TDbObjClass::Cnv: kind = dboConversion; break;
  case TDbObjClass::Evt: kind = dboEvent; break;
  case TDbObjClass::Ext: kind = dboExtension; break;
  // Indexes and constraints are filtered as tables, by the name of the table they belong to.
  case TDbObjClass::Idx:
  case TDbObjClass::Ctr:
    kind = dboTable;
    name = aObj->GetTblName();
    break;
  default:
    // Classes that are not listed are always accepted.
    Accept = true;
    return;
  }
  Accept = AcceptObj(name, kind);
}

TDbObj *TCustomExtract::AddObj(std::unique_ptr<TDbObj> aObj) {
  // The object is filtered here by name and then again inside the collection through CanAddObj;
  // because aObj is taken by value, it is freed on every early return.
  if (!aObj || !AcceptObj(aObj->ObjName(), aObj->ObjType()))
    return nullptr;
  if (fStructure == nullptr || fStructure->Objs() == nullptr)
    return nullptr;
  // FreeNotAdded is set, so an object the collection refuses is freed as well.
  return fStructure->Objs()->AddObj(aObj, true);
}

namespace {

std::string TrimBlanks(const std::string &text) {
  const char *blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos)
    return {};
  const size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// Only blanks at the two ends of the whole text are removed, that is empty lines at the edges and
// the outer spaces of the first and last lines; the lines between are kept as they are.
TStringList TrimmedCopy(const TStringList &list) { return SplitLines(TrimBlanks(JoinLines(list))); }

} // namespace

void TCustomExtract::SetIncludeObjsNames(const TStringList &aValue) {
  fInclObjsNames = TrimmedCopy(aValue);
}

void TCustomExtract::SetExcludeObjsNames(const TStringList &aValue) {
  fExclObjsNames = TrimmedCopy(aValue);
}

// ---------------------------------------------------------------------------------------
// TCustomSQLExec

TCustomSQLExec::TCustomSQLExec(TComponent *aOwner)
    : TComponent(aOwner), fMsgMngr(std::make_unique<TMsgManager>()) {}

TCustomSQLExec::~TCustomSQLExec() { StatSeq.clear(); }

void TCustomSQLExec::DoLogNextLine(const std::string &aText) {
  if (fOnLogNextLine)
    fOnLogNextLine(this, aText);
}

void TCustomSQLExec::DoProgressUpdate(int Value, int MaxValue) {
  if (fOnProgressUpdate)
    fOnProgressUpdate(this, Value, MaxValue);
}

void TCustomSQLExec::DoErrorMessage(const std::string &aText) {
  if (fOnErrorMessage)
    fOnErrorMessage(this, aText);
  else
    ShowMessageBox(aText);
  // Errors are counted here; ExecuteScript resets the count to zero.
  ++fErrors;
}

void TCustomSQLExec::DoStatementAdd(TStatement *st, bool &Accept) {
  if (fOnStatementAdd)
    fOnStatementAdd(st, Accept);
}

void TCustomSQLExec::DoBeforeStatementExecute(int index) {
  if (fOnBeforeStatementExecute)
    fOnBeforeStatementExecute(this, index);
}

void TCustomSQLExec::DoAfterStatementExecute(int index) {
  if (fOnAfterStatementExecute)
    fOnAfterStatementExecute(this, index);
}

// The handler may supply its own statement object; otherwise a plain TStatement owned by this
// executor is created.
std::unique_ptr<TStatement> TCustomSQLExec::NewStatement() {
  std::unique_ptr<TStatement> statement;
  if (fOnStatementCreate)
    fOnStatementCreate(this, statement);
  if (!statement)
    statement = std::make_unique<TStatement>(this);
  return statement;
}

TStatement *TCustomSQLExec::Add(const std::string &aText, TStatType aTyp,
                                const std::string &aObjName, TDbObject aObjType,
                                TDbOperation aOperation, const std::string &aOwnName,
                                const std::string &aTerm) {
  // Empty text is refused unless the statement is a comment, so objects with no definition add no
  // statement.
  if (aText.empty() && aTyp != stComment)
    return nullptr;
  std::unique_ptr<TStatement> st = NewStatement();
  st->Text = SplitScriptLines(aText);
  st->Typ = aTyp;
  st->ObjName = aObjName;
  st->OwnName = aOwnName;
  st->ObjType = aObjType;
  st->Operation = aOperation;
  // A statement that has no schema of its own takes the executor's current schema, which
  // CreateDependDef sets before adding statements.
  if (st->Shema.empty())
    st->Shema = fCurrentSchema;
  st->Len = static_cast<std::int32_t>(st->Text.size());
  // The terminator is the explicit one when given, else the server's terminator; comments get
  // neither.
  if (!aTerm.empty())
    st->Term = aTerm;
  else if (aTyp != stComment)
    st->Term = StatementTerminator(fDatabaseType);
  bool accept = true;
  DoStatementAdd(st.get(), accept);
  if (!accept)
    return nullptr;
  // The line counter advances by the statement's lines plus one; for example, a 3-line statement
  // advances it by 4.
  Line += st->Len + 1;
  // Adding any statement of an update type marks the script as one that changes the database.
  if (InSet(UpdateStatTypes, aTyp))
    fIsUpdate = true;
  StatSeq.push_back(std::move(st));
  return StatSeq.back().get();
}

TStatement *TCustomSQLExec::AddDescription(TDbObj *dbObj) {
  if (dbObj == nullptr)
    return nullptr;
  std::string owner;
  // Columns and parameters name their owner only when that owner is a table, view or routine.
  if (dbObj->ObjType() == dboField || dbObj->ObjType() == dboParam) {
    const TDbObj *ownerObj = dbObj->GetOwnObj();
    if (!dbObj->GetOwnName().empty() && ownerObj != nullptr &&
        (ownerObj->Is(TDbObjClass::Tbl) || ownerObj->Is(TDbObjClass::Viw) ||
         ownerObj->Is(TDbObjClass::Prc)))
      owner = dbObj->GetOwnName();
  }
  // When DescriptionDef is empty, for example on servers other than PostgreSQL, Add refuses the
  // text and this returns null.
  TStatement *st = Add(dbObj->DescriptionDef(), stDescription, dbObj->ObjName(), dbObj->ObjType(),
                       odbDescription, owner, "");
  if (st != nullptr) {
    st->Description = dbObj->Description();
    st->Obj = dbObj;
  }
  return st;
}

void TCustomSQLExec::Clear() {
  StatSeq.clear();
  Line = 0;
  fIsUpdate = false;
}

void TCustomSQLExec::Delete(int index) {
  // An out-of-range index is ignored; statements after the deleted one move down by one position.
  if (index < 0 || index >= StatementsCount())
    return;
  StatSeq.erase(StatSeq.begin() + index);
}

bool TCustomSQLExec::ExecuteScript() {
  // The base executor runs nothing; it only resets the error count and reports success.
  fErrors = 0;
  return true;
}

int TCustomSQLExec::IndexOf(const TStatement *st) const {
  for (size_t i = 0; i < StatSeq.size(); ++i)
    if (StatSeq[i].get() == st)
      return static_cast<int>(i);
  return -1;
}

void TCustomSQLExec::SelectAll(bool aSelect) {
  for (auto &st : StatSeq)
    st->Select = aSelect;
}

void TCustomSQLExec::DoMsgErr(const std::string &aText, TObject *aObj) {
  DoErrorMessage(aText);
  fMsgMngr->AddMsg(aText, mt_Err, aObj);
}

void TCustomSQLExec::DoMsgWrn(const std::string &aText, TObject *aObj) {
  DoLogNextLine("Warning: " + aText);
  fMsgMngr->AddMsg(aText, mt_Wrn, aObj);
}

TStatement *TCustomSQLExec::GetStatement(int ix) const {
  if (ix < 0 || ix >= StatementsCount())
    return nullptr;
  return StatSeq[static_cast<size_t>(ix)].get();
}

void TCustomSQLExec::SetStatement(int ix, std::unique_ptr<TStatement> aStatement) {
  // An out-of-range index is ignored; otherwise the old statement is freed and replaced.
  if (ix < 0 || ix >= StatementsCount())
    return;
  StatSeq[static_cast<size_t>(ix)] = std::move(aStatement);
}

void TCustomSQLExec::LoadFromFile(const std::string &aFileName) {
  // The load handler replaces file reading: the file name is recorded, and the list it fills is
  // loaded as it is.
  if (fOnLoadScript) {
    fScriptFileName = aFileName;
    TStringList script;
    bool loaded = false;
    fOnLoadScript(this, aFileName, script, loaded);
    LoadScript(script);
    return;
  }
  fScriptFileName.clear();
  std::error_code ec;
  // u8path reads the name as UTF-8, and the error_code overload reports failure instead of
  // throwing.
  if (!std::filesystem::is_regular_file(std::filesystem::u8path(aFileName), ec)) {
    DoErrorMessage("File not found: " + aFileName);
    return;
  }
  // The file is opened in binary mode, so the line breaks reach SplitLines unchanged.
  std::ifstream in(std::filesystem::u8path(aFileName), std::ios::binary);
  if (!in) {
    DoErrorMessage("File not found: " + aFileName);
    return;
  }
  fScriptFileName = aFileName;
  LoadFromStream(&in);
}

namespace {

// Bytes in the named ICU charset to UTF-8.
std::string ToUTF8(const std::string &bytes, const char *charset) {
  const icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), charset);
  std::string result;
  text.toUTF8String(result);
  return result;
}

bool IsValidUTF8(const std::string &bytes) {
  UErrorCode status = U_ZERO_ERROR;
  // If no UTF-8 converter can be opened, the bytes are treated as valid UTF-8.
  UConverter *conv = ucnv_open("UTF-8", &status);
  if (U_FAILURE(status))
    return true;
  // The STOP callback makes the first invalid byte sequence fail the conversion instead of
  // substituting for it.
  ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // UTF-8 never yields more UTF-16 units than bytes, so bytes.size() + 1 units always leave room.
  std::vector<UChar> target(bytes.size() + 1);
  ucnv_toUChars(conv, target.data(), static_cast<int32_t>(target.size()), bytes.data(),
                static_cast<int32_t>(bytes.size()), &status);
  ucnv_close(conv);
  // The not-terminated warning only means the output filled the buffer exactly, so the input still
  // counts as valid.
  return U_SUCCESS(status) || status == U_STRING_NOT_TERMINATED_WARNING;
}

// A script file's text as UTF-8: a byte-order mark decides, else UTF-8 when the bytes are
// valid UTF-8, else the Windows ANSI code page such files were written in.
std::string DecodeScriptBytes(const std::string &bytes) {
  auto startsWith = [&bytes](std::initializer_list<unsigned char> bom) {
    return bytes.size() >= bom.size() &&
           std::equal(bom.begin(), bom.end(), bytes.begin(),
                      [](unsigned char b, char c) { return b == static_cast<unsigned char>(c); });
  };
  // A UTF-8 byte-order mark is only stripped, because the bytes after it are already UTF-8.
  if (startsWith({0xEF, 0xBB, 0xBF}))
    return bytes.substr(3);
  if (startsWith({0xFF, 0xFE}))
    return ToUTF8(bytes.substr(2), "UTF-16LE");
  if (startsWith({0xFE, 0xFF}))
    return ToUTF8(bytes.substr(2), "UTF-16BE");
  if (IsValidUTF8(bytes))
    return bytes;
  return ToUTF8(bytes, "windows-1252");
}

} // namespace

void TCustomSQLExec::LoadFromStream(std::istream *aStream) {
  // The whole stream is read and decoded, then split on any break style; a null stream loads an
  // empty script.
  TStringList script;
  if (aStream != nullptr) {
    const std::string bytes((std::istreambuf_iterator<char>(*aStream)),
                            std::istreambuf_iterator<char>());
    script = SplitLines(DecodeScriptBytes(bytes));
  }
  LoadScript(script);
}

// ---------------------------------------------------------------------------------------
// TCustomKorrin

TCustomKorrin::TCustomKorrin(TComponent *aOwner)
    : TComponent(aOwner) {}

TCustomKorrin::~TCustomKorrin() {
  // The collections must not keep naming each other through this comparer's wiring.
  SetDBStructureMaster(nullptr);
  // Each setter unlinks the two collections and stops watching the structure.
  SetDBStructureTarget(nullptr);
}

void TCustomKorrin::ExtractAndCompareDatabases() {
  // The comparison runs only when the extraction reports success.
  if (ExtractDatabases())
    CompareDatabases();
}

void TCustomKorrin::DoLogNextLine(const std::string &LogLine) {
  if (fOnLogNextLine)
    fOnLogNextLine(this, LogLine);
}

void TCustomKorrin::DoErrorMessage(const std::string &aText) {
  if (fOnErrorMessage)
    fOnErrorMessage(this, aText);
  else
    ShowMessageBox(aText);
}

std::string TCustomKorrin::QuoteIdent(const std::string &Ident) const {
  return QuoteDBIdent(Ident, fDatabaseType, fIBServerOptions->SQLServerVersion,
                      fIBServerOptions->SQLDialect);
}

TCustomSQLExec *TCustomKorrin::ActiveSQLExec() const {
  // An external executor is preferred; otherwise the internal one owned by this comparer is used,
  // which may be null.
  return fSQLExec ? fSQLExec : fInternalSQLExec.get();
}

void TCustomKorrin::SetShowFullLog(bool aValue) {
  fShowFullLog = aValue;
  // The setting is passed on to the extractor of each attached structure, and SetStructure passes
  // it to extractors attached later.
  for (TCustomDBStructure *structure : {fDBMaster, fDBTarget})
    if (structure != nullptr && structure->Extractor() != nullptr)
      structure->Extractor()->SetShowFullLog(aValue);
}

void TCustomKorrin::SetSQLExec(TCustomSQLExec *aValue) {
  if (aValue == fSQLExec)
    return;
  // Only an external executor was registered for free notification, so only an external one is
  // unregistered.
  if (fSQLExec != nullptr && fSQLExec != fInternalSQLExec.get())
    RemoveFreeNotification(fSQLExec);
  const bool replacingInternal = fSQLExec != nullptr && fSQLExec == fInternalSQLExec.get();
  fSQLExec = aValue;
  // The internal executor is freed once it stops being the active one.
  if (replacingInternal)
    fInternalSQLExec.reset();
  if (aValue != nullptr && aValue != fInternalSQLExec.get())
    FreeNotification(aValue);
}

TCustomObjs *TCustomKorrin::MObjs() const { return fDBMaster ? fDBMaster->Objs() : nullptr; }

TCustomObjs *TCustomKorrin::TObjs() const { return fDBTarget ? fDBTarget->Objs() : nullptr; }

// aSlot is either fDBMaster or fDBTarget, and comparing the slot's address tells the two sides
// apart. The old structure is unlinked in both directions. The new one takes its database type
// from its extractor, gets its role, and is linked when both sides are present.
void TCustomKorrin::SetStructure(TCustomDBStructure *&aSlot, TCustomDBStructure *aValue,
                                 TCompareRoleType aRole) {
  if (aSlot == aValue)
    return;
  if (aSlot != nullptr) {
    if (aSlot->Objs() != nullptr)
      aSlot->Objs()->SetLinkedObjs(nullptr);
    // The other side must not keep naming a collection that leaves the comparison.
    TCustomDBStructure *other = &aSlot == &fDBMaster ? fDBTarget : fDBMaster;
    if (other != nullptr && other->Objs() != nullptr &&
        other->Objs()->LinkedObjs() == aSlot->Objs())
      other->Objs()->SetLinkedObjs(nullptr);
    RemoveFreeNotification(aSlot);
  }
  aSlot = aValue;
  if (aValue == nullptr)
    return;
  FreeNotification(aValue);
  if (TCustomExtract *extractor = aValue->Extractor()) {
    extractor->SetShowFullLog(fShowFullLog);
    // The comparer's database type follows the most recently attached structure's extractor.
    fDatabaseType = extractor->DatabaseType();
  }
  if (aValue->Objs() != nullptr)
    aValue->Objs()->SetCompareRole(aRole);
  LinkStructures();
}

void TCustomKorrin::LinkStructures() {
  // Linking happens only once both sides and both collections exist; each collection then points
  // at the other.
  if (fDBMaster == nullptr || fDBTarget == nullptr)
    return;
  TCustomObjs *master = fDBMaster->Objs();
  TCustomObjs *target = fDBTarget->Objs();
  if (master == nullptr || target == nullptr)
    return;
  master->SetCompareRole(crMasterRole);
  target->SetCompareRole(crTargetRole);
  master->SetLinkedObjs(target);
  target->SetLinkedObjs(master);
}

void TCustomKorrin::SetDBStructureMaster(TCustomDBStructure *aValue) {
  SetStructure(fDBMaster, aValue, crMasterRole);
}

void TCustomKorrin::SetDBStructureTarget(TCustomDBStructure *aValue) {
  SetStructure(fDBTarget, aValue, crTargetRole);
}

void TCustomKorrin::SetExtractorMaster(TCustomExtract *aValue) {
  SetReference(fExtractorMaster, aValue);
}

void TCustomKorrin::SetExtractorTarget(TCustomExtract *aValue) {
  SetReference(fExtractorTarget, aValue);
}

void TCustomKorrin::Notification(TComponent *aComponent, TOperation Operation) {
  // When a structure is freed, the other collection stops naming it, and every pointer to a freed
  // component is cleared.
  if (Operation == opRemove) {
    if (aComponent == fDBMaster) {
      // The surviving collection must not keep naming the one that goes away.
      if (fDBTarget != nullptr && fDBTarget->Objs() != nullptr)
        fDBTarget->Objs()->SetLinkedObjs(nullptr);
      fDBMaster = nullptr;
    }
    if (aComponent == fDBTarget) {
      if (fDBMaster != nullptr && fDBMaster->Objs() != nullptr)
        fDBMaster->Objs()->SetLinkedObjs(nullptr);
      fDBTarget = nullptr;
    }
    if (aComponent == fSQLExec)
      fSQLExec = nullptr;
    if (aComponent == fExtractorMaster)
      fExtractorMaster = nullptr;
    if (aComponent == fExtractorTarget)
      fExtractorTarget = nullptr;
  }
  TComponent::Notification(aComponent, Operation);
}

} // namespace vex
