/*
 * Checks the shared schema types. Enumerations must keep fixed ordinals because sets are stored as
 * bit masks. Statement kinds and database operations map to categories and captions, and
 * identifiers and literals are written out for PostgreSQL and for the abstract dialect. It also
 * checks strict integer parsing, the clause text of table-space, type and index options, and byte
 * encodings. The quoting test also runs against a live server.
 */
#include "schema/vexTypes.h"

#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace vex;

// Sets are bit masks over fixed ordinals; these ordinals are read by mask elsewhere.
TEST(Types, OrdinalsAndMasks) {
  // 67108863 is 2^26 − 1, meaning bits 0 through 25 are set. That is one bit for each kind from
  // coDomain to coAggregate (25), and the loop below rebuilds the same set.
  EXPECT_EQ(AllCmpObjTypes.ToMask(), 67108863u);
  TCmpObjSetType all;
  for (int kind = coDomain; kind <= coAggregate; ++kind)
    all.Include(static_cast<TCmpObjType>(kind));
  EXPECT_EQ(all, AllCmpObjTypes);

  EXPECT_EQ(dbPostgreSQL, 6);
  EXPECT_EQ(cnZEOS, 5);
  EXPECT_EQ(coDescription, 22);
  EXPECT_EQ(coAggregate, 25);
  EXPECT_EQ(stDescription, 13);
  EXPECT_EQ(dboDepend, 37);
  EXPECT_EQ(dboUseOfList, 65);
  EXPECT_EQ(gntForceAnyTransaction, 42);
  // Bit 42 lies past 32 bits, so the expected mask is built from a 64-bit one.
  EXPECT_EQ(TGrantPrivilegeSet{gntForceAnyTransaction}.ToMask(), std::uint64_t{1} << 42);
}

TEST(Types, SetMembership) {
  TCmpObjSetType kinds{coTable, coIndex};
  EXPECT_TRUE(InSet(kinds, coTable));
  EXPECT_FALSE(InSet(kinds, coView));
  // coTable is bit 4 and coIndex is bit 8, so the mask is 16 + 256 = 272.
  EXPECT_EQ(kinds.ToMask(), (1u << 4) | (1u << 8));
  kinds.Exclude(coTable);
  EXPECT_EQ(kinds, TCmpObjSetType{coIndex});
  // 62914559 is 67108863 − 4194304 (2^22): the full mask without coDescription's bit 22.
  EXPECT_EQ(AllCmpObjTypes - TCmpObjSetType{coDescription}, TCmpObjSetType::FromMask(62914559));
  EXPECT_TRUE(kinds.Intersects(AllCmpObjTypes));
  EXPECT_FALSE(kinds.Intersects(TCmpObjSetType{coTable, coView}));

  // The first loop lists kinds that must be in UpdateStatTypes, and the second lists kinds that
  // must not be.
  for (TStatType kind : {stStatement, stProcedure, stTrigger, stDescription, stInsert, stUpdate, stDelete})
    EXPECT_TRUE(InSet(UpdateStatTypes, kind)) << kind;
  for (TStatType kind : {stComment, stSet, stSelect, stConnect, st_Commit})
    EXPECT_FALSE(InSet(UpdateStatTypes, kind)) << kind;
}

TEST(Types, CaptionSuffixes) {
  EXPECT_EQ(DbOperationCaptionSuffix(odbCreate), ": create");
  EXPECT_EQ(DbOperationCaptionSuffix(odbEmptyDrop), ": empty before drop");
  EXPECT_EQ(DbOperationCaptionSuffix(odbDescription), ": description");
  // Operations with no caption give an empty suffix rather than some default text.
  for (TDbOperation op : {odbUnknown, odbSet, odbCommit, odbComment})
    EXPECT_EQ(DbOperationCaptionSuffix(op), "") << op;
}

