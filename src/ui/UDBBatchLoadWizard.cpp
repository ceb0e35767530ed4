/*
 * Lays out the four dialogs of the all-tables import wizard and ties them to the batch-load
 * session and its controllers. Each page builder gives its widgets fixed object names, and
 * InitPackage hands each dialog to the UI package that reads it, so these names must stay as they
 * are. PageControllers tells which controllers serve each page, in the same pg order the dialogs
 * are created in. The execute controller reaches the table map through the view configuration only
 * when its NonEmptyTables hook runs. CreateBatchWizard builds the wizard before it touches any
 * controller.
 */
#include "ui/UDBBatchLoadWizard.h"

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
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <climits>

#include "session/UTransveySession.h"
#include "ui/UDBBatchLoadForm.h"
#include "ui/UFileNameEdit.h"
#include "ui/UWindowUIPackages.h"

namespace {

// Gives the widget its Qt object name and returns the same pointer with its own type kept, so
// creating, naming and placing fit in one expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Makes a label tied to control through setBuddy; the label gets an object name only when name is
// given.
QLabel* Buddy(const char* text, QWidget* control, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setBuddy(control);
  if (name) label->setObjectName(name);
  return label;
}

// A read-only table grid named grdTables, used by both schema pages. Each page is its own dialog,
// so the repeated name does not clash within a dialog. The loop finds the button Qt puts in the
// grid's top-left corner, which selects all cells, and gives it an accessible name.
QTableWidget* TablesGrid(const char* accessibleName) {
  auto* grid = Named(new QTableWidget, "grdTables");
  grid->setAccessibleName(accessibleName);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->horizontalHeader()->setStretchLastSection(true);
  for (auto* corner : grid->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  return grid;
}

// The source page: schema, views toggle, the schema's tables, and how many rows to import and
// skip. The spin boxes get 0 to INT_MAX because a QSpinBox otherwise stops at 99, which would
// clamp a skip of 1000 rows to 99.
std::unique_ptr<TWizardDlg> SourcePage() {
  auto dialog = std::make_unique<TWizardDlg>();
  dialog->setObjectName("dlgSelectSourceDBSchema");
  dialog->setWindowTitle("Select Source DB Schema");
  auto* form = new QFormLayout;
  auto* cbbSourceSchema = Named(new QComboBox, "cbbSourceSchema");
  form->addRow(Buddy("Schema", cbbSourceSchema, "lblSourceSchema"), cbbSourceSchema);
  form->addRow(Named(new QCheckBox("Show Views"), "chkShowViews"));
  auto* grid = TablesGrid("Source Tables");
  form->addRow(grid);
  // The package looks the row choice up by this name.
  auto* rows = Named(new QComboBox, "cbbConvertRows");
  rows->addItems({"All", "Part"});
  form->addRow(Buddy("Import Rows ", rows), rows);
  auto* count = Named(new QSpinBox, "edtConvertRows");
  count->setRange(0, INT_MAX);
  count->setAccessibleName("Rows to import");
  form->addRow(count);
  auto* skip = Named(new QSpinBox, "edtSkipRows");
  skip->setRange(0, INT_MAX);
  form->addRow(Buddy("Skip Rows", skip, "lblSkipRows"), skip);
  dialog->Body->addLayout(form);
  return dialog;
}

// The destination page: schema, load type, errors allowed and the schema's tables. The two radio
// buttons share the group box as parent, so Qt makes them exclusive, and Replace starts checked.
std::unique_ptr<TWizardDlg> DestPage() {
  auto dialog = std::make_unique<TWizardDlg>();
  dialog->setObjectName("dlgSelectDestDBSchema");
  dialog->setWindowTitle("Select Dest DB Schema");
  auto* form = new QFormLayout;
  auto* cbbDestSchema = Named(new QComboBox, "cbbDestSchema");
  form->addRow(Buddy("Schema", cbbDestSchema, "lblDestSchema"), cbbDestSchema);
  auto* types = Named(new QGroupBox("Import Type"), "rgConvertType");
  auto* typeLayout = new QHBoxLayout(types);
  auto* replace = new QRadioButton("Replace");
  replace->setChecked(true);
  typeLayout->addWidget(replace);
  typeLayout->addWidget(new QRadioButton("Append"));
  form->addRow(types);
  auto* errors = Named(new QSpinBox, "edtErrorsToAllow");
  errors->setRange(0, INT_MAX);
  errors->setValue(50);
  form->addRow(Buddy("Errors To Allow", errors), errors);
  auto* logFile = Named(new TFileNameEdit, "edtLogFile");
  auto* logLabel = Buddy("Log File   ", logFile);
  form->addRow(logLabel, logFile);
  // The log-file field and its label are built and named but hidden on this page.
  logLabel->hide();
  logFile->hide();
  form->addRow(TablesGrid("Destination Tables"));
  dialog->Body->addLayout(form);
  return dialog;
}

// The tables page. Its grid is built here rather than by TablesGrid, so it keeps Qt's default edit
// triggers; Select All and Select None sit under it.
std::unique_ptr<TWizardDlg> TablesPage() {
  auto dialog = std::make_unique<TWizardDlg>();
  dialog->setObjectName("dlgSelectDBTables");
  dialog->setWindowTitle("Select Tables");
  auto* grid = Named(new QTableWidget, "grdTables");
  grid->setAccessibleName("Tables");
  grid->horizontalHeader()->setStretchLastSection(true);
  for (auto* corner : grid->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  dialog->Body->addWidget(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Named(new QPushButton("Select All"), "btnSelectAll"));
  buttons->addWidget(Named(new QPushButton("Select None"), "btnSelectNone"));
  buttons->addStretch();
  dialog->Body->addLayout(buttons);
  // Pressing this page's Next button is what moves the wizard onto the run page, so it reads
  // Import.
  dialog->btnNext->setText("Import");
  dialog->resize(720, 480);
  return dialog;
}

// The run page, a TConvertDlg handed back through its TWizardDlg base. It stacks two sets of
// notice label, progress bar, percent and message: the pbConvert set and the pbBatch set that
// InitPackage binds to the progress outputer.
std::unique_ptr<TWizardDlg> OutputPage() {
  auto dialog = std::make_unique<TConvertDlg>();
  dialog->setObjectName("dlgOutputAll");
  dialog->setWindowTitle("Convert Data");
  auto* pages = Named(new QTabWidget, "pgcConvert");
  auto* page = Named(new QWidget, "tsConvert");
  auto* layout = new QVBoxLayout(page);
  // Widgets are added in list order, which is their order from top to bottom on the page.
  for (auto [widget, name] : std::initializer_list<std::pair<QWidget*, const char*>>{{new QLabel, "lblNotify"},
                                                                                     {new QProgressBar, "pbConvert"},
                                                                                     {new QLabel, "lblPercent"},
                                                                                     {new QLabel, "lblMessage"},
                                                                                     {new QLabel, "lblBatchNotify"},
                                                                                     {new QProgressBar, "pbBatch"},
                                                                                     {new QLabel, "lblBatchPercent"},
                                                                                     {new QLabel, "lblBatchMessage"}})
    layout->addWidget(Named(widget, name));
  auto* memo = Named(new QPlainTextEdit, "memOutput");
  memo->setReadOnly(true);
  layout->addWidget(Buddy("Output", memo));
  layout->addWidget(memo);
  pages->addTab(page, "Import");
  dialog->Body->addWidget(pages);
  // The run starts from the page before; the run package still wants its button.
  auto* convert = Named(new QPushButton("Import", dialog.get()), "btnConvert");
  convert->hide();
  return dialog;
}

}  // namespace

// Keeps the four factories only to pass them to the session in CreateSession.
TTransveyBatchWizard::TTransveyBatchWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                           TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert)
    : SourceDB(sourceDB), DestDB(destDB), SourceConvert(sourceConvert), DestConvert(destConvert) {}

// The cast holds because CreateViewConfiguration always makes this type.
TTransveyBatchLoadSessionViewConfiguration* TTransveyBatchWizard::BatchConfiguration() const {
  return static_cast<TTransveyBatchLoadSessionViewConfiguration*>(ViewConfiguration());
}

// Pages are created in the order of the pg enum (pgSource 0 to pgImport 3) and of StepNames;
// InitPackage and PageControllers name pages by that enum, so a change of order here must be made
// there too.
std::vector<std::unique_ptr<TWizardDlg>> TTransveyBatchWizard::CreateDialogs() {
  std::vector<std::unique_ptr<TWizardDlg>> dialogs;
  dialogs.push_back(SourcePage());
  dialogs.push_back(DestPage());
  dialogs.push_back(TablesPage());
  dialogs.push_back(OutputPage());
  return dialogs;
}

std::unique_ptr<TConvertUIPackage> TTransveyBatchWizard::CreateUIPackage() {
  return std::make_unique<TTransveyBatchUIPackage>();
}

// Binds each UI package to the dialog holding its widgets; the destination and misc packages both
// read the destination page.
void TTransveyBatchWizard::InitPackage(TConvertUIPackage& package) {
  auto& batch = static_cast<TTransveyBatchUIPackage&>(package);
  batch.SourceUIPackage->InitByForm(Dialog(pgSource));
  batch.DestUIPackage->InitByForm(Dialog(pgDest));
  batch.MiscUIPackage->InitByForm(Dialog(pgDest));
  batch.TableMapUIPackage->InitByForm(Dialog(pgTables));
  auto& execute = static_cast<TBatchLoadExecuteUIPackage&>(*batch.ConvertExecuteUIPackage);
  // The tables grid is on another dialog: the run reports to the second progress bar.
  execute.TConvertExecuteUIPackage::InitByForm(Dialog(pgImport));
  // The qualified call above binds only the base run widgets and skips any override; the grid
  // outputer is then left with a null grid.
  execute.GridBatchOutputUIPackage->grdTables = nullptr;
  // The progress outputer reads the pbBatch set that OutputPage built.
  execute.ProgressBatchOutputUIPackage->InitByForm(Dialog(pgImport));
}

std::unique_ptr<TConvertSession> TTransveyBatchWizard::CreateSession() {
  return std::make_unique<TTransveyBatchLoadSession>(SourceDB, DestDB, SourceConvert, DestConvert);
}

std::unique_ptr<TConvertSessionViewConfiguration> TTransveyBatchWizard::CreateViewConfiguration() {
  return std::make_unique<TTransveyBatchLoadSessionViewConfiguration>();
}

// NonEmptyTables looks the table map up each time it is called, not now, so the configuration only
// has to exist when the run asks. The lambda holds this, so the wizard must outlive the
// controller.
std::unique_ptr<TConvertSessionExecuteController> TTransveyBatchWizard::CreateExecuteController() {
  auto controller = std::make_unique<TBatchLoadSessionExecuteController>();
  controller->NonEmptyTables = [this] { return BatchConfiguration()->TableMapController->TablesReplaceWouldEmpty(); };
  return controller;
}

// The controllers each page validates and fills; the run page, and any other value, gets none. The
// misc controller pairs with the misc package bound to the destination page.
std::vector<TDataConvertController*> TTransveyBatchWizard::PageControllers(int page) {
  auto* config = BatchConfiguration();
  switch (page) {
    case pgSource:
      return {config->SourceController};
    case pgDest:
      return {config->DestController, config->MiscController};
    case pgTables:
      return {config->TableMapController};
    default:
      return {};
  }
}

std::unique_ptr<TTransveyBatchWizard> CreateBatchWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                                        TConvertObjectFactory* sourceConvert,
                                                        TConvertObjectFactory* destConvert,
                                                        TSessionManager* sessionManager, TLogSink* logSink) {
  auto wizard = std::make_unique<TTransveyBatchWizard>(sourceDB, destDB, sourceConvert, destConvert);
  // Build runs before anything reads the configuration or its controllers below.
  wizard->Build();
  QTableWidget* grid = wizard->BatchConfiguration()->TableMapController->grdTables;
  // The wizard's run has no grid bound to its grid outputer (InitPackage), so the Result and Rows
  // columns are hidden.
  grid->setColumnHidden(TTransveyTableMapController::colResult, true);
  grid->setColumnHidden(TTransveyTableMapController::colRows, true);
  // Both the view configuration and the execute controller get the log sink; only the
  // configuration gets the session manager.
  wizard->ViewConfiguration()->SetSessionManager(sessionManager);
  wizard->ViewConfiguration()->SetLogSink(logSink);
  wizard->ExecuteController()->SetLogSink(logSink);
  return wizard;
}
