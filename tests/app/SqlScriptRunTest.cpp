// sqlfile=: the all-tables session of Chinook written as a SQL script instead of run,
// and the script run with dest_sql= into an empty schema, gives the tables a direct run
// gives. check=1 of the same session plans the tables "To Be Created" and creates
// none. Runs the real program against the DB2 test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/UStrings.h"
#include "base/UTextFile.h"
#include "dac/UDataAccess.h"
#include "support/Db2Server.h"
#include "support/DbRows.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"

namespace {

const char* const Schema = "SQLF";

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

class Db2SqlScriptRun : public ::testing::Test {
 protected:
  void SetUp() override {
    Db2Server::Get().Configure(Dest);
    Dest.Connect();
    Source = Dir.Path() + "/chinook.sqlite";
    std::filesystem::copy_file(FERROVAN_SOURCE_DIR "/tests/fixtures/chinook/Chinook_Sqlite.sqlite", Source);
    TUniConnection source;
    source.ProviderName = "Sqlite";
    source.Database = Source;
    source.Connect();
    std::string maps;
    for (const auto& t : QueryRows(source,
                                   "select name from sqlite_master where type = 'table' and name not like 'sqlite_%' "
                                   "order by name")) {
      Tables.push_back(t);
      maps += (maps.empty() ? "" : "|") + std::string("-1;") + t + ";To Be Created";
    }
    Session = Dir.Path() + "/chinook.ula";
    std::ofstream(Session, std::ios::binary)
        << "[Load]\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nColumns=\r\nSourceSchema=\r\nShowViews=0\r\n"
           "DestSchema="
        << Schema << "\r\nLoadType=Append\r\nTableMaps=" << maps
        << "\r\nFieldsMaps=\r\nErrorsToAllow=0\r\nLogFile=\r\n";
    Log = Dir.Path() + "/run.log";
    EmptySchema();
  }

  void EmptySchema() {
    RunScript(Dest, std::string("drop schema if exists \"") + Schema + "\" cascade; create schema \"" + Schema + "\"");
  }

  int TableCount() {
    return std::stoi(
        QueryRows(Dest, std::string("select count(*) from syscat.tables where tabschema = '") + Schema + "'").at(0));
  }

  // Every row of every table, each table's rows sorted.
  std::map<std::string, std::vector<std::string>> Contents() {
    std::map<std::string, std::vector<std::string>> contents;
    for (const auto& t : Tables) {
      auto rows = QueryRows(Dest, std::string("select * from \"") + Schema + "\".\"" + t + "\"");
      std::sort(rows.begin(), rows.end());
      contents[t] = rows;
    }
    return contents;
  }

  TProcessResult Run(const std::string& keys) {
    std::remove(Log.c_str());
    return RunFerrovan(Dir, Db2Server::Get().LogonKeys(Source) + " \"logfile=" + Log + "\" " + keys);
  }

