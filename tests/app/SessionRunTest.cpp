// Session files run from the command line, as a scheduled job runs them: a SQLite file
// into the DB2 test server, every row accounted for in the log and the exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "base/UStrings.h"
#include "dac/UDataAccess.h"
#include "db2/UDB2DBLogon.h"
#include "db2/UDB2DBObjectFactory.h"
#include "session/UBatchOptions.h"
#include "sqlite/USqliteDBObjectFactory.h"
#include "support/Db2Server.h"
#include "support/DbRows.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"

namespace {

// Joins the log lines with newlines; used only in failure messages.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

class SessionRun : public ::testing::Test {
 protected:
  // Each test gets a new temporary directory with an empty SQLite source file and a live
  // connection to the test server. Destination tables outlive a test, so each test drops them
  // first.
  void SetUp() override {
    Source = Dir.Path() + "/source.db";
    std::ofstream(Source) << "";
    Log = Dir.Path() + "/run.log";
    Db2Server::Get().Configure(Dest);
    Dest.Connect();
  }

  void SourceSql(const std::string& script) { RunSqliteScript(Source, script); }
  void DestSql(const std::string& script) { RunScript(Dest, script); }
  std::vector<std::string> DestRows(const std::string& sql) { return QueryRows(Dest, sql); }
  // Binary mode keeps the CRLF line ends exactly as written; [Load] always comes first and the
  // given lines follow in order.
  std::string WriteSession(const std::string& name, const std::vector<std::string>& lines) {
    std::string path = Dir.Path() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << "[Load]\r\n";
    for (const auto& l : lines) out << l << "\r\n";
    return path;
  }
  std::string LogonKeys() const { return Db2Server::Get().LogonKeys(Source); }
  // Values are quoted so a temporary path with blanks stays one argument.
  TProcessResult Run(const std::string& sessionFile) {
    return RunFerrovan(Dir, LogonKeys() + " \"session=" + sessionFile + "\" \"logfile=" + Log + "\"");
  }
  // The log without the lines that name the session file and the elapsed time.
  std::vector<std::string> Texts() {
    // "    Elapsed: " is 13 characters long, so at + 13 is where the time begins; its eight
    // characters become hh:mm:ss. For example, "3 records    Elapsed: 00:00:01" becomes "3 records
    // Elapsed: hh:mm:ss", so whole log lines can be compared.
    std::vector<std::string> texts = LogTexts(Log);
    for (auto& t : texts) {
      auto at = t.find("    Elapsed: ");
      if (at != std::string::npos) t.replace(at + 13, 8, "hh:mm:ss");
    }
    return texts;
  }

  TempDir Dir;
  std::string Source, Log;
  TUniConnection Dest;
};

// Builds a table session in a fixed key order, with the optional extra line (such as UpdateKey=K)
// placed just before Fields. As the tests use loadType, 0 appends, 1 replaces and 2 updates.
std::vector<std::string> TableSession(const std::string& sourceTable, const std::string& destTable,
                                      const std::string& loadType, const std::string& fields,
                                      const std::string& errorsToAllow, const std::string& extra = "") {
  std::vector<std::string> lines = {"LoadRowsType=All",
                                    "LoadRows=0",
                                    "SkipRows=0",
                                    "Columns=",
                                    "SourceSchema=",
                                    "ShowViews=0",
                                    "SourceTable=" + sourceTable,
                                    "DestSchema=DB2INST1",
                                    "DestTable=" + destTable,
                                    "LoadType=" + loadType};
  if (!extra.empty()) lines.push_back(extra);
  lines.push_back("Fields=" + fields);
  lines.push_back("ErrorsToAllow=" + errorsToAllow);
  lines.push_back("LogFile=");
  return lines;
}

// The expected log is the whole log: the session path, the table names with the destination quoted
// and schema-qualified, one records line and the total. The rows must match exactly, non-ASCII
// text, empty string, leap day and decimals included.
TEST_F(SessionRun, TableSessionAppendsEveryValueAsItWas) {
  SourceSql(
      "create table items (id integer, name varchar(20), price numeric(10,2), born date, note text);"
      "insert into items values (1, 'Grüße', 12.34, '2024-02-29', null);"
      "insert into items values (2, '', 0.10, null, 'NULL');"
      "insert into items values (3, '日本', 99999999.99, '1999-12-31', 'x');");
  DestSql(
      "drop table if exists \"SR_ITEMS\";"
      "create table \"SR_ITEMS\" (\"ID\" integer, \"NAME\" varchar(20), \"PRICE\" decimal(10,2), \"BORN\" date,"
      " \"NOTE\" varchar(10))");
  std::string session = WriteSession(
      "items.uld", TableSession("items", "SR_ITEMS", "0",
                                "ID;INTEGER;;|NAME;VARCHAR;;|PRICE;DECIMAL;;|BORN;DATE;;|NOTE;VARCHAR;;", "50"));
  auto r = Run(session);
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Texts(), (std::vector<std::string>{session, "Start Convert", "From Table: items",
                                               "To Table: \"DB2INST1\".\"SR_ITEMS\"", "3 records    Elapsed: hh:mm:ss",
                                               "Total Convert Records: 3", "End Convert"}));
  EXPECT_EQ(DestRows("select * from \"SR_ITEMS\" order by 1"),
            (std::vector<std::string>{"1|Grüße|12.34|2024-02-29|<null>", "2||0.10|<null>|<null>",
                                      "3|日本|99999999.99|1999-12-31|x"}));
}

