// The table wizard against Chinook and the DB2 test server, through the real ODBC
// path: the page rules, the sample rows, a run read back, and its saved session run by
// the command line.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "UiFixtures.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "session/UConvertSession.h"
#include "session/USessionManager.h"
#include "sqlite/USqliteConvertObjectFactory.h"
#include "support/DbRows.h"
#include "support/QtTestMain.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"
#include "ui/UAccessibility.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UDBTableLoadWizard.h"
#include "ui/UUiDialogs.h"

using ferrovan_test::RunFerrovan;
using ferrovan_test::TProcessResult;

namespace {

// Not the source table's name, so choosing the source selects no destination by itself.
const char* DestTableName = "TW_GENRE";
// Returns the destination name wrapped in double quotes, as a delimited identifier, for every
// script and query that names the table.
std::string Quoted() { return std::string("\"") + DestTableName + "\""; }

// A table wizard on a SQLite file (Chinook unless another is given) and an empty DB2
// table for Chinook's Genre; its first dialog shown.
struct TWizard {
  // Holds the saved session file in the import test and is removed with the fixture.
  TempDir Dir;
  TTestSides Sides;
  TSqliteConvertObjectFactory SourceConvert;
  TDB2ConvertObjectFactory DestConvert;
  TSessionManager Manager{nullptr};
  // Each text the wizard shows through UiDialogs, in order; the tests compare it joined, so an
  // empty list reads as an empty string.
  std::vector<std::string> Messages;
  // Declared last, so it is destroyed first, before the sides and factories whose pointers it was
  // given.
  std::unique_ptr<TTransveyTableWizard> Wizard;

  // The order matters: both sides connect, the table is rebuilt, and each factory gets its
  // connection before the wizard is built from them, so the wizard starts on live connections.
  explicit TWizard(const std::string& sourceFile = ChinookFile()) {
    Sides.Source->Connection()->Database = sourceFile;
    Sides.Source->Connection()->Connect();
    Sides.ConnectDest();
    // Dropped and created again, so each test starts with an empty table whose two columns match
    // Genre's.
    RunScript(*Sides.Dest->Connection(), "drop table if exists " + Quoted() + "; create table " + Quoted() +
                                             " (\"GENREID\" integer, \"NAME\" varchar(120))");
    SourceConvert.SetConnection(Sides.Source->Connection());
    DestConvert.SetConnection(Sides.Dest->Connection());
    // Captures this fixture, which is why cleanup resets UiDialogs after every test.
    UiDialogs().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
    Wizard = std::make_unique<TTransveyTableWizard>(Sides.Source.get(), Sides.Dest.get(), &SourceConvert, &DestConvert);
    Wizard->Build();
    Wizard->SetSessionManager(&Manager);
    // Only the first page is shown; the tests move between pages by clicking each page's own
    // buttons.
    Wizard->Dialog(0)->show();
  }

  // Looks a control up by object name on one page, numbered from 0; findChild gives null when
  // nothing matches.
  template <class T = QWidget>
  T* Find(int page, const char* name) const {
    return Wizard->Dialog(page)->findChild<T*>(name);
  }
  QComboBox* Combo(int page, const char* name) const { return Find<QComboBox>(page, name); }
  void Next(int page) const { Wizard->Dialog(page)->btnNext->click(); }
  void Back(int page) const { Wizard->Dialog(page)->btnBack->click(); }
  // The pages on the screen, by number from 1.
  QString Shown() const {
    QStringList shown;
    for (int i = 0; i < Wizard->DialogCount(); ++i)
      if (Wizard->Dialog(i)->isVisible()) shown << QString::number(i + 1);
    return shown.join(",");
  }
  void ChooseSource(const char* table = "Genre") { Combo(0, "cbbSourceTable")->setCurrentText(table); }
  void ChooseDest() { Combo(1, "cbbDestTable")->setCurrentText(DestTableName); }
  // Rows ordered by GENREID, in the same form as ChinookGenres, so the two compare as joined text.
  std::vector<std::string> DestRows() {
    return QueryRows(*Sides.Dest->Connection(), "select \"GENREID\", \"NAME\" from " + Quoted() + " order by 1");
  }
};

// Joined, so a failed comparison shows the values.
QString J(const std::vector<std::string>& items) {
  // For example {"a", "b"} becomes "a / b" and an empty list becomes an empty string.
  QStringList list;
  for (const auto& item : items) list << QString::fromStdString(item);
  return list.join(" / ");
}

// Reads the expected rows from Chinook on a separate connection, bypassing the wizard, ordered by
// id like DestRows.
std::vector<std::string> ChinookGenres() {
  TUniConnection chinook;
  chinook.ProviderName = "Sqlite";
  chinook.Database = ChinookFile();
  chinook.Connect();
  return QueryRows(chinook, "select GenreId, Name from Genre order by 1");
}

QStringList Header(QTableWidget* grid) {
  QStringList names;
  for (int c = 0; c < grid->columnCount(); ++c)
    names << (grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text() : QString());
  return names;
}

}  // namespace

