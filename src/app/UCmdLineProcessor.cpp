/*
 * Drives an unattended run from key=value parameters. Execute stores the parameters, opens the log
 * named by logfile, installs stop-signal handling and calls Process. Process checks the keys and
 * switches, logs on to the source and the destination, and runs the first action given: a
 * workspace, a session or a SQL file. Report sends each message both to the Console callback and
 * to the logger, while ReportOutcome folds every result into ExitCode, which only gets worse. A
 * session goes through TConvertSessionCmdHandler, which builds the session, outputer and executor
 * from the factory, applies the command-line overrides and hooks signal checks into the converter.
 */
#include "app/UCmdLineProcessor.h"

#include <iostream>
#include <utility>

#include "app/ULogger.h"
#include "app/USessionExecutorFactory.h"
#include "app/USignalStop.h"
#include "base/UExceptions.h"
#include "base/UPaths.h"
#include "base/UTextFile.h"
#include "dialect/UDBLogon.h"
#include "dialect/UDBObjectFactory.h"
#include "dialect/USqlExecutor.h"
#include "engine/UOutputer.h"
#include "engine/USqlWriter.h"
#include "session/UConvertSession.h"
#include "session/USessionExecutor.h"
#include "session/USessionValues.h"

// The key names, defaults and exit codes listed here are the ones KnownKeys and Process act on, so
// a change to either must be matched in this text.
std::string CommandLineUsage() {
  return "Usage: ferrovan key=value ...\n"
         "\n"
         "Copies data from a SQLite file into DB2, unattended. Keys (any case; the first\n"
         "occurrence counts; quote values with blanks):\n"
         "  logfile=FILE            log of the run; without it nothing is logged\n"
         "  workspace=FILE          run every session file listed in FILE, one per line\n"
         "  session=FILE            run one session file (.uld table, .ulq query, .ula all tables)\n"
         "  source_sql=FILE         run a SQL file as a script against the SQLite source\n"
         "  dest_sql=FILE           run a SQL file as a script against the DB2 destination\n"
         "  sql=FILE                run a SQL file against the source\n"
         "  sqlite_database=FILE    the SQLite file (fallback key: database)\n"
         "  db2_username=NAME       DB2 user (fallback: username)\n"
         "  db2_password=TEXT       DB2 password (fallback: password)\n"
         "  db2_server=NAME         DB2 database name or alias (fallback: server)\n"
         "  db2_protocol=TCPIP|Standard  default Standard (fallback: protocol)\n"
         "  db2_hostname=HOST       with TCPIP (fallback: hostname)\n"
         "  db2_port=PORT           with TCPIP (fallback: port)\n"
         "  verify=1|0              after each item of a session, check the destination's row\n"
         "                          count against the rows converted (Append: the rows added,\n"
         "                          Replace: the rows held, Update: the rows the database\n"
         "                          reports updated); a mismatch fails the item. Without the\n"
         "                          key, each session file's Verify setting counts\n"
         "  check=1                 a dry run of the session: every row is read and checked\n"
         "                          against the destination's types, lengths, null rules and\n"
         "                          primary key, and nothing is written; the rows that would\n"
         "                          fail are logged as in a run. Exit 0 when all would go in,\n"
         "                          4 when some would not\n"
         "  rejectfile=FILE         keep every rejected row in the SQLite file FILE, one table\n"
         "                          per item (<source>_rejected_<n>, n new for each run): the\n"
         "                          source's columns as read, then ferrovan_row and\n"
         "                          ferrovan_error. Overrides the session file's RejectFile\n"
         "  sqlfile=FILE            write the session's statements (CREATE TABLE for tables\n"
         "                          To Be Created, the delete of Replace, one insert or\n"
         "                          update per row) into the SQL script FILE instead of\n"
         "                          running them; DB2 is only read. Run it with dest_sql=\n"
         "  sqlfile_unicode=1       the script in UTF-16 LE instead of UTF-8\n"
         "Only the first of workspace, session, source_sql, dest_sql, sql runs. Logon keys\n"
         "alone only log on. Any other key (source_db_type and dest_db_type of batch files\n"
         "aside) is named on standard error and ignored; with no action key, the run then\n"
         "ends with 3.\n"
         "\n"
         "Every failure, and every warning (settings or folders that cannot be kept, what a\n"
         "session file holds that nothing reads), is printed to standard error as one line,\n"
         "with or without a log file, with the same text the log gets.\n"
         "\n"
         "SIGTERM, SIGINT or SIGHUP stops a run between rows: the rows not yet committed are\n"
         "committed, the log and standard error say how many rows reached the table (and\n"
         "that a Replace emptied it first), nothing further starts, and the run ends with 5.\n"
         "A second signal, or a run still going FERROVAN_STOP_GRACE seconds after the first\n"
         "(a statement blocked on the server), ends it at once with the rows committed so\n"
         "far in the log and on standard error, also exit 5.\n"
         "\n"
         "Environment:\n"
         "  FERROVAN_DB2_PASSWORD   the DB2 password when neither db2_password nor password\n"
         "                          is given: it stays out of the process list\n"
         "  FERROVAN_STOP_GRACE     seconds a stop signal leaves the run to settle (1-3600,\n"
         "                          default 10)\n"
         "\n"
         "  --help, -h              this text\n"
         "  --version               the version\n"
         "\n"
         "Exit codes:\n"
         "  0  everything asked was done and no row failed\n"
         "  1  an unexpected error ended the run (a log file that cannot be written, say)\n"
         "  2  the run could not start: bad command line, a logon failed, or no DB2 ODBC\n"
         "     driver is registered\n"
         "  3  the run finished with failures: a missing, unreadable or invalid session or\n"
         "     workspace file, a reject file or script that could not be written, a failed\n"
         "     SQL statement, a failed item, the error limit exceeded, a failed row count\n"
         "     check, no action run because of an unknown key\n"
         "  4  the run finished, but some rows were rejected within the tolerated errors\n"
         "  5  a signal (SIGTERM, SIGINT, SIGHUP) stopped the run before it was done; it\n"
         "     wins over 3 and 4\n";
}

