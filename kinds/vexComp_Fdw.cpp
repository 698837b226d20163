/*
 * Builds CREATE and DROP texts for foreign data wrappers, servers, user mappings and foreign
 * tables, together with the OPTIONS clauses they share. OptionsClause writes a full option list
 * for CREATE. AlterOptionsClause compares two option maps and writes the DROP, ADD and SET items
 * that turn the target into the master. Both can write kHiddenValue in place of every value, which
 * TUsmData::ShownDef uses to show a mapping without its option values.
 */
#include "kinds/vexComp_Fdw.h"

#include "schema/vexStatement.h"

namespace vex {

namespace {

std::string Ident(const std::string &name) { return QuoteDBIdent(name, dbPostgreSQL); }
std::string Literal(const std::string &text) { return QuoteLiteral(text, dbPostgreSQL); }

// A hidden value is written without quoting; a real value is written as a PostgreSQL literal.
std::string OptionValue(const std::string &value, bool hidden) { return hidden ? kHiddenValue : Literal(value); }

} // namespace

// ---------------------------------------------------------------------------------------
// Options

std::string OptionsClause(const TFdwOptions &aOptions, bool aHidden) {
  // No options give no clause at all, not an empty OPTIONS ().
  if (aOptions.empty())
    return {};
  std::string text;
  // Items come in the map's name order, separated by ", ".
  for (const auto &[name, value] : aOptions)
    text += (text.empty() ? "" : ", ") + Ident(name) + " " + OptionValue(value, aHidden);
  return " OPTIONS (" + text + ")";
}

std::string AlterOptionsClause(const TFdwOptions &aMaster, const TFdwOptions &aTarget, bool aHidden) {
  std::string text;
  auto add = [&text](const std::string &item) { text += (text.empty() ? "" : ", ") + item; };
  // Names found only in the target are dropped, ahead of the other items.
  for (const auto &[name, value] : aTarget)
    if (aMaster.find(name) == aMaster.end())
      add("DROP " + Ident(name));
  // Master {a:'1', b:'2'} and target {b:'3', c:'4'} give OPTIONS (DROP c, ADD a '1', SET b '2'),
  // with the names as Ident writes them; an option with an equal value gives no item.
  for (const auto &[name, value] : aMaster) {
    const auto old = aTarget.find(name);
    if (old == aTarget.end())
      add("ADD " + Ident(name) + " " + OptionValue(value, aHidden));
    else if (old->second != value)
      add("SET " + Ident(name) + " " + OptionValue(value, aHidden));
  }
  // Unlike OptionsClause, there is no leading space; with no difference the result is an empty
  // string.
  return text.empty() ? text : "OPTIONS (" + text + ")";
}

// ---------------------------------------------------------------------------------------
// Definitions

std::string TFdwData::Def() const {
  std::string text = "CREATE FOREIGN DATA WRAPPER " + QuoteIdent(ObjName());
  // Handler and validator are inserted as stored, not quoted again, since they may carry a schema
  // qualification.
  if (!Handler.empty())
    text += " HANDLER " + Handler;
  if (!Validator.empty())
    text += " VALIDATOR " + Validator;
  return text + OptionsClause(Options);
}

std::string TFdwData::DropDef() const { return "DROP FOREIGN DATA WRAPPER " + QuoteIdent(ObjName()); }

std::string TSrvData::Def() const {
  std::string text = "CREATE SERVER " + QuoteIdent(ObjName());
  // TYPE and VERSION follow the flags, not whether the strings are empty.
  if (HasType)
    text += " TYPE " + Literal(Type);
  if (HasVersion)
    text += " VERSION " + Literal(Version);
  return text + " FOREIGN DATA WRAPPER " + QuoteIdent(Wrapper) + OptionsClause(Options);
}

std::string TSrvData::DropDef() const { return "DROP SERVER " + QuoteIdent(ObjName()); }

std::string TUsmData::ForClause() const {
  // The role is ObjName and the server is Schema(); PUBLIC is written as an unquoted keyword.
  return "FOR " + (Public ? std::string("PUBLIC") : QuoteIdent(ObjName())) + " SERVER " + QuoteIdent(Schema());
}

std::string TUsmData::Def() const { return "CREATE USER MAPPING " + ForClause() + OptionsClause(Options); }

std::string TUsmData::ShownDef() const {
  // Same as Def, but every option value is written as kHiddenValue.
  return "CREATE USER MAPPING " + ForClause() + OptionsClause(Options, true);
}

std::string TUsmData::DropDef() const { return "DROP USER MAPPING " + ForClause(); }

std::string TUsmData::ShownName() const {
  return "for " + (Public ? std::string("PUBLIC") : QuoteIdent(ObjName())) + " on server " + QuoteIdent(Schema());
}

std::string TFtbData::Def() const {
  // Columns is placed verbatim between two CRLF line breaks.
  return "CREATE FOREIGN TABLE " + ObjFullName() + " (\r\n" + Columns + "\r\n) SERVER " + QuoteIdent(Server) +
         OptionsClause(Options);
}

std::string TFtbData::DropDef() const { return "DROP FOREIGN TABLE " + ObjFullName(); }

} // namespace vex
