/*
 * An SQL window: a highlighted text editor, a worker thread that runs the text, and either a
 * messages panel or a results grid. Run expands defines and macros on the GUI thread, splits the
 * text into statements and runs them on a QThread, switching between two queries so that the
 * latest open row set survives the statements after it. RunDone then shows the result on the GUI
 * thread. FRunning guards against a second run, against closing and against pasting while the
 * worker owns the queries. Stop sets a flag and repeats the cancel until the run ends. Copy takes
 * cells, rows, columns or all. Paste writes one cell back to the table by its primary key.
 */
#include "ui/USqlForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "base/UExceptions.h"
#include "base/USettingsStore.h"
#include "base/UStrings.h"
#include "base/UTextFile.h"
#include "dac/UDataAccess.h"
#include "dac/USqlLexer.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBObjectFactory.h"
#include "dialect/USqlExecutor.h"
#include "ui/USqlHighlighter.h"
#include "ui/USqlResultModel.h"

// The settings key under which the recent SQL files are kept.
const char* const SqlFileListKey = "Software\\Quillmark\\Ferrovan\\SqlFileList";

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Grid columns start no wider than this, so one long value does not push the rest away.
constexpr int MaxColumnWidth = 200;
// Script statements between two progress reports, counted in affected rows.
constexpr long long ProgressStep = 1000;

// Whether the statement's first word, after blanks and comments, is SELECT.
bool IsSelect(const std::string& statement) {
  std::string_view s = statement;
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) <= 32) {
      ++i;
      continue;
    }
    size_t next = dac_detail::SkipQuotedOrComment(s, i);
    // The loop stops at the first character that starts no comment. A quote also stops it, because
    // its first character is neither '-' nor '/'.
    if (next == i || (s[i] != '-' && s[i] != '/')) break;
    i = next;
  }
  return LowerCase(s.substr(i, 6)) == "select";
}

// What Paste needs to know of the shown statement: the one table its rows come from.
struct TPasteTable {
  std::string Schema, Table;
  bool SchemaQuoted = false, TableQuoted = false;
};

struct TToken {
  enum TKind { Word, Name, Other } Kind;  // Name: a quoted identifier, quotes removed
  std::string Text;
  bool Is(const char* word) const { return Kind == Word && SameText(Text, word); }
};

// The statement's tokens, comments and string literals left out (a literal cannot name
// a table or a column); false when a quoted name is not closed.
bool Tokens(std::string_view s, std::vector<TToken>& tokens) {
  size_t i = 0;
  // Bytes from 0x80 up count as word characters, so a UTF-8 name stays one word.
  auto wordChar = [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c == '@' || c >= 0x80; };
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c <= 32) {
      ++i;
    } else if (c == '"') {
      std::string name;
      size_t j = i + 1;
      // A doubled quote inside stands for one quote: "a""b" becomes the name a"b. Reaching the end
      // of the text before the closing quote fails the whole parse.
      for (;; ++j) {
        if (j >= s.size()) return false;
        if (s[j] != '"') {
          name += s[j];
        } else if (j + 1 < s.size() && s[j + 1] == '"') {
          name += '"';
          ++j;
        } else {
          break;
        }
      }
      tokens.push_back({TToken::Name, name});
      i = j + 1;
    } else if (size_t next = dac_detail::SkipQuotedOrComment(s, i); next != i) {
      // String literals and comments leave no token. Anything else SkipQuotedOrComment skips
      // leaves one Other token of its first character.
      if (c != '-' && c != '/' && c != '\'') tokens.push_back({TToken::Other, std::string(1, s[i])});
      i = next;
    } else if (wordChar(c)) {
      size_t j = i;
      while (j < s.size() && wordChar(static_cast<unsigned char>(s[j]))) ++j;
      // A run that starts with a digit, such as "10", is Other, so a number can never be taken for
      // a name.
      tokens.push_back({std::isdigit(c) ? TToken::Other : TToken::Word, std::string(s.substr(i, j - i))});
      i = j;
    } else {
      tokens.push_back({TToken::Other, std::string(1, s[i])});
      ++i;
    }
  }
  return true;
}

