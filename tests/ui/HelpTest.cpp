/*
 * Checks that each window's Help control opens its own page in the help folder, that every page
 * the windows name exists and every relative link between the pages leads to a file, and how a
 * missing folder or a desktop with no handler is reported. init replaces the global dialog and
 * help hooks so that messages and opened URLs are recorded instead of shown, and cleanup puts the
 * defaults back. OpenedPage reduces the one recorded URL to a path relative to the source tree's
 * help folder.
 */
#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

#include "support/QtTestMain.h"
#include "support/TempDir.h"
#include "ui/UBatchFileDlg.h"
#include "ui/UDBBatchLoadForm.h"
#include "ui/UDBQueryLoadForm.h"
#include "ui/UDBTableLoadForm.h"
#include "ui/UHelp.h"
#include "ui/ULogonForms.h"
#include "ui/UMainForm.h"
#include "ui/UUiDialogs.h"
#include "ui/UiFixtures.h"

class HelpTest : public QObject {
  Q_OBJECT

  QStringList Messages;
  // The URL of each OpenUrl call, as text.
  QStringList Opened;

  // The page a click opened, relative to the help folder.
  QString OpenedPage() const {
    // Anything other than exactly one page is turned into a count, so a click that opens none or
    // several fails the comparison with a readable reason.
    if (Opened.size() != 1) return "opened " + QString::number(Opened.size()) + " pages";
    // For example, a file URL ending in docs/help/using/unload.html gives "using/unload.html".
    return QDir(FERROVAN_SOURCE_DIR "/docs/help").relativeFilePath(QUrl(Opened.front()).toLocalFile());
  }

 private slots:
  void init() {
    Messages.clear();
    Opened.clear();
    UiDialogs().ShowMessage = [this](const std::string& text) { Messages << QString::fromStdString(text); };
    // The help hooks are reset first so folders set by an earlier test do not carry over; OpenUrl
    // then reports success as if the desktop had opened the page.
    HelpSeams() = THelpSeams();
    HelpSeams().OpenUrl = [this](const QUrl& url) {
      Opened << url.toString();
      return true;
    };
  }
  void cleanup() {
    UiDialogs() = TUiDialogs();
    HelpSeams() = THelpSeams();
  }

  // Each Help of a window opens its own page, found in the source tree of this build.
  void eachHelpOpensItsPage() {
    TTestSides sides;
    TMainForm main(sides.Source.get(), sides.Dest.get(), nullptr);
    // Whatever else a click shows lands in the messages, so a wrong wiring cannot block.
    auto message = [this](const QString& text) { Messages << text; };
    main.ShowMessage = message;
    TLogonUiSeams seams;
    seams.ShowMessage = message;
    main.LogonForm->SetSeams(seams);
    QAction* content = nullptr;
    // The menu action is found by its text, and the last match wins.
    for (QAction* a : main.menuBar()->findChildren<QAction*>())
      if (a->text() == "Content") content = a;
    QVERIFY(content);
    TDBBatchFileCreateDlg batch(sides.Source.get(), sides.Dest.get());
    // The import windows' buttons, before the windows are bound to a session.
    TDBTableLoadForm table(sides.Source.get(), sides.Dest.get(), nullptr, nullptr);
    TDBQueryLoadForm query(sides.Source.get(), sides.Dest.get(), nullptr, nullptr);
    TDBBatchLoadForm all(sides.Source.get(), sides.Dest.get(), nullptr, nullptr);
    TSqliteLogonForm sqlite;
    TDB2LogonForm db2;
    sqlite.Seams = seams;
    db2.Seams = seams;
    struct Case {
      const char* what;
      std::function<void()> click;
      QString page;
    } cases[] = {
        {"Help > Content", [&] { content->trigger(); }, "index.html"},
        {"logon window, Sqlite page",
         [&] {
           // Page 0 is the Sqlite page and page 1 the DB2 page, so the logon window's Help follows
           // the current tab.
           main.LogonForm->pgcDB->setCurrentIndex(0);
           main.LogonForm->btnHelp->click();
         },
         "logon/sqlite_logon.html"},
        {"logon window, DB2 page",
         [&] {
           main.LogonForm->pgcDB->setCurrentIndex(1);
           main.LogonForm->btnHelp->click();
         },
         "logon/db2_logon.html"},
        {"Sqlite logon", [&] { sqlite.findChild<QPushButton*>("btnHelp")->click(); }, "logon/sqlite_logon.html"},
        {"DB2 logon", [&] { db2.findChild<QPushButton*>("btnHelp")->click(); }, "logon/db2_logon.html"},
        {"Create Batch File", [&] { batch.btnHelp->click(); }, "using/batchfile.html"},
        {"Import From Table", [&] { table.findChild<QPushButton*>("btnHelp")->click(); }, "using/unload.html"},
        {"Import From Query", [&] { query.findChild<QPushButton*>("btnHelp")->click(); }, "using/unloadquery.html"},
        {"Import All Tables", [&] { all.findChild<QPushButton*>("btnHelp")->click(); }, "using/unloadall.html"},
    };
    for (const Case& c : cases) {
      // Cleared before each click so OpenedPage sees only that click.
      Opened.clear();
      c.click();
      QVERIFY2(OpenedPage() == c.page, qPrintable(QString(c.what) + ": " + OpenedPage()));
      QVERIFY2(QUrl(Opened.front()).isLocalFile(), qPrintable(Opened.front()));
    }
    // No message means no click fell back to a message box.
    QCOMPARE(Messages, QStringList());
  }