// Rows 3, 5, 6 and 9 hold "x", which cannot become an integer. With ErrorsToAllow=2, row 6 is the
// third failure and exceeds the limit: rows 1, 2 and 4 arrive, 3 rows fail, the limit line is
// logged and the exit code is 3. With 0 no limit line appears: all 20 rows are read, 16 arrive, 4
// fail and the exit code is 4.
TEST_F(SessionRun, ErrorLimitStopsAfterTheRowThatExceedsIt) {
  std::string rows;
  for (int i = 1; i <= 20; ++i) {
    bool bad = i == 3 || i == 5 || i == 6 || i == 9;
    rows += "insert into nums values (" + std::to_string(i) + ", '" + (bad ? "x" : std::to_string(i * 10)) + "');";
  }
  SourceSql("create table nums (id integer, v text);" + rows);
  struct Case {
    std::string errorsToAllow;
    int exitCode;
    std::string endLine;
    size_t rowsInTable;
  } cases[] = {
      {"2", 3, "3 records    Elapsed: hh:mm:ss.  3 rows can not convert.", 3},
      {"0", 4, "16 records    Elapsed: hh:mm:ss.  4 rows can not convert.", 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errorsToAllow);
    // The table is recreated and the log removed for each case, so the counts and lines belong to
    // that case alone.
    DestSql("drop table if exists \"SR_NUMS\"; create table \"SR_NUMS\" (\"ID\" integer, \"V\" integer)");
    std::remove(Log.c_str());
    std::string session =
        WriteSession("nums.uld", TableSession("nums", "SR_NUMS", "0", "ID;INTEGER;;|V;INTEGER;;", c.errorsToAllow));
    auto r = Run(session);
    EXPECT_EQ(r.ExitCode, c.exitCode) << r.Err;
    auto texts = Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), c.endLine), texts.end()) << Joined(texts);
    bool limitLine = std::find(texts.begin(), texts.end(), "Maxinum error count (2) exceeded. ") != texts.end();
    EXPECT_EQ(limitLine, c.errorsToAllow == "2");
    EXPECT_EQ(DestRows("select \"ID\" from \"SR_NUMS\"").size(), c.rowsInTable);
    // Each failed row names its row and column.
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) {
                             // Row 3 is the first bad row; columns are counted from 0 here, so v
                             // is Col: 1.
                             return t.rfind("Set Value Error, at  Row 3, Col: 1 [v], Value: x", 0) == 0;
                           }),
              texts.end());
  }
}

// Update (LoadType 2, key K) rewrites row 1 and keeps row 3, and source row 2 is not inserted.
// Replace (LoadType 1) then leaves only the source rows, so row 3 is gone.
TEST_F(SessionRun, ReplaceAndUpdateReallyApply) {
  SourceSql(
      "create table src (k integer, v varchar(10));"
      "insert into src values (1, 'one'), (2, 'two');");
  DestSql(
      "drop table if exists \"SR_KV\"; create table \"SR_KV\" (\"K\" integer, \"V\" varchar(10));"
      "insert into \"SR_KV\" values (1, 'old'), (3, 'three')");
  auto r =
      Run(WriteSession("upd.uld", TableSession("src", "SR_KV", "2", "K;INTEGER;;|V;VARCHAR;;", "50", "UpdateKey=K")));
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(DestRows("select * from \"SR_KV\" order by 1"), (std::vector<std::string>{"1|one", "3|three"}));

  r = Run(WriteSession("rep.uld", TableSession("src", "SR_KV", "1", "K;INTEGER;;|V;VARCHAR;;", "50")));
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(DestRows("select * from \"SR_KV\" order by 1"), (std::vector<std::string>{"1|one", "2|two"}));
}

