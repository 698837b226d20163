/*
 * Tests of the message log: counting errors, warnings and notes, the error summary, the object,
 * file and position each add form records, and copying entries from another log.
 */
#include "schema/vexMsgMngr.h"

#include <gtest/gtest.h>

using namespace vex;

TEST(MsgMngr, NewLogIsEmpty) {
  TMsgManager log;
  EXPECT_FALSE(log.IsMsg());
  EXPECT_FALSE(log.IsErr() || log.IsWrn() || log.IsInf());
  EXPECT_EQ(log.MsgCount() + log.ErrCount() + log.WrnCount() + log.InfCount(), 0);
  EXPECT_EQ(log.ErrSummary(), "");
}

// AddScriptMsg carries a file and position, AddObjMsg an object and position, AddMsg only text and
// type. ErrSummary joins just the error texts with CR LF.
TEST(MsgMngr, CountsAndSummary) {
  TMsgManager log;
  log.AddMsg("note", mt_Inf, nullptr);
  log.AddMsg("a", mt_Err, nullptr);
  log.AddScriptMsg("careful", "khac.sql", 3, 7, mt_Wrn);
  log.AddObjMsg("b", nullptr, 1, 2, mt_Err);
  log.AddMsg("note 2", mt_Inf);

  EXPECT_EQ(log.ErrCount(), 2);
  EXPECT_EQ(log.WrnCount(), 1);
  EXPECT_EQ(log.InfCount(), 2);
  EXPECT_EQ(log.MsgCount(), 5);
  EXPECT_TRUE(log.IsErr() && log.IsWrn() && log.IsInf() && log.IsMsg());
  EXPECT_EQ(log.ErrSummary(), "a\r\nb"); // no notes or warnings, no trailing break

  log.Clear();
  EXPECT_FALSE(log.IsMsg());
  EXPECT_EQ(log.ErrSummary(), "");

  log.AddMsg("w", mt_Wrn);
  EXPECT_TRUE(log.IsWrn());
  EXPECT_FALSE(log.IsErr());
  EXPECT_EQ(log.ErrSummary(), "");
}

TEST(MsgMngr, MembersOfEachAddForm) {
  TObject subject;
  TMsgManager log;
  log.AddMsg("m", mt_Wrn, &subject);
  log.AddScriptMsg("s", "f.sql", 4, 9, mt_Err);
  log.AddObjMsg("o", &subject, 5, 6, mt_Inf);
  const auto &m = log.Messages();
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[0]->Obj, &subject);
  EXPECT_EQ(m[0]->FileName, "");
  // A plain AddMsg leaves both positions at zero.
  EXPECT_EQ(m[0]->PosX + m[0]->PosY, 0);
  EXPECT_EQ(m[1]->Obj, nullptr);
  EXPECT_EQ(m[1]->FileName, "f.sql");
  EXPECT_EQ(m[1]->PosX, 4);
  EXPECT_EQ(m[1]->PosY, 9);
  EXPECT_EQ(m[2]->Obj, &subject);
  EXPECT_EQ(m[2]->FileName, "");
  EXPECT_EQ(m[2]->PosY, 6);
  EXPECT_EQ(m[2]->MsgType, mt_Inf);
}

// CopyFrom appends new entries that point at the same subject. Null adds nothing, and copying a
// log into itself doubles it from 3 to 6.
TEST(MsgMngr, CopyFrom) {
  TObject subject;
  TMsgManager source;
  source.AddScriptMsg("first", "x.sql", 1, 2, mt_Err);
  source.AddObjMsg("second", &subject, 3, 4, mt_Wrn);

  TMsgManager log;
  log.AddMsg("own", mt_Inf);
  log.CopyFrom(nullptr);
  EXPECT_EQ(log.MsgCount(), 1);
  log.CopyFrom(&source);
  ASSERT_EQ(log.MsgCount(), 3);
  const TMsgData &first = *log.Messages()[1];
  const TMsgData &second = *log.Messages()[2];
  EXPECT_EQ(first.Msg, "first");
  EXPECT_EQ(first.FileName, "x.sql");
  EXPECT_EQ(first.PosX * 10 + first.PosY, 12);
  EXPECT_EQ(second.Obj, &subject); // shared, not copied
  EXPECT_EQ(second.MsgType, mt_Wrn);
  EXPECT_NE(&second, source.Messages()[1].get());

  source.Clear(); // the copies are the log's own
  EXPECT_EQ(log.ErrSummary(), "first");

  log.CopyFrom(&log);
  EXPECT_EQ(log.MsgCount(), 6);
}
