/*
 * Checks the error-report window against local HTTP servers: a plain one, an HTTPS one whose
 * certificate is trusted and one whose certificate is not. Each test builds a TExceptionReportForm
 * from an error text, a screenshot path and a context whose log lambdas read and clear the
 * fixture's MemoryLog. It then calls Send and reads the multipart parts that the server recorded.
 * init resets every server's reply and the log before each test, and routes shown messages into
 * Messages; cleanup removes that hook. The reply window and the capture of the active window are
 * checked on their own.
 */
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include "base/UTextFile.h"
#include "support/QtTestMain.h"
#include "support/TempDir.h"
#include "ui/LocalHttpServer.h"
#include "ui/UAccessibility.h"
#include "ui/UExceptionReportForm.h"
#include "ui/UUiDialogs.h"

class ExceptionReportFormTest : public QObject {
  Q_OBJECT

  TLocalHttpServer Server;
  // HTTPS servers: one whose certificate this process trusts, one whose it does not.
  std::unique_ptr<TLocalHttpServer> TlsServer, UntrustedServer;
  std::string MemoryLog;
  std::vector<std::string> Messages;

  // Both lambdas capture this, so the form reads the log as it is when sent and clears the
  // fixture's own string. That is how the tests see whether the log was kept.
  TExceptionReportContext Context(const std::string& url) {
    TExceptionReportContext c;
    c.ServiceUrl = url;
    c.System = {"Debian GNU/Linux 12", "0.1.0", "x86_64", "Linux 6.1"};
    c.MemoryLogText = [this] { return MemoryLog; };
    c.ClearMemoryLog = [this] { MemoryLog.clear(); };
    c.TimeoutMs = 10000;
    return c;
  }

  // Part names come in the order the request carried them, which the tests compare exactly.
  static std::vector<std::string> PartNames(const TLocalHttpServer::Request& r) {
    std::vector<std::string> names;
    for (const auto& [name, part] : ParseFormData(r)) names.push_back(name);
    return names;
  }

  // The first part with that name is returned. "<missing>" makes an absent part show up readably
  // in a failed comparison.
  static std::string Part(const TLocalHttpServer::Request& r, const std::string& name) {
    for (const auto& [n, part] : ParseFormData(r))
      if (n == name) return part.Content;
    return "<missing>";
  }

 private slots:
  // Qt Test runs this once before all the tests. The error text is reported if either HTTPS server
  // could not be started.
  void initTestCase() {
    std::string error;
    TTlsServers servers = StartTlsServers(&error);
    QVERIFY2(servers.Trusted && servers.Untrusted, error.c_str());
    TlsServer = std::move(servers.Trusted);
    UntrustedServer = std::move(servers.Untrusted);
  }

  void init() {
    // Every server is set back to answer "Thank you." with nothing recorded.
    // failedPostSaysWhyAndKeepsTheLog also calls init itself before each of its cases.
    for (TLocalHttpServer* s : {&Server, TlsServer.get(), UntrustedServer.get()}) s->Reset("Thank you.");
    MemoryLog = "12:00:00\tStart ferrovan\n12:00:01\tTable \"T\" is locked\n";
    Messages.clear();
    UiDialogs().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
  }
  void cleanup() { UiDialogs() = {}; }

  void boxesStartUntickedAndSendOnlyTheSystemFields() {
    TempDir dir;
    std::string shot = dir.Path() + "/screenshot.jpg";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // The picture must be saved before the form is built, because the form is given the file's
    // path.
    QVERIFY(picture.save(QString::fromStdString(shot), "JPG", 70));

    TExceptionReportForm form("Table \"T\" is locked", shot, Context(Server.BaseUrl()));
    QCOMPARE(form.windowTitle(), QString("Error Message"));
    QVERIFY(!form.chkLog->isChecked());
    QVERIFY(!form.chkScreenshot->isChecked());
    QVERIFY(form.chkScreenshot->isEnabled());
    QVERIFY(form.OKBtn->isEnabled());
    QCOMPARE(form.lblMessage->text(), QString("Table \"T\" is locked"));
    QCOMPARE(UnnamedInputControls(&form), std::vector<std::string>{});
    QCOMPARE(UncaptionedButtonsAndPages(&form), std::vector<std::string>{});

    QVERIFY(form.Send());
    QCOMPARE(Server.Requests.size(), size_t(1));
    const auto& r = Server.Requests[0];
    QCOMPARE(r.Method, std::string("POST"));
    QCOMPARE(r.Target, std::string("/report_exception.php"));
    // With both boxes unticked, only these five parts are sent, in this order, with no screenshot
    // and no log.
    QCOMPARE(PartNames(r), (std::vector<std::string>{"app_name", "os_version", "app_version", "info", "msg"}));
    QCOMPARE(Part(r, "msg"), std::string("Table \"T\" is locked"));
    // The version and the architecture from System are combined: "0.1.0" and "x86_64" give "0.1.0
    // (x86_64)".
    QCOMPARE(Part(r, "app_version"), std::string("0.1.0 (x86_64)"));
    QCOMPARE(form.Reply(), std::string("Thank you."));
    // The log was not sent, so it is still there for the next report.
    QVERIFY(!MemoryLog.empty());
    QVERIFY(Messages.empty());
  }

