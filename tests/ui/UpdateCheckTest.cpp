/*
 * Tests the update check against local HTTP and HTTPS servers, with each case using its own
 * settings store in a temporary directory. Check() builds a TUpdateCheck and swaps its window
 * display for a recorder. It starts the check in automatic or manual mode and waits for Finished,
 * and the tests then compare what was recorded, what the server logged and the stored check date.
 * initTestCase starts both HTTPS servers once, and init resets all three servers; table-driven
 * tests call init again for every case. Other tests cover the reminder checkbox, destroying a
 * check still in progress, and running the program binary from the command line.
 */
#include <QCheckBox>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include "base/USettingsStore.h"
#include "base/UTextFile.h"
#include "support/QtTestMain.h"
#include "support/TempDir.h"
#include "support/UServiceSettings.h"
#include "support/UUpdateRules.h"
#include "ui/LocalHttpServer.h"
#include "ui/UAccessibility.h"
#include "ui/UUpdateCheck.h"

namespace {

// What one check showed, if anything.
struct TShown {
  // Shown stays false when ShowWindow is never called, so a test can tell "no window" apart from a
  // window with empty texts.
  bool Shown = false;
  QString Title, Header, Notify, Link;
};

// An unset variable yields an empty string rather than a null pointer, so results can be
// concatenated and tested with empty().
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

class UpdateCheckTest : public QObject {
  Q_OBJECT

  TLocalHttpServer Server;
  // HTTPS servers: one whose certificate this process trusts, one whose it does not.
  std::unique_ptr<TLocalHttpServer> TlsServer, UntrustedServer;

  // Runs one check to its end on a store of its own; the window is recorded, not shown.
  TShown Check(TSettingsStore& store, const std::string& version, bool manual) {
    TShown shown;
    // The store is passed by pointer and must outlive the check, which holds here because the
    // caller owns it.
    TUpdateCheck check(&store, version);
    // Ten seconds is below the 15-second wait below, so a check that times out still emits
    // Finished before the spy gives up.
    check.TimeoutMs = 10000;
    // Captures shown by reference, which is valid because Finished is awaited before this frame
    // returns. The link text is kept only when the label is visible or not explicitly hidden,
    // otherwise it stays empty.
    check.ShowWindow = [&](TNotifyUpdateDlg& dlg) {
      shown = {true, dlg.windowTitle(), dlg.lblHeader->text(), dlg.lblNotify->text(),
               dlg.lblLink->isVisible() || !dlg.lblLink->isHidden() ? dlg.lblLink->text() : QString()};
    };
    // The spy exists before the start call, so a Finished emitted synchronously during it is still
    // counted; that is why wait() runs only when nothing arrived yet.
    QSignalSpy finished(&check, &TUpdateCheck::Finished);
    manual ? check.StartManual() : check.StartAutomatic();
    if (finished.isEmpty()) finished.wait(15000);
    // QCOMPARE returns from the enclosing function on failure, so wrapping it in a lambda lets a
    // function that returns TShown use it; the failure is still recorded.
    [&] { QCOMPARE(finished.size(), 1); }();
    return shown;
  }

 private slots:
  void initTestCase() {
    std::string error;
    TTlsServers servers = StartTlsServers(&error);
    QVERIFY2(servers.Trusted && servers.Untrusted, error.c_str());
    TlsServer = std::move(servers.Trusted);
    UntrustedServer = std::move(servers.Untrusted);
  }

  void init() {
    // Runs before every test and again inside each table loop, so the request counts checked later
    // belong to the current case only.
    for (TLocalHttpServer* s : {&Server, TlsServer.get(), UntrustedServer.get()}) s->Reset("");
  }

