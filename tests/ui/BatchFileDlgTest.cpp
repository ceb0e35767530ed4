/*
 * Tests the batch-file window over two test connections: an SQLite source and a DB2 destination.
 * The log and batch file names follow the session file, and OK checks the logons and names before
 * writing the script as 0700. The password may be left to an environment variable, and the crontab
 * line follows the chosen time and days. Config edits the file's own copy of a logon, and the main
 * window opens the batch-file window for the active session. Messages and modal config windows are
 * routed through hooks, so no test waits on a dialog; init and cleanup set and reset those hooks
 * around each test.
 */
#include <sys/stat.h>

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <filesystem>

#include "base/UPaths.h"
#include "base/UTextFile.h"
#include "support/QtTestMain.h"
#include "support/TempDir.h"
#include "ui/UAccessibility.h"
#include "ui/UBatchFileDlg.h"
#include "ui/UFileNameEdit.h"
#include "ui/ULogonForms.h"
#include "ui/UMainForm.h"
#include "ui/UUiDialogs.h"
#include "ui/UiFixtures.h"

class BatchFileDlgTest : public QObject {
  Q_OBJECT

  QStringList Messages;

  // The logons of the two sides, as the program's connections hold them after a logon.
  static void FillSides(TTestSides& sides, const std::string& password) {
    // The source is the SQLite test database.
    sides.Source->Connection()->Database = ChinookFile();
    TUniConnection& dest = *sides.Dest->Connection();
    dest.Username = "etl";
    dest.Password = password;
    // The server text is an ODBC connection string; the config test expects its Database, Hostname
    // and Protocol to fill the DB2 logon form.
    dest.Server = "Driver=IBM DB2 ODBC DRIVER;Database=SAMPLE;Protocol=TCPIP;Hostname=db.example;Port=50000";
  }

 private slots:
  void init() {
    Messages.clear();
    // Collects messages instead of showing a box, so each test can count and compare them.
    UiDialogs().ShowMessage = [this](const std::string& text) { Messages << QString::fromStdString(text); };
  }
  // Puts the default dialogs back, so the hook capturing this object does not reach later tests.
  void cleanup() { UiDialogs() = TUiDialogs(); }

  // The session names the log and batch files; names the user typed stay when the
  // session changes, the ones that followed it follow again.
  void namesFollowTheSession() {
    TTestSides sides;
    FillSides(sides, "pw");
    TDBBatchFileCreateDlg dlg(sides.Source.get(), sides.Dest.get());
    // From the session name, the log takes the .log extension and the batch file the .sh
    // extension, in the same folder.
    dlg.SetSessionFile("/data/orders.uld");
    QCOMPARE(dlg.edtSessionFile->FileName(), std::string("/data/orders.uld"));
    QCOMPARE(dlg.edtLogFile->FileName(), std::string("/data/orders.log"));
    QCOMPARE(dlg.edtBatchFile->FileName(), std::string("/data/orders.sh"));
    // A log name typed by the user stays when the session changes, while the batch name keeps
    // following it.
    dlg.edtLogFile->SetFileName("/var/log/mine.log");
    dlg.edtSessionFile->SetFileName("/data/invoices.ulq");
    QCOMPARE(dlg.edtLogFile->FileName(), std::string("/var/log/mine.log"));
    QCOMPARE(dlg.edtBatchFile->FileName(), std::string("/data/invoices.sh"));

    // Opened without a session, the picked one fills the empty names.
    TDBBatchFileCreateDlg empty(sides.Source.get(), sides.Dest.get());
    // In a window opened without a session, picking one fills the empty log and batch names.
    empty.edtSessionFile->SetFileName("/data/all.ula");
    QCOMPARE(empty.edtLogFile->FileName(), std::string("/data/all.log"));
    QCOMPARE(empty.edtBatchFile->FileName(), std::string("/data/all.sh"));
  }

