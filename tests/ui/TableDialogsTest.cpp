// The dialogs of the "Import From Table" window against SQLite files and the DB2 test
// server, through the real ODBC path: creating the destination table, View Data, Save
// to Sql (its script loaded by the command line), Save Session, and the messages that
// refuse an input.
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
#include <QAccessible>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "UiFixtures.h"
#include "base/USettingsStore.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "db2/UDB2TableCreator.h"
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

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

QString J(const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << QString::fromStdString(item);
  return list.join(" / ");
}

std::string LogonArgs(const std::string& sqliteFile) {
  return "\"sqlite_database=" + sqliteFile + "\" db2_username=" + TestEnv("FERROVAN_TEST_DB2_USER") +
         " \"db2_password=" + TestEnv("FERROVAN_TEST_DB2_PASSWORD") +
         "\" db2_server=" + TestEnv("FERROVAN_TEST_DB2_DATABASE") +
         " db2_protocol=TCPIP db2_hostname=" + TestEnv("FERROVAN_TEST_DB2_HOST") +
         " db2_port=" + TestEnv("FERROVAN_TEST_DB2_PORT");
}

// A table window over a SQLite file (a three-row "people" table, or Chinook), the DB2
// test server as destination, the given DB2 tables dropped first.
struct TWindow {
  TempDir Dir;
  std::string SourceFile = Dir.Path() + "/people.db";
  TTestSides Sides;
  TSqliteConvertObjectFactory SourceConvert;
  TDB2ConvertObjectFactory DestConvert;
  TSessionManager Manager{nullptr};
  std::vector<std::string> Messages;
  std::vector<std::string> Dropped;
  std::unique_ptr<TDBTableLoadForm> Form;

  explicit TWindow(std::vector<std::string> dbTables, bool chinook = false) : Dropped(std::move(dbTables)) {
    if (chinook) {
      SourceFile = ChinookFile();
    } else {
      RunSqliteScript(SourceFile,
                      "create table people (Id integer, Name varchar(20), Born date);"
                      "insert into people values (1, 'Ann', '2001-02-03'), (2, 'Bo', '1999-12-31'),"
                      " (3, 'Cy', '2010-07-04');");
    }
    Sides.Source->Connection()->Database = SourceFile;
    Sides.Source->Connection()->Connect();
    Sides.ConnectDest();
    DropTables();
    SourceConvert.SetConnection(Sides.Source->Connection());
    DestConvert.SetConnection(Sides.Dest->Connection());
    UiDialogs().ShowMessage = [this](const std::string& text) { Messages.push_back(text); };
    Form.reset(
        CreateTableLoadForm(Sides.Source.get(), Sides.Dest.get(), &SourceConvert, &DestConvert, &Manager, nullptr, ""));
    Form->show();
  }
  ~TWindow() {
    Form.reset();
    DropTables();
  }
  void DropTables() {
    for (const auto& table : Dropped) RunScript(*Sides.Dest->Connection(), "drop table if exists " + Quoted(table));
  }

  template <class T = QWidget>
  T* Find(const char* name) const {
    return Form->findChild<T*>(name);
  }
  QComboBox* Combo(const char* name) const { return Find<QComboBox>(name); }
  void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }
  TTableLoadDestController& DestController() const { return *Form->TableConfiguration()->TableDest(); }
  TTableLoadExecuteController& Execute() const { return *Form->TableConfiguration()->TableExecute(); }
  TMapController& Map() const { return *Form->TableConfiguration()->MapController; }
  void DbScript(const std::string& sql) { RunScript(*Sides.Dest->Connection(), sql); }
  std::vector<std::string> DbRows(const std::string& sql) { return QueryRows(*Sides.Dest->Connection(), sql); }
  std::string Log() const { return Find<QPlainTextEdit>("memOutput")->toPlainText().toStdString(); }

  // Clicks "Create New Table" and lets drive change the dialog before OK; whether the
  // dialog closed as confirmed.
  bool CreateTable(const std::function<void(TCreateTableDlg&)>& drive) {
    bool accepted = false;
    DestController().ShowCreateTableDialog = [&](TCreateTableDlg& dialog) {
      drive(dialog);
      dialog.Confirm();
      accepted = dialog.result() == QDialog::Accepted;
      return accepted;
    };
    Click("btnNewTable");
    return accepted;
  }
};

