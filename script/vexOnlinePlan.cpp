#include "script/vexOnlinePlan.h"

#include "schema/vexQuoting.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <set>

namespace vex {

const char *LockClassName(TLockClass lock) {
  switch (lock) {
  case TLockClass::None:
    return "none";
  case TLockClass::ShareUpdateExclusive:
    return "SHARE UPDATE EXCLUSIVE";
  case TLockClass::Share:
    return "SHARE";
  case TLockClass::ShareRowExclusive:
    return "SHARE ROW EXCLUSIVE";
  case TLockClass::AccessExclusive:
    return "ACCESS EXCLUSIVE";
  }
  return "none";
}

int TOnlinePlan::StepCount() const {
  int count = 0;
  for (const TOnlinePhase &phase : Phases)
    count += static_cast<int>(phase.Steps.size());
  return count;
}

// ---------------------------------------------------------------------------------------
// Identifiers

namespace {

bool IsIdentStart(unsigned char c) { return std::isalpha(c) != 0 || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return IsIdentStart(c) || std::isdigit(c) != 0 || c == '$'; }

// One identifier at TEXT[POS]: quoted ("" inside stands for ") or plain (folded to lower
// case, as the server reads it).
bool ReadIdent(const std::string &text, size_t &pos, std::string &written, std::string &name) {
  size_t p = pos;
  name.clear();
  if (p < text.size() && text[p] == '"') {
    for (++p; p < text.size(); ++p) {
      if (text[p] != '"') {
        name += text[p];
      } else if (p + 1 < text.size() && text[p + 1] == '"') {
        name += '"';
        ++p;
      } else {
        break;
      }
    }
    if (p >= text.size() || name.empty())
      return false;
    ++p; // the closing quote
  } else {
    if (p >= text.size() || !IsIdentStart(static_cast<unsigned char>(text[p])))
      return false;
    while (p < text.size() && IsIdentChar(static_cast<unsigned char>(text[p])))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(text[p++])));
  }
  written = text.substr(pos, p - pos);
  pos = p;
  return true;
}

} // namespace

std::string TIdentChain::Text() const {
  std::string text;
  for (const std::string &part : Written)
    text += (text.empty() ? "" : ".") + part;
  return text;
}

bool ReadIdentChain(const std::string &text, size_t &pos, TIdentChain &chain) {
  TIdentChain read;
  size_t p = pos;
  std::string written, name;
  while (ReadIdent(text, p, written, name)) {
    read.Written.push_back(written);
    read.Names.push_back(name);
    if (p >= text.size() || text[p] != '.')
      break;
    ++p;
  }
  if (read.Written.empty() || text[p - 1] == '.')
    return false;
  chain = std::move(read);
  pos = p;
  return true;
}

std::string QuotedServerName(std::string name) {
  constexpr size_t kMaxNameBytes = 63;
  if (name.size() > kMaxNameBytes) {
    size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
      --cut; // not within a multi-byte character
    name.resize(cut);
  }
  return QuoteDBIdent(name, dbPostgreSQL);
}

// ---------------------------------------------------------------------------------------
// The forms the comparison writes

