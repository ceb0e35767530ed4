/*
 * Builds the parts of a session run. The convert factory makes a TConvertSessionExecutor that
 * shares LogSink and a TLogConvertOutputer that writes to the run's log file, and neither creator
 * looks at the file name. The Transvey factory recognises session files and picks the session
 * class by extension, giving each session the four object factories, the log sink, the settings
 * store and the file-warning callback before it loads.
 */
#include "app/USessionExecutorFactory.h"

#include "base/UExceptions.h"
#include "base/UPaths.h"
#include "engine/UOutputer.h"
#include "session/UConvertSession.h"
#include "session/USessionExecutor.h"
#include "session/UTransveySession.h"

std::unique_ptr<TSessionExecutor> TConvertSessionExecutorFactory::CreateExecutor(const std::string&) {
  auto executor = std::make_unique<TConvertSessionExecutor>();
  executor->SetLogSink(LogSink);
  return executor;
}

std::unique_ptr<TOutputer> TConvertSessionExecutorFactory::CreateOutputer(const std::string&,
                                                                          const std::string& logFile) {
  auto outputer = std::make_unique<TLogConvertOutputer>();
  outputer->SetLogFile(logFile);
  return outputer;
}

// The comparison is case-sensitive, so "a.ULD" is not a session file.
bool TTransveySessionExecutorFactory::IsSessionFile(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  return ext == ".uld" || ext == ".ula" || ext == ".ulq";
}

std::unique_ptr<TConvertSession> TTransveySessionExecutorFactory::CreateSession(const std::string& fileName) {
  std::string ext = ExtractFileExt(fileName);
  std::unique_ptr<TConvertSession> session;
  // Any other extension raises a plain Exception, which TConvertSessionCmdHandler rewraps as a
  // session file error.
  if (ext == ".uld")
    session = std::make_unique<TTransveyTableLoadSession>(SourceDBObjectFactory, DestDBObjectFactory,
                                                          SourceConvertObjectFactory, DestConvertObjectFactory);
  else if (ext == ".ula")
    session = std::make_unique<TTransveyBatchLoadSession>(SourceDBObjectFactory, DestDBObjectFactory,
                                                          SourceConvertObjectFactory, DestConvertObjectFactory);
  else if (ext == ".ulq")
    session = std::make_unique<TTransveyQueryLoadSession>(SourceDBObjectFactory, DestDBObjectFactory,
                                                          SourceConvertObjectFactory, DestConvertObjectFactory);
  else
    throw Exception("\"" + fileName + "\" is not a session file");
  // Set before LoadFromFile, so the load itself already logs, keeps the recent list and warns.
  session->LogSink = LogSink;
  session->MruList->Store = SettingsStore;
  session->OnFileWarning = OnFileWarning;
  session->LoadFromFile(fileName);
  return session;
}
