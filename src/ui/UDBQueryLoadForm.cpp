/*
 * Builds the Import From Query window and the controllers behind it: the user writes SQL against
 * the source database, Get Fields runs it for a preview and its field names, and the result is
 * mapped onto a destination table and loaded. The SQL text moves between editor and options
 * through a query sub-controller owned by the query source controller, which also wires the Run
 * and Get Fields buttons. The view configuration chains each source change into the destination,
 * the field map, the preview and the source data grid. CreateQueryLoadForm builds the window,
 * attaches session manager and log sink, and loads a session file when one is named.
 */
#include "ui/UDBQueryLoadForm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "base/UExceptions.h"
#include "base/UStrings.h"
#include "dialect/UDBObjectFactory.h"
#include "session/UDBConvertOptions.h"
#include "session/UTransveySession.h"
#include "sqlite/USqliteReader.h"
#include "ui/UFileNameEdit.h"
#include "ui/UHelp.h"
#include "ui/UUIPackage.h"
#include "ui/UUiDialogs.h"
#include "ui/UViewDataForm.h"
#include "ui/UWindowUIPackages.h"

namespace {

// Conversions between std::string and QString; fromStdString and toStdString treat the bytes as
// UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Colours SQL keywords, quoted strings and -- comments. Each text block is coloured on its own
// with no state carried to the next, so a string or comment never spans lines.
class TSqlHighlighter : public QSyntaxHighlighter {
 public:
  // Keywords match as whole words in any case, so Select and SELECT are coloured but selected is
  // not. A string's closing quote is optional, so an unclosed string is coloured to the end of the
  // line, and '' inside one counts as a quote, as in 'it''s'.
  explicit TSqlHighlighter(QTextDocument* document)
      : QSyntaxHighlighter(document),
        Keywords(
            "\\b(select|from|where|and|or|not|in|is|null|like|between|join|inner|left|right|outer|cross|on|"
            "group|by|order|having|limit|offset|as|distinct|union|all|case|when|then|else|end|with|exists|"
            "asc|desc|cast|insert|update|delete|into|values|set|create|drop|table|view|index|pragma)\\b",
            QRegularExpression::CaseInsensitiveOption),
        Strings("'([^']|'')*'?"),
        Comments("--[^\n]*") {
    KeywordFormat.setForeground(Qt::darkBlue);
    KeywordFormat.setFontWeight(QFont::Bold);
    StringFormat.setForeground(Qt::darkRed);
    CommentFormat.setForeground(Qt::darkGreen);
  }

 protected:
  // Three passes, each overwriting the last: in select 'from x', from is painted as a keyword and
  // then repainted as part of the string, and everything from -- onward takes the comment format
  // last.
  void highlightBlock(const QString& text) override {
    auto paint = [&](const QRegularExpression& pattern, const QTextCharFormat& format) {
      for (auto it = pattern.globalMatch(text); it.hasNext();) {
        auto match = it.next();
        setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()), format);
      }
    };
    paint(Keywords, KeywordFormat);
    paint(Strings, StringFormat);
    paint(Comments, CommentFormat);
  }

 private:
  QRegularExpression Keywords, Strings, Comments;
  QTextCharFormat KeywordFormat, StringFormat, CommentFormat;
};

}  // namespace

// The highlighter is created with the document as its Qt parent, so the document owns and deletes
// it and no pointer is kept. The monospace style hint lets Qt pick a fixed-width font when no
// family named Monospace exists. Wrapping starts off.
void DecorateSqlEditor(QPlainTextEdit* editor) {
  new TSqlHighlighter(editor->document());
  QFont font = editor->font();
  font.setStyleHint(QFont::Monospace);
  font.setFamily("Monospace");
  editor->setFont(font);
  SetSqlWordWrap(editor, false);
}