  // OK checks the logons first, then the three names; a failed check says why and
  // writes nothing. A good one writes the script, private to its owner.
  void okChecksThenWritesTheFile_data() {
    // The rows follow the order of the checks: the password before the three names.
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("log");
    QTest::addColumn<QString>("batch");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no password") << "s.uld"
                                 << "s.log"
                                 << "s.sh"
                                 << ""
                                 << "Please enter Password.";
    QTest::newRow("no session") << ""
                                << "s.log"
                                << "s.sh"
                                << "pw"
                                << "Please enter sessoin file name.";
    QTest::newRow("no log") << "s.uld"
                            << ""
                            << "s.sh"
                            << "pw"
                            << "Please enter log file name.";
    QTest::newRow("no batch file") << "s.uld"
                                   << "s.log"
                                   << ""
                                   << "pw"
                                   << "Please enter batch file name.";
    // The batch file's folder does not exist, so writing fails.
    QTest::newRow("folder missing") << "s.uld"
                                    << "s.log"
                                    << "missing/s.sh"
                                    << "pw"
                                    << "Cannot create file";
    // D/ stands for the temporary folder and is replaced before the comparison.
    QTest::newRow("good") << "s.uld"
                          << "s.log"
                          << "s.sh"
                          << "pw"
                          << "File D/s.sh Created.";
  }
  void okChecksThenWritesTheFile() {
    QFETCH(QString, session);
    QFETCH(QString, log);
    QFETCH(QString, batch);
    QFETCH(QString, password);
    QFETCH(QString, message);
    TempDir dir;
    // An empty name stays empty instead of becoming the folder itself, so the "no ..." rows really
    // leave the field blank.
    auto in = [&](const QString& name) {
      return name.isEmpty() ? std::string() : dir.Path() + "/" + name.toStdString();
    };
    TTestSides sides;
    FillSides(sides, password.toStdString());
    TDBBatchFileCreateDlg dlg(sides.Source.get(), sides.Dest.get());
    dlg.edtSessionFile->SetFileName(in(session));
    dlg.edtLogFile->SetFileName(in(log));
    dlg.edtBatchFile->SetFileName(in(batch));
    // Only the rows whose message starts with "File " expect the dialog to accept and the file to
    // exist.
    bool good = message.startsWith("File ");
    dlg.btnOK->click();
    // A check that fails stops at its first message, so exactly one message appears in every row.
    QCOMPARE(Messages.size(), 1);
    QVERIFY2(Messages.front().startsWith(QString(message).replace("D/", QString::fromStdString(dir.Path() + "/"))),
             qPrintable(Messages.front()));
    QCOMPARE(dlg.result(), good ? int(QDialog::Accepted) : int(QDialog::Rejected));
    std::string file = in(batch);
    QCOMPARE(FileExists(file), good);
    if (!good) return;
    // The file holds exactly the script the options produce.
    QCOMPARE(ReadFileBytes(file), dlg.Options.BatchScript());
    struct stat st {};
    QCOMPARE(stat(file.c_str(), &st), 0);
    // Only the owner may read, write and run the script, since it can hold a password.
    QCOMPARE(st.st_mode & 0777, 0700u);
  }

  // The password stays off the screen; left out, it is in neither the window nor the file.
  void passwordChoice() {
    TempDir dir;
    TTestSides sides;
    FillSides(sides, "S3cret$");
    TDBBatchFileCreateDlg dlg(sides.Source.get(), sides.Dest.get());
    dlg.SetSessionFile(dir.Path() + "/s.uld");
    QCOMPARE(dlg.lblSourceDBType->text(), QString("Sqlite"));
    QCOMPARE(dlg.lblDestDBType->text(), QString("DB2"));
    QVERIFY(dlg.chkPasswordFromEnvironment->isEnabled());
    QVERIFY(!dlg.chkPasswordFromEnvironment->isChecked());
    // The label shows the password masked, never its text.
    QVERIFY2(dlg.lblDestDBOptionString->text().contains("db2_password=********"),
             qPrintable(dlg.lblDestDBOptionString->text()));
    QVERIFY(!dlg.lblDestDBOptionString->text().contains("S3cret"));
    QVERIFY(!dlg.lblCrontabNote->text().contains("FERROVAN_DB2_PASSWORD"));

    // With the environment option ticked, the label drops the password and the crontab note names
    // the variable to set.
    dlg.chkPasswordFromEnvironment->click();
    QVERIFY(!dlg.lblDestDBOptionString->text().contains("db2_password"));
    QVERIFY(dlg.lblCrontabNote->text().contains("FERROVAN_DB2_PASSWORD"));
    // CreateFile writes s.sh next to the session; the script then holds neither the option nor the
    // password.
    QVERIFY(dlg.CreateFile());
    std::string script = ReadFileBytes(dir.Path() + "/s.sh");
    QVERIFY2(script.find("db2_password") == std::string::npos, script.c_str());
    QVERIFY(script.find("S3cret") == std::string::npos);

    dlg.chkPasswordFromEnvironment->click();
    QVERIFY(dlg.CreateFile());
    // Unticked again, the password is written in single quotes, so a shell keeps the '$' as it is.
    QVERIFY(ReadFileBytes(dir.Path() + "/s.sh").find("'db2_password=S3cret$'") != std::string::npos);
  }

