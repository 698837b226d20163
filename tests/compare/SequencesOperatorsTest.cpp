// Sequences, operators and operator classes: their texts and the comparer steps that
// create, alter and drop them.

#include "CompareFixture.h"

#include "kinds/vexComp_Gnr.h"
#include "kinds/vexComp_Opr.h"

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

// The statements of a comparison without its search-path switches.
template <class Fixture> Lines Ddl(Fixture &f) {
  // Templated on the fixture, because both fixtures below make Statements public with a using
  // declaration.
  Lines out;
  for (const std::string &text : f.Statements())
    if (text.rfind("SET SEARCH_PATH", 0) != 0)
      out.push_back(text);
  return out;
}

class SequencesTest : public CompareFixture {
public:
  using CompareFixture::Statements;

protected:
  // Sequences are compared together with tables, so serial columns and owned sequences can be
  // tested.
  SequencesTest() { korrin.SetCompareObjects({coGenerator, coTable}); }

  // Builds a sequence in public starting at 1, with no bounds set. As
  // SettersTreatNoMaximumAndNoCache shows, Cache reads 20 when never set.
  static TGnrData *AddSequence(TCustomObjs &objs, const std::string &name,
                               const std::string &increment = "1") {
    auto sequence = std::make_unique<TGnrData>(&objs);
    sequence->SetSchema("public");
    sequence->SetObjName(name);
    sequence->IncrementBy = increment;
    sequence->StartWith = "1";
    return static_cast<TGnrData *>(objs.AddObj(std::move(sequence)));
  }
};

TEST_F(SequencesTest, DefinitionWritesItsClausesInOrderOnOneLine) {
  // The name is quoted for its space. The clauses follow in a fixed order on one line, and CYCLE
  // and OWNED BY are appended last once set.
  TGnrData *s = AddSequence(M(), "Order No", "5");
  s->MinValue = "10";
  s->SetMaxValue("900");
  s->StartWith = "15";
  s->SetCache("4");
  EXPECT_EQ(s->Def(), "CREATE SEQUENCE public.\"Order No\" INCREMENT BY 5 MINVALUE 10 MAXVALUE 900 "
                      "START WITH 15 CACHE 4");
  s->Cycle = true;
  s->OwnedBy = "public.t.id";
  EXPECT_EQ(s->Def(), "CREATE SEQUENCE public.\"Order No\" INCREMENT BY 5 MINVALUE 10 MAXVALUE 900 "
                      "START WITH 15 CACHE 4 CYCLE OWNED BY public.t.id");
  EXPECT_EQ(s->DropDef(), "DROP SEQUENCE public.\"Order No\"");
}

TEST_F(SequencesTest, SettersTreatNoMaximumAndNoCache) {
  TGnrData *s = AddSequence(M(), "s");
  s->NoMaxValue = false;
  // A maximum this large is taken as no maximum: MaxValue reads empty, NoMaxValue becomes true,
  // and Def writes no MAXVALUE.
  s->SetMaxValue("999999999999999999999999999");
  EXPECT_TRUE(s->MaxValue().empty());
  EXPECT_TRUE(s->NoMaxValue);
  EXPECT_EQ(s->Def().find("MAXVALUE"), std::string::npos);
  // A cache of 0 turns on NoCache and leaves Cache() empty, while a new sequence still reads 20.
  s->SetCache("0");
  EXPECT_TRUE(s->NoCache());
  EXPECT_TRUE(s->Cache().empty());
  EXPECT_EQ(AddSequence(M(), "t")->Cache(), "20");
}

// A sequence only in M() gives one CREATE, and the script opens with the sequence group comment.
TEST_F(SequencesTest, NewSequenceIsCreatedInItsGroup) {
  AddSequence(M(), "s");
  Compare();
  EXPECT_EQ(Ddl(*this),
            Lines{"CREATE SEQUENCE public.s INCREMENT BY 1 START WITH 1 CACHE 20"});
  EXPECT_EQ(Script().front(), "/* Create sequence... */");
}

