/*
 * Builds the main window: menus, a toolbar and a tab strip that hosts each import, query or SQL
 * window as a page, plus a start-task dialog, a tab-rename dialog and a small facade over each
 * database's object factory. Most actions run their handler through Guarded, so an exception
 * becomes an error report instead of escaping the event loop. Logging on goes through the two-tab
 * logon dialog or a replacement callback, and SetLoggedOn enables the work actions only while both
 * databases are connected. Child windows come from the CreateChildWindow callback. Closing,
 * logging off and quitting are refused while any page reports it is running, and each page is
 * asked through CloseQuery before it is removed.
 */
#include "ui/UMainForm.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCommandLinkButton>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "base/UExceptions.h"
#include "base/UPaths.h"
#include "base/USettingsStore.h"
#include "base/UStrings.h"
#include "dac/UDataAccess.h"
#include "db2/UDB2DBLogon.h"
#include "dialect/UDBObjectFactory.h"
#include "session/UBatchOptions.h"
#include "sqlite/USqliteDBLogon.h"
#include "ui/UBatchFileDlg.h"
#include "ui/UChildWindow.h"
#include "ui/UHelp.h"
#include "ui/ULogonForms.h"
#include "ui/USqlForm.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

const char* const SupportAddress = "support@quillmark.example";
const char* const HomePage = "https://quillmark.example/ferrovan";
const char* const ProductKey = "Software\\Quillmark\\Ferrovan";

// Sql windows share the caption "Query"; OpenChild maps that back to "Sql Query" for its
// not-available message. The final return only covers a value outside the enumerators.
QString KindCaption(TChildKind kind) {
  switch (kind) {
    case TChildKind::Table:
      return "Import From Table";
    case TChildKind::Query:
      return "Import From Query";
    case TChildKind::Batch:
      return "Import All Tables";
    case TChildKind::Sql:
      return "Query";
  }
  return {};
}
}  // namespace

bool TDBFacade::IsConnected() const { return Factory->Connection()->Connected(); }

// Success is judged by re-reading the connection state rather than by Logoff itself, so a
// connection left open returns false.
bool TDBFacade::Logoff() {
  Factory->Logon()->Logoff();
  return !IsConnected();
}

std::string TDBFacade::GetDescription() const {
  // The option type created by the factory's logon decides the text. SQLite gives its database,
  // DB2 gives user@server, e.g. "admin@SAMPLE", and any other type gives an empty string.
  auto option = Factory->Logon()->CreateLogonOption();
  option->LoadFromConnection(*Factory->Connection());
  if (auto* sqlite = dynamic_cast<TSqliteDBLogonOption*>(option.get())) return sqlite->Database;
  if (auto* db2 = dynamic_cast<TDB2DBLogonOption*>(option.get())) return db2->Username + "@" + db2->Server;
  return "";
}

// ---------------------------------------------------------------------------