TEST(Types, SchemaQualifyAndTerminator) {
  EXPECT_EQ(SchemaQualify("public", "t"), "public.t");
  EXPECT_EQ(SchemaQualify("", "t"), "t");
  // SchemaQualify only joins the two parts with a dot and never quotes. Names holding spaces or
  // quote characters must already be quoted by the caller.
  EXPECT_EQ(SchemaQualify("My S", "T\"x"), "My S.T\"x"); // never quotes
  EXPECT_EQ(StatementTerminator(dbPostgreSQL), ";\r\n");
  // The abstract type gets the same terminator as PostgreSQL: a semicolon followed by CR LF.
  EXPECT_EQ(StatementTerminator(dbAbstract), ";\r\n");
}

struct LiteralCase {
  TDatabaseType db;
  std::string text;
  std::string literal;
};

TEST(Types, QuoteLiteral) {
  // Plain text stays in a standard literal with its quotes doubled. Once a backslash or a control
  // character appears, PostgreSQL gets the E'' form: a backslash becomes \x5c, NUL becomes \x00,
  // and tab and backspace become \t and \b, while CR and LF stay raw. The abstract type only
  // doubles quotes and keeps backslashes as they are.
  const LiteralCase cases[] = {
      {dbPostgreSQL, "", "''"},
      {dbPostgreSQL, "plain text", "'plain text'"},
      {dbPostgreSQL, "it's", "'it''s'"},
      {dbPostgreSQL, "'\\\r\n", "E'''\\x5c\r\n'"},
      {dbPostgreSQL, "a\tb\bc", "E'a\\tb\\bc'"},
      {dbPostgreSQL, std::string("a\0b", 3), "E'a\\x00b'"},
      {dbPostgreSQL, "d\xc3\xa9j\xc3\xa0 \"vu\"", "'d\xc3\xa9j\xc3\xa0 \"vu\"'"},
      {dbAbstract, "it's \\ 'x'", "'it''s \\ ''x'''"},
      {dbAbstract, "", "''"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(QuoteLiteral(c.text, c.db), c.literal) << "db " << int(c.db) << " text " << c.text;
}

// The PostgreSQL literal must read back as the original text on a real server, with or
// without standard-conforming strings.
TEST(Types, QuoteLiteralRoundTripsThroughServer) {
  // This test needs a running server.
  KELM_REQUIRE_SERVER();
  const std::string texts[] = {"",         "it's",       "C:\\path\\to\\lib", "'\\\r\n",
                               "tab\there", "bs\bhere",   "\\x5c",            "d\xc3\xa9j\xc3\xa0 ''",
                               "E'x'",     "\\'; drop table t; --"};
  testsupport::ScratchDatabase db("quotelit");
  for (const char *setting : {"on", "off"}) {
    // Both settings are tried. With standard_conforming_strings off, a backslash is an escape even
    // in an ordinary '' literal, whereas an E'' literal reads the same under either setting.
    db.Exec("ALTER DATABASE " + db.Name() + " SET standard_conforming_strings = " + setting);
    for (const auto &text : texts)
      EXPECT_EQ(db.Scalar("SELECT " + QuoteLiteral(text, dbPostgreSQL)), text)
          << "standard_conforming_strings " << setting << ": " << text;
  }
}

TEST(Types, TryParseInt) {
  struct Case {
    std::string text;
    bool ok;
    std::int32_t value;
  };
  // Parsing is strict. Only one optional sign and digits are allowed, with no spaces, and the
  // whole int32 range must fit. For example, -2147483648 succeeds but 2147483648 fails.
  const Case cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"-17", true, -17},
      {"+8", true, 8},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"+-1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"12a", false, 0},
      {"1.5", false, 0},
  };
  for (const auto &c : cases) {
    // The sentinel 99 shows that a failed parse leaves the output alone and only a successful one
    // writes it.
    std::int32_t value = 99;
    EXPECT_EQ(TryParseInt(c.text, value), c.ok) << "'" << c.text << "'";
    EXPECT_EQ(value, c.ok ? c.value : 99) << "'" << c.text << "'";
  }
}

