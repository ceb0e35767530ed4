/*
 * Builds the four-page table import wizard: a source page with a sample-row grid, a destination
 * page with the field map, a preview page with row and error options, and an output page for the
 * run. TSourceDataGridMapper fills the sample grid from the source options' field names and
 * preview rows. TTableWizardViewConfiguration reuses the table window's configuration with three
 * changes: the destination controls are looked up on the destination page, each source change
 * refills the sample grid, and the map shows its NULLIF column. TLoadWizard and
 * TTransveyTableWizard create the pages in a fixed order, and page indices 0 to 3 are used
 * throughout to bind UI packages, controllers and step names. CreateViewConfiguration reads the
 * sample grid that InitPackage stored on the UI package.
 */
#include "ui/UDBTableLoadWizard.h"

#include <QAbstractButton>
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
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "base/UExceptions.h"
#include "session/UDBConvertOptions.h"
#include "session/UTransveySession.h"
#include "ui/UFileNameEdit.h"
#include "ui/UUiDialogs.h"
#include "ui/UWindowUIPackages.h"

namespace {

// Sets the object name and returns the same widget, so a control can be created and named in one
// expression, as the page constructors' initializer lists do.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// The buddy makes the label's mnemonic move the focus to the control. Only labels given a name get
// one, as lblSourceSchema and lblUpdateKey do; the others stay unnamed.
QLabel* Buddy(const char* text, QWidget* control, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setBuddy(control);
  if (name) label->setObjectName(name);
  return label;
}

// One text serves as caption, tooltip and accessible name, so the small button is still described
// when its caption does not show.
QToolButton* SpeedButton(const char* name, const char* text) {
  auto* button = Named(new QToolButton, name);
  button->setText(text);
  button->setToolTip(text);
  button->setAccessibleName(text);
  return button;
}

QTableWidget* Grid(const char* name, const char* accessibleName) {
  auto* grid = Named(new QTableWidget, name);
  grid->setAccessibleName(accessibleName);
  // The corner button selects every cell; a screen reader needs its name.
  for (auto* corner : grid->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  return grid;
}

// QSpinBox caps at 99 by default; the range is widened so row and error counts are not cut off.
QSpinBox* Counter(const char* name) {
  auto* edit = Named(new QSpinBox, name);
  edit->setRange(0, INT_MAX);
  return edit;
}

}  // namespace

// --- the sample rows of the source

void TSourceDataGridMapper::FitColumn(int column, const QString& text) {
  // Widens a column to an estimate of the font size times the character count, and never narrows
  // it. Example: point size 9 and "Description" (11 characters) want 99, so a column 80 wide
  // becomes 99. A width already over the cap is clamped and nothing is measured. Because the cap
  // is checked before widening, a column can end up wider than the cap until the next call.
  int width = Grid->columnWidth(column);
  if (width > MaxColumnWidth) {
    Grid->setColumnWidth(column, MaxColumnWidth);
    return;
  }
  QFont font = Grid->font();
  // A font set in pixels reports a point size of -1, so its pixel size is used instead.
  int size = font.pointSize() > 0 ? font.pointSize() : font.pixelSize();
  int wanted = size * static_cast<int>(text.length());
  if (wanted > width) Grid->setColumnWidth(column, wanted);
}

// Does nothing without a grid or source options. Column 0 holds row numbers and the fields follow
// from column 1. Example: 3 fields and 5 samples give 4 columns and 5 rows; no fields and no
// samples give 2 columns and 1 empty row.
void TSourceDataGridMapper::Fill() {
  if (!Grid || !Source) return;
  int fields = Source->FieldNames.Count();
  int samples = Source->GetPreviewRowCount();
  Grid->clear();
  // The header row is the grid's own header: the rows below it are the samples, one
  // empty row when there are none, as the first column is when there are no fields.
  Grid->setColumnCount(fields > 0 ? fields + 1 : 2);
  Grid->setRowCount(samples > 0 ? samples : 1);
  Grid->verticalHeader()->hide();
  QStringList header{""};
  for (int f = 0; f < fields; ++f) header << QString::fromStdString(Source->FieldNames[f]);
  Grid->setHorizontalHeaderLabels(header);
  // Every column starts from the header's default width, but never above the cap, and is then
  // widened for its header text.
  int start = Grid->horizontalHeader()->defaultSectionSize();
  for (int c = 0; c < Grid->columnCount(); ++c) {
    Grid->setColumnWidth(c, std::min(start, MaxColumnWidth));
    // With no fields, the second column has no label and is fitted to empty text.
    FitColumn(c, c < header.size() ? header[c] : QString());
  }
  for (int r = 0; r < samples; ++r) {
    // Sample numbers count from 1, and the number column grows as the numbers get longer.
    QString number = QString::number(r + 1);
    Grid->setItem(r, 0, new QTableWidgetItem(number));
    FitColumn(0, number);
    for (int f = 0; f < fields; ++f) {
      QString value = QString::fromStdString(Source->GetPreviewValue(r, f));
      Grid->setItem(r, f + 1, new QTableWidgetItem(value));
      FitColumn(f + 1, value);
    }
  }
  // The cap applies at the next row; after the last one there is none, so it is applied
  // here, or the last sample's long text would leave its column as wide as the text.
  for (int c = 0; c < Grid->columnCount(); ++c)
    if (Grid->columnWidth(c) > MaxColumnWidth) Grid->setColumnWidth(c, MaxColumnWidth);
}

// --- the pages

TOpenDBTableDlg::TOpenDBTableDlg(QWidget* parent)
    : TWizardDlg(parent),
      cbbSourceSchema(Named(new QComboBox, "cbbSourceSchema")),
      chkShowViews(Named(new QCheckBox("Show Views"), "chkShowViews")),
      cbbSourceTable(Named(new QComboBox, "cbbSourceTable")),
      DataGrid(Grid("DataGrid", "Sample Rows")) {
  // The first page has nothing before it, which is why its Back button is hidden.
  setObjectName("dlgOpenDBTable");
  setWindowTitle("Open a table");
  auto* form = new QFormLayout;
  form->addRow(Buddy("Schema", cbbSourceSchema, "lblSourceSchema"), cbbSourceSchema);
  form->addRow(chkShowViews);
  form->addRow(Buddy("Table", cbbSourceTable, "lblSourceTable"), cbbSourceTable);
  Body->addLayout(form);
  // The sample rows can only be read, never edited.
  DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Body->addWidget(DataGrid, 1);
  btnBack->hide();
  resize(640, 420);
}

TSetTableDlg::TSetTableDlg(QWidget* parent)
    : TWizardDlg(parent),
      cbbDestSchema(Named(new QComboBox, "cbbDestSchema")),
      cbbDestTable(Named(new QComboBox, "cbbDestTable")),
      btnNewTable(SpeedButton("btnNewTable", "Create New Table")),
      btnRefreshTables(SpeedButton("btnRefreshTables", "Refresh Tables")),
      cbbLoadType(Named(new QComboBox, "cbbLoadType")),
      cbbUpdateKey(Named(new QComboBox, "cbbUpdateKey")),
      grdFields(Grid("grdFields", "Columns Map")) {
  setObjectName("dlgSetTable");
  setWindowTitle("Select Table");
  auto* form = new QFormLayout;
  form->addRow(Buddy("Schema", cbbDestSchema, "lblDestSchema"), cbbDestSchema);
  cbbDestTable->setMaxVisibleItems(16);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(cbbDestTable, 1);
  tableRow->addWidget(btnNewTable);
  tableRow->addWidget(btnRefreshTables);
  form->addRow(Buddy("Table", cbbDestTable), tableRow);
  // The list's item order is the order of the load types as listed here.
  cbbLoadType->addItems({"Append", "Replace", "Update"});
  form->addRow(Buddy("Load Type ", cbbLoadType), cbbLoadType);
  form->addRow(Buddy("Update Key", cbbUpdateKey, "lblUpdateKey"), cbbUpdateKey);
  Body->addLayout(form);
  auto* map = new QGroupBox("Columns Map");
  auto* mapLayout = new QVBoxLayout(map);
  grdFields->horizontalHeader()->setStretchLastSection(true);
  mapLayout->addWidget(grdFields);
  auto* select = new QHBoxLayout;
  // These buttons are not kept in members; only their object names identify them.
  select->addWidget(Named(new QPushButton("Select All"), "btnSelectAll"));
  select->addWidget(Named(new QPushButton("Select None"), "btnSelectNone"));
  select->addStretch();
  mapLayout->addLayout(select);
  Body->addWidget(map, 1);
  resize(640, 480);
}

TPreviewDlg::TPreviewDlg(QWidget* parent)
    : TWizardDlg(parent),
      grdPreview(Grid("grdPreview", "Preview")),
      cbbConvertRows(Named(new QComboBox, "cbbConvertRows")),
      edtConvertRows(Counter("edtConvertRows")),
      edtSkipRows(Counter("edtSkipRows")),
      edtErrorsToAllow(Counter("edtErrorsToAllow")),
      edtLogFile(Named(new TFileNameEdit, "edtLogFile")) {
  setObjectName("dlgPreview");
  setWindowTitle("Preview");
  // This page's Next starts the run shown on the output page, hence the caption.
  btnNext->setText("Import");
  Body->addWidget(grdPreview, 1);
  auto* form = new QFormLayout;
  cbbConvertRows->addItems({"All", "Part"});
  auto* rows = new QHBoxLayout;
  rows->addWidget(cbbConvertRows);
  edtConvertRows->setAccessibleName("Rows to import");
  rows->addWidget(edtConvertRows);
  rows->addStretch();
  form->addRow(Buddy("Load Rows ", cbbConvertRows), rows);
  form->addRow(Buddy("Skip Rows", edtSkipRows, "lblSkipRows"), edtSkipRows);
  // The error allowance starts at 50 rather than the spin box's minimum of 0.
  edtErrorsToAllow->setValue(50);
  form->addRow(Buddy("Errors to allow", edtErrorsToAllow), edtErrorsToAllow);
  edtLogFile->Filter = "Log files (*.log)";
  form->addRow(Buddy("Log File", edtLogFile), edtLogFile);
  Body->addLayout(form);
  resize(640, 480);
}

// Each time the page is shown, it scrolls back to the first columns, even after a column selection
// scrolled the grid.
void TPreviewDlg::showEvent(QShowEvent* event) {
  TWizardDlg::showEvent(event);
  grdPreview->horizontalScrollBar()->setValue(0);
}

TOutputDlg::TOutputDlg(QWidget* parent)
    : TConvertDlg(parent),
      pbConvert(Named(new QProgressBar, "pbConvert")),
      lblPercent(Named(new QLabel, "lblPercent")),
      lblMessage(Named(new QLabel, "lblMessage")),
      memOutput(Named(new QPlainTextEdit, "memOutput")) {
  setObjectName("dlgOutput");
  setWindowTitle("Import Data");
  // The run package shows its page when a run begins; here it is the only one.
  auto* pages = Named(new QTabWidget, "pgcConvert");
  // With one tab, the tab bar stays hidden.
  pages->setTabBarAutoHide(true);
  auto* page = Named(new QWidget, "tsConvert");
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Named(new QLabel, "lblNotify"));
  pbConvert->setAccessibleName("Progress");
  layout->addWidget(pbConvert);
  layout->addWidget(lblPercent);
  layout->addWidget(lblMessage);
  memOutput->setReadOnly(true);
  layout->addWidget(Buddy("Output", memOutput));
  layout->addWidget(memOutput, 1);
  pages->addTab(page, "Import");
  Body->addWidget(pages, 1);
  // The run package wants the window's Import and Save to Sql buttons; the wizard
  // starts its run from the page before, and writes no script.
  for (const char* name : {"btnConvert", "btnSaveSql"}) {
    // Parented to the dialog, the hidden buttons live as long as it does and are never shown.
    auto* button = Named(new QPushButton(name, this), name);
    button->hide();
  }
  resize(640, 420);
}