const std::vector<std::string> PeopleRows = {"1|Ann|2001-02-03", "2|Bo|1999-12-31", "3|Cy|2010-07-04"};

}  // namespace

class TableDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    UiDialogs() = {};
    TViewDataForm::ShowHook() = nullptr;
    TSessionSaveDlg::ShowHook() = nullptr;
    DestSqlHandler() = nullptr;
  }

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
    TWindow w({table, "TD_ERRORS_NEW"});
    w.DbScript("create table " + Quoted(table) + " (\"Id\" integer, \"Name\" varchar(20), \"Born\" date)");
    w.Click("btnRefreshTables");
    std::string in = input.toStdString();
    if (in != "import, no source table") w.Combo("cbbSourceTable")->setCurrentText("people");
    if (in != "import, no destination table" && in != "import, no source table")
      w.Combo("cbbDestTable")->setCurrentText(QString::fromStdString(table));
    auto after = [&](const std::string& prefix) {
      return in.rfind(prefix, 0) == 0 ? in.substr(prefix.size()) : std::string("\x01");
    };

    if (in.rfind("import", 0) == 0) {
      if (in == "import, update without key") {
        w.Combo("cbbLoadType")->setCurrentText("Update");
        w.Combo("cbbUpdateKey")->setCurrentIndex(-1);
      }
      w.Click("btnConvert");
      QCOMPARE(J(w.DbRows("select * from " + Quoted(table))), QString());
    } else if (in.rfind("create", 0) == 0) {
      bool accepted = w.CreateTable([&](TCreateTableDlg& d) {
        d.edtTableName->setText("TD_ERRORS_NEW");
        if (after("create, table name:") != "\x01")
          d.edtTableName->setText(QString::fromStdString(after("create, table name:")));
        if (in == "create, no columns") d.grdColumns->setRowCount(0);
        for (int row : {1, 2}) {
          std::string name = after("create, field name " + std::to_string(row) + ":");
          if (name != "\x01")
            d.grdColumns->item(row - 1, TCreateTableDlg::colName)->setText(QString::fromStdString(name));
        }
        if (after("create, data type 3:") != "\x01") d.SetRowType(2, "");
        if (in == "create, blob indexed" || in == "create, blob primary key") {
          d.SetRowType(1, "blob");
          if (in == "create, blob indexed")
            d.SetRowIndex(1, "Yes");
          else
            d.SetRowChecked(1, TCreateTableDlg::colPrimaryKey, true);
        }
      });
      QVERIFY(!accepted);
      QCOMPARE(J(w.DbRows("select count(1) from syscat.tables where tabname = 'TD_ERRORS_NEW'")), QString("0"));
    } else if (in == "save sql, no file") {
      std::string proposed;
      bool accepted = true;
      w.Execute().ShowSaveSqlDialog = [&](TSaveSqlDlg& d) {
        d.SetFileName("  ");
        d.Confirm();
        accepted = d.result() == QDialog::Accepted;
        return accepted;
      };
      w.Click("btnSaveSql");
      QVERIFY(!accepted);
      QVERIFY(w.Log().find("saved") == std::string::npos);
    } else if (in == "open session, source table gone") {
      std::string file = w.Dir.Path() + "/gone.uld";
      std::ofstream(file) << "[Load]\nSourceTable=gone\nDestTable=" << table << "\nLoadType=0\n";
      QVERIFY(!w.Form->LoadSession(file));
      // The table list stays as it was, with the table chosen before.
      QCOMPARE(w.Combo("cbbSourceTable")->currentText(), QString("people"));
      QCOMPARE(w.Form->GetSessionFileName(), std::string());
    } else if (in == "save session, no file") {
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
    QCOMPARE(J(w.Messages), QString::fromStdString(message.toStdString()));
  }

  void TheCreateTableGridKeepsOneKeyOnANotNullColumn() {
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
    dialog.SetRowChecked(0, TCreateTableDlg::colPrimaryKey, true);
    QCOMPARE(flags(), QString("NP- --- --- "));
    dialog.SetRowChecked(2, TCreateTableDlg::colAutoIncrement, true);
    dialog.SetRowChecked(2, TCreateTableDlg::colPrimaryKey, true);
    QCOMPARE(flags(), QString("N-- --- NPA "));
    dialog.SetRowChecked(2, TCreateTableDlg::colNotNull, false);
    QCOMPARE(flags(), QString("N-- --- --- "));

    dialog.grdColumns->setCurrentCell(0, TCreateTableDlg::colName);
    dialog.btnInsertColumn->click();
    QCOMPARE(dialog.grdColumns->rowCount(), 4);
    QCOMPARE(dialog.RowName(1), std::string());
    QCOMPARE(dialog.RowName(2), std::string("b"));
    dialog.btnDeleteColumn->click();
    QCOMPARE(dialog.RowName(1), std::string("b"));
    // The check boxes say what they set and on which row, after the rows moved.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(dialog.grdColumns);
    QStringList spoken;
    for (int column : {TCreateTableDlg::colNotNull, TCreateTableDlg::colPrimaryKey, TCreateTableDlg::colAutoIncrement})
      spoken << grid->tableInterface()->cellAt(2, column)->text(QAccessible::Name);
    QCOMPARE(spoken, QStringList({"Not Null, row 3", "Primary Key, row 3", "Auto Increament, row 3"}));
    QCOMPARE(J(UnnamedInputControls(&dialog)), QString());
    QCOMPARE(J(UncaptionedButtonsAndPages(&dialog)), QString());
  }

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

    dialog.edtSql->setPlainText("create table \"mine\" (\"x\" integer)");
    QVERIFY(dialog.SqlEditedByHand());
    dialog.SetRowType(0, "smallint");
    dialog.edtTableName->setText("other");
    QCOMPARE(sql(), std::string("create table \"mine\" (\"x\" integer)"));
    dialog.btnRegenerate->click();
    QVERIFY(sql().find("create table \"other\"") == 0);
    QVERIFY(!dialog.SqlEditedByHand());
  }

  void ANewTableIsProposedFromTheSourceCreatedAndSelected() {
    TWindow w({"TD_PEOPLE"});
    w.Combo("cbbSourceTable")->setCurrentText("people");
    std::string proposedName, proposedTypes, shownSql;
    QVERIFY(w.CreateTable([&](TCreateTableDlg& d) {
      proposedName = d.TableName();
      for (int r = 0; r < d.grdColumns->rowCount(); ++r) proposedTypes += d.RowName(r) + " " + d.RowType(r) + ",";
      d.edtTableName->setText("TD_PEOPLE");
      shownSql = d.edtSql->toPlainText().toStdString();
    }));
    QCOMPARE(proposedName, std::string("people"));
    QCOMPARE(proposedTypes, std::string("Id integer,Name varchar(255),Born date,"));
    QVERIFY2(
        shownSql.find("\"TD_PEOPLE\" (\n\"Id\" integer,\n\"Name\" varchar(255),\n\"Born\" date)") != std::string::npos,
        shownSql.c_str());
    QCOMPARE(J(w.Messages), QString("Table created."));
    QCOMPARE(w.Combo("cbbDestTable")->currentText(), QString("TD_PEOPLE"));
    QCOMPARE(w.Map().RowDest(2), 2);

    w.Click("btnConvert");
    QCOMPARE(J(w.DbRows("select \"Id\", \"Name\", \"Born\" from \"TD_PEOPLE\" order by 1")), J(PeopleRows));
  }

  void AFailedCreationKeepsTheDialogOpenWithTheDefinition() {
    TWindow w({"TD_TAKEN", "TD_FREE"});
    w.DbScript("create table \"TD_TAKEN\" (\"x\" integer)");
    w.Combo("cbbSourceTable")->setCurrentText("people");
    int attempts = 0;
    std::string nameAfterFailure;
    int rowsAfterFailure = 0, pageAfterFailure = -1;
    bool closedAfterFailure = false;
    bool accepted = false;
    w.DestController().ShowCreateTableDialog = [&](TCreateTableDlg& d) {
      d.edtTableName->setText("TD_TAKEN");
      d.SetRowType(1, "char(254)");
      QObject::connect(&d, &QDialog::finished, &d, [&] { if (attempts == 0) closedAfterFailure = true; });
      d.Confirm();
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
    QVERIFY2(proposed.size() > 14 && proposed.substr(proposed.size() - 14) == "/td_artist.sql", proposed.c_str());
    QVERIFY(std::filesystem::exists(script));
    std::string saved = script + " saved, " + std::to_string(std::filesystem::file_size(script)) + " bytes";
    QVERIFY2(w.Log().find(saved) != std::string::npos, w.Log().c_str());
    QCOMPARE(UiApplicationTitle(), std::string("Ferrovan - Convert Complete"));
    QCOMPARE(J(w.DbRows("select count(1) from \"TD_ARTIST\"")), QString("0"));

    TProcessResult run = RunFerrovan(w.Dir, LogonArgs(ChinookFile()) + " \"dest_sql=" + script + "\"");
    QVERIFY2(run.ExitCode == 0, (run.Out + run.Err).c_str());
    std::vector<std::string> expected =
        QueryRows(*w.Sides.Source->Connection(), "select ArtistId, Name from Artist order by ArtistId");
    QCOMPARE(expected.size(), size_t(275));
    QCOMPARE(J(w.DbRows("select \"ArtistId\", \"Name\" from \"TD_ARTIST\" order by 1")), J(expected));
  }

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
    if (failure == "source gone") RunScript(*w.Sides.Source->Connection(), "drop table people");
    w.Execute().ShowSaveSqlDialog = [&](TSaveSqlDlg& d) {
      d.SetFileName(script);
      d.Confirm();
      return true;
    };
    w.Click("btnSaveSql");
    QCOMPARE(UiApplicationTitle(), std::string("Ferrovan - Convert Failed"));
    QVERIFY2(w.Log().find("Save to Sql failed: ") != std::string::npos, w.Log().c_str());
    QVERIFY2(w.Log().find("saved,") == std::string::npos, w.Log().c_str());
    QVERIFY(w.Find<QAbstractButton>("btnSaveSql")->isEnabled());
  }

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

  void TheDestinationsDataAndCountAreShownWithQuotedNames() {
    TWindow w({"TD Shown"});
    w.DbScript("create table \"TD Shown\" (\"x\" integer); insert into \"TD Shown\" values (7), (8)");
    w.Click("btnRefreshTables");
    w.Combo("cbbDestTable")->setCurrentText("TD Shown");
    std::vector<std::string> sqls;
    DestSqlHandler() = [&](TDBObjectFactory*, const std::string& sql, QWidget*) { sqls.push_back(sql); };
    w.Click("btnShowTableData");
    w.Click("btnShowTableCount");
    QCOMPARE(sqls.size(), size_t(2));
    QVERIFY2(sqls[0].find("select * from ") == 0 && sqls[0].find(".\"TD Shown\"") != std::string::npos,
             sqls[0].c_str());
    QVERIFY2(sqls[1].find("count") != std::string::npos, sqls[1].c_str());

    // Without another handler the View Data window shows them on the destination.
    DestSqlHandler() = nullptr;
    std::vector<QString> cells;
    TViewDataForm::ShowHook() = [&](TViewDataForm& form) {
      for (int r = 0; r < form.Model->rowCount(); ++r) cells.push_back(form.Model->index(r, 0).data().toString());
    };
    w.Click("btnShowTableData");
    w.Click("btnShowTableCount");
    QCOMPARE(J(w.Messages), QString());
    QCOMPARE(QStringList(cells.begin(), cells.end()).join(","), QString("7,8,2"));
  }

  void SaveSessionChecksTheNameThenSavesAndTheMainWindowItemSavesTheShownWindow() {
    TWindow w({"TD_SAVED"});
    w.DbScript("create table \"TD_SAVED\" (\"Id\" integer, \"Name\" varchar(20), \"Born\" date)");
    w.Click("btnRefreshTables");
    w.Combo("cbbSourceTable")->setCurrentText("people");
    w.Combo("cbbDestTable")->setCurrentText("TD_SAVED");
    w.Manager.SaveDialog = ShowSessionSaveDialog;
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
    TMainForm main(w.Sides.Source.get(), w.Sides.Dest.get(), &store);
    main.ShowLogonDialog = [] { return true; };
    auto* item = main.findChild<QAction*>("mniSaveSession");
    QVERIFY(item);
    main.show();
    main.AddForm(w.Form.release(), "Import From Table");
    auto* form = qobject_cast<TDBTableLoadForm*>(main.pgcChild->widget(0));
    QTRY_VERIFY(item->isEnabled());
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
    QVERIFY2(run.ExitCode == 0, (run.Out + run.Err).c_str());
    QCOMPARE(J(w.DbRows("select \"Id\", \"Name\", \"Born\" from \"TD_SAVED\" order by 1")), J(PeopleRows));
    main.pgcChild->removeTab(0);
    delete form;
    QVERIFY(!item->isEnabled());
  }
};

FERROVAN_QTEST_MAIN(TableDialogsTest)
#include "TableDialogsTest.moc"
