// The "Import All Tables" window against a small SQLite file and a schema of its own on
// the DB2 test server: matching tables without regard to case, the messages that stop a
// run, the question before Replace empties tables, a run with a created table, and a
// saved session loaded again.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QAccessible>
#include <QtTest>

#include "UiFixtures.h"
#include "base/UExceptions.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UTableCreator.h"
#include "session/UConvertSession.h"
#include "session/UDBConvertOptions.h"
#include "session/USessionManager.h"
#include "session/UTableMapOptions.h"
#include "sqlite/USqliteConvertObjectFactory.h"
#include "support/DbRows.h"
#include "support/QtTestMain.h"
#include "support/TempDir.h"
#include "ui/UAccessibility.h"
#include "ui/UDBBatchLoadForm.h"
#include "ui/UDBBatchLoadWizard.h"
#include "ui/UDBTableLoadForm.h"
#include "ui/UUiDialogs.h"
#include "ui/UViewDataForm.h"

namespace {

// Schema is emptied and refilled by each TWindow before its test. OtherSchema is created empty, so
// no source table can match a table there.
const char* Schema = "BW_TABLES";
const char* OtherSchema = "BW_EMPTY";
using TMapCtl = TTransveyTableMapController;

// Three SQLite tables; in the DB2 schema "ARTIST" (holding one row) and "ALBUM" match
// two of them in another letter case, "Genre" has no table yet. (The test server shows
// a name of small letters only in capitals, as DB2 does for names not quoted: the
// names here avoid that.)
struct TWindow {
  // Dir must stay declared before SourceFile. Members are built in declaration order, and
  // SourceFile calls Dir.Path() when it is built.
  TempDir Dir;
  std::string SourceFile = Dir.Path() + "/music.db";
  TTestSides Sides;
  TSqliteConvertObjectFactory SourceConvert;
  TDB2ConvertObjectFactory DestConvert;
  TSessionManager Manager{nullptr};
  // These collect the texts that the dialog hooks set in the constructor receive instead of
  // showing them. Answer is what every yes/no question returns, so a test can decline Replace and
  // later accept it.
  std::vector<std::string> Messages, Questions;
  bool Answer = true;
  // Form is declared last, so it is destroyed first. It goes while the sides, factories and
  // manager whose addresses were passed to it still exist.
  std::unique_ptr<TDBBatchLoadForm> Form;

  TWindow() {
    // The source tables use three spellings: artist in small letters, Album and Genre with a
    // capital. They hold 2, 3 and 1 rows, and the row counts that later tests expect come from
    // these numbers.
    RunSqliteScript(SourceFile,
                    "create table artist (Id integer, Name text);"
                    "insert into artist values (1, 'Ann'), (2, 'Bo');"
                    "create table Album (Id integer, Title text, ArtistId integer);"
                    "insert into Album values (1, 'One', 1), (2, 'Two', 1), (3, 'Three', 2);"
                    "create table Genre (Id integer, Name text);"
                    "insert into Genre values (7, 'Jazz');");
    // The source connection must point at the new file before Connect opens it.
    Sides.Source->Connection()->Database = SourceFile;
    Sides.Source->Connection()->Connect();
    Sides.ConnectDest();
    // The script drops and recreates both schemas, so every TWindow starts from the same state:
    // ARTIST holds the single row (9, 'Old'), ALBUM is empty, there is no Genre table, and
    // OtherSchema has no tables at all.
    RunScript(*Sides.Dest->Connection(),
              std::string("drop schema if exists \"") + Schema + "\" cascade; create schema \"" + Schema +
                  "\"; create table " + Table("ARTIST") + " (\"ID\" integer, \"NAME\" varchar(40)); insert into " +
                  Table("ARTIST") + " values (9, 'Old'); create table " + Table("ALBUM") +
                  " (\"ID\" integer, \"TITLE\" varchar(40), \"ARTISTID\" integer); drop schema if exists \"" +
                  OtherSchema + "\" cascade; create schema \"" + OtherSchema + "\"");
    SourceConvert.SetConnection(Sides.Source->Connection());
    DestConvert.SetConnection(Sides.Dest->Connection());
    // Both hooks record their text instead of opening a modal dialog, so a test never blocks.
    // cleanup() resets UiDialogs after each test, so these lambdas, which capture this, are not
    // called once the window is gone.
    UiDialogs().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
    UiDialogs().AskYesNo = [this](const std::string& text) {
      Questions.push_back(text);
      return Answer;
    };
    // An empty file name opens the window without a saved session. The expected rows in the tests
    // come from choosing Schema here: when the combobox changes, the grid is matched against that
    // schema's tables.
    Form.reset(Open(""));
    Form->show();
    ChooseSchema(Schema);
  }

