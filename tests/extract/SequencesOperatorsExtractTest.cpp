// What the catalog rows put into sequences, conversions, operators and operator classes.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Dmn.h"
#include "kinds/vexComp_Gnr.h"
#include "kinds/vexComp_Opr.h"

#include <gtest/gtest.h>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::ScratchDatabase;

namespace {

// A key that finds an object of another kind also yields nullptr through the dynamic_cast, so each
// ASSERT_NE after a lookup fails both for a missing object and for one of the wrong type.
template <class T> T *Find(const TObjList &list, const std::string &key) {
  return dynamic_cast<T *>(list.Find(key));
}

TEST(ExtractSequences, LimitsStartIncrementCacheAndOwner) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xseq");
  // setval moves plain's current value to 99, so plain shows that StartWith stays at the declared
  // start. Big Step's start and increment are above 2147483647 and show that values past the
  // 32-bit range come through whole as text. The serial column makes the server create t_id_seq
  // and tie it to t.id.
  db.Exec("CREATE SEQUENCE plain;"
          "CREATE SEQUENCE down INCREMENT BY -2;"
          "CREATE SEQUENCE \"Big Step\" INCREMENT BY 4000000000 START WITH 5000000000 CACHE 7 CYCLE;"
          "CREATE TABLE t (id serial);"
          "SELECT setval('plain', 99);");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  auto *plain = Find<TGnrData>(rig.Objs().Gnr, "public.plain");
  ASSERT_NE(plain, nullptr);
  // With default bounds on an ascending sequence both limits read as empty, while the descending
  // one below carries the server's defaults for that direction: bigint's minimum and -1.
  EXPECT_EQ(plain->MinValue, "");
  EXPECT_EQ(plain->MaxValue(), "");
  EXPECT_EQ(plain->StartWith, "1") << "the current value is data, not the start";
  EXPECT_EQ(plain->IncrementBy, "1");
  EXPECT_EQ(plain->Cache(), "1");
  EXPECT_FALSE(plain->Cycle);
  EXPECT_FALSE(plain->IsOwned());

  auto *down = Find<TGnrData>(rig.Objs().Gnr, "public.down");
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->MinValue, "-9223372036854775808");
  EXPECT_EQ(down->MaxValue(), "-1");
  EXPECT_EQ(down->IncrementBy, "-2");

  // The quoted name with a space is keyed without its quotes, as schema dot name.
  auto *big = Find<TGnrData>(rig.Objs().Gnr, "public.Big Step");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->StartWith, "5000000000");
  EXPECT_EQ(big->IncrementBy, "4000000000");
  EXPECT_EQ(big->Cache(), "7");
  EXPECT_TRUE(big->Cycle);

  auto *serial = Find<TGnrData>(rig.Objs().Gnr, "public.t_id_seq");
  ASSERT_NE(serial, nullptr);
  EXPECT_EQ(serial->OwnerTable, "public.t");
  EXPECT_EQ(serial->OwnerColumn, "id");
  EXPECT_EQ(serial->OwnedBy, "public.t.id");
  // The serial column is integer, so its sequence stops at 2147483647 and not at bigint's maximum.
  EXPECT_EQ(serial->MaxValue(), "2147483647");
}

