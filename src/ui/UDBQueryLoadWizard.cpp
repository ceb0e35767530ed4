/*
 * Builds and runs the four-step query import wizard: a query page with Show Data and a sample
 * grid, a destination table and column map page, a preview and run options page, and an output
 * page. CreateDialogs fixes the page order, and InitPackage, CreateViewConfiguration and
 * PageControllers all reach controls by that order, so indices 0 to 3 must stay in step across
 * them. Object names set on the widgets are how controls are found again, as
 * CreateViewConfiguration does with DataGrid. CreateQueryWizard builds the wizard and adjusts the
 * column map grid; RunQueryWizard shows the first dialog and blocks until any dialog finishes.
 */
#include "ui/UDBQueryLoadWizard.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

#include "session/UTransveySession.h"
#include "ui/UDBQueryLoadForm.h"
#include "ui/UFileNameEdit.h"
#include "ui/UWindowUIPackages.h"

namespace {

// Sets the object name and hands back the same pointer, so a widget can be created and named
// inside one expression.
template <class T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// A label tied to its control as buddy; the object name is set only when one is passed, so most
// labels stay unnamed.
QLabel* Buddy(const char* text, QWidget* control, const char* name = nullptr) {
  auto* label = new QLabel(text);
  label->setBuddy(control);
  if (name) label->setObjectName(name);
  return label;
}

// The one text serves as caption, tooltip and accessible name.
QToolButton* SpeedButton(const char* name, const char* text) {
  auto* button = Named(new QToolButton, name);
  button->setText(text);
  button->setToolTip(text);
  button->setAccessibleName(text);
  return button;
}

// A read-only grid; the corner select-all button, found among the grid's child buttons, gets an
// accessible name of its own.
QTableWidget* Grid(const char* name, const char* accessibleName) {
  auto* grid = Named(new QTableWidget, name);
  grid->setAccessibleName(accessibleName);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (auto* corner : grid->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  return grid;
}

// Page 0: the query editor with its word-wrap toggle, the Show Data button under the name
// btnGetFields, and the sample grid DataGrid that CreateViewConfiguration fetches by that name.
std::unique_ptr<TWizardDlg> OpenQueryDialog() {
  auto dialog = std::make_unique<TWizardDlg>();
  dialog->setObjectName("dlgOpenDBQuery");
  dialog->setWindowTitle("Open a DB query");
  auto* edtSql = Named(new QPlainTextEdit, "edtSql");
  DecorateSqlEditor(edtSql);
  auto* bar = new QHBoxLayout;
  bar->addWidget(Buddy("Query", edtSql));
  bar->addStretch();
  auto* tools = new QToolBar;
  auto* tbWrap = SpeedButton("tbWrap", "Word Wrap");
  tbWrap->setCheckable(true);
  // The editor is the connection's context object, so the toggle stops reaching it once the editor
  // is destroyed.
  QObject::connect(tbWrap, &QToolButton::toggled, edtSql, [edtSql](bool on) { SetSqlWordWrap(edtSql, on); });
  tools->addWidget(tbWrap);
  bar->addWidget(tools);
  dialog->Body->addLayout(bar);
  // Editor and grid both get stretch 1, so they share the dialog's spare height evenly.
  dialog->Body->addWidget(edtSql, 1);
  auto* showRow = new QHBoxLayout;
  showRow->addWidget(Named(new QPushButton("Show Data"), "btnGetFields"));
  showRow->addStretch();
  dialog->Body->addLayout(showRow);
  dialog->Body->addWidget(Grid("DataGrid", "Data"), 1);
  return dialog;
}

// Page 1: schema and table choice with new and refresh buttons, load type, update key, and the
// column map grid with Select All and Select None.
std::unique_ptr<TWizardDlg> SetTableDialog() {
  auto dialog = std::make_unique<TWizardDlg>();
  dialog->setObjectName("dlgSetTable");
  dialog->setWindowTitle("Select Table");
  auto* form = new QFormLayout;
  auto* cbbDestSchema = Named(new QComboBox, "cbbDestSchema");
  form->addRow(Buddy("Schema", cbbDestSchema, "lblDestSchema"), cbbDestSchema);
  auto* cbbDestTable = Named(new QComboBox, "cbbDestTable");
  cbbDestTable->setMaxVisibleItems(16);
  auto* tableRow = new QHBoxLayout;
  tableRow->addWidget(cbbDestTable, 1);
  tableRow->addWidget(SpeedButton("btnNewTable", "Create New Table"));
  tableRow->addWidget(SpeedButton("btnRefreshTables", "Refresh Tables"));
  form->addRow(Buddy("Table", cbbDestTable), tableRow);
  auto* cbbLoadType = Named(new QComboBox, "cbbLoadType");
  // The three load types are added in this order, so their indices are 0, 1 and 2.
  cbbLoadType->addItems({"Append", "Replace", "Update"});
  form->addRow(Buddy("Load Type ", cbbLoadType), cbbLoadType);
  auto* cbbUpdateKey = Named(new QComboBox, "cbbUpdateKey");
  form->addRow(Buddy("Update Key", cbbUpdateKey, "lblUpdateKey"), cbbUpdateKey);
  dialog->Body->addLayout(form);
  auto* grdFields = Named(new QTableWidget, "grdFields");
  grdFields->setAccessibleName("Columns Map");
  grdFields->horizontalHeader()->setStretchLastSection(true);
  for (auto* corner : grdFields->findChildren<QAbstractButton*>()) corner->setAccessibleName("Select All Cells");
  dialog->Body->addWidget(new QLabel("Columns Map"));
  dialog->Body->addWidget(grdFields, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Named(new QPushButton("Select All"), "btnSelectAll"));
  buttons->addWidget(Named(new QPushButton("Select None"), "btnSelectNone"));
  buttons->addStretch();
  dialog->Body->addLayout(buttons);
  return dialog;
}

// Page 2: the preview grid, then the run options: all rows or a part with its count, rows to skip,
// errors to allow and a log file.
std::unique_ptr<TWizardDlg> PreviewDialog() {
  auto dialog = std::make_unique<TWizardDlg>();
  dialog->setObjectName("dlgPreview");
  dialog->setWindowTitle("Preview");
  dialog->Body->addWidget(Grid("grdPreview", "Result Preview"), 1);
  auto* form = new QFormLayout;
  auto* cbbConvertRows = Named(new QComboBox, "cbbConvertRows");
  cbbConvertRows->addItems({"All", "Part"});
  form->addRow(Buddy("Load Rows ", cbbConvertRows), cbbConvertRows);
  auto* edtConvertRows = Named(new QSpinBox, "edtConvertRows");
  // Without this range a QSpinBox stops at 99; here counts reach INT_MAX and never go below 0.
  edtConvertRows->setRange(0, INT_MAX);
  edtConvertRows->setAccessibleName("Rows to load");
  form->addRow(edtConvertRows);
  auto* edtSkipRows = Named(new QSpinBox, "edtSkipRows");
  edtSkipRows->setRange(0, INT_MAX);
  form->addRow(Buddy("Skip Rows", edtSkipRows, "lblSkipRows"), edtSkipRows);
  auto* edtErrorsToAllow = Named(new QSpinBox, "edtErrorsToAllow");
  edtErrorsToAllow->setRange(0, INT_MAX);
  // Errors to allow starts at 50 before any session fills the page.
  edtErrorsToAllow->setValue(50);
  form->addRow(Buddy("Errors to allow", edtErrorsToAllow), edtErrorsToAllow);
  auto* edtLogFile = Named(new TFileNameEdit, "edtLogFile");
  form->addRow(Buddy("Log File", edtLogFile), edtLogFile);
  dialog->Body->addLayout(form);
  // The run starts on leaving this page, so its Next button reads Import.
  dialog->btnNext->setText("Import");
  return dialog;
}

// Page 3 is a TConvertDlg, returned through the TWizardDlg pointer like the other pages.
std::unique_ptr<TWizardDlg> OutputDialog() {
  auto dialog = std::make_unique<TConvertDlg>();
  dialog->setObjectName("dlgOutput");
  dialog->setWindowTitle("Import Data");
  // The run package wants a page control; the dialog shows its one page only.
  auto* pgcConvert = Named(new QTabWidget, "pgcConvert");
  pgcConvert->setTabBarAutoHide(true);
  auto* tsConvert = Named(new QWidget, "tsConvert");
  auto* layout = new QVBoxLayout(tsConvert);
  layout->addWidget(Named(new QLabel, "lblNotify"));
  layout->addWidget(Named(new QProgressBar, "pbConvert"));
  layout->addWidget(Named(new QLabel, "lblPercent"));
  layout->addWidget(Named(new QLabel, "lblMessage"));
  auto* memOutput = Named(new QPlainTextEdit, "memOutput");
  memOutput->setReadOnly(true);
  layout->addWidget(Buddy("Output", memOutput));
  layout->addWidget(memOutput, 1);
  pgcConvert->addTab(tsConvert, "Import");
  dialog->Body->addWidget(pgcConvert, 1);
  // The run starts from the page before; the run package still wants these buttons.
  for (const char* name : {"btnConvert", "btnSaveSql"}) {
    // Each button is parented to the dialog but kept out of any layout and hidden, with its name
    // doubling as its text.
    auto* button = Named(new QPushButton(name, dialog.get()), name);
    button->hide();
  }
  return dialog;
}

}  // namespace

// Only stores the factories, session manager and log sink for the Create methods to hand on.
TTransveyQueryWizard::TTransveyQueryWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                           TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                           TSessionManager* sessionManager, TLogSink* logSink)
    : SourceDB(sourceDB),
      DestDB(destDB),
      SourceConvert(sourceConvert),
      DestConvert(destConvert),
      SessionManager(sessionManager),
      LogSink(logSink) {}