namespace {

// Consumes LITERAL at TEXT[POS].
bool Expect(const std::string &text, size_t &pos, const std::string &literal) {
  if (text.compare(pos, literal.size(), literal) != 0)
    return false;
  pos += literal.size();
  return true;
}

// "CREATE [UNIQUE ]INDEX name ON [schema.]table rest", as an index's definition reads.
struct TCreateIndexForm {
  bool Unique = false;
  std::string Name; // as written
  TIdentChain Table;
  std::string FromOn; // " ON ..." to the end
};

std::optional<TCreateIndexForm> ReadCreateIndex(const std::string &sql) {
  TCreateIndexForm form;
  size_t pos = 0;
  if (!Expect(sql, pos, "CREATE "))
    return std::nullopt;
  form.Unique = Expect(sql, pos, "UNIQUE ");
  TIdentChain name;
  if (!Expect(sql, pos, "INDEX ") || !ReadIdentChain(sql, pos, name) || name.Written.size() != 1)
    return std::nullopt;
  const size_t on = pos;
  // ON ONLY: the index of a partitioned table, which cannot be built concurrently.
  if (!Expect(sql, pos, " ON ") || sql.compare(pos, 5, "ONLY ") == 0 || !ReadIdentChain(sql, pos, form.Table))
    return std::nullopt;
  form.Name = name.Written.front();
  form.FromOn = sql.substr(on);
  return form;
}

// "DROP INDEX [IF EXISTS ]schema.name".
std::optional<TIdentChain> ReadDropIndex(const std::string &sql) {
  size_t pos = 0;
  TIdentChain name;
  if (!Expect(sql, pos, "DROP INDEX ") || !ReadIdentChain(sql, pos, name) || pos != sql.size())
    return std::nullopt;
  return name;
}

// "ALTER TABLE table ADD CONSTRAINT name body", or "ALTER TABLE table ADD body" for a
// constraint the server names: then SYSTEM_NAME, the name the master's server gave it.
struct TAddConstraintForm {
  TIdentChain Table;
  std::string Name; // as written
  std::string Body;
};

std::optional<TAddConstraintForm> ReadAddConstraint(const std::string &sql, const std::string &systemName) {
  TAddConstraintForm form;
  size_t pos = 0;
  if (!Expect(sql, pos, "ALTER TABLE ") || !ReadIdentChain(sql, pos, form.Table) || !Expect(sql, pos, " ADD "))
    return std::nullopt;
  TIdentChain name;
  if (Expect(sql, pos, "CONSTRAINT ")) {
    if (!ReadIdentChain(sql, pos, name) || name.Written.size() != 1 || !Expect(sql, pos, " "))
      return std::nullopt;
    form.Name = name.Written.front();
  } else if (!systemName.empty()) {
    form.Name = QuotedServerName(systemName);
  } else {
    return std::nullopt;
  }
  form.Body = sql.substr(pos);
  return form;
}

// A key's body: "UNIQUE (a, b)" or "PRIMARY KEY (a)", then nothing or its DEFERRABLE
// clause. Yields the column list with its parentheses and the clause after it.
bool ReadKeyBody(const std::string &body, const std::string &keyword, std::string &columns, std::string &tail) {
  size_t pos = 0;
  if (!Expect(body, pos, keyword + " ("))
    return false;
  const size_t open = pos - 1;
  for (TIdentChain column;;) {
    if (!ReadIdentChain(body, pos, column) || column.Written.size() != 1)
      return false;
    if (Expect(body, pos, ")"))
      break;
    if (!Expect(body, pos, ", "))
      return false;
  }
  columns = body.substr(open, pos - open);
  tail = body.substr(pos);
  return tail.empty() || tail == "\r\nDEFERRABLE" || tail == "\r\nDEFERRABLE INITIALLY DEFERRED";
}

// "ALTER TABLE table ALTER COLUMN column SET NOT NULL".
struct TSetNotNullForm {
  TIdentChain Table, Column;
};

std::optional<TSetNotNullForm> ReadSetNotNull(const std::string &sql) {
  TSetNotNullForm form;
  size_t pos = 0;
  if (!Expect(sql, pos, "ALTER TABLE ") || !ReadIdentChain(sql, pos, form.Table) ||
      !Expect(sql, pos, " ALTER COLUMN ") || !ReadIdentChain(sql, pos, form.Column) ||
      form.Column.Written.size() != 1 || !Expect(sql, pos, " SET NOT NULL") || pos != sql.size())
    return std::nullopt;
  return form;
}

bool EndsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The schema part of TABLE with its dot ("" for an unqualified name): an index lives in
// its table's schema.
std::string SchemaPrefix(const TIdentChain &table) {
  return table.Written.size() > 1 ? table.Written[table.Written.size() - 2] + "." : std::string();
}

// The lock a statement of the plan takes as it stands.
TLockClass PlainLock(const TPlanStatement &st) {
  if (st.Object.empty())
    return TLockClass::None;
  switch (st.ObjType) {
  case dboIndex:
  case dboExprIndex:
    return st.Operation == odbCreate ? TLockClass::Share : TLockClass::AccessExclusive;
  case dboFKey:
  case dboReferences:
  case dboTrigger:
    return TLockClass::ShareRowExclusive;
  case dboTable:
  case dboView:
  case dboMatView:
  case dboGenerator:
    return st.Operation == odbCreate ? TLockClass::None : TLockClass::AccessExclusive;
  case dboField:
  case dboPartition:
  case dboConstraint:
  case dboCheck:
  case dboUnique:
  case dboPKey:
  case dboCtrDefault:
  case dboRule:
  case dboPolicy:
    return TLockClass::AccessExclusive;
  default:
    return TLockClass::None;
  }
}

class TOnlinePlanBuilder {
public:
  explicit TOnlinePlanBuilder(const TChangePlan &plan) {
    // An index dropped and made again is replaced: the new one is built beside the old.
    std::set<std::string> created;
    for (const TPlanStatement *st : plan.Executables())
      if (IsIndex(*st) && st->Operation == odbCreate)
        created.insert(st->Object);
    for (const TPlanStatement *st : plan.Executables())
      if (IsIndex(*st) && st->Operation == odbDrop && created.count(st->Object) != 0 && ReadDropIndex(st->Sql))
        fReplaced.insert(st->Object);
  }