// --- the configuration

std::unique_ptr<TDataConvertController> TTableWizardViewConfiguration::CreateDestController() {
  // The base configuration creates the table window's controller, and pointing Form at the
  // destination page makes it find its controls there.
  auto controller = TTransveyTableLoadSessionViewConfiguration::CreateDestController();
  static_cast<TTableLoadDestController&>(*controller).Form = DestForm;
  return controller;
}

void TTableWizardViewConfiguration::ConnectEvents() {
  TTransveyTableLoadSessionViewConfiguration::ConnectEvents();
  // The existing handler is copied before being replaced, so a source change first runs the table
  // configuration's handling and then refills the sample grid.
  auto inherited = SourceController->OnChange;
  SourceController->OnChange = [this, inherited](void* sender) {
    if (inherited) inherited(sender);
    if (Mapper) Mapper->Fill();
  };
}

void TTableWizardViewConfiguration::SetSession(TConvertSession* session) {
  TTransveyTableLoadSessionViewConfiguration::SetSession(session);
  auto* source = static_cast<TTableSourceOptions*>(session->SourceOptions.get());
  // A new mapper is made for every session because it holds that session's source options. Without
  // a sample grid there is no mapper, and each Fill call checks for this.
  Mapper = SourceDataGrid ? std::make_unique<TSourceDataGridMapper>(SourceDataGrid, source) : nullptr;
}