  // The automatic check at start-up: when it asks, and what the answer shows.
  void automaticCheckRules() {
    const std::string today = FormatCheckDate(std::chrono::system_clock::now());
    struct Case {
      const char* name;
      // A null pointer leaves the key unwritten; the date field follows the same rule.
      const char* notNotify;  // nullptr: missing
      const char* date;
      const char* answer;
      bool asks;
      bool shows;
    };
    // The program runs as version 1.9.0. "1.10" is newer by number (10 > 9) although it sorts
    // lower as text, and "1.9" equals 1.9.0, so only the "newer by number" row shows a window.
    const Case cases[] = {
        {"first run sends nothing", nullptr, nullptr, "9.9", false, false},
        {"switched off", "-1", "20200101", "9.9", false, false},
        {"checked today", "False", today.c_str(), "9.9", false, false},
        {"due, newer by number", "False", "20200101", "1.10", true, true},
        {"due, older by number", "False", "20200101", "1.8", true, false},
        {"due, the same", "False", "20200101", "1.9", true, false},
        {"due, not a version", "False", "20200101", "abc", true, false},
        {"due, zero", "0", "20200101", "0", true, false},
    };
    for (const auto& c : cases) {
      // Qt calls init once per test function, not per table row, so each row resets the servers
      // itself.
      init();
      Server.Body = c.answer;
      TempDir dir;
      TSettingsStore store(dir.Path() + "/settings.reg");
      WriteServiceBaseUrl(store, Server.BaseUrl());
      if (c.notNotify) store.WriteString(ProgramSettingsKey, "NotNotifyUpdate", c.notNotify);
      if (c.date) store.WriteString(ProgramSettingsKey, "CheckUpdateDate", c.date);
      TShown shown = Check(store, "1.9.0", false);
      QVERIFY2(Server.Requests.size() == (c.asks ? 1u : 0u), c.name);
      QVERIFY2(shown.Shown == c.shows, c.name);
      if (c.asks) {
        QCOMPARE(Server.Requests[0].Method, std::string("GET"));
        // The query carries the product name and the running version exactly as passed to the
        // check.
        QCOMPARE(Server.Requests[0].Target, std::string("/versioncheck.php?product=Ferrovan&version=1.9.0"));
        // A check that asked stores today's date, which is what the "checked today" row uses to
        // skip asking.
        QCOMPARE(store.ReadString(ProgramSettingsKey, "CheckUpdateDate"), today);
      }
      if (c.shows) {
        QCOMPARE(shown.Title, QString("Upgrade Notify"));
        QCOMPARE(shown.Header, QString("Updates are available for Ferrovan, version ") + c.answer);
        // The link in the window is built from the configured base URL.
        QVERIFY(shown.Link.contains(QString::fromStdString(Server.BaseUrl() + "/ferrovan/")));
      }
    }
  }

  // No base URL is written although the check is due, so no request is sent and the stored date
  // stays as it was.
  void automaticCheckWithoutAnAddressDoesNothing() {
    TempDir dir;
    TSettingsStore store(dir.Path() + "/settings.reg");
    store.WriteString(ProgramSettingsKey, "NotNotifyUpdate", "False");
    store.WriteString(ProgramSettingsKey, "CheckUpdateDate", "20200101");
    QVERIFY(!Check(store, "1.9.0", false).Shown);
    QVERIFY(Server.Requests.empty());
    QCOMPARE(store.ReadString(ProgramSettingsKey, "CheckUpdateDate"), std::string("20200101"));
  }

