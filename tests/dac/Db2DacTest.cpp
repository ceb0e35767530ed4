/*
 * Integration tests of the data access classes TUniConnection, TUniQuery, TUniScript and
 * TUniMetaData against a database server that Db2Server configures. Most tests use the Db2Dac
 * fixture, which connects before each test, and drop their own tables before creating them so that
 * a rerun starts clean. The first half covers round trips of column types, errors with their
 * SQLSTATE and fault class, fetching in row arrays, cancelling, transactions, scripts, metadata,
 * parameter arrays and lost connections. The second half checks that the test server answers as
 * DB2 does where the program looks: the case of names in the syscat views, refusal of names that
 * are too long, how column lengths are counted, and the catalogue rows for keys, indexes, foreign
 * keys and identities. Some of the SQL uses PostgreSQL functions such as generate_series and
 * string_agg, which the test server accepts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>

#include "dac/UDataAccess.h"
#include "dac/UUniMetaData.h"
#include "support/Db2Server.h"
#include "support/DbRows.h"
#include "support/OwnDb2Server.h"
#include "support/TempDir.h"

namespace {

// A fresh connected TUniConnection for each test. Queries made in a test take it by pointer, so
// they must not outlive the fixture.
class Db2Dac : public ::testing::Test {
 protected:
  void SetUp() override {
    Db2Server::Get().Configure(Connection);
    Connection.Connect();
  }
  // For statements without a result set. Each call builds its own TUniQuery, so no state carries
  // over between statements.
  void Exec(const std::string& sql) {
    TUniQuery q(&Connection);
    q.SQL = sql;
    q.Execute();
  }
  TUniConnection Connection;
};

TEST(Db2DacConnect, BothConnectionStringFormsConnect) {
  // Db2Server writes the connection settings in one of two string forms, chosen by the flag, and
  // each must connect and report a server version.
  for (bool standard : {false, true}) {
    SCOPED_TRACE(standard ? "Standard" : "TCPIP");
    TUniConnection c;
    Db2Server::Get().Configure(c, standard);
    c.Connect();
    EXPECT_TRUE(c.Connected());
    EXPECT_FALSE(c.ServerVersion().empty());
    c.Disconnect();
    EXPECT_FALSE(c.Connected());
  }
}

// The connection is set up correctly and then given a wrong password.
TEST(Db2DacConnect, WrongPasswordFailsWithTheDriversMessageAndNoPassword) {
  TUniConnection c;
  Db2Server::Get().Configure(c);
  c.Password = "Wr0ng-Secret";
  try {
    c.Connect();
    FAIL() << "connected with a wrong password";
  } catch (const EDatabaseError& e) {
    // The driver's text about the password reaches the caller, but neither the password nor a
    // connection-string PWD= fragment appears in the message.
    EXPECT_NE(e.Message.find("password"), std::string::npos) << e.Message;
    EXPECT_EQ(e.Message.find("Wr0ng-Secret"), std::string::npos) << e.Message;
    EXPECT_EQ(e.Message.find("PWD="), std::string::npos) << e.Message;
  }
  EXPECT_FALSE(c.Connected());
}

TEST(Db2DacConnect, DriverManagerKnowsTheDB2Driver) {
  // The exact driver name must appear in the driver manager's list, because the program refers to
  // the driver by that name.
  auto names = ListOdbcDriverNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "IBM DB2 ODBC DRIVER"), names.end());
}

TEST_F(Db2Dac, ColumnTypesAndValuesRoundTrip) {
  Exec("drop table if exists dac_values");
  // One column per data type the program reads or writes, LOBs included.
  Exec(
      "create table dac_values (i integer, b bigint, d decimal(31,9), f double, v varchar(40), "
      "dt date, tm time, ts timestamp, bl blob(1000), c clob(1000))");
  TUniQuery ins(&Connection);
  ins.SQL = "insert into dac_values values (:i, :b, :d, :f, :v, :dt, :tm, :ts, :bl, :c)";
  ins.Prepare();
  // Built with an explicit length, because the literal contains a NUL byte that would otherwise
  // end the string.
  std::string bytes("\x00\x01\xfe\xff", 4);
  // Written as -2147483647 - 1 because 2147483648 does not fit an int, so the negated literal
  // would not be the int minimum.
  ins.ParamByName("i").SetAsInteger(-2147483647 - 1);
  ins.ParamByName("b").SetAsInteger(9223372036854775807LL);
  ins.ParamByName("d").SetAsString("1234567890123456789012.123456789");
  ins.ParamByName("f").SetAsFloat(0.1);
  ins.ParamByName("v").SetAsWideString("Ünïcødé 日本");
  ins.ParamByName("dt").SetAsString("2024-02-29");
  ins.ParamByName("tm").SetAsString("23:59:58");
  ins.ParamByName("ts").SetAsString("1999-12-31 23:59:59.123456");
  ins.ParamByName("bl").LoadFromBytes(bytes, TFieldType::ftBlob);
  ins.ParamByName("c").LoadFromBytes("long text", TFieldType::ftMemo);
  ins.Execute();
  // Executed again with every value NULL: the prepared statement stays usable.
  for (int i = 0; i < ins.ParamCount(); ++i) ins.Params(i).Clear();
  // The same prepared statement runs again after every parameter has been cleared to NULL.
  // RowsAffected refers to this second execute.
  ins.Execute();
  EXPECT_EQ(ins.RowsAffected(), 1);

  TUniQuery q(&Connection);
  // Sorting with nulls last puts the row of values first and the all-NULL row second.
  q.SQL = "select * from dac_values order by i nulls last";
  q.Open();
  EXPECT_EQ(q.FieldByName("i").DataType, TFieldType::ftInteger);
  EXPECT_EQ(q.FieldByName("b").DataType, TFieldType::ftLargeint);
  EXPECT_EQ(q.FieldByName("d").DataType, TFieldType::ftFMTBcd);
  EXPECT_EQ(q.FieldByName("f").DataType, TFieldType::ftFloat);
  // The Unicode driver describes VARCHAR as SQL_WVARCHAR.
  EXPECT_TRUE(q.FieldByName("v").DataType == TFieldType::ftString ||
              q.FieldByName("v").DataType == TFieldType::ftWideString);
  EXPECT_EQ(q.FieldByName("v").Size, 40);
  EXPECT_EQ(q.FieldByName("dt").DataType, TFieldType::ftDate);
  EXPECT_EQ(q.FieldByName("tm").DataType, TFieldType::ftTime);
  EXPECT_EQ(q.FieldByName("ts").DataType, TFieldType::ftDateTime);
  EXPECT_EQ(q.FieldByName("bl").DataType, TFieldType::ftBlob);
  EXPECT_EQ(q.FieldByName("c").DataType, TFieldType::ftMemo);
  // Each value must come back as the same text that was bound, including the full 31-digit decimal
  // and the fractional seconds.
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("i").AsString(), "-2147483648");
  EXPECT_EQ(q.FieldByName("b").AsString(), "9223372036854775807");
  EXPECT_EQ(q.FieldByName("d").AsString(), "1234567890123456789012.123456789");
  EXPECT_EQ(q.FieldByName("f").AsString(), "0.1");
  EXPECT_EQ(q.FieldByName("v").AsString(), "Ünïcødé 日本");
  EXPECT_EQ(q.FieldByName("dt").AsString(), "2024-02-29");
  EXPECT_EQ(q.FieldByName("tm").AsString(), "23:59:58");
  EXPECT_EQ(q.FieldByName("ts").AsString(), "1999-12-31 23:59:59.123456");
  EXPECT_EQ(q.FieldByName("bl").AsBytes(), bytes);
  EXPECT_EQ(q.FieldByName("c").AsString(), "long text");
  q.Next();
  ASSERT_FALSE(q.Eof());
  // The second row holds only NULLs, from the execute with cleared parameters.
  for (int i = 0; i < q.FieldCount(); ++i) EXPECT_TRUE(q.Fields(i).IsNull()) << q.Fields(i).FieldName;
  q.Next();
  EXPECT_TRUE(q.Eof());
}

TEST_F(Db2Dac, RejectedValueIsAnErrorWithTheDriversText) {
  Exec("drop table if exists dac_reject");
  Exec("create table dac_reject (d date)");
  TUniQuery ins(&Connection);
  ins.SQL = "insert into dac_reject values (:d)";
  // Month 13 and day 45 pass as text on the client, so the server is the one that refuses them.
  ins.ParamByName("d").SetAsString("2024-13-45");
  try {
    ins.Execute();
    FAIL() << "accepted a bad date";
  } catch (const EDatabaseError& e) {
    // 22008 is the SQLSTATE for a datetime value out of range, and the message must carry it.
    EXPECT_NE(e.Message.find("22008"), std::string::npos) << e.Message;
  }
  // The statement still works for the next row.
  ins.ParamByName("d").SetAsString("2024-01-31");
  // The failed execute leaves the statement usable, and the next value is inserted.
  ins.Execute();
  EXPECT_EQ(ins.RowsAffected(), 1);
}

TEST_F(Db2Dac, FetchesInRowArraysNeverAllAtOnce) {
  Exec("drop table if exists dac_many");
  Exec("create table dac_many as select g as i from generate_series(1, 1000) g");
  TUniQuery q(&Connection);
  q.SQL = "select i from dac_many order by i";
  // 1000 rows in arrays of 50 make 20 full fetches.
  q.FetchRows = 50;
  q.Open();
  int seen = 0;
  // ASSERT stops at the first row that is missing or out of order, instead of reporting hundreds
  // of failures.
  for (; !q.Eof(); q.Next()) ASSERT_EQ(q.Fields(0).AsInteger(), ++seen);
  EXPECT_EQ(seen, 1000);
  // 20 full arrays and the call that finds the end.
  EXPECT_LE(q.FetchCalls(), 21);
  EXPECT_GE(q.FetchCalls(), 20);
}

TEST_F(Db2Dac, CancelFromAnotherThreadStopsARunningStatement) {
  Exec("drop table if exists dac_cancel");
  Exec("create table dac_cancel as select g as i from generate_series(1, 2000) g");
  TUniQuery q(&Connection);
  // Minutes of work: only a cancel ends it within the test's time.
  q.SQL = "select count(*) from dac_cancel a, dac_cancel b, dac_cancel c";
  auto start = std::chrono::steady_clock::now();
  // Open runs on another thread, so this thread can call Cancel on the same query. The lambda
  // captures q by reference, and run.get() rethrows whatever Open threw.
  auto run = std::async(std::launch::async, [&] { q.Open(); });
  // Until the statement runs a cancel finds nothing to stop, so it is repeated.
  while (run.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) q.Cancel();
  // A cancelled statement ends in EDatabaseError, not in an empty or partial result.
  EXPECT_THROW(run.get(), EDatabaseError);
  // 30 seconds is far below the minutes the cross join of three 2000-row tables would take, so
  // passing this check shows the cancel took effect.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  // The connection goes on serving statements.
  q.SQL = "select count(*) from dac_cancel";
  // After the cancel the same query object and connection run a new statement.
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 2000);
}

TEST_F(Db2Dac, TransactionsCommitAndRollBack) {
  Exec("drop table if exists dac_tx");
  Exec("create table dac_tx (i integer)");
  Connection.StartTransaction();
  Exec("insert into dac_tx values (1)");
  Connection.Commit();
  Connection.StartTransaction();
  Exec("insert into dac_tx values (2)");
  // Only the committed insert of 1 survives, so the count is 1.
  Connection.Rollback();
  TUniQuery q(&Connection);
  q.SQL = "select count(*) from dac_tx";
  q.Open();
  EXPECT_EQ(q.Fields(0).AsInteger(), 1);
}

TEST_F(Db2Dac, ScriptStopsAtTheFirstFailure) {
  Exec("drop table if exists dac_script");
  TUniScript script(&Connection);
  // The semicolon inside the string 'a;b' must not split the statement. The third statement fails,
  // so the fourth never runs.
  script.SQL =
      "create table dac_script (s varchar(10));\n"
      "insert into dac_script values ('a;b');\n"
      "insert into nowhere values (1);\n"
      "insert into dac_script values ('c')";
  // The table and its first row made before the failure stay in place, as the reads below show.
  EXPECT_THROW(script.Execute(), EDatabaseError);
  TUniQuery q(&Connection);
  q.SQL = "select s from dac_script";
  q.Open();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsString(), "a;b");
  q.Next();
  EXPECT_TRUE(q.Eof());
}

TEST_F(Db2Dac, MetaDataTablesAndColumns) {
  Exec("drop view if exists dac_meta_v");
  Exec("drop table if exists dac_meta");
  Exec("create table dac_meta (id integer not null, name varchar(30))");
  Exec("create view dac_meta_v as select id from dac_meta");
  TUniMetaData md(&Connection);
  md.MetaDataKind = "Tables";
  // Restrictions are name=value entries. TABLE_TYPE takes a comma list, so one query finds both
  // the table and the view.
  md.Restrictions.SetValue("TABLE_SCHEMA", "DB2INST1");
  md.Restrictions.SetValue("TABLE_TYPE", "TABLE,VIEW");
  md.Open();
  std::vector<std::string> found;
  for (; !md.Eof(); md.Next())
    found.push_back(md.FieldByName("TABLE_NAME").AsString() + ":" + md.FieldByName("TABLE_TYPE").AsString());
  EXPECT_NE(std::find(found.begin(), found.end(), "dac_meta:TABLE"), found.end());
  EXPECT_NE(std::find(found.begin(), found.end(), "dac_meta_v:VIEW"), found.end());

  // The query is closed before its kind and restrictions change, and Clear stops the table-type
  // restriction from carrying over.
  md.Close();
  md.MetaDataKind = "Columns";
  md.Restrictions.Clear();
  md.Restrictions.SetValue("TABLE_SCHEMA", "DB2INST1");
  md.Restrictions.SetValue("TABLE_NAME", "dac_meta");
  md.Open();
  // One row per column in column order. id, declared not null, reports NULLABLE 0, and the
  // varchar(30) reports a COLUMN_SIZE of 30.
  ASSERT_EQ(md.RecordCount(), 2);
  EXPECT_EQ(md.FieldByName("COLUMN_NAME").AsString(), "id");
  EXPECT_EQ(md.FieldByName("POSITION").AsInteger(), 1);
  EXPECT_EQ(md.FieldByName("NULLABLE").AsInteger(), 0);
  md.Next();
  EXPECT_EQ(md.FieldByName("COLUMN_NAME").AsString(), "name");
  EXPECT_EQ(md.FieldByName("COLUMN_SIZE").AsInteger(), 30);
}

}  // namespace

namespace {

// Rows of a parameter array arrive as single executes would write them, whatever
// each column holds; a rejected row makes the whole execute fail.
TEST_F(Db2Dac, ParameterArraysWriteEveryKindOfValue) {
  Exec("drop table if exists dac_array");
  Exec(
      "create table dac_array (i integer, b bigint, f double, v varchar(20) check (length(v) <= 10), d date, "
      "bin bytea, amount decimal(31,9))");
  TUniQuery q(&Connection);
  // Parameter arrays are supported here, and the SQLite test at the end shows a provider without
  // them.
  ASSERT_TRUE(q.SupportsParamArrays());
  q.SQL = "insert into dac_array values (:i, :b, :f, :v, :d, :bin, :amount)";
  // Builds one batch row. Every parameter is cleared first so values from the previous row never
  // carry over. With nulls set, b, f, d and amount stay NULL, and bin is bound only when it has
  // bytes or nulls is false. AddBatchRow stores the values as they stand.
  auto row = [&](int i, bool nulls, const std::string& text, const std::string& bytes) {
    for (int p = 0; p < q.ParamCount(); ++p) q.Params(p).Clear();
    q.ParamByName("i").SetAsInteger(i);
    if (!nulls) {
      // For row 1: 2^40 is 1099511627776, and OR with 1 gives 1099511627777, as the first expected
      // row shows.
      q.ParamByName("b").SetAsInteger(int64_t(1) << 40 | i);
      q.ParamByName("f").SetAsFloat(i + 0.5);
      q.ParamByName("d").SetAsString("2024-02-29");
      q.ParamByName("amount").SetAsString("12345678901234567890.123456789");
    }
    q.ParamByName("v").SetAsWideString(text);
    // Row 2 has nulls set and no bytes, so bin stays NULL. An empty string bound here would have
    // stored an empty binary value instead.
    if (!bytes.empty() || !nulls) q.ParamByName("bin").LoadFromBytes(bytes, TFieldType::ftBlob);
    q.AddBatchRow();
  };
  row(1, false, "Grüße", std::string("\0\xff", 2));
  row(2, true, "", "");
  row(3, false, "日本😀", std::string(300, 'b'));
  EXPECT_EQ(q.BatchRowCount(), 3);
  q.ExecuteBatch();
  // ClearBatch empties the stored rows, so the next batch starts from zero.
  q.ClearBatch();
  EXPECT_EQ(q.BatchRowCount(), 0);

  TUniQuery read(&Connection);
  // The 300-byte value is compared on the server and read as true rather than printed in hex. The
  // shorter value is encoded as hex text.
  read.SQL =
      "select i, b, f, v, d, length(bin), case when length(bin) = 300 then (bin = decode(repeat('62', 300), "
      "'hex'))::text"
      " else encode(bin, 'hex') end, amount from dac_array order by i";
  read.Open();
  std::vector<std::string> rows;
  for (; !read.Eof(); read.Next()) {
    std::string r;
    for (int i = 0; i < read.FieldCount(); ++i)
      r += (i ? "|" : "") + (read.Fields(i).IsNull() ? std::string("<null>") : read.Fields(i).AsString());
    rows.push_back(r);
  }
  // Row 2 shows v as an empty string, not <null>, because SetAsWideString("") binds an empty
  // value.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "1|1099511627777|1.5|Grüße|2024-02-29|2|00ff|12345678901234567890.123456789",
                      "2|<null>|<null>||<null>|<null>|<null>|<null>",
                      "3|1099511627779|3.5|日本😀|2024-02-29|300|true|12345678901234567890.123456789",
                  }));

  // One rejected row fails the execute; each row can then go alone.
  Connection.StartTransaction();
  // Inside a transaction, so the rollback removes anything the failing batch may have written. Row
  // 5's text has 12 characters and breaks the check.
  row(4, true, "ok", "");
  row(5, true, "far too long", "");
  row(6, true, "ok too", "");
  EXPECT_THROW(q.ExecuteBatch(), EDatabaseError);
  Connection.Rollback();
  int rejected = 0;
  // The failed ExecuteBatch leaves its three rows stored, so each can be loaded into the
  // parameters and executed alone.
  for (int r = 0; r < q.BatchRowCount(); ++r) {
    q.LoadBatchRow(r);
    try {
      q.Execute();
    } catch (const EDatabaseError&) {
      ++rejected;
      // Only row 5 fails, and the parameters hold its values when it does.
      EXPECT_EQ(q.ParamByName("i").IntegerValue(), 5);
    }
  }
  EXPECT_EQ(rejected, 1);
  TUniQuery count(&Connection);
  // Rows 4 and 6 exist and row 5 does not, so only the rejected row was lost.
  count.SQL = "select string_agg(i::text, ',' order by i) from dac_array where i > 3";
  count.Open();
  EXPECT_EQ(count.Fields(0).AsString(), "4,6");
}

TEST_F(Db2Dac, ErrorsCarryTheDriversCodesAndWhatTheyMean) {
  Exec("drop table if exists dac_codes");
  Exec("create table dac_codes (i integer primary key)");
  Exec("insert into dac_codes values (1)");
  // Class 23 (a duplicate key) concerns this row's values, so it carries no fault. Class 42 (an
  // unknown table or column) means the statement itself cannot run.
  struct {
    const char* Sql;
    const char* StateClass;
    TDatabaseFault Fault;
  } cases[] = {
      {"insert into dac_codes values (1)", "23", TDatabaseFault::None},  // this row's values
      {"insert into dac_nowhere values (1)", "42", TDatabaseFault::StatementCannotRun},
      {"insert into dac_codes (nope) values (1)", "42", TDatabaseFault::StatementCannotRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql);
    try {
      Exec(c.Sql);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      // SQLSTATE always has five characters, and the first two give its class.
      ASSERT_EQ(e.SqlState.size(), 5u) << e.Message;
      EXPECT_EQ(e.SqlState.substr(0, 2), c.StateClass) << e.Message;
      // The message must begin with the bracketed SQLSTATE and a blank.
      EXPECT_EQ(e.Message.rfind("[" + e.SqlState + "] ", 0), 0u) << e.Message;
      EXPECT_EQ(e.Fault, c.Fault) << e.Message;
    }
  }
}

// A connection whose server went away: every later statement says so, and a commit
// never reports success for a transaction that is gone.
TEST(Db2DacLostConnection, StatementsAndCommitSayTheConnectionIsLost) {
  // A server of the test's own, so killing or stopping it does not affect the shared server the
  // other tests use.
  OwnDb2Server own;
  ASSERT_TRUE(own.Running()) << own.Output();
  // The first pass kills the server process and the second shuts it down. Resume starts it again
  // before the next pass.
  for (bool kill : {true, false}) {
    SCOPED_TRACE(kill ? "killed" : "shut down");
    TUniConnection c;
    own.Server().Configure(c);
    c.Connect();
    TUniScript script(&c);
    script.SQL = "drop table if exists dac_lost; create table dac_lost (i integer)";
    script.Execute();
    TUniQuery q(&c);
    q.SQL = "insert into dac_lost values (:i)";
    c.StartTransaction();
    q.ParamByName("i").SetAsInteger(1);
    q.Execute();
    // The connection is lost while the transaction holds one uncommitted insert.
    ASSERT_TRUE(kill ? own.Kill() : own.Stop()) << own.Output();
    q.ParamByName("i").SetAsInteger(2);
    try {
      q.Execute();
      ADD_FAILURE() << "executed on a lost connection";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Fault, TDatabaseFault::ConnectionLost) << e.Message;
    }
    try {
      // The commit must fail with ConnectionLost, because the uncommitted row went away with the
      // server.
      c.Commit();
      ADD_FAILURE() << "a commit on a lost connection reported success";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(e.Fault, TDatabaseFault::ConnectionLost) << e.Message;
    }
    // After the failed commit the connection no longer counts itself inside a transaction.
    EXPECT_FALSE(c.InTransaction());
    ASSERT_TRUE(own.Resume()) << own.Output();
  }
}

TEST(SqliteDacArrays, SqliteHasNoParameterArrays) {
  TUniConnection c;
  c.ProviderName = "Sqlite";
  TempDir dir;
  c.Database = dir.Path() + "/a.db";
  // An empty database file is created first so that Connect has a file to open.
  std::ofstream(c.Database) << "";
  c.Connect();
  TUniQuery q(&c);
  EXPECT_FALSE(q.SupportsParamArrays());
}

}  // namespace

// ---------------------------------------------------------------------------
// The test server answers as DB2 does where the program and the tests look.

namespace {

// Joins the rows QueryRows returns with commas, in order, and returns an empty string when there
// are no rows.
std::string JoinedRows(TUniConnection& connection, const std::string& sql) {
  std::string joined;
  for (const auto& row : QueryRows(connection, sql)) joined += (joined.empty() ? "" : ",") + row;
  return joined;
}

// DB2 keeps a quoted name as written and folds an unquoted one to upper case; the
// catalogue shows every kind of name the way its DDL wrote it.
TEST_F(Db2Dac, TheCatalogueSpellsEachNameAsItsDdlWroteIt) {
  // Lists table.column in column order for the schema DAC_NAMES. The unquoted schema name is
  // folded to upper case, so it is spelled that way in the filter.
  const std::string columns =
      "select tabname || '.' || colname from syscat.columns where tabschema = 'DAC_NAMES' order by tabname, colno";
  struct {
    const char* Ddl;
    std::string Catalogue;
    const char* Expected;
  } cases[] = {
      {"create table dac_names.t (a int, \"b\" int, \"Mixed Case\" int)", columns, "T.A,T.b,T.Mixed Case"},
      {"create table dac_names.\"t\" (\"a\" int, b int)", columns, "t.a,t.B"},
      {"create table dac_names.\"t\" (a int);"
       "alter table dac_names.\"t\" add column \"c\" int, add d int",
       columns, "t.A,t.c,t.D"},
      {"create table dac_names.t (a int);"
       "alter table dac_names.t rename column a to \"a2\";"
       "alter table dac_names.t rename to \"t2\"",
       columns, "t2.a2"},
      {"create table dac_names.\"t\" as select 1 as \"one\", 2 as two", columns, "t.one,t.TWO"},
      {"create table dac_names.\"t\" (a int); create view dac_names.\"v\" (\"x\", y) as select a, a from "
       "dac_names.\"t\"",
       columns, "t.A,v.x,v.Y"},
      {"create table dac_names.\"t\" (\"a\" int, b int);"
       "create index ix_plain on dac_names.\"t\" (b);"
       "create unique index \"ix_quoted\" on dac_names.\"t\" (\"a\");"
       "create index \"ix_later\" on dac_names.\"t\" (\"a\", b); alter index dac_names.\"ix_later\" rename to "
       "ix_renamed",
       "select indname || ':' || colnames from syscat.indexes where indschema = 'DAC_NAMES' order by indname",
       "IX_PLAIN:+B,IX_RENAMED:+a+B,ix_quoted:+a"},
      {"create table dac_names.\"t\" (\"a\" int constraint \"pk_t\" primary key, b int constraint ck_b check (b > 0),"
       " constraint \"uq_b\" unique (b))",
       "select constname || ':' || type from syscat.tabconst where tabschema = 'DAC_NAMES' order by constname",
       "CK_B:K,pk_t:P,uq_b:U"},
      {"create table dac_names.\"p\" (\"id\" int primary key); create table dac_names.\"c\" (\"p_id\" int);"
       "alter table dac_names.\"c\" add constraint \"fk_quoted\" foreign key (\"p_id\") references dac_names.\"p\";"
       "alter table dac_names.\"c\" add constraint fk_plain foreign key (\"p_id\") references dac_names.\"p\"",
       "select constname from syscat.references where tabschema = 'DAC_NAMES' order by constname",
       "FK_PLAIN,fk_quoted"},
      {"create schema \"dac_names_low\"; create table \"dac_names_low\".t (a int)",
       "select tabschema || '.' || tabname from syscat.tables where lower(tabschema) = 'dac_names_low'",
       "dac_names_low.T"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Ddl);
    // Both schemas are rebuilt before each case so no case sees the objects of another.
    RunScript(Connection,
              "drop schema if exists dac_names cascade; drop schema if exists \"dac_names_low\" cascade;"
              "create schema dac_names");
    RunScript(Connection, c.Ddl);
    EXPECT_EQ(JoinedRows(Connection, c.Catalogue), c.Expected);
  }
  RunScript(Connection, "drop schema dac_names cascade; drop schema if exists \"dac_names_low\" cascade");
}

// PostgreSQL would keep the first 63 bytes of a longer name and create the object under
// that; DB2 keeps 128, so a program relying on longer names must fail here, not find a
// cut name later.
TEST_F(Db2Dac, ANameLongerThanTheServerKeepsIsRefusedNotCut) {
  // The table "t" with column "a" is created once, and the column, index and constraint cases use
  // it.
  RunScript(Connection, "drop schema if exists dac_long cascade; create schema dac_long");
  RunScript(Connection, "create table dac_long.\"t\" (\"a\" int)");
  struct {
    std::string Ddl;
    std::string Catalogue;
  } cases[] = {
      {"create table dac_long.\"@\" (\"a\" int)", "select tabname from syscat.tables where tabschema = 'DAC_LONG'"},
      {"alter table dac_long.\"t\" add column \"@\" int",
       "select colname from syscat.columns where tabschema = 'DAC_LONG' and tabname = 't'"},
      {"create index \"@\" on dac_long.\"t\" (\"a\")",
       "select indname from syscat.indexes where indschema = 'DAC_LONG'"},
      {"alter table dac_long.\"t\" add constraint \"@\" check (\"a\" > 0)",
       "select constname from syscat.tabconst where tabschema = 'DAC_LONG'"},
  };
  // Tables and indexes share their names: each case writes its own letter.
  char letter = 'm';
  // Tables and indexes share a namespace, so each case uses its own letter ('m' to 'p') and names
  // never clash across cases.
  for (const auto& c : cases) {
    const std::string fits(63, letter), tooLong(64, letter);
    ++letter;
    // Puts the name in place of the first '@' in the DDL.
    auto with = [&c](const std::string& name) {
      std::string ddl = c.Ddl;
      return ddl.replace(ddl.find('@'), 1, name);
    };
    SCOPED_TRACE(c.Ddl);
    // The catalogue before the attempt, to show afterwards that the refused name left nothing
    // behind.
    std::string before = JoinedRows(Connection, c.Catalogue);
    try {
      Exec(with(tooLong));
      ADD_FAILURE() << "a 64-byte name was accepted";
    } catch (const EDatabaseError& e) {
      // 42622 is the SQLSTATE for a name that is too long.
      EXPECT_EQ(e.SqlState, "42622") << e.Message;
    }
    EXPECT_EQ(JoinedRows(Connection, c.Catalogue), before);
    // The 63-byte name is accepted and stored whole under that spelling.
    Exec(with(fits));
    EXPECT_NE(JoinedRows(Connection, c.Catalogue).find(fits), std::string::npos);
  }
  RunScript(Connection, "drop schema dac_long cascade");
}

// In a Unicode DB2 database CHAR and VARCHAR hold their length in bytes of UTF-8, LOBs
// in bytes and the graphic types in UTF-16 code units; a value that does not fit is
// refused with SQLSTATE 22001 and fails only its own row.
TEST_F(Db2Dac, ColumnLengthsCountAsDB2CountsThem) {
  Exec("drop table if exists dac_lengths");
  // varchar and char count bytes, vargraphic counts UTF-16 code units, and clob and blob count
  // bytes.
  Exec("create table dac_lengths (v varchar(40), c char(3), g vargraphic(4), cl clob(5), b blob(3))");
  // é: 2 bytes; 😀: 4 bytes, 2 UTF-16 code units.
  const std::string eAcute = "\xc3\xa9", smile = "\xf0\x9f\x98\x80";
  auto times = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  // Traced: char(3) takes é+a (3 bytes) but not two é (4 bytes). vargraphic(4) takes two 😀 (4 code
  // units) or four é (4 units) but not 😀😀x (5). clob(5) takes é é a (5 bytes) but not three é (6).
  struct {
    const char* Column;
    std::string Value;
    bool Fits;
  } cases[] = {
      {"v", std::string(40, 'a'), true},
      {"v", times(eAcute, 20), true},
      {"v", times(eAcute, 21), false},
      {"v", times(eAcute, 30), false},  // 30 characters, 60 bytes
      {"v", std::string(41, 'a'), false},
      {"v", times(eAcute, 20) + "   ", true},  // DB2 cuts blanks past the end rather than refuse
      {"c", eAcute + "a", true},
      {"c", times(eAcute, 2), false},
      {"g", times(smile, 2), true},
      {"g", times(eAcute, 4), true},
      {"g", times(smile, 2) + "x", false},
      {"cl", times(eAcute, 2) + "a", true},
      {"cl", times(eAcute, 3), false},
      {"b", "abc", true},
      {"b", "abcd", false},
  };
  TUniQuery ins(&Connection);
  int stored = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + " <- " + c.Value);
    // The same query is reused with new SQL for each case.
    ins.SQL = std::string("insert into dac_lengths (") + c.Column + ") values (:v)";
    // The blob column is bound as bytes and every other column as text.
    if (std::string(c.Column) == "b")
      ins.ParamByName("v").LoadFromBytes(c.Value, TFieldType::ftBlob);
    else
      ins.ParamByName("v").SetAsWideString(c.Value);
    try {
      ins.Execute();
      ++stored;
      EXPECT_TRUE(c.Fits) << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(c.Fits) << e.Message;
      EXPECT_EQ(e.SqlState, "22001") << e.Message;
      // A value that is too long concerns only its own row, so it carries no fault and later
      // inserts still run.
      EXPECT_EQ(e.Fault, TDatabaseFault::None) << e.Message;
    }
  }
  // Every accepted insert is stored.
  EXPECT_EQ(JoinedRows(Connection, "select count(*) from dac_lengths"), std::to_string(stored));
  // What fits arrives whole, and an UPDATE is held to the same length.
  EXPECT_EQ(JoinedRows(Connection, "select v from dac_lengths where octet_length(v) = 40 and v like '" + eAcute + "%'"),
            times(eAcute, 20));
  try {
    // Each of these rows already holds 40 bytes, so appending one more character must fail with
    // 22001, as an insert would.
    Exec("update dac_lengths set v = v || 'x' where v like '" + eAcute + "%'");
    ADD_FAILURE() << "an update past the length was accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.SqlState, "22001") << e.Message;
  }
}

// The DDL the program writes for tables made from SQLite schemas, and the catalogue
// views that describe the keys, indexes and foreign keys it made.
class Db2DacKeys : public Db2Dac {
 protected:
  // Builds a fresh schema of quoted lower-case names for each test. It has an identity column, a
  // unique and a descending index, a composite primary key, a unique and a check constraint, and
  // two foreign keys, one of them with ON DELETE CASCADE.
  void SetUp() override {
    Db2Dac::SetUp();
    RunScript(Connection,
              "drop schema if exists \"DAC_KEYS\" cascade; create schema \"DAC_KEYS\";"
              "create table \"DAC_KEYS\".\"items\" (\"id\" INTEGER NOT NULL GENERATED BY DEFAULT AS IDENTITY "
              "(START WITH 1 INCREMENT BY 1), \"sku\" VARCHAR(20) NOT NULL, \"name\" VARGRAPHIC(40), "
              "\"price\" DECIMAL(10,2), \"weight\" DOUBLE, PRIMARY KEY (\"id\"));"
              "create unique index \"ux_items_sku\" on \"DAC_KEYS\".\"items\" (\"sku\");"
              "create index \"ix_items_name\" on \"DAC_KEYS\".\"items\" (\"name\" DESC, \"price\");"
              "create table \"DAC_KEYS\".\"orders\" (\"id\" INTEGER NOT NULL, \"placed\" TIMESTAMP, "
              "\"day\" DATE, \"at\" TIME, PRIMARY KEY (\"id\"));"
              "create table \"DAC_KEYS\".\"order_items\" (\"order_id\" INTEGER NOT NULL, \"item_id\" INTEGER NOT NULL, "
              "\"qty\" SMALLINT, \"total\" BIGINT, \"note\" CLOB(1000), \"label\" VARGRAPHIC(10), \"pic\" BLOB(100), "
              "PRIMARY KEY (\"order_id\", \"item_id\"), CONSTRAINT \"uq_order_items_label\" UNIQUE (\"label\"), "
              "CONSTRAINT \"ck_qty\" CHECK (\"qty\" > 0));"
              "ALTER TABLE \"DAC_KEYS\".\"order_items\" ADD CONSTRAINT \"FK_order_items_1\" FOREIGN KEY "
              "(\"order_id\") REFERENCES \"DAC_KEYS\".\"orders\" (\"id\") ON DELETE CASCADE;"
              "ALTER TABLE \"DAC_KEYS\".\"order_items\" ADD CONSTRAINT \"FK_order_items_2\" FOREIGN KEY "
              "(\"item_id\") REFERENCES \"DAC_KEYS\".\"items\" (\"id\")");
  }
  // Drops the schema after each test so the next SetUp starts empty.
  void TearDown() override { RunScript(Connection, "drop schema \"DAC_KEYS\" cascade"); }
  // Each row comes back as one string, in the form shown in the expectations below.
  std::vector<std::string> Rows(const std::string& sql) { return QueryRows(Connection, sql); }
};

TEST_F(Db2DacKeys, IndexesAndTheirColumns) {
  // The indexes behind primary and unique constraints report system_required 1, and the indexes
  // created with create index report 0. uniquerule is P for a primary key, U for unique and D for
  // duplicates allowed, and "-name+price" records name descending and price ascending.
  EXPECT_EQ(Rows("select tabname, colnames, uniquerule, colcount, system_required from syscat.indexes "
                 "where indschema = 'DAC_KEYS' and tabschema = 'DAC_KEYS' order by tabname, colnames"),
            (std::vector<std::string>{
                "items|+id|P|1|1",
                "items|+sku|U|1|0",
                "items|-name+price|D|2|0",
                "order_items|+label|U|1|1",
                "order_items|+order_id+item_id|P|2|1",
                "orders|+id|P|1|1",
            }));
  EXPECT_EQ(
      Rows("select indname, colname, colseq, colorder from syscat.indexcoluse "
           "where indschema = 'DAC_KEYS' and indname in ('ix_items_name', 'ux_items_sku', 'uq_order_items_label') "
           "order by indname, colseq"),
      (std::vector<std::string>{
          "ix_items_name|name|1|D",
          "ix_items_name|price|2|A",
          "uq_order_items_label|label|1|A",
          "ux_items_sku|sku|1|A",
      }));
  // A key's index and its constraint are found under one name.
  EXPECT_EQ(Rows("select count(*) from syscat.indexes i join syscat.tabconst c on c.constname = i.indname "
                 "and c.tabschema = i.tabschema and c.tabname = i.tabname where i.indschema = 'DAC_KEYS'"),
            std::vector<std::string>{"4"});
}

TEST_F(Db2DacKeys, ConstraintsAndTheirKeyColumns) {
  // The length checks the server adds for byte lengths are no constraints of DB2's.
  EXPECT_EQ(Rows("select tabname, type, case type when 'P' then '' else constname end from syscat.tabconst "
                 "where tabschema = 'DAC_KEYS' order by tabname, type, 3"),
            (std::vector<std::string>{
                "items|P|",
                "order_items|F|FK_order_items_1",
                "order_items|F|FK_order_items_2",
                "order_items|K|ck_qty",
                "order_items|P|",
                "order_items|U|uq_order_items_label",
                "orders|P|",
            }));
  // colseq numbers each key's columns from 1, so the composite primary key lists order_id 1 and
  // item_id 2.
  EXPECT_EQ(Rows("select k.tabname, c.type, k.colname, k.colseq from syscat.keycoluse k "
                 "join syscat.tabconst c on c.constname = k.constname and c.tabschema = k.tabschema "
                 "and c.tabname = k.tabname where k.tabschema = 'DAC_KEYS' order by 1, 2, k.constname, 4"),
            (std::vector<std::string>{
                "items|P|id|1",
                "order_items|F|order_id|1",
                "order_items|F|item_id|1",
                "order_items|P|order_id|1",
                "order_items|P|item_id|2",
                "order_items|U|label|1",
                "orders|P|id|1",
            }));
  // Only the identity id has identity Y and generated D, for BY DEFAULT. A blank generated is
  // shown as '-'. keyseq gives the position in the primary key and is NULL for other columns.
  EXPECT_EQ(Rows("select tabname, colname, nulls, identity, case generated when ' ' then '-' else generated end, "
                 "keyseq from syscat.columns "
                 "where tabschema = 'DAC_KEYS' and tabname in ('items', 'order_items') order by tabname, colno"),
            (std::vector<std::string>{
                "items|id|N|Y|D|1",
                "items|sku|N|N|-|<null>",
                "items|name|Y|N|-|<null>",
                "items|price|Y|N|-|<null>",
                "items|weight|Y|N|-|<null>",
                "order_items|order_id|N|N|-|1",
                "order_items|item_id|N|N|-|2",
                "order_items|qty|Y|N|-|<null>",
                "order_items|total|Y|N|-|<null>",
                "order_items|note|Y|N|-|<null>",
                "order_items|label|Y|N|-|<null>",
                "order_items|pic|Y|N|-|<null>",
            }));
}

TEST_F(Db2DacKeys, ForeignKeysWithTheirRulesAndParentKeys) {
  // deleterule C comes from ON DELETE CASCADE, and A is the rule used when none is given, as is
  // updaterule. The column lists start with a blank, and refkeyname names the parent's primary key
  // constraint.
  EXPECT_EQ(Rows("select r.constname, r.tabname, r.reftabschema, r.reftabname, r.colcount, r.deleterule, "
                 "r.updaterule, r.fk_colnames, r.pk_colnames, "
                 "case when r.refkeyname = p.constname then 'parent key' else r.refkeyname end "
                 "from syscat.references r join syscat.tabconst p on p.tabschema = r.reftabschema "
                 "and p.tabname = r.reftabname and p.type = 'P' where r.tabschema = 'DAC_KEYS' order by 1"),
            (std::vector<std::string>{
                "FK_order_items_1|order_items|DAC_KEYS|orders|1|C|A| order_id| id|parent key",
                "FK_order_items_2|order_items|DAC_KEYS|items|1|A|A| item_id| id|parent key",
            }));
  // The keys hold: a missing parent is refused, a deleted order takes its items along.
  RunScript(Connection,
            "insert into \"DAC_KEYS\".\"items\" (\"sku\") values ('a');"
            "insert into \"DAC_KEYS\".\"orders\" (\"id\") values (7);"
            "insert into \"DAC_KEYS\".\"order_items\" (\"order_id\", \"item_id\", \"qty\") values (7, 1, 2)");
  // Order 8 does not exist, so the row must be refused with 23503, the SQLSTATE for a missing
  // parent row.
  try {
    Exec("insert into \"DAC_KEYS\".\"order_items\" (\"order_id\", \"item_id\") values (8, 1)");
    ADD_FAILURE() << "a row without its parent was accepted";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.SqlState, "23503") << e.Message;
  }
  // Deleting order 7 cascades to its order_items row, which leaves the table empty.
  Exec("delete from \"DAC_KEYS\".\"orders\" where \"id\" = 7");
  EXPECT_EQ(Rows("select count(*) from \"DAC_KEYS\".\"order_items\""), std::vector<std::string>{"0"});
}

// A load writes the identity values of the source; the program then restarts the
// identity past them so that new rows do not collide.
TEST_F(Db2DacKeys, AnIdentityRestartsWhereTheLoadLeftOff) {
  // Ids 1 and 1000 are inserted explicitly, as a load would write them. After the restart the
  // generated id is 1001, not the 1 the identity started at, which would collide.
  RunScript(Connection,
            "insert into \"DAC_KEYS\".\"items\" (\"id\", \"sku\") values (1, 'a');"
            "insert into \"DAC_KEYS\".\"items\" (\"id\", \"sku\") values (1000, 'b');"
            "ALTER TABLE \"DAC_KEYS\".\"items\" ALTER COLUMN \"id\" RESTART WITH 1001;"
            "insert into \"DAC_KEYS\".\"items\" (\"sku\") values ('c')");
  EXPECT_EQ(Rows("select \"id\" from \"DAC_KEYS\".\"items\" where \"sku\" = 'c'"), std::vector<std::string>{"1001"});
}

}  // namespace
