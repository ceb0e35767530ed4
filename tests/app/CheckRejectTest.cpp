// check=1, rejectfile= and verify=1 over a copy of Chinook's invoices with broken rows:
// the dry run names exactly the rows a real run then rejects and leaves the table as it
// was; the reject file keeps those rows as read; a session over the mended reject file
// completes the table; the table's count confirms both runs, and gives away a trigger
// or another connection that changed it. Runs the real program against the DB2 test
// server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "base/UStrings.h"
#include "dac/UDataAccess.h"
#include "support/Db2Server.h"
#include "support/DbRows.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"

namespace {

const char* const InvoiceColumns =
    "INVOICEID;INTEGER;;|CUSTOMERID;INTEGER;;|INVOICEDATE;TIMESTAMP;YYYY-MM-DD HH24:MI:SS;|BILLINGADDRESS;VARCHAR;;|"
    "BILLINGCITY;VARCHAR;;|BILLINGSTATE;VARCHAR;;|BILLINGCOUNTRY;VARCHAR;;|BILLINGPOSTALCODE;VARCHAR;;|TOTAL;DECIMAL;;";

// The broken rows: how each is broken (in the source, or by a row the table holds
// already), what the check says of it, and how the user mends it in the reject file
// (or, for a key the table holds, in the table).
struct TBroken {
  int Row;
  const char* Breaks;       // SQL on the source copy
  const char* DestRow;      // SQL on the destination before any run, or ""
  const char* CheckSays;    // part of the check's message for the row
  const char* MendRejects;  // SQL on the reject file, or ""
  const char* MendDest;     // SQL on the destination, or ""
} const Broken[] = {
    {3, "update Inv set BillingCity = 'A city whose name runs on far beyond forty letters' where InvoiceId = 3", "",
     "The value of the column \"BILLINGCITY\" is 50 bytes long; the column takes 40.",
     "update \"Inv_rejected_2\" set BillingCity = 'Brussels' where ferrovan_row = 3", ""},
    {7, "update Inv set InvoiceDate = '2009-13-45 00:00:00' where InvoiceId = 7", "",
     "The value 2009-13-45 00:00:00 of the column \"INVOICEDATE\" is no date or time of the format YYYY-MM-DD "
     "HH24:MI:SS.",
     "update \"Inv_rejected_2\" set InvoiceDate = '2021-02-01 00:00:00' where ferrovan_row = 7", ""},
    // The table holds a stale row of key 10; the user deletes it before the rerun.
    {10, "", "insert into \"XT_INVOICE\" values (10, 1, '2000-01-01 00:00:00', 'old', 'old', null, 'old', null, 1.00)",
     "The key (10) is in the table already.", "", "delete from \"XT_INVOICE\" where \"INVOICEID\" = 10"},
    // Invoice 20 once more at the end: the second is a true duplicate, dropped.
    {413, "insert into Inv select * from Invoice where InvoiceId = 20", "",
     "The key (20) is given by an earlier row too.", "delete from \"Inv_rejected_2\" where ferrovan_row = 413", ""},
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

// The row numbers of the rows the log reports as failed.
std::set<int> FailedRows(const std::vector<std::string>& lines) {
  std::set<int> rows;
  const std::string mark = "Write Data Error, at:  Row ";
  for (const auto& l : lines)
    if (size_t at = l.find(mark); at != std::string::npos) rows.insert(std::stoi(l.substr(at + mark.size())));
  return rows;
}

class Db2CheckReject : public ::testing::Test {
 protected:
  void SetUp() override {
    Db2Server::Get().Configure(Dest);
    Dest.Connect();
    Source = Dir.Path() + "/invoices.sqlite";
    std::filesystem::copy_file(FERROVAN_SOURCE_DIR "/tests/fixtures/chinook/Chinook_Sqlite.sqlite", Source);
    RunSqliteScript(Source,
                    "create table Inv (InvoiceId INTEGER, CustomerId INTEGER, InvoiceDate DATETIME,"
                    " BillingAddress NVARCHAR(70), BillingCity NVARCHAR(40), BillingState NVARCHAR(40),"
                    " BillingCountry NVARCHAR(40), BillingPostalCode NVARCHAR(10), Total NUMERIC(10,2));"
                    "insert into Inv select * from Invoice order by InvoiceId;");
    RunScript(
        Dest,
        "drop table if exists \"XT_INVOICE\";"
        "create table \"XT_INVOICE\" (\"INVOICEID\" integer not null primary key, \"CUSTOMERID\" integer not null,"
        " \"INVOICEDATE\" timestamp not null, \"BILLINGADDRESS\" varchar(70), \"BILLINGCITY\" varchar(40),"
        " \"BILLINGSTATE\" varchar(40), \"BILLINGCOUNTRY\" varchar(40), \"BILLINGPOSTALCODE\" varchar(10),"
        " \"TOTAL\" decimal(10,2) not null)");
    for (const auto& b : Broken) {
      if (*b.Breaks) RunSqliteScript(Source, b.Breaks);
      if (*b.DestRow) RunScript(Dest, b.DestRow);
    }
    Log = Dir.Path() + "/run.log";
  }

  std::string Session(const std::string& table, const std::string& columns) {
    std::string path = Dir.Path() + "/" + table + ".uld";
    std::ofstream(path, std::ios::binary)
        << "[Load]\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nColumns=" << columns
        << "\r\nSourceSchema=\r\nShowViews=0\r\nSourceTable=" << table
        << "\r\nDestSchema=DB2INST1\r\nDestTable=XT_INVOICE\r\nLoadType=0\r\nFields=" << InvoiceColumns
        << "\r\nErrorsToAllow=0\r\nLogFile=\r\n";
    return path;
  }

  TProcessResult Run(const std::string& sourceFile, const std::string& session, const std::string& extra) {
    std::remove(Log.c_str());
    return RunFerrovan(
        Dir, Db2Server::Get().LogonKeys(sourceFile) + " \"session=" + session + "\" \"logfile=" + Log + "\" " + extra);
  }

  std::vector<std::string> DestRows() { return QueryRows(Dest, "select * from \"XT_INVOICE\" order by \"INVOICEID\""); }

  TempDir Dir;
  std::string Source, Log;
  TUniConnection Dest;
};

TEST_F(Db2CheckReject, CheckNamesTheRowsARunRejectsAndTheRejectFileMendsThem) {
  std::set<int> broken;
  for (const auto& b : Broken) broken.insert(b.Row);
  const std::string rejects = Dir.Path() + "/rejects.sqlite";
  const std::string session = Session("Inv", "");
  const std::vector<std::string> before = DestRows();

  // The dry run.
  TProcessResult check = Run(Source, session, "check=1 \"rejectfile=" + rejects + "\"");
  std::vector<std::string> checkLog = LogTexts(Log);
  EXPECT_EQ(check.ExitCode, 4) << Joined(checkLog) << check.Err;
  EXPECT_EQ(FailedRows(checkLog), broken) << Joined(checkLog);
  std::string checkText = Joined(checkLog);
  for (const auto& b : Broken) EXPECT_NE(checkText.find(b.CheckSays), std::string::npos) << b.CheckSays;
  EXPECT_NE(checkText.find("Check: 409 rows would go into the table \"DB2INST1\".\"XT_INVOICE\", 4 would be rejected;"
                           " nothing was written. Keys were checked against the primary key only"),
            std::string::npos)
      << checkText;
  EXPECT_EQ(DestRows(), before) << "the check changed the table";

  // The real run rejects the same rows, and keeps them in a table of its own; the
  // table's own count confirms the rows that went in (row 10 was there before).
  TProcessResult run = Run(Source, session, "verify=1 \"rejectfile=" + rejects + "\"");
  std::vector<std::string> runLog = LogTexts(Log);
  EXPECT_EQ(run.ExitCode, 4) << Joined(runLog) << run.Err;
  EXPECT_EQ(FailedRows(runLog), broken) << Joined(runLog);
  EXPECT_TRUE(HasLine(runLog,
                      "Verified: the table \"DB2INST1\".\"XT_INVOICE\" counts 409 rows more than before, as "
                      "many as were converted."))
      << Joined(runLog);
  EXPECT_EQ(run.Err.find("Verify failed"), std::string::npos) << run.Err;
  EXPECT_EQ(DestRows().size(), 410u);

  TUniConnection file;
  file.ProviderName = "Sqlite";
  file.Database = rejects;
  file.Connect();
  RunScript(file, "attach database '" + ReplaceAll(Source, "'", "''") + "' as src");
  // The check made the first table, the run the second.
  ASSERT_EQ(QueryRows(file, "select name from sqlite_master where type = 'table' order by name"),
            (std::vector<std::string>{"Inv_rejected_1", "Inv_rejected_2"}));
  for (const char* table : {"Inv_rejected_1", "Inv_rejected_2"}) {
    SCOPED_TRACE(table);
    std::string t = std::string("\"") + table + "\"";
    std::set<int> kept;
    for (const auto& r : QueryRows(file, "select ferrovan_row from " + t)) kept.insert(std::stoi(r));
    EXPECT_EQ(kept, broken);
    // Every value as read: the same value and the same storage class as in the source row.
    EXPECT_EQ(QueryRows(file, "select count(*) from " + t + " r join src.Inv s on s.rowid = r.ferrovan_row where " +
                                  "r.InvoiceId is s.InvoiceId and typeof(r.InvoiceId) = typeof(s.InvoiceId) and " +
                                  "r.InvoiceDate is s.InvoiceDate and r.BillingCity is s.BillingCity and " +
                                  "r.BillingState is s.BillingState and r.Total is s.Total and " +
                                  "typeof(r.Total) = typeof(s.Total)"),
              std::vector<std::string>{"4"});
    for (const auto& b : Broken)
      EXPECT_EQ(
          QueryRows(file, "select count(*) from " + t + " where ferrovan_row = " + std::to_string(b.Row) +
                              " and ferrovan_error like 'Write Data Error, at:  Row " + std::to_string(b.Row) + "%'"),
          std::vector<std::string>{"1"});
  }

  // Mended, the rows of the reject file complete the table; its own two columns are
  // left out by the session's column list.
  for (const auto& b : Broken) {
    if (*b.MendRejects) RunScript(file, b.MendRejects);
    if (*b.MendDest) RunScript(Dest, b.MendDest);
  }
  file.Disconnect();
  const std::string none = Dir.Path() + "/none.sqlite";
  TProcessResult rerun =
      Run(rejects, Session("Inv_rejected_2", "1|2|3|4|5|6|7|8|9"), "verify=1 \"rejectfile=" + none + "\"");
  std::vector<std::string> rerunLog = LogTexts(Log);
  EXPECT_EQ(rerun.ExitCode, 0) << Joined(rerunLog) << rerun.Err;
  EXPECT_TRUE(HasLine(rerunLog,
                      "Verified: the table \"DB2INST1\".\"XT_INVOICE\" counts 3 rows more than before, as "
                      "many as were converted."))
      << Joined(rerunLog);
  EXPECT_FALSE(std::filesystem::exists(none)) << "a run without rejected rows made a reject file";

  std::vector<std::string> rows = DestRows();
  ASSERT_EQ(rows.size(), 412u);
  EXPECT_EQ(rows[2].substr(0, rows[2].find('|')), "3");
  EXPECT_NE(rows[2].find("|Brussels|"), std::string::npos) << rows[2];
  EXPECT_NE(rows[6].find("|2021-02-01 00:00:00|"), std::string::npos) << rows[6];
  EXPECT_EQ(rows[9].find("old"), std::string::npos) << rows[9];
  EXPECT_EQ(QueryRows(Dest, "select sum(\"TOTAL\") from \"XT_INVOICE\""), std::vector<std::string>{"2328.60"});
}

// verify=1 over the same broken invoices fails the item when something other than the
// run changes the table's count: a trigger on the table, or another connection deleting
// rows while the run is under way. The run's own rejects do not count against it.
TEST_F(Db2CheckReject, VerifyFailsWhenSomethingElseChangesTheCount) {
  struct TCase {
    const char* Name;
    std::string Setup;             // SQL on the destination before the run
    const char* ConcurrentDelete;  // SQL another connection runs while the run waits on it, or ""
    const char* Failure;
    size_t RowsAfter;
  } const cases[] = {
      {"a trigger drops customer 1's seven invoices",
       "create or replace function xt_drop_customer_1() returns trigger language plpgsql as"
       " 'begin if new.\"CUSTOMERID\" = 1 then return null; end if; return new; end';"
       "create trigger xt_drop_customer_1 before insert on \"XT_INVOICE\" for each row"
       " execute function xt_drop_customer_1()",
       "",
       "Verify failed: 409 rows were converted into the table \"DB2INST1\".\"XT_INVOICE\", but its row count went "
       "from 1 to 403, 402 rows more.",
       403},
      {"another connection deletes five rows that were there",
       "insert into \"XT_INVOICE\" select 1000 + i, 1, '2000-01-01 00:00:00', null, null, null, null, null, 1.00"
       " from generate_series(1, 5) i",
       "delete from \"XT_INVOICE\" where \"INVOICEID\" > 1000",
       "Verify failed: 409 rows were converted into the table \"DB2INST1\".\"XT_INVOICE\", but its row count went "
       "from 6 to 410, 404 rows more.",
       410},
  };
  const std::string session = Session("Inv", "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RunScript(Dest,
              "delete from \"XT_INVOICE\" where \"INVOICEID\" <> 10;"
              "drop trigger if exists xt_drop_customer_1 on \"XT_INVOICE\"");
    RunScript(Dest, c.Setup);
    TProcessResult r;
    // Declared first so that, should the test throw, the other connection goes (and its
    // lock with it) before the run is waited for.
    std::future<TProcessResult> running;
    if (!*c.ConcurrentDelete) {
      r = Run(Source, session, "verify=1");
    } else {
      // The other connection holds the table in share mode: the run counts the rows
      // (a read is let through) and then waits at its first insert. Once the database
      // shows it waiting, the other connection deletes and lets go. No timing is
      // guessed; pg_locks is the test server's own view of who waits.
      TUniConnection other;
      Db2Server::Get().Configure(other);
      other.Connect();
      other.StartTransaction();
      RunScript(other, "lock table \"XT_INVOICE\" in share mode");
      running = std::async(std::launch::async, [&] { return Run(Source, session, "verify=1"); });
      auto waiting = [&] {
        return QueryRows(other,
                         "select count(*) from pg_locks where not granted and relation = '\"XT_INVOICE\"'::regclass")
                   .at(0) != "0";
      };
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      bool waited = false;
      while (!(waited = waiting()) && std::chrono::steady_clock::now() < deadline &&
             running.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
      }
      if (waited) RunScript(other, c.ConcurrentDelete);
      other.Commit();
      r = running.get();
      EXPECT_TRUE(waited) << "the run never waited on the table";
    }
    std::vector<std::string> log = LogTexts(Log);
    EXPECT_EQ(r.ExitCode, 3) << Joined(log) << r.Err;
    EXPECT_EQ(FailedRows(log), (std::set<int>{3, 7, 10, 413})) << Joined(log);
    EXPECT_TRUE(HasLine(log, c.Failure)) << Joined(log);
    EXPECT_TRUE(HasLine(log, "Convert Failed")) << Joined(log);
    EXPECT_NE(r.Err.find(c.Failure), std::string::npos) << r.Err;
    EXPECT_EQ(DestRows().size(), c.RowsAfter);
  }
}

// The keys a dry run holds against the table depend on the load type: an Append meets
// the rows there, a Replace empties the table first, an Update only looks rows up.
TEST_F(Db2CheckReject, KeysInTheTableCountOnlyForAnAppend) {
  RunSqliteScript(Source, "create table few (InvoiceId INTEGER, Total NUMERIC(10,2));"
                          "insert into few values (1, 1.5), (2, 2.5), (3, 3.5), (3, 4.5);");
  RunScript(Dest, "drop table if exists \"XT_FEW\"; create table \"XT_FEW\" (\"ID\" integer not null primary key,"
                  " \"TOTAL\" decimal(10,2)); insert into \"XT_FEW\" values (1, 0), (2, 0);");
  struct TCase {
    const char* LoadType;
    int ExitCode;
    std::set<int> Rejected;
  } cases[] = {
      {"0", 4, {1, 2, 4}},  // Append: 1 and 2 are there, 3 comes twice
      {"1", 4, {4}},        // Replace: only the second 3
      {"2", 0, {}},         // Update: rows are looked up, none conflicts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("LoadType=") + c.LoadType);
    std::string path = Dir.Path() + "/few.uld";
    std::ofstream(path, std::ios::binary)
        << "[Load]\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nColumns=\r\nSourceSchema=\r\nShowViews=0\r\n"
           "SourceTable=few\r\nDestSchema=DB2INST1\r\nDestTable=XT_FEW\r\nLoadType="
        << c.LoadType << "\r\nUpdateKey=ID\r\nFields=ID;INTEGER;;|TOTAL;DECIMAL;;\r\nErrorsToAllow=0\r\nLogFile=\r\n";
    TProcessResult r = Run(Source, path, "check=1");
    std::vector<std::string> log = LogTexts(Log);
    EXPECT_EQ(r.ExitCode, c.ExitCode) << Joined(log);
    EXPECT_EQ(FailedRows(log), c.Rejected) << Joined(log);
    EXPECT_EQ(QueryRows(Dest, "select * from \"XT_FEW\" order by 1"),
              (std::vector<std::string>{"1|0.00", "2|0.00"}));
  }
}

}  // namespace