TTabRenameDlg::TTabRenameDlg(const QString& current, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Rename Tab Name");
  lblCurrentName = new QLabel(current, this);
  lblCurrentName->setObjectName("lblCurrentName");
  // The field starts with the current name; ShowTabMenu reads it after Ok, and RenamePage ignores
  // a blank result.
  edtNewName = new QLineEdit(current, this);
  edtNewName->setObjectName("edtNewName");
  auto* currentLabel = new QLabel("Current Tab name: ", this);
  currentLabel->setBuddy(lblCurrentName);
  auto* newLabel = new QLabel("New Tab name: ", this);
  newLabel->setBuddy(edtNewName);
  edtNewName->setAccessibleName("New Tab name: ");
  auto* form = new QFormLayout;
  form->addRow(currentLabel, lblCurrentName);
  form->addRow(newLabel, edtNewName);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

// ---------------------------------------------------------------------------

TStartTaskDlg::TStartTaskDlg(TMainForm* main, TSettingsStore* settings) : QDialog(main) {
  setWindowTitle("Start a task - Ferrovan");
  auto* layout = new QVBoxLayout(this);
  auto section = [&](const char* title) {
    auto* box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(box);
    layout->addWidget(box);
    return grid;
  };
  // Each link runs its action while the dialog is still open, then accepts, which closes the
  // dialog.
  auto link = [this](QGridLayout* grid, int row, const char* text, const std::function<void()>& run) {
    auto* button = new QCommandLinkButton(text, this);
    grid->addWidget(button, row, 0);
    connect(button, &QCommandLinkButton::clicked, this, [this, run] {
      run();
      accept();
    });
  };
  QGridLayout* direct = section("Direct Import");
  link(direct, 0, "Form - Import From Table", [main] { main->actExportTable->trigger(); });
  link(direct, 1, "Form - Import From Query", [main] { main->actExportQuery->trigger(); });
  link(direct, 2, "Form - Import All Tables", [main] { main->actExportAllTable->trigger(); });

  QGridLayout* saved = section("Open Saved Session");
  struct Recent {
    const char* text;
    const char* button;
    const char* key;
    QAction* action;
    TChildKind kind;
  };
  // Each entry ties a link text, the object name of its recent-files arrow, the settings key
  // holding that list, the open-session action and the kind used to open a listed file.
  const Recent recents[] = {
      {"Session - Import From Table", "btnTableSessions", "Software\\Quillmark\\Ferrovan\\TableSessions",
       main->actOpenTableSession, TChildKind::Table},
      {"Session - Import From Query", "btnQuerySessions", "Software\\Quillmark\\Ferrovan\\QuerySessions",
       main->actOpenQuerySession, TChildKind::Query},
      {"Session - Import All Tables", "btnAllSessions", "Software\\Quillmark\\Ferrovan\\AllSessions",
       main->actOpenAllTableSession, TChildKind::Batch},
  };
  int row = 0;
  for (const Recent& r : recents) {
    QAction* action = r.action;
    // The action pointer is copied into the lambda because r is gone once the loop ends.
    link(saved, row, r.text, [action] { action->trigger(); });
    auto* arrow = new QToolButton(this);
    arrow->setObjectName(r.button);
    arrow->setArrowType(Qt::DownArrow);
    arrow->setAccessibleName(QString("Recent ") + r.text);
    arrow->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(arrow);
    std::vector<std::string> files;
    try {
      if (settings) files = ReadRecentFiles(*settings, r.key);
    } catch (const std::exception&) {
      // An unreadable store only leaves the menu empty.
    }
    for (const auto& file : files) {
      TChildKind kind = r.kind;
      // Choosing a listed file opens it directly as a page of that kind, with no file dialog, and
      // closes the start dialog.
      menu->addAction(Q(file), this, [this, main, kind, file] {
        main->OpenChild(kind, file);
        accept();
      });
    }
    arrow->setMenu(menu);
    // An empty list, including one left empty by a read failure, disables the arrow.
    arrow->setEnabled(!files.empty());
    saved->addWidget(arrow, row, 1);
    ++row;
  }

  QGridLayout* wizard = section("Wizard");
  link(wizard, 0, "Wizard - Import From Table", [main] { main->actWizardTable->trigger(); });
  link(wizard, 1, "Wizard - Import From Query", [main] { main->actWizardQuery->trigger(); });
  link(wizard, 2, "Wizard - Import All Tables", [main] { main->actWizardAllTables->trigger(); });

  chkNotShow = new QCheckBox("Do not show this again", this);
  chkNotShow->setObjectName("chkNotShow");
  connect(chkNotShow, &QCheckBox::clicked, this, [settings](bool checked) {
    // Written at each click, even if the dialog is closed afterwards: "-1" when checked, "0" when
    // cleared. Nothing is written without a settings store.
    if (settings) settings->WriteString(ProductKey, "NotShowLaunch", checked ? "-1" : "0");
  });
  auto* close = new QPushButton("Close", this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(chkNotShow, 1);
  bottom->addWidget(close);
  layout->addLayout(bottom);
  // Fixed at the size the three sections and bottom row need.
  setFixedSize(sizeHint());
}

// ---------------------------------------------------------------------------

TMainForm::TMainForm(TDBObjectFactory* source, TDBObjectFactory* dest, TSettingsStore* settings, QWidget* parent)
    : QMainWindow(parent), Source(source), Dest(dest), FSettings(settings) {
  // One logon dialog is created here, parented to the window, and reused for every logon.
  LogonForm = new TTransveyLogonForm(source->Connection(), dest->Connection(), settings, this);

  // The handler type is generic so each lambda is stored as is; triggering the action runs it
  // inside Guarded.
  auto action = [this](const char* name, const char* caption, auto handler) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, handler] { Guarded(handler); });
    return a;
  };
  actLogon = action("actLogon", "Logon", [this] { Logon(); });
  actLogoff = action("actLogoff", "Logoff", [this] { Logoff(); });
  actExportTable = action("actExportTable", "Import From Table", [this] { OpenChild(TChildKind::Table); });
  actExportAllTable = action("actExportAllTable", "Import All Tables", [this] { OpenChild(TChildKind::Batch); });
  actExportQuery = action("actExportQuery", "Import From Query", [this] { OpenChild(TChildKind::Query); });
  actQuery = action("actQuery", "Sql Query", [this] { OpenChild(TChildKind::Sql); });
  actOpenSql = action("actOpenSql", "Open Sql File", [this] { OpenSessionDialog(TChildKind::Sql); });
  actOpenTableSession =
      action("actOpenTableSession", "Import From Table Session", [this] { OpenSessionDialog(TChildKind::Table); });
  actOpenQuerySession =
      action("actOpenQuerySession", "Import From Query Session", [this] { OpenSessionDialog(TChildKind::Query); });
  actOpenAllTableSession =
      action("actOpenAllTableSession", "Import All Tables Session", [this] { OpenSessionDialog(TChildKind::Batch); });
  actOpenWorkspace = action("actOpenWorkspace", "Open Workspace", [this] {
    QString file = QFileDialog::getOpenFileName(this, "Open Workspace", {}, "Workspace File (*.adw)");
    // A cancelled dialog returns an empty name, and nothing is loaded.
    if (!file.isEmpty()) LoadWorkspace(file.toStdString());
  });
  actSaveWorkspace = action("actSaveWorkspace", "Save Workspace", [this] {
    QFileDialog dialog(this, "Save Workspace", {}, "Workspace File (*.adw)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is added when the typed name has none.
    dialog.setDefaultSuffix("adw");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
      SaveWorkspace(dialog.selectedFiles().first().toStdString());
  });
  actWizardTable = action("actWizardTable", "Import From Table Wizard", [this] {
    // Without the wizard callback the user gets the not-available message instead.
    if (ShowTableWizard)
      ShowTableWizard();
    else
      NotAvailable("Import From Table Wizard");
  });
  actWizardQuery = action("actWizardQuery", "Import From Query Wizard", [this] {
    if (RunQueryWizard)
      RunQueryWizard();
    else
      NotAvailable("Import From Query Wizard");
  });
  actWizardAllTables = action("actWizardAllTables", "Import All Tables Wizard", [this] {
    if (!ShowAllTablesWizard) return NotAvailable("Import All Tables Wizard");
    ShowAllTablesWizard();
  });
  actCreateBatchFile = action("actCreateBatchFile", "Create Batch File", [this] {
    // The active window's session, saved first; without one the user picks a session in
    // the batch-file window.
    std::string session;
    if (auto* child = dynamic_cast<TChildWindow*>(pgcChild->currentWidget())) {
      std::string file = child->GetActiveFileName();
      std::string ext = ExtractFileExt(file);
      // Only the three session extensions count; any other active file, such as a .sql, leaves the
      // session empty.
      if (ext == ".uld" || ext == ".ulq" || ext == ".ula") session = file;
    }
    // The callback, when set, replaces the built-in batch-file dialog.
    if (OpenBatchFileDialog)
      OpenBatchFileDialog(session);
    else
      ShowBatchFileDialog(Source.Factory, Dest.Factory, session, this);
  });
  actExit = action("actExit", "Exit", [this] { close(); });

  QMenu* file = menuBar()->addMenu("File");
  file->addActions({actExportTable, actExportAllTable, actExportQuery, actQuery, actOpenSql});
  mniOpenSession = file->addMenu("Open Session");
  mniOpenSession->setObjectName("mniOpenSession");
  mniOpenSession->addActions({actOpenTableSession, actOpenAllTableSession, actOpenQuerySession});
  mniSaveSession = file->addAction("Save Session");
  mniSaveSession->setObjectName("mniSaveSession");
  file->addSeparator();
  file->addActions({actOpenWorkspace, actSaveWorkspace});
  file->addSeparator();
  file->addAction(actExit);
  QMenu* wizard = menuBar()->addMenu("Wizard");
  wizard->addActions({actWizardTable, actWizardQuery, actWizardAllTables});
  QMenu* database = menuBar()->addMenu("Database");
  database->addActions({actLogon, actLogoff});
  QMenu* tools = menuBar()->addMenu("Tools");
  tools->addAction(actCreateBatchFile);
  // The windows are pages of one tab strip: closing and moving between them is what applies.
  mniWindow = menuBar()->addMenu("Window");
  // The window actions are collected so UpdateWindowActions can enable them together from the page
  // count.
  WindowActions.push_back(
      mniWindow->addAction("Close", this, [this] { Guarded([this] { ClosePage(pgcChild->currentIndex()); }); }));
  WindowActions.push_back(mniWindow->addAction("Close All", this, [this] { Guarded([this] { CloseAll(); }); }));
  WindowActions.push_back(mniWindow->addAction("Next", this, [this] {
    // Wraps to the start, e.g. at page 2 of 3: (2 + 1) % 3 = 0.
    if (GetPageCount()) SetActivePageIndex((pgcChild->currentIndex() + 1) % GetPageCount());
  }));
  WindowActions.push_back(mniWindow->addAction("Previous", this, [this] {
    // Adding the count keeps the sum non-negative before the modulo, e.g. at page 0 of 3: (0 + 3 -
    // 1) % 3 = 2.
    if (GetPageCount()) SetActivePageIndex((pgcChild->currentIndex() + GetPageCount() - 1) % GetPageCount());
  }));
  QMenu* help = menuBar()->addMenu("Help");
  help->addAction("Content", this, [] { ShowHelp(HelpPage::Contents); });
  help->addAction("Open Exception File", this, [this] {
    Guarded([] {
      std::string folder = GetAppDataDir("Ferrovan");
      // The folder is created first, so the log path under it can be handed to the desktop's
      // handler.
      ForceDirectories(folder);
      QDesktopServices::openUrl(QUrl::fromLocalFile(Q(folder + "exception.log")));
    });
  });
  help->addAction("Homepage", this, [] { QDesktopServices::openUrl(QUrl(HomePage)); });
  help->addAction("Support Email", this, [] { QDesktopServices::openUrl(QUrl(QString("mailto:") + SupportAddress)); });
  help->addAction("Check Update", this, [this] { CheckUpdate ? CheckUpdate() : NotAvailable("Check Update"); });
  QAction* about = help->addAction("About", this, [this] {
    QMessageBox::about(this, "About Ferrovan",
                       "<b>Ferrovan</b> " FERROVAN_VERSION "<p>Copies data from SQLite database files into DB2.</p>");
  });
  about->setText("About Ferrovan");

  auto* tlbMain = addToolBar("Main");
  tlbMain->setObjectName("tlbMain");
  tlbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
  tlbMain->addAction(actLogon);
  tlbMain->addAction(actLogoff);
  tlbMain->addSeparator();
  // A button given no actions gets no menu.
  auto dropDown = [&](const char* name, const char* hint, const QList<QAction*>& actions) {
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setText(hint);
    button->setToolTip(hint);
    button->setPopupMode(QToolButton::InstantPopup);
    if (!actions.isEmpty()) {
      auto* menu = new QMenu(button);
      menu->addActions(actions);
      button->setMenu(menu);
    }
    tlbMain->addWidget(button);
    return button;
  };
  btnExport = dropDown("btnExport", "Import", {actExportTable, actExportAllTable, actExportQuery});
  tlbMain->addAction(actQuery);
  btnWizard = dropDown("btnWizard", "Wizard", {actWizardTable, actWizardQuery, actWizardAllTables});
  btnSession =
      dropDown("btnSession", "Open Session File", {actOpenTableSession, actOpenQuerySession, actOpenAllTableSession});
  btnTaskList = dropDown("btnTaskList", "Select Task", {});
  // With no menu, a plain click on this button opens the start dialog.
  btnTaskList->setPopupMode(QToolButton::DelayedPopup);
  connect(btnTaskList, &QToolButton::clicked, this, [this] { Guarded([this] { RunStartWindow(); }); });

  pgcChild = new QTabWidget;
  pgcChild->setObjectName("pgcChild");
  pgcChild->setDocumentMode(true);
  pgcChild->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right-click on a tab opens the per-page menu in ShowTabMenu.
  connect(pgcChild->tabBar(), &QWidget::customContextMenuRequested, this, &TMainForm::ShowTabMenu);
  auto* centre = new QWidget;
  auto* centreLayout = new QVBoxLayout(centre);
  centreLayout->setContentsMargins(0, 0, 0, 0);
  centreLayout->addWidget(pgcChild);
  setCentralWidget(centre);
  // The strip stays hidden until the first page is added; AddForm shows it, and ClosePage hides it
  // again after the last page goes.
  pgcChild->hide();

  setWindowTitle("Ferrovan");
  resize(900, 640);
  // Every action and toolbar button must exist before this call, since SetLoggedOn enables or
  // disables each of them.
  SetLoggedOn(false);
  setWindowTitle("Ferrovan");
}

