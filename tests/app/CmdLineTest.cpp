/*
 * Drives the command-line processor in-process, with recording logon factories and a recording
 * session executor, so no database is opened and no session really converts. Each test builds a
 * Harness and passes key=value parameters through RunWith. It then compares three outputs side by
 * side: the lines sent to the console callback, the texts of the log file, and the exit code
 * together with the session files the executor was asked to run. Tests that loop over cases build
 * a fresh Harness per case, so logon calls, console lines, log lines and the exit code never carry
 * over between cases. A separate test covers splitting and unquoting of command-line text.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "app/UCmdLineProcessor.h"
#include "AppTestSupport.h"
#include "base/UCommandLine.h"
#include "base/UPaths.h"
#include "base/UTextFile.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"

namespace {


// One processor over two recording logons and a recording session factory.
struct Harness {
  // Wires the processor to this harness before any test calls Execute: both logon factories, the
  // recording executor factory and a console callback. The lambda captures this, so console lines
  // always collect in the Console vector of the Harness that built the processor.
  Harness() {
    Processor.SourceDBObjectFactory = Source.get();
    Processor.DestDBObjectFactory = Dest.get();
    Processor.SetExecutorFactory(&Sessions);
    Processor.Console = [this](const std::string& line) { Console.push_back(line); };
  }

  // Writes the file into the temporary directory and returns its full path. The default content is
  // only a [Load] header, e.g. File("s.uld") gives <dir>/s.uld holding "[Load]\r\n".
  std::string File(const std::string& name, const std::string& content = "[Load]\r\n") {
    std::string path = Dir.Path() + "/" + name;
    WriteFileBytes(path, content);
    return path;
  }

  // Inserts logfile=<Log> at position 0, so every run writes the log the tests read back. It also
  // counts among the parameters the logons receive, which is why three given parameters arrive as
  // four.
  bool RunWith(TStringList params) {
    params.Insert(0, "logfile=" + Log);
    return Processor.Execute(params);
  }

  // Strips the directory from each recorded session file, so expectations do not depend on the
  // temporary path; the order is the order the executor was called in.
  std::vector<std::string> SessionsRun() const {
    std::vector<std::string> names;
    for (const auto& r : Sessions.Runs) names.push_back(ExtractFileName(r.SessionFile));
    return names;
  }

  TempDir Dir;
  // Initialised from Dir, which works only because Dir is declared above it: members are built in
  // declaration order.
  std::string Log = Dir.Path() + "/run.log";
  std::unique_ptr<TTestDBObjectFactory> Source = MakeFactory<TTestDBObjectFactory>();
  std::unique_ptr<TTestDBObjectFactory> Dest = MakeFactory<TTestDBObjectFactory>();
  // Records each session it is asked to run instead of converting; tests set ResultCode to choose
  // the outcome and OnRun to act while a session is running.
  TRecordingExecutorFactory Sessions;
  // Declared after the factories and the executor it points to, so it is destroyed before them.
  TDBConvertCmdLineProcessor Processor;
  std::vector<std::string> Console;  // the lines for standard error
};

// gtest creates a new fixture object for each TEST_F, so each such test starts with its own
// Harness, temporary directory and log.
class CmdLineTest : public ::testing::Test, public Harness {};

}  // namespace

// Each case pairs a raw line with the expected words. Blanks outside quotes separate words, and
// runs of blanks, tabs or a trailing CR add no empty word. Quotes are removed wherever they sit in
// a word, a doubled quote inside quotes gives one literal quote, and key="" leaves the key with an
// empty value.
TEST(CommandLineSplitTest, BlanksOutsideQuotesSeparateAndQuotesGoAway) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  } cases[] = {
      {"a b  c", {"a", "b", "c"}},
      {"session=\"/my dir/a b.uld\" logfile=x", {"session=/my dir/a b.uld", "logfile=x"}},
      {"\"session=/q r.uld\"", {"session=/q r.uld"}},
      {"db2_password=\"p\"\"w d\"", {"db2_password=p\"w d"}},
      {" \t\r\n", {}},
      {"key=\"\" next", {"key=", "next"}},
      {"x=1\r", {"x=1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.words) << c.line;
  // UnquoteArgument takes one argument that is already split: it strips the quotes, and a blank
  // inside it stays part of the same argument.
  EXPECT_EQ(UnquoteArgument("session=\"/a b/c.uld\""), "session=/a b/c.uld");
  EXPECT_EQ(UnquoteArgument("plain value"), "plain value");  // the shell already split it
}

// Execute is called directly, without RunWith's logfile key: with no parameters at all it returns
// false and tries no logon.
TEST_F(CmdLineTest, NoParametersLeavesItToTheFrontEnd) {
  EXPECT_FALSE(Processor.Execute(TStringList()));
  EXPECT_TRUE(Source->TestLogon().Calls.empty());
}

// Every parameter, known or not, reaches both logons, and a key given as DB2_USERNAME is found
// again as db2_username.
TEST_F(CmdLineTest, BothLogonsGetEveryParameter) {
  TStringList params{"sqlite_database=a.db", "DB2_USERNAME=u", "stray"};
  EXPECT_TRUE(RunWith(params));
  ASSERT_EQ(Source->TestLogon().Calls.size(), 1u);
  ASSERT_EQ(Dest->TestLogon().Calls.size(), 1u);
  EXPECT_EQ(Dest->TestLogon().Calls[0].Values("db2_username"), "u");
  EXPECT_EQ(Dest->TestLogon().Calls[0].Count(), 4);  // logfile included, "stray" kept
}

// Logon keys alone are a logon test; a key nobody knows is named, and when no action
// ran because of it the run fails. The console and the log get the same lines.
TEST_F(CmdLineTest, UnknownKeysAreNamedAndFailARunWithoutAction) {
  // Each failing case appends the names of the ignored words to this prefix, joined by commas and
  // "were", or by "was" for one.
  const std::string noAction = "No action ran: no workspace, session, source_sql, dest_sql or sql key was given, and ";
  struct Case {
    std::vector<std::string> params;
    std::vector<std::string> lines;
    int exitCode;
    size_t sessionsRun;
  } cases[] = {
      {{"sqlite_database=a.db", "DB2_USERNAME=u", "db2_password=p", "db2_server=S", "db2_protocol=TCPIP",
        "db2_hostname=h", "db2_port=1"},
       {},
       ecSuccess,
       0},
      // Everything a generated batch file or the short fallbacks carry.
      {{"source_db_type=\"Sqlite\"", "Dest_DB_Type=DB2", "database=a.db", "username=u", "password=p", "server=S",
        "protocol=Standard", "hostname=h", "port=1", "session="},
       {},
       ecSuccess,
       0},
      {{"sqlite_database=a.db", "sesion=/x.uld"},
       {"Unknown key \"sesion\" on the command line, ignored.", noAction + "\"sesion\" was ignored as unknown."},
       ecFailed,
       0},
      // A word without "=" is shown only when it is a key name: others may be secrets.
      {{"session", "/x.uld", "=v"},
       {"The key \"session\" has no \"=\" and no value, ignored.", "Parameter 3 is not of the form key=value, ignored.",
        "Unknown key \"\" on the command line, ignored.",
        noAction + "\"session\", parameter 3, \"\" were ignored as unknown."},
       ecFailed,
       0},
      {{"session=" + File("s.uld"), "colour=red"},
       {"Unknown key \"colour\" on the command line, ignored."},
       ecSuccess,
       1},
      {{"session=" + File("s.uld"), "Verify=1"}, {}, ecSuccess, 1},
      {{"session=" + File("s.uld"), "verify=often"},
       {"The value of verify must be 1 or 0, not \"often\"."},
       ecNotStarted,
       0},
  };
  // A fresh Harness per case keeps the console lines, the log and the exit code of earlier cases
  // out of the comparison.
  for (const auto& c : cases) {
    Harness fresh;
    TStringList params;
    for (const auto& p : c.params) params.Add(p);
    // Execute returns true in every case here, the failing ones included; the outcome is read from
    // ExitCode.
    EXPECT_TRUE(fresh.RunWith(params));
    EXPECT_EQ(fresh.Console, c.lines) << c.params[0];
    std::vector<std::string> logged = LogTexts(fresh.Log);
    if (c.sessionsRun) logged.erase(logged.begin() + 1);  // the session file's own line
    EXPECT_EQ(logged, c.lines) << c.params[0];
    // An unknown key next to a real action still lets the session run with ecSuccess. A verify
    // value other than 1 or 0 runs nothing and ends with ecNotStarted.
    EXPECT_EQ(fresh.Processor.ExitCode, c.exitCode) << c.params[0];
    EXPECT_EQ(fresh.Sessions.Runs.size(), c.sessionsRun);
  }
}

// Three ways a logon fails. The source returns false: nothing is logged and the destination is
// never tried. The source succeeds and the destination reports an error: that error is logged and
// shown once. The source reports an error while returning true: the destination is never called.
// In every case Execute returns false, no session runs and ExitCode is ecNotStarted.
TEST_F(CmdLineTest, FailedLogonsStopTheRun) {
  struct Case {
    bool sourceResult;
    std::string sourceError, destError;
    std::vector<std::string> log;
    size_t destCalls;
  } cases[] = {
      {false, "", "", {}, 0},  // returned false: nothing logged, destination not tried
      {true, "", "SQL30082N wrong password", {"SQL30082N wrong password"}, 1},
      {true, "file missing", "", {"file missing"}, 0},
  };
  for (const auto& c : cases) {
    Harness fresh;  // a new processor each time
    fresh.Source->TestLogon().Result = c.sourceResult;
    fresh.Source->TestLogon().Error = c.sourceError;
    fresh.Dest->TestLogon().Error = c.destError;
    std::string session = fresh.File("s.uld");
    EXPECT_FALSE(fresh.RunWith(TStringList{"session=" + session}));
    EXPECT_EQ(LogTexts(fresh.Log), c.log);
    EXPECT_EQ(fresh.Console, c.log);
    EXPECT_EQ(fresh.Dest->TestLogon().Calls.size(), c.destCalls);
    EXPECT_TRUE(fresh.Sessions.Runs.empty());
    EXPECT_EQ(fresh.Processor.ExitCode, ecNotStarted);
  }
}

// The action is chosen by a fixed precedence among the keys, not by parameter order: session wins
// over sql although SQL came first, and workspace wins over session.
TEST_F(CmdLineTest, OneActionRunsChosenByKeyOrder) {
  std::string s1 = File("one.uld"), s2 = File("two.ulq"), ws = File("ws.txt", s2 + "\r\n");
  std::string sql = File("x.sql", "select 1;");
  // Keys in any case; the first occurrence of a key counts; values are trimmed.
  EXPECT_TRUE(RunWith(TStringList{"SQL=" + sql, "Session= " + s1 + " \r", "session=" + s2}));
  EXPECT_EQ(SessionsRun(), std::vector<std::string>{"one.uld"});
  // The executor gets the processor's own log file, so a session writes into the same log.
  EXPECT_EQ(Sessions.Runs[0].LogFile, Log);
  // The logged path is the trimmed value: the blank and the CR around s1 are gone.
  EXPECT_EQ(LogTexts(Log), std::vector<std::string>{s1});

  Harness other;
  EXPECT_TRUE(other.RunWith(TStringList{"session=" + s1, "WORKSPACE=" + ws}));
  EXPECT_EQ(other.SessionsRun(), std::vector<std::string>{"two.ulq"});

  Harness empty;  // a key with an empty value counts as absent
  EXPECT_TRUE(empty.RunWith(TStringList{"workspace=", "session=" + s2}));
  EXPECT_EQ(empty.SessionsRun(), std::vector<std::string>{"two.ulq"});
}

// The workspace holds a session, a missing file, an empty line, a session whose name has a blank,
// and c.ULD with default content. Only a.uld and "b b.ula" run. The missing and empty lines each
// log "not exists", the empty one with an empty name. c.ULD is logged by path and then judged
// invalid. The log begins with the workspace path; one failed item leaves ecFailed although the
// other sessions ran.
TEST_F(CmdLineTest, WorkspaceRunsEveryLineAsWritten) {
  std::string a = File("a.uld"), b = File("b b.ula");
  std::string ws = File("work.space", a + "\r\n" + Dir.Path() + "/gone.uld\r\n\r\n" + b + "\r\n" + File("c.ULD") + "\r\n");
  EXPECT_TRUE(RunWith(TStringList{"workspace=" + ws}));
  EXPECT_EQ(SessionsRun(), (std::vector<std::string>{"a.uld", "b b.ula"}));
  EXPECT_EQ(LogTexts(Log), (std::vector<std::string>{ws, a, "session file: " + Dir.Path() + "/gone.uld not exists.",
                                                     "session file:  not exists.", b, Dir.Path() + "/c.ULD",
                                                     "invalid session file."}));
  // On the console the failures alone, each on its own line; the invalid file is named.
  EXPECT_EQ(Console,
            (std::vector<std::string>{"session file: " + Dir.Path() + "/gone.uld not exists.",
                                      "session file:  not exists.", Dir.Path() + "/c.ULD: invalid session file."}));
  EXPECT_EQ(Processor.ExitCode, ecFailed);
}

// A missing workspace or session file gives one identical line on the console and in the log, and
// ExitCode ecFailed, while Execute still returns true.
TEST_F(CmdLineTest, MissingFilesAreLoggedAndFailTheRun) {
  struct Case {
    std::string key;
    std::string text;
  } cases[] = {
      {"workspace", "workspace file: " + Dir.Path() + "/nope not exists."},
      {"session", "session file: " + Dir.Path() + "/nope not exists."},
  };
  for (const auto& c : cases) {
    Harness fresh;
    EXPECT_TRUE(fresh.RunWith(TStringList{c.key + "=" + Dir.Path() + "/nope"}));
    EXPECT_EQ(LogTexts(fresh.Log), std::vector<std::string>{c.text});
    EXPECT_EQ(fresh.Console, std::vector<std::string>{c.text});
    EXPECT_EQ(fresh.Processor.ExitCode, ecFailed);
  }
}

// The executor's ResultCode becomes the exit code for a workspace and for a single session alike.
// The same Harness runs twice and ends with ecFailed after the earlier ecRowsRejected, so ExitCode
// follows the latest run.
TEST_F(CmdLineTest, SessionOutcomeBecomesTheExitCode) {
  std::string a = File("a.uld"), b = File("b.uld");
  Sessions.ResultCode = ecRowsRejected;
  EXPECT_TRUE(RunWith(TStringList{"workspace=" + File("w", a + "\r\n" + b)}));
  EXPECT_EQ(Processor.ExitCode, ecRowsRejected);
  Sessions.ResultCode = ecFailed;
  EXPECT_TRUE(RunWith(TStringList{"session=" + a}));
  EXPECT_EQ(Processor.ExitCode, ecFailed);
}

// A stop signal while a session of a workspace runs: the sessions after it do not start,
// each says so, and the run ends with 5 whatever the session before came to. One that
// comes as the last session ends cuts nothing short: the outcome stays the session's.
TEST_F(CmdLineTest, StopSignalLeavesTheRestOfAWorkspaceUnstarted) {
  // Only this prefix of the log line is compared; the rest of the line is not checked.
  const std::string received = "Signal SIGTERM received: the run stops once the rows under way are settled";
  {
    Harness h;
    std::string a = h.File("a.uld"), b = h.File("b.uld"), c = h.File("c.uld");
    std::string ws = h.File("w", a + "\r\n" + b + "\r\n" + c);
    h.Sessions.ResultCode = ecFailed;
    // The signal is raised while a.uld runs, so b.uld and c.uld have not started yet.
    h.Sessions.OnRun = [&](const std::string& file) {
      if (file == a) std::raise(SIGTERM);
    };
    EXPECT_TRUE(h.RunWith(TStringList{"workspace=" + ws}));
    EXPECT_EQ(h.SessionsRun(), std::vector<std::string>{"a.uld"});
    const std::vector<std::string> unstarted = {"Stopped by signal SIGTERM: the session " + b + " was not started.",
                                                "Stopped by signal SIGTERM: the session " + c + " was not started."};
    EXPECT_EQ(h.Console, unstarted);
    auto texts = LogTexts(h.Log);
    // The five lines are, in order: the two lines before the signal, the received line, then one
    // unstarted line for b and one for c.
    ASSERT_EQ(texts.size(), 5u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[2].rfind(received, 0), 0u) << texts[2];
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 3, texts.end()), unstarted);
    // ecStopped replaces the ecFailed that session a returned.
    EXPECT_EQ(h.Processor.ExitCode, ecStopped);
  }
  {
    Harness h;
    std::string a = h.File("a.uld");
    h.Sessions.ResultCode = ecRowsRejected;
    // The only session is also the last, so the signal finds nothing left to skip.
    h.Sessions.OnRun = [](const std::string&) { std::raise(SIGTERM); };
    EXPECT_TRUE(h.RunWith(TStringList{"session=" + a}));
    EXPECT_TRUE(h.Console.empty()) << ::testing::PrintToString(h.Console);
    auto texts = LogTexts(h.Log);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "Signal SIGTERM came when the work was done: nothing was cut short.");
    EXPECT_EQ(h.Processor.ExitCode, ecRowsRejected);
  }
}

// source_sql without a source factory, or dest_sql without a destination factory, logs one line
// and runs nothing. sql runs the script: each statement is logged, with later lines prefixed
// "(continued)", and then the exception. The closing "end execute sql." follows even after the
// failure. Every case ends with ecFailed.
TEST_F(CmdLineTest, SqlFileGoesToTheChosenSideAndFailuresAreLogged) {
  std::string sql = File("q.sql", "select 1;\r\nselect 2;");
  struct Case {
    std::string key;
    bool withSource, withDest;
    std::vector<std::string> log;
  } cases[] = {
      {"source_sql", false, true, {"can not execute sql file, check your parameter sql/source_sql/dest_sql."}},
      {"dest_sql", true, false, {"can not execute sql file, check your parameter sql/source_sql/dest_sql."}},
      // These factories' connections name no database, so the script fails:
      // the failure is logged and the closing line still follows.
      {"sql", true, true,
       {"start execute sql.", "select 1;", "(continued) select 2;", "exception: No database file given",
        "end execute sql."}},
      {"sql", false, true,
       {"start execute sql.", "select 1;", "(continued) select 2;", "exception: No database file given",
        "end execute sql."}},
  };
  for (const auto& c : cases) {
    Harness fresh;
    if (!c.withSource) fresh.Processor.SourceDBObjectFactory = nullptr;
    if (!c.withDest) fresh.Processor.DestDBObjectFactory = nullptr;
    EXPECT_TRUE(fresh.RunWith(TStringList{c.key + "=" + sql}));
    EXPECT_EQ(LogTexts(fresh.Log), c.log) << c.key;
    // The failure, without the lines around it.
    EXPECT_EQ(fresh.Console, std::vector<std::string>{c.log.size() == 1 ? c.log[0] : c.log[3]}) << c.key;
    // SqlTarget is "check" for the plain sql key and otherwise the part before the underscore,
    // e.g. "source_sql" gives "source" and "dest_sql" gives "dest".
    EXPECT_EQ(fresh.Processor.SqlTarget, c.key == "sql" ? "check" : c.key.substr(0, c.key.find('_')));
    EXPECT_EQ(fresh.Processor.ExitCode, ecFailed);
  }
  // An unreadable script still gets the start line, the exception naming the file and the closing
  // line: three lines in all.
  Harness unreadable;
  EXPECT_TRUE(unreadable.RunWith(TStringList{"dest_sql=" + Dir.Path() + "/none.sql"}));
  auto log = LogTexts(unreadable.Log);
  ASSERT_EQ(log.size(), 3u);
  // rfind with position 0 tests only whether log[1] begins with the text; anything after the
  // quoted file name is not compared.
  EXPECT_EQ(log[1].rfind("exception: Cannot open file \"" + Dir.Path() + "/none.sql\"", 0), 0u) << log[1];
  EXPECT_EQ(log[2], "end execute sql.");
}
