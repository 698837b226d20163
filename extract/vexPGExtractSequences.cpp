// Sequences, read from the catalogs, with the column that owns each one.

#include "extract/vexPGExtractSequences.h"

#include "kinds/vexComp_Gnr.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace vex {

namespace {

constexpr const char *kBigintMaximum = "9223372036854775807";

struct TSequenceOwner {
  std::string Schema; // of the owning table
  std::string Table;
  std::string Column;
};

} // namespace

// One query for every owned sequence outside the system schemas, keyed by the sequence's
// schema "." name. A serial or identity column owns its sequence ('a' and 'i' links);
// NOTEXTENSIONSEQUENCE keeps out the sequences of extensions.
static std::unordered_map<std::string, TSequenceOwner> ReadSequenceOwners(TVEXQuery &q,
                                                                       const std::string &notExtensionSequence) {
  auto &sql = q.SQL();
  sql.clear();
  sql.push_back("select sn.nspname as seq_schema, s.relname as seq_name,");
  sql.push_back("tn.nspname as table_schema, t.relname as table_name, a.attname as column_name");
  sql.push_back("from pg_catalog.pg_depend d");
  sql.push_back("join pg_catalog.pg_class s on s.oid = d.objid and s.relkind = 'S'");
  sql.push_back("join pg_catalog.pg_namespace sn on sn.oid = s.relnamespace");
  sql.push_back("join pg_catalog.pg_class t on t.oid = d.refobjid");
  sql.push_back("join pg_catalog.pg_namespace tn on tn.oid = t.relnamespace");
  sql.push_back("join pg_catalog.pg_attribute a on a.attrelid = t.oid and a.attnum = d.refobjsubid");
  sql.push_back("where d.classid = 'pg_catalog.pg_class'::pg_catalog.regclass");
  sql.push_back("and d.refclassid = 'pg_catalog.pg_class'::pg_catalog.regclass");
  sql.push_back("and d.deptype in ('a', 'i') and d.refobjsubid > 0");
  sql.push_back("and " + UserSchemaCondition("sn"));
  sql.push_back("and " + notExtensionSequence);

  std::unordered_map<std::string, TSequenceOwner> owners;
  q.Open();
  while (!q.Eof()) {
    const std::string key =
        q.FieldByName("SEQ_SCHEMA").AsString() + "." + q.FieldByName("SEQ_NAME").AsString();
    owners[key] = {q.FieldByName("TABLE_SCHEMA").AsString(), q.FieldByName("TABLE_NAME").AsString(),
                   q.FieldByName("COLUMN_NAME").AsString()};
    q.Next();
  }
  q.Close();
  sql.clear();
  return owners;
}

namespace {

// One warning naming the sequences whose current value the role may not read.
void WarnAboutUnreadableSequences(TPGDBExtract &aRun, const std::vector<std::string> &names) {
  if (names.empty())
    return;
  constexpr std::size_t kNamed = 10;
  std::string list;
  for (std::size_t i = 0; i < names.size() && i < kNamed; ++i)
    list += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > kNamed)
    list += " and " + std::to_string(names.size() - kNamed) + " more";
  const std::string text = "this role may not read the current value of " + std::to_string(names.size()) +
                           (names.size() == 1 ? " sequence" : " sequences") +
                           " (no SELECT or USAGE privilege): " + list +
                           "; a changed range of such a sequence is applied without checking its current value";
  aRun.MsgManager()->AddMsg(text, mt_Wrn);
  aRun.LogLine("Warning: " + text);
}

} // namespace

void ExtractSequences(TPGDBExtract &aRun) {
  const auto owners = ReadSequenceOwners(*aRun.fQ, aRun.PGNotExtensionMember("pg_class", "s.oid"));

  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back(" SELECT n.nspname AS schemaname, c.relname AS SEQNAME,");
  sql.push_back("s.seqstart, s.seqincrement, s.seqmax, s.seqmin, s.seqcache, s.seqcycle,");
  sql.push_back("pg_catalog.format_type(s.seqtypid, null) as seqtype,");
  // The value given out last decides whether changed bounds need a restart; it can only
  // be read with a privilege on the sequence.
  sql.push_back("pg_catalog.has_sequence_privilege(c.oid, 'SELECT,USAGE') as seqreadable,");
  sql.push_back("case when pg_catalog.has_sequence_privilege(c.oid, 'SELECT,USAGE')"
                " then pg_catalog.pg_sequence_last_value(c.oid) end as seqlast,");
  sql.push_back("pg_get_userbyid(c.relowner) AS seqowner");
  sql.push_back(" FROM pg_catalog.pg_class c");
  sql.push_back(" LEFT JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace");
  sql.push_back(" LEFT JOIN pg_catalog.pg_sequence s ON s.seqrelid = c.oid");
  sql.push_back(" WHERE c.relkind = 'S' ");
  // The sequence of an identity column belongs to the column, which makes and drops it.
  sql.push_back(" AND NOT EXISTS (select 1 from pg_catalog.pg_depend i where i.objid = c.oid"
                " and i.classid = 'pg_catalog.pg_class'::pg_catalog.regclass and i.deptype = 'i')");
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", " AND");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "c.oid");

  // Sequences whose value this role may not read: one warning names them all.
  std::vector<std::string> unreadable;
  aRun.ForEachRow(
      [&] {
        auto gnr = std::make_unique<TGnrData>(aRun.Collection());
        aRun.ReadIdentity(*gnr, {.Name = "SEQNAME",
                                 .Schema = "SCHEMANAME",
                                 .Owner = "SEQOWNER",
                                 .OwnerJoined = false});
        // Read in full: a 64-bit start or increment must not be cut to 32 bits.
        gnr->StartWith = std::to_string(aRun.fQ->FieldByName("SEQSTART").AsLargeInt());
        gnr->IncrementBy = std::to_string(aRun.fQ->FieldByName("SEQINCREMENT").AsLargeInt());
        if (std::string min = aRun.fQ->FieldByName("SEQMIN").AsString(); min != "1")
          gnr->MinValue = min;
        if (std::string max = aRun.fQ->FieldByName("SEQMAX").AsString(); max != kBigintMaximum)
          gnr->SetMaxValue(max);
        gnr->Cycle = aRun.fQ->FieldByName("SEQCYCLE").AsBoolean();
        if (std::string type = aRun.fQ->FieldByName("SEQTYPE").AsString(); type != "bigint")
          gnr->DataType = type;
        gnr->LastValue = aRun.fQ->FieldByName("SEQLAST").AsString();
        if (!aRun.fQ->FieldByName("SEQREADABLE").AsBoolean())
          unreadable.push_back(gnr->Schema() + "." + gnr->ObjName());
        // The cache size is structure too: without it every sequence made here would get the
        // default of this library instead of the master's.
        gnr->SetCache(aRun.fQ->FieldByName("SEQCACHE").AsString());
        if (auto owner = owners.find(gnr->Schema() + "." + gnr->ObjName()); owner != owners.end()) {
          const TSequenceOwner &o = owner->second;
          gnr->OwnerTable = o.Schema + "." + o.Table; // the table list's key
          gnr->OwnerColumn = o.Column;
          gnr->OwnedBy = gnr->QuoteIdent(o.Schema) + "." + gnr->QuoteIdent(o.Table) + "." +
                         gnr->QuoteIdent(o.Column);
        }
        aRun.AddLogged(std::move(gnr));
      },
      TPGDBExtract::TRowLoop::StopOnRequest);
  WarnAboutUnreadableSequences(aRun, unreadable);
}

} // namespace vex