TMainForm::~TMainForm() = default;

void TMainForm::Message(const QString& text) {
  if (ShowMessage)
    ShowMessage(text);
  else
    QMessageBox::information(this, "Ferrovan", text);
}

// The name is shown in quotes, e.g. "Check Update" followed by the not-available text.
void TMainForm::NotAvailable(const QString& what) {
  Message("\"" + what + "\" is not available in this version of Ferrovan.");
}

// Only std::exception is caught. HandleError, when set, replaces the critical message box.
void TMainForm::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    if (HandleError)
      HandleError(e);
    else
      QMessageBox::critical(this, "Ferrovan", Q(ExceptionMessage(e)));
  }
}

// Exit stays enabled in both states, and the save-session entry is always disabled. The title
// lists both database descriptions while logged on.
void TMainForm::SetLoggedOn(bool on) {
  FLoggedOn = on;
  actLogon->setEnabled(!on);
  actLogoff->setEnabled(on);
  for (QAction* a : {actExportTable, actExportAllTable, actExportQuery, actQuery, actOpenSql, actOpenTableSession,
                     actOpenQuerySession, actOpenAllTableSession, actOpenWorkspace, actSaveWorkspace, actWizardTable,
                     actWizardQuery, actWizardAllTables, actCreateBatchFile})
    a->setEnabled(on);
  for (QToolButton* b : {btnExport, btnWizard, btnSession, btnTaskList}) b->setEnabled(on);
  mniOpenSession->setEnabled(on);
  mniSaveSession->setEnabled(false);
  actExit->setEnabled(true);
  if (on)
    setWindowTitle(Q("Ferrovan -- Sqlite: " + Source.GetDescription() + " DB2: " + Dest.GetDescription()));
  else
    setWindowTitle("Ferrovan -- Not Logged On");
  // The window actions follow the page count, not the logon state.
  UpdateWindowActions();
}