TEST(Types, TableSpace) {
  TTableSpace space;
  EXPECT_TRUE(space.IsEmpty());
  EXPECT_EQ(space.Def(), "");
  space.PctFree = 10;
  space.MaxTrans = 5;
  // Def lists only the clauses that are set, joined by CR LF and three spaces. An empty space
  // gives the empty string.
  EXPECT_EQ(space.Def(), "pctfree 10\r\n   maxtrans 5");
  space.Storage = "(initial 1M)  ";
  // Storage has its trailing spaces trimmed and goes on its own line after the storage keyword.
  EXPECT_EQ(space.Def(), "pctfree 10\r\n   maxtrans 5\r\n   storage\r\n(initial 1M)");

  TTableSpace other;
  other.PctFree = 20; // set on both sides: each keeps its own
  other.PctUsed = 40; // only there: copied here
  // AssignDiffs fills, in each object, the fields that only the other object has set. Here space
  // gains PctUsed 40, and other gains MaxTrans 5 and the untrimmed Storage. PctFree is set on
  // both, so each keeps its own 10 and 20.
  space.AssignDiffs(other);
  EXPECT_EQ(space.PctFree, 10);
  EXPECT_EQ(space.PctUsed, 40);
  EXPECT_EQ(other.PctFree, 20);
  EXPECT_EQ(other.MaxTrans, 5);
  EXPECT_EQ(other.Storage, "(initial 1M)  ");

  space.Clear();
  EXPECT_TRUE(space.IsEmpty());
}

TEST(Types, TypeDirectiveAndIndexOptions) {
  TTypeDirective directive;
  EXPECT_EQ(directive.Def(), "");
  directive.Overriding = directive.NotInstantiable = directive.NotFinal = true;
  directive.Instantiable = directive.Final = true;
  // Def writes the flags in a fixed order, whatever order they were set in, and does not reject
  // flags that contradict each other.
  EXPECT_EQ(directive.Def(), "OVERRIDING NOT INSTANTIABLE NOT FINALINSTANTIABLE FINAL ");

  TIndexOptions options;
  EXPECT_EQ(options.Def(), "");
  options.DropExisting = true;
  options.Using = "btree";
  // DropExisting and Using never reach Def. Only PAD_INDEX, FILLFACTOR, ONLINE and MAXDOP appear,
  // in that order, joined by commas inside parentheses.
  EXPECT_EQ(options.Def(), ""); // neither takes part
  options.FillFactor = 80;
  EXPECT_EQ(options.Def(), "(FILLFACTOR = 80)");
  options.PadIndex = options.Online = true;
  options.MaxDop = 2;
  EXPECT_EQ(options.Def(), "(PAD_INDEX = ON, FILLFACTOR = 80, ONLINE = ON, MAXDOP = 2)");
  // Clear resets the Def options and DropExisting but keeps Using.
  options.Clear();
  EXPECT_EQ(options.Def(), "");
  EXPECT_FALSE(options.DropExisting);
  EXPECT_EQ(options.Using, "btree");
}

TEST(Types, Encodings) {
  const std::string text = "A\xc3\xa9\xe2\x82\xac"; // A, e acute, euro sign
  EXPECT_EQ(TvexEncoding::vexGetBytes(text, encUTF8), text);
  EXPECT_EQ(TvexEncoding::vexGetBytes(text, encUnicode),
            std::string("A\0\xe9\0\xac\x20", 6)); // UTF-16 LE, no byte-order mark
  // UTF-7 writes a literal plus sign as "+-".
  EXPECT_EQ(TvexEncoding::vexGetBytes("a+b", encUTF7), "a+-b");
  EXPECT_EQ(TvexEncoding::vexGetBytes("", encUnicode), "");
  const TvexEncoding &utf16 = TvexEncoding::vexGetEncoding(encUnicode);
  EXPECT_EQ(utf16.GetString(utf16.GetBytes(text)), text);
  // encDefault resolves to the very same object as encANSI, so the encodings are shared instances.
  EXPECT_EQ(&TvexEncoding::vexGetEncoding(encDefault), &TvexEncoding::vexGetEncoding(encANSI));
  FreeEncodings();
  // The encodings can still be used after FreeEncodings.
  EXPECT_EQ(TvexEncoding::vexGetBytes("abc", encANSI), "abc");
}
