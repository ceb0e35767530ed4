// The dialogs of the "Import From Table" window against SQLite files and the DB2 test
// server, through the real ODBC path: creating the destination table, View Data, Save
// to Sql (its script loaded by the command line), Save Session, and the messages that
// refuse an input.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "UiFixtures.h"
#include "base/USettingsStore.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "db2/UDB2TableCreator.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UTableCreator.h"
#include "session/UConvertSession.h"
#include "session/UDBConvertOptions.h"
#include "session/USessionManager.h"
#include "sqlite/USqliteConvertObjectFactory.h"
#include "support/DbRows.h"
#include "support/QtTestMain.h"
#include "support/RunFerrovan.h"
#include "support/TempDir.h"
#include "ui/UAccessibility.h"
#include "ui/UCreateTableDlg.h"
#include "ui/UDBTableLoadForm.h"
#include "ui/UFileNameEdit.h"
#include "ui/UMainForm.h"
#include "ui/USaveSqlDlg.h"
#include "ui/USessionSaveDlg.h"
#include "ui/UUiDialogs.h"
#include "ui/UViewDataForm.h"

using ferrovan_test::RunFerrovan;
using ferrovan_test::TProcessResult;

namespace {

// Wraps a name in double quotes and leaves its inside as it is, so "TD Shown" becomes \"TD
// Shown\". The DB2 statements here need that to keep mixed case and spaces as written.
std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

// Joins the items with " / " so a whole list compares as one QString, and a failed QCOMPARE prints
// every item. For example, {"a", "b"} gives "a / b", and an empty list gives an empty string.
QString J(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << QString::fromStdString(item);
  return list.join(" / ");
}

// Builds the key=value logon arguments for a command-line run. The DB2 values come from the
// FERROVAN_TEST_DB2_* environment. The SQLite path and the password are each quoted as a whole
// argument, so a space in them stays inside one argument.
std::string LogonArgs(const std::string& sqliteFile) {
  return "\"sqlite_database=" + sqliteFile + "\" db2_username=" + TestEnv("FERROVAN_TEST_DB2_USER") +
         " \"db2_password=" + TestEnv("FERROVAN_TEST_DB2_PASSWORD") +
         "\" db2_server=" + TestEnv("FERROVAN_TEST_DB2_DATABASE") +
         " db2_protocol=TCPIP db2_hostname=" + TestEnv("FERROVAN_TEST_DB2_HOST") +
         " db2_port=" + TestEnv("FERROVAN_TEST_DB2_PORT");
}

// A table window over a SQLite file (a three-row "people" table and what sourceSql
// makes, or Chinook), the DB2 test server as destination, the given DB2 tables dropped
// first and last.
struct TWindow {
  // Holds the SQLite file, saved scripts and sessions. It is declared before SourceFile because
  // members start up in the order they are declared, and SourceFile's initializer calls
  // Dir.Path().
  TempDir Dir;
  // This default path is only used when the window is not built over Chinook.
  std::string SourceFile = Dir.Path() + "/people.db";
  // Gives the source (SQLite) and destination (DB2) sides whose connections the form and both
  // convert factories share.
  TTestSides Sides;
  TSqliteConvertObjectFactory SourceConvert;
  TDB2ConvertObjectFactory DestConvert;
  // Serves as the form's session manager. Tests that save a session set its SaveDialog themselves.
  TSessionManager Manager{nullptr};
  // Receives every text given to UiDialogs().ShowMessage, in order, from the constructor's hook
  // onward. Tests compare all of it, so an extra message fails them as surely as a missing one.
  std::vector<std::string> Messages;
  // Lists the DB2 tables to drop before the form opens and again when the window goes. Names are
  // quoted, so "td_pet" and "Td_Pet" are two tables and both must be listed.
  std::vector<std::string> Dropped;
  // Owns the form. The main-window test releases it, and then the destructor's reset finds nothing
  // to delete.
  std::unique_ptr<TDBTableLoadForm> Form;

  // Builds the source file, connects both sides, drops the listed DB2 tables, hooks messages and
  // only then creates and shows the form. The form is created last, so it finds connections and
  // factories already set.
  explicit TWindow(std::vector<std::string> dbTables, bool chinook = false, const std::string& sourceSql = "")
      : Dropped(std::move(dbTables)) {
    // With Chinook, sourceSql is ignored and no people table is made.
    if (chinook) {
      SourceFile = ChinookFile();
    } else {
      // sourceSql runs after the people rows in the same file, so its tables sit beside people.
      RunSqliteScript(SourceFile,
                      "create table people (Id integer, Name varchar(20), Born date);"
                      "insert into people values (1, 'Ann', '2001-02-03'), (2, 'Bo', '1999-12-31'),"
                      " (3, 'Cy', '2010-07-04');" +
                          sourceSql);
    }
    // The source connection opens the file chosen above, whether that is the new people.db or
    // Chinook.
    Sides.Source->Connection()->Database = SourceFile;
    Sides.Source->Connection()->Connect();
    Sides.ConnectDest();
    // Drops before the form exists, so a table of the same name left in DB2 cannot make a create
    // in the test fail or show old rows.
    DropTables();
    SourceConvert.SetConnection(Sides.Source->Connection());
    DestConvert.SetConnection(Sides.Dest->Connection());
    // Captures this way in the constructor so that every message, including those the form gives
    // while it is built, lands in Messages. cleanup() puts UiDialogs back after each test.
    UiDialogs().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
    Form.reset(
        CreateTableLoadForm(Sides.Source.get(), Sides.Dest.get(), &SourceConvert, &DestConvert, &Manager, nullptr, ""));
    Form->show();
  }
  // Destroys the form first, while Sides and its connections are still members in place, and drops
  // the tables only after that.
  ~TWindow() {
    Form.reset();
    DropTables();
  }
  // Uses "if exists", so a listed table the test never made is no error.
  void DropTables() {
    for (const auto& table : Dropped) RunScript(*Sides.Dest->Connection(), "drop table if exists " + Quoted(table));
  }

