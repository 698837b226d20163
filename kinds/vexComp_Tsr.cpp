/*
 * Parses the option text the server keeps for a text search dictionary and builds the CREATE, DROP
 * and in-place ALTER statements for dictionaries and configurations. ParseTsOptions moves one
 * shared cursor through SkipBlanks, ReadIdentifier and ReadValue, and rejects the whole text on
 * any malformed piece. OptionsAlterDef compares the master's option list with the target's and
 * emits one ALTER that removes missing options and sets a tail of them again. MappingDefs groups
 * token-type mapping changes into ADD, ALTER and DROP statements. The DoBeforeDrop overrides drop
 * the dependants that must go first and disarm their links before the base drop.
 */
#include "kinds/vexComp_Tsr.h"

#include "kinds/vexComp_Tbl.h"

#include <algorithm>

namespace vex {

namespace {

void SkipBlanks(const std::string &text, size_t &at) {
  // Only the space character is skipped; any other whitespace is left for the readers.
  while (at < text.size() && text[at] == ' ')
    ++at;
}

// An identifier at AT, double-quoted or plain; none when there is none.
std::optional<std::string> ReadIdentifier(const std::string &text, size_t &at) {
  std::string name;
  // Inside quotes a doubled quote stands for one quote character, e.g. "a""b" reads as a"b; on
  // success the cursor ends just past the closing quote.
  if (at < text.size() && text[at] == '"') {
    for (++at; at < text.size(); ++at) {
      if (text[at] != '"') {
        name += text[at];
      } else if (at + 1 < text.size() && text[at + 1] == '"') {
        name += '"';
        ++at;
      } else {
        ++at;
        return name;
      }
    }
    return std::nullopt; // no closing quote
  }
  // An unquoted name runs to the first space, '=' or ','; an empty one, as when the text starts
  // with '=', fails.
  while (at < text.size() && text[at] != ' ' && text[at] != '=' && text[at] != ',')
    name += text[at++];
  if (name.empty())
    return std::nullopt;
  return name;
}

// A value at AT: a string constant (E'...' reads backslashes as escaping the next
// character), or a plain word up to the next comma.
std::optional<std::string> ReadValue(const std::string &text, size_t &at) {
  std::string value;
  bool escapes = false;
  // E or e starts an escape string only when a quote follows directly, e.g. english is read as a
  // plain word.
  if (at + 1 < text.size() && (text[at] == 'E' || text[at] == 'e') && text[at + 1] == '\'') {
    escapes = true;
    ++at;
  }
  if (at < text.size() && text[at] == '\'') {
    for (++at; at < text.size(); ++at) {
      const char ch = text[at];
      // With escapes on, a backslash takes the next character as is, so E'a\'b' gives a'b; a
      // backslash as the last character leaves the constant unclosed.
      if (escapes && ch == '\\' && at + 1 < text.size()) {
        value += text[++at];
      } else if (ch != '\'') {
        value += ch;
      } else if (at + 1 < text.size() && text[at + 1] == '\'') {
        value += '\'';
        ++at;
      } else {
        ++at;
        return value;
      }
    }
    return std::nullopt; // no closing quote
  }
  // A plain value runs to the next comma and loses its trailing spaces; the caller has already
  // skipped the leading ones.
  while (at < text.size() && text[at] != ',')
    value += text[at++];
  while (!value.empty() && value.back() == ' ')
    value.pop_back();
  if (value.empty())
    return std::nullopt;
  return value;
}

bool HasOption(const std::vector<TTsOption> &options, const std::string &name) {
  return std::any_of(options.begin(), options.end(), [&](const TTsOption &o) { return o.Name == name; });
}

// Drops the users of OBJ that the comparison makes again in its later steps: the target's
// indexes, constraints and stored generated columns.
void DropRemadeUsers(TDbObj &obj) {
  for (size_t i = 0; i < obj.UseIn().size(); ++i) {
    TDependObj &link = obj.UseIn()[i];
    TDbObj *user = link.Obj;
    if (!link.Active || user == nullptr || !user->GetObjCreated())
      continue;
    // Only a stored generated column that is not inherited and belongs to a table qualifies; other
    // columns are left in place.
    const auto *column = dynamic_cast<const TFldData *>(user);
    const bool generated = column != nullptr && column->IsGeneratedStored() && !column->Inherited &&
                           column->GetOwnObj() != nullptr && column->GetOwnObj()->Is(TDbObjClass::Tbl);
    if (user->Is(TDbObjClass::Idx) || user->Is(TDbObjClass::Ctr) || generated) {
      user->DropDependDef();
      // The link is disarmed once its user is dropped, so that user is not handled twice.
      link.Active = false;
    }
  }
}

} // namespace

std::optional<std::vector<TTsOption>> ParseTsOptions(const std::string &text) {
  std::vector<TTsOption> options;
  size_t at = 0;
  SkipBlanks(text, at);
  // Empty or all-blank text is a valid empty option list, not a failure.
  if (at == text.size())
    return options;
  for (;;) {
    TTsOption option;
    const std::optional<std::string> name = ReadIdentifier(text, at);
    SkipBlanks(text, at);
    // Each item must be name = value; e.g. "a = 1, b = 'x'" gives {a, 1} and {b, x}, while "a 1"
    // fails at the missing '='.
    if (!name || at == text.size() || text[at] != '=')
      return std::nullopt;
    ++at;
    SkipBlanks(text, at);
    const std::optional<std::string> value = ReadValue(text, at);
    if (!value)
      return std::nullopt;
    options.push_back({*name, *value});
    SkipBlanks(text, at);
    if (at == text.size())
      return options;
    // Anything other than a comma after a value fails the whole text; a trailing comma also fails,
    // because the next ReadIdentifier finds no name.
    if (text[at] != ',')
      return std::nullopt;
    ++at;
    SkipBlanks(text, at);
  }
}

// ---------------------------------------------------------------------------------------
// TTsdData

std::string TTsdData::TemplateText() const { return QuoteIdent(TemplateSchema) + "." + QuoteIdent(TemplateName); }

std::string TTsdData::Def() const {
  // Options are written in list order, each name quoted and each value as a PostgreSQL string
  // literal.
  std::string text = "CREATE TEXT SEARCH DICTIONARY " + ObjFullName() + " (TEMPLATE = " + TemplateText();
  for (const TTsOption &option : Options)
    text += ", " + QuoteIdent(option.Name) + " = " + QuoteLiteral(option.Value, dbPostgreSQL);
  return text + ")";
}

std::string TTsdData::DropDef() const { return "DROP TEXT SEARCH DICTIONARY " + ObjFullName(); }

void TTsdData::DoBeforeDrop() {
  for (size_t i = 0; i < UseIn().size(); ++i) {
    TDependObj &link = UseIn()[i];
    // Only active links to created configurations are handled, and each such configuration is
    // dropped rather than altered.
    if (link.Active && link.Obj != nullptr && link.Obj->GetObjCreated() && link.Obj->Is(TDbObjClass::Tsc)) {
      link.Obj->DropDependDef();
      link.Active = false;
    }
  }
  TDbObj::DoBeforeDrop();
}

std::string TTsdData::OptionsAlterDef(const TTsdData &aTarget) const {
  // ALTER takes away each option it names and appends those it gives a value, in its own
  // order. The options of the master's list up to KEPT are the target's that it leaves
  // alone: those of the target named there, in the target's order, must be exactly them.
  auto keptPrefixHolds = [&](size_t kept) {
    std::vector<TTsOption> left;
    for (const TTsOption &option : aTarget.Options)
      if (std::any_of(Options.begin(), Options.begin() + static_cast<std::ptrdiff_t>(kept),
                      [&](const TTsOption &o) { return o.Name == option.Name; }))
        left.push_back(option);
    return std::equal(left.begin(), left.end(), Options.begin(), Options.begin() + static_cast<std::ptrdiff_t>(kept));
  };
  // Tries the longest prefix first and shrinks it; values are compared as well as names. Example:
  // target a, b, c and master a, c, d. Kept 3 fails because the target's matches a, c are shorter
  // than a, c, d, while kept 2 holds because a, c equals a, c. So b is removed and d is set: (b, d
  // = ...).
  size_t kept = Options.size();
  while (kept > 0 && !keptPrefixHolds(kept))
    --kept;
  std::vector<std::string> changes;
  for (const TTsOption &option : aTarget.Options)
    if (!HasOption(Options, option.Name))
      changes.push_back(QuoteIdent(option.Name));
  for (size_t i = kept; i < Options.size(); ++i)
    changes.push_back(QuoteIdent(Options[i].Name) + " = " + QuoteLiteral(Options[i].Value, dbPostgreSQL));
  // Nothing is emitted when the kept prefix covers the whole master list and no target option is
  // missing from it.
  if (changes.empty())
    return {};
  std::string text = "ALTER TEXT SEARCH DICTIONARY " + ObjFullName() + " (";
  for (size_t i = 0; i < changes.size(); ++i)
    text += (i == 0 ? "" : ", ") + changes[i];
  return text + ")";
}

// ---------------------------------------------------------------------------------------
// TTscData

std::string TTscData::ParserText() const { return QuoteIdent(ParserSchema) + "." + QuoteIdent(ParserName); }

std::string TTscData::Def() const {
  return "CREATE TEXT SEARCH CONFIGURATION " + ObjFullName() + " (PARSER = " + ParserText() + ")";
}

std::string TTscData::DropDef() const { return "DROP TEXT SEARCH CONFIGURATION " + ObjFullName(); }

void TTscData::DoBeforeDrop() {
  DropRemadeUsers(*this);
  TDbObj::DoBeforeDrop();
}

std::vector<std::string> TTscData::MappingDefs(const TTscData *aTarget) const {
  // With no target every mapping counts as new and gets ADD.
  auto targetMapping = [&](const std::string &token) -> const TTsMapping * {
    if (aTarget == nullptr)
      return nullptr;
    auto it = std::find_if(aTarget->Mappings.begin(), aTarget->Mappings.end(),
                           [&](const TTsMapping &m) { return m.Token == token; });
    return it == aTarget->Mappings.end() ? nullptr : &*it;
  };
  // Token types that take the same dictionaries under the same verb share a statement,
  // placed where the first of them comes.
  struct TGroup {
    std::string Verb;
    std::vector<std::string> Dictionaries;
    std::vector<std::string> Tokens;
  };
  std::vector<TGroup> groups;
  auto add = [&](const std::string &verb, const std::string &token, const std::vector<std::string> &dictionaries) {
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const TGroup &g) { return g.Verb == verb && g.Dictionaries == dictionaries; });
    if (it == groups.end())
      groups.push_back({verb, dictionaries, {token}});
    else
      it->Tokens.push_back(token);
  };
  // The passes run ADD, ALTER, then DROP, so the statements come out in that verb order, each
  // group placed where its first token appears.
  for (const TTsMapping &mapping : Mappings)
    if (targetMapping(mapping.Token) == nullptr)
      add("ADD", mapping.Token, mapping.Dictionaries);
  for (const TTsMapping &mapping : Mappings)
    if (const TTsMapping *old = targetMapping(mapping.Token); old != nullptr && *old != mapping)
      add("ALTER", mapping.Token, mapping.Dictionaries);
  if (aTarget != nullptr)
    for (const TTsMapping &old : aTarget->Mappings)
      if (std::none_of(Mappings.begin(), Mappings.end(), [&](const TTsMapping &m) { return m.Token == old.Token; }))
        add("DROP", old.Token, {});

  std::vector<std::string> statements;
  for (const TGroup &group : groups) {
    std::string text = "ALTER TEXT SEARCH CONFIGURATION " + ObjFullName() + " " + group.Verb + " MAPPING FOR ";
    for (size_t i = 0; i < group.Tokens.size(); ++i)
      text += (i == 0 ? "" : ", ") + QuoteIdent(group.Tokens[i]);
    // DROP names only token types; the others list the dictionaries as already qualified, without
    // quoting them again.
    if (group.Verb != "DROP") {
      text += " WITH ";
      for (size_t i = 0; i < group.Dictionaries.size(); ++i)
        text += (i == 0 ? "" : ", ") + group.Dictionaries[i];
    }
    statements.push_back(text);
  }
  return statements;
}

} // namespace vex