  // The manual check always answers, and a check that failed says so. Over https it
  // works as over http, but only with a server whose certificate is trusted.
  void manualCheckAnswers() {
    enum TServer { Plain, Tls, Untrusted, Nobody };
    struct Case {
      const char* name;
      TServer server;
      int status;
      const char* answer;
      const char* header;
    };
    const Case cases[] = {
        {"newer", Plain, 200, "1.10", "Updates are available for Ferrovan, version 1.10"},
        {"latest", Plain, 200, "1.9", "This is the latest version (1.9) of Ferrovan"},
        {"server error", Plain, 404, "1.10", "The update check failed."},
        {"not a version", Plain, 200, "abc", "The update check failed."},
        {"nobody listens", Nobody, 200, "", "The update check failed."},
        {"newer over https", Tls, 200, "1.10", "Updates are available for Ferrovan, version 1.10"},
        {"latest over https", Tls, 200, "1.9", "This is the latest version (1.9) of Ferrovan"},
        {"certificate not trusted", Untrusted, 200, "1.10", "The update check failed."},
    };
    for (const auto& c : cases) {
      init();
      TLocalHttpServer* server = c.server == Tls         ? TlsServer.get()
                                 : c.server == Untrusted ? UntrustedServer.get()
                                                         : &Server;
      server->Status = c.status;
      server->Body = c.answer;
      TempDir dir;
      TSettingsStore store(dir.Path() + "/settings.reg");
      // Listening on port 0 reserves a free port, and closing it right after leaves an address
      // where connections are refused, for the "nobody listens" row.
      QTcpServer closed;
      closed.listen(QHostAddress::LocalHost, 0);
      WriteServiceBaseUrl(store, c.server != Nobody ? server->BaseUrl()
                                                    : "http://127.0.0.1:" + std::to_string(closed.serverPort()));
      closed.close();
      TShown shown = Check(store, "1.9.0", true);
      QVERIFY2(shown.Shown, c.name);
      QCOMPARE(shown.Title, QString("Check Update"));
      QCOMPARE(shown.Header, QString(c.header));
      // A failure header must come with a reason in the notify text.
      if (QString(c.header).contains("failed")) QVERIFY2(!shown.Notify.isEmpty(), c.name);
      if (c.server == Tls) QVERIFY2(server->Requests.size() == 1u, c.name);
      if (c.server == Untrusted) {
        // At least one handshake shows the failure came from rejecting the certificate and not
        // from failing to connect.
        QVERIFY2(server->Handshakes > 0, "the client never reached the server");
        QVERIFY(server->Requests.empty());
        QVERIFY2(shown.Notify.contains("certificate", Qt::CaseInsensitive), qPrintable(shown.Notify));
      }
      // A manual check stores today's date whether it succeeded or failed.
      QCOMPARE(store.ReadString(ProgramSettingsKey, "CheckUpdateDate"),
               FormatCheckDate(std::chrono::system_clock::now()));
    }
  }

  void manualCheckWithoutAnAddressSaysSo() {
    TempDir dir;
    TSettingsStore store(dir.Path() + "/settings.reg");
    // With no address configured the manual check still opens a window, saying why it failed.
    TShown shown = Check(store, "1.9.0", true);
    QVERIFY(shown.Shown);
    QCOMPARE(shown.Header, QString("The update check failed."));
    QVERIFY(shown.Notify.contains("No update address is configured"));
  }

  void reminderBoxIsStoredAndTheWindowIsNamed() {
    TempDir dir;
    TSettingsStore store(dir.Path() + "/settings.reg");
    TNotifyUpdateDlg dlg(&store);
    dlg.ShowLatest("1.9", "https://example.test");
    // Both helpers list controls lacking an accessible name or caption; an empty list means every
    // control has one.
    QCOMPARE(UnnamedInputControls(&dlg), std::vector<std::string>{});
    QCOMPARE(UncaptionedButtonsAndPages(&dlg), std::vector<std::string>{});
    // Toggling the box writes the setting at once: "-1" when checked, "0" when unchecked.
    dlg.chkNotShow->setChecked(true);
    QCOMPARE(store.ReadString(ProgramSettingsKey, "NotNotifyUpdate"), std::string("-1"));
    dlg.chkNotShow->setChecked(false);
    QCOMPARE(store.ReadString(ProgramSettingsKey, "NotNotifyUpdate"), std::string("0"));
  }

  // Closing the program while a check waits for a slow server neither hangs nor crashes.
  void closingAbandonsARunningCheck() {
    // No slot reads or answers the connection, so it stays pending and the request never gets a
    // reply.
    QTcpServer silent;  // accepts, never answers
    silent.listen(QHostAddress::LocalHost, 0);
    TempDir dir;
    TSettingsStore store(dir.Path() + "/settings.reg");
    WriteServiceBaseUrl(store, "http://127.0.0.1:" + std::to_string(silent.serverPort()));
    QElapsedTimer timer;
    timer.start();
    {
      TUpdateCheck check(&store, "1.9.0");
      // The 60-second timeout exceeds the 30-second bound below, so passing shows that destroying
      // the check did not wait for its timeout.
      check.TimeoutMs = 60000;
      check.StartManual();
      QVERIFY(check.Running());
      // Waits until the request has actually connected before the block ends and destroys the
      // check.
      QTRY_VERIFY(silent.hasPendingConnections());
    }
    QVERIFY(timer.elapsed() < 30000);
  }

