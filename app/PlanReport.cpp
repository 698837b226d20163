#include "app/PlanReport.h"

#include "access/pqDriver.h"
#include "schema/vexQuoting.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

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
};

// The table's size from the catalog, with its partitions; none when the target lacks it.
std::optional<TTableSize> TableSize(TPqConnection &target, const std::string &schema, const std::string &name) {
  TPqQuery query;
  query.SetConnection(&target);
  query.SQL() = {
      "select t.oid::regclass::text as name,",
      "       coalesce(sum(c.reltuples) filter (where c.reltuples >= 0), -1)::bigint as estimate,",
      "       coalesce(sum(pg_catalog.pg_relation_size(c.oid)), 0)::bigint as bytes",
      "  from (select pg_catalog.to_regclass(pg_catalog.quote_ident(:schema) || '.' ||",
      "                                      pg_catalog.quote_ident(:name)) as oid) t",
      // A plain table is no partition tree: it stands for itself.
      "  join lateral (select t.oid as relid union select relid from pg_catalog.pg_partition_tree(t.oid)) p on true",
      "  join pg_catalog.pg_class c on c.oid = p.relid",
      " group by t.oid"};
  query.ParamByName("schema").SetAsString(schema);
  query.ParamByName("name").SetAsString(name);
  query.Open();
  if (query.Eof())
    return std::nullopt;
  return TTableSize{query.FieldByName("name").AsString(), query.FieldByName("estimate").AsLargeInt(),
                    query.FieldByName("bytes").AsLargeInt()};
}

TRowsAtStake CountRows(TPqConnection &target, const std::string &schema, const std::string &name) {
  try {
    const std::optional<TTableSize> size = TableSize(target, schema, name);
    if (!size)
      return {};
    if (size->Bytes > kExactCountBytes)
      return {size->Estimate, true};
    TPqQuery count;
    count.SetConnection(&target);
    // The name is the server's own rendering of the table's identity, quoted as it quotes.
    count.SetParamCheck(false);
    count.SQL() = {"select count(*) as n from " + size->Name};
    count.Open();
    return {count.FieldByName("n").AsLargeInt(), false};
  } catch (const EDatabaseError &) {
    // A table the role may not read: its rows stay "not known", which counts as at stake.
    return {};
  }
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
  std::map<std::pair<std::string, std::string>, TRowsAtStake> counted;
  for (TPlanStatement &st : plan.Statements) {
    for (THazard &hazard : st.Hazards) {
      if (!hazard.HasTable())
        continue;
      const auto key = std::make_pair(hazard.TableSchema, hazard.TableName);
      auto found = counted.find(key);
      if (found == counted.end())
        found = counted.emplace(key, CountRows(target, hazard.TableSchema, hazard.TableName)).first;
      hazard.Rows = found->second;
    }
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