// Each run of CR and LF characters becomes one blank, and breaks at the start or end are dropped:
// "a\r\n\nb\n" gives "a b", and "\nx" gives "x".
std::string ConsoleLineText(const std::string& text) {
  std::string line;
  bool lineBreak = false;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      lineBreak = true;
      continue;
    }
    // A blank goes in only when text follows the break and something came before it, so no leading
    // or trailing blank appears.
    if (lineBreak && !line.empty()) line += ' ';
    lineBreak = false;
    line += c;
  }
  return line;
}

void WriteConsoleLine(const std::string& text) {
  // One write for the line, so that the account a signal handler writes cannot land in
  // the middle of it; a closed standard error only fails the stream, and the log still
  // gets every line.
  const std::string line = "ferrovan: " + text + "\n";
  std::cerr.write(line.data(), static_cast<std::streamsize>(line.size()));
  std::cerr.flush();
}

// An empty-named logger stands until Execute reads the logfile key, so Logger is never null and
// Report works from construction on.
TCmdLineProcessor::TCmdLineProcessor() : Logger(std::make_unique<TFileLogger>("")) {}

TCmdLineProcessor::~TCmdLineProcessor() = default;

// Params is appended to, not replaced, and ParamValue takes the first occurrence, so a second
// Execute on the same object would still see the first call's values. Returns false only for empty
// parameters here; otherwise it returns what Process answers.
bool TCmdLineProcessor::Execute(const TStringList& params) {
  if (params.Empty()) return false;
  Params.AddStrings(params);
  LogFileName = ParamValue("logfile");
  // Replaced only once the logfile key is known; the warnings collected before then are replayed
  // into the new logger just below.
  Logger = std::make_unique<TFileLogger>(LogFileName);
  // Only a run of the command line: the window has its own Stop. The handlers of an
  // earlier run go first, or the new ones would take them for the process's own.
  SignalStop.reset();
  SignalStop = std::make_unique<TSignalStop>(LogFileName, TSignalStop::GraceFromEnvironment());
  // std::exchange empties PendingWarnings as it hands them over, so each pending warning is
  // reported once, even if Execute runs again.
  for (const auto& warning : std::exchange(PendingWarnings, {})) Report(warning);
  bool result = Process();
  // A signal that came after Process finished, with nothing marked as cut short, is only logged;
  // ExitCode is left as it is.
  if (int signal = TSignalStop::Received(); signal != 0 && !SignalStopped)
    Logger->Log(std::string("Signal ") + TSignalStop::Name(signal) +
                " came when the work was done: nothing was cut short.");
  return result;
}

