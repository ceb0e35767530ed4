/*
 * Test doubles that let the command-line processor run without a real database or session file.
 * TTestDBObjectFactory and TTestConvertObjectFactory build SQLite dictionary, connection, table
 * creator, reader and date parser objects. Their logon is a TRecordingLogon that keeps the
 * parameters it gets and answers from Result or Error. TRecordingExecutorFactory hands out
 * sessions that never read a file and executors that only record a TSessionRun. CreateOutputer
 * must run before CreateExecutor, because the run takes the log file that the latest
 * CreateOutputer saw. MakeFactory creates a factory and runs its Initialize.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/UApp.h"
#include "app/USessionExecutorFactory.h"
#include "base/UExceptions.h"
#include "dac/UDataAccess.h"
#include "dialect/UDBLogon.h"
#include "dialect/UDBObjectFactory.h"
#include "dialect/USqlCreator.h"
#include "engine/UConvertObjectFactory.h"
#include "engine/UDataReader.h"
#include "engine/UDataWriter.h"
#include "engine/UDateFormatParser.h"
#include "engine/UOutputer.h"
#include "session/UConvertSession.h"
#include "session/USessionExecutor.h"
#include "session/UTransveySession.h"
#include "sqlite/USqliteDBDictionary.h"
#include "sqlite/USqliteReader.h"
#include "sqlite/USqliteTableCreator.h"

// A logon that records what it was given and answers as told: the command-line
// processor's own behaviour is under test here, not a database.
class TRecordingLogon : public TDBLogon {
public:
  // Parameters are recorded before Error is checked, so a logon that throws still shows in Calls.
  // A non-empty Error throws EDatabaseError; otherwise Result is returned.
  bool LogonByParams(const TStringList& params) override {
    Calls.push_back(params);
    if (!Error.empty()) throw EDatabaseError(Error);
    return Result;
  }
  std::unique_ptr<TDBLogonOption> CreateLogonOption() override { return nullptr; }
  // TestConnection and IsConnected both mirror Result, so setting it false makes the logon, the
  // test and the connected state all fail together.
  bool TestConnection() override { return Result; }
  void Logoff() override {}
  bool IsConnected() const override { return Result; }

  bool Result = true;
  std::string Error;
  std::vector<TStringList> Calls;
};

class TTestDBObjectFactory : public TDBObjectFactory {
public:
  std::unique_ptr<TDBDictionary> CreateDictionary() override { return std::make_unique<TSqliteDBDictionary>(); }
  std::unique_ptr<TDBLogon> CreateLogon() override { return std::make_unique<TRecordingLogon>(); }
  std::unique_ptr<TUniConnection> CreateConnection() override {
    auto c = std::make_unique<TUniConnection>();
    c->ProviderName = "Sqlite";
    return c;
  }
  std::unique_ptr<TTableCreator> CreateTableCreator() override { return std::make_unique<TSqliteTableCreator>(); }
  // The static_cast holds only while Logon() returns the TRecordingLogon made by CreateLogon.
  TRecordingLogon& TestLogon() { return *static_cast<TRecordingLogon*>(Logon()); }
};

class TTestConvertObjectFactory : public TConvertObjectFactory {
public:
  std::unique_ptr<TDBReader> CreateReader() override { return std::make_unique<TSqliteReader>(); }
  std::unique_ptr<TDataWriter> CreateWriter() override { return std::make_unique<TDataWriter>(); }
  std::unique_ptr<TSqlCreator> CreateSqlCreator() override { return std::make_unique<TSqlCreator>(); }
  std::unique_ptr<TDateFormatParser> CreateDateFormatParser() override {
    return std::make_unique<TSqliteDateFormatParser>();
  }
};

// Session runs are recorded by file name with the log file they were given.
struct TSessionRun {
  std::string SessionFile;
  std::string LogFile;
};

class TRecordingExecutor : public TSessionExecutor {
public:
  TRecordingExecutor(std::vector<TSessionRun>* runs, TSessionRun run, int resultCode,
                     std::function<void(const std::string&)> onRun)
      : Runs(runs), Run(std::move(run)), OnRun(std::move(onRun)) {
    // ResultCode is a member of TSessionExecutor, so it is set in the body rather than in the
    // initialiser list.
    ResultCode = resultCode;
  }
  bool Execute() override {
    // This throws unless both a session and an outputer were given. It then records the run and
    // calls OnRun with the session file. It returns true every time, leaving the outcome to
    // ResultCode.
    if (!Session || !Outputer) throw Exception("executor not configured");
    Runs->push_back(Run);
    if (OnRun) OnRun(Run.SessionFile);
    return true;
  }
  void Stop() override {}

private:
  std::vector<TSessionRun>* Runs;
  TSessionRun Run;
  std::function<void(const std::string&)> OnRun;
};

// A session no file was read into, which the processor takes for a runnable one.
class TUnreadSession : public TTransveyTableLoadSession {
public:
  // All four dependencies are null. The empty CheckRunnable never rejects, so the processor goes
  // on to run the session.
  TUnreadSession() : TTransveyTableLoadSession(nullptr, nullptr, nullptr, nullptr) {}
  void CheckRunnable() const override {}
};

class TRecordingExecutorFactory : public TTransveySessionExecutorFactory {
public:
  TRecordingExecutorFactory() : TTransveySessionExecutorFactory(nullptr, nullptr, nullptr, nullptr) {}
  // The file name is ignored: no session file is opened or parsed.
  std::unique_ptr<TConvertSession> CreateSession(const std::string&) override {
    return std::make_unique<TUnreadSession>();
  }
  std::unique_ptr<TOutputer> CreateOutputer(const std::string& fileName, const std::string& logFile) override {
    LastLogFile = logFile;
    // The qualified call uses TConvertSessionExecutorFactory's implementation directly, after the
    // log file is remembered.
    return TConvertSessionExecutorFactory::CreateOutputer(fileName, logFile);
  }
  std::unique_ptr<TSessionExecutor> CreateExecutor(const std::string& fileName) override {
    // For example, CreateOutputer("a.uld", "a.log") followed by CreateExecutor("a.uld") records
    // the run {"a.uld", "a.log"}. The executor keeps a pointer to Runs, so it must not outlive
    // this factory.
    return std::make_unique<TRecordingExecutor>(&Runs, TSessionRun{fileName, LastLogFile}, ResultCode, OnRun);
  }

  std::vector<TSessionRun> Runs;
  std::string LastLogFile;
  int ResultCode = 0;
  // Called with the session file while a session runs.
  std::function<void(const std::string&)> OnRun;
};

template <class Factory>
std::unique_ptr<Factory> MakeFactory() {
  // Initialize runs before the factory is handed out, so callers get it ready to use.
  auto f = std::make_unique<Factory>();
  f->Initialize();
  return f;
}
