// Runs a table session from the "Import From Table" window, as a user would, on the
// platform the environment names (offscreen for the benchmark), against the DB2 test
// server of the environment (FERROVAN_TEST_DB2_USER, _PASSWORD, _DATABASE):
//
//   window_vs_cli run SQLITE_FILE SESSION.uld
//       seconds=<the run, Import to its end> progress=<changes of the progress bar during
//       the run> shown=<times the window handled its events with the bar or the percent
//       moved since the time before> events=<times the window handled its events>
//   window_vs_cli stop SQLITE_FILE SESSION.uld AFTER_MS
//       Stop is clicked AFTER_MS into the run; stop_ms=<from the moment the click was due
//       to the end of the run> handled_ms=<from the click to the end> seconds=<the run>
//
// Not a test: it prints what it measured, and exits non-zero when the run could not be made.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "dac/UDataAccess.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "db2/UDB2DBObjectFactory.h"
#include "session/USessionManager.h"
#include "sqlite/USqliteConvertObjectFactory.h"
#include "sqlite/USqliteDBObjectFactory.h"
#include "ui/UConvertSessionExecuteController.h"
#include "ui/UDBTableLoadForm.h"
#include "ui/UUiDialogs.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if ((mode != "run" || argc != 4) && (mode != "stop" || argc != 5)) {
    std::fprintf(stderr,
                 "usage: window_vs_cli run SQLITE_FILE SESSION.uld\n"
                 "       window_vs_cli stop SQLITE_FILE SESSION.uld AFTER_MS\n");
    return 2;
  }
  QApplication app(argc, argv);
  bool failed = false;
  UiDialogs().ShowMessage = [&](const std::string& text) {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    failed = true;
  };
  UiDialogs().AskYesNo = [](const std::string&) { return false; };

  try {
    TSqliteDBObjectFactory source;
    source.Initialize();
    source.Connection()->Database = argv[2];
    source.Connection()->Connect();
    TDB2DBObjectFactory dest;
    dest.Initialize();
    TUniConnection& c = *dest.Connection();
    c.Username = Env("FERROVAN_TEST_DB2_USER");
    c.Password = Env("FERROVAN_TEST_DB2_PASSWORD");
    c.Server = "Driver=IBM DB2 ODBC DRIVER;Database=" + Env("FERROVAN_TEST_DB2_DATABASE") +
               ";Protocol=Standard;Hostname=;Port=";
    c.Connect();
    TSqliteConvertObjectFactory sourceConvert;
    sourceConvert.SetConnection(source.Connection());
    TDB2ConvertObjectFactory destConvert;
    destConvert.SetConnection(dest.Connection());
    TSessionManager manager(nullptr);

    std::unique_ptr<TDBTableLoadForm> form(
        CreateTableLoadForm(&source, &dest, &sourceConvert, &destConvert, &manager, nullptr, argv[3]));
    if (failed) return 1;
    form->resize(1000, 700);
    form->show();
    QCoreApplication::processEvents();

    bool running = false;
    long progress = 0, events = 0;
    auto* bar = form->findChild<QProgressBar*>("pbConvert");
    auto* percent = form->findChild<QLabel*>("lblPercent");
    QObject::connect(bar, &QProgressBar::valueChanged, [&] { progress += running; });
    // What the user saw move: the times the window handled its events with another
    // bar position or percent than the time before.
    long shown = 0;
    int lastValue = -1;
    QString lastPercent;
    TConvertSessionExecuteController* execute = form->ViewConfiguration()->ExecuteController;
    execute->ProcessEventsNow = [&] {
      ++events;
      if (running && (bar->value() != lastValue || percent->text() != lastPercent)) ++shown;
      lastValue = bar->value();
      lastPercent = percent->text();
      QCoreApplication::processEvents();
    };

    Clock::time_point start, due, clicked, end;
    if (mode == "stop") {
      int after = std::atoi(argv[4]);
      start = Clock::now();
      due = start + std::chrono::milliseconds(after);
      // A coarse timer (the default for long ones) may fire up to 5 % early.
      QTimer::singleShot(after, Qt::PreciseTimer, [&] {
        clicked = Clock::now();
        form->findChild<QPushButton*>("btnStop")->click();
      });
    } else {
      start = Clock::now();
    }
    running = true;
    form->Convert();
    end = Clock::now();
    running = false;
    if (failed) return 1;
    if (mode == "stop") {
      if (clicked == Clock::time_point{}) {
        std::fprintf(stderr, "the run ended before Stop was clicked\n");
        return 1;
      }
      std::printf("stop_ms=%.0f handled_ms=%.0f seconds=%.3f\n", Ms(end - due), Ms(end - clicked),
                  Ms(end - start) / 1000);
    } else {
      if (!execute->LastRunSucceeded()) {
        std::fprintf(stderr, "the run failed: %s\n", form->findChild<QLabel*>("lblMessage")->text().toUtf8().data());
        return 1;
      }
      std::printf("seconds=%.3f progress=%ld shown=%ld events=%ld\n", Ms(end - start) / 1000, progress, shown, events);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
