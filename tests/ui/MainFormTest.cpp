/*
 * Drives the main window through its public members, with each dialog replaced by a lambda. It
 * checks which actions are on or off at logon and logoff, how tabs close and refuse to close,
 * renaming, workspace files, the start dialog and Save Session. Each test makes a TTestSides pair
 * and builds the window with NewMain, so message boxes become entries in Messages and the logon
 * dialog always answers yes. init runs before every test and gives it an empty settings store at
 * the path in FERROVAN_SETTINGS_FILE. cleanup resets the shared UiDialogs hooks, so one test's
 * lambdas cannot reach the next.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/USettingsStore.h"
#include "db2/UDB2ConvertObjectFactory.h"
#include "session/USessionManager.h"
#include "sqlite/USqliteConvertObjectFactory.h"
#include "support/DbRows.h"
#include "support/QtTestMain.h"
#include "ui/UAccessibility.h"
#include "ui/UDBBatchLoadForm.h"
#include "ui/UDBQueryLoadForm.h"
#include "ui/ULogonForms.h"
#include "ui/UMainForm.h"
#include "ui/UUiDialogs.h"
#include "ui/UiFixtures.h"

class MainFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TSettingsStore> Store;
  // The texts the window passed to ShowMessage, in order. init clears it, so counts such as the
  // four in aRunningWindowRefusesCloseLogoffAndQuit belong to one test alone.
  QStringList Messages;
  // The folder of the settings file, set by init. The workspace and session files the tests write
  // go here too.
  std::filesystem::path Folder;

  // The window gets raw pointers to both sides and to Store. Each test declares sides before main,
  // so main is destroyed first.
  std::unique_ptr<TMainForm> NewMain(TTestSides& sides) {
    auto main = std::make_unique<TMainForm>(sides.Source.get(), sides.Dest.get(), Store.get());
    // Captures this, so every message lands in Messages instead of a modal box that would block
    // the test.
    main->ShowMessage = [this](const QString& text) { Messages << text; };
    // The dialog is always confirmed. Whether logon then succeeds depends only on which sides the
    // test connected beforehand.
    main->ShowLogonDialog = [] { return true; };
    return main;
  }

  // Three windows of the tests' own, captioned A, B and C, C active.
  std::vector<TTestChild*> AddThree(TMainForm& main, std::vector<std::string>* closed = nullptr) {
    std::vector<TTestChild*> children;
    for (const char* caption : {"A", "B", "C"}) {
      // Each child's file name is its caption plus ".uld". When closed is given, the children
      // record their closing in it, so a test can check the order in which they closed.
      auto* child = new TTestChild(std::string(caption) + ".uld", closed);
      main.AddForm(child, caption);
      children.push_back(child);
    }
    return children;
  }

  // Returns the tab captions from left to right, ready to compare with a QStringList literal.
  static QStringList Tabs(TMainForm& main) {
    QStringList tabs;
    for (int i = 0; i < main.pgcChild->count(); ++i) tabs << main.pgcChild->tabText(i);
    return tabs;
  }

  // Every action of the table but Logon and Exit, with the tool buttons and the session menu.
  static std::vector<QObject*> StateObjects(TMainForm& m) {
    return {m.actLogoff,
            m.actExportTable,
            m.actExportAllTable,
            m.actExportQuery,
            m.actQuery,
            m.actOpenSql,
            m.actOpenTableSession,
            m.actOpenQuerySession,
            m.actOpenAllTableSession,
            m.actOpenWorkspace,
            m.actSaveWorkspace,
            m.actWizardTable,
            m.actWizardQuery,
            m.actWizardAllTables,
            m.actCreateBatchFile,
            m.btnExport,
            m.btnWizard,
            m.btnSession,
            m.btnTaskList,
            m.mniOpenSession};
  }
  // StateObjects holds only actions, tool buttons and one menu, so whatever is neither an action
  // nor a menu is handled as a widget.
  static bool Enabled(QObject* o) {
    if (auto* a = qobject_cast<QAction*>(o)) return a->isEnabled();
    if (auto* m = qobject_cast<QMenu*>(o)) return m->isEnabled();
    return qobject_cast<QWidget*>(o)->isEnabled();
  }
  // In the logged-off state, Logon and Exit are on and every object of StateObjects is off. On
  // failure, the message names the object that is still enabled.
  static void CheckLoggedOff(TMainForm& m) {
    QVERIFY(m.actLogon->isEnabled());
    QVERIFY(m.actExit->isEnabled());
    for (QObject* o : StateObjects(m)) QVERIFY2(!Enabled(o), qPrintable(o->objectName() + " is enabled"));
  }

 private slots:
  // UiDialogs() is shared by all tests. Clearing it drops hooks such as the ShowMessage lambda of
  // saveSessionSavesTheCurrentImportWindow, which captures locals of a test that has finished.
  void cleanup() { UiDialogs() = {}; }

  // Each test starts with no settings file. This keeps NotShowLaunch and recent-file lists written
  // by an earlier test from changing what the start dialog shows.
  void init() {
    std::filesystem::path file = TestEnv("FERROVAN_SETTINGS_FILE");
    Folder = file.parent_path();
    std::filesystem::create_directories(Folder);
    std::filesystem::remove(file);
    Store = std::make_unique<TSettingsStore>(file.string());
    Messages.clear();
  }

  // File > Save Session saves the import window of the current tab, whichever kind it is,
  // and is disabled while another tab is current.
  void saveSessionSavesTheCurrentImportWindow_data() {
    // The kind is stored as an int so the column needs no registered enum type. The extension
    // gives each row its own file: saved.ulq or saved.ula.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("extension");
    QTest::newRow("query") << int(TChildKind::Query) << "ulq";
    QTest::newRow("all tables") << int(TChildKind::Batch) << "ula";
  }
  void saveSessionSavesTheCurrentImportWindow() {
    QFETCH(int, kind);
    QFETCH(QString, extension);
    TTestSides sides;
    sides.ConnectSource();
    sides.ConnectDest();
    // MF_SAVED receives the query's columns. MF_EMPTY is a schema with no tables, so the batch
    // window's first source table has no table of that name to go into yet.
    RunScript(*sides.Dest->Connection(),
              "drop table if exists \"MF_SAVED\"; create table \"MF_SAVED\" (\"ArtistId\" integer, \"Name\" "
              "varchar(120)); drop schema if exists \"MF_EMPTY\" cascade; create schema \"MF_EMPTY\"");
    TSqliteConvertObjectFactory sourceConvert;
    TDB2ConvertObjectFactory destConvert;
    sourceConvert.SetConnection(sides.Source->Connection());
    destConvert.SetConnection(sides.Dest->Connection());
    // The file is removed first, so the exists check at the end proves that this run wrote it.
    std::string saved = (Folder / ("saved." + extension.toStdString())).string();
    std::filesystem::remove(saved);
    // SaveDialog always reports a confirmed save to the chosen path, so triggering Save Session
    // writes the file with no file dialog shown.
    TSessionManager manager{nullptr};
    manager.SaveDialog = [saved](const std::string&, const std::string&, const std::string&, const std::string&) {
      TSessionSaveDialogResult result;
      result.Saved = true;
      result.FileName = saved;
      return result;
    };
    std::vector<std::string> formMessages;
    UiDialogs().ShowMessage = [&](const std::string& text) { formMessages.push_back(text); };
    auto main = NewMain(sides);
    // A Query kind gets a query window; any other kind gets an all-tables window. Both use the
    // real factories and the stubbed session manager.
    main->CreateChildWindow = [&](TChildKind k, const std::string& file) -> QWidget* {
      if (k == TChildKind::Query)
        return CreateQueryLoadForm(sides.Source.get(), sides.Dest.get(), &sourceConvert, &destConvert, &manager,
                                   nullptr, file);
      return CreateBatchLoadForm(sides.Source.get(), sides.Dest.get(), &sourceConvert, &destConvert, &manager,
                                 nullptr, file);
    };
    auto* item = main->findChild<QAction*>("mniSaveSession");
    QVERIFY(item);
    main->show();
    main->OpenChild(static_cast<TChildKind>(kind));
    // With no pages before OpenChild, the new import window is the page at index 0.
    auto* form = qobject_cast<TConvertForm*>(main->pgcChild->widget(0));
    QVERIFY(form);
    // Each branch gives the window a complete mapping. For a query, that is SQL, Get Fields and a
    // destination table; for a batch, one ticked table.
    if (kind == int(TChildKind::Query)) {
      form->findChild<QPlainTextEdit*>("edtSql")->setPlainText("select ArtistId, Name from Artist");
      form->findChild<QPushButton*>("btnGetFields")->click();
      form->findChild<QComboBox*>("cbbDestTable")->setCurrentText("MF_SAVED");
    } else {
      // An empty schema: the first table, ticked, is one to be created.
      form->findChild<QComboBox*>("cbbDestSchema")->setCurrentText("MF_EMPTY");
      form->findChild<QTableWidget*>("grdTables")->item(0, TTransveyTableMapController::colInclude)->setCheckState(
          Qt::Checked);
    }
    // QTRY_VERIFY keeps processing events until the condition holds or times out. This lets the
    // test see an enabled state the window updates from the event loop.
    QTRY_VERIFY(item->isEnabled());
    // A test window that is not an import window becomes the current tab, so the item must turn
    // off. Going back to index 0 turns it on again.
    main->AddForm(new TTestChild, "Other");
    QTRY_VERIFY(!item->isEnabled());
    main->pgcChild->setCurrentIndex(0);
    QTRY_VERIFY(item->isEnabled());
    item->trigger();
    // The hook is reset before formMessages is read, so the lambda that captures it runs no more.
    UiDialogs() = {};
    // Compares the first message with an empty string, so a failure prints what the form said
    // rather than only a count.
    QCOMPARE(QString::fromStdString(formMessages.empty() ? "" : formMessages.front()), QString());
    QCOMPARE(form->GetSessionFileName(), saved);
    QVERIFY(std::filesystem::exists(saved));

    // Once the page is removed and the form deleted, no import window is current, so the item is
    // already disabled with no event processing.
    main->pgcChild->removeTab(0);
    delete form;
    QVERIFY(!item->isEnabled());
    RunScript(*sides.Dest->Connection(), "drop table \"MF_SAVED\"; drop schema \"MF_EMPTY\" cascade");
  }

  void startsLoggedOffWithTheCaptionsOfTheTable() {
    TTestSides sides;
    auto main = NewMain(sides);
    // Before any logon, the title is just "Ferrovan". After a logoff, it reads "Ferrovan -- Not
    // Logged On", as checked in the next test.
    QCOMPARE(main->windowTitle(), QString("Ferrovan"));
    CheckLoggedOff(*main);
    // With no pages, the tab strip is hidden.
    QVERIFY(main->pgcChild->isHidden());
    const std::pair<QAction*, const char*> captions[] = {
        {main->actLogon, "Logon"},
        {main->actLogoff, "Logoff"},
        {main->actExportTable, "Import From Table"},
        {main->actExportAllTable, "Import All Tables"},
        {main->actExportQuery, "Import From Query"},
        {main->actQuery, "Sql Query"},
        {main->actOpenSql, "Open Sql File"},
        {main->actOpenTableSession, "Import From Table Session"},
        {main->actOpenQuerySession, "Import From Query Session"},
        {main->actOpenAllTableSession, "Import All Tables Session"},
        {main->actOpenWorkspace, "Open Workspace"},
        {main->actSaveWorkspace, "Save Workspace"},
        {main->actWizardTable, "Import From Table Wizard"},
        {main->actWizardQuery, "Import From Query Wizard"},
        {main->actWizardAllTables, "Import All Tables Wizard"},
        {main->actCreateBatchFile, "Create Batch File"},
        {main->actExit, "Exit"},
    };
    for (auto [action, caption] : captions) QCOMPARE(action->text(), QString(caption));
    QCOMPARE(main->btnExport->toolTip(), QString("Import"));
    QCOMPARE(main->btnSession->toolTip(), QString("Open Session File"));
  }

  void logonEnablesAllAndLogoffWithoutWindowsDisablesAllButLogonAndExit() {
    TTestSides sides;
    auto main = NewMain(sides);
    // A logon window closed without both sides connected changes nothing.
    sides.ConnectSource();
    // Only the source is connected, so this logon must leave every action in its logged-off state.
    main->Logon();
    CheckLoggedOff(*main);

    sides.ConnectDest();
    main->Logon();
    QVERIFY(!main->actLogon->isEnabled());
    for (QObject* o : StateObjects(*main)) QVERIFY2(Enabled(o), qPrintable(o->objectName() + " is disabled"));
    // The title names the SQLite file, then the DB2 user and database taken from the same
    // environment variables the sides use to connect.
    QCOMPARE(main->windowTitle().toStdString(), "Ferrovan -- Sqlite: " + ChinookFile() +
                                                    " DB2: " + TestEnv("FERROVAN_TEST_DB2_USER") + "@" +
                                                    TestEnv("FERROVAN_TEST_DB2_DATABASE"));

    main->Logoff();
    CheckLoggedOff(*main);
    QCOMPARE(main->windowTitle(), QString("Ferrovan -- Not Logged On"));
    // Logoff disconnects both sides, not just the window's state.
    QVERIFY(!sides.Source->Connection()->Connected());
    QVERIFY(!sides.Dest->Connection()->Connected());
  }

  void aRunningWindowRefusesCloseLogoffAndQuit() {
    TTestSides sides;
    auto main = NewMain(sides);
    sides.ConnectSource();
    sides.ConnectDest();
    main->Logon();
    std::vector<TTestChild*> children = AddThree(*main);
    children[1]->Running = true;

    // Index 1 is B, the running window.
    QVERIFY(!main->ClosePage(1));
    // CloseAll returns false, yet the idle A and C still close.
    QVERIFY(!main->CloseAll());
    QCOMPARE(Tabs(*main), QStringList{"B"});  // the idle ones close, the running one stays
    // The logoff is refused: both connections stay open and LoggedOn stays true.
    main->Logoff();
    QVERIFY(sides.Source->Connection()->Connected());
    QVERIFY(sides.Dest->Connection()->Connected());
    QVERIFY(main->LoggedOn());
    QVERIFY(!main->close());
    QCOMPARE(main->GetPageCount(), 1);
    // Four messages: B refuses twice (from ClosePage and from CloseAll), then the logoff and the
    // window close are each refused once.
    QCOMPARE(Messages.size(), 4);
    QCOMPARE(Messages, (QStringList{"\"B\" is running an import: stop it before closing the window.",
                                    "\"B\" is running an import: stop it before closing the window.",
                                    "A window is running an import: stop it before logging off.",
                                    "A window is running an import: stop it before closing Ferrovan."}));

    children[1]->Running = false;
    // Once B is idle, Logoff also closes it, and the page count drops to zero.
    main->Logoff();
    QVERIFY(!main->LoggedOn());
    QCOMPARE(main->GetPageCount(), 0);
  }

  // Each row gives the index to close, the caption that must become active, and the captions left.
  // Closing index 0 (A) leaves B and C and activates C.
  void closingATabActivatesTheOneBefore_data() {
    QTest::addColumn<int>("close");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("first activates the new last") << 0 << "C" << QStringList{"B", "C"};
    QTest::newRow("middle activates the first") << 1 << "A" << QStringList{"A", "C"};
    QTest::newRow("last activates the middle") << 2 << "B" << QStringList{"A", "B"};
  }
  void closingATabActivatesTheOneBefore() {
    QFETCH(int, close);
    QFETCH(QString, active);
    QFETCH(QStringList, left);
    TTestSides sides;
    auto main = NewMain(sides);
    AddThree(*main);
    // The closed tab is made current first, so the test checks what replaces the active tab.
    main->SetActivePageIndex(close);
    QVERIFY(main->ClosePage(close));
    QCOMPARE(Tabs(*main), left);
    QCOMPARE(main->pgcChild->tabText(main->pgcChild->currentIndex()), active);
    // The current page's own window title must agree with its tab caption.
    QCOMPARE(main->pgcChild->currentWidget()->windowTitle(), active);
  }

  void aWindowThatRefusesKeepsItsTabAndTheStripHidesWhenEmpty() {
    TTestSides sides;
    auto main = NewMain(sides);
    std::vector<std::string> closed;
    std::vector<TTestChild*> children = AddThree(*main, &closed);
    QVERIFY(!main->pgcChild->isHidden());
    children[0]->AllowClose = false;
    // Closing runs from the last tab to the first. C and B close before A refuses, so the call
    // returns false.
    QVERIFY(!main->CloseAll());
    QCOMPARE(closed, (std::vector<std::string>{"C", "B"}));  // from the last to the first
    QCOMPARE(Tabs(*main), QStringList{"A"});
    children[0]->AllowClose = true;
    QVERIFY(main->CloseAll());
    QCOMPARE(main->GetPageCount(), 0);
    // The strip hides again once the last page has gone.
    QVERIFY(main->pgcChild->isHidden());
  }

  // Typed text of blanks only, or empty, keeps the caption "B". Text with surrounding blanks, such
  // as " x ", is kept untrimmed.
  void renameKeepsBlanksButNotABlankName_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("caption");
    QTest::newRow("blanks change nothing") << "   "
                                           << "B";
    QTest::newRow("empty changes nothing") << ""
                                           << "B";
    QTest::newRow("surrounding blanks kept") << " x "
                                             << " x ";
  }
  void renameKeepsBlanksButNotABlankName() {
    QFETCH(QString, typed);
    QFETCH(QString, caption);
    TTestSides sides;
    auto main = NewMain(sides);
    std::vector<TTestChild*> children = AddThree(*main);
    // The rename applies to both the tab caption and the child window's title.
    main->RenamePage(1, typed);
    QCOMPARE(main->pgcChild->tabText(1), caption);
    QCOMPARE(children[1]->windowTitle(), caption);
    // The dialog is built separately: it shows the current name both in its label and, ready to
    // edit, in its text field.
    TTabRenameDlg dialog("B");
    QCOMPARE(dialog.windowTitle(), QString("Rename Tab Name"));
    QCOMPARE(dialog.lblCurrentName->text(), QString("B"));
    QCOMPARE(dialog.edtNewName->text(), QString("B"));
  }

  void workspaceLinesOpenByTheirExactExtension() {
    TTestSides sides;
    auto main = NewMain(sides);
    std::vector<std::pair<TChildKind, std::string>> opened;
    main->CreateChildWindow = [&opened](TChildKind kind, const std::string& file) -> QWidget* {
      opened.emplace_back(kind, file);
      return new TTestChild(file);
    };
    std::string workspace = (Folder / "lines.adw").string();
    {
      // Binary mode writes the \r\n endings unchanged on any platform.
      std::ofstream out(workspace, std::ios::binary);
      // TABLE.ULD differs only in case, and notes.txt has no known extension. Neither is in the
      // expected list, so extensions match case-sensitively and unknown lines open nothing.
      out << "/s/table.uld\r\n/s/TABLE.ULD\r\n/s/query.ulq\r\n/s/all.ula\r\n/s/run.sql\r\n/s/notes.txt\r\n";
    }
    main->LoadWorkspace(workspace);
    const std::vector<std::pair<TChildKind, std::string>> expected = {{TChildKind::Table, "/s/table.uld"},
                                                                      {TChildKind::Query, "/s/query.ulq"},
                                                                      {TChildKind::Batch, "/s/all.ula"},
                                                                      {TChildKind::Sql, "/s/run.sql"}};
    // The CreateChildWindow calls must come in file order, with the kind chosen by extension.
    QVERIFY(opened == expected);
    // The three import kinds are captioned by their kind; the SQL window is captioned by its file
    // name.
    QCOMPARE(Tabs(*main), (QStringList{"Import From Table", "Import From Query", "Import All Tables", "run.sql"}));

    // Saving writes the windows' files in tab order; the window without one is left out.
    main->AddForm(new TTestChild(""), "unsaved");
    std::string saved = (Folder / "saved.adw").string();
    // The file is written with \r\n endings, the same form LoadWorkspace reads.
    main->SaveWorkspace(saved);
    std::ifstream in(saved, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    QCOMPARE(text.str(), std::string("/s/table.uld\r\n/s/query.ulq\r\n/s/all.ula\r\n/s/run.sql\r\n"));
  }

  void anEmptyWorkspaceSavesAnEmptyFile() {
    TTestSides sides;
    auto main = NewMain(sides);
    std::string saved = (Folder / "empty.adw").string();
    {
      // Old content is written first, so an empty result shows that SaveWorkspace truncated the
      // file rather than leaving it untouched.
      std::ofstream old(saved);
      old << "stale\n";
    }
    main->SaveWorkspace(saved);
    QVERIFY(std::filesystem::exists(saved));
    QCOMPARE(std::filesystem::file_size(saved), std::uintmax_t(0));
  }

  void windowsOfLaterVersionsSaySoAndOpenNoTab() {
    TTestSides sides;
    auto main = NewMain(sides);
    sides.ConnectSource();
    sides.ConnectDest();
    main->Logon();
    // With the default CreateChildWindow, each of these actions reports one "not available"
    // message.
    for (QAction* a :
         {main->actExportTable, main->actExportQuery, main->actExportAllTable, main->actQuery, main->actWizardTable}) {
      Messages.clear();
      a->trigger();
      QCOMPARE(Messages.size(), 1);
      QVERIFY2(Messages.front().contains("not available"), qPrintable(Messages.front()));
    }
    QCOMPARE(main->GetPageCount(), 0);

    // The factory throws. The window catches the exception, shows a single create-error message
    // and adds no page.
    main->CreateChildWindow = [](TChildKind, const std::string&) -> QWidget* { throw std::runtime_error("boom"); };
    Messages.clear();
    main->actExportTable->trigger();
    QCOMPARE(Messages.size(), 1);
    QVERIFY(Messages.front().startsWith("Form create error, please send mail to "));
    QCOMPARE(main->GetPageCount(), 0);
  }

  void startWindowWritesNotShowLaunchOnEveryClick() {
    TTestSides sides;
    auto main = NewMain(sides);
    TStartTaskDlg dialog(main.get(), Store.get());
    QCOMPARE(dialog.windowTitle(), QString("Start a task - Ferrovan"));
    QCOMPARE(dialog.chkNotShow->text(), QString("Do not show this again"));
    // Each click writes the box's state at once: "-1" when ticked, "0" when cleared, under the key
    // shown.
    dialog.chkNotShow->click();
    QCOMPARE(Store->ReadString("Software\\Quillmark\\Ferrovan", "NotShowLaunch"), std::string("-1"));
    dialog.chkNotShow->click();
    QCOMPARE(Store->ReadString("Software\\Quillmark\\Ferrovan", "NotShowLaunch"), std::string("0"));
  }

  // A screen reader, and the outside-in tests, find controls by their labels and captions.
  void theWindowsControlsCanBeNamedByAScreenReader() {
    TTestSides sides;
    auto main = NewMain(sides);
    TStartTaskDlg start(main.get(), Store.get());
    TTabRenameDlg rename("Query");
    // Each helper returns the names of the controls that break the rule, so an empty list passes
    // and a failure lists the offenders.
    for (QWidget* window : std::initializer_list<QWidget*>{main.get(), &start, &rename}) {
      QCOMPARE(UnnamedInputControls(window), std::vector<std::string>{});
      QStringList uncaptioned;
      for (const auto& name : UncaptionedButtonsAndPages(window)) uncaptioned << QString::fromStdString(name);
      QVERIFY2(uncaptioned.isEmpty(), qPrintable(uncaptioned.join(", ")));
    }
  }

  void recentSessionsFillTheArrowMenus() {
    TTestSides sides;
    auto main = NewMain(sides);
    // Only the query-session list is written. The table-session arrow button has no entries and is
    // disabled, while the query one lists both files in order.
    WriteRecentFiles(*Store, "Software\\Quillmark\\Ferrovan\\QuerySessions", {"/s/one.ulq", "/s/two.ulq"});
    TStartTaskDlg dialog(main.get(), Store.get());
    auto* table = dialog.findChild<QToolButton*>("btnTableSessions");
    auto* query = dialog.findChild<QToolButton*>("btnQuerySessions");
    QVERIFY(table && query);
    QVERIFY(!table->isEnabled());
    QStringList items;
    for (QAction* a : query->menu()->actions()) items << a->text();
    QCOMPARE(items, (QStringList{"/s/one.ulq", "/s/two.ulq"}));
  }

  void firstShowLogsOnThenShowsTheStartWindowOnce() {
    TTestSides sides;
    auto main = NewMain(sides);
    int logons = 0, starts = 0;
    // This logon connects both sides, so the logon made by the first show succeeds.
    main->ShowLogonDialog = [&] {
      ++logons;
      sides.ConnectSource();
      sides.ConnectDest();
      return true;
    };
    main->ShowStartDialog = [&] { ++starts; };
    // With ShowLaunch set, the first show logs on, opens the start dialog once and clears
    // ShowLaunch.
    main->ShowLaunch = true;
    main->show();
    // QTRY_COMPARE also allows the start dialog to come from an event queued after show.
    QTRY_COMPARE(starts, 1);
    QCOMPARE(logons, 1);
    QVERIFY(main->LoggedOn());
    QVERIFY(!main->ShowLaunch);
    // Showing the window again and processing events gives any queued start dialog a chance to
    // run. The count staying at 1 shows it comes only once.
    main->hide();
    main->show();
    QCoreApplication::processEvents();
    QCOMPARE(starts, 1);
  }
};

FERROVAN_QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
