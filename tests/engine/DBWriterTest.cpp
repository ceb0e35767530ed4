/*
 * Tests the DB2 and SQLite writers against live databases. The DB2 fixture creates each table with
 * quoted upper-case column names and gives the creator the columns read back from the catalogue.
 * The writer then runs BeginWrite, then rows through BeginRow/SetValue/WriteRow or WriteData, then
 * EndWrite, and a second connection checks what has been committed. The cases cover binding by
 * column type, NULL words, commits every thousand rows, deferred arrays with row-by-row replay
 * after a failure, load types, conversion refusals, dry runs through StartCheck, date formats and
 * the object factories. SetConnection and SetSqlCreator come before BeginWrite, and StartDeferring
 * comes after it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/UExceptions.h"
#include "dac/UDataAccess.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "db2/UDB2SqlCreator.h"
#include "dialect/DialectTestSupport.h"
#include "dialect/UDBDictionary.h"
#include "dialect/USqlCreator.h"
#include "engine/UDataWriter.h"
#include "engine/UDateFormatParser.h"
#include "sqlite/USqliteConvertObjectFactory.h"
#include "sqlite/USqliteSqlCreator.h"
#include "support/DbRows.h"

namespace {

// A DB2 writer on one connection, and a second connection that sees only what the
// writer has committed.
class Db2Writer : public ::testing::Test {
 protected:
  // Observer is configured for the test server and connected on its own, so it shares no
  // transaction with the writer's connection. Writer and creator both start with '.' as the
  // decimal separator, and one test later changes only the writer's.
  void SetUp() override {
    Db2Server::Get().Configure(Observer);
    Observer.Connect();
    Writer.SetConnection(Db.Factory.Connection());
    Writer.SetSqlCreator(&Creator);
    Writer.SetDecimalSeparator('.');
    Creator.SetDecimalSeparator('.');
  }
  // Drops each table that Table created, by the quoted name recorded there.
  void TearDown() override {
    for (const std::string& t : Tables) Db.DropTable(t);
  }

  // Creates the table and points the creator at every column of it.
  void Table(const std::string& name, const std::string& columns, const std::string& loadType = "Append") {
    // DB2 keeps unquoted names in upper case: the names are created that way, and the
    // creator quotes them as the catalogue spells them.
    const std::string quoted = "\"" + name + "\"";
    // Dropping first keeps a table left behind by an earlier run from breaking the create.
    Db.DropTable(quoted);
    Db.Exec("create table " + quoted + " (" + QuoteColumnNames(columns) + ")");
    Tables.push_back(quoted);
    // The columns are looked up by the unquoted name, and the list is used both for the field
    // names and for the creator's field types.
    auto cols = Db.Factory.Dictionary()->GetColumns(Db.Factory.Dictionary()->GetDefaultSchema(), name);
    TStringList names;
    for (int i = 0; i < cols->Count(); ++i) names.Add(cols->Names(i));
    // Table holds the bare name, and the creator adds the quotes itself: the description in the
    // first test reads "To Table: \"WR_TYPES\"".
    Creator.Table = name;
    Creator.SetFields(names);
    Creator.SetFieldTypes(*cols);
    Creator.LoadType = loadType;
  }
  // Walks a column declaration and upper-cases and quotes each column name. At the start of each
  // column, the text up to the next space is the name, so every name must be followed by a space.
  // The depth counter keeps the comma inside decimal(31,9) from starting a new name. For example,
  // "d decimal(31,9), f double" becomes "\"D\" decimal(31,9), \"F\" double".
  static std::string QuoteColumnNames(const std::string& columns) {
    std::string result;
    int depth = 0;
    bool atName = true;
    for (size_t i = 0; i < columns.size(); ++i) {
      char c = columns[i];
      if (atName && c != ' ') {
        size_t end = columns.find(' ', i);
        result += "\"" + UpperCase(columns.substr(i, end - i)) + "\"";
        // Setting i to end - 1 makes the loop's ++i land on the space after the name, which is
        // then copied.
        i = end - 1;
        atName = false;
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')') --depth;
      // Only a comma outside parentheses starts the next column.
      if (c == ',' && depth == 0) atName = true;
      result += c;
    }
    return result;
  }
  // Sets the values by position from column 0 and writes the row. WriteRow can throw, and several
  // tests catch that here.
  void Row(const std::vector<std::string>& values) {
    Writer.BeginRow();
    for (size_t i = 0; i < values.size(); ++i) Writer.SetValue(static_cast<int>(i), values[i]);
    Writer.WriteRow();
  }
  // Returns the first column of the first row as text, or an empty string when the query returns
  // no row.
  std::string Seen(const std::string& sql) {
    TUniQuery q(&Observer);
    q.SQL = sql;
    q.Open();
    return q.Eof() ? std::string() : q.Fields(0).AsString();
  }
  // Counts rows through the observer, so it counts only committed rows.
  int SeenCount(const std::string& table) { return std::stoi(Seen("select count(*) from " + table)); }
  // Every row of sql, each value as text, "<null>" for NULL, values joined by "|".
  std::vector<std::string> SeenRows(const std::string& sql) { return QueryRows(Observer, sql); }

  // Db supplies the writer's connection and the test server.
  Db2Database Db;
  // Second connection: sees committed rows only.
  TUniConnection Observer;
  // The writer keeps a pointer to this creator, so it must outlive every write.
  TDB2SqlCreator Creator;
  TDB2Writer Writer;
  std::vector<std::string> Tables;
};

// Values are trimmed (" 42 " becomes 42). An empty value becomes NULL in every column except the
// VARCHAR, where it stays an empty string. Any spelling of "null" becomes NULL everywhere. The
// rule "v=N/A" makes "n/a" NULL for v regardless of case, but "N/A " with a trailing blank is
// stored as text.
TEST_F(Db2Writer, BindsByProbedTypeAndWritesNulls) {
  Table("WR_TYPES",
        "n integer, i integer, b bigint, d decimal(31,9), f double, v varchar(20), dt date, "
        "ts timestamp, tm time");
  Creator.SetNullValues({"v=N/A"});
  Writer.BeginWrite();
  // The description is available once BeginWrite has run.
  EXPECT_EQ(Writer.GetDescription(), "To Table: \"WR_TYPES\"");
  Row({"1", " 42 ", "9223372036854775807", "12345678901234567890.123456789", "3.5", "text", "2020-01-02",
       "2020-01-02 03:04:05.005", "10:11:12"});
  Row({"2", "", "", "", "", "", "", "", ""});
  Row({"3", "nUlL", "NULL", "null", "Null", "n/a", "NULL", "null", "NULL"});
  // The extremes of BIGINT, a nine-place fraction, a leap day and a microsecond timestamp.
  // "-1e300" reads back as -1e+300.
  Row({"4", "-7", "-9223372036854775808", "-0.000000001", "-1e300", "N/A ", "2020-02-29", "1999-12-31 23:59:59.123456",
       "00:00:00"});
  Writer.EndWrite();
  EXPECT_EQ(SeenRows("select * from \"WR_TYPES\" order by \"N\""),
            (std::vector<std::string>{
                "1|42|9223372036854775807|12345678901234567890.123456789|3.5|text|2020-01-02|2020-01-02 "
                "03:04:05.005|10:11:12",
                "2|<null>|<null>|<null>|<null>||<null>|<null>|<null>",
                "3|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>",
                "4|-7|-9223372036854775808|-0.000000001|-1e+300|N/A |2020-02-29|1999-12-31 23:59:59.123456|00:00:00",
            }));
}

// Deferred rows reach the table an array at a time at the same commit points; a failed
// array leaves nothing behind and its rows can be written again one by one.
TEST_F(Db2Writer, ArraysCommitWhereRowsWouldAndReplayAfterAFailure) {
  Table("WR_ARRAY", "id integer not null primary key, v varchar(10)");
  Writer.BeginWrite();
  // DB2 supports deferring, so rows from here on collect in a pending array until ExecutePending.
  ASSERT_TRUE(Writer.StartDeferring());
  std::vector<std::pair<int, int>> seen;  // rows handed over -> rows another connection sees
  int replayed = 0, rejected = 0;
  for (int r = 1; r <= 2500; ++r) {
    Row({std::to_string(r == 1500 ? 1 : r), "x"});  // row 1500 repeats a key
    // The array is sent when it is full (at row 1000, after 1000 rows) and at the last row, which
    // sends the remaining 500.
    if (Writer.PendingFull() || r == 2500) {
      // The second array (rows 1001 to 2000) holds the repeated key and fails as a whole. Only the
      // first array's 1000 rows stay visible.
      if (!Writer.ExecutePending()) {
        EXPECT_EQ(SeenCount("\"WR_ARRAY\""), 1000);
        // Every pending row is replayed on its own. Only row 1500 is refused, and its message
        // starts with the write statement followed by CRLF.
        for (int i = 0; i < Writer.PendingRowCount(); ++i, ++replayed) {
          try {
            Writer.ReplayRow(i);
          } catch (const EDatabaseError& e) {
            ++rejected;
            EXPECT_EQ(e.Message.rfind(Creator.GetWriteSql() + "\r\n", 0), 0u) << e.Message;
          }
        }
        // Ends the replay of the failed array. The observer then sees 1999 rows at row 2000.
        Writer.EndReplay();
      }
    }
    // Counts are taken just before and just after each thousand, to show the commits fall where
    // unbatched rows would commit them.
    if (r == 999 || r == 1000 || r == 1999 || r == 2000 || r == 2499) seen.emplace_back(r, SeenCount("\"WR_ARRAY\""));
  }
  Writer.EndWrite();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{999, 0}, {1000, 1000}, {1999, 1000}, {2000, 1999}, {2499, 1999}}));
  EXPECT_EQ(replayed, 1000);
  EXPECT_EQ(rejected, 1);
  // The row counter counts every row handed over, including the refused one.
  EXPECT_EQ(Writer.GetRowCounter(), 2500);
  EXPECT_EQ(SeenCount("\"WR_ARRAY\""), 2499);
}

// Large values end an array early: pending memory stays bounded, the rest of the
// interval goes row by row, and a failure in either part loses no other row.
TEST_F(Db2Writer, LargeRowsEndTheArrayEarlyAndTheIntervalGoesOnRowByRow) {
  Table("WR_BIG", "id integer not null primary key, data blob(2000000)");
  Writer.BeginWrite();
  ASSERT_TRUE(Writer.StartDeferring());
  // 1 MiB per value.
  const std::string big(1 << 20, 'b');
  int rejected = 0, arrays = 0, direct = 0;
  for (int r = 1; r <= 40; ++r) {
    // Asked before each row. The test expects MaxPendingBytes / 1048576 rows to be deferred in
    // all, so once the array has filled by bytes, every later row in this first interval is
    // written directly.
    const bool deferred = Writer.DefersNow();
    (deferred ? arrays : direct) += 1;
    try {
      // A directly written repeat is refused here. A deferred one fails only when its array
      // executes and is then refused during replay. Either way it adds one to rejected.
      Row({std::to_string(r == 5 || r == 30 ? 1 : r), big});  // rows 5 and 30 repeat a key
    } catch (const EDatabaseError&) {
      ++rejected;
    }
    // Fullness here is measured in bytes, not in rows. A failed array is replayed row by row, as
    // in the previous test.
    if (Writer.PendingFull() && !Writer.ExecutePending()) {
      for (int i = 0; i < Writer.PendingRowCount(); ++i) {
        try {
          Writer.ReplayRow(i);
        } catch (const EDatabaseError&) {
          ++rejected;
        }
      }
      Writer.EndReplay();
    }
  }
  Writer.EndWrite();
  EXPECT_EQ(arrays, int(TUniDBWriter::MaxPendingBytes / big.size()));
  EXPECT_EQ(direct, 40 - arrays);
  EXPECT_EQ(rejected, 2);
  // 40 rows less the 2 repeated keys leaves 38, each with its full 1048576-byte value.
  EXPECT_EQ(SeenRows("select count(*), min(length(\"DATA\")) from \"WR_BIG\""), std::vector<std::string>{"38|1048576"});
}

// Keys without a row change nothing and do not make the array fail.
TEST_F(Db2Writer, UpdatesGoInArraysToo) {
  // The Update load type with key K: rows update matching keys only.
  Table("WR_UPD", "k integer, v varchar(10)", "Update");
  Creator.UpdateKey = "K";
  Db.Exec("insert into \"WR_UPD\" values (1, 'a'), (2, 'b'), (3, 'c')");
  Writer.BeginWrite();
  ASSERT_TRUE(Writer.StartDeferring());
  // Keys 5 and 4 match no row. The array still succeeds, and no rows are inserted for them.
  for (int k : {5, 1, 4, 3}) Row({std::to_string(k), "new" + std::to_string(k)});
  EXPECT_EQ(Writer.PendingRowCount(), 4);
  EXPECT_TRUE(Writer.ExecutePending());
  Writer.EndWrite();
  EXPECT_EQ(SeenRows("select * from \"WR_UPD\" order by 1"), (std::vector<std::string>{"1|new1", "2|b", "3|new3"}));
}

// Each bad value throws EConvertError in SetValue, before anything reaches the database. Cases
// include a fraction or trailing letters in an integer, a value past INTEGER's range, a fraction
// in BIGINT, letters in DECIMAL and DOUBLE, and a comma while the separator is '.'.
TEST_F(Db2Writer, ValuesTheColumnCannotTakeFailInSetValue) {
  Table("WR_BAD", "i integer, b bigint, d decimal(10,2), f double");
  Writer.BeginWrite();
  struct Case {
    int Column;
    std::string Value;
  } cases[] = {{0, "4.2"}, {0, "12abc"}, {0, "99999999999"}, {1, "1.5"}, {2, "abc"}, {2, "3,5"}, {3, "x"}, {3, "3,5"}};
  for (const Case& k : cases) {
    Writer.BeginRow();
    EXPECT_THROW(Writer.SetValue(k.Column, k.Value), EConvertError) << k.Value;
  }
  // The refused rows were never written, so this run stores nothing.
  Writer.EndWrite();

  // Under a locale that writes a comma, "3,5" is the number and "3.5" is not.
  Writer.SetDecimalSeparator(',');
  Writer.BeginWrite();
  Writer.BeginRow();
  EXPECT_THROW(Writer.SetValue(3, "3.5"), EConvertError);
  EXPECT_THROW(Writer.SetValue(2, "3.5"), EConvertError);
  // "3,25" and "3,5" are read with the comma and stored as 3.25 and 3.5.
  Row({"1", "2", "3,25", "3,5"});
  Writer.EndWrite();
  EXPECT_EQ(SeenRows("select * from \"WR_BAD\""), std::vector<std::string>{"1|2|3.25|3.5"});
}

// Unbatched writing commits after every 1000th row handed over. The failed row 1500 still counts,
// so the second commit comes at row 2000, with 1999 rows stored. EndWrite commits the last 500.
TEST_F(Db2Writer, CommitsEveryThousandRowsAndAtTheEnd) {
  Table("WR_COMMIT", "id integer not null primary key, v varchar(10)");
  Writer.BeginWrite();
  std::vector<std::pair<int, int>> seen;  // rows written -> rows another connection sees
  for (int r = 1; r <= 2500; ++r) {
    // Row 1500 repeats a key: it fails, and the rows before it stay.
    const int id = r == 1500 ? 1 : r;
    if (r == 1500) {
      Writer.BeginRow();
      Writer.SetValue(0, std::to_string(id));
      Writer.SetValue(1, "x");
      try {
        Writer.WriteRow();
        ADD_FAILURE() << "a repeated key was written";
      } catch (const EDatabaseError& e) {
        // The message starts with the write statement and CRLF, and the database's own text
        // follows.
        EXPECT_EQ(e.Message.rfind(Creator.GetWriteSql() + "\r\n", 0), 0u) << e.Message;
        EXPECT_GT(e.Message.size(), Creator.GetWriteSql().size() + 2);
      }
    } else {
      Row({std::to_string(id), "x"});
    }
    if (r == 999 || r == 1000 || r == 1999 || r == 2000 || r == 2499) seen.emplace_back(r, SeenCount("\"WR_COMMIT\""));
  }
  // Counts all 2500 rows handed over, the failed one included.
  EXPECT_EQ(Writer.GetRowCounter(), 2500);
  Writer.EndWrite();
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{999, 0}, {1000, 1000}, {1999, 1000}, {2000, 1999}, {2499, 1999}}));
  EXPECT_EQ(SeenCount("\"WR_COMMIT\""), 2499);
}

// With "Replace", BeginWrite empties the table and commits that at once: the observer sees 0 rows
// before any row is written.
TEST_F(Db2Writer, ReplaceEmptiesTheTableOnceEvenWhenEveryRowFails) {
  Table("WR_REPLACE", "id integer not null, v varchar(3)", "Replace");
  Db.Exec("insert into \"WR_REPLACE\" values (1, 'a'), (2, 'b')");
  Writer.BeginWrite();
  EXPECT_EQ(SeenCount("\"WR_REPLACE\""), 0);
  // Each row fails. The empty id becomes NULL in a NOT NULL column, and "too long" exceeds
  // VARCHAR(3). The table stays empty anyway.
  for (int r = 0; r < 3; ++r) EXPECT_THROW(Row({"", "too long"}), EDatabaseError);
  Writer.EndWrite();
  EXPECT_EQ(SeenCount("\"WR_REPLACE\""), 0);

  // Written in lower case it is no Replace: nothing is deleted, rows are added.
  Db.Exec("insert into \"WR_REPLACE\" values (1, 'a')");
  // The load type is matched with case: "replace" appends.
  Creator.LoadType = "replace";
  Writer.BeginWrite();
  Row({"2", "b"});
  Writer.EndWrite();
  EXPECT_EQ(SeenRows("select * from \"WR_REPLACE\" order by \"ID\""), (std::vector<std::string>{"1|a", "2|b"}));
}

TEST_F(Db2Writer, UpdateChangesMatchingRowsOnly) {
  Table("WR_UPDATE", "id integer, name varchar(10), n integer", "Update");
  Creator.UpdateKey = "ID";
  Db.Exec("insert into \"WR_UPDATE\" values (1, 'a', 10), (2, 'b', 20)");
  Writer.BeginWrite();
  Row({"2", "B2", "22"});
  // Id 3 matches nothing and is not inserted.
  Row({"3", "C", "30"});
  Writer.EndWrite();
  EXPECT_EQ(SeenRows("select * from \"WR_UPDATE\" order by \"ID\""), (std::vector<std::string>{"1|a|10", "2|B2|22"}));
}

// BeginWrite checks the field list before touching the database, then probes the table with a
// query that returns no rows.
TEST_F(Db2Writer, BeginWriteFailuresCarryTheStatement) {
  Creator.Table = "WR_MISSING";
  Creator.SetFields({});
  // The inner catch checks the message and rethrows, so EXPECT_THROW can still check the type.
  EXPECT_THROW(
      try { Writer.BeginWrite(); } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "FieldNames is not init.");
        throw;
      },
      Exception);
  Creator.SetFields({"a"});
  try {
    Writer.BeginWrite();
    FAIL() << "a missing table was probed";
  } catch (const EDatabaseError& e) {
    // The probe uses the field name exactly as given, quoted, and its error message starts with
    // the probe statement and CRLF.
    EXPECT_EQ(e.Message.rfind("select \"a\" from \"WR_MISSING\" where 1=0\r\n", 0), 0u) << e.Message;
  }
}

TEST_F(Db2Writer, LongUnicodeAndBinaryValuesArriveWhole) {
  Table("WR_LOB", "id integer, v varchar(5000), c clob(1000000), b blob(1000000), vb varchar(10)");
  // A VARCHAR(5000) holds 5000 bytes of UTF-8, as in DB2: the value fills it to the byte
  // with fewer characters.
  std::string five(4988, 'x');
  // 4988 ASCII bytes plus 12 bytes of UTF-8 (2+1+2+3+4) make exactly 5000 bytes.
  five += "Ünï€😀";
  std::string big;
  // About 400000 bytes of letters, with the row number appended below so each row differs.
  for (int i = 0; big.size() < 400000; ++i) big += static_cast<char>('a' + i % 26);
  std::string bytes;
  // Every byte value from 0 to 255, zero included, repeated to 3000 bytes.
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i % 256);

  Writer.BeginWrite();
  for (int r = 1; r <= 3; ++r) {
    TRowValues row(5);
    row[0].Text = std::to_string(r);
    // The text "NULL" becomes NULL here, unlike an empty value, which a VARCHAR keeps as an empty
    // string.
    row[1].Text = r == 3 ? "NULL" : five;
    row[2].Text = big + std::to_string(r);
    // With a blob source type, the writer stores Bytes and ignores Text. The read-back below
    // compares the bytes.
    row[3].SourceType = TFieldType::ftBlob;
    row[3].Bytes = bytes + static_cast<char>(r);
    row[3].Text = "hex form, not written";
    // The source's NULL is NULL whatever text comes with it.
    row[4].Text = "text";
    // IsNull wins over the text "text" in row 2.
    row[4].IsNull = r == 2;
    Writer.WriteData(row);
  }
  Writer.EndWrite();

  TUniQuery q(&Observer);
  q.SQL = "select * from \"WR_LOB\" order by \"ID\"";
  q.Open();
  // Reads back through the observer, row by row in id order, and checks that there are exactly
  // three rows.
  for (int r = 1; r <= 3; ++r, q.Next()) {
    ASSERT_FALSE(q.Eof());
    SCOPED_TRACE(r);
    if (r == 3)
      EXPECT_TRUE(q.Fields(1).IsNull());
    else
      EXPECT_EQ(q.Fields(1).AsString(), five);
    EXPECT_EQ(q.Fields(2).AsString(), big + std::to_string(r));
    EXPECT_EQ(q.Fields(3).AsBytes(), bytes + static_cast<char>(r));
    EXPECT_EQ(q.Fields(4).IsNull(), r == 2);
  }
  EXPECT_TRUE(q.Eof());
}

TEST_F(Db2Writer, DateFormatsReachTheDatabase) {
  Table("WR_DATES", "id integer, d date, t timestamp, p timestamp");
  // The column D gets a fixed pattern, which the writer places into the statement through
  // TIMESTAMP_FORMAT. P is detected per record, so its parameter is bound bare, as the last value.
  Creator.SetDateFormats({"D=DD/MM/YYYY", "T=YYYY-MM-DD HH24:MI:SS", "P=detect per record"});
  Writer.BeginWrite();
  EXPECT_NE(Writer.GetQuery().SQL.find("TIMESTAMP_FORMAT(:D,'DD/MM/YYYY')"), std::string::npos);
  EXPECT_NE(Writer.GetQuery().SQL.find(",:P)"), std::string::npos) << Writer.GetQuery().SQL;
  Row({"1", "31/12/2020", "2021-01-02 03:04:05", "2022-03-04 05:06:07.005"});
  // Empty values become NULL in DATE and TIMESTAMP columns.
  Row({"2", "", "", ""});
  Writer.EndWrite();
  EXPECT_EQ(
      SeenRows("select * from \"WR_DATES\" order by \"ID\""),
      (std::vector<std::string>{"1|2020-12-31|2021-01-02 03:04:05|2022-03-04 05:06:07.005", "2|<null>|<null>|<null>"}));
}

// A column of mixed ISO 8601 shapes, as SQLite applications write them, into a DATE and
// a TIMESTAMP column: each value arrives as the instant it names (in UTC when it has an
// offset), or its row fails in SetValue with the value named; a dry run of the same rows,
// over the declarations of a table yet to be created, refuses exactly the same rows.
TEST_F(Db2Writer, Iso8601ValuesArriveAsTheInstantsTheyName) {
  // Offsets are turned into UTC. "01:30+01:30" is 00:00 on 06-02, "08:00+02:00" is 06:00, and
  // "23:30:00.25-0100" is 00:30:00.25 the next day. Nine fraction digits ending in zeros are
  // accepted, seven significant ones are not. A non-midnight time in a DATE column, a date alone
  // in a TIMESTAMP column, and a non-ISO shape are refused.
  Table("WR_ISO", "id integer, d date, t timestamp");
  const std::string iso = TDateFormatParser::Iso8601Format;
  Creator.SetDateFormats({"D=" + iso, "T=" + iso});
  struct TCase {
    const char* Date;
    const char* Timestamp;
    const char* Stored;  // "" when the row is refused
  } const cases[] = {
      {"2024-06-01", "2024-06-01T08:00:00", "2024-06-01|2024-06-01 08:00:00"},
      {"2024-06-01 00:00:00", "2024-06-01 08:00", "2024-06-01|2024-06-01 08:00:00"},
      {"2024-06-01T00:00Z", "2024-06-01T08:00:00.5", "2024-06-01|2024-06-01 08:00:00.5"},
      {"2024-06-01T00:00:00.000+00:00", "2024-06-01 08:00:00.123456Z", "2024-06-01|2024-06-01 08:00:00.123456"},
      {"2024-06-02T01:30:00+01:30", "2024-06-01T08:00:00+02:00", "2024-06-02|2024-06-01 06:00:00"},
      {"", "2024-06-01 23:30:00.25-0100", "<null>|2024-06-02 00:30:00.25"},
      {"2024-06-01", "2024-06-01T08:00:00.123456000", "2024-06-01|2024-06-01 08:00:00.123456"},
      {"2024-06-01", "2024-06-01T08:00:00.1234567+02", ""},
      {"2024-06-01T08:00:00", "2024-06-01", ""},
      {"2024-06-01", "01/06/2024 08:00", ""},
  };
  // The ids of the refused rows, and whether each message named its value.
  auto run = [&](TDB2Writer& writer) {
    // Returns the 1-based ids of the refused rows, and checks that each message quotes one of the
    // row's values.
    std::vector<int> refused;
    writer.BeginWrite();
    for (size_t i = 0; i < std::size(cases); ++i) {
      writer.BeginRow();
      try {
        writer.SetValue(0, std::to_string(i + 1));
        writer.SetValue(1, cases[i].Date);
        writer.SetValue(2, cases[i].Timestamp);
        writer.WriteRow();
      } catch (const EConvertError& e) {
        refused.push_back(static_cast<int>(i + 1));
        const bool named = e.Message.find(std::string("'") + cases[i].Date + "'") != std::string::npos ||
                           e.Message.find(std::string("'") + cases[i].Timestamp + "'") != std::string::npos;
        EXPECT_TRUE(named) << e.Message;
      }
    }
    writer.EndWrite();
    return refused;
  };
  std::vector<int> expectRefused;
  std::vector<std::string> expectRows;
  // An empty Stored string marks a refused row, so only the first character is tested.
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (*cases[i].Stored)
      expectRows.push_back(std::to_string(i + 1) + "|" + cases[i].Stored);
    else
      expectRefused.push_back(static_cast<int>(i + 1));
  }

  // A dry run over the declarations: the table is not touched, as the zero count afterwards shows.
  Writer.StartCheck({}, TStringList({"ID=INTEGER", "D=DATE", "T=TIMESTAMP"}));
  EXPECT_EQ(run(Writer), expectRefused);
  Writer.StopCheck();
  EXPECT_EQ(SeenCount("\"WR_ISO\""), 0);

  // The real run. The statement wraps D and T in a TIMESTAMP_FORMAT pattern with six fraction
  // digits, so the writer binds each ISO value after rewriting it into that pattern.
  EXPECT_EQ(run(Writer), expectRefused);
  EXPECT_NE(Writer.GetQuery().SQL.find("TIMESTAMP_FORMAT(:D,'YYYY-MM-DD HH24:MI:SS.FF6')"), std::string::npos)
      << Writer.GetQuery().SQL;
  EXPECT_NE(Writer.GetQuery().SQL.find("TIMESTAMP_FORMAT(:T,'YYYY-MM-DD HH24:MI:SS.FF6')"), std::string::npos);
  EXPECT_EQ(SeenRows("select * from \"WR_ISO\" order by \"ID\""), expectRows);
}

// One value at a time into every kind of column: a dry run over the table as probed, a
// dry run over its declaration as for a table yet to be created, and a real run refuse
// the same values, and what the run stores is the value meant. The test server's own
// input rules are looser in places (PostgreSQL takes "tr" for true and rounds 1.239 into
// a DECIMAL(7,2)); what reaches it has been judged by the writer as DB2 reads text.
TEST_F(Db2Writer, ADryRunRefusesExactlyWhatTheRunRefuses) {
  const std::vector<std::pair<std::string, std::string>> columns = {
      {"ID", "INTEGER"},     {"S", "SMALLINT"},      {"I", "INTEGER"},       {"B", "BIGINT"},
      {"D", "DECIMAL(7,2)"}, {"F", "DOUBLE"},        {"R", "REAL"},          {"T", "BOOLEAN"},
      {"DT", "DATE"},        {"TM", "TIME"},         {"TS", "TIMESTAMP"},    {"C", "CHAR(4)"},
      {"V", "VARCHAR(6)"},   {"G", "VARGRAPHIC(3)"}, {"CL", "CLOB(100000)"}, {"BL", "BLOB(100000)"},
  };
  // The same columns become a lower-case declaration for Table and a "NAME=TYPE" list for the dry
  // run over the declaration.
  std::string declaration;
  TStringList definition;
  for (const auto& [name, type] : columns) {
    declaration += (declaration.empty() ? "" : ", ") + LowerCase(name) + " " + LowerCase(type);
    definition.Add(name + "=" + type);
  }
  Table("WR_VALUES", declaration);

  // An empty optional marks a case the writer must refuse.
  const std::optional<std::string> refused;
  // The first four are two bytes of UTF-8 each. grin is four bytes and two UTF-16 code units.
  const std::string ae = "\xC3\x84", oe = "\xC3\x96", ue = "\xC3\x9C", e = "\xC3\xA9", grin = "\xF0\x9F\x98\x80";
  struct TCase {
    std::string Column, Value;
    std::optional<std::string> Stored;
  } const cases[] = {
      {"S", "32767", "32767"},
      {"S", " -5 ", "-5"},
      {"S", "32768", refused},
      {"S", "0x10", refused},
      {"S", "", "<null>"},
      {"I", "2147483647", "2147483647"},
      {"I", "+007", "7"},
      {"I", "2147483648", refused},
      {"I", "0x10", refused},
      {"I", "$FF", refused},
      {"I", "$FFFFFFFF", refused},
      {"I", "1,000", refused},
      {"I", "12abc", refused},
      {"I", "1e5", refused},
      {"I", "4.0", refused},
      {"I", "", "<null>"},
      {"B", "-9223372036854775808", "-9223372036854775808"},
      {"B", "9223372036854775808", refused},
      {"B", "0x7FFFFFFFFFFFFFFF", refused},
      {"D", "12345.67", "12345.67"},
      {"D", " -.5 ", "-0.50"},
      {"D", "1.2300", "1.23"},
      {"D", "123456", refused},
      {"D", "1.239", refused},
      {"D", "1e5", refused},
      {"D", "1,5", refused},
      {"D", "$10", refused},
      {"D", "", "<null>"},
      {"F", "1e5", "1e+05"},
      {"F", "-2.5E-3", "-0.0025"},
      {"F", ".25", "0.25"},
      {"F", "1e309", refused},
      {"F", "0x10", refused},
      {"F", "1 000", refused},
      {"R", "3.5", "3.5"},
      {"R", "-0.25", "-0.25"},
      {"R", "1e39", refused},
      {"T", "true", "1"},
      {"T", "FALSE", "0"},
      {"T", "t", "1"},
      {"T", "f", "0"},
      {"T", "Yes", "1"},
      {"T", "no", "0"},
      {"T", "ON", "1"},
      {"T", "off", "0"},
      {"T", " 1 ", "1"},
      {"T", "0", "0"},
      {"T", "", "<null>"},
      {"T", "tr", refused},
      {"T", "2", refused},
      {"T", "maybe", refused},
      {"T", "-1", refused},
      {"DT", "2024-02-29", "2024-02-29"},
      {"DT", "2023-02-29", refused},
      {"DT", "no date", refused},
      {"TM", "10:11:12", "10:11:12"},
      {"TM", "25:00:00", refused},
      {"TS", "2024-02-29 10:11:12.5", "2024-02-29 10:11:12.5"},
      {"TS", "2024-13-01 00:00:00", refused},
      // Lengths in bytes for CHAR and VARCHAR, in UTF-16 code units for VARGRAPHIC;
      // blanks past the end are cut.
      {"C", "ab", "ab"},
      {"C", e + e, e + e},
      {"C", e + e + "a", refused},
      {"C", "abcde", refused},
      {"C", "abcd   ", "abcd"},
      {"V", ae + oe + ue, ae + oe + ue},
      {"V", ae + oe + ue + "x", refused},
      {"V", "abcdef  ", "abcdef"},
      {"V", "0x10", "0x10"},
      {"V", "", ""},
      {"G", ae + oe + ue, ae + oe + ue},
      {"G", "a" + grin, "a" + grin},
      {"G", ae + oe + ue + "x", refused},
      {"G", "ab" + grin, refused},
      {"CL", std::string(5000, 'c'), std::string(5000, 'c')},
      {"BL", "raw bytes", "raw bytes"},
  };
  // An unknown column fails the test and falls back to column 0.
  auto indexOf = [&](const std::string& column) {
    for (size_t k = 0; k < columns.size(); ++k)
      if (columns[k].first == column) return static_cast<int>(k);
    ADD_FAILURE() << "no column " << column;
    return 0;
  };
  // The ids of the rows the writer refused.
  auto refusedRows = [&]() {
    std::vector<int> rows;
    Writer.BeginWrite();
    for (size_t n = 0; n < std::size(cases); ++n) {
      const int id = static_cast<int>(n + 1);
      Writer.BeginRow();
      for (size_t k = 1; k < columns.size(); ++k) Writer.SetNull(static_cast<int>(k));
      try {
        Writer.SetValue(0, std::to_string(id));
        Writer.SetValue(indexOf(cases[n].Column), cases[n].Value);
        Writer.WriteRow();
      } catch (const EConvertError&) {
        rows.push_back(id);
      } catch (const EDatabaseError&) {
        rows.push_back(id);
      }
    }
    Writer.EndWrite();
    return rows;
  };
  std::vector<int> expectRefused;
  for (size_t n = 0; n < std::size(cases); ++n)
    if (!cases[n].Stored) expectRefused.push_back(static_cast<int>(n + 1));

  // An empty definition makes the dry run use the table as probed.
  Writer.StartCheck({}, TStringList());
  EXPECT_EQ(refusedRows(), expectRefused) << "the dry run over the table";
  Writer.StopCheck();
  Writer.StartCheck({}, definition);
  EXPECT_EQ(refusedRows(), expectRefused) << "the dry run over the declaration";
  Writer.StopCheck();
  // Neither dry run wrote anything.
  EXPECT_EQ(SeenCount("\"WR_VALUES\""), 0);
  EXPECT_EQ(refusedRows(), expectRefused) << "the run";

  // A CHAR without its padding: the test server pads to characters, DB2 to bytes.
  for (size_t n = 0; n < std::size(cases); ++n) {
    if (!cases[n].Stored) continue;
    const std::string column = "\"" + cases[n].Column + "\"";
    // rtrim removes the padding the test server adds, so CHAR values compare like the others.
    const std::string value = cases[n].Column == "C" ? "rtrim(" + column + ")" : column;
    EXPECT_EQ(SeenRows("select " + value + " from \"WR_VALUES\" where \"ID\" = " + std::to_string(n + 1)),
              std::vector<std::string>{*cases[n].Stored})
        << "'" << cases[n].Value << "' into " << cases[n].Column;
  }
}

// A SQLite destination's probe reports booleans as such: DB2's words go in as 1 and 0.
TEST(SqliteWriter, BindsBooleansIntegersAndNulls) {
  SqliteFile file;
  file.Exec("create table t (n integer, b boolean, v text)");
  TSqliteSqlCreator creator;
  creator.Table = "t";
  creator.SetFields({"n", "b", "v"});
  creator.LoadType = "Append";
  TSqliteWriter writer;
  writer.SetConnection(file.Factory.Connection());
  writer.SetSqlCreator(&creator);
  // The probe reports SQLite's text column as a memo and its boolean column as boolean.
  writer.BeginWrite();
  ASSERT_EQ(writer.GetFieldTypes(),
            (std::vector<TFieldType>{TFieldType::ftInteger, TFieldType::ftBoolean, TFieldType::ftMemo}));
  // "TRUE", "1" and "yes" are stored as integer 1, and "false" as integer 0. In the text column an
  // empty value stays an empty string, while "NULL" and "null" become NULL.
  const char* rows[][3] = {{"1", "TRUE", ""}, {"2", "1", "NULL"}, {"3", "yes", "x"}, {"4", "false", "null"}};
  auto text = [](const char* t) {
    TFieldValue v;
    v.Text = t;
    return v;
  };
  for (auto& r : rows) writer.WriteData({text(r[0]), text(r[1]), text(r[2])});
  writer.EndWrite();
  TUniQuery q(file.Factory.Connection());
  q.SQL = "select n, b, typeof(b), v is null, v from t order by n";
  q.Open();
  std::vector<std::string> seen;
  for (; !q.Eof(); q.Next())
    seen.push_back(q.Fields(1).AsString() + " " + q.Fields(2).AsString() + " " + q.Fields(3).AsString() + " [" +
                   q.Fields(4).AsString() + "]");
  // Each entry joins b, typeof(b), v is null and v; n only orders the rows.
  EXPECT_EQ(seen, (std::vector<std::string>{"1 integer 0 []", "1 integer 1 []", "1 integer 0 [x]", "0 integer 1 []"}));
}

// A writer serving runs of different statements in turn binds each run's values to that
// run's parameters, found anew at every BeginWrite: an update names its key last.
TEST(SqliteWriter, EachRunBindsItsOwnStatementsParameters) {
  SqliteFile file;
  file.Exec("create table a (x integer, y text); create table b (p text, q integer, r text)");
  TSqliteWriter writer;
  writer.SetConnection(file.Factory.Connection());
  auto text = [](const char* t) {
    TFieldValue v;
    v.Text = t;
    return v;
  };
  const struct {
    const char* Table;
    const char* LoadType;
    TStringList Fields;
    std::vector<const char*> Row;
  } runs[] = {{"a", "Append", {"x", "y"}, {"1", "one"}},
              {"a", "Update", {"x", "y"}, {"1", "uno"}},
              {"b", "Append", {"r", "q", "p"}, {"are", "2", "pea"}}};
  // Each run gets a new creator and its own BeginWrite. UpdateKey is set on every creator, but
  // only the Update run uses it.
  for (const auto& run : runs) {
    TSqliteSqlCreator creator;
    creator.Table = run.Table;
    creator.SetFields(run.Fields);
    creator.LoadType = run.LoadType;
    creator.UpdateKey = "x";
    writer.SetSqlCreator(&creator);
    writer.BeginWrite();
    TRowValues row;
    for (const char* v : run.Row) row.push_back(text(v));
    // In the update, the key x is bound last. "uno" therefore reaches y and 1 reaches x. In run
    // three the fields are listed r, q, p, and the values follow that order.
    writer.WriteData(row);
    writer.EndWrite();
  }
  TUniQuery q(file.Factory.Connection());
  q.SQL = "select x || ':' || y from a union all select p || ':' || q || ':' || r from b";
  q.Open();
  std::vector<std::string> seen;
  for (; !q.Eof(); q.Next()) seen.push_back(q.Fields(0).AsString());
  // The update changed the appended row in place, and table b took its values in its own field
  // order.
  EXPECT_EQ(seen, (std::vector<std::string>{"1:uno", "pea:2:are"}));
}

// Each factory makes a writer of its own kind, holding the factory's connection and its dialect's
// date parser, and also makes that dialect's creator and parser on their own. The connection is
// never opened.
TEST(ConvertObjectFactories, MakeTheWritersCreatorsAndParsersOfTheirKind) {
  TUniConnection connection;
  TDB2ConvertObjectFactory db2;
  db2.SetConnection(&connection);
  auto writer = db2.CreateWriter();
  auto* db2Writer = dynamic_cast<TDB2Writer*>(writer.get());
  ASSERT_NE(db2Writer, nullptr);
  EXPECT_EQ(db2Writer->GetConnection(), &connection);
  EXPECT_NE(dynamic_cast<TDB2DateFormatParser*>(&db2Writer->GetDateParser()), nullptr);
  EXPECT_NE(dynamic_cast<TDB2SqlCreator*>(db2.CreateSqlCreator().get()), nullptr);
  EXPECT_NE(dynamic_cast<TDB2DateFormatParser*>(db2.CreateDateFormatParser().get()), nullptr);

  TSqliteConvertObjectFactory sqlite;
  sqlite.SetConnection(&connection);
  auto sqliteWriter = sqlite.CreateWriter();
  ASSERT_NE(dynamic_cast<TSqliteWriter*>(sqliteWriter.get()), nullptr);
  EXPECT_NE(dynamic_cast<TSqliteDateFormatParser*>(&dynamic_cast<TSqliteWriter&>(*sqliteWriter).GetDateParser()),
            nullptr);
  EXPECT_NE(dynamic_cast<TSqliteSqlCreator*>(sqlite.CreateSqlCreator().get()), nullptr);
  EXPECT_NE(dynamic_cast<TSqliteDateFormatParser*>(sqlite.CreateDateFormatParser().get()), nullptr);
}

}  // namespace
