// The "Import From Query" window and the query wizard against a small SQLite file and
// the DB2 test server, through the real ODBC path: the messages that stop Get Fields or a
// run, the refusal of a query that would write to the source, an import read back, a
// saved session run by the command line, and the wizard's page rules.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QSpinBox>
#include <QToolButton>
#include <QAccessible>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "UiFixtures.h"
#include "base/UExceptions.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "session/UConvertSession.h"
#include "session/UDBConvertOptions.h"
#include "session/USessionManager.h"
#include "sqlite/USqliteConvertObjectFactory.h"
#include "sqlite/USqliteReader.h"
#include "support/DbRows.h"
#include "support/QtTestMain.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"
#include "ui/UAccessibility.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UDBQueryLoadForm.h"
#include "ui/UDBQueryLoadWizard.h"
#include "ui/USaveSqlDlg.h"
#include "ui/UUiDialogs.h"
#include "ui/UViewDataForm.h"

using ferrovan_test::RunFerrovan;
using ferrovan_test::TProcessResult;

namespace {

// Quoted upper case: a DB2 catalogue keeps names in capitals.
const char* DestTableName = "QW_PEOPLE";
// Wraps the name in double quotes without escaping, so DB2 keeps its exact case. A name must not
// itself contain a double quote.
std::string Quoted(const std::string& name = DestTableName) { return "\"" + name + "\""; }
// id < 3 selects Ann and Bo out of the three rows, which are the two rows of ImportedRows.
const char* PeopleQuery = "select id, name, born from people where id < 3";
// Rows in the ID|NAME|BORN form that DestRows returns, ordered by ID.
const std::vector<std::string> ImportedRows = {"1|Ann|2001-02-03", "2|Bo|1999-12-31"};

// Joined, so a failed comparison shows the values.
QString J(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << QString::fromStdString(item);
  return list.join(" / ");
}

// A three-row SQLite table "people", an empty DB2 table of the same columns, and the
// factories a window gets.
struct TSides {
  // Dir comes first so that SourceFile, built from Dir.Path(), is set after it, since members
  // initialise in declaration order.
  TempDir Dir;
  std::string SourceFile = Dir.Path() + "/people.db";
  TTestSides Sides;
  TSqliteConvertObjectFactory SourceConvert;
  TDB2ConvertObjectFactory DestConvert;
  // Built with nullptr. SaveTo replaces its SaveDialog, so saving needs no file dialog.
  TSessionManager Manager{nullptr};
  // Filled through UiDialogs().ShowMessage, which the constructor points at this object. cleanup
  // clears that hook after each test.
  std::vector<std::string> Messages;

  // Writes the three-row people table, points the source connection at that file before
  // connecting, connects DB2 and recreates the empty destination table.
  TSides() {
    RunSqliteScript(SourceFile,
                    "create table people (id integer, name text, born text);"
                    "insert into people values (1, 'Ann', '2001-02-03'), (2, 'Bo', '1999-12-31'),"
                    " (3, 'Cy', '2010-07-04');");
    Sides.Source->Connection()->Database = SourceFile;
    Sides.Source->Connection()->Connect();
    Sides.ConnectDest();
    CreateDestTable(DestTableName);
    SourceConvert.SetConnection(Sides.Source->Connection());
    DestConvert.SetConnection(Sides.Dest->Connection());
    UiDialogs().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
  }
  // The table is dropped if it exists, then created, so every fixture starts empty whatever an
  // earlier failed run left behind.
  void CreateDestTable(const std::string& name) {
    RunScript(*Sides.Dest->Connection(), "drop table if exists " + Quoted(name) + "; create table " + Quoted(name) +
                                             " (\"ID\" integer, \"NAME\" varchar(20), \"BORN\" date)");
  }
  // Ordered by ID so that the comparisons do not depend on insert order.
  std::vector<std::string> DestRows(const std::string& name = DestTableName) {
    return QueryRows(*Sides.Dest->Connection(),
                     "select \"ID\", \"NAME\", \"BORN\" from " + Quoted(name) + " order by 1");
  }
  // What the source file holds: its rows, its tables and its user version.
  std::vector<std::string> SourceState() {
    return QueryRows(*Sides.Source->Connection(),
                     "select (select group_concat(id || name || born, ',') from people),"
                     " (select group_concat(name, ',') from sqlite_master),"
                     " (select user_version from pragma_user_version)");
  }
  // Call this before clicking btnSaveSession: the manager will then report a confirmed save to
  // file.
  void SaveTo(const std::string& file) {
    Manager.SaveDialog = [file](const std::string&, const std::string&, const std::string&, const std::string&) {
      TSessionSaveDialogResult result;
      result.Saved = true;
      result.FileName = file;
      return result;
    };
  }
  // The arguments RunFerrovan passes to the program. Values that hold a path or the password are
  // quoted, and the DB2 values come from the same environment variables the fixture connects with.
  std::string LogonArguments() const {
    return "\"sqlite_database=" + SourceFile + "\" db2_username=" + TestEnv("FERROVAN_TEST_DB2_USER") +
           " \"db2_password=" + TestEnv("FERROVAN_TEST_DB2_PASSWORD") +
           "\" db2_server=" + TestEnv("FERROVAN_TEST_DB2_DATABASE") +
           " db2_protocol=TCPIP db2_hostname=" + TestEnv("FERROVAN_TEST_DB2_HOST") +
           " db2_port=" + TestEnv("FERROVAN_TEST_DB2_PORT");
  }
};

// Adds a query window on top of the fixture. A non-empty fileName opens that session file when the
// window is built, as the main window does.
struct TWindow : TSides {
  std::unique_ptr<TDBQueryLoadForm> Form;

