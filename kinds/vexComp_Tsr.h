#pragma once
// Text search dictionaries and configurations: their CREATE and DROP texts and what takes
// the target's to the master's in place.
//
// A dictionary's options are altered in place (ALTER TEXT SEARCH DICTIONARY takes any of
// them away or sets them, the ones it names going to the end of the list); one whose
// template changed is made again. A configuration's mappings are added, altered and
// dropped token type by token type; one whose parser changed is made again. What is made
// again takes its dependants down first: the configurations that map to a dictionary, and
// the indexes, constraints, views and generated columns whose expressions name a
// configuration, which come back with their tables in the later steps. An index kept over
// a configuration whose mappings, or whose dictionaries' options, changed in place is
// rebuilt (REINDEX INDEX): its entries were made under the old ones.
//
// New dictionaries come before the configurations that map to them, and both before the
// columns and indexes that use them; those that go are dropped near the end, the
// configurations first.

#include "schema/vexClasses.h"

#include <optional>
#include <string>
#include <vector>

namespace vex {

// One option of a dictionary as the server keeps it: its name and its value's text.
struct TTsOption {
  std::string Name;
  std::string Value;
  bool operator==(const TTsOption &) const = default;
};

// The options of a dictionary kept as text by the server (pg_ts_dict.dictinitoption):
// "name = 'value', ..." with names written as identifiers and values as string constants
// (E'...' when they hold a backslash). None when TEXT is not of that form.
std::optional<std::vector<TTsOption>> ParseTsOptions(const std::string &text);

class TTsdData : public TDbObj {
public:
  explicit TTsdData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboTextSearchDictionary); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Tsd; }
  std::string ClassName() const override { return "TTsdData"; }
  // CREATE TEXT SEARCH DICTIONARY with its template and options, in the server's order.
  std::string Def() const override;
  std::string DropDef() const override;
  // The configurations that map to the dictionary go first; they come back with the
  // comparer's text search step.
  void DoBeforeDrop() override;
  std::string DescriptionKindWord() const override { return "TEXT SEARCH DICTIONARY"; }
  // The template, qualified.
  std::string TemplateText() const;
  // ALTER TEXT SEARCH DICTIONARY that makes the options of TARGET (the same dictionary
  // with the same template) these, in this order; empty when they already are.
  std::string OptionsAlterDef(const TTsdData &aTarget) const;

  std::string TemplateSchema, TemplateName;
  std::vector<TTsOption> Options;
};

// The dictionaries a configuration's token type is mapped to, in the order they are
// consulted; each qualified.
struct TTsMapping {
  std::string Token;
  std::vector<std::string> Dictionaries;
  bool operator==(const TTsMapping &) const = default;
};

class TTscData : public TDbObj {
public:
  explicit TTscData(TCustomObjs *aObjs) : TDbObj(aObjs) { SetObjType(dboTextSearchConfiguration); }

  TDbObjClass ObjClass() const override { return TDbObjClass::Tsc; }
  std::string ClassName() const override { return "TTscData"; }
  // CREATE TEXT SEARCH CONFIGURATION with its parser; the mappings are statements of their
  // own (MappingDefs).
  std::string Def() const override;
  std::string DropDef() const override;
  // Indexes, constraints and generated columns whose expressions name the configuration go
  // first (they come back with their tables' other indexes and columns); views are
  // dropped by the base.
  void DoBeforeDrop() override;
  std::string DescriptionKindWord() const override { return "TEXT SEARCH CONFIGURATION"; }
  std::string ParserText() const;
  // The ALTER TEXT SEARCH CONFIGURATION statements that take the mappings of TARGET (none:
  // a configuration just made, without any) to these: token types mapped alike grouped in
  // one statement, added, altered, then dropped.
  std::vector<std::string> MappingDefs(const TTscData *aTarget) const;

  std::string ParserSchema, ParserName;
  std::vector<TTsMapping> Mappings; // in the order of the parser's token types
};

} // namespace vex