  // Looks up a named child of the form. findChild gives nullptr for an unknown name, and the
  // helpers below dereference it without a check.
  template <class T = QWidget>
  T* Find(const char* name) const {
    return Form->findChild<T*>(name);
  }
  QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
  // Goes through QAbstractButton, so push buttons and tool buttons are clicked the same way.
  void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }
  // The tests set dialog hooks on this controller and the execute controller below. The hooks
  // replace showing a real modal dialog for Create New Table and Save to Sql.
  TTableLoadDestController& DestController() const { return *Form->TableConfiguration()->TableDest(); }
  TTableLoadExecuteController& Execute() const { return *Form->TableConfiguration()->TableExecute(); }
  TMapController& Map() const { return *Form->TableConfiguration()->MapController; }
  void DbScript(const std::string& sql) { RunScript(*Sides.Dest->Connection(), sql); }
  std::vector<std::string> DbRows(const std::string& sql) { return QueryRows(*Sides.Dest->Connection(), sql); }
  // Reads the form's output pane, where Save to Sql writes its saved/failed lines.
  std::string Log() const { return Find<QPlainTextEdit>("memOutput")->toPlainText().toStdString(); }
  std::string DestSchema() const { return Combo("cbbDestSchema")->currentText().toStdString(); }
  // The statements a run that creates table would run (foreign keys aside), as the
  // dialog writes them.
  std::vector<std::string> DesignedSql(const std::string& table) {
    // Designs the destination table the way a run would. It reads the source structure and column
    // profiles for every column, designs against the destination connection and the schema shown
    // in cbbDestSchema, and returns the planned statements. CRLF is turned into LF, so they
    // compare with the dialog's text split by TUniScript::SplitStatements.
    TDBDictionary& dictionary = *Sides.Source->Dictionary();
    auto structure = dictionary.GetTableStructure("", table);
    std::vector<std::string> names;
    for (const auto& column : structure->Columns) names.push_back(column.Name);
    TCreateDestTableCommand command(Sides.Dest.get());
    command.Design(*structure, dictionary.GetColumnProfiles("", table, names), table, DestSchema());
    std::vector<std::string> statements;
    TStringList planned = command.PlannedSql();
    for (const auto& sql : planned.Strings()) statements.push_back(ReplaceAll(sql, "\r\n", "\n"));
    return statements;
  }

  // Clicks "Create New Table" and lets drive change the dialog before OK; whether the
  // dialog closed as confirmed.
  bool CreateTable(const std::function<void(TCreateTableDlg&)>& drive) {
    // Stays false if the hook never runs, so a click that shows no dialog reads as not confirmed.
    // The hook stays set on the controller after the click.
    bool accepted = false;
    DestController().ShowCreateTableDialog = [&](TCreateTableDlg& dialog) {
      drive(dialog);
      dialog.Confirm();
      // Confirm may refuse the input or fail the create. In that case the dialog is not Accepted,
      // and returning false tells the controller no table was made.
      accepted = dialog.result() == QDialog::Accepted;
      return accepted;
    };
    Click("btnNewTable");
    return accepted;
  }
};

// The people rows as QueryRows gives them, with fields joined by "|". Tests compare them through J
// after an import.
const std::vector<std::string> PeopleRows = {"1|Ann|2001-02-03", "2|Bo|1999-12-31", "3|Cy|2010-07-04"};

// Each row of the create-table grid: name, type, N(ot null) P(rimary key) A(uto
// increment), index choice.
std::vector<std::string> GridRows(TCreateTableDlg& d) {
  // Gives one string per grid row, for example "a INTEGER NP- No" for a not-null key column
  // without an index.
  std::vector<std::string> rows;
  for (int r = 0; r < d.grdColumns->rowCount(); ++r)
    rows.push_back(d.RowName(r) + " " + d.RowType(r) + " " +
                   (d.RowChecked(r, TCreateTableDlg::colNotNull) ? "N" : "-") +
                   (d.RowChecked(r, TCreateTableDlg::colPrimaryKey) ? "P" : "-") +
                   (d.RowChecked(r, TCreateTableDlg::colAutoIncrement) ? "A" : "-") + " " + d.RowIndex(r));
  return rows;
}

std::string SqlOf(TCreateTableDlg& d) { return d.edtSql->toPlainText().toStdString(); }

// Lower-case names throughout, a key of two columns against the column order, a unique
// index of one column and a unique constraint of two, an index of two, a column without
// a type, and values longer than declared; its orders are not in DB2.
const char* LinesSql =
    "create table td_orders (id integer primary key);"
    "create table td_lines (order_no integer not null references td_orders (id), line_no integer not null,"
    " sku text, qty tinyint not null, price decimal(10,2), label varchar(40), extra,"
    " primary key (line_no, order_no), unique (order_no, qty));"
    "create unique index td_lines_sku on td_lines (sku);"
    "create index td_lines_price_label on td_lines (price, label);"
    "insert into td_orders values (1), (2);"
    "insert into td_lines values (1, 1, 'A-1', 2, 9.99, 'short', 7),"
    " (1, 2, 'A-2', 1, 1234.5, substr(replace(hex(zeroblob(150)), '0', 'x'), 1, 300), 8),"
    " (2, 1, null, 3, null, null, null);";

}  // namespace

class TableDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs cleanup() after every test function. Putting the global dialog hooks and the
  // destination SQL handler back here keeps one test's hooks out of the next.
  void cleanup() {
    UiDialogs() = {};
    TViewDataForm::ShowHook() = nullptr;
    TSessionSaveDlg::ShowHook() = nullptr;
    DestSqlHandler() = nullptr;
  }

  // Each row gives an input string that picks a branch of the test below, and the one message
  // expected. The input string also carries the value to type after the colon.
  void AnInputErrorIsSaidAndNothingIsDone_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("Import without a source table") << "import, no source table"
                                                   << "choice or input table name";
    QTest::newRow("Import without a destination table") << "import, no destination table"
                                                        << "select table name";
    QTest::newRow("Import by Update without a key") << "import, update without key"
                                                    << "select update key";
    QTest::newRow("create: no table name") << "create, table name:  "
                                           << "Please input Table Name";
    QTest::newRow("create: a keyword as table name") << "create, table name:order"
                                                     << "Table Name can not be keyword \"order\".";
    QTest::newRow("create: a table name with #") << "create, table name:a#b"
                                                 << "Table Name can not contain char \" #  \".";
    QTest::newRow("create: no columns") << "create, no columns"
                                        << "No Field, Please add";
    QTest::newRow("create: an empty field name") << "create, field name 2:"
                                                 << "Please input Field Name, Row: 2";
    QTest::newRow("create: a keyword as field name") << "create, field name 1:date"
                                                     << "Field Name can not be keyword \"date\". Row: 1";
    QTest::newRow("create: no data type") << "create, data type 3:"
                                          << "Please select Data Type, Row: 3";
    QTest::newRow("create: an index on a blob") << "create, blob indexed"
                                                << "can not set index or primary key to data type blob";
    QTest::newRow("create: a blob as primary key") << "create, blob primary key"
                                                   << "can not set index or primary key to data type blob";
    QTest::newRow("Save to Sql without a file name") << "save sql, no file"
                                                     << "Please input Sql file name.";
    QTest::newRow("Save Session without a file name") << "save session, no file"
                                                      << "Please choose/enter Sessoin file.";
    QTest::newRow("a session whose source table is gone") << "open session, source table gone"
                                                          << "Source DB Table: \"gone\" not exists.";
  }
  void AnInputErrorIsSaidAndNothingIsDone() {
    QFETCH(QString, input);
    QFETCH(QString, message);
    const std::string table = "TD_ERRORS";
    // Both the table the import targets and the one a create would make are dropped before and
    // after.
    TWindow w({table, "TD_ERRORS_NEW"});
    // Creates the destination table with the people columns and quoted names, so the only thing
    // wrong in each import case is the input under test.
    w.DbScript("create table " + Quoted(table) + " (\"Id\" integer, \"Name\" varchar(20), \"Born\" date)");
    // Refreshing lists the table just created in the destination combo.
    w.Click("btnRefreshTables");
    std::string in = input.toStdString();
    // The source stays empty only for its own case. The destination is also left unchosen there,
    // so only the missing source can be refused.
    if (in != "import, no source table") w.Combo("cbbSourceTable")->setCurrentText("people");
    if (in != "import, no destination table" && in != "import, no source table")
      w.Combo("cbbDestTable")->setCurrentText(QString::fromStdString(table));
    // Returns what follows a prefix, or "\x01" when the input has no such prefix. An empty
    // remainder is itself a case: "create, field name 2:" gives "", which means clear the name.
    // For example, "create, table name:order" with prefix "create, table name:" gives "order".
    auto after = [&](const std::string& prefix) {
      return in.rfind(prefix, 0) == 0 ? in.substr(prefix.size()) : std::string("\x01");
    };

    if (in.rfind("import", 0) == 0) {
      if (in == "import, update without key") {
        w.Combo("cbbLoadType")->setCurrentText("Update");
        // Index -1 leaves the Update load without any key chosen.
        w.Combo("cbbUpdateKey")->setCurrentIndex(-1);
      }
      w.Click("btnConvert");
      // The refused import left the target table without rows.
      QCOMPARE(J(w.DbRows("select * from " + Quoted(table))), QString());
    } else if (in.rfind("create", 0) == 0) {
      bool accepted = w.CreateTable([&](TCreateTableDlg& d) {
        // Starts from a valid name, so every case except the table-name ones fails only on its own
        // input.
        d.edtTableName->setText("TD_ERRORS_NEW");
        if (after("create, table name:") != "\x01")
          d.edtTableName->setText(QString::fromStdString(after("create, table name:")));
        if (in == "create, no columns") d.grdColumns->setRowCount(0);
        // Rows are counted from 1, as the messages say "Row: 2", so grid row r is item r - 1.
        for (int row : {1, 2}) {
          std::string name = after("create, field name " + std::to_string(row) + ":");
          if (name != "\x01")
            d.grdColumns->item(row - 1, TCreateTableDlg::colName)->setText(QString::fromStdString(name));
        }
        // "Row: 3" is grid index 2.
        if (after("create, data type 3:") != "\x01") d.SetRowType(2, "");
        if (in == "create, blob indexed" || in == "create, blob primary key") {
          // Row 2 (index 1) becomes blob, then gets either an index or the primary key; both are
          // refused with the same message.
          d.SetRowType(1, "blob");
          if (in == "create, blob indexed")
            d.SetRowIndex(1, "Yes");
          else
            d.SetRowChecked(1, TCreateTableDlg::colPrimaryKey, true);
        }
      });
      QVERIFY(!accepted);
      // The refused dialog made nothing: the DB2 catalogue has no TD_ERRORS_NEW.
      QCOMPARE(J(w.DbRows("select count(1) from syscat.tables where tabname = 'TD_ERRORS_NEW'")), QString("0"));
    } else if (in == "save sql, no file") {
      std::string proposed;
      bool accepted = true;
      w.Execute().ShowSaveSqlDialog = [&](TSaveSqlDlg& d) {
        // A name of blanks only is refused as no name.
        d.SetFileName("  ");
        d.Confirm();
        accepted = d.result() == QDialog::Accepted;
        return accepted;
      };
      w.Click("btnSaveSql");
      QVERIFY(!accepted);
      // No "saved" line means no script was written.
      QVERIFY(w.Log().find("saved") == std::string::npos);
    } else if (in == "open session, source table gone") {
      // Writes a minimal session naming a source table that the SQLite file lacks.
      std::string file = w.Dir.Path() + "/gone.uld";
      std::ofstream(file) << "[Load]\nSourceTable=gone\nDestTable=" << table << "\nLoadType=0\n";
      // Loading fails. The checks below show the failed load changed neither the chosen table nor
      // the session file name.
      QVERIFY(!w.Form->LoadSession(file));
      // The table list stays as it was, with the table chosen before.
      QCOMPARE(w.Combo("cbbSourceTable")->currentText(), QString("people"));
      QCOMPARE(w.Form->GetSessionFileName(), std::string());
    } else if (in == "save session, no file") {
      // Uses the real save dialog, reached through TSessionSaveDlg::ShowHook below.
      w.Manager.SaveDialog = ShowSessionSaveDialog;
      bool confirmed = true;
      TSessionSaveDlg::ShowHook() = [&](TSessionSaveDlg& d) {
        d.edtSessionFile->SetFileName(" ");
        confirmed = d.Confirm(false);
      };
      w.Click("btnSaveSession");
      QVERIFY(!confirmed);
      QCOMPARE(w.Form->GetSessionFileName(), std::string());
    }
    // Every branch ends here. The message must be said exactly once, and nothing else may be said.
    QCOMPARE(J(w.Messages), QString::fromStdString(message.toStdString()));
  }

  // Ticking Primary Key also ticks Not Null. Clearing Not Null takes the key and Auto Increment
  // off that row.
  void TheCreateTableGridKeysNotNullColumnsAndEveryTickJoinsTheKey() {
    TDB2TableCreator creator;
    TCreateTableDlg dialog(&creator);
    TStringList fields;
    for (const char* f : {"a=integer", "b=varchar(255)", "c=date"}) fields.Add(f);
    dialog.SetProposal("t", fields);
    auto flags = [&dialog] {
      std::string text;
      for (int r = 0; r < dialog.grdColumns->rowCount(); ++r)
        text += std::string(dialog.RowChecked(r, TCreateTableDlg::colNotNull) ? "N" : "-") +
                (dialog.RowChecked(r, TCreateTableDlg::colPrimaryKey) ? "P" : "-") +
                (dialog.RowChecked(r, TCreateTableDlg::colAutoIncrement) ? "A" : "-") + " ";
      return QString::fromStdString(text);
    };
    // Row 0 becomes "NP-": the key tick brought Not Null with it.
    dialog.SetRowChecked(0, TCreateTableDlg::colPrimaryKey, true);
    QCOMPARE(flags(), QString("NP- --- --- "));
    dialog.SetRowChecked(2, TCreateTableDlg::colAutoIncrement, true);
    // Row 2 gets Auto Increment and then the key, giving "NPA". The key then holds a and c, in
    // grid order.
    dialog.SetRowChecked(2, TCreateTableDlg::colPrimaryKey, true);
    QCOMPARE(flags(), QString("NP- --- NPA "));
    QVERIFY2(SqlOf(dialog).find("PRIMARY KEY (\"a\", \"c\")") != std::string::npos, SqlOf(dialog).c_str());
    // Clearing Not Null on row 2 clears its P and A, and the key falls back to a alone.
    dialog.SetRowChecked(2, TCreateTableDlg::colNotNull, false);
    QCOMPARE(flags(), QString("NP- --- --- "));
    QVERIFY2(SqlOf(dialog).find("PRIMARY KEY (\"a\")") != std::string::npos, SqlOf(dialog).c_str());

    // With row 0 current, the insert puts an empty row at index 1 and pushes b to index 2. The
    // delete then removes that empty row, bringing b back to index 1.
    dialog.grdColumns->setCurrentCell(0, TCreateTableDlg::colName);
    dialog.btnInsertColumn->click();
    QCOMPARE(dialog.grdColumns->rowCount(), 4);
    QCOMPARE(dialog.RowName(1), std::string());
    QCOMPARE(dialog.RowName(2), std::string("b"));
    dialog.btnDeleteColumn->click();
    QCOMPARE(dialog.RowName(1), std::string("b"));
    // The check boxes say what they set and on which row, after the rows moved.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(dialog.grdColumns);
    // Grid index 2 is spoken as row 3: names count rows from 1.
    QStringList spoken;
    for (int column : {TCreateTableDlg::colNotNull, TCreateTableDlg::colPrimaryKey, TCreateTableDlg::colAutoIncrement})
      spoken << grid->tableInterface()->cellAt(2, column)->text(QAccessible::Name);
    QCOMPARE(spoken, QStringList({"Not Null, row 3", "Primary Key, row 3", "Auto Increament, row 3"}));
    // Both checks expect no named control to be missing a name or caption; the list of offenders
    // must be empty.
    QCOMPARE(J(UnnamedInputControls(&dialog)), QString());
    QCOMPARE(J(UncaptionedButtonsAndPages(&dialog)), QString());
  }

  // While the SQL page is untouched, each grid or name change rewrites it. A hand edit stops that
  // until Regenerate writes it from the grid again.
  void TheSqlPageFollowsTheGridUntilEditedByHand() {
    TDB2TableCreator creator;
    TCreateTableDlg dialog(&creator);
    TStringList fields;
    fields.Add("my col=integer");
    dialog.SetProposal("Odd", fields);
    auto sql = [&dialog] { return dialog.edtSql->toPlainText().toStdString(); };
    // The creator's safe names, quoted.
    QCOMPARE(sql(), std::string("create table \"Odd\" (\n\"my_col\" integer);\n"));
    dialog.SetRowType(0, "bigint");
    dialog.SetRowIndex(0, "Yes (Unique)");
    QVERIFY(sql().find("\"my_col\" bigint") != std::string::npos);
    QVERIFY(sql().find("create unique index") != std::string::npos);

    // Typing into the SQL page marks it as edited by hand. The grid type and table-name changes
    // that follow leave the text alone.
    dialog.edtSql->setPlainText("create table \"mine\" (\"x\" integer)");
    QVERIFY(dialog.SqlEditedByHand());
    dialog.SetRowType(0, "smallint");
    dialog.edtTableName->setText("other");
    QCOMPARE(sql(), std::string("create table \"mine\" (\"x\" integer)"));
    // Regenerate uses the grid as it stands now, with the new name "other" and the smallint type.
    dialog.btnRegenerate->click();
    QVERIFY(sql().find("create table \"other\"") == 0);
    QVERIFY(!dialog.SqlEditedByHand());
  }

  // The proposal takes the source table's name and sized types. Confirming creates the table in
  // DB2, selects it as destination and maps it, and the import then fills it.
  void ANewTableIsProposedFromTheSourceCreatedAndSelected() {
    TWindow w({"TD_PEOPLE"});
    w.Combo("cbbSourceTable")->setCurrentText("people");
    std::string proposedName, proposedTypes, shownSql;
    bool notesShown = true;
    QVERIFY(w.CreateTable([&](TCreateTableDlg& d) {
      proposedName = d.TableName();
      for (int r = 0; r < d.grdColumns->rowCount(); ++r) proposedTypes += d.RowName(r) + " " + d.RowType(r) + ",";
      // Notes are hidden when the proposal has nothing to note.
      notesShown = !d.edtNotes->isHidden();
      d.edtTableName->setText("TD_PEOPLE");
      shownSql = d.edtSql->toPlainText().toStdString();
    }));
    QCOMPARE(proposedName, std::string("people"));
    // The declared types, sized: a run would create the same.
    QCOMPARE(proposedTypes, std::string("Id INTEGER,Name VARCHAR(20),Born DATE,"));
    QVERIFY(!notesShown);
    QVERIFY2(
        shownSql.find("\"TD_PEOPLE\" (\n\"Id\" INTEGER,\n\"Name\" VARCHAR(20),\n\"Born\" DATE)") != std::string::npos,
        shownSql.c_str());
    QCOMPARE(J(w.Messages), QString("Table created."));
    QCOMPARE(w.Combo("cbbDestTable")->currentText(), QString("TD_PEOPLE"));
    // The third source column maps to the third destination column of the new table.
    QCOMPARE(w.Map().RowDest(2), 2);

    w.Click("btnConvert");
    QCOMPARE(J(w.DbRows("select \"Id\", \"Name\", \"Born\" from \"TD_PEOPLE\" order by 1")), J(PeopleRows));
  }

  // The dialog proposes what a run that creates the table would create, statement for
  // statement; DB2 then holds the types, null rules and key the proposal shows.
  void AWholeTableIsProposedAsARunWouldCreateIt() {
    // Mixed case for the table made: the test server keeps that as written in its catalogue.
    TWindow w({"td_lines", "TD_Lines"}, false, LinesSql);
    // td_lines is proposed once by the dialog and once by DesignedSql, and the two statement lists
    // must match.
    w.Combo("cbbSourceTable")->setCurrentText("td_lines");
    std::vector<std::string> designed = w.DesignedSql("td_lines");
    std::vector<std::string> proposed, grid;
    std::string sql, notes;
    QVERIFY(w.CreateTable([&](TCreateTableDlg& d) {
      sql = SqlOf(d);
      proposed = TUniScript::SplitStatements(sql);
      grid = GridRows(d);
      notes = d.NotesText();
      // Only when FERROVAN_UI_SCREENSHOTS names a folder is the dialog shown and grabbed there as
      // a PNG.
      if (const char* shots = std::getenv("FERROVAN_UI_SCREENSHOTS")) {
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(d.grab().save(QString(shots) + "/create-table-dialog.png"));
        d.hide();
      }
      // The rename comes after the SQL and grid were read, so those checks see the source name and
      // DB2 gets TD_Lines.
      d.edtTableName->setText("TD_Lines");
    }));
    QCOMPARE(J(proposed), J(designed));
    QCOMPARE(J(grid), QString("order_no INTEGER NP- No / line_no INTEGER NP- No / sku VARCHAR(255) --- Yes (Unique) / "
                              "qty SMALLINT N-- No / price DECIMAL(10,2) --- No / label VARCHAR(300) --- No / "
                              "extra INTEGER --- No"));
    // The parent of its foreign key is not in DB2: said, and written out but not run.
    QVERIFY2(notes.find("\"td_orders\" is not in") != std::string::npos, notes.c_str());
    QVERIFY2(sql.find("\n-- alter table ") != std::string::npos, sql.c_str());
    QCOMPARE(J(w.Messages), QString("Table created."));
    QCOMPARE(w.Combo("cbbDestTable")->currentText(), QString("TD_Lines"));
    // keyseq shows the key in its declared order: line_no is 1 and order_no is 2, though order_no
    // comes first in the columns.
    QCOMPARE(J(w.DbRows("select typename, length, scale, nulls, keyseq from syscat.columns"
                        " where tabname = 'TD_Lines' order by colno")),
             QString("INTEGER|4|0|N|2 / INTEGER|4|0|N|1 / VARCHAR|255|0|Y|<null> / SMALLINT|2|0|N|<null> / "
                     "DECIMAL|10|2|Y|<null> / VARCHAR|300|0|Y|<null> / INTEGER|4|0|Y|<null>"));
    // The unique index and the unique constraint came with it.
    w.DbScript("insert into \"TD_Lines\" (\"order_no\", \"line_no\", \"sku\", \"qty\") values (1, 1, 'A', 1)");
    // The first duplicate repeats sku 'A', so the unique index refuses it. The second repeats
    // order_no 1 with qty 1, so the unique constraint on (order_no, qty) refuses it.
    for (const char* duplicate : {"(1, 2, 'A', 2)", "(1, 3, 'B', 1)"}) {
      bool refused = false;
      try {
        w.DbScript(std::string("insert into \"TD_Lines\" (\"order_no\", \"line_no\", \"sku\", \"qty\") values ") +
                   duplicate);
      } catch (const EDatabaseError&) {
        refused = true;
      }
      QVERIFY2(refused, duplicate);
    }
  }

  // A foreign key goes with the table when DB2 can take it now: its parent is there, or
  // it is the table itself.
  void ForeignKeysGoWithTheTableWhenTheirParentIsInDB2() {
    // In SQLite, td_pet refers to Td_Owner, td_vet and itself. Only Td_Owner is also created in
    // DB2, below.
    TWindow w({"Td_Pet", "td_pet", "Td_Owner"}, false,
              "create table \"Td_Owner\" (\"OwnerId\" integer primary key, name text);"
              "create table td_vet (id integer primary key);"
              "create table td_pet (id integer primary key, owner_id integer references \"Td_Owner\" (\"OwnerId\"),"
              " vet_id integer references td_vet (id), \"Parent\" integer references td_pet (id));"
              "insert into \"Td_Owner\" values (1, 'Ann');"
              "insert into td_pet values (1, 1, null, null), (2, 1, null, 1);");
    // This runs after the constructor dropped Td_Owner, so the DB2 parent exists, and is empty,
    // when the dialog designs.
    w.DbScript("create table \"Td_Owner\" (\"OwnerId\" integer not null primary key)");
    w.Combo("cbbSourceTable")->setCurrentText("td_pet");
    std::string before, after, notes;
    QVERIFY(w.CreateTable([&](TCreateTableDlg& d) {
      before = SqlOf(d);
      notes = d.NotesText();
      d.edtTableName->setText("Td_Pet");
      after = SqlOf(d);
    }));
    auto statementWith = [](const std::string& sql, const std::string& part) {
      for (const auto& statement : TUniScript::SplitStatements(sql))
        if (statement.find(part) != std::string::npos && statement.rfind("alter table ", 0) == 0) return true;
      return false;
    };
    QVERIFY2(statementWith(before, "\"Td_Owner\" (\"OwnerId\")"), before.c_str());
    QVERIFY2(statementWith(before, "\"td_pet\" (\"id\")"), before.c_str());
    QVERIFY2(!statementWith(before, "td_vet"), before.c_str());
    QVERIFY2(before.find("\n-- alter table ") != std::string::npos && before.find("td_vet") != std::string::npos,
             before.c_str());
    QVERIFY2(notes.find("\"td_vet\" is not in") != std::string::npos, notes.c_str());
    // td_pet's largest source id is 2; the notes ask to restart at 3.
    QVERIFY2(notes.find("restart it with 3") != std::string::npos, notes.c_str());
    // Renamed, the table refers to itself under its new name.
    QVERIFY2(statementWith(after, "\"Td_Pet\" (\"id\")") && !statementWith(after, "\"td_pet\""), after.c_str());
    QCOMPARE(J(w.Messages), QString("Table created."));

    // Reports whether DB2 refused the insert. The refused inserts add no row, so id 1 and id 2 can
    // be inserted later.
    auto refused = [&](const std::string& values) {
      try {
        w.DbScript("insert into \"Td_Pet\" (\"id\", \"owner_id\", \"Parent\") values " + values);
      } catch (const EDatabaseError&) {
        return true;
      }
      return false;
    };
    // Owner 99 is absent, and Td_Owner in DB2 holds no rows yet, so any owner would be refused
    // until owner 1 is added below.
    QVERIFY(refused("(1, 99, null)"));
    w.DbScript("insert into \"Td_Owner\" values (1)");
    QVERIFY(!refused("(1, 1, null)"));
    // Parent 5 is no pet's id, so the self-reference refuses it. Parent 1 is accepted next because
    // pet 1 was just added.
    QVERIFY(refused("(2, 1, 5)"));
    QVERIFY(!refused("(2, 1, 1)"));
  }

  // What the grid cannot show (a key's order, indexes of several columns, foreign keys)
  // follows the grid: renamed columns and table, a deleted column, a changed index.
  void TheProposalsStatementsFollowTheGrid() {
    // Builds a design directly, without a database: a two-column key in the order b, a; a unique
    // index on c; an index on b and c; a unique constraint on a and b; and a foreign key to the
    // table itself. A second foreign key is passed as left out.
    TDB2TableCreator creator;
    TCreateTableDlg d(&creator);
    d.Schema = "S";
    TTableInfo design;
    design.TableName = "t";
    design.Schema = "S";
    design.AddField("a", "INTEGER", "true");
    design.AddField("b", "INTEGER", "true");
    design.AddField("c", "VARCHAR(10)");
    design.AddField("d", "CLOB(1048576)");
    design.KeyColumns = {"b", "a"};
    design.TableIndexes = {
        {"t_c", true, false, {"c"}}, {"t_b_c", false, false, {"b", "c"}}, {"UQ_t_1", true, true, {"a", "b"}}};
    design.ForeignKeys = {{"FK_t_1", {"c", "a"}, "S", "t", {"b", "a"}, ""}};
    TStringList notes;
    notes.Add("one note");
    // The third argument lists foreign keys that SetDesign writes only as comments at the end.
    // FK_t_2 to "p" appears as "-- alter table ... on delete cascade", and the notes pane shows
    // "one note".
    d.SetDesign(design, notes, {{"FK_t_2", {"a"}, "S", "p", {"id"}, "CASCADE"}});
    QCOMPARE(SqlOf(d), std::string("create table \"S\".\"t\" (\n"
                                   "\"a\" INTEGER not null,\n"
                                   "\"b\" INTEGER not null,\n"
                                   "\"c\" VARCHAR(10),\n"
                                   "\"d\" CLOB(1048576),\n"
                                   "PRIMARY KEY (\"b\", \"a\")\n"
                                   ",\nCONSTRAINT \"UQ_t_1\" UNIQUE (\"a\", \"b\"));\n"
                                   "create unique index \"t_c\" on \"S\".\"t\" (\"c\");\n"
                                   "create index \"t_b_c\" on \"S\".\"t\" (\"b\", \"c\");\n"
                                   "alter table \"S\".\"t\" add constraint \"FK_t_1\" foreign key (\"c\", \"a\") "
                                   "references \"S\".\"t\" (\"b\", \"a\");\n"
                                   "-- Foreign keys left out (the notes say why), to add later:\n"
                                   "-- alter table \"S\".\"t\" add constraint \"FK_t_2\" foreign key (\"a\") "
                                   "references \"S\".\"p\" (\"id\") on delete cascade;\n"));
    QCOMPARE(J(GridRows(d)), QString("a INTEGER NP- No / b INTEGER NP- No / c VARCHAR(10) --- Yes (Unique) / "
                                     "d CLOB(1048576) --- No"));
    QCOMPARE(d.NotesText(), std::string("one note"));
    QVERIFY(!d.edtNotes->isHidden());
    // Only comments follow the last statement: nothing left out runs.
    QCOMPARE(TUniScript::SplitStatements(SqlOf(d)).size(), size_t(4));

    // Each step makes one edit on top of the previous ones. It then lists the text that must and
    // must not appear in the SQL page afterwards.
    struct Step {
      const char* Edit;
      std::vector<const char*> Present, Absent;
    } steps[] = {
        {"rename column c",
         {"UNIQUE (\"a\", \"b\")", "\"t_c\" on \"S\".\"t\" (\"cc\")", "(\"b\", \"cc\")", "foreign key (\"cc\", \"a\")"},
         {"(\"c\")"}},
        {"rename table",
         {"\"u_c\" on \"S\".\"u\"", "\"u_b_c\"", "\"UQ_u_1\"", "\"FK_u_1\"", "references \"S\".\"u\" (\"b\", \"a\")",
          "-- alter table \"S\".\"u\" add constraint \"FK_u_2\""},
         {"\"t_", "\"S\".\"t\""}},
        {"tick c into the key", {"PRIMARY KEY (\"b\", \"a\", \"cc\")"}, {}},
        {"untick a and tick it again", {"PRIMARY KEY (\"b\", \"a\", \"cc\")"}, {}},
        {"plain index on c", {"create index idx_cc on \"S\".\"u\" (\"cc\")"}, {"\"u_c\""}},
        {"delete c", {"PRIMARY KEY (\"b\", \"a\")", "\"UQ_u_1\""}, {"\"cc\"", "\"u_b_c\"", "\"FK_u_1\""}},
    };
    // The edits accumulate: by "delete c" the column is already "cc" and the table "u".
    for (const auto& step : steps) {
      std::string edit = step.Edit;
      if (edit == "rename column c") d.grdColumns->item(2, TCreateTableDlg::colName)->setText("cc");
      if (edit == "rename table") d.edtTableName->setText("u");
      // Ticking cc appends it to the end of the key order, after b and a.
      if (edit == "tick c into the key") d.SetRowChecked(2, TCreateTableDlg::colPrimaryKey, true);
      if (edit == "untick a and tick it again") {
        // Unticking a and ticking it again must leave the key as (b, a, cc), unchanged.
        d.SetRowChecked(0, TCreateTableDlg::colPrimaryKey, false);
        d.SetRowChecked(0, TCreateTableDlg::colPrimaryKey, true);
      }
      // A plain index replaces the unique one. Its name becomes idx_cc, and u_c is gone.
      if (edit == "plain index on c") d.SetRowIndex(2, "Yes");
      // Deleting cc takes the key back to (b, a). The index u_b_c and FK_u_1 both used cc, so they
      // go, while UQ_u_1 on a and b stays.
      if (edit == "delete c") {
        d.grdColumns->setCurrentCell(2, TCreateTableDlg::colName);
        d.btnDeleteColumn->click();
      }
      std::string sql = SqlOf(d);
      for (const char* part : step.Present)
        QVERIFY2(sql.find(part) != std::string::npos, (edit + ": no " + part + " in\n" + sql).c_str());
      for (const char* part : step.Absent)
        QVERIFY2(sql.find(part) == std::string::npos, (edit + ": " + part + " in\n" + sql).c_str());
    }

    // A sized LOB is a LOB: it carries no key.
    std::vector<std::string> messages;
    // c is deleted, so row 2 is now d, the CLOB(1048576) column. The message names its full sized
    // type.
    UiDialogs().ShowMessage = [&](const std::string& text) { messages.push_back(text); };
    d.SetRowChecked(2, TCreateTableDlg::colPrimaryKey, true);
    QVERIFY(!d.ValidateInput());
    QCOMPARE(J(messages), QString("can not set index or primary key to data type CLOB(1048576)"));
  }

  // A create that DB2 refuses says why and leaves the dialog open with its name, rows and page. A
  // second Confirm with a free name then creates the table.
  void AFailedCreationKeepsTheDialogOpenWithTheDefinition() {
    TWindow w({"TD_TAKEN", "TD_FREE"});
    w.DbScript("create table \"TD_TAKEN\" (\"x\" integer)");
    w.Combo("cbbSourceTable")->setCurrentText("people");
    int attempts = 0;
    std::string nameAfterFailure;
    // pgcCreate page 1 is the page the failed create leaves showing.
    int rowsAfterFailure = 0, pageAfterFailure = -1;
    bool closedAfterFailure = false;
    bool accepted = false;
    w.DestController().ShowCreateTableDialog = [&](TCreateTableDlg& d) {
      d.edtTableName->setText("TD_TAKEN");
      // Row 1 is Name. Its char(254) is checked in the DB2 catalogue as CHARACTER once TD_FREE
      // exists.
      d.SetRowType(1, "char(254)");
      // finished fires while attempts is still 0 only if the first, failing Confirm closed the
      // dialog.
      QObject::connect(&d, &QDialog::finished, &d, [&] { if (attempts == 0) closedAfterFailure = true; });
      d.Confirm();
      // Counts hook calls, not Confirms. The expected 1 shows the controller showed the dialog
      // once and both tries ran inside it.
      ++attempts;
      if (d.result() == QDialog::Accepted) return true;
      nameAfterFailure = d.TableName();
      rowsAfterFailure = d.grdColumns->rowCount();
      pageAfterFailure = d.pgcCreate->currentIndex();
      d.edtTableName->setText("TD_FREE");
      d.Confirm();
      accepted = d.result() == QDialog::Accepted;
      return accepted;
    };
    w.Click("btnNewTable");
    QCOMPARE(attempts, 1);
    QCOMPARE(nameAfterFailure, std::string("TD_TAKEN"));
    QCOMPARE(rowsAfterFailure, 3);
    QCOMPARE(pageAfterFailure, 1);
    QVERIFY(!closedAfterFailure);
    QVERIFY(accepted);
    QCOMPARE(w.Messages.size(), size_t(2));
    QVERIFY2(w.Messages[0].rfind("Table create failed: \r\n", 0) == 0, w.Messages[0].c_str());
    QCOMPARE(w.Messages[1], std::string("Table created."));
    QCOMPARE(w.Combo("cbbDestTable")->currentText(), QString("TD_FREE"));
    QCOMPARE(J(w.DbRows("select typename from syscat.columns where tabname = 'TD_FREE' and colname = 'Name'")),
             QString("CHARACTER"));
  }

  // When the SQL page is edited by hand, that text is what runs, even with a column (Extra) the
  // grid lacks, and the table is still selected.
  void TheStatementEditedByHandIsTheOneThatRuns() {
    TWindow w({"TD_HAND"});
    w.Combo("cbbSourceTable")->setCurrentText("people");
    QVERIFY(w.CreateTable([&](TCreateTableDlg& d) {
      d.edtTableName->setText("TD_HAND");
      d.edtSql->setPlainText(
          "create table \"TD_HAND\" (\"Id\" integer, \"Name\" varchar(20), \"Born\" date, \"Extra\" integer)");
    }));
    QCOMPARE(J(w.DbRows("select colname from syscat.columns where tabname = 'TD_HAND' order by colno")),
             QString("Id / Name / Born / Extra"));
    QCOMPARE(w.Combo("cbbDestTable")->currentText(), QString("TD_HAND"));
  }

  // Save to Sql writes the script and imports nothing. The script, run by the command line with
  // dest_sql, then loads all 275 Artist rows.
  void SaveToSqlWritesAScriptThatTheCommandLineLoads() {
    TWindow w({"TD_ARTIST"}, true);
    w.DbScript("create table \"TD_ARTIST\" (\"ArtistId\" integer, \"Name\" varchar(120))");
    w.Click("btnRefreshTables");
    w.Combo("cbbSourceTable")->setCurrentText("Artist");
    w.Combo("cbbDestTable")->setCurrentText("TD_ARTIST");
    std::string script = w.Dir.Path() + "/artist.sql";
    std::string proposed;
    w.Execute().ShowSaveSqlDialog = [&](TSaveSqlDlg& d) {
      proposed = d.FileName();
      d.SetFileName(script);
      d.Confirm();
      return d.result() == QDialog::Accepted;
    };
    w.Click("btnSaveSql");
    QCOMPARE(J(w.Messages), QString());
    // The proposed file name is the destination table's name lower-cased, with .sql, in some
    // folder.
    QVERIFY2(proposed.size() > 14 && proposed.substr(proposed.size() - 14) == "/td_artist.sql", proposed.c_str());
    QVERIFY(std::filesystem::exists(script));
    // The log line states the exact size of the written file, so a short or stale file fails this
    // check.
    std::string saved = script + " saved, " + std::to_string(std::filesystem::file_size(script)) + " bytes";
    QVERIFY2(w.Log().find(saved) != std::string::npos, w.Log().c_str());
    QCOMPARE(UiApplicationTitle(), std::string("Ferrovan - Convert Complete"));
    // Saving the script did not import any rows into TD_ARTIST.
    QCOMPARE(J(w.DbRows("select count(1) from \"TD_ARTIST\"")), QString("0"));

    TProcessResult run = RunFerrovan(w.Dir, LogonArgs(ChinookFile()) + " \"dest_sql=" + script + "\"");
    QVERIFY2(run.ExitCode == 0, (run.Out + run.Err).c_str());
    std::vector<std::string> expected =
        QueryRows(*w.Sides.Source->Connection(), "select ArtistId, Name from Artist order by ArtistId");
    QCOMPARE(expected.size(), size_t(275));
    QCOMPARE(J(w.DbRows("select \"ArtistId\", \"Name\" from \"TD_ARTIST\" order by 1")), J(expected));
  }

  // Two ways Save to Sql fails: a path in a folder that does not exist, and a source table dropped
  // after it was chosen.
  void ASaveToSqlThatFailsSaysWhyAndIsNotComplete_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("the file cannot be made") << "no folder";
    QTest::newRow("the source cannot be read") << "source gone";
  }
  void ASaveToSqlThatFailsSaysWhyAndIsNotComplete() {
    QFETCH(QString, failure);
    TWindow w({"TD_SQLFAIL"});
    w.DbScript("create table \"TD_SQLFAIL\" (\"Id\" integer, \"Name\" varchar(20), \"Born\" date)");
    w.Click("btnRefreshTables");
    w.Combo("cbbSourceTable")->setCurrentText("people");
    w.Combo("cbbDestTable")->setCurrentText("TD_SQLFAIL");
    // A good import first: its success must not be reported for the failed script.
    w.Click("btnConvert");
    QCOMPARE(UiApplicationTitle(), std::string("Ferrovan - Convert Complete"));
    std::string script = w.Dir.Path() + (failure == "no folder" ? "/no such folder" : "") + "/people.sql";
    // Drops people from the SQLite file only, while the form still has it chosen.
    if (failure == "source gone") RunScript(*w.Sides.Source->Connection(), "drop table people");
    w.Execute().ShowSaveSqlDialog = [&](TSaveSqlDlg& d) {
      d.SetFileName(script);
      d.Confirm();
      // Returns true even when Confirm was not accepted, so the failure must come from the save
      // itself.
      return true;
    };
    w.Click("btnSaveSql");
    QCOMPARE(UiApplicationTitle(), std::string("Ferrovan - Convert Failed"));
    QVERIFY2(w.Log().find("Save to Sql failed: ") != std::string::npos, w.Log().c_str());
    QVERIFY2(w.Log().find("saved,") == std::string::npos, w.Log().c_str());
    // After the failure, btnSaveSql is enabled again, so the save can be tried again.
    QVERIFY(w.Find<QAbstractButton>("btnSaveSql")->isEnabled());
  }

  // View Data reads Track 50 rows at a time. Each fetchMore adds 50, while the count label gives
  // the whole table.
  void ViewDataReadsTheSourceAPageAtATime() {
    TWindow w({}, true);
    w.Combo("cbbSourceTable")->setCurrentText("Track");
    int rows = -1, rowsAfterMore = -1;
    QString count, header, caption;
    TViewDataForm::ShowHook() = [&](TViewDataForm& form) {
      caption = form.windowTitle();
      rows = form.Model->rowCount();
      count = form.txtCount->text();
      header = form.Model->headerData(0, Qt::Horizontal).toString();
      QVERIFY(form.Model->canFetchMore({}));
      // An empty QModelIndex is the root, the only parent a flat table model has.
      form.Model->fetchMore({});
      rowsAfterMore = form.Model->rowCount();
      QCOMPARE(J(UnnamedInputControls(&form)), QString());
      QCOMPARE(J(UncaptionedButtonsAndPages(&form)), QString());
    };
    w.Click("btnShowSourceTableData");
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(caption, QString("View Data"));
    QCOMPARE(rows, 50);
    QCOMPARE(rowsAfterMore, 100);
    QCOMPARE(count, QString("3503 Records"));
    QCOMPARE(header, QString("TrackId"));
  }

  // The destination's View Data and Count statements carry the quoted, schema-qualified name. With
  // no handler set, they run on the destination and show its data.
  void TheDestinationsDataAndCountAreShownWithQuotedNames() {
    TWindow w({"TD Shown"});
    w.DbScript("create table \"TD Shown\" (\"x\" integer); insert into \"TD Shown\" values (7), (8)");
    w.Click("btnRefreshTables");
    w.Combo("cbbDestTable")->setCurrentText("TD Shown");
    std::vector<std::string> sqls;
    // While this handler is set it receives the statements, so the first two clicks only collect
    // them.
    DestSqlHandler() = [&](TDBObjectFactory*, const std::string& sql, QWidget*) { sqls.push_back(sql); };
    w.Click("btnShowTableData");
    w.Click("btnShowTableCount");
    QCOMPARE(sqls.size(), size_t(2));
    QVERIFY2(sqls[0].find("select * from ") == 0 && sqls[0].find(".\"TD Shown\"") != std::string::npos,
             sqls[0].c_str());
    QVERIFY2(sqls[1].find("count") != std::string::npos, sqls[1].c_str());

    // Without another handler the View Data window shows them on the destination.
    DestSqlHandler() = nullptr;
    // Data gives the two rows 7 and 8, and Count gives a single cell, 2, so the cells read
    // "7,8,2".
    std::vector<QString> cells;
    TViewDataForm::ShowHook() = [&](TViewDataForm& form) {
      for (int r = 0; r < form.Model->rowCount(); ++r) cells.push_back(form.Model->index(r, 0).data().toString());
    };
    w.Click("btnShowTableData");
    w.Click("btnShowTableCount");
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(QStringList(cells.begin(), cells.end()).join(","), QString("7,8,2"));
  }

  // Save Session fills the dialog, adds ".uld" to the typed name and records it on the form. The
  // main window's menu item acts only while the table window is the current tab.
  void SaveSessionChecksTheNameThenSavesAndTheMainWindowItemSavesTheShownWindow() {
    TWindow w({"TD_SAVED"});
    w.DbScript("create table \"TD_SAVED\" (\"Id\" integer, \"Name\" varchar(20), \"Born\" date)");
    w.Click("btnRefreshTables");
    w.Combo("cbbSourceTable")->setCurrentText("people");
    w.Combo("cbbDestTable")->setCurrentText("TD_SAVED");
    w.Manager.SaveDialog = ShowSessionSaveDialog;
    // The typed name has a space and no extension.
    std::string typed = w.Dir.Path() + "/my session";
    QString description;
    TSessionSaveDlg::ShowHook() = [&](TSessionSaveDlg& d) {
      description = d.lblSessionDesc->text();
      QCOMPARE(J(UnnamedInputControls(&d)), QString());
      QCOMPARE(J(UncaptionedButtonsAndPages(&d)), QString());
      d.edtSessionFile->SetFileName(typed);
      QVERIFY(d.Confirm(false));
    };

    // In the main window: its "Save Session" item belongs to the table window while
    // that is the current tab.
    TSettingsStore store(w.Dir.Path() + "/settings.reg");
    // Built with its own settings file in the test folder, and its logon dialog answers yes
    // without showing.
    TMainForm main(w.Sides.Source.get(), w.Sides.Dest.get(), &store);
    main.ShowLogonDialog = [] { return true; };
    auto* item = main.findChild<QAction*>("mniSaveSession");
    QVERIFY(item);
    main.show();
    // The main window takes the form, so Form no longer owns it. The test deletes it itself at the
    // end.
    main.AddForm(w.Form.release(), "Import From Table");
    auto* form = qobject_cast<TDBTableLoadForm*>(main.pgcChild->widget(0));
    QTRY_VERIFY(item->isEnabled());
    // A second tab becomes current and disables the item, and returning to tab 0 enables it again.
    main.AddForm(new TTestChild, "Other");
    QTRY_VERIFY(!item->isEnabled());
    main.pgcChild->setCurrentIndex(0);
    QTRY_VERIFY(item->isEnabled());
    item->trigger();

    QCOMPARE(J(w.Messages), QString());
    QVERIFY2(description.startsWith("Save Session ("), qPrintable(description));
    QCOMPARE(form->GetSessionFileName(), typed + ".uld");
    QVERIFY(std::filesystem::exists(typed + ".uld"));

    // Run from the command line, the saved session loads the same rows.
    TProcessResult run = RunFerrovan(w.Dir, LogonArgs(w.SourceFile) + " \"session=" + typed + ".uld\"");
    // The session saved through the main window imports the three people rows into TD_SAVED when
    // the command line runs it.
    QVERIFY2(run.ExitCode == 0, (run.Out + run.Err).c_str());
    QCOMPARE(J(w.DbRows("select \"Id\", \"Name\", \"Born\" from \"TD_SAVED\" order by 1")), J(PeopleRows));
    // Removing the tab and deleting the form leaves no table window, so the item turns off.
    main.pgcChild->removeTab(0);
    delete form;
    QVERIFY(!item->isEnabled());
  }
};

FERROVAN_QTEST_MAIN(TableDialogsTest)
#include "TableDialogsTest.moc"
