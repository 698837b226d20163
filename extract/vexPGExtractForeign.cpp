// Foreign data wrappers, servers, user mappings and foreign tables, read from the catalogs,
// one query per kind. Generic options come as the catalog keeps them ("name=value"), each
// prefixed by its length in bytes, so that no value can be mistaken for a separator.
// Routines and types are rendered under an empty search path: every name outside
// pg_catalog comes qualified. What an extension brings (its wrapper, and the servers made
// with it by the extension itself) is left out.

#include "extract/vexPGExtractForeign.h"

#include "kinds/vexComp_Fdw.h"
#include "extract/vexPGDatabaseExtract.h"
#include "schema/vexCompObj.h"

#include <map>
#include <string>
#include <vector>

namespace vex {

namespace {

// The select-list text that reads the options array COLUMN.
std::string EncodedOptions(const std::string &column) {
  // Options are sorted and each is written after its byte length and a colon, with no separator:
  // {host=x,a=1} becomes "3:a=16:host=x". An empty or null array aggregates to null.
  return "(select pg_catalog.string_agg(pg_catalog.octet_length(o)::text || ':' || o, '' order by o)"
         " from pg_catalog.unnest(" + column + ") o)";
}

// The texts of an encoded list, each written after its length in bytes and a colon
// ("2:id4:note"); a list cut short ends at its last whole text.
std::vector<std::string> LengthPrefixedTexts(const std::string &encoded) {
  // Each text is read by taking the digits before the next colon as a byte count, then that many
  // bytes after it; octet_length counts bytes, as std::string does.
  std::vector<std::string> texts;
  size_t pos = 0;
  // Tracing "2:id4:note": colon at 1, length 2, text "id", pos 4; colon at 5, length 4, text
  // "note", pos 10, which ends the loop.
  while (pos < encoded.size()) {
    const size_t colon = encoded.find(':', pos);
    // No colon left means no further length can be read, so decoding stops here.
    if (colon == std::string::npos)
      break;
    const size_t length = std::stoul(encoded.substr(pos, colon - pos));
    texts.push_back(encoded.substr(colon + 1, length));
    pos = colon + 1 + length;
  }
  return texts;
}

// The options of EncodedOptions' text.
TFdwOptions DecodeOptions(const std::string &encoded) {
  TFdwOptions options;
  for (const std::string &option : LengthPrefixedTexts(encoded)) {
    // The split is at the first '=', so a value may itself hold '='; an option without '=' is kept
    // with an empty value.
    const size_t equals = option.find('=');
    if (equals == std::string::npos)
      options[option] = {};
    else
      options[option.substr(0, equals)] = option.substr(equals + 1);
  }
  return options;
}

// Names and values encoded one after the other, as LengthPrefixedTexts reads them.
std::map<std::string, std::string> DecodePairs(const std::string &encoded) {
  std::map<std::string, std::string> pairs;
  const std::vector<std::string> texts = LengthPrefixedTexts(encoded);
  // Texts alternate name, value; a trailing name without a value is dropped because i + 1 must
  // stay below the count.
  for (size_t i = 0; i + 1 < texts.size(); i += 2)
    pairs[texts[i]] = texts[i + 1];
  return pairs;
}

// The description of the object itself (objsubid 0) in the named catalog, never one of its
// columns.
std::string DescriptionJoin(const std::string &catalog, const std::string &oid) {
  return "left join pg_catalog.pg_description d on d.objoid = " + oid + " and d.objsubid = 0"
         " and d.classoid = 'pg_catalog." + catalog + "'::pg_catalog.regclass";
}

} // namespace

void ExtractForeignData(TPGDBExtract &aRun) {
  TCustomObjs *objs = aRun.Collection();
  auto &sql = aRun.fQ->SQL();
  // Every query of this function runs inside WithQualifyingSearchPath, so regproc and format_type
  // output comes with schema names.
  aRun.WithQualifyingSearchPath([&] {
    sql.clear();
    sql.push_back("select w.fdwname, d.description,");
    // An OID of 0 means no handler; the case then yields null, read as an empty string.
    sql.push_back("case when w.fdwhandler <> 0 then w.fdwhandler::pg_catalog.regproc::text end as handler,");
    sql.push_back("case when w.fdwvalidator <> 0 then w.fdwvalidator::pg_catalog.regproc::text end as validator,");
    sql.push_back(EncodedOptions("w.fdwoptions") + " as options");
    sql.push_back("from pg_catalog.pg_foreign_data_wrapper w");
    sql.push_back(DescriptionJoin("pg_foreign_data_wrapper", "w.oid"));
    sql.push_back("where " + aRun.PGNotExtensionMember("pg_foreign_data_wrapper", "w.oid"));
    aRun.ForEachRow([&] {
      auto wrapper = std::make_unique<TFdwData>(objs);
      // These queries add no owner join, so ReadIdentity is told not to look for owner columns.
      aRun.ReadIdentity(*wrapper, {.Name = "FDWNAME", .Description = "DESCRIPTION", .OwnerJoined = false});
      wrapper->Handler = aRun.fQ->FieldByName("HANDLER").AsString();
      wrapper->Validator = aRun.fQ->FieldByName("VALIDATOR").AsString();
      wrapper->Options = DecodeOptions(aRun.fQ->FieldByName("OPTIONS").AsString());
      aRun.AddLogged(std::move(wrapper));
    });

    sql.push_back("select s.srvname, w.fdwname, d.description, s.srvtype, s.srvversion,");
    // Null and empty text both read as an empty string, so these flags tell whether a type or
    // version was given at all.
    sql.push_back("s.srvtype is not null as has_type, s.srvversion is not null as has_version,");
    sql.push_back(EncodedOptions("s.srvoptions") + " as options");
    sql.push_back("from pg_catalog.pg_foreign_server s");
    sql.push_back("join pg_catalog.pg_foreign_data_wrapper w on w.oid = s.srvfdw");
    sql.push_back(DescriptionJoin("pg_foreign_server", "s.oid"));
    sql.push_back("where " + aRun.PGNotExtensionMember("pg_foreign_server", "s.oid"));
    aRun.ForEachRow([&] {
      auto server = std::make_unique<TSrvData>(objs);
      aRun.ReadIdentity(*server, {.Name = "SRVNAME", .Description = "DESCRIPTION", .OwnerJoined = false});
      server->Wrapper = aRun.fQ->FieldByName("FDWNAME").AsString();
      server->HasType = aRun.fQ->FieldByName("HAS_TYPE").AsBoolean();
      server->Type = aRun.fQ->FieldByName("SRVTYPE").AsString();
      server->HasVersion = aRun.fQ->FieldByName("HAS_VERSION").AsBoolean();
      server->Version = aRun.fQ->FieldByName("SRVVERSION").AsString();
      server->Options = DecodeOptions(aRun.fQ->FieldByName("OPTIONS").AsString());
      aRun.AddLogged(std::move(server));
    });

    // pg_user_mappings shows the options to whoever may see them; the catalog itself only
    // to superusers. To others it shows no options at all, which would read as a mapping
    // without options: whether they are shown is asked as the view asks it.
    sql.push_back("select u.srvname, u.usename, u.umuser = 0 as is_public,");
    sql.push_back(EncodedOptions("u.umoptions") + " as options,");
    // The mapped role itself may read the options if it owns the server's role or may use the
    // server.
    sql.push_back("(u.umuser <> 0 and u.usename = current_user");
    sql.push_back("   and (pg_catalog.pg_has_role(s.srvowner, 'USAGE') or pg_catalog.has_server_privilege(s.oid, 'USAGE')))");
    sql.push_back(" or (u.umuser = 0 and pg_catalog.pg_has_role(s.srvowner, 'USAGE'))");
    // Superusers may read every mapping; coalesce gives false when current_user has no row in
    // pg_roles.
    sql.push_back(" or coalesce((select r.rolsuper from pg_catalog.pg_roles r where r.rolname = current_user), false)");
    sql.push_back(" as options_readable");
    sql.push_back("from pg_catalog.pg_user_mappings u");
    sql.push_back("join pg_catalog.pg_foreign_server s on s.oid = u.srvid");
    sql.push_back("where " + aRun.PGNotExtensionMember("pg_foreign_server", "u.srvid"));
    // Mappings whose options cannot be read are gathered here and warned about once the rows have
    // all been read.
    std::vector<std::string> unreadable;
    aRun.ForEachRow([&] {
      auto mapping = std::make_unique<TUsmData>(objs);
      mapping->Public = aRun.fQ->FieldByName("IS_PUBLIC").AsBoolean();
      mapping->SetObjName(mapping->Public ? "PUBLIC" : aRun.fQ->FieldByName("USENAME").AsString());
      // The server's name goes in the schema slot, so a mapping is identified by server and user
      // together.
      mapping->SetSchema(aRun.fQ->FieldByName("SRVNAME").AsString());
      mapping->OptionsKnown = aRun.fQ->FieldByName("OPTIONS_READABLE").AsBoolean();
      // Options are decoded only when readable; otherwise they stay empty with OptionsKnown false.
      if (mapping->OptionsKnown)
        mapping->Options = DecodeOptions(aRun.fQ->FieldByName("OPTIONS").AsString());
      else
        unreadable.push_back(mapping->ShownName());
      aRun.AddLogged(std::move(mapping));
    });
    for (const std::string &name : unreadable) {
      const std::string text = "this role may not read the options of the user mapping " + name +
                               " (only a superuser, the server's owner or the mapped role may)"
                               "; they are taken as unknown, and neither compared nor written";
      // Each warning goes both to the message manager and to the log.
      aRun.MsgManager()->AddMsg(text, mt_Wrn);
      aRun.LogLine("Warning: " + text);
    }

    // The columns as CREATE FOREIGN TABLE lists them, then the checks.
    const std::string columnOptions =
        "(select ' OPTIONS (' || pg_catalog.string_agg(pg_catalog.quote_ident(pg_catalog.split_part(o, '=', 1))"
        " || ' ' || pg_catalog.quote_literal(pg_catalog.substr(o, pg_catalog.strpos(o, '=') + 1)), ', ' order by o)"
        " || ')' from pg_catalog.unnest(a.attfdwoptions) o)";
    sql.push_back("select c.relname, n.nspname, s.srvname, d.description,");
    sql.push_back(EncodedOptions("ft.ftoptions") + " as options,");
    // Column names and descriptions alternate, each length-prefixed, in column order, to be read
    // by DecodePairs; the inner join leaves out columns without a description.
    sql.push_back("(select pg_catalog.string_agg(pg_catalog.octet_length(a.attname)::text || ':' || a.attname");
    sql.push_back("   || pg_catalog.octet_length(cd.description)::text || ':' || cd.description, '' order by a.attnum)");
    sql.push_back("  from pg_catalog.pg_attribute a");
    sql.push_back("  join pg_catalog.pg_description cd on cd.objoid = a.attrelid and cd.objsubid = a.attnum");
    sql.push_back("   and cd.classoid = 'pg_catalog.pg_class'::pg_catalog.regclass");
    sql.push_back("  where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped) as column_descriptions,");
    // concat_ws skips nulls, so a table without checks gets only its column lines, and the parts
    // are joined with a comma and CRLF.
    sql.push_back("pg_catalog.concat_ws(E',\\r\\n',");
    sql.push_back(" (select pg_catalog.string_agg('    ' || pg_catalog.quote_ident(a.attname) || ' '");
    sql.push_back("    || pg_catalog.format_type(a.atttypid, a.atttypmod) || coalesce(" + columnOptions + ", '')");
    // COLLATE is written only where a column's collation differs from its type's.
    sql.push_back("    || case when a.attcollation <> t.typcollation then ' COLLATE '");
    sql.push_back("         || pg_catalog.quote_ident(cn.nspname) || '.' || pg_catalog.quote_ident(co.collname) else '' end");
    sql.push_back("    || case when a.attnotnull then ' NOT NULL' else '' end");
    // A stored generated column writes its expression; any other column with an attrdef row gets
    // DEFAULT, and one without gets nothing.
    sql.push_back("    || case when a.attgenerated = 's' then ' GENERATED ALWAYS AS ('");
    sql.push_back("         || pg_catalog.pg_get_expr(ad.adbin, ad.adrelid) || ') STORED'");
    sql.push_back("       else coalesce(' DEFAULT ' || pg_catalog.pg_get_expr(ad.adbin, ad.adrelid), '') end,");
    sql.push_back("    E',\\r\\n' order by a.attnum)");
    sql.push_back("   from pg_catalog.pg_attribute a");
    sql.push_back("   join pg_catalog.pg_type t on t.oid = a.atttypid");
    sql.push_back("   left join pg_catalog.pg_collation co on co.oid = a.attcollation");
    sql.push_back("   left join pg_catalog.pg_namespace cn on cn.oid = co.collnamespace");
    sql.push_back("   left join pg_catalog.pg_attrdef ad on ad.adrelid = a.attrelid and ad.adnum = a.attnum");
    sql.push_back("  where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped),");
    sql.push_back(" (select pg_catalog.string_agg('    CONSTRAINT ' || pg_catalog.quote_ident(k.conname) || ' '");
    sql.push_back("    || pg_catalog.pg_get_constraintdef(k.oid), E',\\r\\n' order by k.conname)");
    sql.push_back("   from pg_catalog.pg_constraint k where k.conrelid = c.oid and k.contype = 'c')) as columns");
    sql.push_back("from pg_catalog.pg_foreign_table ft");
    sql.push_back("join pg_catalog.pg_class c on c.oid = ft.ftrelid");
    sql.push_back("join pg_catalog.pg_namespace n on n.oid = c.relnamespace");
    sql.push_back("join pg_catalog.pg_foreign_server s on s.oid = ft.ftserver");
    sql.push_back(DescriptionJoin("pg_class", "c.oid"));
    // "where" starts the condition, as this query has none before the filters.
    aRun.AddSystemSchemaFilter(*aRun.fQ, "n", "where");
    aRun.PGAddExtensionMemberFilter(*aRun.fQ, "pg_class", "c.oid");
    aRun.ForEachRow([&] {
      auto table = std::make_unique<TFtbData>(objs);
      aRun.ReadIdentity(*table, {.Name = "RELNAME", .Schema = "NSPNAME", .Description = "DESCRIPTION",
                                 .OwnerJoined = false});
      table->Server = aRun.fQ->FieldByName("SRVNAME").AsString();
      // The column and check lines are kept as one text, as the query built them.
      table->Columns = aRun.fQ->FieldByName("COLUMNS").AsString();
      table->Options = DecodeOptions(aRun.fQ->FieldByName("OPTIONS").AsString());
      // Only columns that have a description appear in this map.
      table->ColumnDescriptions = DecodePairs(aRun.fQ->FieldByName("COLUMN_DESCRIPTIONS").AsString());
      aRun.AddLogged(std::move(table));
    });
  });
}

} // namespace vex