void TTableWizardViewConfiguration::InitUI(TConvertUIPackage* package) {
  TTransveyTableLoadSessionViewConfiguration::InitUI(package);
  // The column order follows TMapController's colInclude to colNullIf.
  MapController->grdFields->setHorizontalHeaderLabels(
      {"Include", "File Column", "Table Field", "Date/Number Format", "NULLIF"});
  // The windows keep the NULLIF texts out of sight; the wizard's map is where they are edited.
  MapController->grdFields->setColumnHidden(TMapController::colNullIf, false);
  // The wizard's page is narrower than the window: every column in sight at once.
  QTableWidget* grid = MapController->grdFields;
  // The four widths add up to 410, and because TSetTableDlg stretches the last section, the now
  // visible NULLIF column takes the rest.
  grid->setColumnWidth(TMapController::colInclude, 60);
  grid->setColumnWidth(TMapController::colSource, 110);
  grid->setColumnWidth(TMapController::colDest, 120);
  grid->setColumnWidth(TMapController::colDateFormat, 120);
  // Filling after the base InitUI shows the samples of a session that was already set.
  if (Mapper) Mapper->Fill();
}

// --- the wizard

TLoadWizard::TLoadWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB, TConvertObjectFactory* sourceConvert,
                         TConvertObjectFactory* destConvert)
    : SourceDB(sourceDB), DestDB(destDB), SourceConvert(sourceConvert), DestConvert(destConvert) {}