TEST_F(SessionRun, QuerySessionCopiesTheResult) {
  SourceSql("create table q (a integer, b text); insert into q values (1, 'a'), (2, 'b'), (3, 'c');");
  DestSql("drop table if exists \"SR_Q\"; create table \"SR_Q\" (\"A\" integer, \"B\" varchar(5))");
  auto r = Run(WriteSession("q.ulq", {"LoadRowsType=All", "LoadRows=0", "SkipRows=0", "Columns=",
                                      "Sql=select a, b from q where a > 1; ", "DestSchema=DB2INST1", "DestTable=SR_Q",
                                      "LoadType=0", "Fields=A;INTEGER;;|B;VARCHAR;;", "ErrorsToAllow=50", "LogFile="}));
  EXPECT_EQ(r.ExitCode, 0) << r.Err;
  auto texts = Texts();
  // The logged query drops the trailing semicolon and blank of the Sql value.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "From Query: select a, b from q where a > 1"), texts.end())
      << Joined(texts);
  EXPECT_EQ(DestRows("select * from \"SR_Q\" order by 1"), (std::vector<std::string>{"2|b", "3|c"}));
}

// Tables and columns have mixed-case names: the test server shows an all-lower-case
// name in upper case, as DB2 does for unquoted names, so a created lower-case table
// would not be found again there (a real DB2 keeps quoted names as written).
TEST_F(SessionRun, BatchSessionGoesOnAfterAFailedTable) {
  // Missing_T exists only in the table map, not in the source. It fails as one item with a
  // three-line block, while First_T and Third_T are created and loaded, the lower-case "to be
  // created" included. The total is 2 + 3 = 5 and the exit code is 3.
  SourceSql(
      "create table First_T (Num integer, Txt text); insert into First_T values (1, 'a'), (2, null);"
      "create table Third_T (Num integer); insert into Third_T values (3), (4), (5);");
  DestSql("drop table if exists \"First_T\"; drop table if exists \"Third_T\"");
  auto r = Run(
      WriteSession("b.ula", {"LoadRowsType=All", "LoadRows=0", "SkipRows=0", "Columns=", "SourceSchema=", "ShowViews=0",
                             "DestSchema=DB2INST1", "LoadType=Append",
                             "TableMaps=-1;First_T;To Be Created|-1;Missing_T;To Be Created|-1;Third_T;to be created",
                             "FieldsMaps=", "ErrorsToAllow=50", "LogFile="}));
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  auto texts = Texts();
  ASSERT_GE(texts.size(), 2u);
  auto failed = std::find(texts.begin(), texts.end(), "Convert Failed");
  ASSERT_NE(failed, texts.end()) << Joined(texts);
  ASSERT_LT(failed + 2, texts.end());
  EXPECT_EQ(*(failed + 1), "ConvertSessionExecutor.Convert ConfigOne Exception");
  EXPECT_EQ(*(failed + 2), "no such table: Missing_T");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Convert Failed"), 1) << Joined(texts);
  // The total is the next-to-last line, just before End Convert.
  EXPECT_EQ(texts[texts.size() - 2], "Total Convert Records: 5") << Joined(texts);
  EXPECT_EQ(texts.back(), "End Convert");
  EXPECT_EQ(DestRows("select * from \"First_T\" order by 1"), (std::vector<std::string>{"1|a", "2|<null>"}));
  EXPECT_EQ(DestRows("select count(*) from \"Third_T\""), std::vector<std::string>{"3"});
}

