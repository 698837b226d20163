#include "compare/vexHazards.h"

#include "kinds/vexComp_Gnr.h"
#include "kinds/vexComp_Tbl.h"
#include "schema/vexCustomSQLExec.h"
#include "schema/vexStatement.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vex {

namespace {

// ---------------------------------------------------------------------------------------
// Type texts

// A type as format_type writes it, taken apart: "numeric(10,2)[]" is base "numeric",
// modifiers 10 and 2, one array dimension.
struct TTypeParts {
  std::string Base;
  std::vector<long> Mods; // empty: no modifier
  int ArrayDims = 0;
};

TTypeParts ParseType(std::string text) {
  TTypeParts parts;
  // A collation changes no value; the model writes the clause in lower case.
  if (const size_t collate = std::min(text.find(" COLLATE "), text.find(" collate ")); collate != std::string::npos)
    text.erase(collate);
  while (text.size() >= 2 && text.back() == ']') {
    const size_t open = text.rfind('[');
    if (open == std::string::npos)
      break;
    text.erase(open);
    ++parts.ArrayDims;
  }
  const size_t open = text.find('(');
  const size_t close = open == std::string::npos ? std::string::npos : text.find(')', open);
  if (close != std::string::npos) {
    std::string mods = text.substr(open + 1, close - open - 1);
    text.erase(open, close - open + 1);
    for (size_t start = 0; start <= mods.size();) {
      const size_t comma = std::min(mods.find(',', start), mods.size());
      try {
        parts.Mods.push_back(std::stol(mods.substr(start, comma - start)));
      } catch (const std::exception &) {
        parts.Mods.clear(); // not a plain number list: compared as text below
        parts.Base = text.substr(0, open) + "(" + mods + ")" + text.substr(open);
        return parts;
      }
      start = comma + 1;
    }
  }
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
  parts.Base = text;
  return parts;
}

bool IsText(const TTypeParts &t) { return t.Base == "text" || (t.Base == "character varying" && t.Mods.empty()); }
bool IsVarchar(const TTypeParts &t) { return t.Base == "character varying"; }

// The number of decimal digits an integer type holds.
std::optional<long> IntegerDigits(const std::string &base) {
  if (base == "smallint")
    return 5;
  if (base == "integer")
    return 10;
  if (base == "bigint")
    return 19;
  return std::nullopt;
}

// Whether numeric type T holds every value with INTEGER_DIGITS digits before the point
// and SCALE after it.
bool NumericHolds(const TTypeParts &t, long integerDigits, long scale) {
  if (t.Base != "numeric")
    return false;
  if (t.Mods.empty())
    return true;
  const long precision = t.Mods[0];
  const long tScale = t.Mods.size() > 1 ? t.Mods[1] : 0;
  return tScale >= scale && precision - tScale >= integerDigits;
}

bool IsTimestamp(const TTypeParts &t) {
  return t.Base == "timestamp without time zone" || t.Base == "timestamp with time zone";
}

// FROM and TO of the same dimensions, element types compared.
TTypeChange ClassifyElements(const TTypeParts &from, const TTypeParts &to) {
  const auto lossless = [](bool rewrite) { return TTypeChange{true, rewrite}; };
  const long fromMod = from.Mods.empty() ? -1 : from.Mods[0];
  const long toMod = to.Mods.empty() ? -1 : to.Mods[0];
  const bool wider = to.Mods.empty() || (!from.Mods.empty() && toMod >= fromMod);

  if (from.Base == to.Base && from.Mods == to.Mods)
    return lossless(false);
  // Varying text: a longer limit, no limit, or text keep every value as it is.
  if ((IsVarchar(from) || from.Base == "text") && (IsText(to) || (IsVarchar(to) && wider && !from.Mods.empty())))
    return lossless(false);
  if (from.Base == "character" && to.Base == "character" && wider)
    return lossless(true);
  // Anything written as text keeps its value (the text it prints).
  if (IsText(to) && from.Base != "character")
    return lossless(true);
  if (from.Base == "bit varying" && to.Base == "bit varying" && wider)
    return lossless(false);
  if (from.Base == "bit" && to.Base == "bit varying" && wider)
    return lossless(true);
  // A wider fixed length pads every bit string with zeros on the right: no bit goes.
  if ((from.Base == "bit" || from.Base == "bit varying") && to.Base == "bit" && !from.Mods.empty() && wider)
    return lossless(true);

  if (from.Base == "numeric" && to.Base == "numeric") {
    if (to.Mods.empty())
      return lossless(false);
    if (from.Mods.empty())
      return {};
    const long scale = from.Mods.size() > 1 ? from.Mods[1] : 0;
    const long toScale = to.Mods.size() > 1 ? to.Mods[1] : 0;
    if (NumericHolds(to, from.Mods[0] - scale, scale))
      return lossless(toScale != scale);
    return {};
  }
  if (const auto digits = IntegerDigits(from.Base)) {
    const auto toDigits = IntegerDigits(to.Base);
    if ((toDigits && *toDigits >= *digits) || NumericHolds(to, *digits, 0))
      return lossless(true);
    // A double holds every integer of up to 15 digits, a real of up to 6.
    if ((to.Base == "double precision" && *digits <= 10) || (to.Base == "real" && *digits <= 5))
      return lossless(true);
    return {};
  }
  if (from.Base == "real" && to.Base == "double precision")
    return lossless(true);
  // Fractions of a second: more digits keep every value, and the table stays as it is;
  // fewer round them.
  if (IsTimestamp(from) && from.Base == to.Base)
    return wider ? lossless(false) : TTypeChange{};
  if (from.Base == "timestamp without time zone" && to.Base == "timestamp with time zone" && wider)
    return lossless(true);
  if (from.Base == "date" && IsTimestamp(to))
    return lossless(true);
  return {};
}

// ---------------------------------------------------------------------------------------
// Statements

bool Contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The table of a column: its owner when that is a table.
const TTblData *TableOfColumn(const TDbObj &column) {
  return dynamic_cast<const TTblData *>(column.GetOwnObj());
}

// The other side's column of a column named in a statement: the target's for a master
// column, and the other way round.
const TFldData *TwinColumn(const TFldData &column) {
  const TTblData *table = TableOfColumn(column);
  const auto *twin = table != nullptr ? dynamic_cast<const TTblData *>(table->RefObj()) : nullptr;
  return twin != nullptr ? twin->Flds.Find(column.ObjName()) : nullptr;
}

void Add(TStatement &st, THazard hazard) {
  const bool known = std::any_of(st.Hazards.begin(), st.Hazards.end(), [&](const THazard &h) {
    return h.Kind == hazard.Kind && h.Object == hazard.Object;
  });
  if (!known)
    st.Hazards.push_back(std::move(hazard));
}

// ALTER TABLE takes ACCESS EXCLUSIVE for most of what it does; a foreign key only SHARE
// ROW EXCLUSIVE, and a new index or trigger is made by statements of their own.
bool TakesAccessExclusive(const std::string &sql) {
  const bool alterOrDrop = sql.rfind("ALTER TABLE", 0) == 0 || sql.rfind("DROP TABLE", 0) == 0 ||
                           Contains(sql, "\nALTER TABLE") || Contains(sql, "\nDROP TABLE");
  return alterOrDrop && !Contains(sql, " FOREIGN KEY") && !Contains(sql, " VALIDATE CONSTRAINT");
}

// A default that calls a volatile function fills a new column row by row: the table is
// rewritten.
bool VolatileDefault(const std::string &expression) {
  for (const char *call : {"nextval(", "random(", "clock_timestamp(", "gen_random_uuid(", "uuid_generate_", "timeofday("})
    if (Contains(expression, call))
      return true;
  return false;
}

void MarkColumnTypeChange(TStatement &st, const std::string &sql, const TFldData &column) {
  const TTblData *table = TableOfColumn(column);
  const TFldData *twin = TwinColumn(column);
  if (table == nullptr)
    return;
  // The statement names the master's column (the wanted type) or, while a type is made
  // again, the target's; the other side gives the type it has now.
  const bool ofMaster = column.Objs() != nullptr && column.Objs()->ObjsMaster() == column.Objs();
  TTypeChange change;
  std::string from, to;
  if (ofMaster && twin != nullptr) {
    from = twin->FullTypeText();
    to = column.FullTypeText();
    change = ClassifyTypeChange(from, to);
  } else {
    // A conversion written for a type that is made again: its USING decides.
    change.Lossless = !Contains(sql, " USING ");
  }
  const std::string name = PlanObjectName(column);
  if (!change.Lossless)
    Add(st, TableHazard(THazardKind::DataLoss, *table, name,
                        from.empty() ? "converts the column's values"
                                     : "changes the type from " + from + " to " + to +
                                           ": values may be rounded, truncated or fail to convert"));
  if (change.Rewrite)
    Add(st, TableHazard(THazardKind::Rewrite, *table, name, "rewrites the table to change the column's type"));
}

// A sequence dropped with its position, unless the master's column that owned it is an
// identity column now: the identity takes the position over.
bool SequencePositionLost(const TDbObj &obj) {
  const auto *sequence = dynamic_cast<const TGnrData *>(&obj);
  if (sequence == nullptr || !sequence->IsOwned() || obj.Objs() == nullptr || obj.Objs()->ObjsMaster() == nullptr)
    return true;
  TDbObj *table = obj.Objs()->ObjsMaster()->Tbl.Find(sequence->OwnerTable);
  const auto *column = table != nullptr ? dynamic_cast<const TFldData *>(table->FindFieldObj(sequence->OwnerColumn))
                                        : nullptr;
  return column == nullptr || !column->Identity;
}

void MarkStatement(TStatement &st) {
  const std::string sql = JoinLines(st.Text);
  const TDbObj *obj = st.Obj;
  const bool drop = st.Operation == odbDrop;
  if (obj == nullptr)
    return;
  switch (st.ObjType) {
  case dboTable:
  case dboPartition:
    if (drop)
      Add(st, TableHazard(THazardKind::DataLoss, *obj, PlanObjectName(*obj), "drops the table and its rows"));
    if (EndsWith(sql, " SET LOGGED") || EndsWith(sql, " SET UNLOGGED"))
      Add(st, TableHazard(THazardKind::Rewrite, *obj, PlanObjectName(*obj), "rewrites the table to change its logging"));
    if (TakesAccessExclusive(sql))
      Add(st, TableHazard(THazardKind::Lock, *obj, PlanObjectName(*obj), "holds ACCESS EXCLUSIVE on the table"));
    return;
  case dboField: {
    const TTblData *table = TableOfColumn(*obj);
    const auto &column = static_cast<const TFldData &>(*obj);
    if (table == nullptr)
      return;
    if (drop)
      Add(st, TableHazard(THazardKind::DataLoss, *table, PlanObjectName(column), "drops the column and its values"));
    else if (st.Operation == odbAlter && Contains(sql, " ALTER COLUMN ") && Contains(sql, " TYPE "))
      MarkColumnTypeChange(st, sql, column);
    else if (st.Operation == odbCreate &&
             (VolatileDefault(column.DefValue()) || column.IsGeneratedStored() || column.Identity))
      Add(st, TableHazard(THazardKind::Rewrite, *table, PlanObjectName(column), "fills the new column row by row"));
    if (TakesAccessExclusive(sql))
      Add(st, TableHazard(THazardKind::Lock, *table, PlanObjectName(*table), "holds ACCESS EXCLUSIVE on the table"));
    return;
  }
  case dboGenerator:
    if (drop && SequencePositionLost(*obj))
      Add(st, THazard{THazardKind::DataLoss, PlanObjectName(*obj), "drops the sequence and its position", {}, {}, {}});
    if (!drop && (Contains(sql, " RESTART") || Contains(sql, " restart")))
      Add(st, THazard{THazardKind::DataLoss, PlanObjectName(*obj),
                      "restarts the sequence: values it gave out may be given again", {}, {}, {}});
    return;
  case dboSchema:
    if (drop)
      Add(st, THazard{THazardKind::DataLoss, PlanObjectName(*obj), "drops the schema with what it holds", {}, {}, {}});
    return;
  case dboUserMapping:
    // The master cannot give the credentials back. A foreign table, server or wrapper
    // holds no rows of this database.
    if (drop)
      Add(st, THazard{THazardKind::DataLoss, PlanObjectName(*obj), "drops the role's stored credentials for the server",
                      {}, {}, {}});
    return;
  default:
    return;
  }
}

} // namespace

THazard TableHazard(THazardKind kind, const TDbObj &table, const std::string &object, const std::string &reason) {
  THazard hazard;
  hazard.Kind = kind;
  hazard.Object = object;
  hazard.Reason = reason;
  hazard.TableSchema = table.Schema();
  hazard.TableName = table.ObjName();
  return hazard;
}

TTypeChange ClassifyTypeChange(const std::string &from, const std::string &to) {
  const TTypeParts fromParts = ParseType(from);
  const TTypeParts toParts = ParseType(to);
  if (fromParts.ArrayDims != toParts.ArrayDims)
    return {};
  return ClassifyElements(fromParts, toParts);
}

void MarkHazards(TCustomSQLExec &exec) {
  for (const auto &st : exec.StatSeq)
    if (!st->Disabled && st->Typ != stComment)
      MarkStatement(*st);
}

} // namespace vex