void TMainForm::Logon() {
  // Either path's result is checked again against both facades, so a logon reported as successful
  // with one side still down leaves the window logged off.
  bool ok = ShowLogonDialog ? ShowLogonDialog() : LogonForm->Logon();
  if (ok && Source.IsConnected() && Dest.IsConnected()) SetLoggedOn(true);
}

void TMainForm::Logoff() {
  // Nothing is disconnected while a page is running.
  if (std::string refusal = RunningRefusal("logging off"); !refusal.empty()) {
    Message(Q(refusal));
    return;
  }
  // If the source stays connected, the destination is not touched and the window stays logged on.
  if (!Source.Logoff()) return;
  if (!Dest.Logoff()) return;
  SetLoggedOn(false);
  CloseAll();
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The check runs only on the first show, not on every restore.
  if (FFirstShown) return;
  FFirstShown = true;
  // After the window is on screen, so the logon window opens over it.
  QTimer::singleShot(0, this, [this] {
    Guarded([this] {
      // The logon dialog opens only if a side is down. The start dialog is then shown at most
      // once, and only when both sides are connected.
      if (!Source.IsConnected() || !Dest.IsConnected()) Logon();
      if (ShowLaunch && Source.IsConnected() && Dest.IsConnected()) {
        ShowLaunch = false;
        RunStartWindow();
      }
    });
  });
}