  // A command-line run, even with a display, an address set and a check due, never
  // opens a window and never sends anything: not when it fails, not when it works.
  void commandLineRunSendsNothing() {
    struct Case {
      const char* name;
      QStringList args;
      int exitCode;
    };
    TempDir dir;
    const std::string sqlFile = dir.Path() + "/broken.sql";
    WriteFileBytes(sqlFile, "SELECT * FROM NO_SUCH_TABLE_ANYWHERE;\n");
    const QString logKeys = QString::fromStdString("db2_username=" + Env("FERROVAN_TEST_DB2_USER") +
                                                   "|db2_password=" + Env("FERROVAN_TEST_DB2_PASSWORD") +
                                                   "|db2_server=" + Env("FERROVAN_TEST_DB2_DATABASE") +
                                                   "|db2_protocol=TCPIP|db2_hostname=" + Env("FERROVAN_TEST_DB2_HOST") +
                                                   "|db2_port=" + Env("FERROVAN_TEST_DB2_PORT"));
    // Fails the test when the database settings are absent; the keys built above would then be
    // empty.
    QVERIFY2(!Env("FERROVAN_TEST_DB2_DATABASE").empty(), "The DB2 test server is not running");
    // Each key=value pair becomes a separate command-line argument.
    QStringList sqlRun = logKeys.split('|');
    sqlRun << QString::fromStdString("sqlite_database=" FERROVAN_SOURCE_DIR
                                     "/tests/fixtures/chinook/Chinook_Sqlite.sqlite")
           << QString::fromStdString("dest_sql=" + sqlFile)
           << QString::fromStdString("logfile=" + dir.Path() + "/run.log");
    // Each row expects its own exit code, and the same settings file would otherwise be due for an
    // update check.
    const Case cases[] = {
        {"unwritable log file",
         {QString::fromStdString("logfile=" + dir.Path() + "/missing/run.log"), "sqlite_database=/nonexistent.db"},
         1},
        {"bad verify value", {"verify=maybe", "sqlite_database=/nonexistent.db"}, 2},
        {"a SQL file with an error", sqlRun, 3},
    };
    for (const auto& c : cases) {
      init();
      const std::string settings = dir.Path() + "/" + c.name + ".reg";
      {
        TSettingsStore store(settings);
        WriteServiceBaseUrl(store, Server.BaseUrl());
        store.WriteString(ProgramSettingsKey, "NotNotifyUpdate", "False");
        store.WriteString(ProgramSettingsKey, "CheckUpdateDate", "20200101");
      }
      QProcess process;
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      // The offscreen platform gives the child a display without a screen, so the "even with a
      // display" condition is exercised.
      env.insert("QT_QPA_PLATFORM", "offscreen");
      // Points the child at this case's settings file, which holds the address of the local server
      // and a check that is due.
      env.insert("FERROVAN_SETTINGS_FILE", QString::fromStdString(settings));
      env.insert("XDG_DATA_HOME", QString::fromStdString(dir.Path() + "/data"));
      process.setProcessEnvironment(env);
      process.start(FERROVAN_BINARY, c.args);
      QVERIFY2(process.waitForStarted(), c.name);
      // The event loop runs while waiting, so a request would reach the server.
      QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 120000);
      // One more pass of the event loop handles a request that arrived just as the process ended.
      QCoreApplication::processEvents();
      if (c.exitCode >= 0) QVERIFY2(process.exitCode() == c.exitCode, process.readAllStandardError().constData());
      QVERIFY2(Server.Requests.empty(), c.name);
      TSettingsStore store(settings);
      // An unchanged date shows the child never ran a check that stored a date.
      QCOMPARE(store.ReadString(ProgramSettingsKey, "CheckUpdateDate"), std::string("20200101"));
    }
  }
};

FERROVAN_QTEST_MAIN(UpdateCheckTest)
#include "UpdateCheckTest.moc"