// Bb's entry starts with 0 and has no destination, so it is left out; Cc still lands in CC, not in
// the column after AA.
TEST_F(SessionRun, BatchFieldMapLeavesOutAColumnWithoutShiftingTheOthers) {
  SourceSql(
      "create table Wide_T (Aa integer, Bb text, Cc text); insert into Wide_T values (1, 'skip', 'c1'), (2, 'skip', "
      "'c2');");
  DestSql("drop table if exists \"SR_WIDE\"; create table \"SR_WIDE\" (\"AA\" integer, \"CC\" varchar(5))");
  auto r = Run(
      WriteSession("w.ula", {"LoadRowsType=All", "LoadRows=0", "SkipRows=0", "Columns=", "SourceSchema=", "ShowViews=0",
                             "DestSchema=DB2INST1", "LoadType=Append", "TableMaps=-1;Wide_T;SR_WIDE",
                             "FieldsMaps=Wide_T=-1;Aa;AA;|0;Bb;;|-1;Cc;CC;", "ErrorsToAllow=0", "LogFile="}));
  EXPECT_EQ(r.ExitCode, 0) << Joined(Texts());
  EXPECT_EQ(DestRows("select * from \"SR_WIDE\" order by 1"), (std::vector<std::string>{"1|c1", "2|c2"}));
}

// No schema is named in the table map, so the created table is expected in the session's
// DestSchema, SR_OTHER.
TEST_F(SessionRun, TablesToBeCreatedGoIntoTheSessionsDestinationSchema) {
  SourceSql("create table Other_T (Num integer); insert into Other_T values (1), (2);");
  DestSql("create schema if not exists \"SR_OTHER\"; drop table if exists \"SR_OTHER\".\"Other_T\"");
  auto r =
      Run(WriteSession("o.ula", {"LoadRowsType=All", "LoadRows=0", "SkipRows=0",
                                 "Columns=", "SourceSchema=", "ShowViews=0", "DestSchema=SR_OTHER", "LoadType=Append",
                                 "TableMaps=-1;Other_T;To Be Created", "FieldsMaps=", "ErrorsToAllow=0", "LogFile="}));
  EXPECT_EQ(r.ExitCode, 0) << Joined(Texts());
  EXPECT_EQ(DestRows("select * from \"SR_OTHER\".\"Other_T\" order by 1"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(SessionRun, GeneratedBatchFileRunsTheSession) {
  SourceSql("create table bt (Num integer); insert into bt values (7), (8);");
  DestSql("drop table if exists \"SR_BT\"; create table \"SR_BT\" (\"NUM\" integer)");
  std::string session = WriteSession("batch run.uld", TableSession("bt", "SR_BT", "0", "NUM;INTEGER;;", "50"));

  // The batch options take the logons of the program's current connections.
  const Db2Server& server = Db2Server::Get();
  TSqliteDBObjectFactory source;
  source.Initialize();
  source.Connection()->Database = Source;
  TDB2DBObjectFactory dest;
  dest.Initialize();
  dest.Connection()->Username = server.User;
  dest.Connection()->Password = server.Password;
  // The server text is built from the installed ODBC driver and the test server's database, host
  // and port over TCPIP.
  dest.Connection()->Server =
      BuildDB2ServerText(FindDB2OdbcDriver(), server.Database, "TCPIP", server.Host, server.Port);
  TDBBatchOptions options;
  options.ExecutablePath = FERROVAN_BINARY;
  options.SetSource(&source);
  options.SetDest(&dest);
  options.SessionFile = session;
  options.LogFile = Log;
  options.BatchFile = Dir.Path() + "/batch run.bat";
  // CreateBatchFile is only reached after Validate succeeds; a failure prints ErrorMessage.
  ASSERT_TRUE(options.Validate()) << options.ErrorMessage;
  options.CreateBatchFile();

  // Clearing DISPLAY and WAYLAND_DISPLAY leaves the program no window to open. XDG_DATA_HOME and
  // the settings file point into the temporary directory, so the run writes nothing outside it.
  // The batch file runs under sh from that directory, and the blank in its name checks that the
  // generated quoting holds.
  std::string command = "cd '" + Dir.Path() + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + Dir.Path() +
                        "/data' FERROVAN_SETTINGS_FILE='" + Dir.Path() +
                        "/settings.reg' sh './batch run.bat' >/dev/null 2>&1";
  int status = std::system(command.c_str());
  // std::system returns a wait status, so the program's exit code is read with WIFEXITED and
  // WEXITSTATUS.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  auto texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Total Convert Records: 2"), texts.end()) << Joined(texts);
  EXPECT_EQ(DestRows("select \"NUM\" from \"SR_BT\" order by 1"), (std::vector<std::string>{"7", "8"}));
}

// The workspace lines are a, b, an empty line and a again. Three sessions run and load one row
// each, so the table holds 3. The empty line is reported once and turns the exit code into 3.
TEST_F(SessionRun, WorkspaceRunsEveryLineAndReportsTheEmptyOne) {
  SourceSql("create table ws (Num integer); insert into ws values (1);");
  DestSql("drop table if exists \"SR_WS\"; create table \"SR_WS\" (\"NUM\" integer)");
  std::string a = WriteSession("a.uld", TableSession("ws", "SR_WS", "0", "NUM;INTEGER;;", "50"));
  std::string b = WriteSession("b.uld", TableSession("ws", "SR_WS", "0", "NUM;INTEGER;;", "50"));
  std::string workspace = Dir.Path() + "/nightly.fws";
  std::ofstream(workspace, std::ios::binary) << a << "\r\n" << b << "\r\n\r\n" << a << "\r\n";
  auto r = RunFerrovan(Dir, LogonKeys() + " \"workspace=" + workspace + "\" \"logfile=" + Log + "\"");
  EXPECT_EQ(r.ExitCode, 3);
  auto texts = Texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "session file:  not exists."), 1) << Joined(texts);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "End Convert"), 3) << Joined(texts);
  EXPECT_EQ(DestRows("select count(*) from \"SR_WS\""), std::vector<std::string>{"3"});
}