  // The caller takes the returned pointer. Every caller puts it in a unique_ptr, either Form or a
  // local.
  TDBBatchLoadForm* Open(const std::string& file) {
    return CreateBatchLoadForm(Sides.Source.get(), Sides.Dest.get(), &SourceConvert, &DestConvert, &Manager, nullptr,
                               file);
  }
  // Both parts are quoted so that DB2 keeps their case. For example, Table("ARTIST") gives
  // "BW_TABLES"."ARTIST" with the quotes included.
  static std::string Table(const std::string& name) { return std::string("\"") + Schema + "\".\"" + name + "\""; }
  void ChooseSchema(const char* name) { Form->findChild<QComboBox*>("cbbDestSchema")->setCurrentText(name); }
  // Only a radio button whose caption equals type exactly is ticked. A caption with no match
  // leaves the chosen type as it was.
  void ChooseType(const char* type) {
    for (auto* button : Form->findChild<QGroupBox*>("rgConvertType")->findChildren<QRadioButton*>())
      if (button->text() == type) button->setChecked(true);
  }
  TMapCtl& Map() const { return Form->TableMap(); }
  QTableWidget* Grid() const { return Form->findChild<QTableWidget*>("grdTables"); }
  // Each cell is expected to hold an item. A row or column without one would dereference a null
  // pointer.
  QString Cell(int row, int column) const { return Grid()->item(row, column)->text(); }
  // Each row as "x source -> destination" (x ticked, - not).
  QString Rows() const {
    // A typical result is "x Album -> ALBUM / - Genre -> To Be Created". Rows follow the grid's
    // own order, which the tests expect to be Album, Genre, artist.
    QStringList rows;
    for (int r = 0; r < Map().RowCount(); ++r)
      rows << QString("%1 %2 -> %3")
                  .arg(Map().RowIncluded(r) ? "x" : "-", Cell(r, TMapCtl::colSource), Cell(r, TMapCtl::colDest));
    return rows.join(" / ");
  }
  // Each row gives its result and row-count cells joined by ":", for example "Succeeded:3". A row
  // that has not run shows just ":".
  QString Results() const {
    QStringList rows;
    for (int r = 0; r < Map().RowCount(); ++r) rows << Cell(r, TMapCtl::colResult) + ":" + Cell(r, TMapCtl::colRows);
    return rows.join(" / ");
  }
  // This reads the first cell of the count(*) result. at(0) throws if the query returns no row.
  int Count(const std::string& table) {
    return std::stoi(QueryRows(*Sides.Dest->Connection(), "select count(*) from " + Table(table)).at(0));
  }
  // The table name is compared exactly. With the quoted names used here, Exists("Genre") and a
  // table "GENRE" are different tables.
  bool Exists(const std::string& table) {
    return !QueryRows(*Sides.Dest->Connection(), std::string("select 1 from pg_tables where schemaname = '") + Schema +
                                                     "' and tablename = '" + table + "'")
                .empty();
  }
  // Tests read counts and results straight after this click, so they rely on the whole run
  // finishing inside the click.
  void Import() { Form->findChild<QPushButton*>("btnConvert")->click(); }
  TTransveyTableMapOptions& MapOptions() const {
    // The static_cast assumes the session's TableMapOptions really is a TTransveyTableMapOptions.
    // Its FieldsMaps holds one field-map string for each source table.
    return static_cast<TTransveyTableMapOptions&>(*Form->Session()->TableMapOptions);
  }
};

// An empty vector gives an empty string, which QCOMPARE finds equal to QString(). That is how the
// tests assert that no message was shown.
QString J(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << QString::fromStdString(item);
  return list.join(" / ");
}

// The all-tables wizard over the window's sides (the window itself closed), its first
// page shown.
struct TWizard : TWindow {
  std::unique_ptr<TTransveyBatchWizard> Wizard;

  TWizard() {
    // The TWindow constructor has already built the schemas and set the hooks. Only its window is
    // dropped here, so the wizard is the one thing open.
    Form.reset();
    Wizard = CreateBatchWizard(Sides.Source.get(), Sides.Dest.get(), &SourceConvert, &DestConvert, &Manager, nullptr);
    Wizard->Dialog(0)->show();
  }
  // Page numbers start at 1 and wizard dialogs at 0, so Page(3) is Dialog(2), the tables page.
  TWizardDlg* Page(int page) const { return Wizard->Dialog(page - 1); }
  // The pages on the screen, by number from 1.
  QString Shown() const {
    QStringList shown;
    for (int i = 0; i < Wizard->DialogCount(); ++i)
      if (Wizard->Dialog(i)->isVisible()) shown << QString::number(i + 1);
    return shown.join(",");
  }
  // This hides TWindow::ChooseType. It ticks the matching radio button on page 2 rather than in
  // the form's rgConvertType group.
  void ChooseType(const char* type) const {
    for (auto* button : Page(2)->findChildren<QRadioButton*>())
      if (button->text() == type) button->setChecked(true);
  }
  // Through pages 1 and 2 to the tables, in the test schema with Append.
  void ToTables() const {
    // Page 1 (the source) needs nothing set. Page 2 gets the schema and type before its Next is
    // clicked, so page 3 is built from them.
    Page(1)->btnNext->click();
    Page(2)->findChild<QComboBox*>("cbbDestSchema")->setCurrentText(Schema);
    ChooseType("Append");
    Page(2)->btnNext->click();
  }
  // The batch configuration owns this controller. Its grdTables grid is the one shown on page 3.
  TMapCtl& TablesMap() const { return *Wizard->BatchConfiguration()->TableMapController; }
  QTableWidget* Tables() const { return TablesMap().grdTables; }
  TTransveyTableMapOptions& WizardMap() const {
    return static_cast<TTransveyTableMapOptions&>(*Wizard->Session()->TableMapOptions);
  }
};

}  // namespace

class BatchLoadFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this after every test function. Clearing both hooks stops lambdas that capture a
  // finished test's locals from being called later.
  void cleanup() {
    UiDialogs() = {};
    TViewDataForm::ShowHook() = nullptr;
  }

  // The check before a run or a save reads the columns of the whole destination schema at
  // once for the maps it builds; the maps must be those read table by table, and a table
  // changed after the check must be read afresh.
  void TheMapsOfAWholeSchemaReadAtOnceAreThoseReadTableByTable() {
    const char* chinook = "BW_CHINOOK";
    // The default source these sides connect to has to list 11 tables, as the QCOMPARE below
    // requires.
    TTestSides sides;
    sides.ConnectSource();
    sides.ConnectDest();
    TUniConnection& db2 = *sides.Dest->Connection();
    RunScript(db2, std::string("drop schema if exists \"") + chinook + "\" cascade; create schema \"" + chinook + "\"");
    auto tables = sides.Source->Dictionary()->GetTables("");
    QCOMPARE(tables->Count(), 11);
    // Each source table is created in the new DB2 schema from its SQLite columns, so every row of
    // the grid finds a match.
    for (const auto& table : tables->Strings())
      TCreateDestTableCommand(sides.Dest.get())
          .Execute("Sqlite", "DB2", table, *sides.Source->Dictionary()->GetColumns("", table), chinook);
    // Columns spelt otherwise and added on the DB2 side, so that the maps follow what DB2 holds.
    auto in = [&](const char* table) { return std::string("\"") + chinook + "\".\"" + table + "\""; };
    RunScript(db2, "alter table " + in("Track") + " rename column \"Composer\" to \"COMPOSER\"; alter table " +
                       in("Invoice") + " add column \"Extra\" integer");

    // This test builds its own sides, factories and form instead of using TWindow, because it
    // needs the 11-table source.
    TSqliteConvertObjectFactory sourceConvert;
    TDB2ConvertObjectFactory destConvert;
    sourceConvert.SetConnection(sides.Source->Connection());
    destConvert.SetConnection(&db2);
    TSessionManager manager{nullptr};
    std::vector<std::string> messages;
    // messages is local to this test. cleanup() clears the hook before the vector goes out of
    // scope.
    UiDialogs().ShowMessage = [&](const std::string& text) { messages.push_back(text); };
    std::unique_ptr<TDBBatchLoadForm> form(
        CreateBatchLoadForm(sides.Source.get(), sides.Dest.get(), &sourceConvert, &destConvert, &manager, nullptr, ""));
    form->findChild<QComboBox*>("cbbDestSchema")->setCurrentText(chinook);
    TMapCtl& grid = form->TableMap();
    QCOMPARE(grid.RowCount(), 11);
    // Every table has a match, so every row must be ticked. The row's source name is printed if
    // one is not.
    for (int r = 0; r < grid.RowCount(); ++r) QVERIFY2(grid.RowIncluded(r), grid.RowSource(r).c_str());
    auto& maps = static_cast<TTransveyTableMapOptions&>(*form->Session()->TableMapOptions).FieldsMaps;
    // The maps are cleared so that ValidateAll builds them again using the chosen way of reading
    // columns. A failed check appends "not valid", so the failure shows up in the comparison.
    auto build = [&](bool atOnce) {
      grid.ReadSchemaColumnsAtOnce = atOnce;
      maps.Clear();
      bool valid = form->BatchConfiguration()->ValidateAll();
      return QString::fromStdString(maps.Text()) + (valid ? "" : "not valid");
    };
    // Both calls build into the same cleared maps. They can only compare equal if both readings
    // yield the same text for all 11 tables.
    QString tableByTable = build(false);
    QString atOnce = build(true);
    QCOMPARE(atOnce, tableByTable);
    QCOMPARE(J(messages), QString());
    QCOMPARE(maps.Count(), 11);
    // Each field in a map ends with its source name and its destination name, and the fields are
    // joined by "|". Here Genre's two columns map to columns of the same name.
    QCOMPARE(QString::fromStdString(maps.Values("Genre")), QString("-1;GenreId;GenreId;|-1;Name;Name;"));
    // Track's Composer now maps to COMPOSER, the spelling DB2 holds after the rename, rather than
    // the source's own spelling.
    QVERIFY2(maps.Values("Track").find(";Composer;COMPOSER;") != std::string::npos, maps.Values("Track").c_str());

    // A column renamed after the check is seen by the next map built, alone, of its table.
    RunScript(db2, "alter table " + in("Genre") + " rename column \"Name\" to \"NAME\"");
    // Emptying only Genre's map makes ValidateAll rebuild that one map. The fresh read of Genre's
    // columns then shows NAME, while the other maps stay as they were.
    maps.SetValue("Genre", "");
    QVERIFY(form->BatchConfiguration()->ValidateAll());
    QCOMPARE(QString::fromStdString(maps.Values("Genre")), QString("-1;GenreId;GenreId;|-1;Name;NAME;"));
    // The form is destroyed before its schema is dropped, and the schema is dropped so the next
    // run starts clean.
    form.reset();
    RunScript(db2, std::string("drop schema \"") + chinook + "\" cascade");
  }

  // The DB2 table of a row is the one in the chosen schema, not a table of that name in the
  // connection's default schema; the SQLite side shows the source table's rows.
  void ViewDataShowsBothSidesOfTheCurrentRowInTheChosenSchema() {
    TWindow w;
    // This is an empty ARTIST table in the connection's default schema, made because the qualified
    // name must be used. Reading the wrong table would show no row instead of "9|Old". "if not
    // exists" allows for the table still being there from an earlier run.
    RunScript(*w.Sides.Dest->Connection(), "create table if not exists \"ARTIST\" (\"ID\" integer)");
    int row = -1;
    // The row is found by its source name rather than assumed to be at a fixed index.
    for (int r = 0; r < w.Map().RowCount(); ++r)
      if (w.Cell(r, TMapCtl::colSource) == "artist") row = r;
    QVERIFY(row >= 0);
    w.Grid()->setCurrentCell(row, TMapCtl::colSource);
    QStringList shown;
    // The hook receives each view-data form as it would be shown, and records the first two
    // columns of every row.
    TViewDataForm::ShowHook() = [&](TViewDataForm& form) {
      QStringList rows;
      for (int r = 0; r < form.Model->rowCount(); ++r)
        rows << form.Model->data(form.Model->index(r, 0)).toString() + "|" +
                    form.Model->data(form.Model->index(r, 1)).toString();
      shown << rows.join(",");
    };
    // The source table's rows "1|Ann,2|Bo" are expected first, then the DB2 table's "9|Old".
    w.Form->findChild<QPushButton*>("btnViewData")->click();
    w.Form->findChild<QPushButton*>("btnShowTableData")->click();
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(shown.join(" / "), QString("1|Ann,2|Bo / 9|Old"));
  }

  void TablesAreMatchedWithoutRegardToCaseAndTheWindowCanBeRead() {
    TWindow w;
    // Album and artist find ALBUM and ARTIST despite the different case. Genre has no table, so it
    // is offered for creation and starts unticked.
    QCOMPARE(w.Rows(), QString("x Album -> ALBUM / - Genre -> To Be Created / x artist -> ARTIST"));
    // A screen reader names a row's check box and its "..." by the row's table.
    QStringList spoken;
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w.Grid());
    QVERIFY(grid && grid->tableInterface());
    // Row 2 is artist, so both names are built from that table's name.
    for (int column : {TMapCtl::colInclude, TMapCtl::colFields})
      spoken << grid->tableInterface()->cellAt(2, column)->text(QAccessible::Name);
    QCOMPARE(spoken.join(" / "), QString("Include artist / Map Fields of artist"));
    // The destination list holds the schema's tables followed by the "To Be Created" entry.
    QCOMPARE(w.Map().DestItems(), QStringList({"ALBUM", "ARTIST", "To Be Created"}));
    QCOMPARE(J(UnnamedInputControls(w.Form.get())), QString());
    QCOMPARE(J(UncaptionedButtonsAndPages(w.Form.get())), QString());
    // The fields dialog is checked for unnamed controls and uncaptioned buttons, just like the
    // window.
    TMapFieldsDlg& dialog = w.Map().Mapper.Dialog();
    QCOMPARE(J(UnnamedInputControls(&dialog)), QString());
    QCOMPARE(J(UncaptionedButtonsAndPages(&dialog)), QString());

    // Another schema keeps the source tables; nothing matches there.
    w.ChooseSchema(OtherSchema);
    QCOMPARE(w.Rows(), QString("- Album -> To Be Created / - Genre -> To Be Created / - artist -> To Be Created"));
    w.ChooseSchema(Schema);
    QCOMPARE(w.Rows(), QString("x Album -> ALBUM / - Genre -> To Be Created / x artist -> ARTIST"));
    QCOMPARE(J(w.Messages), QString());
  }

  void AnImportIsRefusedWithTheReason_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    // Table and field numbers in the messages count from 1. The artist row is grid row 2, so it is
    // "#3". Name is its second field, so it is "field #2". An empty source name leaves "field #1 "
    // with a trailing space.
    QTest::newRow("no table ticked") << "none"
                                     << "please select tables";
    QTest::newRow("a ticked row without destination") << "no dest"
                                                      << "please config dest table #3";
    QTest::newRow("an included field without destination field") << "field unmapped"
                                                                 << "please config table #3 artist field #2 Name";
    QTest::newRow("an included field without source field") << "no source field"
                                                            << "please config table #1 Album field #1 ";
  }
  void AnImportIsRefusedWithTheReason() {
    QFETCH(QString, change);
    QFETCH(QString, message);
    TWindow w;
    // Append is chosen so the Replace question cannot come before the refusal.
    w.ChooseType("Append");
    if (change == "none") {
      w.Form->findChild<QPushButton*>("btnSelectNone")->click();
    } else if (change == "no dest") {
      w.Grid()->item(2, TMapCtl::colDest)->setText("");
    } else if (change == "field unmapped") {
      w.MapOptions().FieldsMaps.SetValue("artist", "-1;Id;ID;|-1;Name;;");
    } else if (change == "no source field") {
      // Album's first field has an empty source name and its other two fields are set apart, so
      // only field #1 is refused.
      w.MapOptions().FieldsMaps.SetValue("Album", "-1;;ID;|0;Title;;|0;ArtistId;;");
    }
    w.Import();
    QCOMPARE(J(w.Messages), message);
    // Refused runs write nothing: ARTIST keeps its one row and ALBUM stays empty. Convert is
    // enabled again for another try.
    QCOMPARE(w.Count("ARTIST"), 1);
    QCOMPARE(w.Count("ALBUM"), 0);
    QVERIFY(w.Form->findChild<QPushButton*>("btnConvert")->isEnabled());
  }

  void ReplaceAsksOnceNamingTheTablesThatHoldRows() {
    TWindow w;
    // Select all also ticks Genre. No type is chosen, so the window's starting type is the one
    // that asks the Replace question here.
    w.Form->findChild<QPushButton*>("btnSelectAll")->click();
    w.Answer = false;
    w.Import();
    QCOMPARE(w.Questions.size(), size_t(1));
    // Only ARTIST is named. ALBUM is empty, and Genre does not exist yet.
    QCOMPARE(J(w.Questions), QString("Replace deletes every row of these tables before importing:\n\n"
                                     "  ARTIST\n"
                                     "\nDelete the rows and import?"));
    QCOMPARE(w.Count("ARTIST"), 1);
    QCOMPARE(w.Count("ALBUM"), 0);
    QVERIFY(!w.Exists("Genre"));
    // After a declined question no table runs, and every result cell stays blank.
    QCOMPARE(w.Results(), QString(": / : / :"));

    w.Answer = true;
    w.Import();
    QCOMPARE(w.Questions.size(), size_t(2));
    QCOMPARE(J(w.Messages), QString());
    // Replace removed the old row 9 before importing, so ARTIST holds only the two source rows.
    // ALBUM holds 3, and Genre was created with 1.
    QCOMPARE(w.Count("ARTIST"), 2);
    QCOMPARE(w.Count("ALBUM"), 3);
    // If the count is wrong, the run's output text is printed.
    QVERIFY2(w.Count("Genre") == 1, qPrintable(w.Form->findChild<QPlainTextEdit*>("memOutput")->toPlainText()));
    // The results follow row order: Album 3, Genre 1, artist 2.
    QCOMPARE(w.Results(), QString("Succeeded:3 / Succeeded:1 / Succeeded:2"));
    // The created table is named in its row and offered by the list.
    QCOMPARE(w.Rows(), QString("x Album -> ALBUM / x Genre -> Genre / x artist -> ARTIST"));
    QVERIFY(w.Map().DestItems().contains("Genre"));
    QCOMPARE(w.Map().DestItems().last(), QString("To Be Created"));

    // Append empties nothing, so nothing is asked.
    w.ChooseType("Append");
    w.Import();
    QCOMPARE(w.Questions.size(), size_t(2));
    // Append adds Album's 3 rows to the 3 already there, giving 6.
    QCOMPARE(w.Count("ALBUM"), 6);
  }

  void ATableThatFailsIsMarkedInItsRowAndTheOthersStillRun() {
    TWindow w;
    w.ChooseType("Append");
    // Album's Id is mapped to a column that does not exist, so only Album's load fails.
    w.MapOptions().FieldsMaps.SetValue("Album", "-1;Id;NO_SUCH_COLUMN;|0;Title;;|0;ArtistId;;");
    w.Import();
    QCOMPARE(J(w.Messages), QString());
    // Album shows Failed with no row count. Genre is unticked and did not run. artist still
    // appended its 2 rows.
    QCOMPARE(w.Results(), QString("Failed: / : / Succeeded:2"));
    QCOMPARE(w.Grid()->item(0, TMapCtl::colResult)->foreground().color(), QColor(Qt::red));
    QCOMPARE(w.Grid()->item(2, TMapCtl::colResult)->foreground().color(), QColor(Qt::darkGreen));
    // ARTIST holds its earlier row plus the 2 appended.
    QCOMPARE(w.Count("ARTIST"), 3);
  }

  void ASavedSessionComesBackAndATableCreatedSinceIsTaken() {
    TWindow w;
    // Row 1 is Genre, which gets ticked, and row 2 is artist, which gets unticked. This makes the
    // saved choices differ from what the window builds on its own.
    w.Grid()->item(1, TMapCtl::colInclude)->setCheckState(Qt::Checked);
    w.Grid()->item(2, TMapCtl::colInclude)->setCheckState(Qt::Unchecked);
    w.ChooseType("Append");
    std::string file = w.Dir.Path() + "/music.ula";
    // The save dialog is replaced so that it reports a save to file without asking anything.
    w.Manager.SaveDialog = [&](const std::string&, const std::string&, const std::string&, const std::string&) {
      TSessionSaveDialogResult result;
      result.Saved = true;
      result.FileName = file;
      return result;
    };
    w.Form->SaveSessionFromButton();
    QCOMPARE(J(w.Messages), QString());

    // The session is reopened in a second window while the first stays open.
    std::unique_ptr<TDBBatchLoadForm> again(w.Open(file));
    QCOMPARE(J(w.Messages), QString());
    TWindow* self = &w;
    // Rows() reads w.Form. The swap lets it read the second window and then hands each window
    // back, so w still owns the first.
    auto rows = [&] {
      std::swap(self->Form, again);
      QString text = self->Rows();
      std::swap(self->Form, again);
      return text;
    };
    // Genre still has no DB2 table, so it stays "To Be Created", while its tick and the unticked
    // artist come back from the file.
    QCOMPARE(rows(), QString("x Album -> ALBUM / x Genre -> To Be Created / - artist -> ARTIST"));
    QCOMPARE(again->findChild<QComboBox*>("cbbDestSchema")->currentText(), QString(Schema));
    again.reset();

    // A table created after the save is found when the session is opened again.
    RunScript(*w.Sides.Dest->Connection(),
              "create table " + TWindow::Table("GENRE") + " (\"ID\" integer, \"NAME\" varchar(9))");
    again.reset(w.Open(file));
    QCOMPARE(rows(), QString("x Album -> ALBUM / x Genre -> GENRE / - artist -> ARTIST"));
    again->findChild<QPushButton*>("btnConvert")->click();
    QCOMPARE(J(w.Messages), QString());
    // Genre's row went into the new GENRE table, and Album's 3 rows were appended to the empty
    // ALBUM.
    QCOMPARE(w.Count("GENRE"), 1);
    QCOMPARE(w.Count("ALBUM"), 3);
    auto& map = static_cast<TTransveyTableMapOptions&>(*again->Session()->TableMapOptions);
    // Genre's map is built from GENRE's columns, so ID and NAME are used in DB2's spelling.
    QCOMPARE(QString::fromStdString(map.FieldsMaps.Values("Genre")), QString("-1;Id;ID;|-1;Name;NAME;"));
  }

  void TheFieldsDialogEditsTheMapOfItsRow() {
    TWindow w;
    w.ChooseType("Append");
    TFieldsMapper& mapper = w.Map().Mapper;
    // The dialog is never shown. The hook unticks row 1, Title, and returns true, which stands for
    // the dialog being accepted.
    mapper.ShowDialog = [](TMapFieldsDlg& dialog) {
      // The title left out.
      auto* grid = dialog.grdFields;
      grid->item(1, TMapController::colInclude)->setCheckState(Qt::Unchecked);
      return true;
    };
    // The signal is emitted directly, as a click on row 0's "..." cell (Album) would.
    w.Grid()->cellClicked(0, TMapCtl::colFields);
    QCOMPARE(QString::fromStdString(w.MapOptions().FieldsMaps.Values("Album")),
             QString("-1;Id;ID;|0;Title;TITLE;|-1;ArtistId;ARTISTID;"));
    w.Import();
    QCOMPARE(J(w.Messages), QString());
    // Title was left out, so TITLE is null in every row, and coalesce turns it into "-".
    QCOMPARE(J(QueryRows(*w.Sides.Dest->Connection(), "select \"ID\", coalesce(\"TITLE\", '-'), \"ARTISTID\" from " +
                                                          TWindow::Table("ALBUM") + " order by 1")),
             QString("1|-|1 / 2|-|1 / 3|-|2"));
  }

  // Pages 1 and 2 hold nothing that can be left incomplete (a SQLite file has no schema
  // to choose, a DB2 schema is always chosen); page 3's Import refuses with its reason,
  // and the wizard stays there with nothing imported.
  void TheWizardsNextRules_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("page 1 goes on") << 1 << ""
                                    << ""
                                    << "2";
    QTest::newRow("page 2 goes on") << 2 << ""
                                    << ""
                                    << "3";
    QTest::newRow("page 3, no table ticked") << 3 << "none"
                                             << "please select tables"
                                             << "3";
    QTest::newRow("page 3, a ticked row without destination") << 3 << "no dest"
                                                              << "please config dest table #3"
                                                              << "3";
    QTest::newRow("page 3, an included field without destination field")
        << 3 << "field unmapped"
        << "please config table #3 artist field #2 Name"
        << "3";
    QTest::newRow("page 3, an included field without source field") << 3 << "no source field"
                                                                    << "please config table #1 Album field #1 "
                                                                    << "3";
  }
  void TheWizardsNextRules() {
    QFETCH(int, page);
    QFETCH(QString, change);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    TWizard w;
    // Page 2 is reached and given the schema, but its Next is left for the common click below.
    if (page == 2) {
      w.Page(1)->btnNext->click();
      w.Page(2)->findChild<QComboBox*>("cbbDestSchema")->setCurrentText(Schema);
    } else if (page == 3) {
      w.ToTables();
      QCOMPARE(w.Shown(), QString("3"));
    }
    if (change == "none") {
      w.Page(3)->findChild<QPushButton*>("btnSelectNone")->click();
    } else if (change == "no dest") {
      w.Tables()->item(2, TMapCtl::colDest)->setText("");
    } else if (change == "field unmapped") {
      w.WizardMap().FieldsMaps.SetValue("artist", "-1;Id;ID;|-1;Name;;");
    } else if (change == "no source field") {
      w.WizardMap().FieldsMaps.SetValue("Album", "-1;;ID;|0;Title;;|0;ArtistId;;");
    }
    // On pages 1 and 2 Next moves on. On page 3 Next runs the import, so here it must refuse and
    // stay on page 3.
    w.Page(page)->btnNext->click();
    QCOMPARE(J(w.Messages), message);
    QCOMPARE(w.Shown(), shown);
    // However a page ends, nothing is written: ARTIST keeps its row, ALBUM stays empty and Genre
    // is not created.
    QCOMPARE(w.Count("ARTIST"), 1);
    QCOMPARE(w.Count("ALBUM"), 0);
    QVERIFY(!w.Exists("Genre"));
  }

  void TheWizardsBackKeepsWhatWasChosen() {
    TWizard w;
    w.Page(1)->findChild<QCheckBox*>("chkShowViews")->setChecked(true);
    w.Page(1)->btnNext->click();
    w.Page(2)->findChild<QComboBox*>("cbbDestSchema")->setCurrentText(Schema);
    w.ChooseType("Append");
    w.Page(2)->findChild<QSpinBox*>("edtErrorsToAllow")->setValue(7);
    w.Page(2)->btnNext->click();
    // Album (row 0) is unticked and Genre (row 1) is ticked, the opposite of the starting choices.
    // This shows they survive Back and Next.
    w.Tables()->item(0, TMapCtl::colInclude)->setCheckState(Qt::Unchecked);
    w.Tables()->item(1, TMapCtl::colInclude)->setCheckState(Qt::Checked);
    w.Page(3)->btnBack->click();
    QCOMPARE(w.Shown(), QString("2"));
    QCOMPARE(w.Page(2)->findChild<QComboBox*>("cbbDestSchema")->currentText(), QString(Schema));
    QCOMPARE(w.Page(2)->findChild<QSpinBox*>("edtErrorsToAllow")->value(), 7);
    w.Page(2)->btnBack->click();
    QCOMPARE(w.Shown(), QString("1"));
    QVERIFY(w.Page(1)->findChild<QCheckBox*>("chkShowViews")->isChecked());
    w.Page(1)->btnNext->click();
    // This takes Append to be the second radio button in page 2's child order.
    QVERIFY(w.Page(2)->findChildren<QRadioButton*>().at(1)->isChecked());
    w.Page(2)->btnNext->click();
    QCOMPARE(w.Shown(), QString("3"));
    QStringList rows;
    for (int r = 0; r < w.TablesMap().RowCount(); ++r)
      rows << QString("%1 %2 -> %3")
                  .arg(w.TablesMap().RowIncluded(r) ? "x" : "-", QString::fromStdString(w.TablesMap().RowSource(r)),
                       QString::fromStdString(w.TablesMap().RowDest(r)));
    // Page 3 comes back with the table choices made before Back.
    QCOMPARE(rows.join(" / "), QString("- Album -> ALBUM / x Genre -> To Be Created / x artist -> ARTIST"));
    QCOMPARE(J(w.Messages), QString());
  }

  // The destination cannot be reached when the run starts: the connection check's own
  // message, and nothing runs.
  void AnUnreachableDestinationStopsTheRunWithTheChecksMessage() {
    TWizard w;
    w.ToTables();
    // Only the table to be created: the check before the run asks DB2 about no table.
    w.Page(3)->findChild<QPushButton*>("btnSelectNone")->click();
    // Genre is the only table ticked.
    w.Tables()->item(1, TMapCtl::colInclude)->setCheckState(Qt::Checked);
    TUniConnection& dest = *w.Sides.Dest->Connection();
    // The real password is kept so the connection can be restored after the run.
    std::string password = dest.Password;
    // A password the server refuses: the connection can no longer be opened.
    std::string refused = "not-" + password;
    std::string expected;
    {
      TUniConnection probe;
      probe.ProviderName = dest.ProviderName;
      probe.Username = dest.Username;
      probe.Password = refused;
      probe.Server = dest.Server;
      try {
        probe.Connect();
      } catch (const std::exception& e) {
        expected = ExceptionMessage(e);
      }
    }
    QVERIFY(!expected.empty());
    // Disconnecting forces the run to open the connection again, now with the refused password.
    dest.Disconnect();
    dest.Password = refused;
    w.Page(3)->btnNext->click();
    // The password is restored and the connection reopened before the checks, because Exists and
    // the next tests need a working connection.
    dest.Password = password;
    dest.Connect();
    QCOMPARE(J(w.Messages), QString::fromStdString(expected));
    QVERIFY(!w.Exists("Genre"));
    // After the failed start, Close on the last page is enabled.
    QVERIFY(w.Wizard->LastDialog()->btnClose->isEnabled());
  }

  void TheWizardChecksEachPageBeforeTheNextAndRunsFromTheLast() {
    TWindow w;
    w.Form.reset();
    auto wizard = CreateBatchWizard(w.Sides.Source.get(), w.Sides.Dest.get(), &w.SourceConvert, &w.DestConvert,
                                    &w.Manager, nullptr);
    // This gives column 0's header and every name in that column of a page's grdTables, for
    // example "Table: Album,Genre,artist".
    auto list = [&](int page) {
      auto* grid = wizard->Dialog(page)->findChild<QTableWidget*>("grdTables");
      QStringList names;
      for (int r = 0; r < grid->rowCount(); ++r) names << grid->item(r, 0)->text();
      return grid->horizontalHeaderItem(0)->text() + ": " + names.join(",");
    };
    // Every page is checked for unnamed controls and uncaptioned buttons before any is shown.
    for (int page = 0; page < wizard->DialogCount(); ++page) {
      QCOMPARE(J(UnnamedInputControls(wizard->Dialog(page))), QString());
      QCOMPARE(J(UncaptionedButtonsAndPages(wizard->Dialog(page))), QString());
    }
    QCOMPARE(list(0), QString("Table: Album,Genre,artist"));
    wizard->Dialog(0)->show();
    wizard->Dialog(0)->btnNext->click();
    QVERIFY(wizard->Dialog(1)->isVisible());
    wizard->Dialog(1)->findChild<QComboBox*>("cbbDestSchema")->setCurrentText(Schema);
    for (auto* button : wizard->Dialog(1)->findChildren<QRadioButton*>())
      if (button->text() == "Append") button->setChecked(true);
    // Once the schema is chosen, page 2 lists that schema's existing tables.
    QCOMPARE(list(1), QString("Table: ALBUM,ARTIST"));
    wizard->Dialog(1)->btnNext->click();
    QVERIFY(wizard->Dialog(2)->isVisible());
    QTableWidget* tables = wizard->Dialog(2)->findChild<QTableWidget*>("grdTables");
    QCOMPARE(tables->rowCount(), 3);
    // The result and row-count columns stay hidden until a run.
    QVERIFY(tables->isColumnHidden(TMapCtl::colResult) && tables->isColumnHidden(TMapCtl::colRows));
    QCOMPARE(tables->item(0, TMapCtl::colDest)->text(), QString("ALBUM"));

    wizard->Dialog(2)->findChild<QPushButton*>("btnSelectNone")->click();
    // With nothing ticked, Next shows the refusal and stays on page 3. Page 4 is never shown.
    wizard->Dialog(2)->btnNext->click();
    QCOMPARE(J(w.Messages), QString("please select tables"));
    QVERIFY(wizard->Dialog(2)->isVisible());
    QVERIFY(!wizard->Dialog(3)->isVisible());
    // Back returns to page 2 and hides page 3. Next then reopens page 3.
    wizard->Dialog(2)->btnBack->click();
    QVERIFY(wizard->Dialog(1)->isVisible() && !wizard->Dialog(2)->isVisible());
    wizard->Dialog(1)->btnNext->click();

    wizard->Dialog(2)->findChild<QPushButton*>("btnSelectAll")->click();
    // With everything ticked and Append chosen, Next runs the import straight away, without the
    // Replace question.
    wizard->Dialog(2)->btnNext->click();
    QVERIFY(wizard->Dialog(3)->isVisible());
    QCOMPARE(w.Questions.size(), size_t(0));
    // ARTIST holds its old row plus artist's 2 appended.
    QCOMPARE(w.Count("ARTIST"), 3);
    QCOMPARE(w.Count("ALBUM"), 3);
    QCOMPARE(w.Count("Genre"), 1);
    auto* batch = wizard->Dialog(3)->findChild<QProgressBar*>("pbBatch");
    // The batch bar ends at its maximum of 3, one for each table run.
    QCOMPARE(batch->value(), batch->maximum());
    QCOMPARE(batch->maximum(), 3);
    QVERIFY(wizard->LastDialog()->btnClose->isEnabled());
  }
};

FERROVAN_QTEST_MAIN(BatchLoadFormTest)
#include "BatchLoadFormTest.moc"