// Called before each workspace, session and SQL file starts. Once any signal has come, every later
// call also returns true, so in a workspace each remaining session is reported on its own line.
bool TCmdLineProcessor::SkippedForSignal(const std::string& what) {
  int signal = TSignalStop::Received();
  if (signal == 0) return false;
  Report(std::string("Stopped by signal ") + TSignalStop::Name(signal) + ": " + what + " was not started.");
  NoteSignalStop();
  return true;
}

// Besides worsening ExitCode to ecStopped, the flag keeps Execute from logging its late-signal
// note.
void TCmdLineProcessor::NoteSignalStop() {
  SignalStopped = true;
  ReportOutcome(ecStopped);
}

// With Console unset, the text still reaches the log. ConsoleLineText flattens multi-line
// messages, such as exception texts, into one console line.
void TCmdLineProcessor::Report(const std::string& text, const std::string& context) {
  if (Console) Console(ConsoleLineText(context.empty() ? text : context + ": " + text));
  Logger->Log(text);
}

namespace {

// Every key the command line knows: the actions, the log, the logons with their
// short fallbacks, and the database kinds that batch files carry (written, not read).
const char* const KnownKeys[] = {
    "logfile",         "workspace", "session",        "source_sql",   "dest_sql",     "sql",
    "sqlite_database", "database",  "db2_username",   "username",     "db2_password", "password",
    "db2_server",      "server",    "db2_protocol",   "protocol",     "db2_hostname", "hostname",
    "db2_port",        "port",      "source_db_type", "dest_db_type", "verify",       "check",
    "rejectfile",      "sqlfile",   "sqlfile_unicode"};

// SameText makes key names match in any letter case, as the usage text promises; the name is
// compared as passed in, with nothing trimmed here.
bool IsKnownKey(const std::string& name) {
  for (const char* key : KnownKeys)
    if (SameText(name, key)) return true;
  return false;
}

}  // namespace

// Every parameter is checked, and each offender is both reported at once and returned, so Process
// can name them again if no action runs. For example, "sesion=a.uld" yields "\"sesion\"", while a
// bare word in third place yields "parameter 3", so its text reaches neither the log nor the
// console.
std::vector<std::string> TDBConvertCmdLineProcessor::CheckKeys() {
  std::vector<std::string> unknown;
  for (int i = 0; i < Params.Count(); ++i) {
    const std::string& param = Params[i];
    auto eq = param.find('=');
    if (eq == std::string::npos) {
      // Only a key name is shown: any other word may be part of a password.
      std::string name = Trim(param);
      // A bare known key such as "session" alone is named in full, since a key name reveals
      // nothing private.
      if (IsKnownKey(name)) {
        unknown.push_back("\"" + name + "\"");
        Report("The key \"" + name + "\" has no \"=\" and no value, ignored.");
      } else {
        unknown.push_back("parameter " + std::to_string(i + 1));
        Report("Parameter " + std::to_string(i + 1) + " is not of the form key=value, ignored.");
      }
    } else if (std::string name = param.substr(0, eq); !IsKnownKey(name)) {
      unknown.push_back("\"" + name + "\"");
      Report("Unknown key \"" + name + "\" on the command line, ignored.");
    }
  }
  return unknown;
}