TTransveyQueryLoadSessionViewConfiguration* TTransveyQueryWizard::QueryConfiguration() const {
  return static_cast<TTransveyQueryLoadSessionViewConfiguration*>(ViewConfiguration());
}

// The push order fixes the page indices used everywhere else; every page is application modal and
// sized 760 by 560.
std::vector<std::unique_ptr<TWizardDlg>> TTransveyQueryWizard::CreateDialogs() {
  std::vector<std::unique_ptr<TWizardDlg>> dialogs;
  dialogs.push_back(OpenQueryDialog());
  dialogs.push_back(SetTableDialog());
  dialogs.push_back(PreviewDialog());
  dialogs.push_back(OutputDialog());
  for (auto& dialog : dialogs) {
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->resize(760, 560);
  }
  return dialogs;
}

std::unique_ptr<TConvertUIPackage> TTransveyQueryWizard::CreateUIPackage() {
  return std::make_unique<TTransveyQueryUIPackage>();
}

// Query text and query operations bind to page 0; rows selection, preview and misc options to page
// 2; destination and map to page 1; the run to page 3. The static casts rely on the package being
// the kind CreateUIPackage makes.
void TTransveyQueryWizard::InitPackage(TConvertUIPackage& package) {
  auto& load = static_cast<TLoadUIPackage&>(package);
  auto& source = static_cast<TLoadQuerySourceUIPackage&>(*package.SourceUIPackage);
  source.SourceQueryUIPackage->InitByForm(Dialog(0));
  source.LoadQueryOperateUIPackage->InitByForm(Dialog(0));
  source.ConvertRowsSelectUIPackage->InitByForm(Dialog(2));
  package.DestUIPackage->InitByForm(Dialog(1));
  load.MapUIPackage->InitByForm(Dialog(1));
  load.PreviewUIPackage->InitByForm(Dialog(2));
  package.MiscUIPackage->InitByForm(Dialog(2));
  package.ConvertExecuteUIPackage->InitByForm(Dialog(3));
}

