/*
 * The application object and its start-up: one object per process, held in a file-local slot that
 * the constructor takes and the destructor frees, with free functions that forward to it only
 * while it exists. Run lets the command line try first (TDBApp builds a processor and an executor
 * factory over the factories TDBConvertApp made in Initialize), and opens the front end only when
 * that did not finish the run and a display exists. Errors go to the exception log file and, in
 * GUI mode, to the memory log, and are shown only while one is pending. TDBConvertApp deletes
 * itself at the end of Run, so it must live on the heap and not be touched after Run returns.
 */
#include "app/UApp.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <utility>

#include "app/UCmdLineProcessor.h"
#include "app/UConvertSettings.h"
#include "app/ULogger.h"
#include "app/USessionExecutorFactory.h"
#include "app/UUserSettings.h"
#include "base/UPaths.h"
#include "dac/UDataAccess.h"
#include "dialect/UDBObjectFactory.h"
#include "engine/UConvertObjectFactory.h"
#include "session/USessionManager.h"

namespace {

// The one process-wide application slot.
TApp* InstanceSlot = nullptr;

// Ranks outcomes by how much they matter, not by their number: ecRowsRejected (4) ranks 1 and
// ecFailed (3) ranks 2, so a failure wins over rejected rows. ecException and any unknown code
// fall to the default and rank highest.
int Severity(int code) {
  switch (code) {
    case ecSuccess: return 0;
    case ecRowsRejected: return 1;
    case ecFailed: return 2;
    // Above a failure: whatever else the log tells, the run is not complete, and whoever
    // reads the code must not take it for a run that ended on its own.
    case ecStopped: return 3;
    case ecNotStarted: return 4;
    default: return 5;
  }
}

}  // namespace

// On equal rank the first argument is kept; WorseExitCode(ecFailed, ecRowsRejected) returns
// ecFailed.
int WorseExitCode(int a, int b) { return Severity(b) > Severity(a) ? b : a; }

std::string ExecutableAppName() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the name is built from the returned length n; a failed
  // call (n of -1) falls back to the fixed name.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  std::string name = n > 0 ? ExtractFileName(std::string(buffer, static_cast<size_t>(n))) : "ferrovan";
  auto pos = name.find(".exe");
  // Erases the first ".exe" wherever it stands in the name, not only at its end.
  if (pos != std::string::npos) name.erase(pos, 4);
  return name;
}

TApp::TApp() : UserSettings(UserSettingsStore()) {
  // The throw comes before the slot is written, and a throwing constructor runs no destructor, so
  // the first object keeps the slot.
  if (InstanceSlot) throw EAbort();
  InstanceSlot = this;
}

TApp::~TApp() {
  if (InstanceSlot == this) InstanceSlot = nullptr;
}

void TApp::InitializeApp() {
  AppName = ExecutableAppName();
  // A service account's home may not be writable: the job still runs, without an
  // exception log.
  std::string exceptionLog;
  try {
    exceptionLog = GetAppDataDir(AppName) + "exception.log";
  } catch (const std::exception& e) {
    StartupWarnings.push_back(ExceptionMessage(e) + ": no exception log is kept.");
  }
  // The logger is created even when the folder lookup failed, then with an empty path.
  ExceptionLogger = std::make_unique<TFileLogger>(exceptionLog);
  AppSettings = std::make_unique<TAppSettings>();
  // Moved out and then cleared so each warning is reported once, by Run or by the command-line
  // processor.
  for (auto& w : AppSettings->Warnings) StartupWarnings.push_back(std::move(w));
  AppSettings->Warnings.clear();
  MemoryLogger = std::make_unique<TMemoryLogger>();
}

TApp& TApp::GetInstance() {
  if (!InstanceSlot) throw Exception("TApp not create.");
  return *InstanceSlot;
}

bool TApp::HasInstance() { return InstanceSlot != nullptr; }