// A session file that cannot be read or run is one failed item, named, and the sessions
// after it still run; it used to end the run with 1, skipping them, without naming it.
TEST_F(SessionRun, AWorkspaceRunsEverySessionWhateverTheOnesBeforeItHold) {
  SourceSql("create table ws (Num integer); insert into ws values (1);");
  DestSql("drop table if exists \"SR_WS\"; create table \"SR_WS\" (\"NUM\" integer)");
  const std::string malformed = Dir.Path() + "/malformed.uld";
  // UTF-16 by its byte-order mark, then half a surrogate pair.
  std::ofstream(malformed, std::ios::binary) << std::string("\xFF\xFE\x00\xD8\x41\x00", 6);
  const std::string tooLong = WriteSession(
      "long.uld", TableSession("ws", "SR_WS", "0", "NUM;INTEGER;;", "50", "UpdateKey=" + std::string(307201, 'k')));
  const std::string noSection = Dir.Path() + "/nosection.uld";
  // The section header is misspelled, so the file has no [Load] section.
  std::ofstream(noSection, std::ios::binary) << "[Lod]\r\nFields=NUM;INTEGER;;\r\n";
  // Fields is empty, so the session names no destination columns.
  const std::string noFields = WriteSession("nofields.uld", TableSession("ws", "SR_WS", "0", "", "50"));
  const std::string good = WriteSession("good.uld", TableSession("ws", "SR_WS", "0", "NUM;INTEGER;;", "50"));
  const std::string workspace = Dir.Path() + "/nightly.fws";
  std::ofstream(workspace, std::ios::binary) << malformed << "\r\n"
                                             << tooLong << "\r\n"
                                             << noSection << "\r\n"
                                             << noFields << "\r\n"
                                             << good << "\r\n";
  auto r = RunFerrovan(Dir, LogonKeys() + " \"workspace=" + workspace + "\" \"logfile=" + Log + "\"");
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  auto texts = Texts();
  const std::vector<std::string> failures = {
      "Cannot read session file \"" + malformed + "\": ",
      "The value of \"UpdateKey\" in session file \"" + tooLong + "\" has 307,201 characters",
      "Session file \"" + noSection + "\" has no [Load] section",
      "Session file \"" + noFields + "\" names no destination columns",
  };
  // Each failure must appear once at the start of a log line and on standard error after
  // "ferrovan: ". Only good.uld converts: one End Convert and one row.
  for (const auto& failure : failures) {
    EXPECT_NE(r.Err.find("ferrovan: " + failure), std::string::npos) << failure << "\n" << r.Err;
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(failure, 0) == 0; }),
              1)
        << failure << "\n"
        << Joined(texts);
  }
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "End Convert"), 1) << Joined(texts);
  EXPECT_EQ(DestRows("select count(*) from \"SR_WS\""), std::vector<std::string>{"1"});

  // A workspace file that cannot be read fails the run with its name, as a missing one does.
  std::remove(Log.c_str());
  // The workspace file itself is the unreadable one; the message names it and the exit code is 3.
  r = RunFerrovan(Dir, LogonKeys() + " \"workspace=" + malformed + "\" \"logfile=" + Log + "\"");
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  EXPECT_NE(r.Err.find("ferrovan: workspace file: " + malformed + " cannot be read: "), std::string::npos) << r.Err;
}

