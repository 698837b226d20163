#include "app/PlanReport.h"

#include "access/pqDriver.h"
#include "schema/vexQuoting.h"

#include <algorithm>
#include <map>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelm {

using namespace vex;

std::string JsonString(const std::string &text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    default:
      if (c < 0x20) {
        static const char *hex = "0123456789abcdef";
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
  }
  return out + "\"";
}

namespace {

// ---------------------------------------------------------------------------------------
// Rows at stake

struct TTableSize {
  std::string Name; // the table as the server writes a reference to it
  std::int64_t Estimate = -1;
  std::int64_t Bytes = 0;
  // Every relation of the table keeps its rows in heap pages (or, partitioned, none of its
  // own): no pages, no rows.
  bool InHeapPages = false;

  // Nothing to count: a heap without pages holds no row, committed or not.
  bool KnownEmpty() const { return InHeapPages && Bytes == 0; }
};

using TTableKey = std::pair<std::string, std::string>; // schema, name

// The relations whose sizes make up table T's (a plain table is no partition tree: it
// stands for itself). They come as an array so that each is found through pg_class's oid
// index: a join with the tree's rows is planned as a scan of all of pg_class, per table.
constexpr const char *kTableSizeColumns =
    "       coalesce(sum(c.reltuples) filter (where c.reltuples >= 0), -1)::bigint as estimate,\n"
    "       coalesce(sum(pg_catalog.pg_relation_size(c.oid)), 0)::bigint as bytes,\n"
    "       coalesce(bool_and(c.relkind = 'p' or (c.relkind in ('r', 'm') and c.relam = (select a.oid\n"
    "                                                 from pg_catalog.pg_am a where a.amname = 'heap'))),\n"
    "                false) as in_heap\n"
    "  from pg_catalog.unnest(array[t.oid] || array(select p.relid\n"
    "                                                 from pg_catalog.pg_partition_tree(t.oid) p\n"
    "                                                where p.relid <> t.oid)) r(relid)\n"
    "  join pg_catalog.pg_class c on c.oid = r.relid";

// The size in the current row of QUERY.
TTableSize SizeOf(TPqQuery &query) {
  return {query.FieldByName("name").AsString(), query.FieldByName("estimate").AsLargeInt(),
          query.FieldByName("bytes").AsLargeInt(), query.FieldByName("in_heap").AsBoolean()};
}

// VALUES as one text[] literal for a query's parameter: each element in double quotes,
// its quotes and backslashes escaped, so any name stays one element.
std::string TextArrayLiteral(const std::vector<std::string> &values) {
  std::string literal = "{";
  for (const std::string &value : values) {
    if (literal.size() > 1)
      literal += ',';
    literal += '"';
    for (const char c : value) {
      if (c == '"' || c == '\\')
        literal += '\\';
      literal += c;
    }
    literal += '"';
  }
  return literal + "}";
}

// The sizes of TABLES, all read by one query; a table the target lacks has none.
std::vector<std::optional<TTableSize>> TableSizes(TPqConnection &target, const std::vector<TTableKey> &tables) {
  std::vector<std::string> schemas, names;
  for (const auto &[schema, name] : tables) {
    schemas.push_back(schema);
    names.push_back(name);
  }
  TPqQuery query;
  query.SetConnection(&target);
  query.SQL() = {"select k.ord, t.oid::regclass::text as name, s.estimate, s.bytes, s.in_heap",
                 "  from rows from (pg_catalog.unnest(cast(:schemas as text[])), pg_catalog.unnest(cast(:names as text[])))",
                 "       with ordinality k(nspname, relname, ord)",
                 "  cross join lateral (select pg_catalog.to_regclass(pg_catalog.quote_ident(k.nspname) || '.' ||",
                 "                                                    pg_catalog.quote_ident(k.relname)) as oid) t",
                 "  cross join lateral (select", kTableSizeColumns, ") s",
                 " where t.oid is not null"};
  query.ParamByName("schemas").SetAsString(TextArrayLiteral(schemas));
  query.ParamByName("names").SetAsString(TextArrayLiteral(names));
  query.Open();
  std::vector<std::optional<TTableSize>> sizes(tables.size());
  for (; !query.Eof(); query.Next())
    sizes.at(static_cast<size_t>(query.FieldByName("ord").AsLargeInt() - 1)) = SizeOf(query);
  return sizes;
}

// The exact counts of the tables NAMES (as the server writes them) by one statement, in
// the order given.
std::vector<std::int64_t> ExactCounts(TPqConnection &target, const std::vector<std::string> &names) {
  TPqQuery query;
  query.SetConnection(&target);
  // The names are the server's own rendering of the tables' identities, quoted as it quotes.
  query.SetParamCheck(false);
  for (size_t i = 0; i < names.size(); ++i)
    query.SQL().push_back((i == 0 ? "" : "union all ") + std::string("select ") + std::to_string(i) +
                          " as k, count(*) as n from " + names[i]);
  query.Open();
  std::vector<std::int64_t> counts(names.size(), -1);
  for (; !query.Eof(); query.Next())
    counts.at(static_cast<size_t>(query.FieldByName("k").AsLargeInt())) = query.FieldByName("n").AsLargeInt();
  return counts;
}

// The rows of each of TABLES by two statements; throws when either fails.
std::vector<TRowsAtStake> CountBatch(TPqConnection &target, const std::vector<TTableKey> &tables) {
  std::vector<TRowsAtStake> rows(tables.size());
  const std::vector<std::optional<TTableSize>> sizes = TableSizes(target, tables);
  std::vector<size_t> counted;
  std::vector<std::string> names;
  for (size_t i = 0; i < tables.size(); ++i) {
    if (!sizes[i])
      continue;
    if (sizes[i]->KnownEmpty()) {
      rows[i] = {0, false};
      continue;
    }
    if (sizes[i]->Bytes > kExactCountBytes) {
      rows[i] = {sizes[i]->Estimate, true};
      continue;
    }
    counted.push_back(i);
    names.push_back(sizes[i]->Name);
  }
  if (!names.empty()) {
    const std::vector<std::int64_t> counts = ExactCounts(target, names);
    for (size_t k = 0; k < counted.size(); ++k)
      rows[counted[k]] = {counts[k], false};
  }
  return rows;
}

// The rows of one table, as a batch of its own; "not known" when it cannot be read (a
// table the role may not read counts as at stake).
TRowsAtStake CountRows(TPqConnection &target, const TTableKey &table) {
  try {
    return CountBatch(target, {table}).front();
  } catch (const EDatabaseError &) {
    return {};
  }
}

// The rows of each of TABLES, a batch of tables at a time read by two statements: the
// tables that are not known empty and not larger than kExactCountBytes are counted. A
// statement locks every table it reads until it ends: a batch stays well within the
// server's lock table. When a batch fails (a table the role may not read), each of its
// tables is counted on its own, so that only the tables that fail stay "not known". Inside
// a transaction a failed statement would end it: there the tables are counted one by one.
std::vector<TRowsAtStake> CountAllRows(TPqConnection &target, const std::vector<TTableKey> &tables) {
  constexpr size_t kBatchTables = 100;
  std::vector<TRowsAtStake> rows(tables.size());
  const bool batched = tables.size() > 1 && !target.InTransaction();
  for (size_t first = 0; first < tables.size(); first += kBatchTables) {
    const std::vector<TTableKey> batch(tables.begin() + static_cast<std::ptrdiff_t>(first),
                                       tables.begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(tables.size(), first + kBatchTables)));
    std::vector<TRowsAtStake> counted;
    if (batched)
      try {
        counted = CountBatch(target, batch);
      } catch (const EDatabaseError &) {
        counted.clear();
      }
    if (counted.empty())
      for (const TTableKey &table : batch)
        counted.push_back(CountRows(target, table));
    std::copy(counted.begin(), counted.end(), rows.begin() + static_cast<std::ptrdiff_t>(first));
  }
  return rows;
}