bool TApp::CanRunGUI() const {
  if (!FrontEnd.RunInteractive) return false;
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  // A variable that is set but empty counts as absent.
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

int TApp::Run() {
  // True means the command line did the run; ExitCode holds what the processor set.
  if (ProcessCommandLine()) return ExitCode;
  // A run with parameters has reported them; without, nobody has yet.
  for (const auto& warning : std::exchange(StartupWarnings, {})) WriteConsoleLine(ConsoleLineText(warning));
  if (!CanRunGUI()) {
    // Without a front end to fall back on (a build without one, or no display as
    // under cron) the run ends here instead of waiting for a window nobody sees.
    if (Parameters.Empty()) std::cerr << CommandLineUsage();
    return ecNotStarted;
  }
  // From here the user sees what happens; the outcome is the front end's.
  ExitCode = ecSuccess;
  GUIMode = true;
  // LogToMemory writes only in GUI mode, which is why GUIMode is set just before.
  LogToMemory("Start " + AppName);
  RunGUI();
  return ExitCode;
}

std::string TApp::GetVersionInfo() {
  utsname u{};
  if (uname(&u) != 0) return "Linux";
  return std::string(u.sysname) + " " + u.release + " " + u.version + " " + u.machine;
}

void TApp::LogError(const std::string& text) {
  if (ExceptionLogger) ExceptionLogger->Log(text);
  LogToMemory(text);
  // Marks an error as waiting to be shown; AppShowError shows only while this is set.
  ErrorPending = true;
}

void TApp::ShowError(const std::string& text) {
  // Outside GUI mode the pending flag stays set.
  if (!GUIMode) return;
  if (FrontEnd.ShowErrorReport) FrontEnd.ShowErrorReport(text);
  // Cleared even when no error report is installed, so the same error is not offered again.
  ErrorPending = false;
}

void TApp::LogToMemory(const std::string& text) {
  if (GUIMode && MemoryLogger) MemoryLogger->Log(text);
}

void TApp::HandleException(const std::exception& e) {
  std::string message = ExceptionMessage(e);
  LogError(message);
  auto* own = dynamic_cast<const Exception*>(&e);
  // A second log entry: the stack trace of an own Exception, or an empty text for any other
  // exception.
  LogError(own ? own->StackTrace : std::string());
  ShowError(message);
}

void TApp::AppLogError(const std::string& text) {
  if (GUIMode) LogError(text);
}

void TApp::AppShowError(const std::string& text) {
  if (GUIMode && ErrorPending) ShowError(text);
}

void AppLogError(const std::string& text) {
  if (TApp::HasInstance()) TApp::GetInstance().AppLogError(text);
}

bool AppGUIMode() { return TApp::HasInstance() && TApp::GetInstance().AppGUIMode(); }

void AppShowError(const std::string& text) {
  if (TApp::HasInstance()) TApp::GetInstance().AppShowError(text);
}

// ---------------------------------------------------------------------------

bool TDBApp::ProcessCommandLine() {
  auto processor = CreateCmdLineProcessor();
  auto factory = CreateSessionExecutorFactory();
  processor->SetExecutorFactory(factory.get());
  // Only a run with parameters hands the warnings over; without, Run prints them itself.
  if (!Parameters.Empty()) processor->PendingWarnings = std::exchange(StartupWarnings, {});
  bool result = false;
  try {
    result = processor->Execute(Parameters);
  } catch (const std::exception& e) {
    // The process entry puts the message on the console; the log gets it as well,
    // unless the log itself is what failed.
    try {
      // A failure of the log itself is swallowed here so that the original exception is the one
      // rethrown.
      processor->Logger->Log(ExceptionMessage(e));
    } catch (const std::exception&) {
    }
    throw;
  }
  ExitCode = processor->ExitCode;
  // After this report Run goes on, finds no front end and returns ecNotStarted without the usage
  // text, since parameters were given.
  if (!result && !Parameters.Empty() && !CanRunGUI())
    processor->Report("Logon failed and no front end can open: the run ends.");
  factory.reset();
  processor.reset();
  return result;
}

// ---------------------------------------------------------------------------

void TDBConvertApp::Initialize() {
  FSourceDBObjectFactory = CreateSourceDBObjectFactory();
  FDestDBObjectFactory = CreateDestDBObjectFactory();
  FSourceConvertObjectFactory = CreateSourceConvertObjectFactory();
  FDestConvertObjectFactory = CreateDestConvertObjectFactory();
  // Each convert factory reads through its own side's connection; a side with either factory
  // missing is skipped.
  if (FSourceDBObjectFactory && FSourceConvertObjectFactory)
    FSourceConvertObjectFactory->SetConnection(FSourceDBObjectFactory->Connection());
  if (FDestDBObjectFactory && FDestConvertObjectFactory)
    FDestConvertObjectFactory->SetConnection(FDestDBObjectFactory->Connection());
  for (TConvertObjectFactory* factory : {FSourceConvertObjectFactory.get(), FDestConvertObjectFactory.get()})
    if (factory) factory->SetFetchRows(TConvertSettings::FetchRows());
  FBatchFileCreator =
      std::make_unique<TConvertBatchFileCreator>(FSourceDBObjectFactory.get(), FDestDBObjectFactory.get());
  FSessionManager = std::make_unique<TSessionManager>(FBatchFileCreator.get());
  CreateSettings();
  // Last, after the factories and settings it follows.
  InitializeApp();
}

TDBConvertApp::TDBConvertApp() = default;

TDBConvertApp::~TDBConvertApp() {
  FreeSourceDBObjectFactory();
  FreeDestDBObjectFactory();
  FSourceConvertObjectFactory.reset();
  FDestConvertObjectFactory.reset();
  FSessionManager.reset();
  FBatchFileCreator.reset();
  FSettings.reset();
}

void TDBConvertApp::FreeSourceDBObjectFactory() { FSourceDBObjectFactory.reset(); }

void TDBConvertApp::FreeDestDBObjectFactory() { FDestDBObjectFactory.reset(); }

void TDBConvertApp::CreateSettings() { FSettings = std::make_unique<TConvertSettings>(); }

int TDBConvertApp::Run() {
  int code = TApp::Run();
  // TApp's destructor frees the instance slot, so HasInstance is false once Run returns.
  delete this;  // the application object ends with its run, factories and connections with it
  return code;
}

std::string TDBConvertApp::GetVersionInfo() {
  std::string text = TApp::GetVersionInfo();
  if (FSourceDBObjectFactory && FSourceDBObjectFactory->Connection() &&
      FSourceDBObjectFactory->Connection()->Connected())
    text += "\r\nSource DB Version: " + FSourceDBObjectFactory->Connection()->ServerVersion();
  if (FDestDBObjectFactory && FDestDBObjectFactory->Connection() && FDestDBObjectFactory->Connection()->Connected())
    text += "\r\nDest DB Version: " + FDestDBObjectFactory->Connection()->ServerVersion();
  return text;
}

std::unique_ptr<TCmdLineProcessor> TDBConvertApp::CreateCmdLineProcessor() {
  auto processor = std::make_unique<TDBConvertCmdLineProcessor>();
  processor->SourceDBObjectFactory = FSourceDBObjectFactory.get();
  processor->DestDBObjectFactory = FDestDBObjectFactory.get();
  processor->SourceConvertObjectFactory = FSourceConvertObjectFactory.get();
  processor->DestConvertObjectFactory = FDestConvertObjectFactory.get();
  return processor;
}

TDBConvertApp& ConvertApp() {
  // An application object of another TApp type gives a null cast and the same exception as no
  // object at all.
  auto* app = TApp::HasInstance() ? dynamic_cast<TDBConvertApp*>(&TApp::GetInstance()) : nullptr;
  if (!app) throw Exception("TDBConvertApp not create.");
  return *app;
}

// ---------------------------------------------------------------------------

void TTransvey::RunGUI() {
  // Run set ExitCode to ecSuccess just before, so the front end's result decides unless it ranks
  // lower.
  if (FrontEnd.RunInteractive) ExitCode = WorseExitCode(ExitCode, FrontEnd.RunInteractive());
}

std::unique_ptr<TSessionExecutorFactory> TTransvey::CreateSessionExecutorFactory() {
  auto factory = std::make_unique<TTransveySessionExecutorFactory>(
      SourceDBObjectFactory(), DestDBObjectFactory(), SourceConvertObjectFactory(), DestConvertObjectFactory());
  factory->LogSink = this;
  // The factory keeps a pointer to this object's settings store and must not outlive the
  // application object.
  factory->SettingsStore = &UserSettings;
  return factory;
}