// A rejected value of any size is shown in the log and on stderr by its first 1,000
// characters and its size, once per place the row message quotes it; the reject file
// keeps it whole. A 50 MB value used to go into both whole.
TEST_F(SessionRun, ARejectedValueIsShownShortenedAndKeptWhole) {
  // Row 2 has a v of 52,428,800 'y' characters, too long for varchar(20). Row 3 has an id of
  // 3,000,000 '7' digits, which cannot be bound as an integer. Only row 1 fits.
  SourceSql(
      "create table big (id text, v text);"
      "insert into big values ('1', 'fits');"
      "insert into big values ('2', printf('%.52428800c', 'y'));"   // too long for its column: the write fails
      "insert into big values (printf('%.3000000c', '7'), 'v');");  // no integer: the value fails to bind
  DestSql("drop table if exists \"SR_BIG\"; create table \"SR_BIG\" (\"ID\" integer, \"V\" varchar(20))");
  const std::string rejects = Dir.Path() + "/rejects.sqlite";
  auto r = RunFerrovan(
      Dir, LogonKeys() + " \"session=" +
               WriteSession("big.uld", TableSession("big", "SR_BIG", "0", "ID;INTEGER;;|V;VARCHAR;;", "0")) +
               "\" \"logfile=" + Log + "\" \"rejectfile=" + rejects + "\"");
  // ErrorsToAllow=0 sets no limit, so both rejected rows are counted and the run ends with 4.
  EXPECT_EQ(r.ExitCode, 4) << r.Err.substr(0, 3000);
  const std::string log = ReadFileBytes(Log);
  for (const std::string* text : {&log, static_cast<const std::string*>(&r.Err)}) {
    // Under 10,000 bytes each, so neither the log nor standard error can hold either value whole.
    EXPECT_LT(text->size(), 10000u);
    EXPECT_NE(text->find("Value: " + std::string(1000, 'y') + "... (52,428,800 bytes)"), std::string::npos);
    EXPECT_NE(text->find("Value: " + std::string(1000, '7') + "... (3,000,000 bytes)"), std::string::npos);
    // The error of the binding quotes the value too: shortened the same way.
    EXPECT_NE(text->find("The value " + std::string(1000, '7') +
                         "... (3,000,000 bytes) of the column \"ID\" is out of INTEGER's range."),
              std::string::npos);
  }
  EXPECT_EQ(DestRows("select * from \"SR_BIG\""), std::vector<std::string>{"1|fits"});
  TUniConnection kept;
  kept.ProviderName = "Sqlite";
  kept.Database = rejects;
  kept.Connect();
  // Ordered by ferrovan_row: row 2 keeps an id of length 1 and a v of 52,428,800 characters; row 3
  // keeps an id of 3,000,000 characters and a v of 1. Each error text stays under 5,000
  // characters.
  EXPECT_EQ(QueryRows(kept,
                      "select length(id), length(v), length(ferrovan_error) < 5000 from big_rejected_1 order by "
                      "ferrovan_row"),
            (std::vector<std::string>{"1|52428800|1", "3000000|1|1"}));
}

// Rows go in arrays of 1,000; a rejected row makes its array go again row by row. When
// the last row of such an array was rejected, the rows before it used to wait
// uncommitted, and the next array's rollback took them back: the log counted 1,998
// rows, the table held 999.
TEST_F(SessionRun, RowsWrittenAgainAfterARejectedArrayStayWhenTheNextArrayFailsToo) {
  // Rows 1000 and 1500 are too long for varchar(20). Row 1000 is the last row of the first array
  // of 1,000, and row 1500 falls in the second.
  SourceSql(
      "create table arr (id integer, v text);"
      "with recursive c(i) as (select 1 union all select i + 1 from c where i < 2000)"
      " insert into arr select i, case when i in (1000, 1500) then 'longer than twenty letters' else 'v' end from c;");
  DestSql("drop table if exists \"SR_ARR\"; create table \"SR_ARR\" (\"ID\" integer, \"V\" varchar(20))");
  auto r = Run(WriteSession("arr.uld", TableSession("arr", "SR_ARR", "0", "ID;INTEGER;;|V;VARCHAR;;", "0")));
  EXPECT_EQ(r.ExitCode, 4) << r.Err;
  auto texts = Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Total Convert Records: 1998"), texts.end()) << Joined(texts);
  // Equal counts and distinct counts of 1998 show that the 1,998 rows are all there and none was
  // written twice.
  EXPECT_EQ(DestRows("select count(*), count(distinct \"ID\") from \"SR_ARR\""), std::vector<std::string>{"1998|1998"});
}