  explicit TWindow(const std::string& fileName = "") {
    Form.reset(CreateQueryLoadForm(Sides.Source.get(), Sides.Dest.get(), &SourceConvert, &DestConvert, &Manager,
                                   nullptr, fileName));
    Form->show();
  }
  template <class T = QWidget>
  T* Find(const char* name) const {
    return Form->findChild<T*>(name);
  }
  QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
  void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }
  void TypeSql(const std::string& sql) const {
    Find<QPlainTextEdit>("edtSql")->setPlainText(QString::fromStdString(sql));
  }
  // The controller behind grdFields; its row count and map string stand for the fields read by Get
  // Fields.
  TMapController& Map() const { return *Form->QueryConfiguration()->MapController; }
  // The static_cast relies on a query window's session holding query source options.
  TQuerySourceOptions& Source() const { return static_cast<TQuerySourceOptions&>(*Form->Session()->SourceOptions); }
  void ChooseDestTable(const char* name = DestTableName) { Combo("cbbDestTable")->setCurrentText(name); }
  std::string Log() const { return Find<QPlainTextEdit>("memOutput")->toPlainText().toStdString(); }
  // The source-field column of each grid row, top to bottom.
  std::vector<std::string> SourceFieldsInGrid() const {
    std::vector<std::string> names;
    auto* grid = Find<QTableWidget>("grdFields");
    for (int r = 0; r < grid->rowCount(); ++r)
      names.push_back(grid->item(r, TMapController::colSource)->text().toStdString());
    return names;
  }
};

}  // namespace

class QueryLoadFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Resets all three global hooks that the tests replace, so none of them points into a destroyed
  // test object.
  void cleanup() {
    UiDialogs() = {};
    TViewDataForm::ShowHook() = nullptr;
    DestSqlHandler() = nullptr;
  }

  void TheWindowIsLabelledAndGetFieldsFillsTheGridAndPreview() {
    TWindow w;
    QCOMPARE(w.Form->windowTitle(), QString("Import From Query"));
    w.TypeSql(PeopleQuery);
    w.Click("btnGetFields");
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(J(w.SourceFieldsInGrid()), QString("id / name / born"));
    // A screen reader names each row's check box by the query's field.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.Find<QTableWidget>("grdFields"));
    QVERIFY(grid && grid->tableInterface());
    QStringList spoken;
    for (int r = 0; r < 3; ++r)
      spoken << grid->tableInterface()->cellAt(r, TMapController::colInclude)->text(QAccessible::Name);
    QCOMPARE(spoken.join(" / "), QString("Include id / Include name / Include born"));
    // "Data" is the item name a query source is given; the create-table dialog proposes it as the
    // table name.
    QCOMPARE(w.Source().ItemName, std::string("Data"));
    // The dialog proposes the query's fields, typed as the table's columns they come from.
    QStringList proposed;
    QString proposedName;
    // Returning false cancels the dialog, so the test only records what was proposed and no table
    // is created.
    w.Form->QueryConfiguration()->TableDest()->ShowCreateTableDialog = [&](TCreateTableDlg& dialog) {
      proposedName = dialog.edtTableName->text();
      for (int r = 0; r < dialog.grdColumns->rowCount(); ++r)
        proposed << QString::fromStdString(dialog.RowName(r) + " " + dialog.RowType(r));
      return false;
    };
    w.Click("btnNewTable");
    QCOMPARE(proposedName, QString("Data"));
    // id takes INTEGER from the people column it comes from. name and born come from text columns
    // and are proposed as CLOB(1048576).
    QCOMPARE(proposed.join(" / "), QString("id INTEGER / name CLOB(1048576) / born CLOB(1048576)"));
    auto* preview = w.Find<QTableWidget>("grdPreview");
    // Two rows, because the query keeps id < 3.
    QCOMPARE(preview->rowCount(), 2);
    // The preview has a leading column before the fields, so name is preview column 2 and row 1 is
    // Bo.
    QCOMPARE(preview->item(1, 2)->text(), QString("Bo"));
    // The field chosen in the grid is the column selected in the preview, as in the table window.
    w.Find<QTableWidget>("grdFields")->setCurrentCell(2, TMapController::colSource);
    // Field row 2 (born) matches preview column 3, following the same one-column offset.
    QVERIFY(preview->selectionModel()->isColumnSelected(3, {}));
    QVERIFY(!preview->selectionModel()->isColumnSelected(2, {}));
    QCOMPARE(J(UnnamedInputControls(w.Form.get())), QString());
    QCOMPARE(J(UncaptionedButtonsAndPages(w.Form.get())), QString());

    // Each click toggles the editor between wrapping at the widget width and no wrapping.
    w.Click("btnWrap");
    QCOMPARE(w.Find<QPlainTextEdit>("edtSql")->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    w.Click("btnWrap");
    QCOMPARE(w.Find<QPlainTextEdit>("edtSql")->lineWrapMode(), QPlainTextEdit::NoWrap);
  }

  // Each result column gets the type of the table column it comes from, or else the type
  // its values need; names stay as the query gives them, made unique.
  void AQuerysColumnsAreProposedWithTheTypesTheyHold() {
    TWindow w;
    RunSqliteScript(w.SourceFile,
                    "create table products (id integer primary key, price decimal(10,2), name varchar(40));"
                    "insert into products values (1, 9.99, 'Pen'), (2, 12.5, 'Pad'), (3, 100, 'Ink');");
    // price*2 comes from no table column, so its values make it DOUBLE. The literal 'x' becomes
    // VARCHAR(255). The second id is renamed id_2.
    w.TypeSql("select id, price, name, price*2 as twice, 'x' as lit, id from products");
    w.Click("btnGetFields");
    QCOMPARE(J(w.Messages), QString());
    QStringList proposed;
    std::string notes = "unset";
    w.Form->QueryConfiguration()->TableDest()->ShowCreateTableDialog = [&](TCreateTableDlg& dialog) {
      for (int r = 0; r < dialog.grdColumns->rowCount(); ++r)
        proposed << QString::fromStdString(dialog.RowName(r) + " " + dialog.RowType(r));
      notes = dialog.NotesText();
      return false;
    };
    w.Click("btnNewTable");
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(proposed.join(" / "), QString("id INTEGER / price DECIMAL(10,2) / name VARCHAR(40) / twice DOUBLE / "
                                           "lit VARCHAR(255) / id_2 INTEGER"));
    // The dialog's notes stay empty, meaning there is nothing to warn about for these columns.
    QCOMPARE(notes, std::string());
  }

  void ADestinationTableNamedDataIsChosenByGetFields() {
    TWindow w;
    w.CreateDestTable("Data");
    // The table list is refreshed so the combo contains the "Data" table just created.
    w.Click("btnRefreshTables");
    w.TypeSql(PeopleQuery);
    w.Click("btnGetFields");
    // Get Fields picks the table whose name equals the source's item name.
    QCOMPARE(w.Combo("cbbDestTable")->currentText(), QString("Data"));
    // Field row 1 (name) maps to destination column 1 (NAME).
    QCOMPARE(w.Map().RowDest(1), 1);
    // The fixture recreates only QW_PEOPLE, so this extra table is dropped here.
    RunScript(*w.Sides.Dest->Connection(), "drop table \"Data\"");
  }

  void GetFieldsAndImportStopWithTheReason_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("getFields");
    QTest::addColumn<bool>("chooseTable");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    // An editor holding only blanks and line breaks counts as an empty query.
    QTest::newRow("import, empty query") << "  \n " << false << true << "btnConvert"
                                         << "Please input query.";
    QTest::newRow("get fields, empty query") << "" << false << false << "btnGetFields"
                                             << "Please input query.";
    QTest::newRow("get fields, no such table") << "select * from nosuch" << false << false << "btnGetFields"
                                               << "no such table: nosuch";
    QTest::newRow("get fields, not SQL") << "selec id from people" << false << false << "btnGetFields"
                                         << "syntax error";
    QTest::newRow("import, no destination table") << PeopleQuery << true << false << "btnConvert"
                                                  << "select table name";
    // The table is chosen but Get Fields never ran, so there are no fields to import.
    QTest::newRow("import, no fields read") << PeopleQuery << false << true << "btnConvert"
                                            << "please select table fields.";
  }
  // Each row must give exactly one message containing its text. The Import button stays usable and
  // the destination stays empty.
  void GetFieldsAndImportStopWithTheReason() {
    QFETCH(QString, sql);
    QFETCH(bool, getFields);
    QFETCH(bool, chooseTable);
    QFETCH(QString, button);
    QFETCH(QString, message);
    TWindow w;
    w.TypeSql(sql.toStdString());
    if (getFields) w.Click("btnGetFields");
    if (chooseTable) w.ChooseDestTable();
    w.Click(button.toUtf8().constData());
    QCOMPARE(static_cast<int>(w.Messages.size()), 1);
    QVERIFY2(QString::fromStdString(w.Messages[0]).contains(message), w.Messages[0].c_str());
    QVERIFY(w.Find<QAbstractButton>("btnConvert")->isEnabled());
    QCOMPARE(J(w.DestRows()), QString());
  }

  // The last two rows place the write after a harmless select, so checking only the first
  // statement would not catch them.
  void AQueryThatWouldWriteIsRefusedAndTheSourceStaysAsItWas_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << "delete from people";
    QTest::newRow("insert") << "insert into people values (4, 'Di', '2000-01-01')";
    QTest::newRow("update") << "update people set name = 'X'";
    QTest::newRow("drop") << "drop table people";
    QTest::newRow("attach") << "attach 'other.db' as other";
    QTest::newRow("pragma that writes") << "pragma user_version = 9";
    QTest::newRow("a delete after a select") << "select * from people; delete from people";
    QTest::newRow("a trailing delete after a semicolon") << "select 1; delete from people;";
  }
  void AQueryThatWouldWriteIsRefusedAndTheSourceStaysAsItWas() {
    QFETCH(QString, sql);
    TWindow w;
    std::vector<std::string> before = w.SourceState();
    w.TypeSql(sql.toStdString());
    w.Click("btnGetFields");
    QCOMPARE(static_cast<int>(w.Messages.size()), 1);
    // rfind(…, 0) == 0 checks that the message starts with the refusal text. No fields are read,
    // and the source file is unchanged.
    QVERIFY2(w.Messages[0].rfind(TSqliteReader::NotReadOnlyText, 0) == 0, w.Messages[0].c_str());
    QCOMPARE(w.Map().RowCount(), 0);
    QCOMPARE(J(w.SourceState()), J(before));
  }

  void EditingTheQueryAfterGetFieldsKeepsTheGridButTheRunUsesTheNewText() {
    TWindow w;
    // This query has no filter, so the grid and preview are filled from all three rows.
    w.TypeSql("select id, name, born from people");
    w.Click("btnGetFields");
    w.ChooseDestTable();
    w.TypeSql(PeopleQuery);
    QCOMPARE(J(w.SourceFieldsInGrid()), QString("id / name / born"));
    // Editing the text does not re-read: the grid keeps its fields and the preview keeps its three
    // rows.
    QCOMPARE(w.Find<QTableWidget>("grdPreview")->rowCount(), 3);
    w.Click("btnConvert");
    QCOMPARE(J(w.Messages), QString());
    // Only two rows are imported, so the run used the edited PeopleQuery rather than the text Get
    // Fields read.
    QCOMPARE(J(w.DestRows()), J(ImportedRows));
  }

  void ImportWritesTheRowsAndTheSavedSessionRunsTheSameFromTheCommandLine() {
    TWindow w;
    w.TypeSql(PeopleQuery);
    w.Click("btnGetFields");
    w.ChooseDestTable();
    w.Click("btnConvert");
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(J(w.DestRows()), J(ImportedRows));
    // A successful run sets the application title to the completion text.
    QCOMPARE(UiApplicationTitle(), std::string("Ferrovan - Convert Complete"));

    std::string sessionFile = w.Dir.Path() + "/people.ulq";
    w.SaveTo(sessionFile);
    w.Click("btnSaveSession");
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(w.Form->GetSessionFileName(), sessionFile);

    // Opened again, as the main window opens a query session.
    TWindow reopened(sessionFile);
    QCOMPARE(J(reopened.Messages), QString());
    QCOMPARE(reopened.Find<QPlainTextEdit>("edtSql")->toPlainText(), QString(PeopleQuery));
    QCOMPARE(reopened.Combo("cbbDestTable")->currentText(), QString(DestTableName));
    // The reopened window rebuilds the same mapping from the file, field for field.
    QCOMPARE(reopened.Map().GetMapString(), w.Map().GetMapString());
    QCOMPARE(reopened.Find<QTableWidget>("grdPreview")->rowCount(), 2);

    // The destination is emptied, so the rows checked next come from the command-line run alone.
    RunScript(*w.Sides.Dest->Connection(), "delete from " + Quoted());
    // The program logs on from the arguments and runs the saved session with no window. Exit code
    // 0 means success.
    TProcessResult run = RunFerrovan(w.Dir, w.LogonArguments() + " \"session=" + sessionFile + "\"");
    QVERIFY2(run.ExitCode == 0, (run.Out + run.Err).c_str());
    QCOMPARE(J(w.DestRows()), J(ImportedRows));
  }

  // The session file is the user's too: a query there that would write is refused by
  // the unattended run just as in the window, and the source file stays as it was.
  void ASessionWhoseQueryWouldWriteLeavesTheSourceAlone_data() {
    QTest::addColumn<QString>("sql");
    QTest::newRow("a delete") << "delete from people";
    // The second row reads rows after the delete, so a run that skipped the write would still have
    // something to import.
    QTest::newRow("a delete, then rows to read") << "delete from people; select count(*) as id from people";
  }
  void ASessionWhoseQueryWouldWriteLeavesTheSourceAlone() {
    QFETCH(QString, sql);
    TSides s;
    std::vector<std::string> before = s.SourceState();
    std::string sessionFile = s.Dir.Path() + "/wipe.ulq";
    std::string logFile = s.Dir.Path() + "/wipe.log";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it. LoadType=0 and one ID field make it a session the program can run.
    std::ofstream(sessionFile) << "[Load]\nSql=" << sql.toStdString() << "\nDestTable=" << DestTableName
                               << "\nLoadType=0\nFields=ID;INTEGER;;\n";
    TProcessResult run =
        RunFerrovan(s.Dir, s.LogonArguments() + " \"session=" + sessionFile + "\" \"logfile=" + logFile + "\"");
    // The exit code is not checked. What matters is that the source is unchanged, the destination
    // is empty, and the log names the refusal.
    QCOMPARE(J(s.SourceState()), J(before));
    QCOMPARE(J(s.DestRows()), QString());
    std::ifstream log(logFile);
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    QVERIFY2(text.find(TSqliteReader::NotReadOnlyText) != std::string::npos, (text + run.Out + run.Err).c_str());
  }

  // A session whose query no longer runs is not half loaded: the database says why and
  // the editor keeps what it held.
  void ALoadedSessionWhoseQueryFailsStopsTheLoadAndKeepsTheEditor() {
    TWindow w;
    std::string sessionFile = w.Dir.Path() + "/gone.ulq";
    std::ofstream(sessionFile) << "[Load]\nSql=select id from vanished\nDestTable=" << DestTableName
                               << "\nLoadType=0\nFields=ID;INTEGER;;\n";
    // The editor gets a working query before the load, so the test can see that a failed load
    // keeps it.
    w.TypeSql(PeopleQuery);
    w.Click("btnGetFields");
    QCOMPARE(J(w.Messages), QString());
    QString error;
    try {
      // The load throws; ExceptionMessage turns the exception into the text the database gave.
      w.Form->LoadSession(sessionFile);
    } catch (const std::exception& e) {
      error = QString::fromStdString(ExceptionMessage(e));
    }
    QVERIFY2(error.contains("no such table: vanished"), qPrintable(error));
    QCOMPARE(w.Find<QPlainTextEdit>("edtSql")->toPlainText(), QString(PeopleQuery));

    // Opened from the file, as the main window does: the window stays, with the error shown.
    TWindow opened(sessionFile);
    // A window built from the file shows the error once instead of throwing. Its editor is empty
    // because it never held a query.
    QCOMPARE(static_cast<int>(opened.Messages.size()), 1);
    QVERIFY2(opened.Messages[0].find("no such table: vanished") != std::string::npos, opened.Messages[0].c_str());
    QCOMPARE(opened.Find<QPlainTextEdit>("edtSql")->toPlainText(), QString());
  }

  void ExecuteQueryShowsTheRowsOfTheEditorsText_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    // shown is each row's first two columns joined with "|", the rows joined with ",". "(nothing)"
    // means the data window was never shown.
    QTest::newRow("a query") << "select name, born from people where id > 1 order by id"
                             << "Bo|1999-12-31,Cy|2010-07-04"
                             << "";
    QTest::newRow("an empty editor") << " \n " << "(nothing)"
                                     << "";
    QTest::newRow("no such table") << "select * from nosuch" << "(nothing)"
                                   << "no such table: nosuch";
    QTest::newRow("a delete") << "delete from people" << "(nothing)" << TSqliteReader::NotReadOnlyText;
    QTest::newRow("a select, then a delete") << "select * from people; delete from people" << "(nothing)"
                                             << TSqliteReader::NotReadOnlyText;
  }
  void ExecuteQueryShowsTheRowsOfTheEditorsText() {
    QFETCH(QString, sql);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    TWindow w;
    std::vector<std::string> before = w.SourceState();
    QString rows = "(nothing)";
    // The hook stands in for showing the data window and records its first two columns.
    TViewDataForm::ShowHook() = [&](TViewDataForm& form) {
      QStringList list;
      for (int r = 0; r < form.Model->rowCount(); ++r)
        list << form.Model->index(r, 0).data().toString() + "|" + form.Model->index(r, 1).data().toString();
      rows = list.join(",");
    };
    auto* run = w.Find<QToolButton>("btnRun");
    QVERIFY(run->isEnabled());
    w.TypeSql(sql.toStdString());
    run->click();
    // The hook is cleared before the comparisons, since a failing QCOMPARE returns at once.
    TViewDataForm::ShowHook() = nullptr;
    QCOMPARE(rows, shown);
    if (message.isEmpty()) {
      QCOMPARE(J(w.Messages), QString());
    } else {
      QCOMPARE(static_cast<int>(w.Messages.size()), 1);
      QVERIFY2(QString::fromStdString(w.Messages[0]).contains(message), w.Messages[0].c_str());
    }
    // Execute Query must never change the source, even when it refuses.
    QCOMPARE(J(w.SourceState()), J(before));
    // The text is not the field grid's: Execute Query reads no fields.
    QCOMPARE(w.Map().RowCount(), 0);
  }

  void TheDestinationTablesDataAndCountAreShown() {
    TWindow w;
    RunScript(*w.Sides.Dest->Connection(), "insert into " + Quoted() + " values (5, 'Ed', '1980-05-06')");
    w.ChooseDestTable();
    std::vector<std::string> results;
    // The handler runs the button's SQL on the destination itself: Show Data yields the one
    // inserted row, and Show Count yields 1.
    DestSqlHandler() = [&](TDBObjectFactory* database, const std::string& sql, QWidget*) {
      QCOMPARE(database, w.Sides.Dest.get());
      results.push_back(J(QueryRows(*database->Connection(), sql)).toStdString());
    };
    w.Click("btnShowTableData");
    w.Click("btnShowTableCount");
    DestSqlHandler() = nullptr;
    QCOMPARE(J(results), QString("5|Ed|1980-05-06 / 1"));
    QCOMPARE(J(w.Messages), QString());
  }

  void SaveToSqlWritesAScriptThatTheCommandLineLoads() {
    TWindow w;
    w.TypeSql(PeopleQuery);
    w.Click("btnGetFields");
    w.ChooseDestTable();
    auto* button = w.Find<QPushButton>("btnSaveSql");
    QVERIFY(button->isVisible() && button->isEnabled());
    std::string script = w.Dir.Path() + "/people.sql";
    std::string proposed;
    // The hook records the proposed path, sets the script path and confirms.
    w.Form->QueryConfiguration()->TableExecute()->ShowSaveSqlDialog = [&](TSaveSqlDlg& d) {
      proposed = d.FileName();
      d.SetFileName(script);
      d.Confirm();
      return d.result() == QDialog::Accepted;
    };
    button->click();
    QCOMPARE(J(w.Messages), QString());
    // The proposed file is the destination table name in lower case, plus .sql. The size check
    // makes sure a folder comes before it.
    QVERIFY2(proposed.size() > 14 && proposed.substr(proposed.size() - 14) == "/qw_people.sql", proposed.c_str());
    // The log reports the script's path and its size in bytes.
    std::string saved = script + " saved, " + std::to_string(std::filesystem::file_size(script)) + " bytes";
    QVERIFY2(w.Log().find(saved) != std::string::npos, w.Log().c_str());
    // Saving the script writes no rows to the destination.
    QCOMPARE(J(w.DestRows()), QString());
    QVERIFY(button->isEnabled());

    // dest_sql runs the saved script from the command line, which imports the two rows.
    TProcessResult run = RunFerrovan(w.Dir, w.LogonArguments() + " \"dest_sql=" + script + "\"");
    QVERIFY2(run.ExitCode == 0, (run.Out + run.Err).c_str());
    QCOMPARE(J(w.DestRows()), J(ImportedRows));
  }

  // A script whose run failed is never reported saved, even after a good import.
  void ASaveToSqlThatFailsSaysWhy() {
    TWindow w;
    w.TypeSql(PeopleQuery);
    w.Click("btnGetFields");
    w.ChooseDestTable();
    w.Click("btnConvert");
    QCOMPARE(UiApplicationTitle(), std::string("Ferrovan - Convert Complete"));
    // With the source table dropped, the query behind the script can no longer run.
    RunScript(*w.Sides.Source->Connection(), "drop table people");
    w.Form->QueryConfiguration()->TableExecute()->ShowSaveSqlDialog = [&](TSaveSqlDlg& d) {
      d.SetFileName(w.Dir.Path() + "/people.sql");
      d.Confirm();
      return true;
    };
    w.Click("btnSaveSql");
    // The title switches from completed to failed, and the log has the failure but no "saved,"
    // line.
    QCOMPARE(UiApplicationTitle(), std::string("Ferrovan - Convert Failed"));
    QVERIFY2(w.Log().find("Save to Sql failed: ") != std::string::npos, w.Log().c_str());
    QVERIFY2(w.Log().find("saved,") == std::string::npos, w.Log().c_str());
  }

  // Each page's Next, and the preview's Import, refused with its reason; the wizard stays
  // on that page and nothing is imported.
  void TheWizardRefusesAnIncompletePage_data() {
    // page is 1 or 2. change names what is altered on the table page; an empty change leaves no
    // table chosen.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("page 1, no query") << 1 << "" << ""
                                      << "Please input query.";
    QTest::newRow("page 1, blanks only") << 1 << " \n\t " << ""
                                         << "Please input query.";
    QTest::newRow("page 2, no destination table") << 2 << PeopleQuery << ""
                                                  << "select table name";
    QTest::newRow("page 2, update without a key") << 2 << PeopleQuery << "update no key"
                                                  << "select update key";
    QTest::newRow("page 2, no field ticked") << 2 << PeopleQuery << "none ticked"
                                             << "please select table fields.";
    // The extra field has no column in QW_PEOPLE. Fields are counted from 1, so it is field #4.
    QTest::newRow("page 2, a field without destination")
        << 2 << "select id, name, born, 1 as extra from people" << "table"
        << "please config field #4";
    // ID is chosen as the update key, but its row is unticked.
    QTest::newRow("page 2, the update key not mapped") << 2 << PeopleQuery << "update key unmapped"
                                                       << "Please check Update Key: ID";
  }
  void TheWizardRefusesAnIncompletePage() {
    QFETCH(int, page);
    QFETCH(QString, sql);
    QFETCH(QString, change);
    QFETCH(QString, message);
    TSides s;
    // Answers no to every yes/no question, such as whether to save when the wizard closes.
    UiDialogs().AskYesNo = [](const std::string&) { return false; };
    auto wizard = CreateQueryWizard(s.Sides.Source.get(), s.Sides.Dest.get(), &s.SourceConvert, &s.DestConvert,
                                    &s.Manager, nullptr);
    auto* open = wizard->Dialog(0);
    auto* setTable = wizard->Dialog(1);
    open->show();
    open->findChild<QPlainTextEdit*>("edtSql")->setPlainText(sql);
    // To reach page 2, Get Fields and the first Next must succeed with no message.
    if (page == 2) {
      open->findChild<QPushButton*>("btnGetFields")->click();
      open->btnNext->click();
      QCOMPARE(J(s.Messages), QString());
      auto* table = setTable->findChild<QComboBox*>("cbbDestTable");
      auto* type = setTable->findChild<QComboBox*>("cbbLoadType");
      if (!change.isEmpty()) table->setCurrentText(DestTableName);
      if (change == "update no key") {
        type->setCurrentText("Update");
        // Index -1 leaves the update-key combo with no key chosen.
        setTable->findChild<QComboBox*>("cbbUpdateKey")->setCurrentIndex(-1);
      } else if (change == "none ticked") {
        setTable->findChild<QPushButton*>("btnSelectNone")->click();
      } else if (change == "update key unmapped") {
        type->setCurrentText("Update");
        setTable->findChild<QComboBox*>("cbbUpdateKey")->setCurrentText("ID");
        // The key's column left out of the import.
        setTable->findChild<QTableWidget*>("grdFields")->item(0, TMapController::colInclude)->setCheckState(
            Qt::Unchecked);
      }
    }
    // Pages are counted from 1 in the data and from 0 in Dialog().
    wizard->Dialog(page - 1)->btnNext->click();
    QCOMPARE(J(s.Messages), message);
    // Only the refusing page is visible.
    for (int i = 0; i < wizard->DialogCount(); ++i) QCOMPARE(wizard->Dialog(i)->isVisible(), i == page - 1);
    QCOMPARE(J(s.DestRows()), QString());
  }

  // The table page makes the destination table from the query's fields, as the window does,
  // and the wizard goes on into the table it made.
  void TheWizardsCreateNewTableMakesTheTableFromTheQuery() {
    TSides s;
    UiDialogs().AskYesNo = [](const std::string&) { return false; };
    // Dropped before and after the test, so no earlier run or later test sees it.
    const std::string created = "QW_MADE";
    RunScript(*s.Sides.Dest->Connection(), "drop table if exists " + Quoted(created));
    auto wizard = CreateQueryWizard(s.Sides.Source.get(), s.Sides.Dest.get(), &s.SourceConvert, &s.DestConvert,
                                    &s.Manager, nullptr);
    auto* open = wizard->Dialog(0);
    auto* setTable = wizard->Dialog(1);
    open->show();
    // Names of small letters alone would be created unquoted, which the test server keeps
    // in small letters where DB2 would keep capitals.
    open->findChild<QPlainTextEdit*>("edtSql")->setPlainText("select id as PersonId, name as FullName from people "
                                                             "where id < 3");
    open->findChild<QPushButton*>("btnGetFields")->click();
    open->btnNext->click();
    QVERIFY(setTable->isVisible());
    QString proposedName;
    QStringList proposed;
    // The hook records the proposal, renames the table, confirms, and reports whether the dialog
    // was accepted.
    wizard->QueryConfiguration()->TableDest()->ShowCreateTableDialog = [&](TCreateTableDlg& dialog) {
      proposedName = dialog.edtTableName->text();
      for (int r = 0; r < dialog.grdColumns->rowCount(); ++r)
        proposed << QString::fromStdString(dialog.RowName(r) + " " + dialog.RowType(r));
      dialog.edtTableName->setText(QString::fromStdString(created));
      dialog.Confirm();
      return dialog.result() == QDialog::Accepted;
    };
    auto* btnNewTable = setTable->findChild<QAbstractButton*>("btnNewTable");
    QVERIFY(btnNewTable->isEnabled());
    btnNewTable->click();
    QCOMPARE(J(s.Messages), QString("Table created."));
    s.Messages.clear();
    QCOMPARE(proposedName, QString("Data"));
    // The query's aliases become the column names; PersonId keeps id's INTEGER, and FullName comes
    // from a text column.
    QCOMPARE(proposed.join(" / "), QString("PersonId INTEGER / FullName CLOB(1048576)"));
    QCOMPARE(setTable->findChild<QComboBox*>("cbbDestTable")->currentText(), QString::fromStdString(created));

    // Next on the table page leads to the preview, and the preview's Next runs the import.
    setTable->btnNext->click();
    wizard->Dialog(2)->btnNext->click();
    QCOMPARE(J(s.Messages), QString());
    QCOMPARE(J(QueryRows(*s.Sides.Dest->Connection(),
                         "select \"PersonId\", \"FullName\" from " + Quoted(created) + " order by 1")),
             QString("1|Ann / 2|Bo"));
    wizard->LastDialog()->btnClose->click();
    RunScript(*s.Sides.Dest->Connection(), "drop table " + Quoted(created));
  }

  void TheWizardsBackKeepsWhatWasChosen() {
    TSides s;
    UiDialogs().AskYesNo = [](const std::string&) { return false; };
    auto wizard = CreateQueryWizard(s.Sides.Source.get(), s.Sides.Dest.get(), &s.SourceConvert, &s.DestConvert,
                                    &s.Manager, nullptr);
    auto* open = wizard->Dialog(0);
    auto* setTable = wizard->Dialog(1);
    auto* preview = wizard->Dialog(2);
    open->show();
    open->findChild<QPlainTextEdit*>("edtSql")->setPlainText(PeopleQuery);
    open->findChild<QPushButton*>("btnGetFields")->click();
    open->btnNext->click();
    setTable->findChild<QComboBox*>("cbbDestTable")->setCurrentText(DestTableName);
    setTable->findChild<QComboBox*>("cbbLoadType")->setCurrentText("Replace");
    // born is unticked, so the import leaves it null, as checked at the end.
    setTable->findChild<QTableWidget*>("grdFields")->item(2, TMapController::colInclude)->setCheckState(Qt::Unchecked);
    setTable->btnNext->click();
    QVERIFY(preview->isVisible());
    // The error allowance must survive going back and forward again.
    preview->findChild<QSpinBox*>("edtErrorsToAllow")->setValue(7);

    preview->btnBack->click();
    QVERIFY(setTable->isVisible() && !preview->isVisible());
    QCOMPARE(setTable->findChild<QComboBox*>("cbbDestTable")->currentText(), QString(DestTableName));
    QCOMPARE(setTable->findChild<QComboBox*>("cbbLoadType")->currentText(), QString("Replace"));
    auto* fields = setTable->findChild<QTableWidget*>("grdFields");
    QCOMPARE(fields->item(2, TMapController::colInclude)->checkState(), Qt::Unchecked);
    setTable->btnBack->click();
    QVERIFY(open->isVisible() && !setTable->isVisible());
    QCOMPARE(open->findChild<QPlainTextEdit*>("edtSql")->toPlainText(), QString(PeopleQuery));
    // Going back keeps the rows read by Get Fields.
    QCOMPARE(open->findChild<QTableWidget*>("DataGrid")->rowCount(), 2);

    open->btnNext->click();
    // Next again does not re-read the fields, so the untick survives.
    QCOMPARE(fields->item(2, TMapController::colInclude)->checkState(), Qt::Unchecked);
    setTable->btnNext->click();
    QCOMPARE(preview->findChild<QSpinBox*>("edtErrorsToAllow")->value(), 7);
    QCOMPARE(J(s.Messages), QString());
    preview->btnNext->click();
    QCOMPARE(J(s.Messages), QString());
    // Two rows with born null: the unticked field was not imported.
    QCOMPARE(J(s.DestRows()), QString("1|Ann|<null> / 2|Bo|<null>"));
  }

  void TheWizardGoesOnOnlyWhenAPageIsCompleteAndRunsFromThePreview() {
    TSides s;
    // Closing a wizard whose session was never saved asks whether to save it.
    UiDialogs().AskYesNo = [](const std::string&) { return false; };
    auto wizard = CreateQueryWizard(s.Sides.Source.get(), s.Sides.Dest.get(), &s.SourceConvert, &s.DestConvert,
                                    &s.Manager, nullptr);
    // Every page must give a screen reader a name for each input control and a caption for each
    // button and page.
    for (int i = 0; i < wizard->DialogCount(); ++i) {
      QCOMPARE(J(UnnamedInputControls(wizard->Dialog(i))), QString());
      QCOMPARE(J(UncaptionedButtonsAndPages(wizard->Dialog(i))), QString());
    }
    QCOMPARE(wizard->Dialog(0)->windowTitle(), QString("Open a DB query"));
    auto* open = wizard->Dialog(0);
    auto* setTable = wizard->Dialog(1);
    auto* preview = wizard->Dialog(2);
    open->show();

    open->btnNext->click();
    QCOMPARE(J(s.Messages), QString("Please input query."));
    QVERIFY(open->isVisible());
    QVERIFY(!setTable->isVisible());

    s.Messages.clear();
    open->findChild<QPlainTextEdit*>("edtSql")->setPlainText(PeopleQuery);
    open->findChild<QPushButton*>("btnGetFields")->click();
    auto* data = open->findChild<QTableWidget*>("DataGrid");
    QCOMPARE(data->rowCount(), 2);
    // Four columns for three fields, because the data grid has a leading column before them.
    QCOMPARE(data->columnCount(), 4);
    QCOMPARE(data->horizontalHeaderItem(2)->text(), QString("name"));
    QCOMPARE(data->item(0, 2)->text(), QString("Ann"));
    open->btnNext->click();
    QCOMPARE(J(s.Messages), QString());
    QVERIFY(setTable->isVisible());
    QVERIFY(!open->isVisible());

    auto* fields = setTable->findChild<QTableWidget*>("grdFields");
    QCOMPARE(fields->horizontalHeaderItem(1)->text(), QString("File Column"));
    // The NullIf column is shown in the wizard's field grid.
    QVERIFY(!fields->isColumnHidden(TMapController::colNullIf));
    setTable->btnNext->click();
    QCOMPARE(J(s.Messages), QString("select table name"));
    QVERIFY(setTable->isVisible());

    s.Messages.clear();
    setTable->btnBack->click();
    QVERIFY(open->isVisible());
    open->btnNext->click();
    setTable->findChild<QComboBox*>("cbbDestTable")->setCurrentText(DestTableName);
    setTable->btnNext->click();
    QCOMPARE(J(s.Messages), QString());
    QVERIFY(preview->isVisible());
    // On the preview page, Next is captioned Import and nothing has been written yet.
    QCOMPARE(preview->btnNext->text(), QString("Import"));
    QCOMPARE(J(s.DestRows()), QString());

    preview->btnNext->click();
    QCOMPARE(J(s.Messages), QString());
    // After the run, the last page shows and the two rows are in the table.
    QVERIFY(wizard->LastDialog()->isVisible());
    QCOMPARE(J(s.DestRows()), J(ImportedRows));
    QVERIFY(wizard->LastDialog()->btnClose->isEnabled());
    wizard->LastDialog()->btnClose->click();
    QVERIFY(!wizard->LastDialog()->isVisible());
  }
};

FERROVAN_QTEST_MAIN(QueryLoadFormTest)
#include "QueryLoadFormTest.moc"
