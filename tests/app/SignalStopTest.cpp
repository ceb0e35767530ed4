// What a scheduler's stop (SIGTERM from systemd or `timeout`, SIGINT from Ctrl+C,
// SIGHUP of a closed terminal) and a reader of standard error that went away do to an
// unattended run. Runs the real program against the DB2 test server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/UApp.h"
#include "app/USignalStop.h"
#include "base/UDateUtils.h"
#include "base/UPaths.h"
#include "base/UTextFile.h"
#include "dac/UDataAccess.h"
#include "support/Db2Server.h"
#include "support/DbRows.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// Polls until condition holds, at most limit (a bounded wait, not a fixed sleep).
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds limit = 120s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// The program in a process of its own, started as a scheduler starts it: the signals at
// their defaults whatever the test runner set, standard error to a file or to a pipe
// whose reading end is already closed. The shell execs into the program, so a signal
// sent to Pid reaches it.
class TRun {
 public:
  TRun(const TempDir& dir, const std::string& args, const std::string& environment = "", bool closedStderr = false)
      : ErrFile(dir.Path() + "/stderr.txt") {
    const std::string command = "exec " + FerrovanCommand(dir, args, environment);
    const std::string errFile = ErrFile;
    Pid = fork();
    if (Pid != 0) return;
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGALRM}) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int out = open("/dev/null", O_WRONLY);
    dup2(out, 1);
    if (closedStderr) {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      close(ends[0]);
      dup2(ends[1], 2);
    } else {
      dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    }
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ~TRun() {
    if (Pid > 0 && Running()) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &Status, 0);
    }
  }
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  bool Running() {
    if (Ended) return false;
    if (waitpid(Pid, &Status, WNOHANG) == Pid) Ended = true;
    return !Ended;
  }
  void Signal(int signal) { ASSERT_EQ(kill(Pid, signal), 0); }
  // The exit code, 128 + the signal for a process a signal killed, -1 while it still
  // runs after limit.
  int Wait(std::chrono::seconds limit = 120s) {
    if (!WaitFor([this] { return !Running(); }, limit)) return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
  }
  std::string Err() const { return FileExists(ErrFile) ? ReadFileBytes(ErrFile) : ""; }

  pid_t Pid = -1;

 private:
  std::string ErrFile;
  int Status = 0;
  bool Ended = false;
};

// The first log line that starts with prefix, "" without one.
std::string LineStarting(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& l : lines)
    if (l.rfind(prefix, 0) == 0) return l;
  return "";
}

// The number before pattern's text in line (pattern holds one group of digits), -1 without it.
long NumberIn(const std::string& line, const std::string& pattern) {
  std::smatch m;
  return std::regex_search(line, m, std::regex(pattern)) ? std::stol(m[1]) : -1;
}

constexpr int SourceRows = 200000;

class Db2SignalStop : public ::testing::Test {
 protected:
  void SetUp() override {
    Source = Dir.Path() + "/source.db";
    RunSqliteScript(Source,
                    "create table src (id integer, v text);"
                    "with recursive s(i) as (select 1 union all select i + 1 from s where i < " +
                        std::to_string(SourceRows) + ") insert into src select i, 'v' || i from s;");
    Log = Dir.Path() + "/run.log";
    Db2Server::Get().Configure(Dest);
    Dest.Connect();
  }

  // A table holding three rows from before the run, all with negative ids.
  void DestTable(const std::string& name) {
    RunScript(Dest, "drop table if exists \"" + name + "\"; create table \"" + name +
                        "\" (\"ID\" integer, \"V\" varchar(20)); insert into \"" + name +
                        "\" values (-1, 'old'), (-2, 'old'), (-3, 'old')");
  }
  std::string WriteSession(const std::string& file, const std::string& table, const std::string& loadType) {
    std::string path = Dir.Path() + "/" + file;
    std::ofstream(path, std::ios::binary)
        << "[Load]\r\nLoadRowsType=All\r\nLoadRows=0\r\nSkipRows=0\r\nColumns=\r\nSourceSchema=\r\nShowViews=0\r\n"
           "SourceTable=src\r\nDestSchema=DB2INST1\r\nDestTable="
        << table << "\r\nLoadType=" << loadType
        << "\r\nFields=ID;INTEGER;;|V;VARCHAR;;\r\nErrorsToAllow=0\r\nLogFile=\r\n";
    return path;
  }
  std::string Args(const std::string& action) const {
    return Db2Server::Get().LogonKeys(Source) + " \"" + action + "\" \"logfile=" + Log + "\"";
  }
  long Count(const std::string& sql) { return std::stol(QueryRows(Dest, sql).at(0)); }
  long NewRows(const std::string& table) { return Count("select count(*) from \"" + table + "\" where \"ID\" > 0"); }
  long OldRows(const std::string& table) { return Count("select count(*) from \"" + table + "\" where \"ID\" < 0"); }
  // Until rows of this run are committed, the run still going.
  void WaitUntilMidRun(TRun& run, const std::string& table) {
    bool midRun = WaitFor([&] { return !run.Running() || NewRows(table) > 0; });
    ASSERT_TRUE(midRun && run.Running()) << "no rows arrived while the run went on\n" << Joined(LogTexts(Log));
  }