// The order matters. All switches are checked before any logon, so a bad value costs no
// connection. The script is started only after the logons succeed and before the action runs.
// Returns false only when a logon fails; every other outcome, failures included, returns true with
// ExitCode set.
bool TDBConvertCmdLineProcessor::Process() {
  std::vector<std::string> unknown = CheckKeys();
  // ParamValue trims, so "verify=" and "verify= " both count as not given, and Verify stays -1,
  // which leaves each session file's own setting in force.
  if (std::string verify = ParamValue("verify"); !verify.empty()) {
    bool on = false;
    if (!TryStrToBool(verify, on)) {
      Report("The value of verify must be 1 or 0, not \"" + verify + "\".");
      // Nothing runs, and no front end opens on a command line that asked for a run.
      ReportOutcome(ecNotStarted);
      return true;
    }
    Verify = on ? 1 : 0;
  }
  // Both switches share one parser. An empty value leaves on false, so each defaults to off.
  for (const char* key : {"check", "sqlfile_unicode"}) {
    std::string value = ParamValue(key);
    bool on = false;
    if (!value.empty() && !TryStrToBool(value, on)) {
      Report(std::string("The value of ") + key + " must be 1 or 0, not \"" + value + "\".");
      ReportOutcome(ecNotStarted);
      return true;
    }
    (std::string(key) == "check" ? CheckOnly : ScriptUnicode) = on;
  }
  RejectFile = ParamValue("rejectfile");
  ScriptFile = ParamValue("sqlfile");
  // Checked before Logon, so this conflict costs no connection either.
  if (CheckOnly && !ScriptFile.empty()) {
    Report("check=1 and sqlfile= cannot be used together: a check writes nothing, a script is written.");
    ReportOutcome(ecNotStarted);
    return true;
  }
  // The only path on which Process answers false.
  if (!Logon()) {
    ReportOutcome(ecNotStarted);
    return false;
  }
  // The script is opened only for workspace and session runs. With sqlfile and a SQL-file action,
  // or with no action at all, it is not started here.
  if (!ScriptFile.empty() && (!ParamValue("workspace").empty() || !ParamValue("session").empty())) {
    // One script for everything the run writes: every session of a workspace adds to it.
    try {
      TSqlWriter::StartScript(ScriptFile, ScriptUnicode);
    } catch (const std::exception& e) {
      Report(e.what());
      ReportOutcome(ecFailed);
      return true;
    }
  }
  // Each branch assigns its member inside the condition, so the members of later branches stay
  // empty. The sql key gets target "check", which ExecuteSqlFile resolves to the source when one
  // is set and to the destination otherwise.
  if (WorkspaceFile = ParamValue("workspace"); !WorkspaceFile.empty()) {
    RunWorkspace();
  } else if (SessionFile = ParamValue("session"); !SessionFile.empty()) {
    RunSession();
  } else if (SqlFile = ParamValue("source_sql"); !SqlFile.empty()) {
    SqlTarget = "source";
    ExecuteSqlFile();
  } else if (SqlFile = ParamValue("dest_sql"); !SqlFile.empty()) {
    SqlTarget = "dest";
    ExecuteSqlFile();
  } else if (SqlFile = ParamValue("sql"); !SqlFile.empty()) {
    SqlTarget = "check";
    ExecuteSqlFile();
  } else if (!unknown.empty()) {
    // Logon keys alone are a logon test; with a key nobody knows, the user meant an
    // action (a misspelt "session", say) and must hear that none ran.
    std::string names;
    // Joins the names with commas. For example, {"\"sesion\"", "parameter 2"} gives "\"sesion\",
    // parameter 2", followed by " were".
    for (const auto& n : unknown) names += (names.empty() ? "" : ", ") + n;
    Report("No action ran: no workspace, session, source_sql, dest_sql or sql key was given, and " + names +
           (unknown.size() == 1 ? " was" : " were") + " ignored as unknown.");
    ReportOutcome(ecFailed);
  }
  return true;
}

// The source logs on first, and its failure stops before the destination is tried. When both
// pointers name the same factory, it logs on once. With neither factory set, result stays false
// and the run counts as not started. An exception from either logon is reported here and turns
// into false.
bool TDBConvertCmdLineProcessor::Logon() {
  bool result = false;
  try {
    if (SourceDBObjectFactory) {
      result = SourceDBObjectFactory->Logon()->LogonByParams(Params);
      if (!result) return false;
    }
    if (DestDBObjectFactory && DestDBObjectFactory != SourceDBObjectFactory)
      result = DestDBObjectFactory->Logon()->LogonByParams(Params);
  } catch (const std::exception& e) {
    Report(ExceptionMessage(e));
    result = false;
  }
  return result;
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
  if (SkippedForSignal("the workspace " + WorkspaceFile)) return;
  if (!FileExists(WorkspaceFile)) {
    Report("workspace file: " + WorkspaceFile + " not exists.");
    ReportOutcome(ecFailed);
    return;
  }
  // The workspace name goes into the log before any of its sessions run.
  Logger->Log(WorkspaceFile);
  TStringList lines;
  try {
    lines.SetText(ReadTextFile(WorkspaceFile));
  } catch (const std::exception& e) {
    Report("workspace file: " + WorkspaceFile + " cannot be read: " + ExceptionMessage(e));
    ReportOutcome(ecFailed);
    return;
  }
  // Each line as it stands becomes SessionFile and goes through RunSession, which repeats the
  // signal check, so a stop skips each remaining line with its own report. After the loop,
  // SessionFile holds the last line.
  for (int i = 0; i < lines.Count(); ++i) {
    SessionFile = lines[i];  // as read: an empty line is reported, not skipped
    RunSession();
  }
}

