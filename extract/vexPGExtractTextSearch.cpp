// Text search dictionaries and configurations made by users, read from the catalog: a
// dictionary with its template and options, a configuration with its parser and its
// mappings by token type. The configurations' use of dictionaries, and the columns,
// indexes and views whose expressions name a configuration, are linked from the server's
// dependency catalog (vexPGExtractDepend.cpp).

#include "extract/vexPGExtractTextSearch.h"

#include "kinds/vexComp_Tsr.h"
#include "extract/vexPGDatabaseExtract.h"

namespace vex {

void ExtractTextSearchDictionaries(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select d.dictname, n.nspname, tn.nspname as template_schema, t.tmplname,");
  sql.push_back("coalesce(d.dictinitoption, '') as options, ds.description");
  sql.push_back("from pg_catalog.pg_ts_dict d");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = d.dictnamespace");
  sql.push_back("join pg_catalog.pg_ts_template t on t.oid = d.dicttemplate");
  sql.push_back("join pg_catalog.pg_namespace tn on tn.oid = t.tmplnamespace");
  sql.push_back("left join pg_catalog.pg_description ds on ds.objoid = d.oid"
                " and ds.classoid = 'pg_catalog.pg_ts_dict'::pg_catalog.regclass");
  sql.push_back(std::string("where d.oid >= ") + kPGFirstUserOid);
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "and");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_ts_dict", "d.oid");

  aRun.ForEachRow([&] {
    auto dictionary = std::make_unique<TTsdData>(aRun.Collection());
    aRun.ReadIdentity(*dictionary, {.Name = "DICTNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION",
                                    .OwnerJoined = false});
    dictionary->TemplateSchema = aRun.fQ->FieldByName("TEMPLATE_SCHEMA").AsString();
    dictionary->TemplateName = aRun.fQ->FieldByName("TMPLNAME").AsString();
    const std::string options = aRun.fQ->FieldByName("OPTIONS").AsString();
    std::optional<std::vector<TTsOption>> parsed = ParseTsOptions(options);
    // An option list read wrong would reach the target altered: the run stops instead.
    if (!parsed)
      throw EDatabaseError("The options of text search dictionary " + dictionary->ObjFullName() +
                           " are not in the form the server writes them: " + options);
    dictionary->Options = std::move(*parsed);
    aRun.AddLogged(std::move(dictionary));
  });
}

void ExtractTextSearchConfigurations(TPGDBExtract &aRun) {
  auto &sql = aRun.fQ->SQL();
  sql.clear();
  sql.push_back("select c.cfgname, n.nspname, pn.nspname as parser_schema, p.prsname,");
  // Each mapping entry as token, dictionary schema and name (chr(31) between them), in the
  // order of the token types and of the dictionaries each consults (chr(30) between them).
  sql.push_back("(select pg_catalog.string_agg(tt.alias || chr(31) || dn.nspname || chr(31) || md.dictname, chr(30)"
                " order by m.maptokentype, m.mapseqno)");
  sql.push_back(" from pg_catalog.pg_ts_config_map m");
  sql.push_back(" join pg_catalog.ts_token_type(c.cfgparser) tt on tt.tokid = m.maptokentype");
  sql.push_back(" join pg_catalog.pg_ts_dict md on md.oid = m.mapdict");
  sql.push_back(" join pg_catalog.pg_namespace dn on dn.oid = md.dictnamespace");
  sql.push_back(" where m.mapcfg = c.oid) as mappings, ds.description");
  sql.push_back("from pg_catalog.pg_ts_config c");
  sql.push_back("join pg_catalog.pg_namespace n on n.oid = c.cfgnamespace");
  sql.push_back("join pg_catalog.pg_ts_parser p on p.oid = c.cfgparser");
  sql.push_back("join pg_catalog.pg_namespace pn on pn.oid = p.prsnamespace");
  sql.push_back("left join pg_catalog.pg_description ds on ds.objoid = c.oid"
                " and ds.classoid = 'pg_catalog.pg_ts_config'::pg_catalog.regclass");
  sql.push_back(std::string("where c.oid >= ") + kPGFirstUserOid);
  aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "and");
  aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_ts_config", "c.oid");

  aRun.ForEachRow([&] {
    auto configuration = std::make_unique<TTscData>(aRun.Collection());
    aRun.ReadIdentity(*configuration, {.Name = "CFGNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION",
                                       .OwnerJoined = false});
    configuration->ParserSchema = aRun.fQ->FieldByName("PARSER_SCHEMA").AsString();
    configuration->ParserName = aRun.fQ->FieldByName("PRSNAME").AsString();
    for (const std::string &entry : PGSplitList(aRun.fQ->FieldByName("MAPPINGS").AsString(), '\x1e')) {
      const std::vector<std::string> parts = PGSplitList(entry, '\x1f');
      if (parts.size() != 3)
        throw EDatabaseError("A mapping of text search configuration " + configuration->ObjFullName() +
                             " could not be read");
      const std::string dictionary = configuration->QuoteIdent(parts[1]) + "." + configuration->QuoteIdent(parts[2]);
      auto &mappings = configuration->Mappings;
      if (mappings.empty() || mappings.back().Token != parts[0])
        mappings.push_back({parts[0], {}});
      mappings.back().Dictionaries.push_back(dictionary);
    }
    aRun.AddLogged(std::move(configuration));
  });
}

} // namespace vex
