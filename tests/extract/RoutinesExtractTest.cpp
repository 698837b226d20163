// Functions, procedures and triggers as the extraction reads them from the catalogs.

#include "ExtractRig.h"
#include "support/TestDb.h"

#include "kinds/vexComp_Prc.h"
#include "kinds/vexComp_Trg.h"

#include <gtest/gtest.h>

using namespace vex;
using extracttest::ExtractRig;
using testsupport::ScratchDatabase;

namespace {

// Tables are included because trigger owners are looked up in Tbl; without them OwnObj could not
// match a table.
const TCmpObjSetType RoutineKinds{coTable, coProcedure, coTrigger};

// Runs the extraction in the constructor and keeps the result in ok. Tests check ok before any
// lookup.
struct Extracted {
  explicit Extracted(const ScratchDatabase &db) : rig(db.ConnInfo()) {
    rig.extractor->SetExtractObjects(RoutineKinds);
    rig.extractor->SetShowFullLog(false);
    ok = rig.Run();
  }
  // If the key is missing, Find returns null and static_cast passes that null on, so callers test
  // for nullptr. The cast assumes Prc holds only TPrcData.
  TPrcData *Routine(const std::string &key) const {
    return static_cast<TPrcData *>(rig.Objs().Prc.Find(key));
  }
  TTrgData *Trigger(const std::string &key) const {
    return static_cast<TTrgData *>(rig.Objs().Trg.Find(key));
  }
  ExtractRig rig;
  bool ok = false;
};

TEST(RoutinesExtract, RoutinesWithTheirSignaturesOptionsAndKinds) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("rtx");
  db.Exec(R"sql(
    CREATE FUNCTION f(a integer, b text[] DEFAULT '{}') RETURNS SETOF text LANGUAGE sql STABLE STRICT
      AS $$ SELECT unnest(b) $$;
    CREATE FUNCTION v() RETURNS void LANGUAGE plpgsql AS $$ BEGIN NULL; END; $$;
    CREATE PROCEDURE p(INOUT n integer) LANGUAGE plpgsql AS $$ BEGIN n := n + 1; END $$;
    CREATE FUNCTION c_handler() RETURNS language_handler
      AS '$libdir/plpgsql', 'plpgsql_call_handler' LANGUAGE c;
    CREATE AGGREGATE total(integer) (SFUNC = int4pl, STYPE = integer);
  )sql");
  Extracted x(db);
  ASSERT_TRUE(x.ok) << (x.rig.errors.empty() ? "" : x.rig.errors[0]);
  // The aggregate has no definition of its own to write and is left out.
  EXPECT_EQ(x.rig.Objs().Prc.Count(), 4);

  TPrcData *f = x.Routine("public.f(integer, text[])");
  ASSERT_NE(f, nullptr);
  // The definition breaks lines with \r\n, renders the default with its cast ('{}'::text[]) and
  // quotes the language name.
  EXPECT_EQ(f->Def(), "CREATE FUNCTION public.f(a integer,\r\nb text[] DEFAULT '{}'::text[])\r\n"
                      "RETURNS SETOF text\r\nAS $$ SELECT unnest(b) $$\r\nLANGUAGE 'sql' STABLE STRICT");

  TPrcData *v = x.Routine("public.v()");
  ASSERT_NE(v, nullptr);
  // v was declared with no volatility, so Volatile stays empty.
  EXPECT_EQ(v->Volatile, "");
  EXPECT_EQ(v->Body(), " BEGIN NULL; END; ") << "the body as stored, blanks and all";

  TPrcData *p = x.Routine("public.p(integer)");
  ASSERT_NE(p, nullptr);
  // Func is false for a procedure; its drop statement keeps the INOUT mode and the parameter name.
  EXPECT_FALSE(p->Func);
  EXPECT_EQ(p->DropDef(), "DROP PROCEDURE public.p(INOUT n integer)");

  TPrcData *c = x.Routine("public.c_handler()");
  ASSERT_NE(c, nullptr);
  // A LANGUAGE c function keeps its object file and link symbol separately; Def writes them back
  // as the AS pair.
  EXPECT_EQ(c->ObjFile, "$libdir/plpgsql");
  EXPECT_EQ(c->LinkSymbol, "plpgsql_call_handler");
  EXPECT_EQ(c->Def(), "CREATE FUNCTION public.c_handler()\r\nRETURNS language_handler\r\n"
                      "AS '$libdir/plpgsql', 'plpgsql_call_handler'\r\nLANGUAGE 'c'");
}

TEST(RoutinesExtract, TriggersWithTheirHeaderPartsAndTheirRoutine) {
  KELM_REQUIRE_SERVER();
  ScratchDatabase db("rtx");
  db.Exec(R"sql(
    CREATE SCHEMA app;
    CREATE TABLE app.t (id integer, note text);
    CREATE TABLE public.t (id integer);
    CREATE FUNCTION public.touch() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN NEW; END $$;
    CREATE TRIGGER tr BEFORE UPDATE OF note ON app.t FOR EACH ROW
      WHEN (OLD.note IS DISTINCT FROM NEW.note) EXECUTE FUNCTION touch();
    CREATE TRIGGER tr AFTER DELETE OR TRUNCATE ON public.t FOR EACH STATEMENT EXECUTE FUNCTION touch();
  )sql");
  Extracted x(db);
  ASSERT_TRUE(x.ok) << (x.rig.errors.empty() ? "" : x.rig.errors[0]);
  // Trigger names are unique per table only.
  ASSERT_EQ(x.rig.Objs().Trg.Count(), 2);

  TTrgData *row = x.Trigger("app.t.tr");
  ASSERT_NE(row, nullptr);
  // The owner is the very table object held in Tbl, not a copy.
  EXPECT_EQ(row->OwnObj(), x.rig.Objs().Tbl.Find("app.t"));
  // Every name in the action is qualified, whatever the search path of the script.
  EXPECT_EQ(row->Def(), "CREATE TRIGGER tr\r\n  BEFORE UPDATE OF note\r\n  ON app.t\r\n  FOR EACH ROW\r\n"
                        "WHEN ((old.note IS DISTINCT FROM new.note)) EXECUTE FUNCTION public.touch()");
  ASSERT_FALSE(row->UseOf().empty());
  // The trigger's first use link is its routine, matched by pointer.
  EXPECT_EQ(row->UseOf()[0].Obj, x.Routine("public.touch()"));

  TTrgData *statement = x.Trigger("public.t.tr");
  ASSERT_NE(statement, nullptr);
  // A statement-level trigger has no WHEN part, and its events are joined with OR.
  EXPECT_EQ(statement->Def(), "CREATE TRIGGER tr\r\n  AFTER DELETE OR TRUNCATE\r\n  ON public.t\r\n"
                              "  FOR EACH STATEMENT\r\nEXECUTE FUNCTION public.touch()");
}

} // namespace