// The checks run in order: signal, existence, then extension. Each failure adds ecFailed and
// returns, so in a workspace the next line still runs.
void TDBConvertCmdLineProcessor::RunSession() {
  if (SkippedForSignal("the session " + SessionFile)) return;
  if (!FileExists(SessionFile)) {
    Report("session file: " + SessionFile + " not exists.");
    ReportOutcome(ecFailed);
    return;
  }
  Logger->Log(SessionFile);
  // The factory's IsSessionFile judges by the extension alone, in lower case.
  if (!ExecutorFactory->IsSessionFile(SessionFile)) {
    Report("invalid session file.", SessionFile);
    ReportOutcome(ecFailed);
    return;
  }
  // A fresh handler for each session carries the run's overrides; a Verify of -1 and an empty
  // RejectFile leave the session file's settings in force.
  TConvertSessionCmdHandler handler(ExecutorFactory);
  handler.Verify = Verify;
  handler.CheckOnly = CheckOnly;
  handler.RejectFile = RejectFile;
  handler.ScriptFile = ScriptFile;
  handler.ScriptUnicode = ScriptUnicode;
  // The outputer logs the run's failures itself; the console gets them here.
  handler.OnFailure = [this](const std::string& text) {
    if (Console) Console(ConsoleLineText(SessionFile + ": " + text));
  };
  handler.OnWarning = [this](const std::string& text) { Report(text, SessionFile); };
  try {
    // The handler's result is folded into ExitCode first, and a signal stop is noted after it, so
    // ecStopped is recorded as well.
    ReportOutcome(handler.Execute(SessionFile, LogFileName));
    if (handler.StoppedBySignal) NoteSignalStop();
  } catch (const ESessionFileError& e) {
    // A file that cannot be read, a value that does not parse, or nothing to run ends
    // this session before anything is read or written; the next session of a
    // workspace still runs. The message names the file.
    if (Console) Console(ConsoleLineText(e.Detail.empty() ? e.Message : e.Message + " " + e.Detail));
    // The log gets Message and Detail as two lines, while the console gets them joined on one.
    Logger->Log(e.Message);
    if (!e.Detail.empty()) Logger->Log(e.Detail);
    ReportOutcome(ecFailed);
  }
}