// change alters the pair after both are built equal, and expected is the DDL without search-path
// lines. name becomes the suffix of the instance's test name.
struct AlterCase {
  const char *name;
  std::function<void(TGnrData &master, TGnrData &target)> change;
  Lines expected;
};

class SequenceAlterTest : public SequencesTest,
                          public ::testing::WithParamInterface<AlterCase> {};

// Both sequences start out equal, so only the case's changes give ALTER clauses.
TEST_P(SequenceAlterTest, PairGetsTheAlterStatements) {
  TGnrData *m = AddSequence(M(), "s");
  TGnrData *t = AddSequence(T(), "s");
  GetParam().change(*m, *t);
  Compare();
  EXPECT_EQ(Ddl(*this), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SequenceAlterTest,
    ::testing::Values(
        // START only records where a restart would go: the position stays.
        AlterCase{"StartOnly", [](TGnrData &m, TGnrData &) { m.StartWith = "100"; },
                  {"ALTER SEQUENCE public.s start with 100"}},
        AlterCase{"Cache", [](TGnrData &m, TGnrData &) { m.SetCache("1"); },
                  {"ALTER SEQUENCE public.s cache 1"}},
        AlterCase{"Cycle", [](TGnrData &m, TGnrData &) { m.Cycle = true; },
                  {"ALTER SEQUENCE public.s cycle"}},
        AlterCase{"NoCycle", [](TGnrData &, TGnrData &t) { t.Cycle = true; },
                  {"ALTER SEQUENCE public.s no cycle"}},
        AlterCase{"Increment", [](TGnrData &m, TGnrData &) { m.IncrementBy = "2"; },
                  {"ALTER SEQUENCE public.s increment by 2"}},
        AlterCase{"Maximum", [](TGnrData &m, TGnrData &) { m.SetMaxValue("500"); },
                  {"ALTER SEQUENCE public.s maxvalue 500"}},
        // Moved one at a time the range would be empty in between, and the old start
        // value would lie outside it.
        AlterCase{"BothBoundsAndStart",
                  [](TGnrData &m, TGnrData &t) {
                    m.MinValue = "200";
                    m.SetMaxValue("300");
                    m.StartWith = "200";
                    // The target runs from 1 to 100 and the master from 200 to 300. Setting
                    // minvalue 200 alone would leave a minimum above the maximum of 100.
                    t.SetMaxValue("100");
                  },
                  // The target's current value (never used: its start) lies below the new
                  // range, which the server refuses without a restart.
                  {"ALTER SEQUENCE public.s minvalue 200 maxvalue 300 start with 200 restart with 200"}},
        // The target has given out 80: a maximum below it is set without a restart (the
        // server refuses it), never a restart below what was given out.
        AlterCase{"MaximumBelowThePosition",
                  [](TGnrData &m, TGnrData &t) {
                    m.SetMaxValue("50");
                    t.LastValue = "80";
                  },
                  {"ALTER SEQUENCE public.s maxvalue 50"}},
        // A minimum above the values given out: the restart goes beyond them.
        AlterCase{"MinimumAboveThePosition",
                  [](TGnrData &m, TGnrData &t) {
                    // The target's last value of 5 lies below the new minimum of 1000, so restart
                    // with 1000 is added.
                    m.MinValue = "1000";
                    m.StartWith = "1000";
                    t.LastValue = "5";
                  },
                  {"ALTER SEQUENCE public.s minvalue 1000 start with 1000 restart with 1000"}},
        AlterCase{"MaximumAboveThePosition",
                  [](TGnrData &m, TGnrData &t) {
                    // A maximum of 100 stays above the last value of 80, so no restart is written.
                    m.SetMaxValue("100");
                    t.LastValue = "80";
                  },
                  {"ALTER SEQUENCE public.s maxvalue 100"}},
        AlterCase{"OwnerGiven", [](TGnrData &m, TGnrData &) { m.OwnedBy = "public.t.id"; },
                  {"ALTER SEQUENCE public.s owned by public.t.id"}},
        // Let go before the tables change: dropping the old owner would take it along.
        AlterCase{"OwnerTakenAway",
                  [](TGnrData &, TGnrData &t) {
                    t.OwnedBy = "public.t.id";
                    t.OwnerTable = "public.t";
                    t.OwnerColumn = "id";
                  },
                  {"ALTER SEQUENCE public.s OWNED BY NONE"}},
        AlterCase{"OwnerMoved",
                  [](TGnrData &m, TGnrData &t) {
                    // Moving the owner writes two statements: the old one is let go with OWNED BY
                    // NONE, then the new owner is set.
                    m.OwnedBy = "public.t.id";
                    t.OwnedBy = "public.t.old_id";
                  },
                  {"ALTER SEQUENCE public.s OWNED BY NONE", "ALTER SEQUENCE public.s owned by public.t.id"}},
        AlterCase{"BoundsBackToDefault",
                  [](TGnrData &, TGnrData &t) {
                    // Bounds set only on the target go back to the defaults in one statement.
                    t.MinValue = "5";
                    t.SetMaxValue("100");
                  },
                  {"ALTER SEQUENCE public.s no minvalue no maxvalue"}}),
    [](const ::testing::TestParamInfo<AlterCase> &info) { return info.param.name; });

// A sequence only in T() is dropped on its own.
TEST_F(SequencesTest, SurplusSequenceIsDropped) {
  AddSequence(T(), "stale");
  Compare();
  EXPECT_EQ(Ddl(*this), Lines{"DROP SEQUENCE public.stale"});
}

// The sequence matches what serial makes, so no SEQUENCE statement is written and it is marked as
// created by the CREATE TABLE.
TEST_F(SequencesTest, SerialColumnOfANewTableMakesItsOwnSequence) {
  AddTable(M(), "public", "t", {{"id", iftSerial}});
  // What serial makes for an integer column.
  TGnrData *s = AddSequence(M(), "t_id_seq");
  s->DataType = "integer";
  s->SetMaxValue("2147483647");
  s->SetCache("1");
  s->OwnerTable = "public.t";
  s->OwnerColumn = "id";
  Compare();
  for (const std::string &statement : Ddl(*this))
    EXPECT_EQ(statement.find("SEQUENCE"), std::string::npos) << statement;
  EXPECT_TRUE(s->GetObjCreated());
}

TEST_F(SequencesTest, SerialSequenceGetsWhatSerialLeavesOut) {
  TTblData *t = AddTable(M(), "public", "t", {{"id", iftSerial}});
  // A bigint sequence that starts at 1000: serial makes an integer one from 1.
  TGnrData *s = AddSequence(M(), "t_id_seq");
  s->StartWith = "1000";
  s->SetCache("1");
  s->OwnerTable = "public.t";
  s->OwnerColumn = "id";
  Compare();
  const Lines statements = Ddl(*this);
  ASSERT_EQ(statements.size(), 2u);
  // Only the differences from what serial makes follow the CREATE TABLE, in one ALTER: as bigint,
  // no maxvalue, start with 1000 and restart.
  EXPECT_EQ(statements[1], "ALTER SEQUENCE public.t_id_seq as bigint no maxvalue start with 1000 restart");
  // A step of the column's creation: sorted with it, after the CREATE TABLE.
  for (const auto &st : exec.StatSeq) {
    if (st->TextString() == statements[1]) {
      EXPECT_EQ(st->Obj, t->Flds.Find("id"));
    }
  }
}

// The column already exists on both sides, so no CREATE TABLE runs, and the owned sequence gets
// its own full CREATE SEQUENCE.
TEST_F(SequencesTest, SequenceOwnedByAnExistingColumnIsStillCreated) {
  AddTable(M(), "public", "t", {{"id", iftSerial}});
  AddTable(T(), "public", "t", {{"id", iftSerial}});
  TGnrData *s = AddSequence(M(), "t_id_seq");
  s->OwnerTable = "public.t";
  s->OwnerColumn = "id";
  Compare();
  EXPECT_EQ(Ddl(*this), Lines{"CREATE SEQUENCE public.t_id_seq INCREMENT BY 1 START WITH 1 CACHE 20"});
}

// The table and its owned sequence exist only in T(). The single statement is the DROP TABLE, with
// no separate DROP SEQUENCE.
TEST_F(SequencesTest, SequenceOfADroppedTableGoesWithIt) {
  AddTable(T(), "public", "gone", {{"id", iftSerial}});
  TGnrData *s = AddSequence(T(), "gone_id_seq");
  s->OwnerTable = "public.gone";
  s->OwnerColumn = "id";
  Compare();
  const Lines statements = Ddl(*this);
  ASSERT_EQ(statements.size(), 1u);
  EXPECT_NE(statements[0].find("DROP TABLE"), std::string::npos);
}

// ---------------------------------------------------------------------------------------

class OperatorsTest : public CompareFixture {
public:
  using CompareFixture::Statements;

protected:
  // Even with this empty set, Compare in these tests still writes operator and operator class
  // statements.
  OperatorsTest() { korrin.SetCompareObjects({}); }

  // An empty left or right argument is written as NONE. Proc is taken from the right argument, so
  // int4 gives f_int4.
  static TOprData *AddOperator(TCustomObjs &objs, const std::string &name, const std::string &left,
                               const std::string &right) {
    auto op = std::make_unique<TOprData>(&objs);
    op->SetSchema("public");
    op->SetObjName(name);
    op->LeftArg = left;
    op->RightArg = right;
    op->Proc = "f_" + right;
    return static_cast<TOprData *>(objs.AddObj(std::move(op)));
  }

  // Builds an int4 class using btree. Its key is the name and the method without the schema, so
  // one name in two schemas collides.
  static TOpcData *AddClass(TCustomObjs &objs, const std::string &schema, const std::string &name) {
    auto opc = std::make_unique<TOpcData>(&objs);
    opc->SetSchema(schema);
    opc->SetObjName(name);
    opc->ForType = "int4";
    opc->IdxMethod = "btree";
    return static_cast<TOpcData *>(objs.AddObj(std::move(opc)));
  }
};

TEST_F(OperatorsTest, PrefixOperatorKeyAndDrop) {
  TOprData *op = AddOperator(M(), "!!", "", "int4");
  // The key has a space before the argument list, while the DROP has none.
  EXPECT_EQ(op->ObjKeyDef(), "public.!! (NONE, int4)");
  EXPECT_EQ(op->DropDef(), "DROP OPERATOR public.!!(NONE, int4)");
  EXPECT_EQ(AddOperator(M(), "!", "int8", "")->ObjKeyDef(), "public.! (int8, NONE)");
}

TEST_F(OperatorsTest, DefinitionListsTheSetClauses) {
  // Only the clauses that are set are written, one per line, and HASHES is a bare word taken from
  // the boolean.
  TOprData *op = AddOperator(M(), "===", "int4", "int4");
  op->Commutator = "===";
  op->Restrict = "eqsel";
  op->Hashes = true;
  EXPECT_EQ(op->Def(), "CREATE OPERATOR public.===(\r\nPROCEDURE = f_int4,\r\nLEFTARG = int4,\r\n"
                       "RIGHTARG = int4,\r\nCOMMUTATOR = ===,\r\nRESTRICT = eqsel,\r\nHASHES)");
}

// Argument types are part of the key: (int4, int4) matches, (int4, text) is created, and (int4,
// int8) is dropped, with the creation listed first.
TEST_F(OperatorsTest, OverloadsAreMatchedSeparately) {
  AddOperator(M(), "===", "int4", "int4");
  AddOperator(M(), "===", "int4", "text");
  AddOperator(T(), "===", "int4", "int4");
  AddOperator(T(), "===", "int4", "int8");
  Compare();
  const Lines statements = Ddl(*this);
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0].rfind("CREATE OPERATOR public.===(", 0), 0u);
  EXPECT_NE(statements[0].find("RIGHTARG = text"), std::string::npos);
  EXPECT_EQ(statements[1], "DROP OPERATOR public.===(int4, int8)");
}

