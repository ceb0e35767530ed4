/*
 * Tests how the batch side of a session turns two logons and a session into something that runs
 * later. TDBBatchOptions takes a source and a destination factory, and from their connections plus
 * the session and log names it builds a shell-quoted command line. It wraps that line in a sh
 * script, checks the required entries and writes the script file. The same file covers the crontab
 * line and cron output name, the save-dialog rules for a session file name, and the workspace
 * list. SetSource and SetDest come before BatchLine or Validate in every test, since the logon
 * keys are taken from those factories.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/UCommandLine.h"
#include "base/UPaths.h"
#include "base/UStrings.h"
#include "base/UTextFile.h"
#include "dac/UDataAccess.h"
#include "db2/UDB2DBLogon.h"
#include "db2/UDB2DBObjectFactory.h"
#include "session/UBatchOptions.h"
#include "sqlite/USqliteDBObjectFactory.h"
#include "support/TempDir.h"

namespace {

// A SQLite source and a DB2 destination whose values need quoting: the database path holds a blank
// and the password holds a shell character. BuildDB2ServerText joins driver, database, protocol,
// host and port into one server text, which the batch line splits back into db2_server,
// db2_protocol, db2_hostname and db2_port keys; the driver name appears in no expected line.
struct Factories {
  Factories() {
    Source.Initialize();
    Dest.Initialize();
    Source.Connection()->Database = "/data/my files/chinook.db";
    Dest.Connection()->Username = "db2inst1";
    Dest.Connection()->Password = "Passw0rd!";
    Dest.Connection()->Server = BuildDB2ServerText("IBM DB2 ODBC DRIVER", "SAMPLE", "TCPIP", "db.example", "50000");
  }
  TSqliteDBObjectFactory Source;
  TDB2DBObjectFactory Dest;
};

// Only arguments with characters the shell would read, such as the blank in the path or the
// password's mark, are wrapped whole in single quotes, key included; the rest stay bare. The keys
// run source type and logon, destination type and logon, then session and logfile. BatchScript
// runs the line through exec, so sh is replaced by the program and the script's exit status is the
// program's.
TEST(DBBatchOptions, TheLineByteForByte) {
  Factories f;
  TDBBatchOptions options;
  options.ExecutablePath = "/opt/ferrovan/bin/ferrovan";
  options.SetSource(&f.Source);
  options.SetDest(&f.Dest);
  options.SessionFile = "/home/me/orders.uld";
  options.LogFile = "/home/me/orders.log";
  EXPECT_EQ(options.GetSourceDBType(), "Sqlite");
  EXPECT_EQ(options.GetDestDBType(), "DB2");
  EXPECT_EQ(options.BatchLine(),
            "/opt/ferrovan/bin/ferrovan source_db_type=Sqlite 'sqlite_database=/data/my files/chinook.db'"
            " dest_db_type=DB2 db2_username=db2inst1 'db2_password=Passw0rd!' db2_server=SAMPLE"
            " db2_protocol=TCPIP db2_hostname=db.example db2_port=50000"
            " session=/home/me/orders.uld logfile=/home/me/orders.log");
  EXPECT_EQ(options.BatchScript(), "#!/bin/sh\nexec " + options.BatchLine() + "\n");

  // Without logons: the program, the session and log keys.
  TDBBatchOptions bare;
  bare.ExecutablePath = "/x/ferrovan";
  bare.SessionFile = "s.uld";
  bare.LogFile = "s.log";
  EXPECT_EQ(bare.BatchLine(), "/x/ferrovan session=s.uld logfile=s.log");
  // The destination is not taken twice when both sides are the same factory.
  bare.SetSource(&f.Source);
  bare.SetDest(&f.Source);
  EXPECT_EQ(bare.GetDestDBType(), "");
}

// The password can stay out of the file; the run then takes it from the environment.
// Set before or after the logons are taken, the choice holds for both sides.
TEST(DBBatchOptions, PasswordLeftOutForTheEnvironment) {
  Factories f;
  const std::string withoutPassword =
      "/x/ferrovan source_db_type=Sqlite 'sqlite_database=/data/my files/chinook.db'"
      " dest_db_type=DB2 db2_username=db2inst1 db2_server=SAMPLE db2_protocol=TCPIP db2_hostname=db.example"
      " db2_port=50000 session=s.uld logfile=s.log";
  // The same expectation for both orders shows that the password is left out whenever the line is
  // built, whether the flag was set before or after the logons were taken.
  for (bool before : {true, false}) {
    TDBBatchOptions options;
    options.ExecutablePath = "/x/ferrovan";
    options.SessionFile = "s.uld";
    options.LogFile = "s.log";
    EXPECT_FALSE(options.GetPasswordFromEnvironment());
    if (before) options.SetPasswordFromEnvironment(true);
    options.SetSource(&f.Source);
    options.SetDest(&f.Dest);
    if (!before) options.SetPasswordFromEnvironment(true);
    EXPECT_EQ(options.BatchLine(), withoutPassword) << before;
    EXPECT_EQ(options.GetDestCmdLine().find("Passw0rd!"), std::string::npos);
    // Switching the flag off brings the quoted key back, so leaving it out only changes what is
    // written; the password is still held.
    options.SetPasswordFromEnvironment(false);
    EXPECT_NE(options.BatchLine().find(" 'db2_password=Passw0rd!' "), std::string::npos);
  }
}

// The generated file run by sh hands the program every value exactly as the user gave
// it, whatever sh or the program's own argument reader would otherwise make of it. The
// program here is a stand-in that prints its arguments, read back as main() reads them.
TEST(DBBatchOptions, ValuesSurviveTheShellAndTheArgumentReader) {
  // The printing script writes each argument followed by a NUL byte, so values holding newlines or
  // tabs can still be told apart. Its folder name has a blank, which the executable path must
  // survive too.
  TempDir dir;
  std::string bin = dir.Path() + "/my bin";
  ASSERT_TRUE(ForceDirectories(bin));
  std::string printer = bin + "/print args";
  WriteFileBytes(printer, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done\n");
  chmod(printer.c_str(), 0700);

  // Each value carries a different shell form: expansions, both quote kinds, backslashes, globs,
  // command separators, printf's percent, control characters, tilde, hash and bang, and a run of
  // alternating quotes.
  const std::string values[] = {
      "plain",
      "two  blanks",
      "dollar $HOME $(id) ${x}",
      "double \"quote\" and \"\"two\"\"",
      "single 'quote'",
      "back`tick`",
      "back\\slash \\\" \\'",
      "glob * ? [a]",
      "; rm -rf x & | > <",
      "percent %d %",
      "line\nbreak\ttab",
      "~tilde #hash !bang",
      "'\"'\"",
  };
  Factories f;
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    // Slashes become underscores so the value names a single folder level; the folder is never
    // created, since the printing program only echoes the names.
    std::string folder = dir.Path() + "/" + ReplaceAll(value, "/", "_");
    f.Source.Connection()->Database = folder + "/source.db";
    f.Dest.Connection()->Password = value;
    TDBBatchOptions options;
    options.ExecutablePath = printer;
    options.SetSource(&f.Source);
    options.SetDest(&f.Dest);
    options.SessionFile = folder + "/s.uld";
    options.LogFile = folder + "/s.log";
    options.BatchFile = dir.Path() + "/run.sh";
    options.CreateBatchFile();

    std::string out = dir.Path() + "/args";
    // Both the batch file and the output path are single-quoted here because the temporary
    // directory may itself hold characters sh would split on.
    std::string command = "sh '" + options.BatchFile + "' >'" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<std::string> arguments;
    std::string bytes = ReadFileBytes(out);
    // Each NUL ends one argument; printf writes one after every argument, so no text is left after
    // the last one.
    for (size_t at = 0, nul; (nul = bytes.find('\0', at)) != std::string::npos; at = nul + 1)
      arguments.push_back(UnquoteArgument(bytes.substr(at, nul - at)));
    // "$@" leaves out $0, so the executable path is not among the printed arguments.
    EXPECT_EQ(arguments, (std::vector<std::string>{"source_db_type=Sqlite", "sqlite_database=" + folder + "/source.db",
                                                   "dest_db_type=DB2", "db2_username=db2inst1", "db2_password=" + value,
                                                   "db2_server=SAMPLE", "db2_protocol=TCPIP", "db2_hostname=db.example",
                                                   "db2_port=50000", "session=" + folder + "/s.uld",
                                                   "logfile=" + folder + "/s.log"}));
  }
}

// Validate stops at the first missing entry, password first, then session, log and batch file, and
// puts that entry's message in ErrorMessage. Each case blanks only one entry, so the message shows
// which check ran.
TEST(DBBatchOptions, ValidateChecksLogonsThenFiles) {
  TempDir dir;
  Factories f;
  f.Source.Connection()->Database = dir.Path() + "/there.db";
  // The source database exists as an empty file before any case runs, so only the entries each
  // case blanks differ between runs.
  std::ofstream(f.Source.Connection()->Database) << "";
  struct Case {
    std::string session, log, batch, password, message;
  } cases[] = {
      {"s", "l", "b", "", "Please enter Password."},
      {"", "l", "b", "p", "Please enter sessoin file name."},
      {"s", "", "b", "p", "Please enter log file name."},
      {"s", "l", "", "p", "Please enter batch file name."},
      {"s", "l", "b", "p", ""},
  };
  for (const auto& c : cases) {
    f.Dest.Connection()->Password = c.password;
    TDBBatchOptions options;
    options.SetSource(&f.Source);
    options.SetDest(&f.Dest);
    options.SessionFile = c.session;
    options.LogFile = c.log;
    options.BatchFile = c.batch;
    // Validate returns true exactly when it leaves ErrorMessage empty, as the final case with
    // every entry set shows.
    EXPECT_EQ(options.Validate(), c.message.empty()) << c.message;
    EXPECT_EQ(options.ErrorMessage, c.message);
  }
}

// The batch file already exists with mode 0644 and longer content. After CreateBatchFile its bytes
// equal BatchScript and its mode is 0700, so an existing file is truncated and tightened rather
// than appended to.
TEST(DBBatchOptions, FileIsPrivateExecutableAndReadsBack) {
  TempDir dir;
  Factories f;
  TDBBatchOptions options;
  options.SetSource(&f.Source);
  options.SetDest(&f.Dest);
  options.SessionFile = dir.Path() + "/a b.uld";
  options.LogFile = dir.Path() + "/a b.log";
  options.BatchFile = dir.Path() + "/a b.bat";
  std::ofstream(options.BatchFile) << "old content that is longer than nothing";
  chmod(options.BatchFile.c_str(), 0644);
  options.CreateBatchFile();
  struct stat st {};
  ASSERT_EQ(stat(options.BatchFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::string bytes = ReadFileBytes(options.BatchFile);
  EXPECT_EQ(bytes, options.BatchScript());
  // ExecutablePath is left unset, so the line starts with the quoted path of the running
  // executable; rfind at position 0 is a starts-with test.
  EXPECT_EQ(options.BatchLine().rfind(ShellQuote(RunningExecutablePath()) + " ", 0), 0u);
}

// The crontab line: the schedule, then a command that cron and sh hand on intact. Run
// here as cron would (the escaped percent signs unescaped, the rest to sh), it starts
// the batch file and appends its console output to the output file.
TEST(CrontabLine, ScheduleQuotingAndWhatCronCannotCarry) {
  // TCronSchedule is given as hour, minute and a weekdays flag: {23, 45, true} becomes "45 23 * *
  // 1-5". Plain paths stay bare. A path with a quote is single-quoted with '\'' for the quote, and
  // a percent becomes \% because cron turns a bare percent into a line break.
  TempDir dir;
  struct Case {
    TCronSchedule schedule;
    std::string batchName, expected;
  } cases[] = {
      {{2, 0, false}, "orders.sh", "0 2 * * * D/orders.sh >>D/out.log 2>&1"},
      {{23, 45, true}, "it's my job.sh", "45 23 * * 1-5 'D/it'\\''s my job.sh' >>D/out.log 2>&1"},
      {{0, 5, false}, "100% $x.sh", "5 0 * * * 'D/100\\% $x.sh' >>D/out.log 2>&1"},
  };
  const std::string out = dir.Path() + "/out.log";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.batchName);
    std::string batch = dir.Path() + "/" + c.batchName;
    std::string line = CrontabLine(c.schedule, batch, out);
    EXPECT_EQ(line, ReplaceAll(c.expected, "D/", dir.Path() + "/"));

    WriteFileBytes(batch, "#!/bin/sh\necho ran \"$0\"\n");
    chmod(batch.c_str(), 0700);
    WriteFileBytes(out, "");
    size_t at = 0;
    // Five blanks separate the five schedule fields from the command, so the position after the
    // fifth blank is where sh's part starts.
    for (int field = 0; field < 5; ++field) at = line.find(' ', at) + 1;
    std::string command = ReplaceAll(line.substr(at), "\\%", "%");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFileBytes(out), "ran " + batch + "\n");
  }
  // A newline in the batch path, or a backslash-percent already in the output path, cannot be
  // written into a crontab line, and CrontabLine answers with an empty string.
  EXPECT_EQ(CrontabLine({}, dir.Path() + "/line\nbreak.sh", out), "");
  EXPECT_EQ(CrontabLine({}, dir.Path() + "/a.sh", dir.Path() + "/back\\%.log"), "");
  // The output name swaps a ".log" ending for ".cron.log", or appends ".cron.log" when the name
  // has no extension.
  EXPECT_EQ(CronOutputFile("/data/orders.log"), "/data/orders.cron.log");
  EXPECT_EQ(CronOutputFile("/data/orders"), "/data/orders.cron.log");
}

// A blank name is refused with a message. A bare name goes into a subfolder of XDG_DOCUMENTS_DIR
// with blanks turned to underscores and the extension added; the subfolder is created but the file
// is not. An existing file is returned as given and left byte for byte, and a path without an
// extension gets one.
TEST(SessionFileName, SaveDialogRules) {
  TempDir dir;
  std::string docs = dir.Path() + "/Documents";
  setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
  std::string name, message;
  EXPECT_FALSE(ResolveSessionFileName("   ", "uld", name, message));
  EXPECT_EQ(message, "Please choose/enter Sessoin file.");

  ASSERT_TRUE(ResolveSessionFileName("my orders", "uld", name, message)) << message;
  EXPECT_EQ(name, docs + "/Ferrovan/my_orders.uld");
  EXPECT_TRUE(DirectoryExists(docs + "/Ferrovan"));
  EXPECT_FALSE(FileExists(name));  // the test leaves nothing behind

  std::string existing = dir.Path() + "/kept.ulq";
  std::ofstream(existing) << "[Load]\r\nSql=select 1\r\n";
  ASSERT_TRUE(ResolveSessionFileName(existing, "ulq", name, message));
  EXPECT_EQ(name, existing);
  EXPECT_EQ(ReadFileBytes(existing), "[Load]\r\nSql=select 1\r\n");

  ASSERT_TRUE(ResolveSessionFileName(dir.Path() + "/x", "ula", name, message));
  EXPECT_EQ(name, dir.Path() + "/x.ula");

  std::string bad = dir.Path() + "/no such folder/s.uld";
  EXPECT_FALSE(ResolveSessionFileName(bad, "uld", name, message));
  // A folder that cannot be written gives a message holding the full path and the system's error
  // text.
  EXPECT_EQ(message,
            "Can not create Session file \"" + bad + "\": No such file or directory, please select another file.");
  // The variable is cleared so later tests in the same process do not pick up this documents
  // folder.
  unsetenv("XDG_DOCUMENTS_DIR");
}

// Empty names are dropped on writing, each kept name ends with CR LF, and reading returns the
// names in their order.
TEST(WorkspaceFile, OneNamePerLine) {
  TempDir dir;
  std::string ws = dir.Path() + "/w.fws";
  WriteWorkspaceFile(ws, {"/a.uld", "", "/b c.ula"});
  EXPECT_EQ(ReadFileBytes(ws), "/a.uld\r\n/b c.ula\r\n");
  EXPECT_EQ(ReadWorkspaceFile(ws), (std::vector<std::string>{"/a.uld", "/b c.ula"}));
}

}  // namespace
