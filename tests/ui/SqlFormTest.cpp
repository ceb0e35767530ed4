/*
 * Drives the SQL window end to end against a live destination database, using Qt Test.
 * initTestCase creates one TTestSides for the whole class, connects its destination side, and
 * seeds the three-row sqlform_abc table that many cases read. Each test builds its own form
 * through NewForm, which binds the form to that connection and collects the form's messages into
 * Messages; init empties Messages before every test. Runs are started with Run and awaited by
 * polling IsRunning with QTRY macros, which process events while they wait. Dialogs are replaced
 * by assigning the form's callback members, such as InputValue, AskSave, PickSaveFile, PickFont
 * and PickOpenFile, so no modal window blocks a test.
 */
#include <QAbstractButton>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <filesystem>
#include <optional>

#include "base/USettingsStore.h"
#include "base/UTextFile.h"
#include "support/QtTestMain.h"
#include "ui/UAccessibility.h"
#include "ui/UMainForm.h"
#include "ui/USqlForm.h"
#include "ui/USqlHighlighter.h"
#include "ui/USqlResultModel.h"
#include "ui/UiFixtures.h"

class SqlFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TTestSides> Sides;
  // Every text the forms under test hand to ShowMessage, in arrival order. init clears it so a
  // test sees only its own messages, and the paste test clears it again for each case.
  QStringList Messages;

  // settings may be null; only gridFontAndRecentFiles passes a store. The form is shown because
  // several checks ask isVisible of its panels, and that is false for children of a window that
  // was never shown.
  std::unique_ptr<TSqlForm> NewForm(TSettingsStore* settings = nullptr) {
    auto form = std::make_unique<TSqlForm>(settings);
    form->SetDB(Sides->Dest.get());
    // The lambda captures this, so the form must not outlive the test object; every form here is a
    // local that dies within its test.
    form->ShowMessage = [this](const std::string& text) { Messages << QString::fromStdString(text); };
    form->resize(800, 600);
    form->show();
    return form;
  }

  // Runs a statement straight on the destination connection, outside any form, to set up or reset
  // tables. ParamCheck is switched off for this text, as Scalar also does.
  void Exec(const std::string& sql) {
    TUniQuery q(Sides->Dest->Connection());
    q.ParamCheck = false;
    q.SQL = sql;
    q.Execute();
  }

  long long Count(const std::string& table) {
    TUniQuery q(Sides->Dest->Connection());
    // The table name is pasted in unquoted, so callers pass plain identifiers.
    q.SQL = "select count(*) from " + table;
    q.Open();
    return q.Fields(0).AsInteger();
  }

  // Runs the text and waits for the end of the run.
  static void RunAndWait(TSqlForm& form, const QString& text, int timeoutMs = 120000) {
    form.edtSql->setPlainText(text);
    form.Run();
    // The default limit of 120000 ms, two minutes, covers the longest scripts passed here, such as
    // the 2500 inserts.
    QTRY_VERIFY_WITH_TIMEOUT(!form.IsRunning(), timeoutMs);
  }

  static QStringList InfoLines(TSqlForm& form) { return form.memInfo->toPlainText().split('\n'); }

  // The colour of the memo's line that holds text.
  static QColor LineColour(TSqlForm& form, const QString& text) {
    // Takes the foreground of the first format range in the first block that contains text. No
    // matching block, or a block without format ranges, yields an invalid QColor, which equals
    // neither red nor black.
    for (QTextBlock b = form.memInfo->document()->begin(); b.isValid(); b = b.next())
      if (b.text().contains(text))
        for (const auto& range : b.textFormats()) return range.format.foreground().color();
    return {};
  }

  // Shorthand for the copy cases' lambdas, which capture the form's unique_ptr by reference.
  static TSqlResultModel* Model(std::unique_ptr<TSqlForm>& form) { return form->Model; }

  QString Scalar(const std::string& sql) {
    TUniQuery q(Sides->Dest->Connection());
    q.ParamCheck = false;
    q.SQL = sql;
    q.Open();
    // A database null comes back as the word NULL, so expectations can tell it apart from an empty
    // string.
    return q.Fields(0).IsNull() ? QString("NULL") : QString::fromStdString(q.Fields(0).AsString());
  }

  // The grid column whose label is name.
  static int GridColumn(TSqlForm& form, const QString& name) {
    // indexOf gives -1 when no label matches; the callers check for a column of at least 0.
    return static_cast<int>(form.Model->ColumnLabels().indexOf(name));
  }

  // Builds one insert per line for every value from `from` to `to`, both ends included. For
  // example, Inserts("t", 1, 2) gives two lines, one inserting 1 and one inserting 2; it gives an
  // empty script when `from` is greater than `to`.
  static std::string Inserts(const std::string& table, int from, int to) {
    std::string script;
    for (int i = from; i <= to; ++i) script += "insert into " + table + " values (" + std::to_string(i) + ");\n";
    return script;
  }

 private slots:
  void initTestCase() {
    // Runs once before all tests. sqlform_abc ends up holding (1, x, one), (2, y, two) and (3, z,
    // three), and later tests count on exactly these rows.
    Sides = std::make_unique<TTestSides>();
    Sides->ConnectDest();
    Exec("drop table if exists sqlform_abc");
    Exec("create table sqlform_abc (a integer, b varchar(10), c varchar(10))");
    Exec("insert into sqlform_abc values (1, 'x', 'one'), (2, 'y', 'two'), (3, 'z', 'three')");
  }

  // Runs before every test function.
  void init() { Messages.clear(); }

  void everyControlIsNamedForAScreenReader() {
    auto form = NewForm();
    // Empty vectors mean the helpers found no unnamed input control and no uncaptioned button or
    // page.
    QCOMPARE(UnnamedInputControls(form.get()), std::vector<std::string>{});
    QCOMPARE(UncaptionedButtonsAndPages(form.get()), std::vector<std::string>{});
  }

  void scriptShowsItsProgressEveryThousandRows() {
    Exec("drop table if exists sqlform_many");
    Exec("create table sqlform_many (i integer)");
    auto form = NewForm();
    QStringList seen;
    // Each change to the memo overwrites its first line, so only this running record still shows
    // the passing 1000 and 2000 marks after the run ends.
    connect(form->memInfo, &QPlainTextEdit::textChanged, this,
            [&] { seen << form->memInfo->toPlainText().section('\n', 0, 0); });
    RunAndWait(*form, QString::fromStdString(Inserts("sqlform_many", 1, 2500)));
    QVERIFY2(seen.contains("Executing... 1000 Affected"), qPrintable(seen.join('|')));
    QVERIFY2(seen.contains("Executing... 2000 Affected"), qPrintable(seen.join('|')));
    // After 2500 inserts the first line holds only the final total, with no "Executing..." prefix.
    QCOMPARE(InfoLines(*form).value(0), QString("2500 Affected"));
    QVERIFY(InfoLines(*form).value(1).endsWith(" seconds. "));
    QVERIFY(form->pnlInfo->isVisible());
    QCOMPARE(Count("sqlform_many"), 2500LL);
  }

  void scriptStopsAtTheFailingStatementAndShowsItInRed() {
    Exec("drop table if exists sqlform_three");
    Exec("create table sqlform_three (i integer)");
    auto form = NewForm();
    RunAndWait(*form,
               "insert into sqlform_three values (1);\n"
               "insert into sqlform_nowhere values (2);\n"
               "insert into sqlform_three values (3);");
    // Only the first insert landed: the run stopped at the second statement, so the third never
    // ran.
    QCOMPARE(Count("sqlform_three"), 1LL);
    QString error = InfoLines(*form).value(0);
    QVERIFY2(error.contains("sqlform_nowhere"), qPrintable(form->memInfo->toPlainText()));
    QCOMPARE(LineColour(*form, error), QColor(Qt::red));
    // The success line written before the failure keeps its black colour, while only the error
    // line turns red.
    QCOMPARE(LineColour(*form, "1 Affected"), QColor(Qt::black));
  }

  void queryShowsItsRowsAndCountInTheGrid() {
    auto form = NewForm();
    // Blanks, comments and capitals before SELECT: still a query.
    RunAndWait(*form, "  \n -- the three rows\n /* all of them */ SELECT a, b, c FROM sqlform_abc ORDER BY a");
    QVERIFY(form->pnlGrid->isVisible());
    QCOMPARE(form->Model->rowCount(), 3);
    QCOMPARE(form->Model->Text(2, 2), QString("three"));
    // The status text starts with the record count and ends with the elapsed time.
    QVERIFY2(form->lblStatus->text().startsWith("3 record(s)  "), qPrintable(form->lblStatus->text()));
    QVERIFY(form->lblStatus->text().endsWith(" second(s)"));

    // Only the selection runs: the delete before it stays untouched.
    form->edtSql->setPlainText("delete from sqlform_abc;\nselect b from sqlform_abc where a = 2");
    QTextCursor cursor = form->edtSql->textCursor();
    // The selection runs from "select" to the end of the text, so Run executes only the selected
    // part and leaves the delete before it alone.
    cursor.setPosition(static_cast<int>(form->edtSql->toPlainText().indexOf("select")));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    form->edtSql->setTextCursor(cursor);
    form->Run();
    QTRY_VERIFY(!form->IsRunning());
    QCOMPARE(form->Model->rowCount(), 1);
    QCOMPARE(form->Model->Text(0, 0), QString("y"));
    // All three rows are still there, which proves the delete never reached the database.
    QCOMPARE(Count("sqlform_abc"), 3LL);
  }

  void copyGivesTabsAndCrLfLines() {
    auto form = NewForm();
    RunAndWait(*form, "select a, b, c from sqlform_abc order by a");
    QTableView* grid = form->SqlGrid;
    QHeaderView* header = grid->horizontalHeader();
    // Each case changes the selection of the same grid and then copies. Every case's selection
    // replaces the one before it.
    struct Case {
      const char* name;
      std::function<void()> select;
      QString text;
    } cases[] = {
        {"2x3 cells",
         [&] {
           // The click sets a current cell. The select call then replaces the click's selection
           // with rows 0 to 1 and columns 0 to 2, giving two lines of three tab-separated values.
           QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(Model(form)->index(0, 0)).center());
           grid->selectionModel()->select(QItemSelection(Model(form)->index(0, 0), Model(form)->index(1, 2)),
                                          QItemSelectionModel::ClearAndSelect);
         },
         "1\tx\tone\r\n2\ty\ttwo\r\n"},
        {"one cell",
         [&] {
           QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(Model(form)->index(2, 1)).center());
         },
         "z\r\n"},
        {"a row",
         [&] {
           QHeaderView* rows = grid->verticalHeader();
           // Clicks the middle of row header section 1, which selects the whole second row.
           QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                             QPoint(rows->width() / 2, rows->sectionViewportPosition(1) + rows->sectionSize(1) / 2));
         },
         "2\ty\ttwo\r\n"},
        {"a column",
         [&] {
           // A click 5 pixels into horizontal header section 2 selects column c, so the copy gives
           // one value per line.
           QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
         },
         "one\r\ntwo\r\nthree\r\n"},
        {"everything", [&] { QTest::mouseClick(grid->findChild<QAbstractButton*>(), Qt::LeftButton); },
         "a\tb\tc\r\n1\tx\tone\r\n2\ty\ttwo\r\n3\tz\tthree\r\n"},
    };
    for (const auto& c : cases) {
      c.select();
      form->actCopyGrid->trigger();
      // Each copied line ends in CR LF, including the last one.
      QCOMPARE_EQ(QApplication::clipboard()->text(), c.text);
    }
    // An empty result copies nothing.
    RunAndWait(*form, "select a from sqlform_abc where a < 0");
    QApplication::clipboard()->setText("before");
    form->SqlGrid->selectAll();
    form->actCopyGrid->trigger();
    // The clipboard still holds the text set just before, so copying an empty grid leaves the
    // clipboard alone.
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
  }

  void definitionsAndMacrosAreReplacedBeforeTheDatabaseSeesThem() {
    struct Case {
      QString text;
      QString firstValue;  // of the grid; empty when the run must fail
      QStringList prompts;
    } cases[] = {
        {"DEFINE n=2\nselect b from sqlform_abc where a = &&n", "y", {}},
        {"DEFINE N = 3 m=1\nselect b from sqlform_abc where a = &&n or a = &&M order by a", "x", {}},
        {"select b from sqlform_abc where a = &v and b <> '&w'", "x", {"Enter value for \"v\""}},
        // Lower case is no definition: the line reaches the database, which refuses it.
        {"define n=2\nselect b from sqlform_abc where a = 2", "", {}},
    };
    for (const auto& c : cases) {
      auto form = NewForm();
      QStringList prompts;
      // Answers "1" to every input request, but records only the prompts of requests titled "Set
      // Value". This makes the &v case select a = 1.
      form->InputValue = [&](const std::string& title, const std::string& prompt) {
        if (title == "Set Value") prompts << QString::fromStdString(prompt);
        return std::string("1");
      };
      RunAndWait(*form, c.text);
      QCOMPARE(prompts, c.prompts);
      // An empty expected value marks a run that must fail: the info panel shows an error in red
      // on its first line.
      if (c.firstValue.isEmpty()) {
        QVERIFY2(form->pnlInfo->isVisible(), qPrintable(c.text));
        QCOMPARE(LineColour(*form, InfoLines(*form).value(0)), QColor(Qt::red));
      } else {
        QVERIFY2(form->pnlGrid->isVisible(), qPrintable(c.text + "\n" + form->memInfo->toPlainText()));
        QCOMPARE(form->Model->Text(0, 0), c.firstValue);
      }
    }
  }

  void stopEndsALongScriptAndALongStatement() {
    Exec("drop table if exists sqlform_long");
    Exec("create table sqlform_long (i integer)");
    auto form = NewForm();
    // Pause is enabled only while a run is going on.
    QVERIFY(!form->actPause->isEnabled());
    form->edtSql->setPlainText(QString::fromStdString(Inserts("sqlform_long", 1, 200000)));
    form->Run();
    QVERIFY(form->actPause->isEnabled());
    // Waits until at least 1000 inserts are done, so the stop lands in the middle of the script.
    QTRY_VERIFY_WITH_TIMEOUT(form->memInfo->toPlainText().startsWith("Executing... 1000 Affected"), 60000);
    form->tbBreak->click();
    QTRY_VERIFY_WITH_TIMEOUT(!form->IsRunning(), 60000);
    QCOMPARE(InfoLines(*form).value(0), QString("Stopped by the user."));
    QCOMPARE(LineColour(*form, "Stopped by the user."), QColor(Qt::red));
    long long rows = Count("sqlform_long");
    // The stop landed after the first progress mark and before the end of the script.
    QVERIFY2(rows >= 1000 && rows < 200000, qPrintable(QString::number(rows)));
    // The memo's third line reports exactly the number of rows that reached the table.
    QCOMPARE(InfoLines(*form).value(2), QString::number(rows) + " Affected");

    // One statement of minutes, cancelled while the database works on it.
    Exec("insert into sqlform_long select i + 200000 from sqlform_long");
    form->edtSql->setPlainText("select count(*) from sqlform_long a, sqlform_long b, sqlform_long c");
    form->Run();
    // Stop is called only once the run has begun, so it cancels a statement the database is
    // working on.
    QTRY_VERIFY(form->IsRunning());
    form->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!form->IsRunning(), 30000);
    QCOMPARE(InfoLines(*form).value(0), QString("Stopped by the user."));
    QVERIFY(form->pnlInfo->isVisible());
    // The window and its connection go on working.
    RunAndWait(*form, "select count(*) from sqlform_abc");
    // The same form and connection run a new query after the cancel.
    QCOMPARE(form->Model->Text(0, 0), QString("3"));
  }

  void closingWithUnsavedTextAsksFirst() {
    auto folder =
        std::filesystem::temp_directory_path() / ("sqlform-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);
    std::string file = (folder / "saved.sql").string();
    struct Case {
      const char* name;
      QString text;
      bool typed;
      std::optional<TSqlForm::TSaveAnswer> answer;  // none: no question may come
      bool closes;
      bool saved;
    } cases[] = {
        {"untouched", "", false, std::nullopt, true, false},
        {"text set by the program", "select 1", false, std::nullopt, true, false},
        {"typed, cancel", "select 1", true, TSqlForm::TSaveAnswer::Cancel, false, false},
        {"typed, discard", "select 1", true, TSqlForm::TSaveAnswer::Discard, true, false},
        {"typed, save", "select 1", true, TSqlForm::TSaveAnswer::Save, true, true},
    };
    for (const auto& c : cases) {
      // Removing the file first makes exists() below reflect this case alone.
      std::filesystem::remove(file);
      auto form = NewForm();
      if (c.typed)
        QTest::keyClicks(form->edtSql, c.text);
      else if (!c.text.isEmpty())
        form->SetSql(c.text.toStdString());
      int asked = 0;
      form->AskSave = [&](const std::string&) {
        ++asked;
        // When a case expects no question, a question would still get Cancel. That blocks the
        // close, so the checks on closes and on asked both catch it.
        return c.answer.value_or(TSqlForm::TSaveAnswer::Cancel);
      };
      form->PickSaveFile = [&] { return file; };
      QCOMPARE_EQ(form->CloseQuery(), c.closes);
      QCOMPARE_EQ(asked, c.answer ? 1 : 0);
      QCOMPARE_EQ(std::filesystem::exists(file), c.saved);
      if (c.saved) {
        QCOMPARE(QString::fromStdString(ReadTextFile(file)), c.text);
        // The first message names the saved file in quotes, and afterwards the form is no longer
        // modified.
        QCOMPARE(Messages.value(0), QString::fromStdString("Sql File \"" + file + "\" Saved"));
        QVERIFY(!form->Modified());
      }
    }
    // Saving an empty editor asks for no file.
    auto form = NewForm();
    bool picked = false;
    form->PickSaveFile = [&] {
      picked = true;
      return file;
    };
    // SaveFile returns false for an empty editor, before it asks for a file.
    QVERIFY(!form->SaveFile());
    QVERIFY(!picked);
    std::filesystem::remove_all(folder);
  }

  void mainWindowRunsSqlInANewTab() {
    TMainForm main(Sides->Source.get(), Sides->Dest.get(), nullptr);
    // The factory builds only Sql children and gives null for any other kind. The main window
    // takes ownership of the form it gets back.
    main.CreateChildWindow = [this](TChildKind kind, const std::string&) -> QWidget* {
      if (kind != TChildKind::Sql) return nullptr;
      auto* form = new TSqlForm();
      form->SetDB(Sides->Dest.get());
      return form;
    };
    const std::string sql = "select count(*) from sqlform_abc";
    main.RunSql(sql);
    QCOMPARE(main.pgcChild->count(), 1);
    // The new tab is titled with the SQL text itself.
    QCOMPARE(main.pgcChild->tabText(0), QString::fromStdString(sql));
    auto* form = qobject_cast<TSqlForm*>(main.pgcChild->widget(0));
    QVERIFY(form);
    QTRY_VERIFY(!form->IsRunning());
    QCOMPARE(form->Model->Text(0, 0), QString("3"));
    // The run is over, so the page may close.
    QVERIFY(main.ClosePage(0));
  }

  // Each kind of text gets its own format; the fragment is checked character by character.
  void highlighterColoursEachKindOfText() {
    QTextDocument document;
    TSqlHighlighter highlighter(&document);
    // A default format, standing for text the highlighter leaves unformatted.
    const QTextCharFormat none;
    struct Case {
      QString text;
      QString fragment;
      int occurrence;  // which occurrence of the fragment, from 0
      const QTextCharFormat* format;
    } cases[] = {
        {"select a from t", "select", 0, &highlighter.KeywordFormat},
        {"SeLeCt a FROM t", "FROM", 0, &highlighter.KeywordFormat},
        {"select a from selected", "selected", 0, &none},
        {"create table t (a varchar(10), b decimal(9,2))", "varchar", 0, &highlighter.KeywordFormat},
        {"create table t (a varchar(10), b decimal(9,2))", "decimal", 0, &highlighter.KeywordFormat},
        {"select count(*), substr(name, 1, 2) from t", "count", 0, &highlighter.FunctionFormat},
        {"select count(*), substr(name, 1, 2) from t", "substr", 0, &highlighter.FunctionFormat},
        {"select count(*), substr(name, 1, 2) from t", "name", 0, &none},
        {"select 'it''s -- no comment' from t", "it''s -- no comment", 0, &highlighter.StringFormat},
        {"select 'it''s -- no comment' from t", "from", 0, &highlighter.KeywordFormat},
        {"select \"Select\" from t", "\"Select\"", 0, &highlighter.IdentifierFormat},
        {"select 12.5e3 from t", "12.5e3", 0, &highlighter.NumberFormat},
        {"select a -- from t", "-- from t", 0, &highlighter.CommentFormat},
        {"select /* a\nfrom b where\n*/ c from t", "from b where", 0, &highlighter.CommentFormat},
        {"select /* a\nfrom b where\n*/ c from t", "*/", 0, &highlighter.CommentFormat},
        {"select /* a\nfrom b where\n*/ c from t", "from", 1, &highlighter.KeywordFormat},
        {"select /* a\nfrom b where\n*/ c from t", " c ", 0, &none},
        {"DEFINE n=2\nselect * from t where id = &&n and b = &mac", "&&n", 0, &highlighter.SubstitutionFormat},
        {"DEFINE n=2\nselect * from t where id = &&n and b = &mac", "&mac", 0, &highlighter.SubstitutionFormat},
        {"DEFINE n=2\nselect * from t where id = &&n and b = &mac", "DEFINE", 0, &highlighter.KeywordFormat},
    };
    for (const auto& c : cases) {
      document.setPlainText(c.text);
      highlighter.rehighlight();
      int at = -1;
      for (int n = 0; n <= c.occurrence; ++n) at = static_cast<int>(c.text.indexOf(c.fragment, at + 1));
      QVERIFY2(at >= 0, qPrintable(c.fragment));
      // Every character of the fragment is checked in the block that holds it. Its offset inside
      // that block is compared with each format range of the block's layout; a character covered
      // by no range keeps the default format, which matches none.
      for (int pos = at; pos < at + c.fragment.size(); ++pos) {
        QTextBlock block = document.findBlock(pos);
        QTextCharFormat applied;
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
          if (pos - block.position() >= range.start && pos - block.position() < range.start + range.length)
            applied = range.format;
        QVERIFY2(applied == *c.format, qPrintable(c.text + " at " + QString::number(pos) + ": " + c.fragment));
      }
    }
  }

  // Paste writes one value into one row of one table, found by its primary key, and
  // refuses wherever a grid row does not surely stand for one table row.
  void pasteWritesTheFieldOfTheRowWithThisKey() {
    Exec("drop table if exists sqlform_keyed");
    Exec("create table sqlform_keyed (id integer primary key, name varchar(20), qty integer, note varchar(10))");
    // Row 1 acts as a witness that must never change; each case edits only the row with id 2.
    const char* const rows = "insert into sqlform_keyed values (1, 'one', 10, null), (2, 'two', 20, 'x')";
    struct Case {
      const char* name;
      QString sql;
      int row;
      QString column;
      QString clipboard;
      QString written;  // the value of the field afterwards, of the row with id 2; "" when unchanged
      QString refusal;  // a part of the message of a refused paste; "" when none
      bool error;       // the database refused the value: red in the messages
    } cases[] = {
        {"a copied cell", "select * from sqlform_keyed order by id", 1, "name", "Zed\r\n", "Zed", "", false},
        {"a number", "select id, qty from sqlform_keyed order by id", 1, "qty", "0021", "21", "", false},
        {"empty is NULL", "select * from sqlform_keyed where id > 0 order by id desc", 0, "note", "", "NULL", "", false},
        {"qualified", "select k.id, k.name from \"DB2INST1\".sqlform_keyed k order by k.id", 1, "name", "Q", "Q", "", false},
        {"not a number", "select * from sqlform_keyed order by id", 1, "qty", "abc", "", "", true},
        {"several values", "select * from sqlform_keyed order by id", 1, "name", "a\tb\r\n", "", "several", false},
        {"no key column", "select name from sqlform_keyed order by id", 1, "name", "N", "", "key column", false},
        {"an expression", "select id, name || '!' as name from sqlform_keyed order by id", 1, "name", "N", "",
         "one row of one table", false},
        {"a join", "select k.id, k.name from sqlform_keyed k join sqlform_abc a on a.a = k.id order by k.id", 1,
         "name", "N", "", "one row of one table", false},
        {"grouped", "select id, name from sqlform_keyed group by id, name order by id", 1, "name", "N", "",
         "one row of one table", false},
        {"no primary key", "select * from sqlform_abc order by a", 1, "b", "N", "", "no primary key", false},
    };
    for (const auto& c : cases) {
      // Both rows are restored before each case, so the checks below always start from the same
      // values.
      Exec("delete from sqlform_keyed");
      Exec(rows);
      Messages.clear();
      auto form = NewForm();
      RunAndWait(*form, c.sql);
      QVERIFY2(form->pnlGrid->isVisible(), c.name);
      int column = GridColumn(*form, c.column);
      QVERIFY2(column >= 0, c.name);
      form->SqlGrid->setCurrentIndex(form->Model->index(c.row, column));
      QApplication::clipboard()->setText(c.clipboard);
      QString before = form->Model->Text(c.row, column);
      form->actPasteGrid->trigger();
      // Row 1 must match its inserted values whatever the case did, including when the row that
      // was pasted into is id 2.
      QString all = Scalar("select count(*) from sqlform_keyed where id = 1 and name = 'one' and qty = 10 and note is null");
      QVERIFY2(all == "1", c.name);  // the other row is never touched
      if (!c.written.isEmpty()) {
        QVERIFY2(Messages.isEmpty() && !form->pnlInfo->isVisible(),
                 qPrintable(QString(c.name) + ": " + Messages.join('|') + form->memInfo->toPlainText()));
        QCOMPARE_EQ(Scalar("select " + c.column.toStdString() + " from sqlform_keyed where id = 2"), c.written);
        // The grid shows the new value; a NULL shows as an empty string.
        QCOMPARE_EQ(form->Model->Text(c.row, column), c.written == "NULL" ? QString() : c.written);
        QVERIFY2(!form->pnlInfo->isVisible(), c.name);
      } else {
        // A refused or failed paste leaves row 2 exactly as it was inserted, and leaves the grid
        // cell unchanged too.
        QCOMPARE_EQ(Scalar("select count(*) from sqlform_keyed where id = 2 and name = 'two' and qty = 20 and note = 'x'"),
                    QString("1"));
        QCOMPARE_EQ(form->Model->Text(c.row, column), before);
        if (c.error) {
          // The database's error is shown in red, and the grid stays visible with it.
          QVERIFY2(form->pnlInfo->isVisible() && form->pnlGrid->isVisible(), c.name);
          QCOMPARE(LineColour(*form, InfoLines(*form).value(0)), QColor(Qt::red));
        } else {
          // A refusal shows up as a message naming why, not in the memo.
          QVERIFY2(Messages.value(0).contains(c.refusal), qPrintable(QString(c.name) + ": " + Messages.join('|')));
        }
      }
    }
  }

  // The count of a query that fails with a class 23 state leaves the rows without a
  // count; any other failure of it fails the query. A row that fails while the grid
  // reads on shows its error in red above the rows read so far.
  void countAndReadingErrors() {
    Exec("drop table if exists sqlform_late");
    // generate_series gives rows 1 to 5000.
    Exec("create table sqlform_late as select g as i from generate_series(1, 5000) g");
    // The function passes its value through up to 3000 and then raises with the SQLSTATE it was
    // given. Row 3001 is therefore the first one to fail.
    Exec("create or replace function sqlform_refuse(i integer, state text) returns integer language plpgsql as $$ "
         "begin if i > 3000 then raise exception 'row % refused', i using errcode = state; end if; return i; end $$");
    struct Case {
      const char* state;
      bool grid;
    } cases[] = {{"23505", true}, {"P0001", false}};
    for (const auto& c : cases) {
      auto form = NewForm();
      // The driver hands over the first rows before the database reaches row 3001; the
      // count reads them all.
      RunAndWait(*form, QString("select sqlform_refuse(i, '%1') as i from sqlform_late").arg(c.state));
      QVERIFY2(form->pnlGrid->isVisible() == c.grid, qPrintable(form->memInfo->toPlainText()));
      if (!c.grid) {
        QVERIFY2(form->memInfo->toPlainText().contains("row 3001 refused"), qPrintable(form->memInfo->toPlainText()));
        QCOMPARE(LineColour(*form, "row 3001 refused"), QColor(Qt::red));
        continue;
      }
      // The status keeps its timing but drops the record count.
      QVERIFY2(!form->lblStatus->text().contains("record(s)"), qPrintable(form->lblStatus->text()));
      QVERIFY(form->lblStatus->text().endsWith(" second(s)"));
      QVERIFY(!form->pnlInfo->isVisible());
      QCOMPARE(form->Model->Text(0, 0), QString("1"));
      // Scrolling to the bottom and processing events makes the view ask for more rows until the
      // model has none left to fetch.
      while (form->Model->canFetchMore()) {
        form->SqlGrid->scrollToBottom();
        QCoreApplication::processEvents();
      }
      // Exactly the 3000 rows before the failing one were read.
      QCOMPARE(form->Model->rowCount(), 3000);
      QVERIFY(form->pnlGrid->isVisible());
      QVERIFY(form->pnlInfo->isVisible());
      QVERIFY2(form->memInfo->toPlainText().contains("row 3001 refused"), qPrintable(form->memInfo->toPlainText()));
      QCOMPARE(LineColour(*form, "row 3001 refused"), QColor(Qt::red));
    }
  }

  void leavingWhileAStatementRunsSaysWhatRuns() {
    TMainForm main(Sides->Source.get(), Sides->Dest.get(), nullptr);
    QStringList said;
    main.ShowMessage = [&said](const QString& text) { said << text; };
    main.CreateChildWindow = [this](TChildKind, const std::string&) -> QWidget* {
      auto* form = new TSqlForm();
      form->SetDB(Sides->Dest.get());
      return form;
    };
    // A cross join of 23 copies of a three-row table gives 3 to the power 23, about 94 billion
    // combinations. That keeps the statement running through every check below.
    main.RunSql("select count(*) from sqlform_abc a, sqlform_abc b, sqlform_abc c, sqlform_abc d, sqlform_abc e, "
                "sqlform_abc f, sqlform_abc g, sqlform_abc h, sqlform_abc i, sqlform_abc j, sqlform_abc k, "
                "sqlform_abc l, sqlform_abc m, sqlform_abc n, sqlform_abc o, sqlform_abc p, sqlform_abc q, "
                "sqlform_abc r, sqlform_abc s, sqlform_abc t, sqlform_abc u, sqlform_abc v, sqlform_abc w");
    auto* form = qobject_cast<TSqlForm*>(main.pgcChild->widget(0));
    QVERIFY(form && form->IsRunning());
    // The renamed title is the name the refusal message quotes.
    main.RenamePage(0, "Counting");
    // Closing the page, logging off and closing the main window are each refused while the
    // statement runs, and each refusal adds one message in that order.
    QVERIFY(!main.ClosePage(0));
    main.Logoff();
    QVERIFY(!main.close());
    QCOMPARE(said, (QStringList{"\"Counting\" is running a Sql statement: stop it before closing the window.",
                                "A Sql window is running a statement: stop it before logging off.",
                                "A Sql window is running a statement: stop it before closing Ferrovan."}));
    // The tab survives all three refusals.
    QCOMPARE(main.pgcChild->count(), 1);
    form->Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!form->IsRunning(), 30000);
    QVERIFY(main.ClosePage(0));
  }

  void gridFontAndRecentFiles() {
    auto folder =
        std::filesystem::temp_directory_path() / ("sqlform-mru-" + std::to_string(QCoreApplication::applicationPid()));
    std::filesystem::create_directories(folder);
    TSettingsStore store((folder / "settings.ini").string());
    std::string opened = (folder / "opened.sql").string(), saved = (folder / "saved.sql").string();
    WriteFileBytes(opened, "select a from sqlform_abc");
    auto form = NewForm(&store);

    // Font: the chosen font becomes the grid's, rows as high as it needs; a cancelled
    // dialog changes nothing.
    RunAndWait(*form, "select a from sqlform_abc order by a");
    QFont chosen = form->SqlGrid->font();
    // Nine points larger, so the row height has to grow to fit the new font.
    chosen.setPointSize(chosen.pointSize() + 9);
    form->PickFont = [&](QFont& font) {
      font = chosen;
      return true;
    };
    form->actFont->trigger();
    QCOMPARE(form->SqlGrid->font().pointSize(), chosen.pointSize());
    QVERIFY(form->SqlGrid->rowHeight(0) >= QFontMetrics(chosen).height());
    // The cancelled dialog changes the font it was given but returns false, so the grid keeps the
    // chosen size.
    form->PickFont = [](QFont& font) {
      font.setPointSize(5);
      return false;
    };
    form->actFont->trigger();
    QCOMPARE(form->SqlGrid->font().pointSize(), chosen.pointSize());

    // Recent files: Open and Save each record their file, the latest first, and the
    // button's menu opens one.
    form->PickOpenFile = [&] { return opened; };
    // The load button reads the picked file into the editor.
    form->tbLoad->click();
    QCOMPARE(form->edtSql->toPlainText(), QString("select a from sqlform_abc"));
    form->edtSql->setPlainText("select b from sqlform_abc");
    form->PickSaveFile = [&] { return saved; };
    QVERIFY(form->SaveFile());
    // The saved file comes before the opened one because it was recorded last.
    QCOMPARE(ReadRecentFiles(store, SqlFileListKey), (std::vector<std::string>{saved, opened}));
    // The menu is filled only when it is about to show, so the signal is emitted by hand.
    emit form->mnuRecent->aboutToShow();
    QStringList items;
    for (QAction* a : form->mnuRecent->actions()) items << a->text();
    QCOMPARE(items, (QStringList{QString::fromStdString(saved), QString::fromStdString(opened)}));
    // Item 1 is the opened file. Opening it moves it back to the front of the list.
    form->mnuRecent->actions().value(1)->trigger();
    QCOMPARE(form->edtSql->toPlainText(), QString("select a from sqlform_abc"));
    QCOMPARE(form->FileName(), opened);
    QCOMPARE(ReadRecentFiles(store, SqlFileListKey).front(), opened);
    form.reset();
    std::filesystem::remove_all(folder);
  }

  // A result far larger than what the grid keeps: scrolling to the end keeps a bounded
  // number of rows, and rows dropped on the way come back right when shown again.
  void gridKeepsABoundedNumberOfRows() {
    Exec("drop table if exists sqlform_rows");
    Exec("create table sqlform_rows as select g as i from generate_series(1, 5000) g");
    auto form = NewForm();
    // Allows the model to keep at most 3 blocks, far fewer than the 5000 rows need.
    form->Model->SetMaxBlocks(3);
    RunAndWait(*form, "select i from sqlform_rows order by i");
    while (form->Model->canFetchMore()) {
      form->SqlGrid->scrollToBottom();
      QCoreApplication::processEvents();
    }
    QCOMPARE(form->Model->rowCount(), 5000);
    QVERIFY(form->Model->KeptBlocks() <= 3);
    // The rows are read out of order, so dropped blocks must be fetched again. Each row holds its
    // index plus one, because the series starts at 1.
    for (int row : {4999, 0, 1234, 2500, 499, 500, 4500}) QCOMPARE(form->Model->Text(row, 0), QString::number(row + 1));
    QVERIFY(form->Model->KeptBlocks() <= 3);
    int seen = 0;
    bool inOrder = true;
    // Visits all 5000 records in order, including those whose blocks are no longer kept.
    form->Model->ForEachRecord(
        [&](const QStringList& values) { inOrder = inOrder && values.value(0).toInt() == ++seen; });
    QCOMPARE(seen, 5000);
    QVERIFY(inOrder);
  }
};

FERROVAN_QTEST_MAIN(SqlFormTest)
#include "SqlFormTest.moc"