TEST_F(OperatorsTest, ChangedOperatorIsDroppedAndCreated) {
  // A changed negator is not altered in place: the operator is dropped and created again.
  AddOperator(M(), "===", "int4", "int4")->Negator = "!==";
  AddOperator(T(), "===", "int4", "int4");
  Compare();
  const Lines statements = Ddl(*this);
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0], "DROP OPERATOR public.===(int4, int4)");
  EXPECT_NE(statements[1].find("NEGATOR = !=="), std::string::npos);
}

TEST_F(OperatorsTest, ClassWithOperatorsOnly) {
  TOpcData *opc = AddClass(M(), "public", "my_ops");
  // Strategy numbers 1 and 3 carry < and =, each written with its argument types.
  for (int n : {1, 3}) {
    TOpcOprData *entry = opc->AddOpr();
    entry->Number = n;
    entry->ObjName = n == 1 ? "<" : "=";
    entry->lArg = entry->rArg = "int4";
  }
  EXPECT_EQ(opc->Def(), "CREATE OPERATOR CLASS public.my_ops FOR TYPE int4 USING btree AS\r\n"
                        "OPERATOR 1 < (int4, int4),\r\nOPERATOR 3 = (int4, int4)");
  EXPECT_EQ(opc->DropDef(), "DROP OPERATOR CLASS public.my_ops USING btree");
  EXPECT_EQ(opc->ObjKeyDef(), "my_ops(btree)");
}