// On wraps at the editor's width; off leaves long lines to scroll sideways.
void SetSqlWordWrap(QPlainTextEdit* editor, bool on) {
  editor->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// --- the query text

TSourceQueryView::TSourceQueryView(TSourceQueryUIPackage& package) : edtSql(package.edtSql) {}

// Whitespace-only text counts as empty: a message is shown, focus goes back to the editor and
// validation fails.
bool TSourceQueryView::Validate() {
  if (edtSql->toPlainText().trimmed().isEmpty()) {
    UiShowMessage("Please input query.");
    edtSql->setFocus();
    return false;
  }
  return true;
}

TSourceQueryOptions* TSourceQueryController::Options() const { return static_cast<TSourceQueryOptions*>(Model); }

void TSourceQueryController::InitUI() {
  View = std::make_unique<TSourceQueryView>(CastPackage<TSourceQueryUIPackage>(UIPackage));
}

// Does nothing until both options and a view exist; the silencer lasts until the function returns,
// covering setPlainText.
void TSourceQueryController::ModelToView() {
  if (!Options() || !QueryView()) return;
  TViewEventsSilencer silence(QueryView());
  QueryView()->edtSql->setPlainText(Q(Options()->Sql));
}

void TSourceQueryController::ViewToModel() {
  if (!Options() || !QueryView()) return;
  Options()->Sql = S(QueryView()->edtSql->toPlainText());
}

// --- the query source

TLoadQuerySourceController::TLoadQuerySourceController()
    : QueryController(AddSubController(std::make_unique<TSourceQueryController>())) {}

TQuerySourceOptions* TLoadQuerySourceController::Options() const { return static_cast<TQuerySourceOptions*>(Model); }

// The query controller follows the source model: it gets the options' QueryOptions, or null when
// the model is null or not TQuerySourceOptions, since dynamic_cast yields null then.
void TLoadQuerySourceController::SetModel(TDataConvertModel* model) {
  TSourceController::SetModel(model);
  auto* options = dynamic_cast<TQuerySourceOptions*>(model);
  QueryController->SetModel(options ? options->QueryOptions.get() : nullptr);
}

// Base sub-controllers first, then the query editor's package. Both buttons connect with Receiver
// as context, so Qt drops the connections when Receiver is destroyed; errors are caught and shown
// as messages rather than left to escape a Qt slot. The Run button is connected only when the
// package has one.
void TLoadQuerySourceController::InitUIForSubControllers() {
  TSourceController::InitUIForSubControllers();
  auto& package = CastPackage<TLoadQuerySourceUIPackage>(UIPackage);
  QueryController->InitByUIPackage(package.SourceQueryUIPackage.get());
  QObject::connect(package.LoadQueryOperateUIPackage->btnGetFields, &QAbstractButton::clicked, &Receiver, [this] {
    try {
      GetFields();
    } catch (const std::exception& e) {
      UiShowMessage(ExceptionMessage(e));
    }
  });
  if (QToolButton* btnRun = package.LoadQueryOperateUIPackage->btnRun)
    QObject::connect(btnRun, &QAbstractButton::clicked, &Receiver, [this] {
      try {
        ExecuteQuery();
      } catch (const std::exception& e) {
        UiShowMessage(ExceptionMessage(e));
      }
    });
}

// Pulls the editor text into the model first, so the SQL run is what is on screen. Blank SQL or no
// source database does nothing, with no message.
void TLoadQuerySourceController::ExecuteQuery() {
  QueryController->ViewToModel();
  auto* options = Options();
  std::string sql = Trim(options->GetSql());
  if (sql.empty() || !options->DBObjectFactory) return;
  // The View Data window runs any text it is given; the source file must stay as it is.
  TSqliteReader::CheckReadOnly(options->DBObjectFactory->Connection(), sql);
  // The viewer is parented to the editor's top-level window, or to nothing when there is no view.
  QWidget* parent = QueryController->QueryView() ? QueryController->QueryView()->edtSql->window() : nullptr;
  ShowViewData(options->DBObjectFactory, sql, parent);
}

// After a model is shown, a non-blank query has its preview loaded again; ItemName is set either
// way.
void TLoadQuerySourceController::AfterModelToView() {
  auto* options = Options();
  if (!Trim(options->GetSql()).empty()) options->LoadPreview();
  options->ItemName = QueryItemName;
}

// Validates the view when there is one, stores its text, then loads the preview. DoChange runs on
// success and on failure alike, after ItemName is set, so whatever reacts to the change sees
// either the new fields or none; on failure the error is rethrown for the button handler to show.
void TLoadQuerySourceController::GetFields() {
  if (QueryController->GetView() && !QueryController->GetView()->Validate()) return;
  QueryController->ViewToModel();
  auto* options = Options();
  // Positions chosen for the previous query mean nothing for this one.
  options->Columns.Clear();
  try {
    options->LoadPreview();
  } catch (...) {
    options->ClearFields();
    options->ItemName = QueryItemName;
    DoChange(this);
    throw;
  }
  options->ItemName = QueryItemName;
  DoChange(this);
}

// --- configuration

std::unique_ptr<TDataConvertController> TTransveyQueryLoadSessionViewConfiguration::CreateSourceController() {
  return std::make_unique<TLoadQuerySourceController>();
}

std::unique_ptr<TDataConvertController> TTransveyQueryLoadSessionViewConfiguration::CreateDestController() {
  auto controller = std::make_unique<TTableLoadDestController>();
  controller->Form = DestForm;
  return controller;
}

std::unique_ptr<TConvertSessionExecuteController>
TTransveyQueryLoadSessionViewConfiguration::CreateExecuteController() {
  return std::make_unique<TTableLoadExecuteController>();
}

// Map and preview are created here so ConnectEvents, SetSession and InitUI can use these pointers.
void TTransveyQueryLoadSessionViewConfiguration::CreateExtraControllers() {
  MapController = AddController(std::make_unique<TMapController>());
  PreviewController = AddController(std::make_unique<TPreviewController>());
}

void TTransveyQueryLoadSessionViewConfiguration::ConnectEvents() {
  // A source change runs in a fixed order: the destination proposes a table from the item name,
  // the map re-reads the source, the preview, whose DestNameOf reads the map's rows, is refreshed
  // after it, and the source data grid is refilled last. A destination change refreshes only map
  // and preview.
  SourceController->OnChange = [this](void*) {
    TableDest()->SourceChanged(QuerySource()->Options()->ItemName);
    MapController->RefreshSource();
    PreviewController->Refresh();
    FillSourceDataGrid();
  };
  DestController->OnChange = [this](void*) {
    MapController->RefreshDest();
    PreviewController->Refresh();
  };
  LinkMapToPreview(*MapController, *PreviewController);
}

// Shows the source preview behind a row-number column: with 3 fields and 10 preview rows the grid
// gets 4 columns and 10 rows, row 0 showing 1 in column 0 and field c in column c + 1. Nothing
// happens without a grid.
void TTransveyQueryLoadSessionViewConfiguration::FillSourceDataGrid() {
  if (!SourceDataGrid) return;
  auto* source = QuerySource()->Options();
  int fields = source->FieldNames.Count();
  int rows = source->GetPreviewRowCount();
  // clear drops items and headers but keeps the counts, which are set next.
  SourceDataGrid->clear();
  SourceDataGrid->setColumnCount(fields + 1);
  SourceDataGrid->setRowCount(rows);
  SourceDataGrid->setHorizontalHeaderItem(0, new QTableWidgetItem(""));
  for (int c = 0; c < fields; ++c)
    SourceDataGrid->setHorizontalHeaderItem(c + 1, new QTableWidgetItem(Q(source->FieldNames[c])));
  for (int r = 0; r < rows; ++r) {
    SourceDataGrid->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
    for (int c = 0; c < fields; ++c)
      SourceDataGrid->setItem(r, c + 1, new QTableWidgetItem(Q(source->GetPreviewValue(r, c))));
  }
  // Each column fits its contents, capped at 200 pixels.
  for (int c = 0; c < SourceDataGrid->columnCount(); ++c) {
    SourceDataGrid->resizeColumnToContents(c);
    if (SourceDataGrid->columnWidth(c) > 200) SourceDataGrid->setColumnWidth(c, 200);
  }
}

// Base first; then map and preview get the session's source and destination options, cast without
// checks to the types this session uses.
void TTransveyQueryLoadSessionViewConfiguration::SetSession(TConvertSession* session) {
  TConvertSessionViewConfiguration::SetSession(session);
  auto* source = static_cast<TSourceOptions*>(session->SourceOptions.get());
  auto* dest = static_cast<TTableDestOptions*>(session->DestOptions.get());
  MapController->SetOptions(source, dest);
  PreviewController->SetOptions(source, dest);
  // A query's table is proposed from its field names (Get Fields).
  TableDest()->SourceOptions = static_cast<TDBSourceOptions*>(session->SourceOptions.get());
  // Gives the preview the destination column of map row position: a position past the map's rows,
  // or an index outside DestColumnNames, negative ones included, yields an empty name. With 3 map
  // rows, position 3 gives an empty name; a row mapped to index 2 of 5 columns gives
  // DestColumnNames[2]. The lambda keeps this session's dest.
  PreviewController->DestNameOf = [this, dest](int position) -> std::string {
    if (position >= MapController->RowCount()) return "";
    int index = MapController->RowDest(position);
    return index >= 0 && index < dest->DestColumnNames.Count() ? dest->DestColumnNames[index] : "";
  };
}

// Map and preview get their packages before the base class initialises the rest.
void TTransveyQueryLoadSessionViewConfiguration::InitUI(TConvertUIPackage* package) {
  auto& load = static_cast<TLoadUIPackage&>(*package);
  MapController->InitByUIPackage(load.MapUIPackage.get());
  PreviewController->InitByUIPackage(load.PreviewUIPackage.get());
  TConvertSessionViewConfiguration::InitUI(package);
}

// --- the window

namespace {

template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QLabel* Buddy(const char* text, QWidget* control, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setBuddy(control);
  if (name) label->setObjectName(name);
  return label;
}

// A tool button whose text also serves as its tooltip and accessible name.
QToolButton* SpeedButton(const char* name, const char* text) {
  auto* button = Named(new QToolButton, name);
  button->setText(text);
  button->setToolTip(text);
  button->setAccessibleName(text);
  return button;
}

}  // namespace

// A vertical splitter holds the four numbered groups above and the Result Preview, Import and Log
// pages below. Widgets carry the object names the UI packages look up; Execute Query and Get
// Fields are not connected here but by the query source controller.
TDBQueryLoadForm::TDBQueryLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                   TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                   QWidget* parent)
    : TConvertForm(parent), SourceDB(sourceDB), DestDB(destDB), SourceConvert(sourceConvert), DestConvert(destConvert) {
  setObjectName("frmDBQueryLoad");
  setWindowTitle("Import From Query");
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(Qt::Vertical);
  layout->addWidget(splitter);
  auto* top = new QWidget;
  auto* topLayout = new QVBoxLayout(top);
  auto* groups = new QHBoxLayout;
  topLayout->addLayout(groups);

  // 1. Source
  auto* source = new QGroupBox("1. Source");
  auto* sourceLayout = new QVBoxLayout(source);
  auto* edtSql = Named(new QPlainTextEdit, "edtSql");
  DecorateSqlEditor(edtSql);
  auto* queryBar = new QHBoxLayout;
  queryBar->addWidget(Buddy("Query", edtSql));
  queryBar->addStretch();
  queryBar->addWidget(SpeedButton("btnRun", "Execute Query"));
  auto* btnWrap = SpeedButton("btnWrap", "Word Wrap");
  btnWrap->setCheckable(true);
  connect(btnWrap, &QToolButton::toggled, edtSql, [edtSql](bool on) { SetSqlWordWrap(edtSql, on); });
  queryBar->addWidget(btnWrap);
  sourceLayout->addLayout(queryBar);
  sourceLayout->addWidget(edtSql, 1);
  auto* getFieldsRow = new QHBoxLayout;
  getFieldsRow->addWidget(Named(new QPushButton("Get Fields"), "btnGetFields"));
  getFieldsRow->addStretch();
  sourceLayout->addLayout(getFieldsRow);
  auto* rowsForm = new QFormLayout;
  auto* cbbConvertRows = Named(new QComboBox, "cbbConvertRows");
  cbbConvertRows->addItems({"All", "Part"});
  rowsForm->addRow(Buddy("Import Rows ", cbbConvertRows), cbbConvertRows);
  auto* edtConvertRows = Named(new QSpinBox, "edtConvertRows");
  edtConvertRows->setRange(0, INT_MAX);
  edtConvertRows->setAccessibleName("Rows to import");
  rowsForm->addRow(edtConvertRows);
  auto* edtSkipRows = Named(new QSpinBox, "edtSkipRows");
  edtSkipRows->setRange(0, INT_MAX);
  rowsForm->addRow(Buddy("Skip Rows", edtSkipRows, "lblSkipRows"), edtSkipRows);
  sourceLayout->addLayout(rowsForm);
  groups->addWidget(source, 3);

  // 2. Destination (the caption as the product has always spelled it)
  auto* dest = new QGroupBox("2. Destinataion");
  auto* destForm = new QFormLayout(dest);
  auto* cbbDestSchema = Named(new QComboBox, "cbbDestSchema");
  destForm->addRow(Buddy("Schema", cbbDestSchema, "lblDestSchema"), cbbDestSchema);
  auto* cbbDestTable = Named(new QComboBox, "cbbDestTable");
  cbbDestTable->setMaxVisibleItems(16);
  // Table names run long; the buttons beside the list must not squeeze them out of sight.
  cbbDestTable->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // With this policy the list is sized for 14 characters, not for its longest name; 16 items show
  // in the popup before it scrolls.
  cbbDestTable->setMinimumContentsLength(14);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(cbbDestTable, 1);
  tableRow->addWidget(SpeedButton("btnNewTable", "Create New Table"));
  tableRow->addWidget(SpeedButton("btnRefreshTables", "Refresh Tables"));
  destForm->addRow(Buddy("Table", cbbDestTable, "lblTable"), tableRow);
  // On a line of their own: beside the list they left the query editor a narrow strip.
  auto* showRow = new QHBoxLayout;
  showRow->addWidget(SpeedButton("btnShowTableData", "Show Table Data"));
  showRow->addWidget(SpeedButton("btnShowTableCount", "Show Table Count"));
  showRow->addStretch();
  destForm->addRow(QString(), showRow);
  auto* cbbLoadType = Named(new QComboBox, "cbbLoadType");
  cbbLoadType->addItems({"Append", "Replace", "Update"});
  destForm->addRow(Buddy("Save Type", cbbLoadType), cbbLoadType);
  auto* cbbUpdateKey = Named(new QComboBox, "cbbUpdateKey");
  destForm->addRow(Buddy("Update Key", cbbUpdateKey, "lblUpdateKey"), cbbUpdateKey);
  groups->addWidget(dest, 2);

  // 3. Fields
  auto* fields = new QGroupBox("3. Fields");
  auto* fieldsLayout = new QVBoxLayout(fields);
  auto* grdFields = Named(new QTableWidget, "grdFields");
  grdFields->setAccessibleName("Fields");
  grdFields->horizontalHeader()->setStretchLastSection(true);
  fieldsLayout->addWidget(grdFields);
  auto* selectButtons = new QHBoxLayout;
  selectButtons->addWidget(Named(new QPushButton("Select All"), "btnSelectAll"));
  selectButtons->addWidget(Named(new QPushButton("Select None"), "btnSelectNone"));
  selectButtons->addStretch();
  fieldsLayout->addLayout(selectButtons);
  topLayout->addWidget(fields, 1);

  // 4. Load Data
  auto* load = new QGroupBox("4. Load Data");
  auto* loadLayout = new QHBoxLayout(load);
  auto* edtErrorsToAllow = Named(new QSpinBox, "edtErrorsToAllow");
  edtErrorsToAllow->setRange(0, INT_MAX);
  edtErrorsToAllow->setValue(50);
  loadLayout->addWidget(Buddy("Errors to allow", edtErrorsToAllow));
  loadLayout->addWidget(edtErrorsToAllow);
  loadLayout->addWidget(Named(new QPushButton("Import"), "btnConvert"));
  auto* btnSaveSql = Named(new QPushButton("Save to Sql"), "btnSaveSql");
  connect(btnSaveSql, &QPushButton::clicked, this, [this] { RunAction([this] { SaveSql(); }); });
  loadLayout->addWidget(btnSaveSql);
  auto* btnStop = Named(new QPushButton("Stop"), "btnStop");
  btnStop->setEnabled(false);
  loadLayout->addWidget(btnStop);
  auto* btnSaveSession = Named(new QPushButton("Save Session"), "btnSaveSession");
  // The button triggers the form's actSaveSession action, so both do the same thing.
  connect(btnSaveSession, &QPushButton::clicked, actSaveSession, &QAction::trigger);
  loadLayout->addWidget(btnSaveSession);
  auto* btnHelp = Named(new QPushButton("Help"), "btnHelp");
  connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(HelpPage::ImportFromQuery); });
  loadLayout->addWidget(btnHelp);
  loadLayout->addStretch();
  topLayout->addWidget(load);
  splitter->addWidget(top);

  // The pages below the splitter.
  auto* pgcConvert = Named(new QTabWidget, "pgcConvert");
  auto* tsPreview = Named(new QWidget, "tsPreview");
  auto* previewLayout = new QVBoxLayout(tsPreview);
  auto* grdPreview = Named(new QTableWidget, "grdPreview");
  grdPreview->setAccessibleName("Result Preview");
  previewLayout->addWidget(grdPreview);
  pgcConvert->addTab(tsPreview, "Result Preview");
  auto* tsConvert = Named(new QWidget, "tsConvert");
  auto* progress = new QVBoxLayout(tsConvert);
  progress->addWidget(Named(new QLabel, "lblNotify"));
  progress->addWidget(Named(new QProgressBar, "pbConvert"));
  progress->addWidget(Named(new QLabel, "lblPercent"));
  progress->addWidget(Named(new QLabel, "lblMessage"));
  progress->addStretch();
  pgcConvert->addTab(tsConvert, "Import");
  auto* tsOutput = Named(new QWidget, "tsOutput");
  auto* output = new QVBoxLayout(tsOutput);
  auto* logBar = new QHBoxLayout;
  auto* edtLogFile = Named(new TFileNameEdit, "edtLogFile");
  logBar->addWidget(Buddy(" Save Message To Log File   ", edtLogFile));
  logBar->addWidget(edtLogFile, 1);
  output->addLayout(logBar);
  auto* memOutput = Named(new QPlainTextEdit, "memOutput");
  memOutput->setReadOnly(true);
  memOutput->setAccessibleName("Log");
  output->addWidget(memOutput);
  pgcConvert->addTab(tsOutput, "Log");
  // The corner buttons of both grids get an accessible name, as on the wizard's grids.
  for (QTableWidget* grid : {grdFields, grdPreview})
    for (auto* corner : grid->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  splitter->addWidget(pgcConvert);
  // When the window is resized, the groups take three parts of the change and the pages one.
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
}

