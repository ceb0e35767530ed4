// The disk fills while a run writes its reject file or its SQL script: the item ends at
// once as a failure (no row counts against ErrorsToAllow for it), and every count in the
// log is what the file and the table hold. The disk is a file-size limit on the program
// (a write past it fails with EFBIG), so no root is needed. Runs the real program
// against the DB2 test server.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/UStrings.h"
#include "base/UTextFile.h"
#include "dac/UDataAccess.h"
#include "support/Db2Server.h"
#include "support/DbRows.h"
#include "support/FileSizeLimit.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"

namespace {

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// The number a log line of the form prefix + number + suffix holds, or -1 when the log
// has no such line.
int64_t LoggedNumber(const std::vector<std::string>& texts, const std::string& prefix, const std::string& suffix) {
  for (const auto& t : texts) {
    if (t.rfind(prefix, 0) != 0 || t.size() < prefix.size() + suffix.size() ||
        t.compare(t.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    int64_t n = 0;
    if (TryStrToInt64(t.substr(prefix.size(), t.size() - prefix.size() - suffix.size()), n)) return n;
  }
  return -1;
}

size_t Count(const std::vector<std::string>& texts, const std::string& prefix) {
  return std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

class FullDiskDb2 : public ::testing::Test {
 protected:
  void SetUp() override {
    Source = Dir.Path() + "/source.db";
    Log = Dir.Path() + "/run.log";
    Db2Server::Get().Configure(Dest);
    Dest.Connect();
  }

  std::string Session(const std::string& sourceTable, const std::string& destTable) {
    std::string path = Dir.Path() + "/" + sourceTable + ".uld";
    std::ofstream(path, std::ios::binary) << "[Load]\r\nLoadRowsType=All\r\nSourceTable=" << sourceTable
                                          << "\r\nDestSchema=DB2INST1\r\nDestTable=" << destTable
                                          << "\r\nLoadType=1\r\nFields=ID;INTEGER;;|V;VARCHAR;;\r\nErrorsToAllow=0\r\n";
    return path;
  }
  // The run with no file of it allowed past limit bytes (0: no limit).
  TProcessResult Run(const std::string& args, rlim_t limit, const std::string& environment = "") {
    std::remove(Log.c_str());
    std::optional<ScopedFileSizeLimit> full;
    if (limit) full.emplace(limit);
    return RunFerrovan(Dir, Db2Server::Get().LogonKeys(Source) + " \"logfile=" + Log + "\" " + args, environment);
  }
  int64_t DestCount(const std::string& sql) { return std::stoll(QueryRows(Dest, sql).at(0)); }

  TempDir Dir;
  std::string Source, Log;
  TUniConnection Dest;
};

// 3,000 rows, two of every three rejected with a long text: about 8 KB each in the
// reject file, which is allowed 12 MB, so it takes one commit of 1,000 rows and fails
// before the second. The first half is rejected as it is bound (no number for the
// integer column), the second by the database (too long for the column), so the file
// fails while a rolled-back parameter array is written again row by row.
TEST_F(FullDiskDb2, ARejectFileThatFillsUpEndsTheItemAndTheLogCountsWhatItHolds) {
  RunSqliteScript(Source,
                  "create table r (id text, v text);"
                  "with recursive c(i) as (select 1 union all select i + 1 from c where i < 3000)"
                  " insert into r select case when i % 3 = 0 or i > 1500 then i else 'no number ' || i end,"
                  " case when i % 3 = 0 then 'fits' else printf('%.5000c', 'x') end from c;");
  const std::string session = Session("r", "FD_R");
  RunScript(Dest, "drop table if exists \"FD_R\"; create table \"FD_R\" (\"ID\" integer, \"V\" varchar(20))");
  const std::string rejects = Dir.Path() + "/rejects.sqlite";
  auto r = Run("\"session=" + session + "\" \"rejectfile=" + rejects + "\"", 12000000);
  auto texts = LogTexts(Log);
  EXPECT_EQ(r.ExitCode, 3) << r.Err.substr(0, 2000);

  // The failure ends the item at once, with the file named and what it holds.
  TUniConnection file;
  file.ProviderName = "Sqlite";
  file.Database = rejects;
  file.Connect();
  const int64_t held = std::stoll(QueryRows(file, "select count(*) from r_rejected_1").at(0));
  EXPECT_GT(held, 0);
  const std::string failure = "The reject file \"" + rejects + "\" cannot be written: ";
  EXPECT_EQ(Count(texts, failure), 1u) << Joined(texts).substr(0, 3000);
  EXPECT_NE(r.Err.find("ferrovan: " + session + ": " + failure), std::string::npos);
  EXPECT_NE(Joined(texts).find("; it holds " + std::to_string(held) +
                               " rejected rows of this item, in the table \"r_rejected_1\"."),
            std::string::npos);
  EXPECT_EQ(LoggedNumber(texts, "", " rejected rows were kept in the table \"r_rejected_1\" of " + rejects + "."),
            held);
  EXPECT_EQ(Count(texts, "Convert Failed"), 1u);
  // Not a row's fault: no error limit is reached for it. More rows were rejected than
  // the file could keep, the last of them by the database.
  EXPECT_EQ(Count(texts, "Maxinum error count"), 0u);
  EXPECT_GT(Count(texts, "Write Data Error"), 0u);
  EXPECT_GT(static_cast<int64_t>(Count(texts, "Set Value Error") + Count(texts, "Write Data Error")), held);

  // The table holds each row once, as many as the log says; nothing after the failure
  // was sent, so no write of the end of the item failed.
  EXPECT_EQ(Count(texts, "The rows written before the failure could not be committed"), 0u) << Joined(texts);
  const int64_t reached = LoggedNumber(texts, "", " rows reached the table before the failure.");
  EXPECT_EQ(reached, DestCount("select count(*) from \"FD_R\""));
  EXPECT_EQ(reached, DestCount("select count(distinct \"ID\") from \"FD_R\""));
  EXPECT_EQ(LoggedNumber(texts, "Total Convert Records: ", ""), reached);
}

// A script that fills the disk ends with the last whole statement, and holds as many
// rows as the log says: run as it is, it loads exactly those. /dev/full takes nothing.
TEST_F(FullDiskDb2, AScriptThatFillsUpEndsWithAWholeStatementAndHoldsTheRowsCounted) {
  RunSqliteScript(Source,
                  "create table t (id integer, v text);"
                  "with recursive c(i) as (select 1 union all select i + 1 from c where i < 20000)"
                  " insert into t select i, printf('%.200c', 'v') from c;");
  const std::string session = Session("t", "FD_T");
  RunScript(Dest, "drop table if exists \"FD_T\"; create table \"FD_T\" (\"ID\" integer, \"V\" varchar(200))");
  struct Case {
    std::string script;
    rlim_t limit;
  } cases[] = {{Dir.Path() + "/load.sql", 1500000}, {"/dev/full", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    auto r = Run("\"session=" + session + "\" \"sqlfile=" + c.script + "\"", c.limit);
    auto texts = LogTexts(Log);
    EXPECT_EQ(r.ExitCode, 3) << r.Err;
    const int64_t written = LoggedNumber(texts, "", " rows were written to the file before the failure.");
    EXPECT_EQ(LoggedNumber(texts, "Total Convert Records: ", ""), written) << Joined(texts);
    const std::string failure = "Cannot write file \"" + c.script + "\": ";
    EXPECT_EQ(Count(texts, failure), 1u) << Joined(texts);
    EXPECT_NE(r.Err.find("ferrovan: " + session + ": " + failure), std::string::npos) << r.Err;
    EXPECT_NE(Joined(texts).find("It holds the statements of " + std::to_string(written) +
                                 " rows of this item, and ends with a whole statement."),
              std::string::npos)
        << Joined(texts);
    if (c.limit == 0) {
      EXPECT_EQ(written, 0);
      continue;
    }
    EXPECT_GT(written, 0);
    EXPECT_LT(written, 20000);
    const std::string text = ReadFileBytes(c.script);
    EXPECT_EQ(text.substr(text.size() - 3), ";\r\n");

    // The DBA runs the script: its rows, no more, no fewer.
    RunScript(Dest, "insert into \"FD_T\" values (-1, 'replaced by the script')");
    r = Run("\"dest_sql=" + c.script + "\"", 0);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(DestCount("select count(*) from \"FD_T\""), written);
    EXPECT_EQ(DestCount("select max(\"ID\") from \"FD_T\""), written);
  }
}

}  // namespace