class TableWizardTest : public QObject {
  Q_OBJECT

 private slots:
  // Drops the message hook, which still points at the finished test's fixture.
  void cleanup() { UiDialogs() = {}; }

  void NextIsRefusedWithTheReason_data() {
    // The page is counted from 1; change names what is done on page 2 before its Next, and message
    // is the one text expected.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("page 1, no source table") << 1 << ""
                                             << "choice or input table name";
    QTest::newRow("page 2, no destination table") << 2 << ""
                                                  << "select table name";
    QTest::newRow("page 2, update without a key") << 2 << "update no key"
                                                  << "select update key";
    QTest::newRow("page 2, no column ticked") << 2 << "none ticked"
                                              << "please select table fields.";
  }
  void NextIsRefusedWithTheReason() {
    QFETCH(int, page);
    QFETCH(QString, change);
    QFETCH(QString, message);
    TWizard w;
    // Page 2 cases first pass page 1 with no message, so the one message comes from page 2 alone.
    if (page == 2) {
      w.ChooseSource();
      w.Next(0);
      QCOMPARE(J(w.Messages), QString());
      // The empty change leaves the destination unchosen; the other page 2 cases choose it, so
      // only their own missing choice is refused.
      if (!change.isEmpty()) w.ChooseDest();
      if (change == "update no key") {
        w.Combo(1, "cbbLoadType")->setCurrentText("Update");
        QVERIFY(w.Combo(1, "cbbUpdateKey")->isVisible());
        // The key combo shows only after Update is chosen; index -1 clears it.
        w.Combo(1, "cbbUpdateKey")->setCurrentIndex(-1);
      } else if (change == "none ticked") {
        w.Find<QAbstractButton>(1, "btnSelectNone")->click();
      }
    }
    w.Next(page - 1);
    QCOMPARE(J(w.Messages), J({message.toStdString()}));
    QCOMPARE(w.Shown(), QString::number(page));
    // An empty table shows that the refused Next loaded nothing.
    QCOMPARE(J(w.DestRows()), QString());
  }

  void BackKeepsWhatWasChosen() {
    TWizard w;
    w.ChooseSource();
    w.Next(0);
    w.ChooseDest();
    w.Combo(1, "cbbLoadType")->setCurrentText("Replace");
    w.Next(1);
    QCOMPARE(w.Shown(), QString("3"));
    // A value set on page 3 must survive going back two pages and forward again.
    w.Find<QSpinBox>(2, "edtErrorsToAllow")->setValue(7);
    w.Back(2);
    QCOMPARE(w.Shown(), QString("2"));
    QCOMPARE(w.Combo(1, "cbbDestTable")->currentText(), QString(DestTableName));
    QCOMPARE(w.Combo(1, "cbbLoadType")->currentText(), QString("Replace"));
    w.Back(1);
    QCOMPARE(w.Shown(), QString("1"));
    QCOMPARE(w.Combo(0, "cbbSourceTable")->currentText(), QString("Genre"));
    // Column 0 has no header, so column 1 holds GenreId, and "1" is its first sample value.
    QCOMPARE(w.Wizard->SourceDialog()->DataGrid->item(0, 1)->text(), QString("1"));
    w.Next(0);
    w.Next(1);
    QCOMPARE(w.Shown(), QString("3"));
    QCOMPARE(w.Find<QSpinBox>(2, "edtErrorsToAllow")->value(), 7);
    QCOMPARE(J(w.Messages), QString());
  }