  TOnlinePlan Build(const TChangePlan &plan) {
    int number = 0;
    for (const TPlanStatement *st : plan.Executables()) {
      fNumber = ++number;
      fSource = st;
      if (st->Has(THazardKind::Rewrite))
        fPlan.Rewrites.push_back(number);
      if (!AddOnlineForm(*st))
        Quick(st->Sql, PlainLock(*st), "");
    }
    return std::move(fPlan);
  }

private:
  static bool IsIndex(const TPlanStatement &st) { return st.ObjType == dboIndex || st.ObjType == dboExprIndex; }

  void Add(TOnlineStep step) {
    step.Statement = fNumber;
    step.Source = fSource;
    if (step.Online || fPlan.Phases.empty() || !fPlan.Phases.back().Transaction)
      fPlan.Phases.push_back({!step.Online, {}});
    fPlan.Phases.back().Steps.push_back(std::move(step));
  }
  void Quick(const std::string &sql, TLockClass lock, const std::string &what) {
    Add({sql, 0, nullptr, lock, false, what, ""});
  }
  void Slow(const std::string &sql, const std::string &what, const std::string &builtIndex = {}) {
    Add({sql, 0, nullptr, TLockClass::ShareUpdateExclusive, true, what, builtIndex});
  }

  bool AddOnlineForm(const TPlanStatement &st) {
    if (IsIndex(st))
      return st.Operation == odbCreate ? CreateIndex(st) : st.Operation == odbDrop && DropIndex(st);
    if (st.Operation == odbCreate && (st.ObjType == dboFKey || st.ObjType == dboCheck))
      return AddValidatedLater(st);
    if (st.Operation == odbCreate && (st.ObjType == dboUnique || st.ObjType == dboPKey))
      return AddKeyUsingIndex(st);
    if (st.ObjType == dboField && st.Operation == odbAlter)
      return SetNotNull(st);
    return false;
  }

  bool CreateIndex(const TPlanStatement &st) {
    const auto form = ReadCreateIndex(st.Sql);
    if (!form)
      return false;
    const std::string head = form->Unique ? "CREATE UNIQUE INDEX CONCURRENTLY " : "CREATE INDEX CONCURRENTLY ";
    const std::string schema = SchemaPrefix(form->Table);
    if (fReplaced.count(st.Object) == 0) {
      Slow(head + form->Name + form->FromOn, "build index concurrently", schema + form->Name);
      return true;
    }
    // Built beside the old one under a name of its own; the old one goes once the new one
    // serves, and the new one takes its name.
    TIdentChain name;
    size_t pos = 0;
    ReadIdentChain(form->Name, pos, name);
    const std::string fresh = QuotedServerName(name.Names.front() + "_kelm_new");
    Slow(head + fresh + form->FromOn, "build the new index concurrently", schema + fresh);
    Slow("DROP INDEX CONCURRENTLY IF EXISTS " + schema + form->Name, "drop the old index concurrently");
    Quick("ALTER INDEX " + schema + fresh + " RENAME TO " + form->Name, TLockClass::ShareUpdateExclusive,
          "give the new index its name");
    return true;
  }

  bool DropIndex(const TPlanStatement &st) {
    if (fReplaced.count(st.Object) != 0)
      return true; // dropped once its replacement is built
    const auto name = ReadDropIndex(st.Sql);
    if (!name)
      return false;
    Slow("DROP INDEX CONCURRENTLY " + name->Text(), "drop index concurrently");
    return true;
  }