  // Over https the report is sent and answered just as over http.
  void tickedBoxesSendTheLogTailAndThePicture_data() {
    QTest::addColumn<bool>("https");
    QTest::newRow("http") << false;
    QTest::newRow("https") << true;
  }
  void tickedBoxesSendTheLogTailAndThePicture() {
    QFETCH(bool, https);
    TLocalHttpServer& server = https ? *TlsServer : Server;
    TempDir dir;
    std::string shot = dir.Path() + "/screenshot.jpg";
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(QString::fromStdString(shot), "JPG", 70));
    // The log is just over 3 MiB: a first line, 3145728 x's and a last line.
    MemoryLog = "FIRST LINE\n" + std::string(3 * 1024 * 1024, 'x') + "\nLAST LINE\n";
    // Only the last 1048576 bytes are expected, so FIRST LINE is cut off and LAST LINE is kept.
    const std::string expectedLog = MemoryLog.substr(MemoryLog.size() - 1048576);

    // The base URL with a trailing "/" must still reach the server.
    TExceptionReportForm form("Boom", shot, Context(server.BaseUrl() + "/"));
    // A log this long must not hold up the window that shows it.
    form.show();
    form.chkLog->setChecked(true);
    form.chkScreenshot->setChecked(true);
    QVERIFY(form.memLog->isVisible());
    QVERIFY(form.Send());
    QCOMPARE(server.Requests.size(), size_t(1));
    const auto& r = server.Requests[0];
    QCOMPARE(PartNames(r),
             (std::vector<std::string>{"app_name", "os_version", "app_version", "info", "msg", "screenshot", "log"}));
    const std::string log = Part(r, "log");
    QCOMPARE(log.size(), size_t(1048576));
    QVERIFY(log == expectedLog);
    QVERIFY(log.find("LAST LINE") != std::string::npos);
    // The screenshot part must say image/jpeg and carry the file's bytes unchanged.
    for (const auto& [name, part] : ParseFormData(r)) {
      if (name != "screenshot") continue;
      QVERIFY(part.Headers.find("Content-Type: image/jpeg") != std::string::npos);
      QVERIFY(part.Content == ReadFileBytes(shot));
    }
    QCOMPARE(form.Reply(), std::string("Thank you."));
    // Sent: the memory log starts over.
    QVERIFY(MemoryLog.empty());
  }

  // The boxes show what they send; FERROVAN_SCREENSHOT_DIR=docs/screenshots keeps a
  // picture of the window for README.
  void boxesShowWhatTheySend() {
    TempDir dir;
    // A drawn picture stands in for a captured window, so the screenshot preview has something to
    // show.
    QImage window(480, 270, QImage::Format_RGB32);
    window.fill(Qt::white);
    {
      QPainter p(&window);
      p.fillRect(0, 0, 480, 24, QColor(0x1f, 0x4e, 0x79));
      p.setPen(Qt::white);
      p.drawText(8, 17, "Import From Table");
      p.setPen(Qt::darkGray);
      for (int y = 40; y < 260; y += 22) p.drawLine(8, y, 472, y);
      p.setPen(Qt::black);
      p.drawText(12, 56, "INVOICE  ->  SALES.INVOICE     Append");
    }
    std::string shot = dir.Path() + "/screenshot.jpg";
    QVERIFY(window.save(QString::fromStdString(shot), "JPG", 70));
    MemoryLog =
        "18:02:11\tStart ferrovan\n18:02:40\tStart Convert\n18:02:41\tWrite Data Error, at: 17\n"
        "18:02:41\tTable \"SALES\".\"INVOICE\" is locked by another application.\n";
    TExceptionReportForm form("Table \"SALES\".\"INVOICE\" is locked by another application.", shot,
                              Context("https://reports.example.test"));
    form.show();
    QVERIFY(!form.memLog->isVisible());
    QVERIFY(!form.imgScreenshot->isVisible());
    form.chkLog->setChecked(true);
    form.chkScreenshot->setChecked(true);
    QVERIFY(form.memLog->isVisible());
    QVERIFY(form.imgScreenshot->isVisible());
    QVERIFY(form.memLog->toPlainText().contains("Write Data Error, at: 17"));
    form.chkLog->setChecked(false);
    QVERIFY(!form.memLog->isVisible());
    form.chkLog->setChecked(true);
    // A picture of the window is written only when the variable is set, so normal runs leave no
    // file.
    if (const char* shots = std::getenv("FERROVAN_SCREENSHOT_DIR")) {
      form.adjustSize();
      QVERIFY(form.grab().save(QString(shots) + "/exception-report.png"));
    }
  }

  // A report that did not arrive says why and keeps the log for the next try; a server
  // whose certificate is not trusted is never sent the report at all.
  void failedPostSaysWhyAndKeepsTheLog() {
    enum TServer { Plain, Untrusted, Nobody };
    struct Case {
      const char* name;
      TServer server;
      int status;
      const char* why;  // a part of the reason given
    };
    // Each case pairs a server with a status and a word that the failure message must contain. The
    // Nobody case's status does not matter, since no server answers.
    const Case cases[] = {
        {"server error", Plain, 500, "server replied"},
        {"nobody listens", Nobody, 200, "refused"},
        {"certificate not trusted", Untrusted, 200, "certificate"},
    };
    const std::string says = "The report could not be sent: ";
    for (const auto& c : cases) {
      init();
      Server.Status = c.status;
      // Listening on port 0 gets a free port. Closing the listener leaves that port with no one
      // listening, so the connection is refused.
      QTcpServer closed;
      closed.listen(QHostAddress::LocalHost, 0);
      const std::string url = c.server == Plain       ? Server.BaseUrl()
                              : c.server == Untrusted ? UntrustedServer->BaseUrl()
                                                      : "http://127.0.0.1:" + std::to_string(closed.serverPort());
      closed.close();
      const std::string before = MemoryLog;
      TExceptionReportForm form("Boom", "", Context(url));
      form.chkLog->setChecked(true);
      QVERIFY2(!form.Send(), c.name);
      QCOMPARE(Messages.size(), size_t(1));
      // rfind with position 0 checks only whether the message starts with says.
      QVERIFY2(Messages[0].rfind(says, 0) == 0, Messages[0].c_str());
      QVERIFY2(QString::fromStdString(Messages[0].substr(says.size())).contains(c.why, Qt::CaseInsensitive),
               Messages[0].c_str());
      // A failed send must leave the log exactly as it was.
      QCOMPARE(MemoryLog, before);
      QVERIFY(form.Reply().empty());
      if (c.server == Untrusted) {
        // A handshake but no request shows that the client reached the server and stopped at its
        // certificate.
        QVERIFY2(UntrustedServer->Handshakes > 0, "the client never reached the server");
        QVERIFY(UntrustedServer->Requests.empty());
      }
    }
  }

  void withoutAnAddressNothingIsSent() {
    // With an empty address, OK and the screenshot box start disabled, and Send returns false
    // without posting.
    TExceptionReportForm form("Boom", "", Context(""));
    QVERIFY(!form.OKBtn->isEnabled());
    QVERIFY(!form.chkScreenshot->isEnabled());  // no picture was taken
    QVERIFY(form.lblService->text().contains("no report address is configured"));
    QVERIFY(!form.Send());
    QVERIFY(Server.Requests.empty());
    QVERIFY(Messages.empty());
  }

  void replyWindowShowsADocument() {
    TWebBrowserForm browser("Report <b>42</b> received", nullptr);
    QCOMPARE(browser.windowTitle(), QString("Web Browser"));
    // The markup is rendered, so the plain text drops the <b> tags.
    QCOMPARE(browser.Browser->toPlainText(), QString("Report 42 received"));
    QCOMPARE(UnnamedInputControls(&browser), std::vector<std::string>{});
    QCOMPARE(UncaptionedButtonsAndPages(&browser), std::vector<std::string>{});
  }

  void screenshotIsTheActiveWindow() {
    TempDir dir;
    QWidget window;
    window.resize(120, 80);
    window.show();
    window.activateWindow();
    // QTRY_VERIFY waits, up to its timeout, for the window system to make the window active.
    QTRY_VERIFY(QApplication::activeWindow() == &window);
    std::string file = dir.Path() + "/screenshot.jpg";
    QCOMPARE(CaptureActiveWindow(file), file);
    QImage shot(QString::fromStdString(file));
    // The captured picture must match the window's own grab in size.
    QCOMPARE(shot.size(), window.grab().size());
    window.hide();
    QTRY_VERIFY(QApplication::activeWindow() == nullptr);
    // With no active window, nothing is captured and an empty path is returned.
    QCOMPARE(CaptureActiveWindow(dir.Path() + "/none.jpg"), std::string());
  }
};

FERROVAN_QTEST_MAIN(ExceptionReportFormTest)
#include "ExceptionReportFormTest.moc"