void TMainForm::RunStartWindow() {
  // The callback, when set, replaces the modal start dialog.
  if (ShowStartDialog) return ShowStartDialog();
  TStartTaskDlg dialog(this, FSettings);
  dialog.exec();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // While a page is running, the close is refused.
  if (std::string refusal = RunningRefusal("closing Ferrovan"); !refusal.empty()) {
    Message(Q(refusal));
    event->ignore();
    return;
  }
  // If any page refuses, the window stays open; pages closed before the refusal stay closed.
  if (!CloseAll()) {
    event->ignore();
    return;
  }
  event->accept();
}

// ---------------------------------------------------------------------------

QWidget* TMainForm::AddForm(QWidget* window, const QString& caption) {
  // The window title matches the tab text, and RenamePage keeps the two equal.
  window->setWindowTitle(caption);
  int index = pgcChild->addTab(window, caption);
  pgcChild->setCurrentIndex(index);
  pgcChild->show();
  UpdateWindowActions();
  return window;
}

void TMainForm::OpenChild(TChildKind kind, const std::string& fileName) {
  QString caption = KindCaption(kind);
  // An SQL file opens under its file name; every other case uses the kind's caption.
  if (kind == TChildKind::Sql && !fileName.empty()) caption = Q(ExtractFileName(fileName));
  if (!CreateChildWindow) return NotAvailable(KindCaption(kind) == "Query" ? "Sql Query" : KindCaption(kind));
  QWidget* window = nullptr;
  try {
    window = CreateChildWindow(kind, fileName);
  } catch (const std::exception&) {
    // The exception's own text is not shown; the user sees only this fixed message.
    QMessageBox box(QMessageBox::Critical, "System Error",
                    QString("Form create error, please send mail to ") + SupportAddress + "!", QMessageBox::Ok, this);
    // The seam gets the same text the box would show.
    if (ShowMessage)
      ShowMessage(box.text());
    else
      box.exec();
    return;
  }
  if (!window) return NotAvailable(KindCaption(kind) == "Query" ? "Sql Query" : KindCaption(kind));
  AddForm(window, caption);
}