// The push order fixes the page indices: 0 source, 1 destination, 2 preview, 3 output. Dialog(i),
// the casts below, PageControllers and StepNames all depend on it.
std::vector<std::unique_ptr<TWizardDlg>> TLoadWizard::CreateDialogs() {
  std::vector<std::unique_ptr<TWizardDlg>> dialogs;
  dialogs.push_back(CreateSourceDialog());
  dialogs.push_back(std::make_unique<TSetTableDlg>());
  dialogs.push_back(std::make_unique<TPreviewDlg>());
  dialogs.push_back(CreateOutputDialog());
  return dialogs;
}

std::unique_ptr<TConvertSession> TLoadWizard::CreateSession() {
  return std::make_unique<TTransveyTableLoadSession>(SourceDB, DestDB, SourceConvert, DestConvert);
}

std::unique_ptr<TConvertSessionExecuteController> TLoadWizard::CreateExecuteController() {
  return std::make_unique<TTableLoadExecuteController>();
}

void TLoadWizard::SetSessionManager(TSessionManager* manager) { ViewConfiguration()->SetSessionManager(manager); }

void TLoadWizard::SetLogSink(TLogSink* sink) {
  ViewConfiguration()->SetLogSink(sink);
  ExecuteController()->SetLogSink(sink);
}

// Each cast holds only because of the order in CreateDialogs.
TSetTableDlg* TLoadWizard::SetTableDialog() const { return static_cast<TSetTableDlg*>(Dialog(1)); }
TPreviewDlg* TLoadWizard::PreviewDialog() const { return static_cast<TPreviewDlg*>(Dialog(2)); }
TOutputDlg* TLoadWizard::OutputDialog() const { return static_cast<TOutputDlg*>(Dialog(3)); }