// A writer that cannot begin (here: no such destination table) fails the item even
// when no row is there to fail at it.
TEST_F(SessionRun, AWriterThatCannotBeginFailsTheRunEvenWithoutRows) {
  // The source table is empty and the destination table is dropped, so the exit code of 3 comes
  // from the writer alone.
  SourceSql("create table nothing_t (Num integer);");
  DestSql("drop table if exists \"SR_NOWHERE\"");
  auto r = Run(WriteSession("n.uld", TableSession("nothing_t", "SR_NOWHERE", "0", "NUM;INTEGER;;", "50")));
  EXPECT_EQ(r.ExitCode, 3) << Joined(Texts());
}

// The driver behind the test server ends character data at a NUL byte whatever length is
// bound; a row holding one must fail rather than arrive shortened and count as converted.
// The same with parameter arrays and row by row, in a VARCHAR and in a CLOB, ASCII or not.
TEST_F(SessionRun, TextHoldingANulFailsItsRowInsteadOfArrivingShortened) {
  // Row 2 has a NUL in the VARCHAR, row 3 one inside non-ASCII CLOB text, and row 4 a CLOB that is
  // only a NUL; only row 1 is clean.
  SourceSql(
      "create table nul_t (id integer, v text, c text);"
      "insert into nul_t values (1, 'ok', 'fine');"
      "insert into nul_t values (2, 'ab' || char(0) || 'cd', 'x');"
      "insert into nul_t values (3, 'y', 'Grü' || char(0) || 'ße');"
      "insert into nul_t values (4, 'z', char(0));");
  std::string session =
      WriteSession("nul.uld", TableSession("nul_t", "SR_NUL", "0", "ID;INTEGER;;|V;VARCHAR;;|C;CLOB;;", "0"));
  for (const char* rowByRow : {"1", ""}) {
    SCOPED_TRACE(*rowByRow ? "row by row" : "arrays");
    DestSql(
        "drop table if exists \"SR_NUL\"; create table \"SR_NUL\" (\"ID\" integer, \"V\" varchar(20), \"C\" "
        "clob(1000))");
    std::remove(Log.c_str());
    // The child inherits the environment, so the variable is set just around Run and removed
    // before the next pass or test.
    setenv("FERROVAN_ROW_BY_ROW", rowByRow, 1);
    auto r = Run(session);
    unsetenv("FERROVAN_ROW_BY_ROW");
    auto texts = Texts();
    EXPECT_EQ(r.ExitCode, 4) << Joined(texts);
    EXPECT_EQ(DestRows("select * from \"SR_NUL\" order by 1"), (std::vector<std::string>{"1|ok|fine"}));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "1 records    Elapsed: hh:mm:ss.  3 rows can not convert."),
              texts.end())
        << Joined(texts);
    // One NUL message for each of the three failed rows.
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("holds a NUL character") != std::string::npos; }),
              3)
        << Joined(texts);
  }
}

TEST_F(SessionRun, MalformedFieldsEndTheSessionWithItsMessage) {
  SourceSql("create table m (i integer);");
  // "I;INTEGER" has two parts where the other tests give four, such as "ID;INTEGER;;".
  std::string session = WriteSession("m.uld", TableSession("m", "SR_M", "0", "I;INTEGER", "50"));
  auto r = Run(session);
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_NE(r.Err.find("TTableDestOptions.LoadFromFile, Parse Fields Error."), std::string::npos) << r.Err << r.Out;
  // After the session path come only the generic parse error and the message naming the bad value;
  // no conversion lines follow.
  EXPECT_EQ(Texts(),
            (std::vector<std::string>{
                session, "TTableDestOptions.LoadFromFile, Parse Fields Error.",
                "Invalid value \"I;INTEGER\" for \"Fields\" in session file \"" + session +
                    "\": an entry is Field;Type;DateFormat;NullIf, and none of them may hold \";\" or \"|\"."}));
}

}  // namespace