TEST_F(OperatorsTest, ClassWithFunctionsOnly) {
  TOpcData *opc = AddClass(M(), "public", "My Ops");
  // DefOpClass writes DEFAULT before FOR TYPE.
  opc->DefOpClass = true;
  TOpcFncData *cmp = opc->AddFnc();
  cmp->Number = 1;
  cmp->ObjName = "my_cmp";
  cmp->Params = {"integer", "integer"};
  // A support function with no Params is written with empty parentheses.
  TOpcFncData *none = opc->AddFnc();
  none->Number = 2;
  none->ObjName = "my_support";
  EXPECT_EQ(opc->Def(), "CREATE OPERATOR CLASS public.\"My Ops\" DEFAULT FOR TYPE int4 USING btree AS\r\n"
                        "FUNCTION 1 my_cmp(integer, integer),\r\nFUNCTION 2 my_support()");
  EXPECT_EQ(cmp->ObjKeyDef(), "public.my_cmp(integer, integer)");
}

TEST_F(OperatorsTest, ClassesOfOneNameAndMethodShareAKey) {
  EXPECT_NE(AddClass(M(), "a", "ops"), nullptr);
  // The second AddObj returns nullptr for the clashing key, so the helper returns null.
  EXPECT_EQ(AddClass(M(), "b", "ops"), nullptr);
}

