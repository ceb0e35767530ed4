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
#include <map>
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
    if (next == i || (s[i] != '-' && s[i] != '/')) break;
    i = next;
  }
  return LowerCase(s.substr(i, 6)) == "select";
}

QString Seconds(qint64 milliseconds) { return QString::number(static_cast<double>(milliseconds) / 1000.0, 'g', 12); }
}  // namespace

struct TSqlForm::TRunResult {
  bool Query = false;
  bool Counting = false;
  long long Total = 0;
  long long Records = -1;
  std::string Error;
  bool Stopped = false;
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
  actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  actRunSql->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  actPause = action("actPause", "Stop Execute", "Stop Fetch");
  actPause->setEnabled(false);
  actCopyGrid = action("actCopyGrid", "Copy", "Copy From Grid");
  actPasteGrid = action("actPasteGrid", "Paste", "Paste To Grid");
  actFont = action("actFont", "Font", "Grid Font");
  addAction(actRunSql);

  tbLoad = button("tbLoad", "Open Sql File", "Open Sql File");
  tbLoad->setPopupMode(QToolButton::MenuButtonPopup);
  mnuRecent = new QMenu("Recent Sql Files", tbLoad);
  mnuRecent->setObjectName("mnuRecent");
  tbLoad->setMenu(mnuRecent);
  tbSave = button("tbSave", "Save Sql", "Save Sql");
  tbClear = button("tbClear", "", "");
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
  Model->OnError = [this](const std::string& message) {
    AddInfo(Q(message), Qt::red);
    AddInfo("", Qt::red);
  };
  SqlGrid->setModel(Model);
  SqlGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  SqlGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  SqlGrid->verticalHeader()->setDefaultSectionSize(SqlGrid->fontMetrics().height() + 6);
  SqlGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  SqlGrid->verticalHeader()->setMinimumWidth(30);
  SqlGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  SqlGrid->addActions({actFont, actCopyGrid, actPasteGrid});
  actCopyGrid->setShortcut(QKeySequence::Copy);
  actCopyGrid->setShortcutContext(Qt::WidgetShortcut);
  actPasteGrid->setShortcut(QKeySequence::Paste);
  actPasteGrid->setShortcutContext(Qt::WidgetShortcut);
  auto* gridLayout = new QVBoxLayout(pnlGrid);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addWidget(SqlGrid);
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
  if (auto* corner = SqlGrid->findChild<QAbstractButton*>()) {
    corner->setAccessibleName("Select All");
    connect(corner, &QAbstractButton::clicked, this, [this] { FSelectKind = TSelectKind::All; });
  }
}

TSqlForm::~TSqlForm() {
  if (FThread) {
    Stop();
    FThread->wait();
    delete FThread;
  }
  Model->Detach();
}

void TSqlForm::Message(const std::string& text) {
  if (ShowMessage)
    ShowMessage(text);
  else
    QMessageBox::information(this, "Ferrovan", Q(text));
}

void TSqlForm::SetDB(TDBObjectFactory* factory) {
  FConnection = factory ? factory->Connection() : nullptr;
  FDictionary = factory ? factory->Dictionary() : nullptr;
  for (TUniQuery* q : {FQuery.get(), FScratch.get()}) q->SetConnection(FConnection);
}

void TSqlForm::LoadFile(const std::string& fileName) {
  std::string text = ReadTextFile(fileName);
  edtSql->setPlainText(Q(text));
  edtSql->document()->setModified(false);
  FFileName = fileName;
}

void TSqlForm::SetSql(const std::string& sqlText) {
  edtSql->setPlainText(Q(sqlText));
  edtSql->document()->setModified(false);
}

bool TSqlForm::Modified() const {
  return edtSql->document()->isModified() && !edtSql->toPlainText().trimmed().isEmpty();
}

bool TSqlForm::SaveFile() {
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
      return SaveFile();
    case TSaveAnswer::Discard:
      return true;
    case TSaveAnswer::Cancel:
      break;
  }
  return false;
}