  // Every page a window names is there, and every link between the pages leads to one.
  void pagesAndLinksExist() {
    for (const QString& page : {HelpPage::Contents, HelpPage::MainWindow, HelpPage::StartWindow,
                                HelpPage::ImportFromTable, HelpPage::ImportFromQuery, HelpPage::ImportAllTables,
                                HelpPage::SqlWindow, HelpPage::BatchFile, HelpPage::SqliteLogon, HelpPage::DB2Logon})
      QVERIFY2(!FindHelpPage(page).isEmpty(), qPrintable(page));
    // The capture stops at '#' and rejects any value containing ':', so scheme links and same-page
    // anchors like "#top" are skipped.
    QRegularExpression link(R"((?:href|src)="([^"#:]+)(?:#[^"]*)?")");
    QDirIterator pages(FERROVAN_SOURCE_DIR "/docs/help", {"*.html"}, QDir::Files, QDirIterator::Subdirectories);
    int count = 0;
    while (pages.hasNext()) {
      QString file = pages.next();
      ++count;
      QFile f(file);
      QVERIFY(f.open(QIODevice::ReadOnly));
      QString text = QString::fromUtf8(f.readAll());
      for (auto m = link.globalMatch(text); m.hasNext();) {
        // Links are resolved relative to the folder of the page that holds them.
        QString target = QFileInfo(file).dir().filePath(m.next().captured(1));
        QVERIFY2(QFileInfo(target).isFile(), qPrintable(file + " links to " + target));
      }
    }
    // A lower bound, so an empty or wrong folder cannot pass with nothing checked.
    QVERIFY(count >= 10);
  }

  // Without the pages nothing opens and the message says where they were looked for;
  // a desktop without a handler is said too.
  void missingPagesOrNoHandlerAreSaid() {
    TempDir dir;
    // A folder that does not exist, so no page can be found.
    HelpSeams().Folders = QStringList{QString::fromStdString(dir.Path()) + "/help"};
    QVERIFY(!ShowHelp(HelpPage::Contents));
    QCOMPARE(Opened, QStringList());
    QCOMPARE(Messages, QStringList{"The help pages are not installed: \"index.html\" is in none of these folders:\n" +
                                   QString::fromStdString(dir.Path()) + "/help"});

    // The default folders do find the page; only opening it is made to fail.
    HelpSeams() = THelpSeams();
    HelpSeams().OpenUrl = [](const QUrl&) { return false; };
    Messages.clear();
    QVERIFY(!ShowHelp(HelpPage::Contents));
    QCOMPARE(Messages.size(), 1);
    QVERIFY2(Messages.front().startsWith("No program on this desktop opens the help page: open \""),
             qPrintable(Messages.front()));
  }

  // Installed, the pages are found beside the program's share folder, before the
  // source tree.
  void installedFolderComesFirst() {
    QStringList folders = HelpFolders();
    QCOMPARE(folders.size(), 2);
    // cleanPath removes the "/..", so "bin/../share/..." becomes "share/...".
    QCOMPARE(folders[0], QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/ferrovan/help"));
    QCOMPARE(folders[1], QString(FERROVAN_SOURCE_DIR "/docs/help"));
  }
};

FERROVAN_QTEST_MAIN(HelpTest)
#include "HelpTest.moc"