// Hands ConvertWith two steps: ask for the SQL file with this window as parent, then write the
// statements through the table execute controller.
void TDBQueryLoadForm::SaveSql() {
  auto* execute = QueryConfiguration()->TableExecute();
  ConvertWith([this, execute] { return execute->AskSqlFile(this); }, [execute] { execute->SaveSql(); });
}

std::unique_ptr<TConvertSession> TDBQueryLoadForm::CreateSession() {
  return std::make_unique<TTransveyQueryLoadSession>(SourceDB, DestDB, SourceConvert, DestConvert);
}

std::unique_ptr<TConvertUIPackage> TDBQueryLoadForm::CreateUIPackage() {
  return std::make_unique<TTransveyQueryUIPackage>();
}

std::unique_ptr<TConvertSessionViewConfiguration> TDBQueryLoadForm::CreateViewConfiguration() {
  return std::make_unique<TTransveyQueryLoadSessionViewConfiguration>(this);
}

TDBQueryLoadForm* CreateQueryLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                      TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                      TSessionManager* sessionManager, TLogSink* logSink, const std::string& fileName) {
  // The unique_ptr deletes the form if InitForm throws; once released, the caller owns it.
  // SessionManager and LogSink are set before InitForm, and the destination controller's log sink
  // after it, where this code first reads QueryConfiguration.
  auto form = std::make_unique<TDBQueryLoadForm>(sourceDB, destDB, sourceConvert, destConvert);
  form->SessionManager = sessionManager;
  form->LogSink = logSink;
  form->InitForm();
  // The statement of a table made in the create-table dialog goes to the log.
  form->QueryConfiguration()->TableDest()->LogSink = logSink;
  // A session file that fails to load is reported and the form is still returned, unloaded.
  if (!fileName.empty()) {
    try {
      form->LoadSession(fileName);
    } catch (const std::exception& e) {
      UiShowMessage(ExceptionMessage(e));
    }
  }
  return form.release();
}