std::string TSqlForm::GetActiveFileName() {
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
  if (!memInfo->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(text, format);
}

void TSqlForm::ShowGrid(bool grid) {
  pnlGrid->setVisible(grid);
  pnlInfo->setVisible(!grid);
}

void TSqlForm::Progress(long long total) {
  memInfo->clear();
  AddInfo("Executing... " + QString::number(total) + " Affected", Qt::black);
}

void TSqlForm::Run() {
  if (FRunning) return;
  if (!FConnection) throw Exception("The Sql window is not bound to a database.");
  Model->Detach();
  for (TUniQuery* q : {FQuery.get(), FScratch.get()}) q->Close();
  lblStatus->clear();
  memInfo->clear();
  AddInfo("Executing...", Qt::black);
  ShowGrid(false);

  QTextCursor selection = edtSql->textCursor();
  QString text = selection.hasSelection() ? selection.selectedText().replace(QChar::ParagraphSeparator, '\n')
                                          : edtSql->toPlainText();
  std::string sql = text.toStdString();
  if (LogToMemory) LogToMemory(sql);

  TStringList lines;
  lines.SetText(sql);
  TDefinedValuesParser parser(&lines);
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
  result->Query = statements.size() == 1 && IsSelect(statements[0]);
  result->Counting = result->Query && FDictionary && FDictionary->CanQueryRecCount(statements[0]);

  FRunning = true;
  FStopRequested = false;
  actRunSql->setEnabled(false);
  actPause->setEnabled(true);
  edtSql->viewport()->setCursor(Qt::BusyCursor);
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
        q.SpecificOptions.SetValue("QueryRecCount", result->Counting ? "True" : "False");
        q.SQL = statement;
        q.Execute();
        if (q.Active()) {
          // The latest rows are the ones shown; the query that showed earlier ones takes
          // the next statements.
          if (shown) shown->Close();
          shown = &q;
          scratch = &q == FQuery.get() ? FScratch.get() : FQuery.get();
        } else if (q.RowsAffected() > 0) {
          result->Total += q.RowsAffected();
          if (result->Total % ProgressStep == 0) {
            long long total = result->Total;
            QMetaObject::invokeMethod(
                this, [this, total] { Progress(total); }, Qt::QueuedConnection);
          }
        }
      }
      if (shown && result->Counting) {
        try {
          result->Records = shown->RecordCount();
        } catch (const EDatabaseError&) {
          // Some queries cannot be counted; the rows still show.
          result->Counting = false;
        }
      }
    } catch (const std::exception& e) {
      if (FStopRequested)
        result->Stopped = true;
      else
        result->Error = ExceptionMessage(e);
    }
    result->Shown = shown;
    result->ElapsedMs = timer.elapsed();
  });
  FThread->setObjectName("SqlRun");
  connect(FThread, &QThread::finished, this, [this, result] { RunDone(result); });
  FThread->start();
}

void TSqlForm::Stop() {
  if (!FRunning) return;
  FStopRequested = true;
  auto cancel = [this] {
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
  FThread->wait();
  delete FThread;
  FThread = nullptr;
  FRunning = false;
  if (FCancelTimer) FCancelTimer->stop();
  actRunSql->setEnabled(true);
  actPause->setEnabled(false);
  edtSql->viewport()->unsetCursor();

  QTextCursor first(memInfo->document());
  first.select(QTextCursor::BlockUnderCursor);
  first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
  first.removeSelectedText();
  if (result->Stopped) {
    AddInfo("Stopped by the user.", Qt::red);
    AddInfo("", Qt::red);
  }
  if (!result->Error.empty()) {
    AddInfo(Q(result->Error), Qt::red);
    AddInfo("", Qt::red);
  }
  TUniQuery* shown = result->Shown;
  if (shown && shown->Active() && !result->Stopped) {
    Model->SetQuery(shown, FConnection, shown->SQL);
    if (Model->canFetchMore()) Model->fetchMore();
    ShowGrid(true);
    SqlGrid->resizeColumnsToContents();
    for (int c = 0; c < Model->columnCount(); ++c)
      if (SqlGrid->columnWidth(c) > MaxColumnWidth) SqlGrid->setColumnWidth(c, MaxColumnWidth);
    QString status;
    if (result->Counting && result->Records >= 0) status = QString::number(result->Records) + " record(s)  ";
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
  if (Model->rowCount() == 0) return text;
  QItemSelectionModel* selection = SqlGrid->selectionModel();
  switch (FSelectKind) {
    case TSelectKind::All:
      line(Model->ColumnLabels());
      Model->ForEachRecord(line);
      return text;
    case TSelectKind::Column: {
      std::vector<int> columns;
      for (const QModelIndex& index : selection->selectedColumns()) columns.push_back(index.column());
      if (columns.empty()) break;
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
  for (const QModelIndex& index : selection->selectedIndexes()) cells[index.row()].insert(index.column());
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
  Message("The result grid is read-only: change rows with UPDATE statements in the Sql text.");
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
  SqlGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
}