// The table of a statement of the form SELECT <columns> FROM <table> [alias] [WHERE ...]
// [ORDER BY ...] [FETCH ...], whose columns are plain columns of that table or "*": only
// then does each grid row stand for one row of one table and each grid column for one of
// its columns. Anything else (joins, expressions, grouping, set operators, DISTINCT)
// gives nothing.
std::optional<TPasteTable> PasteTableOf(const std::string& sql) {
  std::vector<TToken> t;
  if (!Tokens(sql, t)) return std::nullopt;
  while (!t.empty() && t.back().Kind == TToken::Other && t.back().Text == ";") t.pop_back();
  size_t i = 0;
  auto at = [&](size_t k) -> const TToken* { return k < t.size() ? &t[k] : nullptr; };
  auto isName = [&](size_t k) { return at(k) && (t[k].Kind == TToken::Name || t[k].Kind == TToken::Word); };
  auto isOther = [&](size_t k, char c) { return at(k) && t[k].Kind == TToken::Other && t[k].Text[0] == c; };
  if (!at(0) || !t[0].Is("select")) return std::nullopt;
  i = 1;
  // ALL is allowed, while DISTINCT is refused below, because DISTINCT merges rows.
  if (at(i) && t[i].Is("all")) ++i;
  // The columns: name, qualifier.name, qualifier.*, or *, separated by commas.
  for (;;) {
    if (isOther(i, '*')) {
      ++i;
    } else {
      // A column alias, a function call or an expression ends the list on a token that is not
      // FROM, so "select count(*) from t" and "select a b from t" are both refused at the FROM
      // check.
      if (!isName(i) || t[i].Is("from") || t[i].Is("distinct")) return std::nullopt;
      ++i;
      while (isOther(i, '.')) {
        // "t.*" takes both tokens and ends the column; "s.t.c" takes one pair per dot.
        if (isOther(i + 1, '*')) {
          i += 2;
          break;
        }
        if (!isName(i + 1)) return std::nullopt;
        i += 2;
      }
    }
    if (isOther(i, ',')) {
      ++i;
      continue;
    }
    break;
  }
  if (!at(i) || !t[i].Is("from")) return std::nullopt;
  ++i;
  TPasteTable table;
  if (!isName(i)) return std::nullopt;
  table.Table = t[i].Text;
  table.TableQuoted = t[i].Kind == TToken::Name;
  ++i;
  // For "s.t" the first name moves into Schema.
  if (isOther(i, '.')) {
    if (!isName(i + 1)) return std::nullopt;
    table.Schema = table.Table;
    table.SchemaQuoted = table.TableQuoted;
    table.Table = t[i + 1].Text;
    table.TableQuoted = t[i + 1].Kind == TToken::Name;
    i += 2;
  }
  static const char* const clauses[] = {"where", "order", "fetch", "for", "offset", "limit", "optimize", "with"};
  auto isClause = [&](size_t k) {
    return at(k) && std::any_of(std::begin(clauses), std::end(clauses), [&](const char* w) { return t[k].Is(w); });
  };
  static const char* const others[] = {"join",  "inner", "left",   "right", "full",      "cross", "natural",
                                       "group", "having", "union", "except", "intersect", "minus"};
  auto isOtherTable = [&](size_t k) {
    return at(k) && std::any_of(std::begin(others), std::end(others), [&](const char* w) { return t[k].Is(w); });
  };
  // An alias.
  if (at(i) && t[i].Is("as")) ++i;
  // Example: in "from t x where ..." x is taken as the alias. A clause word or a join or set word
  // in that place is not an alias.
  if (isName(i) && !isClause(i) && !isOtherTable(i)) ++i;
  // Whatever is left must begin with a clause word, so "from t, u" is refused at the comma.
  if (at(i) && !isClause(i)) return std::nullopt;
  // What follows may filter and sort, but not bring in other rows or group them.
  int depth = 0;
  for (; i < t.size(); ++i) {
    // depth counts parentheses, so a join word or comma inside a subquery or list, as in "where a
    // in (1, 2)", is not checked.
    if (isOther(i, '(')) ++depth;
    if (isOther(i, ')')) --depth;
    if (depth == 0 && (isOtherTable(i) || isOther(i, ','))) {
      // A comma at the top is a join, except in ORDER BY's list.
      if (isOther(i, ',')) {
        bool inOrder = false;
        // Walks back to the nearest ORDER or WHERE: "order by a, b" passes, while a top-level
        // comma after WHERE refuses.
        for (size_t k = i; k-- > 0;)
          if (t[k].Is("order") || t[k].Is("where")) {
            inOrder = t[k].Is("order");
            break;
          }
        if (inOrder) continue;
      }
      return std::nullopt;
    }
  }
  return table;
}

// A column type whose values the grid shows other than they are stored (hexadecimal,
// cut) or that a text cannot stand for.
bool IsUnpastableType(const std::string& type) {
  // A substring test, so BLOB, CLOB, VARBINARY, "CHAR FOR BIT DATA" and XML types all match.
  std::string t = LowerCase(type);
  return t.find("lob") != std::string::npos || t.find("binary") != std::string::npos ||
         t.find("bit data") != std::string::npos || t.find("xml") != std::string::npos;
}

// Example: 1500 ms gives "1.5"; 'g' with 12 digits drops the trailing zeros.
QString Seconds(qint64 milliseconds) { return QString::number(static_cast<double>(milliseconds) / 1000.0, 'g', 12); }
}  // namespace

// Shared by shared_ptr between the worker and RunDone. The worker writes it, and RunDone reads it
// only after the thread has finished. A Records value of -1 means no count was taken.
struct TSqlForm::TRunResult {
  bool Query = false;
  bool Counting = false;
  long long Total = 0;
  long long Records = -1;
  std::string Error;
  bool Stopped = false;
  // The error of a record count that made the query fail as a whole.
  std::string CountError;
  TUniQuery* Shown = nullptr;
  qint64 ElapsedMs = 0;
};