  void TheSourceTableShowsItsSampleRows() {
    TWizard w;
    QTableWidget* grid = w.Wizard->SourceDialog()->DataGrid;
    // Before a table is chosen the grid has two columns and one row.
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->rowCount(), 1);
    w.ChooseSource();
    QCOMPARE(Header(grid).join(","), QString(",GenreId,Name"));
    // Only ten sample rows are shown for Genre; column 0 counts them from 1 to 10.
    QCOMPARE(grid->rowCount(), 10);
    QCOMPARE(grid->item(0, 0)->text(), QString("1"));
    QCOMPARE(grid->item(9, 0)->text(), QString("10"));
    QCOMPARE(grid->item(0, 2)->text(), QString("Rock"));
    // Another table replaces the rows and the columns.
    w.ChooseSource("MediaType");
    QCOMPARE(Header(grid).join(","), QString(",MediaTypeId,Name"));
    QCOMPARE(grid->rowCount(), 5);
  }

  void SampleColumnsFitTheirTextUpTo200Pixels() {
    TempDir dir;
    std::string file = dir.Path() + "/wide.db";
    std::string longText(300, 'x');
    RunSqliteScript(file,
                    "create table wide (a text, b text, c text); create table empty (a text);"
                    "insert into wide values ('" +
                        longText + "', 'y', 'z'), ('s', 'y', '" + longText + "');");
    TWizard w(file);
    QTableWidget* grid = w.Wizard->SourceDialog()->DataGrid;
    // Qt gives pointSize -1 for a font set in pixels, so pixelSize is used then.
    int size = grid->font().pointSize() > 0 ? grid->font().pointSize() : grid->font().pixelSize();
    w.ChooseSource("wide");
    // A long value in the first row is capped at the next row; one in the last row too.
    QCOMPARE(grid->columnWidth(1), 200);
    QCOMPARE(grid->columnWidth(3), 200);
    // Column b holds only "y", so its width is the larger of the default section size and the font
    // size.
    QCOMPARE(grid->columnWidth(2), std::max(grid->horizontalHeader()->defaultSectionSize(), size));
    // Only the column width is capped; the cell keeps all 300 characters.
    QCOMPARE(grid->item(1, 3)->text(), QString::fromStdString(longText));

    w.ChooseSource("empty");
    QCOMPARE(Header(grid).join(","), QString(",a"));
    QCOMPARE(grid->rowCount(), 1);
    // A table with no rows still gets one row and a capped column.
    QVERIFY(grid->columnWidth(1) <= 200);
  }

  void AnImportRunsOnTheLastPageAndItsSavedSessionRunsFromTheCommandLine() {
    TWizard w;
    w.ChooseSource();
    w.Next(0);
    w.ChooseDest();
    w.Next(1);
    // The preview on page 3 is headed by the destination's column names, upper case, not the
    // source's.
    auto* preview = w.Find<QTableWidget>(2, "grdPreview");
    QCOMPARE(Header(preview).join(","), QString(",GENREID,NAME"));
    QCOMPARE(preview->item(0, 2)->text(), QString("Rock"));

    TOutputDlg* last = w.Wizard->OutputDialog();
    QCOMPARE(w.Find<QPushButton>(2, "btnNext")->text(), QString("Import"));
    bool runningShown = false, closeRefused = false;
    std::vector<std::string> messagesWhileRunning;
    // Zero interval and a replaced ProcessEventsNow let the check below run from inside the import
    // itself.
    w.Wizard->ExecuteController()->EventInterval = std::chrono::milliseconds(0);
    w.Wizard->ExecuteController()->ProcessEventsNow = [&] {
      // Once the running state has been seen, later calls do nothing, so the closes are tried only
      // up to that call.
      if (runningShown) return;
      runningShown = last->isVisible() && last->btnStop->isEnabled() && !last->btnClose->isEnabled() &&
                     !last->btnBack->isEnabled() && !last->btnSaveSession->isEnabled();
      // Closing any page while the run goes is refused, the last one included.
      closeRefused = !w.Wizard->Dialog(2)->close() && !last->close() && last->isVisible();
      messagesWhileRunning = w.Messages;
    };
    w.Next(2);
    QCOMPARE(w.Shown(), QString("4"));
    QVERIFY(runningShown);
    QVERIFY(closeRefused);
    // One message for each refused close, page 3 and then the last page.
    QCOMPARE(J(messagesWhileRunning), J({TConvertWizard::RunningCloseText, TConvertWizard::RunningCloseText}));
    QCOMPARE(J(w.DestRows()), J(ChinookGenres()));
    QVERIFY(last->memOutput->toPlainText().contains("End Convert"));
    QVERIFY(last->btnClose->isEnabled() && last->btnBack->isEnabled() && !last->btnStop->isEnabled());
    // Screenshots are saved only when the variable names a folder, one file per page.
    if (const char* shots = std::getenv("FERROVAN_UI_SCREENSHOTS"))
      for (int i = 0; i < w.Wizard->DialogCount(); ++i)
        QVERIFY(
            w.Wizard->Dialog(i)->grab().save(QString(shots) + "/table-wizard-page" + QString::number(i + 1) + ".png"));

    std::string sessionFile = w.Dir.Path() + "/genre.uld";
    // Stands in for the save dialog, answering saved with a fixed file, so no window opens.
    w.Manager.SaveDialog = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
      TSessionSaveDialogResult result;
      result.Saved = true;
      result.FileName = sessionFile;
      return result;
    };
    w.Messages.clear();
    last->btnSaveSession->click();
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(w.Wizard->Session()->FileName, sessionFile);

    // Emptied again, so the rows that follow come from the command-line run alone.
    RunScript(*w.Sides.Dest->Connection(), "delete from " + Quoted());
    // Database path and password are quoted so a space in them stays inside one argument.
    std::string logon = "\"sqlite_database=" + ChinookFile() + "\" db2_username=" + TestEnv("FERROVAN_TEST_DB2_USER") +
                        " \"db2_password=" + TestEnv("FERROVAN_TEST_DB2_PASSWORD") +
                        "\" db2_server=" + TestEnv("FERROVAN_TEST_DB2_DATABASE") +
                        " db2_protocol=TCPIP db2_hostname=" + TestEnv("FERROVAN_TEST_DB2_HOST") +
                        " db2_port=" + TestEnv("FERROVAN_TEST_DB2_PORT");
    TProcessResult run = RunFerrovan(w.Dir, logon + " \"session=" + sessionFile + "\"");
    // On failure the process output is printed as the message.
    QVERIFY2(run.ExitCode == 0, (run.Out + run.Err).c_str());
    QCOMPARE(J(w.DestRows()), J(ChinookGenres()));

    // Back from the last page, then Close there: every page goes.
    last->btnBack->click();
    QCOMPARE(w.Shown(), QString("3"));
    w.Next(2);
    QCOMPARE(w.Shown(), QString("4"));
    // Close on the last page hides every page, not only its own.
    last->btnClose->click();
    QCOMPARE(w.Shown(), QString());
  }

  // The map page shows the NULLIF texts the windows keep out of sight: a text edited
  // there is loaded as null.
  void TheMapPageEditsTheNullIfTexts() {
    TWizard w;
    w.ChooseSource();
    w.Next(0);
    w.ChooseDest();
    auto* fields = w.Find<QTableWidget>(1, "grdFields");
    // The column is visible on this page and is headed NULLIF, as the header check below shows.
    QVERIFY(!fields->isColumnHidden(TMapController::colNullIf));
    QCOMPARE(Header(fields).join(","), QString("Include,File Column,Table Field,Date/Number Format,NULLIF"));
    // Row 1 maps Name, whose NULLIF text starts as "NULL" and can be edited.
    QTableWidgetItem* nullIf = fields->item(1, TMapController::colNullIf);
    QCOMPARE(nullIf->text(), QString("NULL"));
    QVERIFY(nullIf->flags() & Qt::ItemIsEditable);
    nullIf->setText("Rock");
    w.Next(1);
    w.Next(2);
    QCOMPARE(J(w.Messages), QString());
    std::vector<std::string> expected = ChinookGenres();
    // Checks that the first row really is Rock before it is changed to the expected null.
    QCOMPARE(QString::fromStdString(expected.front()), QString("1|Rock"));
    expected.front() = "1|<null>";
    QCOMPARE(J(w.DestRows()), J(expected));
  }

  void CancelOnAnyPageClosesTheWizard() {
    TWizard w;
    w.ChooseSource();
    w.Next(0);
    // Page 1 is shown again, so Cancel on page 2 must close a page other than its own.
    w.Wizard->Dialog(0)->show();
    w.Wizard->Dialog(1)->btnCancel->click();
    QCOMPARE(w.Shown(), QString());
  }

  void ShowLastsUntilNoPageIsShown() {
    TWizard w;
    // Hidden first, so Show itself must bring up page 1.
    w.Wizard->Dialog(0)->hide();
    w.ChooseSource();
    QString shownAfterNext;
    // Should Show return early, this still ends whatever is left open.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [&] {
      for (int i = 0; i < w.Wizard->DialogCount(); ++i) w.Wizard->Dialog(i)->hide();
    });
    failsafe.start(60000);
    // Runs once Show's wait has started; the nested timer reads the pages only after Next has been
    // handled, then cancels so Show can return.
    QTimer::singleShot(0, [&] {
      w.Next(0);
      QTimer::singleShot(0, [&] {
        shownAfterNext = w.Shown();
        w.Wizard->Dialog(1)->btnCancel->click();
      });
    });
    w.Wizard->Show();
    QCOMPARE(shownAfterNext, QString("2"));
    // Show has returned only because no page is left shown.
    QCOMPARE(w.Shown(), QString());
  }

  void EveryPageNamesItsControls() {
    TWizard w;
    w.ChooseSource();
    w.Next(0);
    w.ChooseDest();
    w.Next(1);
    for (int i = 0; i < w.Wizard->DialogCount(); ++i) {
      QWidget* page = w.Wizard->Dialog(i);
      // Each list names the controls missing a name or caption; empty lists mean every control on
      // every page has one.
      QCOMPARE(J(UnnamedInputControls(page)), QString());
      QCOMPARE(J(UncaptionedButtonsAndPages(page)), QString());
    }
    // The destination page creates a table from the source's columns, as the window does.
    QStringList proposed;
    // Records the proposed column names and returns false, so the create-table dialog is declined
    // and nothing is created.
    w.Wizard->TableConfiguration()->TableDest()->ShowCreateTableDialog = [&](TCreateTableDlg& dialog) {
      for (int r = 0; r < dialog.grdColumns->rowCount(); ++r)
        proposed << dialog.grdColumns->item(r, TCreateTableDlg::colName)->text();
      return false;
    };
    w.Find<QAbstractButton>(1, "btnNewTable")->click();
    QCOMPARE(proposed.join(" / "), QString("GenreId / Name"));
    // The step text bolds the current step: Open Source on page 1, Import on the last page.
    QVERIFY(w.Wizard->Dialog(0)->StepImage->text().startsWith("<b>Open Source</b><br>Dest Table<br>"));
    QVERIFY(w.Wizard->Dialog(3)->StepImage->text().endsWith("<b>Import</b><br>"));
  }
};

// The moc include below is needed because a Q_OBJECT class is declared in this .cpp file.
FERROVAN_QTEST_MAIN(TableWizardTest)
#include "TableWizardTest.moc"