TEST(ExtractOperators, ConversionsOperatorsAndClasses) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xopr");
  // neg has only a right argument, so ~~~ is a prefix operator. === names itself as its commutator
  // and takes HASHES and MERGES, and my_ops has no DEFAULT.
  db.Exec(R"sql(
CREATE FUNCTION utf8_to_latin1(integer, integer, cstring, internal, integer, boolean)
  RETURNS integer AS '$libdir/utf8_and_iso8859_1', 'utf8_to_iso8859_1' LANGUAGE C STRICT;
CREATE DEFAULT CONVERSION to_latin1 FOR 'UTF8' TO 'LATIN1' FROM utf8_to_latin1;
CREATE FUNCTION neg(integer) RETURNS integer LANGUAGE sql IMMUTABLE AS 'select -$1';
CREATE FUNCTION int_eq(integer, integer) RETURNS boolean LANGUAGE sql IMMUTABLE AS 'select $1 = $2';
CREATE FUNCTION my_cmp(a integer, b integer) RETURNS integer LANGUAGE sql IMMUTABLE AS 'select 0';
CREATE OPERATOR ~~~ (PROCEDURE = neg, RIGHTARG = integer);
CREATE OPERATOR === (PROCEDURE = int_eq, LEFTARG = integer, RIGHTARG = integer,
  COMMUTATOR = ===, RESTRICT = eqsel, HASHES, MERGES);
CREATE OPERATOR CLASS my_ops FOR TYPE integer USING btree AS
  OPERATOR 1 <, OPERATOR 3 =, FUNCTION 1 my_cmp(integer, integer);
)sql");
  ExtractRig rig(db.ConnInfo());
  ASSERT_TRUE(rig.Run()) << (rig.errors.empty() ? "" : rig.errors[0]);

  auto *cnv = Find<TCnvData>(rig.Objs().Cnv, "public.to_latin1");
  ASSERT_NE(cnv, nullptr);
  EXPECT_TRUE(cnv->DefConv);
  EXPECT_EQ(cnv->ForSource, "UTF8");
  EXPECT_EQ(cnv->ToDest, "LATIN1");
  EXPECT_EQ(cnv->ConvFunc, "utf8_to_latin1");

  // Operator keys use the catalog type names, int4 rather than integer, and NONE in place of a
  // missing left argument.
  auto *prefix = Find<TOprData>(rig.Objs().Opr, "public.~~~ (NONE, int4)");
  ASSERT_NE(prefix, nullptr);
  EXPECT_EQ(prefix->Proc, "neg");
  auto *eq = Find<TOprData>(rig.Objs().Opr, "public.=== (int4, int4)");
  ASSERT_NE(eq, nullptr);
  EXPECT_EQ(eq->Commutator, "===");
  EXPECT_EQ(eq->Restrict, "eqsel");
  EXPECT_TRUE(eq->Hashes);
  EXPECT_TRUE(eq->Merges);

  // Operator classes are keyed by name and access method, with no schema.
  auto *opc = Find<TOpcData>(rig.Objs().Opc, "my_ops(btree)");
  ASSERT_NE(opc, nullptr);
  EXPECT_EQ(opc->ForType, "int4");
  EXPECT_FALSE(opc->DefOpClass);
  ASSERT_EQ(opc->Opr.size(), 2u);
  // The bare < and = of the statement come back with their argument types, taken from the class's
  // type, attached.
  EXPECT_EQ(opc->Opr[0]->Def(), "OPERATOR 1 < (int4, int4)");
  EXPECT_EQ(opc->Opr[1]->Def(), "OPERATOR 3 = (int4, int4)");
  ASSERT_EQ(opc->Fnc.size(), 1u);
  // Support functions keep the SQL spelling "integer", unlike the int4 of the operator lines
  // above.
  EXPECT_EQ(opc->Fnc[0]->Def(), "FUNCTION 1 my_cmp(integer, integer)");
}

// The kinds chosen are only coTable and coGenerator, so the ~~~ operator that exists in the
// database must not be read.
TEST(ExtractOperators, NotReadWithoutDomains) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("xoprno");
  db.Exec("CREATE FUNCTION neg(integer) RETURNS integer LANGUAGE sql AS 'select -$1';"
          "CREATE OPERATOR ~~~ (PROCEDURE = neg, RIGHTARG = integer);");
  ExtractRig rig(db.ConnInfo());
  rig.extractor->SetExtractObjects({coTable, coGenerator});
  ASSERT_TRUE(rig.Run());
  EXPECT_EQ(rig.Objs().Opr.Count(), 0);
}

} // namespace