TSqlForm::TSqlForm(TSettingsStore* settings, QWidget* parent)
    : QWidget(parent),
      FSettings(settings),
      FQuery(std::make_unique<TUniQuery>()),
      FScratch(std::make_unique<TUniQuery>()) {
  setObjectName("SqlForm");
  for (TUniQuery* q : {FQuery.get(), FScratch.get()}) q->ParamCheck = false;

  auto button = [this](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
  };
  auto action = [this](const char* name, const QString& caption, const QString& hint) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    return a;
  };

  actClear = action("actClear", "Clear", "Clear Text");
  actRunSql = action("actRunSql", "Run", "Execute");
  // F8 and F5 both run. The shortcut context keeps each window's Run action to the window that has
  // focus, so several SQL windows open in tabs do not clash.
  actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  actPause = action("actPause", "Stop Execute", "Stop Fetch");
  actPause->setEnabled(false);
  actCopyGrid = action("actCopyGrid", "Copy", "Copy From Grid");
  actPasteGrid = action("actPasteGrid", "Paste", "Paste To Grid");
  actFont = action("actFont", "Font", "Grid Font");
  // The action must belong to a widget for its shortcut to fire.
  addAction(actRunSql);

  tbLoad = button("tbLoad", "Open Sql File", "Open Sql File");
  tbLoad->setPopupMode(QToolButton::MenuButtonPopup);
  mnuRecent = new QMenu("Recent Sql Files", tbLoad);
  mnuRecent->setObjectName("mnuRecent");
  tbLoad->setMenu(mnuRecent);
  tbSave = button("tbSave", "Save Sql", "Save Sql");
  tbClear = button("tbClear", "", "");
  // Buttons with a default action take their text and enabled state from it, so tbBreak follows
  // actPause.
  tbClear->setDefaultAction(actClear);
  tbRun = button("tbRun", "", "");
  tbRun->setDefaultAction(actRunSql);
  tbBreak = button("tbBreak", "", "");
  tbBreak->setDefaultAction(actPause);
  btnWrap = button("btnWrap", "Word Wrap", "Word Wrap");
  btnWrap->setCheckable(true);
  for (QToolButton* b : {tbClear, tbRun, tbBreak}) b->setToolButtonStyle(Qt::ToolButtonTextOnly);

  auto* toolBar = new QToolBar("Sql", this);
  toolBar->setObjectName("tlbSql");
  for (QToolButton* b : {tbLoad, tbSave, tbClear, tbRun, tbBreak, btnWrap}) toolBar->addWidget(b);

  edtSql = new QPlainTextEdit(this);
  edtSql->setObjectName("edtSql");
  edtSql->setAccessibleName("Sql");
  edtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  edtSql->setFont(mono);
  Highlighter = new TSqlHighlighter(edtSql->document());

  pnlInfo = new QWidget(this);
  pnlInfo->setObjectName("pnlInfo");
  memInfo = new QPlainTextEdit(pnlInfo);
  memInfo->setObjectName("memInfo");
  memInfo->setAccessibleName("Messages");
  memInfo->setReadOnly(true);
  auto* infoLayout = new QVBoxLayout(pnlInfo);
  infoLayout->setContentsMargins(0, 0, 0, 0);
  infoLayout->addWidget(memInfo);

  pnlGrid = new QWidget(this);
  pnlGrid->setObjectName("pnlGrid");
  SqlGrid = new QTableView(pnlGrid);
  SqlGrid->setObjectName("SqlGrid");
  SqlGrid->setAccessibleName("Result");
  Model = new TSqlResultModel(this);
  // Errors the model meets while fetching or reading go to the messages panel.
  Model->OnError = [this](const std::string& message) { ShowError(Q(message)); };
  SqlGrid->setModel(Model);
  SqlGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SqlGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The row height is the font's height plus 6; ChooseFont works it out the same way after a font
  // change.
  SqlGrid->verticalHeader()->setDefaultSectionSize(SqlGrid->fontMetrics().height() + 6);
  SqlGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SqlGrid->verticalHeader()->setMinimumWidth(30);
  // A right click on the grid offers Font, Copy and Paste.
  SqlGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  SqlGrid->addActions({actFont, actCopyGrid, actPasteGrid});
  actCopyGrid->setShortcut(QKeySequence::Copy);
  // WidgetShortcut keeps Ctrl+C and Ctrl+V on the grid alone, so the editor keeps its own copy and
  // paste.
  actCopyGrid->setShortcutContext(Qt::WidgetShortcut);
  actPasteGrid->setShortcut(QKeySequence::Paste);
  actPasteGrid->setShortcutContext(Qt::WidgetShortcut);
  auto* gridLayout = new QVBoxLayout(pnlGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addWidget(SqlGrid);
  // The grid stays hidden until RunDone has rows to show.
  pnlGrid->hide();

  auto* lower = new QWidget(this);
  auto* lowerLayout = new QVBoxLayout(lower);
  lowerLayout->setContentsMargins(0, 0, 0, 0);
  lowerLayout->addWidget(pnlInfo);
  lowerLayout->addWidget(pnlGrid);

  splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName("splitter");
  splitter->addWidget(edtSql);
  splitter->addWidget(lower);
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 1);

  SqlStatusBar = new QStatusBar(this);
  SqlStatusBar->setObjectName("SqlStatusBar");
  SqlStatusBar->setSizeGripEnabled(false);
  lblStatus = new QLabel(SqlStatusBar);
  lblStatus->setObjectName("lblStatus");
  SqlStatusBar->addWidget(lblStatus, 1);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(toolBar);
  layout->addWidget(splitter, 1);
  layout->addWidget(SqlStatusBar);

  // Wraps a handler so an exception becomes a message instead of leaving Qt's event loop. Paste
  // reports its own errors, and the Font action and Recent menu do not go through it.
  auto guarded = [this](auto handler) {
    return [this, handler] {
      try {
        handler();
      } catch (const std::exception& e) {
        Message(ExceptionMessage(e));
      }
    };
  };
  connect(tbLoad, &QToolButton::clicked, this, guarded([this] { OpenDialog(); }));
  connect(mnuRecent, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
  connect(tbSave, &QToolButton::clicked, this, guarded([this] { SaveFile(); }));
  connect(actClear, &QAction::triggered, this, [this] { edtSql->clear(); });
  connect(actRunSql, &QAction::triggered, this, guarded([this] { Run(); }));
  connect(actPause, &QAction::triggered, this, [this] { Stop(); });
  connect(btnWrap, &QToolButton::toggled, this,
          [this](bool on) { edtSql->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap); });
  connect(actCopyGrid, &QAction::triggered, this, guarded([this] { CopyGrid(); }));
  connect(actPasteGrid, &QAction::triggered, this, [this] { PasteGrid(); });
  connect(actFont, &QAction::triggered, this, [this] { ChooseFont(); });

  // What the user clicked decides what Copy takes.
  connect(SqlGrid->horizontalHeader(), &QHeaderView::sectionPressed, this,
          [this] { FSelectKind = TSelectKind::Column; });
  connect(SqlGrid->verticalHeader(), &QHeaderView::sectionPressed, this, [this] { FSelectKind = TSelectKind::Row; });
  connect(SqlGrid, &QTableView::pressed, this, [this] { FSelectKind = TSelectKind::Cell; });
  // The first button found among the grid's children is taken as its select-all corner.
  if (auto* corner = SqlGrid->findChild<QAbstractButton*>()) {
    corner->setAccessibleName("Select All");
    connect(corner, &QAbstractButton::clicked, this, [this] { FSelectKind = TSelectKind::All; });
  }
}