  // A foreign key or check: added NOT VALID (a quick catalog change), then validated
  // under a lock that lets writers through.
  bool AddValidatedLater(const TPlanStatement &st) {
    const auto form = ReadAddConstraint(st.Sql, st.SystemName);
    if (!form || EndsWith(st.Sql, " NOT VALID"))
      return false; // a constraint meant to stay NOT VALID is quick as it stands
    const std::string table = form->Table.Text();
    Quick("ALTER TABLE " + table + " ADD CONSTRAINT " + form->Name + " " + form->Body + " NOT VALID", PlainLock(st),
          "add NOT VALID");
    Slow("ALTER TABLE " + table + " VALIDATE CONSTRAINT " + form->Name, "validate constraint");
    return true;
  }

  // A unique or primary key: its index built concurrently under the key's name, then the
  // key added USING it.
  bool AddKeyUsingIndex(const TPlanStatement &st) {
    const auto form = ReadAddConstraint(st.Sql, st.SystemName);
    const std::string keyword = st.ObjType == dboPKey ? "PRIMARY KEY" : "UNIQUE";
    std::string columns, tail;
    if (!form || !ReadKeyBody(form->Body, keyword, columns, tail))
      return false;
    const std::string &index = form->Name;
    Slow("CREATE UNIQUE INDEX CONCURRENTLY " + index + " ON " + form->Table.Text() + " " + columns,
         "build the key's index concurrently", SchemaPrefix(form->Table) + index);
    Quick("ALTER TABLE " + form->Table.Text() + " ADD CONSTRAINT " + index + " " + keyword + " USING INDEX " +
              index + tail,
          TLockClass::AccessExclusive, "add the key using its index");
    return true;
  }

  // NOT NULL proved by a check first: the check is validated while writers go on, and
  // SET NOT NULL then takes the validated check as proof instead of scanning the table.
  bool SetNotNull(const TPlanStatement &st) {
    const auto form = ReadSetNotNull(st.Sql);
    if (!form)
      return false;
    const std::string table = form->Table.Text();
    const std::string check = QuotedServerName(form->Column.Names.front() + "_kelm_not_null");
    Quick("ALTER TABLE " + table + " ADD CONSTRAINT " + check + " CHECK (" + form->Column.Text() +
              " IS NOT NULL) NOT VALID",
          TLockClass::AccessExclusive, "add a NOT NULL check NOT VALID");
    Slow("ALTER TABLE " + table + " VALIDATE CONSTRAINT " + check, "validate the NOT NULL check");
    Quick(st.Sql, TLockClass::AccessExclusive, "set NOT NULL (proved by the check)");
    Quick("ALTER TABLE " + table + " DROP CONSTRAINT " + check, TLockClass::AccessExclusive,
          "drop the NOT NULL check");
    return true;
  }

  TOnlinePlan fPlan;
  std::set<std::string> fReplaced;
  int fNumber = 0;
  const TPlanStatement *fSource = nullptr;
};

} // namespace

TOnlinePlan MakeOnlinePlan(const TChangePlan &plan) { return TOnlinePlanBuilder(plan).Build(plan); }

std::string OnlineStepName(const TOnlineStep &step, int number, int count) {
  std::string name = "step " + std::to_string(number) + " of " + std::to_string(count) + " (statement " +
                     std::to_string(step.Statement);
  if (step.Source != nullptr && !step.Source->Object.empty())
    // A constraint the server names is known by the name the master's server gave it.
    name += std::string(", ") + PlanKindName(step.Source->ObjType) + " " + step.Source->Object +
            (EndsWith(step.Source->Object, ".") ? step.Source->SystemName : std::string());
  return name + ": " + (step.What.empty() ? "as planned" : step.What) + ")";
}

std::vector<std::string> OnlinePlanLines(const TOnlinePlan &plan) {
  std::vector<std::string> lines;
  const int count = plan.StepCount();
  int number = 0, phaseNumber = 0;
  for (const TOnlinePhase &phase : plan.Phases) {
    ++phaseNumber;
    for (const TOnlineStep &step : phase.Steps)
      lines.push_back("phase " + std::to_string(phaseNumber) +
                      (phase.Transaction ? " (transaction) " : " (alone) ") + OnlineStepName(step, ++number, count) +
                      " [" + LockClassName(step.Lock) + "]");
  }
  return lines;
}

} // namespace vex
