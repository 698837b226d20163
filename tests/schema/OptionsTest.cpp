/*
 * Checks the option classes: the values a new object starts with, what Clear resets, what Assign
 * copies, and which classes Assign accepts. InterBase comparer options pass their parts to
 * separate server and compare options and take them back. An Assign between classes that do not
 * match throws EConvertError.
 */
#include "schema/vexDBOptions.h"

#include <gtest/gtest.h>

using namespace vex;

// A new object and a cleared one differ. The constructor sets ptTCP as the protocol, but Clear
// sets ptLocal. Code that resets an object with Clear therefore does not get the constructor's
// values back.
TEST(Options, ConnectionDefaultsClearAndAssign) {
  TConnectionOptions fresh;
  EXPECT_EQ(fresh.Protocol, ptTCP);
  EXPECT_EQ(fresh.Port, 0);
  EXPECT_TRUE(fresh.UserName.empty() && fresh.Password.empty() && fresh.HostName.empty());
  EXPECT_FALSE(fresh.UseWindowsAuthentication);

  TConnectionOptions source;
  source.DatabaseName = "varnok";
  source.UserName = "u";
  source.Password = "p";
  source.RoleName = "r";
  source.Port = 5432;
  source.HostName = "127.0.0.1";
  source.UseWindowsAuthentication = true;
  source.ConnectionString = "cs";
  source.Protocol = ptNamedPipe;
  source.ClientLibrary = "libpq.so";
  source.DBUserName = "du";
  source.DBPassword = "dp";
  source.DBRoleName = "dr";

  TConnectionOptions copy;
  // After Assign, every field set on source above is checked. The user name, password and the
  // three DB credentials are checked by joining them into strings.
  copy.Assign(source);
  EXPECT_EQ(copy.DatabaseName, "varnok");
  EXPECT_EQ(copy.RoleName, "r");
  EXPECT_EQ(copy.Port, 5432);
  EXPECT_EQ(copy.HostName, "127.0.0.1");
  EXPECT_TRUE(copy.UseWindowsAuthentication);
  EXPECT_EQ(copy.ConnectionString, "cs");
  EXPECT_EQ(copy.Protocol, ptNamedPipe);
  EXPECT_EQ(copy.ClientLibrary, "libpq.so");
  EXPECT_EQ(copy.UserName + copy.Password, "up");
  EXPECT_EQ(copy.DBUserName + copy.DBPassword + copy.DBRoleName, "dudpdr");

  // Clear empties the strings, sets Port to 0 and turns UseWindowsAuthentication off, as well as
  // changing the protocol.
  copy.Clear();
  EXPECT_EQ(copy.Protocol, ptLocal); // not the value of a new object
  EXPECT_EQ(copy.Port, 0);
  EXPECT_FALSE(copy.UseWindowsAuthentication);
  EXPECT_TRUE(copy.DatabaseName.empty() && copy.Password.empty() && copy.DBRoleName.empty() &&
              copy.ClientLibrary.empty());
}

TEST(Options, ScriptAndServerOptions) {
  TScriptOptions script;
  EXPECT_TRUE(script.GenerateScript && script.Connect && script.SQLDialect && script.DBCharSet);
  EXPECT_FALSE(script.LocalSQL);
  TScriptOptions changed;
  changed.Connect = false;
  changed.LocalSQL = true;
  changed.DateTimeFormat = "yyyy";
  // Assign copies the changed flags and DateTimeFormat over script's own values, including Connect
  // set to false.
  script.Assign(changed);
  EXPECT_FALSE(script.Connect);
  EXPECT_TRUE(script.LocalSQL);
  EXPECT_EQ(script.DateTimeFormat, "yyyy");

  TPGSQLServerOptions pg;
  EXPECT_EQ(pg.SQLServerVersion, st_PostgreSQL_8x);
  TPGSQLServerOptions pg9;
  pg9.SQLServerVersion = st_PostgreSQL_9x;
  pg.Assign(pg9);
  EXPECT_EQ(pg.SQLServerVersion, st_PostgreSQL_9x);
  // Clear puts the PostgreSQL version back to st_PostgreSQL_8x, which is also the constructor's
  // value.
  pg.Clear();
  EXPECT_EQ(pg.SQLServerVersion, st_PostgreSQL_8x);

  EXPECT_EQ(TIBCompareOptions().UpdateDescriptionMode, udSysTables);
}

// The comparer's InterBase options hand their parts on to a collection's server and compare
// options, in both directions.
TEST(Options, InterBaseOptionParts) {
  TIBComparerOptions comparer;
  comparer.SQLServerVersion = st_Firebird_2x;
  comparer.SQLDialect = 1;
  comparer.UpdateDescriptionMode = udComment;

  TIBServerOptions server;
  TIBCompareOptions compare;
  // The server options and the compare options each take their share from the same comparer
  // object: the version and dialect go to one, the description mode to the other.
  server.Assign(comparer);
  compare.Assign(comparer);
  EXPECT_EQ(server.SQLServerVersion, st_Firebird_2x);
  EXPECT_EQ(server.SQLDialect, 1);
  EXPECT_EQ(compare.UpdateDescriptionMode, udComment);

  TIBComparerOptions back;
  // Assigning from server options leaves UpdateDescriptionMode at its starting udSysTables. Only
  // the later Assign from compare options brings udComment back.
  back.Assign(server);
  EXPECT_EQ(back.SQLDialect, 1);
  EXPECT_EQ(back.UpdateDescriptionMode, udSysTables);
  back.Assign(compare);
  EXPECT_EQ(back.UpdateDescriptionMode, udComment);
}

// Assign throws EConvertError for each class pair tried here, in both directions between the two
// server option classes. The same class is accepted.
TEST(Options, AssignBetweenUnrelatedClassesFails) {
  TConnectionOptions connection;
  TScriptOptions script;
  TPGSQLServerOptions pg;
  TMSSQLServerOptions mssql;
  EXPECT_THROW(connection.Assign(script), EConvertError);
  EXPECT_THROW(pg.Assign(connection), EConvertError);
  EXPECT_THROW(mssql.Assign(pg), EConvertError);
  EXPECT_THROW(pg.Assign(mssql), EConvertError);
  try {
    script.Assign(pg);
    FAIL() << "no error";
  } catch (const EConvertError &error) {
    // The message names the source class first and the target class second.
    EXPECT_STREQ(error.what(), "Cannot assign a TPGSQLServerOptions to a TScriptOptions");
  }
  TMSSQLServerOptions other;
  EXPECT_NO_THROW(mssql.Assign(other));
}
