#include "support/TestDb.h"

// The test cluster answers and a scratch database can be created and used.
TEST(TestCluster, ScratchDatabaseRoundTrip) {
  KELM_REQUIRE_SERVER();
  testsupport::ScratchDatabase db("frame");
  db.Exec("CREATE TABLE t(a int); INSERT INTO t VALUES (42);");
  EXPECT_EQ(db.Scalar("SELECT a FROM t"), "42");
}