std::unique_ptr<TConvertSession> TTransveyQueryWizard::CreateSession() {
  return std::make_unique<TTransveyQueryLoadSession>(SourceDB, DestDB, SourceConvert, DestConvert);
}

std::unique_ptr<TConvertSessionViewConfiguration> TTransveyQueryWizard::CreateViewConfiguration() {
  // Page 1 is where the destination controls are looked up; the page 0 grid becomes the grid
  // refilled when the source changes.
  auto configuration = std::make_unique<TTransveyQueryLoadSessionViewConfiguration>(Dialog(1));
  configuration->SourceDataGrid = Dialog(0)->findChild<QTableWidget*>("DataGrid");
  configuration->SetSessionManager(SessionManager);
  return configuration;
}

std::unique_ptr<TConvertSessionExecuteController> TTransveyQueryWizard::CreateExecuteController() {
  auto controller = std::make_unique<TTableLoadExecuteController>();
  // The run controller writes to the log sink passed in at construction.
  controller->SetLogSink(LogSink);
  return controller;
}

// Four names, one per page, in page order.
std::vector<std::string> TTransveyQueryWizard::StepNames() const {
  return {"Open Source", "Dest Table", "Preview", "Import"};
}

// Page 0 has the source controller, page 1 the destination and map controllers; pages 2 and 3, and
// any other index, have none.
std::vector<TDataConvertController*> TTransveyQueryWizard::PageControllers(int page) {
  auto* configuration = QueryConfiguration();
  switch (page) {
    case 0:
      return {configuration->SourceController};
    case 1:
      return {configuration->DestController, configuration->MapController};
    default:
      return {};
  }
}

std::unique_ptr<TTransveyQueryWizard> CreateQueryWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                                        TConvertObjectFactory* sourceConvert,
                                                        TConvertObjectFactory* destConvert,
                                                        TSessionManager* sessionManager, TLogSink* logSink) {
  auto wizard =
      std::make_unique<TTransveyQueryWizard>(sourceDB, destDB, sourceConvert, destConvert, sessionManager, logSink);
  // The map grid below is reached through the configuration, so this runs after Build.
  wizard->Build();
  // The wizard's own captions of the field grid, and the NULLIF texts are edited here.
  auto* grdFields = wizard->QueryConfiguration()->MapController->grdFields;
  // Five captions, one per map column in order, ending with NULLIF.
  grdFields->setHorizontalHeaderLabels({"Include", "File Column", "Table Field", "Date/Number Format", "NULLIF"});
  // Shows the NULLIF column, located by the map controller's column index, so its texts can be
  // edited in this grid.
  grdFields->setColumnHidden(TMapController::colNullIf, false);
  return wizard;
}

void RunQueryWizard(TTransveyQueryWizard& wizard) {
  // Next hides the dialog it leaves, which would end a modal loop of the first dialog:
  // the wizard lasts until one of its dialogs is closed, which closes them all.
  QEventLoop loop;
  // Any dialog finishing ends the loop, whichever page the user is on.
  for (int i = 0; i < wizard.DialogCount(); ++i)
    QObject::connect(wizard.Dialog(i), &QDialog::finished, &loop, &QEventLoop::quit);
  // show returns at once; exec then blocks here until a finished signal quits the loop.
  wizard.Dialog(0)->show();
  loop.exec();
}