  TempDir Dir;
  std::string Source, Session, Log;
  std::vector<std::string> Tables;
  TUniConnection Dest;
};

TEST_F(Db2SqlScriptRun, TheScriptMakesTheTablesADirectRunMakes) {
  // The dry run plans every table and creates none.
  TProcessResult check = Run("\"session=" + Session + "\" check=1");
  std::string checkLog = Joined(LogTexts(Log));
  EXPECT_EQ(check.ExitCode, 0) << checkLog << check.Err;
  EXPECT_NE(checkLog.find("Check: 412 rows would go into the table \"SQLF\".\"Invoice\", 0 would be rejected"),
            std::string::npos)
      << checkLog;
  EXPECT_EQ(TableCount(), 0);

  TProcessResult direct = Run("\"session=" + Session + "\"");
  ASSERT_EQ(direct.ExitCode, 0) << Joined(LogTexts(Log)) << direct.Err;
  const auto expected = Contents();
  ASSERT_EQ(expected.at("Track").size(), 3503u);

  struct TCase {
    const char* Name;
    const char* Keys;
    const char* Start;  // the file's first bytes
  } cases[] = {
      {"UTF-8", "", "CREATE TABLE"},
      {"UTF-16 LE", "sqlfile_unicode=1", "\xFF\xFE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EmptySchema();
    std::string script = Dir.Path() + "/chinook.sql";
    TProcessResult write = Run("\"session=" + Session + "\" \"sqlfile=" + script + "\" " + c.Keys);
    ASSERT_EQ(write.ExitCode, 0) << Joined(LogTexts(Log)) << write.Err;
    EXPECT_EQ(TableCount(), 0) << "writing the script touched the database";
    std::string bytes = ReadFileBytes(script);
    EXPECT_EQ(UpperCase(bytes.substr(0, std::string(c.Start).size())), c.Start);

    TProcessResult apply = Run("\"dest_sql=" + script + "\"");
    ASSERT_EQ(apply.ExitCode, 0) << apply.Err;
    EXPECT_TRUE(Contents() == expected);
    for (const auto& [table, rows] : Contents()) EXPECT_EQ(rows.size(), expected.at(table).size()) << table;
  }
}

// The rows the log reports as failed, by the source table of the item they came from
// (an item's rows are logged before the lines that sum it up).
std::map<std::string, std::set<int>> FailedRowsByTable(const std::vector<std::string>& lines) {
  std::map<std::string, std::set<int>> rows;
  std::set<int> pending;
  const std::string item = "From Table: ";
  // A value the writer cannot bind fails before the write; both are failed rows.
  const std::string marks[] = {"Write Data Error, at:  Row ", "Set Value Error, at  Row "};
  for (const auto& l : lines) {
    for (const auto& mark : marks)
      if (size_t at = l.find(mark); at != std::string::npos) pending.insert(std::stoi(l.substr(at + mark.size())));
    if (l.rfind(item, 0) == 0 && !pending.empty()) rows[l.substr(item.size())] = std::move(pending), pending.clear();
  }
  return rows;
}

// A dry run holds the rows of a table "To Be Created" against the columns it would be
// created with: the values those columns could not take are named, exactly the rows a
// real run then rejects, and no table comes into being for the check.
TEST_F(Db2SqlScriptRun, CheckHoldsRowsAgainstTheTablesItWouldCreate) {
  struct TBroken {
    const char* Table;
    int Row;
    const char* Breaks;     // SQL on the source copy
    const char* CheckSays;  // part of the check's message for the row
  } const broken[] = {
      // A text longer than its declared column no longer breaks anything: the column is
      // made to hold it. A date that is none is still refused.
      {"Invoice", 5, "update Invoice set InvoiceDate = '2009-02-30T10:00:00' where InvoiceId = 5",
       "2009-02-30T10:00:00"},
      {"Invoice", 9, "update Invoice set InvoiceDate = '2009-13-45 00:00:00' where InvoiceId = 9",
       "2009-13-45 00:00:00"},
      {"Employee", 3, "update Employee set HireDate = 'soon' where EmployeeId = 3", "soon"},
  };
  // 300 letters in the NVARCHAR(40), 510 bytes of accented letters in another: the
  // columns are made wide enough, so neither the check nor the run may refuse them.
  RunSqliteScript(Source,
                  "update Invoice set BillingCity = substr(replace(hex(zeroblob(128)), '0', '\xC3\xA9'), 1, 255) "
                  "where InvoiceId = 7; update Track set Name = replace(hex(zeroblob(150)), '0', 'y') "
                  "where TrackId = 12");
  std::map<std::string, std::set<int>> expected;
  for (const auto& b : broken) {
    RunSqliteScript(Source, b.Breaks);
    expected[b.Table].insert(b.Row);
  }

  TProcessResult check = Run("\"session=" + Session + "\" check=1");
  std::vector<std::string> checkLog = LogTexts(Log);
  std::string checkText = Joined(checkLog);
  EXPECT_EQ(check.ExitCode, 4) << checkText << check.Err;
  EXPECT_EQ(FailedRowsByTable(checkLog), expected) << checkText;
  for (const auto& b : broken) EXPECT_NE(checkText.find(b.CheckSays), std::string::npos) << b.CheckSays;
  EXPECT_NE(checkText.find("Check: 410 rows would go into the table \"SQLF\".\"Invoice\", 2 would be rejected"),
            std::string::npos)
      << checkText;
  EXPECT_EQ(TableCount(), 0) << "the check created a table";

  // The real run creates the tables and rejects the same rows.
  TProcessResult run = Run("\"session=" + Session + "\"");
  std::vector<std::string> runLog = LogTexts(Log);
  // The employee rejected leaves customers without their parent row: that foreign key
  // cannot be added, and says so; the rows stay.
  EXPECT_EQ(run.ExitCode, 3) << Joined(runLog) << run.Err;
  EXPECT_EQ(FailedRowsByTable(runLog), expected) << Joined(runLog);
  EXPECT_NE(Joined(runLog).find("Statement failed, the rows loaded stay: alter table \"SQLF\".\"Customer\" add "
                                "constraint \"FK_Customer_1\""),
            std::string::npos)
      << Joined(runLog);
  EXPECT_EQ(TableCount(), static_cast<int>(Tables.size()));
  EXPECT_EQ(QueryRows(Dest, std::string("select count(*) from \"") + Schema + "\".\"Invoice\""),
            std::vector<std::string>{"410"});
  EXPECT_EQ(QueryRows(Dest, std::string("select length(\"BillingCity\") from \"") + Schema +
                                "\".\"Invoice\" where \"InvoiceId\" = 7"),
            std::vector<std::string>{"255"});
  EXPECT_EQ(QueryRows(Dest, std::string("select length(\"Name\") from \"") + Schema +
                                "\".\"Track\" where \"TrackId\" = 12"),
            std::vector<std::string>{"300"});
}

// Every session of a workspace adds its statements to the one script of the run.
TEST_F(Db2SqlScriptRun, EverySessionOfAWorkspaceAddsToTheScript) {
  std::string workspace = Dir.Path() + "/both.txt";
  std::ofstream(workspace, std::ios::binary) << Session << "\n" << Session << "\n";
  std::string script = Dir.Path() + "/both.sql";
  std::ofstream(script) << "left from before;\n";
  TProcessResult write = Run("\"workspace=" + workspace + "\" \"sqlfile=" + script + "\"");
  ASSERT_EQ(write.ExitCode, 0) << Joined(LogTexts(Log)) << write.Err;
  std::string text = LowerCase(ReadFileBytes(script));
  EXPECT_EQ(text.find("left from before"), std::string::npos);
  size_t creates = 0;
  for (size_t at = text.find("create table"); at != std::string::npos; at = text.find("create table", at + 1)) ++creates;
  EXPECT_EQ(creates, 2 * Tables.size());
  size_t inserts = 0;
  for (size_t at = text.find("insert into"); at != std::string::npos; at = text.find("insert into", at + 1)) ++inserts;
  EXPECT_EQ(inserts, 2u * 15607u);
  EXPECT_EQ(TableCount(), 0);
}

}  // namespace
