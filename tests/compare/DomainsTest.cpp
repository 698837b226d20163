/*
 * Tests domains, composite and base types, and conversions, both as single definitions and as
 * statements the comparer writes. Some tests check one object's Def or DropDef text directly.
 * Others fill master and target and compare the full script or its statements after Compare. The
 * expectations also fix an order: domains are created before the types and columns that use them,
 * and dropped after the types that use them.
 */
#include "CompareFixture.h"

namespace comparetest {
namespace {

using Lines = std::vector<std::string>;

class DomainsTest : public CompareFixture {
protected:
  // Always builds the integer domain public.percent, so one call on each side pairs up as the same
  // domain that differs only in its constraint name and check.
  TDmnData *AddCheckedDomain(TCustomObjs &objs, const std::string &ctrName,
                             const std::string &check) {
    TDmnData *domain = AddDomain(objs, "public", "percent", iftInteger);
    domain->Data().EditExtras().CtrName = ctrName;
    domain->Data().EditExtras().CheckDef = check;
    return domain;
  }

  static TDmnData *AddComposite(TCustomObjs &objs, const std::string &schema,
                                const std::string &name, const std::vector<Col> &attributes) {
    // A composite starts with an unknown base type. Its attributes are fields held by the type's
    // PG options, not columns of a table.
    TDmnData *type = AddDomain(objs, schema, name, iftUnknown);
    type->PGOptions->PGType = true;
    for (const Col &c : attributes) {
      auto fld = std::make_unique<TFldData>(&objs);
      fld->SetObjName(c.name);
      fld->FieldType = c.type;
      fld->CharLength = c.length;
      fld->EditExtras().DomainName = c.domain;
      // Ownership of each field moves into the PG options, in the order of ATTRIBUTES, which is
      // the order the definition lists them.
      type->PGOptions->AddField(std::move(fld));
    }
    return type;
  }
};

TEST_F(DomainsTest, DomainWithNotNullAndNamedCheck) {
  TDmnData *domain = AddDomain(M(), "public", "positive_int", iftInteger);
  domain->Data().Nullable = false;
  domain->Data().EditExtras().CtrName = "positive_int_check";
  domain->Data().EditExtras().CheckDef = "(VALUE > 0)";
  // The full script carries a header comment, a search path before the first statement, a
  // semicolon after each statement and a blank line after each.
  EXPECT_EQ(Compare(), (Lines{"/* Create Domains... */", "SET SEARCH_PATH=public;", "",
                              "CREATE DOMAIN public.positive_int integer not null CONSTRAINT "
                              "positive_int_check CHECK(VALUE > 0);",
                              ""}));
}

TEST_F(DomainsTest, CheckWithoutOuterParenthesesIsWrapped) {
  TDmnData *domain = AddDomain(M(), "ref", "code", iftVarchar);
  domain->Data().CharLength = 12;
  domain->Data().EditExtras().CheckDef = "is_code(VALUE)";
  // Unlike the (VALUE > 0) above, which is already wrapped and is not wrapped twice, this check
  // gets parentheses of its own.
  EXPECT_EQ(domain->Def(), "CREATE DOMAIN ref.code varchar(12) CHECK(is_code(VALUE))");
}

TEST_F(DomainsTest, CompositeTypeListsItsAttributes) {
  TDmnData *type = AddComposite(M(), "geo", "point2",
                                {{"x", iftDoublePrecision}, {"y", iftDoublePrecision}});
  // The attributes are separated by CR LF, one per line after the opening parenthesis.
  EXPECT_EQ(type->Def(),
            "CREATE TYPE geo.point2 AS (\r\nx double precision,\r\ny double precision)");
  EXPECT_EQ(type->DropDef(), "DROP TYPE geo.point2");
}

TEST_F(DomainsTest, BaseTypeWritesItsOptionLines) {
  TDmnData *type = AddDomain(M(), "public", "box3", iftUnknown);
  type->PGOptions->PGType = true;
  type->PGOptions->Input = "box3_in";
  type->PGOptions->Output = "box3_out";
  // ALIGNMENT = int4 and STORAGE = plain are written even though the test sets neither.
  EXPECT_EQ(type->Def(), "CREATE TYPE public.box3(\r\nINPUT = box3_in,\r\nOUTPUT = box3_out,\r\n"
                         "ALIGNMENT = int4,\r\nSTORAGE = plain)");
}

TEST_F(DomainsTest, ChangedCheckReplacesTheOldOneAndWarns) {
  AddCheckedDomain(M(), "percent_range", "((VALUE >= 0) AND (VALUE <= 100))");
  AddCheckedDomain(T(), "percent_range", "(VALUE >= 0)");
  Compare();
  // The constraint keeps its name but is dropped and added again rather than altered.
  EXPECT_EQ(Statements(),
            (Lines{"ALTER DOMAIN public.percent DROP CONSTRAINT percent_range",
                   "ALTER DOMAIN public.percent ADD CONSTRAINT percent_range "
                   "CHECK((VALUE >= 0) AND (VALUE <= 100))"}));
  EXPECT_EQ(korrin.WrnScript(), Lines{"Domain public.percent: Alter constraint"});
  ASSERT_EQ(korrin.WrnStatements().size(), 1u);
  // The single warning points at the last statement, the ADD, not at the DROP.
  EXPECT_EQ(korrin.WrnStatements()[0], exec.StatSeq.back().get());
}

TEST_F(DomainsTest, RemovedCheckIsDroppedByTheTargetsName) {
  AddCheckedDomain(M(), "", "");
  // Because the master has no check, the DROP takes the target's name, and that name is quoted
  // because of its space and capital letter.
  AddCheckedDomain(T(), "Percent Range", "(VALUE >= 0)");
  Compare();
  EXPECT_EQ(Statements(),
            Lines{"ALTER DOMAIN public.percent DROP CONSTRAINT \"Percent Range\""});
}

// No ALTER DOMAIN changes a data type: the domain is made again (its columns, none here,
// pass through the old base type meanwhile).
TEST_F(DomainsTest, ChangedDataTypeRebuildsTheDomain) {
  AddDomain(M(), "public", "amount", iftNumeric);
  AddDomain(T(), "public", "amount", iftInteger);
  EXPECT_EQ(Compare(), (Lines{"DROP DOMAIN public.amount;", "", "CREATE DOMAIN public.amount numeric;", ""}));
}

TEST_F(DomainsTest, TypesAreCreatedAfterTheDomainsTheirAttributesUse) {
  // The names sort the type first; only the attribute's use of the domain puts CREATE DOMAIN
  // ahead. The one search path for crm comes before both statements.
  AddComposite(M(), "crm", "a_contact", {{"name", iftVarchar, 60}, {"phone", iftDomain, 0, false, "", "crm.b_phone"}});
  AddDomain(M(), "crm", "b_phone", iftVarchar)->Data().CharLength = 20;
  Compare();
  EXPECT_EQ(Statements(), (Lines{"SET SEARCH_PATH=crm", "CREATE DOMAIN crm.b_phone varchar(20)",
                                 "CREATE TYPE crm.a_contact AS (\r\nname varchar(60),\r\n"
                                 "phone crm.b_phone)"}));
}

TEST_F(DomainsTest, SurplusTypesGoBeforeTheDomainsTheyUse) {
  // Dropping runs the other way round: the type goes before the domain it uses, though the
  // domain's name sorts first.
  AddDomain(T(), "crm", "a_phone", iftText);
  AddComposite(T(), "crm", "b_contact", {{"phone", iftDomain, 0, false, "", "crm.a_phone"}});
  Compare();
  EXPECT_EQ(Statements(), (Lines{"DROP TYPE crm.b_contact", "DROP DOMAIN crm.a_phone"}));
}

// Stands in for a constraint on a column, to see the column's dependants handled.
class ColumnCheck : public TDbObj {
public:
  using TDbObj::TDbObj;
  // Reports itself as a constraint, with a fixed DropDef, so the comparer handles it as a
  // constraint.
  TDbObjClass ObjClass() const override { return TDbObjClass::Ctr; }
  std::string DropDef() const override { return "ALTER TABLE public.t DROP CONSTRAINT ck"; }
};

TEST_F(DomainsTest, SurplusDomainPreparesTheColumnsThatUseIt) {
  // Only domains are compared, so the table stays and only the check that hangs on its column is
  // dropped.
  korrin.SetCompareObjects({coDomain});
  TDmnData *domain = AddDomain(T(), "public", "flag", iftBoolean);
  TTblData *table = AddTable(T(), "public", "t", {{"f", iftDomain, 0, false, "", "flag"}});
  TFldData *column = table->Flds.Objects(0);
  // The check lives on the stack and is never added to the collection; the comparer reaches it
  // only through the dependency linked below.
  ColumnCheck check(&T());
  check.SetObjName("ck");
  check.SetObjType(dboConstraint);
  T().LinkDepend(column, domain, "");
  // The chain runs check → column → domain, so dropping the domain reaches the check through the
  // column.
  T().LinkDepend(&check, column, "");
  Compare();
  EXPECT_EQ(Script(), (Lines{"/* Drop domains... */", "ALTER TABLE public.t DROP CONSTRAINT ck;",
                             "", "DROP DOMAIN public.flag;", ""}));
}

TEST_F(DomainsTest, ColumnOfANewDomainCreatesItFirst) {
  AddTable(M(), "public", "t", {{"id"}, {"pct", iftDomain, 0, false, "", "percent"}});
  AddTable(T(), "public", "t", {{"id"}});
  AddDomain(M(), "public", "percent", iftInteger);
  // Only tables are compared, yet the new domain is still created, because the added column needs
  // it.
  korrin.SetCompareObjects({coTable});
  Compare();
  EXPECT_EQ(Statements(), (Lines{"SET SEARCH_PATH=public", "CREATE DOMAIN public.percent integer",
                                 "ALTER TABLE public.t ADD pct percent"}));
}

struct ConversionCase {
  std::string schema;
  bool defConv;
  std::string def;
};

class ConversionTest : public CompareFixture,
                       public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, Definition) {
  auto conversion = std::make_unique<TCnvData>(&M());
  conversion->SetSchema(GetParam().schema);
  conversion->SetObjName("My Conv");
  conversion->DefConv = GetParam().defConv;
  conversion->ForSource = "LATIN1";
  conversion->ToDest = "UTF8";
  conversion->ConvFunc = "latin1_to_utf8";
  // With schema "conv" both the name and the function are schema-qualified; with an empty schema
  // neither is. DEFAULT comes from defConv, and "My Conv" is quoted because of its space.
  EXPECT_EQ(conversion->Def(), GetParam().def);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionTest,
    ::testing::Values(
        ConversionCase{"conv", false,
                       "CREATE CONVERSION conv.\"My Conv\" FOR 'LATIN1' TO 'UTF8' FROM "
                       "conv.latin1_to_utf8"},
        ConversionCase{"", true,
                       "CREATE DEFAULT CONVERSION \"My Conv\" FOR 'LATIN1' TO 'UTF8' FROM "
                       "latin1_to_utf8"}));

TEST_F(DomainsTest, ConversionDifferingOnlyInDefaultIsRebuilt) {
  for (TCustomObjs *objs : {&M(), &T()}) {
    auto conversion = std::make_unique<TCnvData>(objs);
    conversion->SetSchema("public");
    conversion->SetObjName("c1");
    // Only the master's conversion is the default one, so the pair differs in that flag alone.
    conversion->DefConv = objs == &M();
    conversion->ForSource = "LATIN1";
    conversion->ToDest = "UTF8";
    conversion->ConvFunc = "f";
    objs->AddObj(std::move(conversion));
  }
  Compare();
  // The pair is dropped and created again rather than altered, and the DROP comes before the
  // search path is set.
  EXPECT_EQ(Statements(),
            (Lines{"DROP CONVERSION public.c1", "SET SEARCH_PATH=public",
                   "CREATE DEFAULT CONVERSION public.c1 FOR 'LATIN1' TO 'UTF8' FROM public.f"}));
}

} // namespace
} // namespace comparetest