// T()'s class is linked as depending on the changed operator. It is dropped before the operator
// and created after the operator is created again.
TEST_F(OperatorsTest, ChangedOperatorTakesTheClassThatHoldsItAlong) {
  AddOperator(M(), "===", "int4", "int4")->Negator = "!==";
  TOprData *targetOp = AddOperator(T(), "===", "int4", "int4");
  TOpcData *masterClass = AddClass(M(), "public", "ops");
  TOpcData *targetClass = AddClass(T(), "public", "ops");
  for (TOpcData *opc : {masterClass, targetClass}) {
    TOpcOprData *entry = opc->AddOpr();
    entry->Number = 3;
    entry->ObjName = "===";
    entry->lArg = entry->rArg = "int4";
  }
  T().LinkDepend(targetClass, targetOp, "");
  Compare();
  const Lines statements = Ddl(*this);
  ASSERT_EQ(statements.size(), 4u);
  EXPECT_EQ(statements[0], "DROP OPERATOR CLASS public.ops USING btree");
  EXPECT_EQ(statements[1], "DROP OPERATOR public.===(int4, int4)");
  EXPECT_EQ(statements[2].rfind("CREATE OPERATOR public.===", 0), 0u);
  EXPECT_EQ(statements[3].rfind("CREATE OPERATOR CLASS public.ops", 0), 0u);
}

} // namespace
} // namespace comparetest