TSqlForm::~TSqlForm() {
  // A running worker uses this object's queries, so it is stopped and waited for before anything
  // is destroyed.
  if (FThread) {
    Stop();
    FThread->wait();
    delete FThread;
  }
  Model->Detach();
}

void TSqlForm::Message(const std::string& text) {
  // The ShowMessage hook, when set, replaces the message box.
  if (ShowMessage)
    ShowMessage(text);
  else
    QMessageBox::information(this, "Ferrovan", Q(text));
}

void TSqlForm::SetDB(TDBObjectFactory* factory) {
  // A null factory unbinds both queries, and Run then throws.
  FConnection = factory ? factory->Connection() : nullptr;
  FDictionary = factory ? factory->Dictionary() : nullptr;
  for (TUniQuery* q : {FQuery.get(), FScratch.get()}) q->SetConnection(FConnection);
}

void TSqlForm::LoadFile(const std::string& fileName) {
  std::string text = ReadTextFile(fileName);
  edtSql->setPlainText(Q(text));
  // The freshly loaded text counts as unchanged, so closing does not ask to save it.
  edtSql->document()->setModified(false);
  FFileName = fileName;
}

void TSqlForm::SetSql(const std::string& sqlText) {
  edtSql->setPlainText(Q(sqlText));
  edtSql->document()->setModified(false);
}

bool TSqlForm::Modified() const {
  // An edit that leaves only blanks does not count, so such a window closes without asking.
  return edtSql->document()->isModified() && !edtSql->toPlainText().trimmed().isEmpty();
}