bool PutsNothingAtStake(const THazard &hazard) {
  return hazard.HasTable() && hazard.Rows.Count == 0 && !hazard.Rows.Estimated;
}

// ---------------------------------------------------------------------------------------
// Texts

std::string Grouped(std::int64_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string HazardLine(const TChangePlan::TNumberedHazard &h) {
  std::string line = std::string(HazardKindName(h.Hazard->Kind)) + " " + h.Hazard->Object + ": " + h.Hazard->Reason;
  if (h.Hazard->HasTable())
    line += "; " + RowsText(h.Hazard->Rows);
  return line + " [statement " + std::to_string(h.Number) + "]";
}


std::string JsonRows(const TRowsAtStake &rows) { return rows.Count < 0 ? "null" : std::to_string(rows.Count); }

std::string HazardJson(const THazard &hazard) {
  std::string json = "{\"kind\": " + JsonString(HazardKindName(hazard.Kind)) +
                     ", \"object\": " + JsonString(hazard.Object) + ", \"reason\": " + JsonString(hazard.Reason);
  if (hazard.HasTable())
    json += ", \"table\": " + JsonString(hazard.TableSchema + "." + hazard.TableName) +
            ", \"rows\": " + JsonRows(hazard.Rows) +
            ", \"rows_estimated\": " + (hazard.Rows.Estimated ? "true" : "false");
  return json + "}";
}

// The most rows any hazard of ST puts at stake; -1 when none names rows it knows.
TRowsAtStake MostRows(const TPlanStatement &st) {
  TRowsAtStake most;
  for (const THazard &hazard : st.Hazards)
    if (hazard.HasTable() && hazard.Rows.Count > most.Count)
      most = hazard.Rows;
  return most;
}

std::string StatementJson(const TPlanStatement &st) {
  std::string json = "    {\"sql\": " + JsonString(st.Shown) + ", \"kind\": " + JsonString(PlanKindName(st.ObjType)) +
                     ", \"object\": " + (st.Object.empty() ? std::string("null") : JsonString(st.Object)) +
                     ", \"operation\": " + JsonString(PlanOperationName(st.Operation)) + ", \"hazards\": [";
  for (size_t i = 0; i < st.Hazards.size(); ++i)
    json += (i == 0 ? "" : ", ") + HazardJson(st.Hazards[i]);
  return json + "], \"rows\": " + JsonRows(MostRows(st)) + "}";
}

// Statements by kind, then operation, in name order.
std::map<std::string, std::map<std::string, int>> CountsByKind(const TChangePlan &plan) {
  std::map<std::string, std::map<std::string, int>> counts;
  for (const TPlanStatement *st : plan.Executables())
    ++counts[PlanKindName(st->ObjType)][PlanOperationName(st->Operation)];
  return counts;
}

std::map<std::string, int> CountsByHazard(const TChangePlan &plan) {
  std::map<std::string, int> counts;
  for (const auto &h : plan.Hazards())
    ++counts[HazardKindName(h.Hazard->Kind)];
  return counts;
}

} // namespace

