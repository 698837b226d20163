/*
 * Gives each test a fresh pair of PostgreSQL structures. The comparer reads them and writes its
 * statements into the one executor, and the constructor wires all of this together. Log lines and
 * error messages are routed into two vectors that tests can inspect. Tests first fill either side
 * through the static Add helpers, picking the side with M() or T(), and then call Compare. Script
 * and Statements only read back what an earlier comparison wrote into the executor, so on their
 * own they return nothing new.
 */
#pragma once
// Master and target structures built by hand, a PostgreSQL executor and a comparer wired
// together; helpers to add schemas, tables, columns and domains and to read the script.

#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Tbl.h"
#include "compare/vexKorrin.h"
#include "schema/vexDBStructure.h"
#include "script/vexPGSQLExec.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace comparetest {

using namespace vex;

// Column description: name, type, and optional attributes.
struct Col {
  // Tests fill this struct by brace initialisation in field order, as in {"pct", iftDomain, 0,
  // false, "", "percent"}, so reordering these fields would change what every test builds.
  std::string name;
  // A bare {"id"} therefore describes a nullable integer column without a default.
  TDBFieldType type = iftInteger;
  int length = 0;
  bool notNull = false;
  std::string defValue;
  std::string domain; // for iftDomain
  int precision = 0;
  int scale = 0;
};

class CompareFixture : public ::testing::Test {
protected:
  CompareFixture() {
    master.SetName("Master");
    target.SetName("Target");
    exec.SetName("PGSQLExec1");
    korrin.SetName("Korrin1");
    master.SetDatabaseType(dbPostgreSQL);
    target.SetDatabaseType(dbPostgreSQL);
    korrin.SetDatabaseType(dbPostgreSQL);
    // The comparer gets raw pointers to members of this fixture, which live as long as it.
    korrin.SetDBStructureMaster(&master);
    korrin.SetDBStructureTarget(&target);
    korrin.SetSQLExec(&exec);
    // The lambdas capture this, so log and errors fill during CompareDatabases.
    korrin.SetOnLogNextLine([this](TObject *, const std::string &line) { log.push_back(line); });
    korrin.SetOnErrorMessage(
        [this](TObject *, const std::string &text) { errors.push_back(text); });
  }

  TCustomObjs &M() { return *master.Objs(); }
  TCustomObjs &T() { return *target.Objs(); }

  static TSchData *AddSchema(TCustomObjs &objs, const std::string &name) {
    auto schema = std::make_unique<TSchData>(&objs);
    schema->SetObjName(name);
    return static_cast<TSchData *>(objs.AddObj(std::move(schema)));
  }

  static TFldData *AddColumn(TTblData &table, const Col &c) {
    auto fld = std::make_unique<TFldData>(table.Objs());
    fld->SetObjName(c.name);
    fld->FieldType = c.type;
    fld->CharLength = c.length;
    // The flag is inverted here, so a Col left at its default gives a nullable field.
    fld->Nullable = !c.notNull;
    fld->SetDefValue(c.defValue);
    fld->EditExtras().DomainName = c.domain;
    fld->Precision = c.precision;
    fld->Scale = c.scale;
    // Positions are 1-based in the order added: the third column of a table gets Count() 2 + 1 =
    // 3. This step must come before AddField, which raises the count.
    fld->Position = table.Flds.Count() + 1;
    return table.AddField(std::move(fld));
  }

  static TTblData *AddTable(TCustomObjs &objs, const std::string &schema, const std::string &name,
                            const std::vector<Col> &cols) {
    auto table = std::make_unique<TTblData>(&objs);
    table->SetSchema(schema);
    table->SetObjName(name);
    // The columns are attached before the collection takes ownership of the table.
    for (const Col &c : cols)
      AddColumn(*table, c);
    return static_cast<TTblData *>(objs.AddObj(std::move(table)));
  }

  static TDmnData *AddDomain(TCustomObjs &objs, const std::string &schema, const std::string &name,
                             TDBFieldType type) {
    auto domain = std::make_unique<TDmnData>(&objs);
    domain->SetSchema(schema);
    domain->SetObjName(name);
    domain->Data().FieldType = type;
    return static_cast<TDmnData *>(objs.AddObj(std::move(domain)));
  }

  // Runs the comparison and returns the script lines.
  std::vector<std::string> Compare() {
    korrin.CompareDatabases();
    return Script();
  }

  std::vector<std::string> Script() {
    TStringList lines;
    exec.GetScript(lines, false);
    return lines;
  }

  // The script's statements of kind stStatement, one text each (lines joined by CR LF).
  std::vector<std::string> Statements() {
    std::vector<std::string> texts;
    // Only stStatement entries are kept, so descriptions and other kinds of entry never show up
    // here.
    for (const auto &st : exec.StatSeq)
      if (st->Typ == stStatement)
        texts.push_back(st->TextString());
    return texts;
  }

  TDBStructure master;
  TDBStructure target;
  TPGSQLExec exec;
  TKorrin korrin;
  std::vector<std::string> log;
  std::vector<std::string> errors;
};

} // namespace comparetest