  TempDir Dir;
  std::string Source, Log;
  TUniConnection Dest;
};

// Between rows: the rows not yet committed are committed, the log and the console give
// the count the table holds, a Replace says it emptied the table first, and the exit
// code is 5.
TEST_F(Db2SignalStop, SignalStopsBetweenRowsAndTheAccountIsWhatTheTableHolds) {
  struct TCase {
    int Signal;
    const char* LoadType;
    bool RowByRow;  // the rows since the last commit are in the open transaction, not in an array
  } cases[] = {
      {SIGTERM, "Append", false},
      {SIGTERM, "Replace", false},
      {SIGINT, "Append", true},
      {SIGHUP, "Replace", true},
  };
  for (const auto& c : cases) {
    const std::string name = TSignalStop::Name(c.Signal);
    const bool replace = std::string(c.LoadType) == "Replace";
    SCOPED_TRACE(name + " " + c.LoadType + (c.RowByRow ? ", row by row" : ", arrays"));
    DestTable("SIG_T");
    std::remove(Log.c_str());
    const std::string session = WriteSession("stop.uld", "SIG_T", c.LoadType);
    TRun run(Dir, Args("session=" + session), c.RowByRow ? "FERROVAN_ROW_BY_ROW=1" : "");
    WaitUntilMidRun(run, "SIG_T");
    run.Signal(c.Signal);
    EXPECT_EQ(run.Wait(), ecStopped) << run.Err() << Joined(LogTexts(Log));

    auto texts = LogTexts(Log);
    EXPECT_NE(LineStarting(texts, "Signal " + name + " received: the run stops once the rows under way are settled"),
              "")
        << Joined(texts);
    const std::string account = LineStarting(texts, "Stopped by signal " + name + ": ");
    ASSERT_NE(account, "") << Joined(texts);
    const long reported = NumberIn(account, "; (\\d+) rows reached the table \"DB2INST1\"\\.\"SIG_T\"");
    EXPECT_GT(reported, 0) << account;
    EXPECT_LT(reported, SourceRows) << account;
    EXPECT_EQ(NewRows("SIG_T"), reported) << account;
    EXPECT_EQ(OldRows("SIG_T"), replace ? 0 : 3);
    EXPECT_EQ(account.find(", which the Replace emptied first, so it holds only those rows.") != std::string::npos,
              replace)
        << account;
    // What the stop settled is what came after the last commit point (every 1000 rows).
    long settled =
        NumberIn(account, "^Stopped by signal \\w+: the (\\d+) rows written since the last commit were committed;");
    if (settled < 0) {
      EXPECT_NE(account.find(": no row was waiting for a commit;"), std::string::npos) << account;
      settled = 0;
    }
    EXPECT_EQ((reported - settled) % 1000, 0) << account;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Total Convert Records: " + std::to_string(reported)), texts.end())
        << Joined(texts);
    EXPECT_EQ(texts.back(), "End Convert");
    EXPECT_NE(run.Err().find("ferrovan: " + session + ": " + account + "\n"), std::string::npos) << run.Err();
  }
}

// The sessions of a workspace after the one a signal stopped do not start.
TEST_F(Db2SignalStop, TheRestOfAWorkspaceDoesNotStart) {
  DestTable("SIG_W1");
  DestTable("SIG_W2");
  const std::string first = WriteSession("first.uld", "SIG_W1", "Append");
  const std::string second = WriteSession("second.uld", "SIG_W2", "Append");
  const std::string workspace = Dir.Path() + "/both.ulw";
  std::ofstream(workspace, std::ios::binary) << first << "\r\n" << second << "\r\n";
  TRun run(Dir, Args("workspace=" + workspace));
  WaitUntilMidRun(run, "SIG_W1");
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(), ecStopped) << run.Err();
  auto texts = LogTexts(Log);
  const std::string skipped = "Stopped by signal SIGTERM: the session " + second + " was not started.";
  EXPECT_NE(std::find(texts.begin(), texts.end(), skipped), texts.end()) << Joined(texts);
  EXPECT_NE(run.Err().find("ferrovan: " + skipped + "\n"), std::string::npos) << run.Err();
  EXPECT_EQ(NumberIn(LineStarting(texts, "Stopped by signal SIGTERM: "), "(\\d+) rows reached"), NewRows("SIG_W1"));
  EXPECT_EQ(NewRows("SIG_W2"), 0);
}