  // The crontab line follows the time, the days and the names; Copy puts it on the
  // clipboard; without a name there is no line to copy.
  void crontabLineAndCopy() {
    TTestSides sides;
    FillSides(sides, "pw");
    TDBBatchFileCreateDlg dlg(sides.Source.get(), sides.Dest.get());
    dlg.SetSessionFile("/data/night jobs/orders.uld");
    // By default the line runs at 02:00 every day. Paths are single-quoted because of the space,
    // and output is appended to a .cron.log beside the session.
    QCOMPARE(dlg.edtCrontabLine->text(),
             QString("0 2 * * * '/data/night jobs/orders.sh' >>'/data/night jobs/orders.cron.log' 2>&1"));
    dlg.edtRunTime->setTime(QTime(23, 45));
    // The second entry in the days list means Monday to Friday, written as 1-5.
    dlg.cbbRunDays->setCurrentIndex(1);
    const QString line = "45 23 * * 1-5 '/data/night jobs/orders.sh' >>'/data/night jobs/orders.cron.log' 2>&1";
    QCOMPARE(dlg.edtCrontabLine->text(), line);
    QVERIFY(dlg.lblCrontabNote->text().contains("/data/night jobs/orders.cron.log"));
    // Another text is put on the clipboard first, so the comparison proves that Copy put the line
    // there.
    QGuiApplication::clipboard()->setText("something else");
    dlg.btnCopyCrontab->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), line);

    // Without a batch name there is no line, and Copy is disabled.
    dlg.edtBatchFile->SetFileName("");
    QCOMPARE(dlg.edtCrontabLine->text(), QString());
    QVERIFY(!dlg.btnCopyCrontab->isEnabled());
    // A line break in the name would break the crontab line, so none is built and the note says
    // why.
    dlg.edtBatchFile->SetFileName("/data/a\nb.sh");
    QCOMPARE(dlg.edtCrontabLine->text(), QString());
    QVERIFY(dlg.lblCrontabNote->text().contains("line break"));
  }

  // "Config" edits the batch file's logon in a logon window of its kind, on a
  // connection of its own; Cancel leaves the logon as it was.
  void configEditsTheLogonOfTheFileOnly() {
    TTestSides sides;
    FillSides(sides, "pw");
    TDBBatchFileCreateDlg dlg(sides.Source.get(), sides.Dest.get());
    const QString before = dlg.lblDestDBOptionString->text();
    QStringList titles;
    // Replaces running the config window: the form must already hold the file's logon, and the
    // return value stands for OK (true) or Cancel (false). titles counts the calls, so the first
    // call changes the fields and then cancels.
    dlg.RunConfigFrame = [&](QDialog& frame) {
      titles << frame.windowTitle();
      auto* form = frame.findChild<TDB2LogonForm*>();
      if (!form) return false;
      if (form->edtUsername->text() != "etl" || form->edtServer->currentText() != "SAMPLE" ||
          form->edtHostname->text() != "db.example" || !form->rbTcpip->isChecked())
        return false;
      form->edtUsername->setText("loader");
      form->edtPassword->setText("n3w pass");
      form->edtServer->setEditText("PROD");
      form->edtHostname->setText("db2.example");
      form->edtPort->setValue(50001);
      return titles.size() == 2;  // the first time Cancel
    };
    dlg.btnDestDBConfig->click();
    // After Cancel the label is as it was, even though the form's fields had been changed.
    QCOMPARE(dlg.lblDestDBOptionString->text(), before);
    dlg.btnDestDBConfig->click();
    QCOMPARE(titles, (QStringList{"Logon Config", "Logon Config"}));
    QCOMPARE(dlg.lblDestDBOptionString->text(),
             QString("db2_username=loader db2_password=******** db2_server=PROD db2_protocol=TCPIP "
                     "db2_hostname=db2.example db2_port=50001"));
    // On the command line, the password with a space is double-quoted.
    QVERIFY(dlg.Options.GetDestCmdLine().find(" db2_password=\"n3w pass\" ") != std::string::npos);
    // The edit changed only the file's logon; the program's own connection keeps its user.
    QCOMPARE(sides.Dest->Connection()->Username, std::string("etl"));

    // The same for the source: the SQLite form must show the current database before it is
    // changed.
    dlg.RunConfigFrame = [](QDialog& frame) {
      auto* form = frame.findChild<TSqliteLogonForm*>();
      if (!form || form->edtSqliteFile->currentText() != QString::fromStdString(ChinookFile())) return false;
      form->edtSqliteFile->setEditText("/data/other.db");
      return true;
    };
    dlg.btnSourceDBConfig->click();
    QCOMPARE(dlg.lblSourceDBOptionString->text(), QString("sqlite_database=\"/data/other.db\""));
    // The program's source connection still points at the original database.
    QCOMPARE(sides.Source->Connection()->Database, ChinookFile());
  }

  void everyControlIsNamedAndTheScreenshot() {
    TTestSides sides;
    FillSides(sides, "pw");
    sides.Source->Connection()->Database = "/home/etl/data/shop.db";
    TDBBatchFileCreateDlg dlg(sides.Source.get(), sides.Dest.get());
    dlg.SetSessionFile("/home/etl/sessions/orders.uld");
    // Every input control and every button or page must have a name or caption; the lists hold the
    // ones that do not.
    QCOMPARE(UnnamedInputControls(&dlg), std::vector<std::string>{});
    QCOMPARE(UncaptionedButtonsAndPages(&dlg), std::vector<std::string>{});
    // A screenshot is saved only when FERROVAN_UI_SCREENSHOTS names a folder.
    if (const char* shots = std::getenv("FERROVAN_UI_SCREENSHOTS")) {
      dlg.resize(dlg.sizeHint());
      QVERIFY(dlg.grab().save(QString(shots) + "/batch-file-dialog.png"));
    }
  }

  // The main window asks the active window for its session (which saves it first);
  // a window without a session, or none, leaves the choice to the batch-file window.
  void mainWindowOpensItForTheActiveSession_data() {
    // "-" means no child window at all. Table, query and all-tables sessions are passed on; an SQL
    // window or a window never saved passes an empty name.
    QTest::addColumn<QString>("childFile");
    QTest::addColumn<QString>("session");
    QTest::newRow("table session") << "/d/orders.uld"
                                   << "/d/orders.uld";
    QTest::newRow("query session") << "/d/q.ulq"
                                   << "/d/q.ulq";
    QTest::newRow("all tables") << "/d/a.ula"
                                << "/d/a.ula";
    QTest::newRow("sql window") << "/d/x.sql"
                                << "";
    QTest::newRow("never saved") << ""
                                 << "";
    QTest::newRow("no window") << "-"
                               << "";
  }
  void mainWindowOpensItForTheActiveSession() {
    QFETCH(QString, childFile);
    QFETCH(QString, session);
    TTestSides sides;
    // The batch-file window is replaced by a hook that records the name it was given, and messages
    // are captured instead of shown.
    TMainForm main(sides.Source.get(), sides.Dest.get(), nullptr);
    main.ShowMessage = [this](const QString& text) { Messages << text; };
    QStringList opened;
    main.OpenBatchFileDialog = [&](const std::string& file) { opened << QString::fromStdString(file); };
    if (childFile != "-") main.AddForm(new TTestChild(childFile.toStdString()), "A");
    // The main window is marked as logged on before the menu action is triggered.
    main.SetLoggedOn(true);
    main.actCreateBatchFile->trigger();
    // The window is opened once in every row, with the session or with an empty name.
    QCOMPARE(opened, QStringList{session});
    // No row shows a message, not even when there is no window at all.
    QCOMPARE(Messages, QStringList());
  }
};

FERROVAN_QTEST_MAIN(BatchFileDlgTest)
#include "BatchFileDlgTest.moc"