void CountRowsAtStake(TPqConnection &target, TChangePlan &plan) {
  // Each table once, all of them together: a round trip per table adds up in a plan that
  // changes thousands of them.
  std::map<TTableKey, size_t> index;
  std::vector<TTableKey> tables;
  for (const TPlanStatement &st : plan.Statements)
    for (const THazard &hazard : st.Hazards)
      if (hazard.HasTable() && index.emplace(TTableKey(hazard.TableSchema, hazard.TableName), tables.size()).second)
        tables.emplace_back(hazard.TableSchema, hazard.TableName);
  const std::vector<TRowsAtStake> rows = CountAllRows(target, tables);
  for (TPlanStatement &st : plan.Statements) {
    for (THazard &hazard : st.Hazards)
      if (hazard.HasTable())
        hazard.Rows = rows[index.at(TTableKey(hazard.TableSchema, hazard.TableName))];
    std::erase_if(st.Hazards, PutsNothingAtStake);
  }
}

std::string RowsText(const TRowsAtStake &rows) {
  if (rows.Count < 0)
    return "rows not known";
  const std::string count = Grouped(rows.Count) + (rows.Count == 1 ? " row" : " rows");
  return rows.Estimated ? "about " + count + " (estimate)" : count + " (exact)";
}

std::vector<std::string> HazardLines(const TChangePlan &plan) {
  std::vector<std::string> lines;
  for (const auto &h : plan.Hazards())
    lines.push_back(HazardLine(h));
  return lines;
}

std::string PlanSummary(const TChangePlan &plan) {
  const size_t count = plan.Executables().size();
  std::string text = "Plan: " + std::to_string(count) + (count == 1 ? " statement\n" : " statements\n");
  for (const auto &[kind, operations] : CountsByKind(plan)) {
    text += "  " + kind + ":";
    bool first = true;
    for (const auto &[operation, n] : operations) {
      text += (first ? " " : ", ") + operation + " " + std::to_string(n);
      first = false;
    }
    text += "\n";
  }
  const std::vector<std::string> hazards = HazardLines(plan);
  if (hazards.empty())
    return text + "Hazards: none\n";
  text += "Hazards:\n";
  for (const std::string &line : hazards)
    text += "  " + line + "\n";
  return text;
}

std::string OnlinePlanSummary(const TOnlinePlan &plan) {
  const int steps = plan.StepCount();
  std::string text = "Online steps: " + std::to_string(steps) + " in " + std::to_string(plan.Phases.size()) +
                     (plan.Phases.size() == 1 ? " phase\n" : " phases\n");
  for (const std::string &line : OnlinePlanLines(plan))
    text += "  " + line + "\n";
  return text;
}

std::string PlanJson(const TChangePlan &plan) {
  std::string json = "{\n  \"version\": 1,\n  \"statements\": [\n";
  const std::vector<const TPlanStatement *> statements = plan.Executables();
  for (size_t i = 0; i < statements.size(); ++i)
    json += StatementJson(*statements[i]) + (i + 1 < statements.size() ? ",\n" : "\n");
  json += "  ],\n  \"summary\": {\"statements\": " + std::to_string(statements.size()) + ", \"by_kind\": {";
  bool firstKind = true;
  for (const auto &[kind, operations] : CountsByKind(plan)) {
    json += std::string(firstKind ? "" : ", ") + JsonString(kind) + ": {";
    bool first = true;
    for (const auto &[operation, n] : operations) {
      json += std::string(first ? "" : ", ") + JsonString(operation) + ": " + std::to_string(n);
      first = false;
    }
    json += "}";
    firstKind = false;
  }
  json += "}, \"hazards\": {";
  bool first = true;
  for (const auto &[kind, n] : CountsByHazard(plan)) {
    json += std::string(first ? "" : ", ") + JsonString(kind) + ": " + std::to_string(n);
    first = false;
  }
  return json + "}, \"data_loss\": " + (plan.LosesData() ? "true" : "false") + "}\n}\n";
}

std::vector<std::string> HazardComments(const TChangePlan &plan) {
  std::vector<std::string> lines;
  for (const std::string &line : HazardLines(plan))
    lines.push_back(BlockComment("Hazard: " + line));
  if (!lines.empty())
    lines.emplace_back();
  return lines;
}

} // namespace kelm