bool TSqlForm::SaveFile() {
  // With empty text nothing is written and false is returned, as for a cancelled file dialog.
  if (edtSql->toPlainText().isEmpty()) return false;
  std::string fileName;
  if (PickSaveFile) {
    fileName = PickSaveFile();
  } else {
    QFileDialog dialog(this, "Save Sql", Q(FFileName), "Sql file (*.sql)");
    dialog.setObjectName("SqlSaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("sql");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      fileName = dialog.selectedFiles().first().toStdString();
  }
  if (fileName.empty()) return false;
  // The text is written as UTF-8 bytes; FFileName and the recent list change only after the write.
  WriteFileBytes(fileName, edtSql->toPlainText().toStdString());
  edtSql->document()->setModified(false);
  FFileName = fileName;
  AddRecent(fileName);
  Message("Sql File \"" + fileName + "\" Saved");
  return true;
}

void TSqlForm::OpenDialog() {
  std::string fileName;
  if (PickOpenFile) {
    fileName = PickOpenFile();
  } else {
    QFileDialog dialog(this, "Open Sql File", {}, "Sql file (*.sql)");
    dialog.setObjectName("SqlOpenDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix("sql");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      fileName = dialog.selectedFiles().first().toStdString();
  }
  if (fileName.empty()) return;
  LoadFile(fileName);
  AddRecent(fileName);
}

void TSqlForm::AddRecent(const std::string& fileName) {
  if (FSettings) AddRecentFile(*FSettings, SqlFileListKey, fileName);
}

void TSqlForm::FillRecentMenu() {
  mnuRecent->clear();
  std::vector<std::string> files;
  try {
    if (FSettings) files = ReadRecentFiles(*FSettings, SqlFileListKey);
  } catch (const std::exception&) {
    // An unreadable store only leaves the list empty.
  }
  for (const auto& file : files) {
    // The lambda copies the name, so it outlives the vector.
    mnuRecent->addAction(Q(file), this, [this, file] {
      try {
        LoadFile(file);
        AddRecent(file);
      } catch (const std::exception& e) {
        Message(ExceptionMessage(e));
      }
    });
  }
  if (files.empty()) mnuRecent->addAction("(none)")->setEnabled(false);
}

bool TSqlForm::CloseQuery() {
  // A running window never closes, since the worker still uses its queries.
  if (FRunning) return false;
  if (!Modified()) return true;
  std::string text = "The Sql text has changed. Save it before closing the window?";
  TSaveAnswer answer = TSaveAnswer::Cancel;
  if (AskSave) {
    answer = AskSave(text);
  } else {
    auto pressed = QMessageBox::question(this, "Ferrovan", Q(text),
                                         QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    answer = pressed == QMessageBox::Save      ? TSaveAnswer::Save
             : pressed == QMessageBox::Discard ? TSaveAnswer::Discard
                                               : TSaveAnswer::Cancel;
  }
  switch (answer) {
    case TSaveAnswer::Save:
      // Save closes the window only when a file was actually written; a cancelled file dialog
      // keeps it open.
      return SaveFile();
    case TSaveAnswer::Discard:
      return true;
    case TSaveAnswer::Cancel:
      break;
  }
  return false;
}

std::string TSqlForm::GetActiveFileName() {
  // Text with no file or with changes is saved first. If that save is cancelled, the previous
  // name, possibly empty, is returned.
  if (FFileName.empty() || Modified()) SaveFile();
  return FFileName;
}

void TSqlForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  edtSql->setFocus();
}

// ---------------------------------------------------------------------------
// Running

void TSqlForm::AddInfo(const QString& text, const QColor& colour) {
  QTextCharFormat format;
  format.setForeground(colour);
  QTextCursor cursor(memInfo->document());
  cursor.movePosition(QTextCursor::End);
  // A new block only after existing text, so the panel never starts with an empty line.
  if (!memInfo->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(text, format);
}

void TSqlForm::ShowError(const QString& text) {
  AddInfo(text, Qt::red);
  // The empty red line sets one error off from the next.
  AddInfo("", Qt::red);
  pnlInfo->setVisible(true);
}

void TSqlForm::ShowGrid(bool grid) {
  pnlGrid->setVisible(grid);
  pnlInfo->setVisible(!grid);
}

void TSqlForm::Progress(long long total) {
  // The panel is cleared, so it holds a single running count rather than one line per report.
  memInfo->clear();
  AddInfo("Executing... " + QString::number(total) + " Affected", Qt::black);
}

void TSqlForm::Run() {
  if (FRunning) return;
  if (!FConnection) throw Exception("The Sql window is not bound to a database.");
  // The grid lets go of the old rows and both queries are closed before the worker reuses them.
  Model->Detach();
  FShownSql.clear();
  for (TUniQuery* q : {FQuery.get(), FScratch.get()}) q->Close();
  lblStatus->clear();
  memInfo->clear();
  AddInfo("Executing...", Qt::black);
  ShowGrid(false);

  QTextCursor selection = edtSql->textCursor();
  // selectedText marks line breaks with U+2029; they are turned into '\n' so statements split and
  // comments end where the lines do.
  QString text = selection.hasSelection() ? selection.selectedText().replace(QChar::ParagraphSeparator, '\n')
                                          : edtSql->toPlainText();
  std::string sql = text.toStdString();
  if (LogToMemory) LogToMemory(sql);

  TStringList lines;
  lines.SetText(sql);
  TDefinedValuesParser parser(&lines);
  // A cancelled prompt gives an empty value. All prompts happen here, on the GUI thread, before
  // the worker starts.
  parser.InputQuery = [this](const std::string& title, const std::string& prompt) {
    if (InputValue) return InputValue(title, prompt);
    bool ok = false;
    QString value = QInputDialog::getText(this, Q(title), Q(prompt), QLineEdit::Normal, {}, &ok);
    return ok ? value.toStdString() : std::string();
  };
  parser.ParseDefines();
  parser.ApplyDefines();
  parser.RemoveDefines();
  parser.ApplyMacros();
  sql = lines.Text();

  auto result = std::make_shared<TRunResult>();
  std::vector<std::string> statements = TUniScript::SplitStatements(sql);
  // Only a run of one SELECT is a query; with several statements there is no record count.
  result->Query = statements.size() == 1 && IsSelect(statements[0]);
  result->Counting = result->Query && FDictionary && FDictionary->CanQueryRecCount(statements[0]);

  FRunning = true;
  FStopRequested = false;
  actRunSql->setEnabled(false);
  actPause->setEnabled(true);
  edtSql->viewport()->setCursor(Qt::BusyCursor);
  // The lambda holds the shared result and its own copy of the statements. Until RunDone, only
  // this thread may touch FQuery and FScratch.
  FThread = QThread::create([this, result, statements] {
    QElapsedTimer timer;
    timer.start();
    TUniQuery* shown = nullptr;
    TUniQuery* scratch = FQuery.get();
    try {
      for (const std::string& statement : statements) {
        if (FStopRequested) {
          result->Stopped = true;
          break;
        }
        TUniQuery& q = *scratch;
        // Counting is asked for on each statement's query.
        q.SpecificOptions.SetValue("QueryRecCount", result->Counting ? "True" : "False");
        q.SQL = statement;
        q.Execute();
        // Example: select S1, update S2, select S3. S1 runs on FQuery and is shown; S2 runs on
        // FScratch; S3 runs on FScratch, FQuery is closed, FScratch is shown and FQuery takes the
        // next statement.
        if (q.Active()) {
          // The latest rows are the ones shown; the query that showed earlier ones takes
          // the next statements.
          if (shown) shown->Close();
          shown = &q;
          scratch = &q == FQuery.get() ? FScratch.get() : FQuery.get();
        } else if (q.RowsAffected() > 0) {
          result->Total += q.RowsAffected();
          // Reports only when the total lands on an exact multiple of 1000. Single-row statements
          // report at 1000, 2000 and so on, while a statement of 3 rows can step past a multiple.
          if (result->Total % ProgressStep == 0) {
            long long total = result->Total;
            // Queued so that Progress runs on the GUI thread, which alone may touch the widgets.
            QMetaObject::invokeMethod(
                this, [this, total] { Progress(total); }, Qt::QueuedConnection);
          }
        }
      }
      if (shown && result->Counting) {
        try {
          result->Records = shown->RecordCount();
        } catch (const EDatabaseError& e) {
          // A count that fails with a class 23 state is run again without counting; the
          // rows are open already and do not depend on the count, so only the count goes.
          // Any other failure of the count fails the query.
          result->Counting = false;
          // With Counting false, the status line shows the time without a count.
          if (!StartsText("23", e.SqlState) && !StartsText("23", Trim(ExceptionMessage(e))))
            result->CountError = ExceptionMessage(e);
        }
      }
    } catch (const std::exception& e) {
      // A failure after a stop request is taken as the stop, not as an error.
      if (FStopRequested)
        result->Stopped = true;
      else
        result->Error = ExceptionMessage(e);
    }
    result->Shown = shown;
    // The time covers every statement and the count.
    result->ElapsedMs = timer.elapsed();
  });
  FThread->setObjectName("SqlRun");
  // With this as the context, RunDone runs on the GUI thread after the worker returns.
  connect(FThread, &QThread::finished, this, [this, result] { RunDone(result); });
  FThread->start();
}

void TSqlForm::Stop() {
  if (!FRunning) return;
  FStopRequested = true;
  auto cancel = [this] {
    // Cancels both queries, since either may hold the running statement.
    for (TUniQuery* q : {FQuery.get(), FScratch.get()}) q->Cancel();
  };
  cancel();
  // A cancel that arrives between two calls into the driver stops nothing: it is
  // repeated until the run ends.
  if (!FCancelTimer) {
    FCancelTimer = new QTimer(this);
    FCancelTimer->setInterval(200);
    connect(FCancelTimer, &QTimer::timeout, this, cancel);
  }
  FCancelTimer->start();
}

void TSqlForm::RunDone(std::shared_ptr<TRunResult> result) {
  // finished may be emitted before run() has fully returned, so the thread is waited for before it
  // is deleted.
  FThread->wait();
  delete FThread;
  FThread = nullptr;
  FRunning = false;
  // Ends the repeated cancel that Stop started.
  if (FCancelTimer) FCancelTimer->stop();
  actRunSql->setEnabled(true);
  actPause->setEnabled(false);
  edtSql->viewport()->unsetCursor();

  // Removes the first line: "Executing..." or Progress's running count.
  QTextCursor first(memInfo->document());
  first.select(QTextCursor::BlockUnderCursor);
  first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
  first.removeSelectedText();
  // ShowGrid below settles which of messages and rows is in sight.
  if (result->Stopped) ShowError("Stopped by the user.");
  if (!result->Error.empty()) ShowError(Q(result->Error));
  if (!result->CountError.empty()) ShowError(Q(result->CountError));
  TUniQuery* shown = result->Shown;
  // Rows are shown only when the shown query is still open, the run was not stopped and the count
  // did not fail. Otherwise that query is closed and the affected rows, summed over all
  // statements, are reported.
  if (shown && shown->Active() && !result->Stopped && result->CountError.empty()) {
    // FShownSql is what Paste later parses to find the table.
    FShownSql = shown->SQL;
    Model->SetQuery(shown, FConnection, shown->SQL);
    // Fetches the first batch, so that column widths can be fitted to real values.
    if (Model->canFetchMore()) Model->fetchMore();
    ShowGrid(true);
    SqlGrid->resizeColumnsToContents();
    for (int c = 0; c < Model->columnCount(); ++c)
      if (SqlGrid->columnWidth(c) > MaxColumnWidth) SqlGrid->setColumnWidth(c, MaxColumnWidth);
    QString status;
    if (result->Counting && result->Records >= 0) status = QString::number(result->Records) + " record(s)  ";
    // Example: "120 record(s)  0.35 second(s)", without the count when none was taken.
    lblStatus->setText(status + Seconds(result->ElapsedMs) + " second(s)");
  } else {
    if (shown) shown->Close();
    ShowGrid(false);
    AddInfo(QString::number(result->Total) + " Affected", Qt::black);
    AddInfo(Seconds(result->ElapsedMs) + " seconds. ", Qt::black);
  }
  emit Finished();
}

// ---------------------------------------------------------------------------
// Grid

QString TSqlForm::GridCopyText() {
  QString text;
  auto line = [&text](const QStringList& values) { text += values.join('\t') + "\r\n"; };
  // No rows gives empty text, and CopyGrid then leaves the clipboard alone.
  if (Model->rowCount() == 0) return text;
  QItemSelectionModel* selection = SqlGrid->selectionModel();
  switch (FSelectKind) {
    case TSelectKind::All:
      // All: a header line of column labels, then one line per record.
      line(Model->ColumnLabels());
      Model->ForEachRecord(line);
      return text;
    case TSelectKind::Column: {
      std::vector<int> columns;
      for (const QModelIndex& index : selection->selectedColumns()) columns.push_back(index.column());
      // A header click with no whole column selected falls through to the cell handling.
      if (columns.empty()) break;
      // Columns come out in grid order, not in the order they were clicked.
      std::sort(columns.begin(), columns.end());
      Model->ForEachRecord([&](const QStringList& values) {
        QStringList picked;
        for (int c : columns) picked << values.value(c);
        line(picked);
      });
      return text;
    }
    case TSelectKind::Row:
    case TSelectKind::Cell:
      break;
  }
  // Rows and cells: what is selected, row by row, each row's cells left to right.
  std::map<int, std::set<int>> cells;
  // The map and set sort by row, then by column. Example: cells (3,2), (1,4) and (1,0) give row 1
  // as "c0<TAB>c4", then row 3.
  for (const QModelIndex& index : selection->selectedIndexes()) cells[index.row()].insert(index.column());
  // With nothing selected the current cell is copied.
  if (cells.empty() && SqlGrid->currentIndex().isValid())
    cells[SqlGrid->currentIndex().row()].insert(SqlGrid->currentIndex().column());
  for (const auto& [row, columns] : cells) {
    QStringList values;
    for (int c : columns) values << Model->Text(row, c);
    line(values);
  }
  return text;
}

void TSqlForm::CopyGrid() {
  QString text = GridCopyText();
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

void TSqlForm::PasteGrid() {
  // While a run is going the worker owns the queries; with no query there is nothing to write to.
  if (FRunning || !Model->HasQuery()) return;
  QModelIndex current = SqlGrid->currentIndex();
  if (!current.isValid()) return;
  QString text = QApplication::clipboard()->text();
  // Copy ends a single cell with CR LF.
  if (text.endsWith("\r\n"))
    text.chop(2);
  else if (text.endsWith('\n'))
    text.chop(1);
  if (text.contains('\t') || text.contains('\n') || text.contains('\r')) {
    Message("Paste puts one value into one field: the clipboard holds several.");
    return;
  }
  try {
    WriteCell(current.row(), current.column(), text);
  } catch (const std::exception& e) {
    ShowError(Q(ExceptionMessage(e)));
  }
}

// The value goes to the database at once, by an UPDATE of the one row the record came
// from, found by its table's primary key. A row that cannot be told apart that surely
// is not written: the statement must read one table's plain columns, the table must have
// a primary key, and every key column must be among the grid's columns.
void TSqlForm::WriteCell(int row, int column, const QString& text) {
  const std::string refused = "Paste writes into the database only the rows of a query of one table, with its primary "
                              "key among the columns: ";
  std::optional<TPasteTable> target = PasteTableOf(FShownSql);
  // Without a dictionary neither the table nor its key can be looked up.
  if (!target || !FDictionary)
    return Message(refused + "this query's rows do not each stand for one row of one table.");

  // Unquoted names: DB2 folds them to upper case; the name as written is tried as well,
  // and a name that could mean two tables is not guessed at.
  auto spellings = [](const std::string& name, bool quoted) {
    // Example: unquoted Orders gives ORDERS, Orders and orders; unquoted orders gives ORDERS and
    // orders; a quoted name is tried only as written.
    std::vector<std::string> names{quoted ? name : UpperCase(name)};
    if (!quoted && name != names[0]) names.push_back(name);
    if (!quoted && LowerCase(name) != name && LowerCase(name) != names[0]) names.push_back(LowerCase(name));
    return names;
  };
  // With no schema written, only the dictionary's default schema is searched.
  std::vector<std::string> schemas = target->Schema.empty() ? std::vector<std::string>{FDictionary->GetDefaultSchema()}
                                                            : spellings(target->Schema, target->SchemaQuoted);
  std::string schema, table;
  std::vector<TColumnRule> rules;
  int found = 0;
  // Every schema and table spelling is tried. Two hits mean the name is ambiguous, and the paste
  // is refused.
  for (const std::string& s : schemas)
    for (const std::string& t : spellings(target->Table, target->TableQuoted)) {
      std::vector<TColumnRule> r = FDictionary->GetColumnRules(s, t);
      if (r.empty()) continue;
      ++found;
      schema = s;
      table = t;
      rules = std::move(r);
    }
  std::string shownName = (target->Schema.empty() ? "" : target->Schema + ".") + target->Table;
  if (found == 0) return Message(refused + "the table " + shownName + " was not found.");
  if (found > 1) return Message(refused + "more than one table answers to the name " + shownName + ".");

  // Each grid column to the table's column of that name.
  QStringList labels = Model->ColumnLabels();
  auto ruleOf = [&rules](const std::string& label) -> const TColumnRule* {
    // An exact label match wins. Failing that, a case-insensitive match is taken only if it is the
    // only one: two such matches give null.
    for (const auto& r : rules)
      if (r.Name == label) return &r;
    const TColumnRule* match = nullptr;
    for (const auto& r : rules)
      if (SameText(r.Name, label)) {
        if (match) return nullptr;
        match = &r;
      }
    return match;
  };
  auto gridColumnOf = [&](const TColumnRule& rule) {
    for (int c = 0; c < labels.size(); ++c)
      if (ruleOf(labels[c].toStdString()) == &rule) return c;
    return -1;
  };
  const TColumnRule* field = ruleOf(labels.value(column).toStdString());
  if (!field) return Message(refused + "the column " + labels.value(column).toStdString() + " is not one of " + table + ".");
  std::vector<std::pair<const TColumnRule*, int>> key;
  for (const auto& r : rules)
    if (r.KeySeq > 0) {
      int c = gridColumnOf(r);
      if (c < 0) return Message(refused + "the key column " + r.Name + " is not among the columns.");
      key.emplace_back(&r, c);
    }
  if (key.empty()) return Message(refused + "the table " + table + " has no primary key.");
  // Sorted by KeySeq, so :k0, :k1 and so on follow the key's order.
  std::sort(key.begin(), key.end(), [](const auto& a, const auto& b) { return a.first->KeySeq < b.first->KeySeq; });

  std::unique_ptr<TStringList> types = FDictionary->GetColumns(schema, table);
  auto typeOf = [&types](const std::string& name) { return types ? types->Values(name) : std::string(); };
  if (IsUnpastableType(typeOf(field->Name)))
    return Message("Paste does not write into the " + typeOf(field->Name) + " column " + field->Name + ".");
  for (const auto& [rule, c] : key)
    if (IsUnpastableType(typeOf(rule->Name)) || !Model->data(Model->index(row, c)).isValid())
      return Message(refused + "the key of this record cannot be read back from the grid.");

  // The statement names the table as the query did, so the database finds the same one,
  // and the columns by the names the query's rows came with.
  TDBHelper& helper = *FDictionary->Helper();
  // A name quoted in the query is quoted again; an unquoted one is written as given, so the
  // database folds it as it did for the query.
  auto written = [&helper](const std::string& name, bool quoted) { return quoted ? helper.QuoteName(name) : name; };
  std::string fullName = (target->Schema.empty() ? "" : written(target->Schema, target->SchemaQuoted) + ".") +
                         written(target->Table, target->TableQuoted);
  std::string where;
  for (size_t k = 0; k < key.size(); ++k)
    where += (k ? " and " : " where ") + helper.QuoteName(labels[key[k].second].toStdString()) + " = :k" +
             std::to_string(k);
  std::string set = helper.QuoteName(labels[column].toStdString());
  auto bindKey = [&](TUniQuery& q) {
    for (size_t k = 0; k < key.size(); ++k)
      q.ParamByName("k" + std::to_string(k)).SetAsString(Model->Text(row, key[k].second).toStdString());
  };
  TUniQuery update(FConnection);
  update.SQL = "update " + fullName + " set " + set + " = :value" + where;
  // Copy gives a NULL as empty text; pasted back, it is a NULL again.
  if (text.isEmpty())
    update.ParamByName("value").Clear();
  else
    update.ParamByName("value").SetAsString(text.toStdString());
  bindKey(update);
  update.Execute();
  // Zero affected rows means the key no longer matches a row.
  if (update.RowsAffected() != 1) {
    ShowError("No row of " + Q(fullName) + " has this record's key any more: nothing was changed.");
    return;
  }
  // What the database made of the text (a number's or a date's own form) is what shows.
  TUniQuery stored(FConnection);
  // The row is read back with the same key and parameters, so the grid shows the value as stored.
  stored.SQL = "select " + set + " from " + fullName + where;
  bindKey(stored);
  stored.Open();
  // If the row is no longer there, the grid keeps its old value.
  if (!stored.Eof()) Model->SetCell(row, column, TSqlResultModel::CellValue(stored.Fields(0)));
}

void TSqlForm::ChooseFont() {
  QFont font = SqlGrid->font();
  bool ok = false;
  if (PickFont)
    ok = PickFont(font);
  else
    font = QFontDialog::getFont(&ok, font, this, "Font");
  if (!ok) return;
  SqlGrid->setFont(font);
  // The row height is set to the new font's height plus 6, as in the constructor.
  SqlGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
}