void TMainForm::RunSql(const std::string& sql) {
  if (!CreateChildWindow) return NotAvailable("Sql Query");
  QWidget* window = nullptr;
  try {
    window = CreateChildWindow(TChildKind::Sql, "");
  } catch (const std::exception& e) {
    // Without HandleError the exception goes on to the caller.
    if (HandleError) return HandleError(e);
    throw;
  }
  auto* form = qobject_cast<TSqlForm*>(window);
  if (!form) {
    // A window that is not an SQL form was never added to the strip, so it is freed here.
    delete window;
    return NotAvailable("Sql Query");
  }
  form->SetSql(sql);
  // The tab caption is the full SQL text.
  AddForm(form, Q(sql));
  // The page is added before running, so it stays open if Run throws; the error goes through
  // Guarded.
  Guarded([form] { form->Run(); });
}

void TMainForm::OpenSessionDialog(TChildKind kind) {
  // The SQL filter and suffix are the defaults; the Sql case keeps them.
  const char* filter = "Sql File (*.sql)";
  const char* suffix = "sql";
  switch (kind) {
    case TChildKind::Table:
      filter = "Import Table Session File (*.uld)";
      suffix = "uld";
      break;
    case TChildKind::Query:
      // Spelled as the product has always shown it.
      filter = "Import Qeury Session File (*.ulq)";
      suffix = "ulq";
      break;
    case TChildKind::Batch:
      filter = "Import All Table Session File (*.ula)";
      suffix = "ula";
      break;
    case TChildKind::Sql:
      break;
  }
  QFileDialog dialog(this, {}, {}, filter);
  dialog.setObjectName("dlgOpenForm");
  // Only an existing file can be chosen.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(suffix);
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    OpenChild(kind, dialog.selectedFiles().first().toStdString());
}

void TMainForm::OpenFile(const std::string& fileName) {
  // Compared exactly as written: a name in capitals is not a session file here.
  std::string ext = ExtractFileExt(fileName);
  // Any other extension is ignored without a message.
  if (ext == ".uld")
    OpenChild(TChildKind::Table, fileName);
  else if (ext == ".ulq")
    OpenChild(TChildKind::Query, fileName);
  else if (ext == ".ula")
    OpenChild(TChildKind::Batch, fileName);
  else if (ext == ".sql")
    OpenChild(TChildKind::Sql, fileName);
}

bool TMainForm::ClosePage(int index) {
  QWidget* window = pgcChild->widget(index);
  // widget() returns null for an index outside the strip, so nothing is closed.
  if (!window) return false;
  // Pages that are not TChildWindow are closed without being asked.
  if (auto* child = dynamic_cast<TChildWindow*>(window)) {
    // Its rows are being processed from inside the event loop: freeing it now would
    // pull the window from under the running loop.
    if (child->IsRunning()) {
      Message("\"" + pgcChild->tabText(index) + "\" is running " +
              (qobject_cast<TSqlForm*>(window) ? "a Sql statement" : "an import") +
              ": stop it before closing the window.");
      return false;
    }
    // CloseQuery may veto the close, and the page then stays.
    if (!child->CloseQuery()) return false;
  }
  pgcChild->removeTab(index);
  window->hide();
  // removeTab does not delete the page; deleteLater frees it once control returns to the event
  // loop.
  window->deleteLater();
  int count = pgcChild->count();
  // The page before the closed one becomes current, or the last page when the first was closed.
  // For example, closing index 0 of 3 leaves 2 pages and selects index 1; closing index 2 of 3
  // selects index 1.
  if (count > 0)
    SetActivePageIndex(index == 0 ? count - 1 : index - 1);
  else
    pgcChild->hide();
  UpdateWindowActions();
  return true;
}

