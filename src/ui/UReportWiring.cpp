/*
 * Builds the error-report window's context from the application object. It takes the service
 * address from the user settings, an OS description and the CPU architecture from QSysInfo, the
 * build's version and the application's version info, a screenshot path in the data folder, and
 * two callbacks onto the memory logger. A failure to read the version info puts the exception's
 * text in its place. A failure to find the data folder leaves the screenshot path unset.
 */
#include "ui/UReportWiring.h"

#include <QSysInfo>

#include "app/UApp.h"
#include "app/ULogger.h"
#include "base/UPaths.h"
#include "support/UServiceSettings.h"

TExceptionReportContext ExceptionReportContext(TApp& app) {
  TExceptionReportContext context;
  context.ServiceUrl = ServiceBaseUrl(app.UserSettings);
  context.System.OsVersion =
      (QSysInfo::prettyProductName() + " (" + QSysInfo::kernelType() + " " + QSysInfo::kernelVersion() + ")")
          .toStdString();
  context.System.AppVersion = FERROVAN_VERSION;
  context.System.Bitness = QSysInfo::currentCpuArchitecture().toStdString();
  try {
    context.System.VersionInfo = app.GetVersionInfo();
  } catch (const std::exception& e) {
    context.System.VersionInfo = e.what();
  }
  try {
    context.ScreenshotFile = GetAppDataDir(app.AppName) + "screenshot.jpg";
  } catch (const std::exception&) {
    // Without a data folder the report goes without a picture.
  }
  // Both callbacks keep a reference to app, so app must outlive the returned context. A missing
  // memory logger gives empty text and makes clearing do nothing.
  context.MemoryLogText = [&app] { return app.MemoryLogger ? app.MemoryLogger->GetText() : std::string(); };
  context.ClearMemoryLog = [&app] {
    if (app.MemoryLogger) app.MemoryLogger->Clear();
  };
  return context;
}