// The factory is picked before the signal check. A null factory, such as dest_sql with no
// destination set, is reported as a failure of the run.
void TDBConvertCmdLineProcessor::ExecuteSqlFile() {
  TDBObjectFactory* factory = nullptr;
  if (SqlTarget == "source")
    factory = SourceDBObjectFactory;
  else if (SqlTarget == "dest")
    factory = DestDBObjectFactory;
  else
    factory = SourceDBObjectFactory ? SourceDBObjectFactory : DestDBObjectFactory;
  if (SkippedForSignal("the SQL file " + SqlFile)) return;
  if (!factory) {
    Report("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    ReportOutcome(ecFailed);
    return;
  }
  // The account published below stays in place after the file has run, since nothing in this
  // method publishes another. Its empty context leaves the handler's console line without a file
  // name in front.
  Logger->Log("start execute sql.");
  // A script is not stopped between its statements: should the process have to end
  // while it runs, this is all that can be said.
  TSignalStop::Publish("", "the SQL file " + SqlFile +
                               " was running: what its statements did stands as far as the database had committed it");
  {
    // The executor lives in its own block, so it is destroyed before "end execute sql." is logged.
    TUniSqlExecutor executor;
    executor.SetConnection(factory->Connection());
    try {
      // The whole file is read, written to the log, then passed to the executor in one Execute
      // call. A failure to read it and a failed statement both land in the same catch as ecFailed.
      std::string text = ReadTextFile(SqlFile);
      Logger->Log(text);
      executor.Execute(text);
    } catch (const std::exception& e) {
      Report("exception: " + ExceptionMessage(e));
      ReportOutcome(ecFailed);
    }
  }
  Logger->Log("end execute sql.");
}

// The steps run in order. The session is loaded with file warnings routed to OnWarning, the
// overrides are applied to its ConvertOptions, then the outputer and executor are created and
// wired, and the run starts. OnFileWarning is cleared on every way out of the load, so the factory
// never keeps a callback that captures this handler.
int TConvertSessionCmdHandler::Execute(const std::string& sessionFile, const std::string& logFile) {
  std::unique_ptr<TConvertSession> session;
  ExecutorFactory->OnFileWarning = OnWarning;
  try {
    session = ExecutorFactory->CreateSession(sessionFile);
    session->CheckRunnable();
  } catch (const ESessionFileError&) {
    ExecutorFactory->OnFileWarning = nullptr;
    throw;
  } catch (const std::exception& e) {
    // Whatever keeps the file from being read is this session's failure alone.
    ExecutorFactory->OnFileWarning = nullptr;
    throw ESessionFileError("Cannot read session file \"" + sessionFile + "\": " + ExceptionMessage(e));
  }
  ExecutorFactory->OnFileWarning = nullptr;
  // Verify -1 keeps the file's value. CheckOnly, SqlFile and SqlFileUnicode are written every
  // time, so the command line's off or empty value replaces the file's.
  if (Verify >= 0) session->ConvertOptions->Verify = Verify == 1;
  session->ConvertOptions->CheckOnly = CheckOnly;
  if (!RejectFile.empty()) session->ConvertOptions->RejectFile = RejectFile;
  session->ConvertOptions->SqlFile = ScriptFile;
  session->ConvertOptions->SqlFileUnicode = ScriptUnicode;
  // Without OnWarning, the recent list's warnings are not taken here.
  if (OnWarning && session->MruList)
    for (const auto& warning : session->MruList->TakeWarnings()) OnWarning(warning);
  auto outputer = ExecutorFactory->CreateOutputer(sessionFile, logFile);
  outputer->OnFailure = OnFailure;
  auto executor = ExecutorFactory->CreateExecutor(sessionFile);
  executor->SetSession(session.get());
  executor->SetOutputer(outputer.get());
  StoppedBySignal = false;
  // Asks the executor to stop only once per session: the first call that sees a signal sets the
  // flag, and later calls do nothing. It runs before each item and, for a convert executor, on
  // each ProcessEvents call.
  auto stopOnSignal = [this, &executor] {
    if (StoppedBySignal || TSignalStop::Received() == 0) return;
    StoppedBySignal = true;
    executor->StopFor(std::string("Stopped by signal ") + TSignalStop::Name(TSignalStop::Received()));
  };
  executor->BeforeItem = stopOnSignal;
  // Lives as long as the run: the converter's hooks below read and write it.
  int64_t publishedRows = -1;
  // Only a TConvertSessionExecutor exposes its converter; any other executor gets only the check
  // between items.
  if (auto* convert = dynamic_cast<TConvertSessionExecutor*>(executor.get())) {
    // Kept current for a process that must end before the run settles: at each stage
    // of an item's writer and at each commit.
    TDataConverter* converter = &convert->Converter();
    // Records the committed count and republishes the converter's account, when it has one, under
    // the session file name, so the signal handler can tell how far the writing got.
    auto publish = [converter, &publishedRows, &sessionFile] {
      publishedRows = converter->CommittedRows();
      if (std::string account = converter->WriteAccount(); !account.empty()) TSignalStop::Publish(sessionFile, account);
    };
    converter->OnWriteStage = publish;
    // Publish runs only when CommittedRows has changed since the last publish. For example, with
    // 500 rows committed and published, later calls do no more than compare until the next commit.
    converter->ProcessEvents = [converter, publish, &publishedRows, &stopOnSignal] {
      stopOnSignal();
      if (converter->CommittedRows() != publishedRows) publish();
    };
  }
  executor->Execute();
  int code = executor->ResultCode;
  // The executor goes first, since it holds raw pointers to the outputer and the session, and its
  // converter's hooks refer to publishedRows and stopOnSignal, which end with this call.
  executor.reset();
  outputer.reset();
  session.reset();
  return code;
}