bool TMainForm::CloseAll() {
  bool all = true;
  // Going from the last page down keeps the indexes still to be visited valid as pages are
  // removed. A refusal does not stop the loop, so every other page is still closed.
  for (int i = pgcChild->count() - 1; i >= 0; --i)
    if (!ClosePage(i)) all = false;
  return all;
}

void TMainForm::RenamePage(int index, const QString& newName) {
  // Out-of-range indexes and blank or whitespace-only names are ignored.
  if (index < 0 || index >= pgcChild->count() || newName.trimmed().isEmpty()) return;
  pgcChild->setTabText(index, newName);
  pgcChild->widget(index)->setWindowTitle(newName);
}

int TMainForm::GetPageCount() const { return pgcChild->count(); }

void TMainForm::SetActivePageIndex(int index) {
  pgcChild->setCurrentIndex(index);
  if (QWidget* w = pgcChild->currentWidget()) w->raise();
}

bool TMainForm::AnyChildRunning() const {
  for (int i = 0; i < pgcChild->count(); ++i)
    if (auto* child = dynamic_cast<TChildWindow*>(pgcChild->widget(i)))
      if (child->IsRunning()) return true;
  return false;
}

std::string TMainForm::RunningRefusal(const std::string& what) const {
  // The first running page found decides the wording. An empty result means nothing is running,
  // and callers test for that. For example, "logging off" ends the message with "stop it before
  // logging off.".
  for (int i = 0; i < pgcChild->count(); ++i)
    if (auto* child = dynamic_cast<TChildWindow*>(pgcChild->widget(i)); child && child->IsRunning())
      return qobject_cast<TSqlForm*>(pgcChild->widget(i))
                 ? "A Sql window is running a statement: stop it before " + what + "."
                 : "A window is running an import: stop it before " + what + ".";
  return {};
}

void TMainForm::UpdateWindowActions() {
  // The null check covers calls made before the tab strip exists.
  for (QAction* a : WindowActions) a->setEnabled(pgcChild && pgcChild->count() > 0);
}

void TMainForm::ShowTabMenu(const QPoint& pos) {
  int index = pgcChild->tabBar()->tabAt(pos);
  // A right-click outside any tab shows no menu.
  if (index < 0) return;
  SetActivePageIndex(index);
  QMenu menu(this);
  // The index is captured when the menu opens; menu.exec below is modal, so it still names the
  // same page when the entry runs.
  menu.addAction("Close", this, [this, index] { Guarded([this, index] { ClosePage(index); }); });
  menu.addAction("Rename", this, [this, index] {
    TTabRenameDlg dialog(pgcChild->tabText(index), this);
    if (dialog.exec() == QDialog::Accepted) RenamePage(index, dialog.edtNewName->text());
  });
  menu.exec(pgcChild->tabBar()->mapToGlobal(pos));
}

// ---------------------------------------------------------------------------

void TMainForm::LoadWorkspace(const std::string& fileName) {
  // Each listed file goes through OpenFile, so entries with an unknown extension are skipped. The
  // opened pages are added to those already open.
  for (const auto& line : ReadWorkspaceFile(fileName)) OpenFile(line);
}

void TMainForm::SaveWorkspace(const std::string& fileName) {
  std::vector<std::string> files;
  for (int i = 0; i < pgcChild->count(); ++i) {
    // Each page is made current before its file name is read, which leaves the last page current
    // afterwards.
    SetActivePageIndex(i);
    if (auto* child = dynamic_cast<TChildWindow*>(pgcChild->widget(i))) {
      std::string name = child->GetActiveFileName();
      // Pages without a file name are left out of the workspace.
      if (!name.empty()) files.push_back(name);
    }
  }
  WriteWorkspaceFile(fileName, files);
}