// A statement that waits on the server (here for a lock another connection holds) never
// lets the row loop see the first signal: a second one, or the grace period, ends the
// process at once, and what it says was committed is what the table holds.
TEST_F(Db2SignalStop, ASecondSignalOrTheGracePeriodEndsABlockedRunWithTheCommittedCount) {
  struct TCase {
    const char* Name;
    int SecondSignal;  // 0: none, the grace period ends it
    const char* Grace;
    const char* Ending;
  } cases[] = {
      {"second signal", SIGINT, "600", "Stopped by signal SIGTERM; a second signal (SIGINT) ended the run at once: "},
      {"grace period", 0, "1", "Stopped by signal SIGTERM; the run had not ended 1 second later and was ended then: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DestTable("SIG_B");
    std::remove(Log.c_str());
    const std::string session = WriteSession("blocked.uld", "SIG_B", "Append");
    TRun run(Dir, Args("session=" + session), std::string("FERROVAN_STOP_GRACE=") + c.Grace);
    WaitUntilMidRun(run, "SIG_B");
    TUniConnection blocker;
    Db2Server::Get().Configure(blocker);
    blocker.Connect();
    blocker.StartTransaction();
    {
      // Granted once the run commits; its next statement then waits.
      TUniQuery lock(&blocker);
      lock.SQL = "lock table \"SIG_B\" in exclusive mode";
      lock.Execute();
    }
    // No timing is guessed: pg_locks is the test server's own view of who waits.
    ASSERT_TRUE(WaitFor([&] {
      return Count("select count(*) from pg_locks where not granted and relation = '\"SIG_B\"'::regclass") > 0 ||
             !run.Running();
    }));
    ASSERT_TRUE(run.Running()) << Joined(LogTexts(Log));
    run.Signal(SIGTERM);
    ASSERT_TRUE(WaitFor([&] {
      return LineStarting(LogTexts(Log), "Signal SIGTERM received: ") != "" || !run.Running();
    })) << Joined(LogTexts(Log));
    if (c.SecondSignal) run.Signal(c.SecondSignal);
    EXPECT_EQ(run.Wait(60s), ecStopped) << run.Err() << Joined(LogTexts(Log));
    blocker.Rollback();

    auto texts = LogTexts(Log);
    ASSERT_FALSE(texts.empty());
    const std::string& account = texts.back();
    EXPECT_EQ(account.rfind(c.Ending, 0), 0u) << Joined(texts);
    const long committed =
        NumberIn(account, ": (\\d+) rows had been committed to the table \"DB2INST1\"\\.\"SIG_B\"; ");
    EXPECT_GT(committed, 0) << account;
    EXPECT_NE(account.find("; the rows written after the last commit were not committed: the database rolls them "
                           "back, unless their commit was under way."),
              std::string::npos)
        << account;
    EXPECT_EQ(NewRows("SIG_B"), committed) << account;
    EXPECT_EQ(OldRows("SIG_B"), 3);
    EXPECT_EQ(run.Err(), "ferrovan: " + session + ": " + account + "\n");
  }
}

// A SQL file is not stopped between its statements; one that waits on the server is
// ended like a blocked session, and the account names the file instead of a table.
TEST_F(Db2SignalStop, ABlockedSqlFileIsEndedWithWhatCanBeSaidOfIt) {
  DestTable("SIG_S");
  const std::string script = Dir.Path() + "/more.sql";
  std::ofstream(script, std::ios::binary) << "insert into \"SIG_S\" values (1, 'new');\r\n";
  TUniConnection blocker;
  Db2Server::Get().Configure(blocker);
  blocker.Connect();
  blocker.StartTransaction();
  RunScript(blocker, "lock table \"SIG_S\" in exclusive mode");
  TRun run(Dir, Args("dest_sql=" + script), "FERROVAN_STOP_GRACE=1");
  ASSERT_TRUE(WaitFor([&] {
    return Count("select count(*) from pg_locks where not granted and relation = '\"SIG_S\"'::regclass") > 0 ||
           !run.Running();
  }));
  run.Signal(SIGTERM);
  EXPECT_EQ(run.Wait(60s), ecStopped) << run.Err();
  blocker.Rollback();
  const std::string account =
      "Stopped by signal SIGTERM; the run had not ended 1 second later and was ended then: the "
      "SQL file " +
      script + " was running: what its statements did stands as far as the database had committed it.";
  EXPECT_EQ(LogTexts(Log).back(), account);
  EXPECT_EQ(run.Err(), "ferrovan: " + account + "\n");
  EXPECT_EQ(NewRows("SIG_S"), 0);
}

// A pipe nobody reads any more, as when the mailer or pager on the other end has gone:
// the run goes on to its own end, and the log holds all of it.
TEST_F(Db2SignalStop, ClosedStandardErrorNeitherEndsTheRunNorCutsTheLog) {
  RunSqliteScript(Source,
                  "create table few (id integer, v text);"
                  "insert into few values (1, '10'), (2, 'x'), (3, '30'), (4, 'y'), (5, '50');");
  auto normalized = [&] {
    std::vector<std::string> texts;
    for (auto t : LogTexts(Log)) texts.push_back(std::regex_replace(t, std::regex("Elapsed: [0-9:]+"), "Elapsed: -"));
    return texts;
  };
  // Two values that are not numbers: two rows rejected within the errors allowed, each
  // a line on standard error.
  auto runOnce = [&](bool closedStderr) {
    RunScript(Dest, "drop table if exists \"SIG_P\"; create table \"SIG_P\" (\"ID\" integer, \"V\" integer)");
    std::remove(Log.c_str());
    std::string session = Dir.Path() + "/few.uld";
    std::ofstream(session, std::ios::binary)
        << "[Load]\r\nSourceTable=few\r\nDestSchema=DB2INST1\r\nDestTable=SIG_P\r\nLoadType=Append\r\n"
           "Fields=ID;INTEGER;;|V;INTEGER;;\r\nErrorsToAllow=10\r\nLogFile=\r\n";
    TRun run(Dir, Args("session=" + session), "", closedStderr);
    return run.Wait();
  };
  const int expected = runOnce(false);
  ASSERT_EQ(expected, ecRowsRejected);
  const auto reference = normalized();
  ASSERT_EQ(reference.back(), "End Convert");
  EXPECT_EQ(runOnce(true), expected);
  EXPECT_EQ(normalized(), reference);
  EXPECT_EQ(Count("select count(*) from \"SIG_P\""), 3);
}

// ---------------------------------------------------------------------------
// In this process: the handler's own parts.

// The handler writes the log's time stamp itself; it must read as the logger's does.
TEST(SignalStop, SignalSafeTimeStampMatchesTheLoggers) {
  const int64_t moments[] = {
      0,              // 1970-01-01
      -1,             // the last millisecond of 1969
      951868799999,   // 2000-02-29 23:59:59.999 UTC, a leap day of a century year
      1709251199000,  // 2024-02-29 23:59:59
      1735689599999,  // 2024-12-31 23:59:59.999
      4107542400000,  // 2100-03-01, after a century year without a leap day
      1700000000123,
  };
  for (int64_t ms : moments) {
    SCOPED_TRACE(ms);
    auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
    time_t seconds = static_cast<time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
    struct tm local {};
    ASSERT_NE(localtime_r(&seconds, &local), nullptr);
    char stamp[23];
    FormatLogTimeSignalSafe(stamp, ms, local.tm_gmtoff);
    EXPECT_EQ(std::string(stamp, sizeof stamp), FormatLogTime(when));
  }
}

// Noted and logged, not acted on: the run looks at Received() between rows. A signal
// the process was started to ignore (nohup's SIGHUP) stays ignored, and the process's
// own handling comes back afterwards, without a grace alarm left running.
TEST(SignalStop, FirstSignalIsNotedAndLoggedAndIgnoredSignalsStayIgnored) {
  TempDir dir;
  const std::string log = dir.Path() + "/run.log";
  struct sigaction before {
  }, termBefore{};
  sigaction(SIGHUP, nullptr, &before);
  sigaction(SIGTERM, nullptr, &termBefore);
  signal(SIGHUP, SIG_IGN);
  {
    TSignalStop stop(log, 7);
    EXPECT_EQ(TSignalStop::Received(), 0);
    raise(SIGHUP);
    EXPECT_EQ(TSignalStop::Received(), 0);
    raise(SIGTERM);
    EXPECT_EQ(TSignalStop::Received(), SIGTERM);
  }
  EXPECT_EQ(alarm(0), 0u);
  EXPECT_EQ(TSignalStop::Received(), 0);
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, termBefore.sa_handler);
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGHUP, &before, nullptr);
  EXPECT_EQ(LogTexts(log), std::vector<std::string>{"Signal SIGTERM received: the run stops once the rows under way "
                                                    "are settled, within 7 seconds."});
}

}  // namespace