TTableWizardViewConfiguration* TLoadWizard::TableConfiguration() const {
  return static_cast<TTableWizardViewConfiguration*>(ViewConfiguration());
}

// Page 3 and any other index return no controllers.
std::vector<TDataConvertController*> TLoadWizard::PageControllers(int page) {
  TTableWizardViewConfiguration* config = TableConfiguration();
  switch (page) {
    case 0:
      return {config->SourceController};
    case 1:
      return {config->DestController, config->MapController};
    case 2:
      // The row-selection controller belongs to the source controller, but its controls are on the
      // preview page, so that page collects it.
      return {config->TableSource()->RowsSelectController, config->PreviewController, config->MiscController};
    default:
      return {};
  }
}

TOpenDBTableDlg* TTransveyTableWizard::SourceDialog() const { return static_cast<TOpenDBTableDlg*>(Dialog(0)); }

std::unique_ptr<TWizardDlg> TTransveyTableWizard::CreateSourceDialog() { return std::make_unique<TOpenDBTableDlg>(); }

std::unique_ptr<TOutputDlg> TTransveyTableWizard::CreateOutputDialog() { return std::make_unique<TOutputDlg>(); }

std::unique_ptr<TConvertUIPackage> TTransveyTableWizard::CreateUIPackage() {
  return std::make_unique<TTransveyTableUIPackage>();
}

// Binds each UI package to the page holding its controls. The source package is split across two
// pages: schema and table on page 0, rows to import on page 2.
void TTransveyTableWizard::InitPackage(TConvertUIPackage& package) {
  auto& table = static_cast<TTransveyTableUIPackage&>(package);
  auto& source = static_cast<TTableSourceUIPackage&>(*table.SourceUIPackage);
  source.SourceSchemaUIPackage->InitByForm(Dialog(0));
  source.SourceTableUIPackage->InitByForm(Dialog(0));
  // Stored on the package so that CreateViewConfiguration can hand it to the configuration.
  table.SourceDataGrid = SourceDialog()->DataGrid;
  table.DestUIPackage->InitByForm(Dialog(1));
  table.MapUIPackage->InitByForm(Dialog(1));
  table.PreviewUIPackage->InitByForm(Dialog(2));
  source.ConvertRowsSelectUIPackage->InitByForm(Dialog(2));
  table.MiscUIPackage->InitByForm(Dialog(2));
  table.ConvertExecuteUIPackage->InitByForm(Dialog(3));
}

std::unique_ptr<TConvertSessionViewConfiguration> TTransveyTableWizard::CreateViewConfiguration() {
  auto& table = static_cast<TTransveyTableUIPackage&>(*UIPackage);
  // qobject_cast yields null when the stored widget is not a QTableWidget; SetSession then makes
  // no mapper.
  return std::make_unique<TTableWizardViewConfiguration>(Dialog(0), Dialog(1),
                                                         qobject_cast<QTableWidget*>(table.SourceDataGrid));
}

// One name per page, in the order of CreateDialogs.
std::vector<std::string> TTransveyTableWizard::StepNames() const {
  return {"Open Source", "Dest Table", "Preview", "Import"};
}

void RunTableWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB, TConvertObjectFactory* sourceConvert,
                    TConvertObjectFactory* destConvert, TSessionManager* sessionManager, TLogSink* logSink,
                    QWidget* parent) {
  // Any exception from building or setting up the wizard is shown as a message and not passed to
  // the caller.
  try {
    TTransveyTableWizard wizard(sourceDB, destDB, sourceConvert, destConvert);
    wizard.Build();
    wizard.SetSessionManager(sessionManager);
    wizard.SetLogSink(logSink);
    // Over the main window; the wizard, not the parent, still owns them.
    for (int i = 0; i < wizard.DialogCount(); ++i) wizard.Dialog(i)->setParent(parent, wizard.Dialog(i)->windowFlags());
    wizard.Show();
  } catch (const std::exception& e) {
    UiShowMessage(ExceptionMessage(e));
  }
}
