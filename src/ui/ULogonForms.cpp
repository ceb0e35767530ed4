/*
 * Builds the logon widgets: a shared base that owns the status label and the Connect and Help
 * buttons, an SQLite page that picks a database file from a recent-files list, a DB2 page that
 * gathers server, protocol and credentials, and a two-tab dialog that hosts one page of each kind.
 * The dialog gives each page its settings store, then its connection through SetConnection, which
 * refills the fields, then its mode through SetFormUseMode, which relabels the button and resets
 * the status. A Connect click checks the input, drops any open connection, connects, records the
 * settings on success and reports failure through the Seams callbacks or a message box. The
 * dialog's Ok closes it only once both connections report connected.
 */
#include "ui/ULogonForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/UExceptions.h"
#include "base/UPaths.h"
#include "base/USettingsStore.h"
#include "dac/UDataAccess.h"
#include "db2/UDB2DBLogon.h"
#include "sqlite/USqliteDBLogon.h"
#include "ui/UHelp.h"

namespace {
// Conversions between std::string and QString; both directions use UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
}  // namespace

TDBLogonForm::TDBLogonForm(QWidget* parent) : QWidget(parent) {
  lblConnect = new QLabel(this);
  lblConnect->setObjectName("lblConnect");
  lblConnect->setText("Not Connected");
  btnConnect = new QPushButton("Connect", this);
  btnConnect->setObjectName("btnConnect");
  btnConnect->setDefault(true);
  btnHelp = new QPushButton("Help", this);
  btnHelp->setObjectName("btnHelp");
  connect(btnConnect, &QPushButton::clicked, this, [this] { ConnectClick(); });
  // The cast runs at click time, when the object is fully built. A DB2 page therefore opens the
  // DB2 help page, and every other page opens the SQLite one.
  connect(btnHelp, &QPushButton::clicked, this,
          [this] { ShowHelp(dynamic_cast<TDB2LogonForm*>(this) ? HelpPage::DB2Logon : HelpPage::SqliteLogon); });
}

void TDBLogonForm::SetConnection(TUniConnection* connection) {
  FConnection = connection;
  InitLogonForm();
}

// fumConfig turns Connect into a test button and blanks the not-connected text. fumSwitchLogon
// hides the whole button row and the status label. Every call resets the status to not connected,
// whatever the connection's real state.
void TDBLogonForm::SetFormUseMode(TFormUseMode mode) {
  FMode = mode;
  btnConnect->setText(mode == fumConfig ? "Test Connection" : "Connect");
  if (mode == fumSingleLogon) setWindowTitle("Logon - Ferrovan");
  bool hide = mode == fumSwitchLogon;
  btnConnect->setVisible(!hide);
  btnHelp->setVisible(!hide);
  lblConnect->setVisible(!hide);
  ShowState(csNotConnected);
}

void TDBLogonForm::ShowConnectionState() {
  // A null connection counts as not connected.
  ShowState(FConnection && FConnection->Connected() ? csConnected : csNotConnected);
}

QString TDBLogonForm::StatusText() const { return lblConnect->text(); }

// States without a colour clear the style sheet, so an earlier red or green does not linger.
// repaint() draws at once, so "Connecting ..." is visible before the blocking connect that follows
// it in ConnectClick.
void TDBLogonForm::ShowState(TState state) {
  QString text;
  QString colour;
  switch (state) {
    case csConnecting:
      text = "Connecting ...";
      break;
    case csConnected:
      text = FMode == fumConfig ? "Successful!" : "Connected.";
      colour = "green";
      break;
    case csNotConnected:
      text = FMode == fumConfig ? "" : "Not Connected.";
      break;
    case csFailed:
      text = "Cannot Connect.";
      colour = "red";
      break;
  }
  lblConnect->setText(text);
  lblConnect->setStyleSheet(colour.isEmpty() ? QString() : "color: " + colour);
  lblConnect->repaint();
}

void TDBLogonForm::Message(const QString& text) {
  // A Seams callback, when set, replaces the modal box.
  if (Seams.ShowMessage)
    Seams.ShowMessage(text);
  else
    QMessageBox::information(this, "Ferrovan", text);
}

void TDBLogonForm::ReportException(const std::exception& e) {
  if (Seams.ShowExceptionReport)
    Seams.ShowExceptionReport(ExceptionMessage(e));
  else
    QMessageBox::critical(this, "Ferrovan", Q(ExceptionMessage(e)));
}

void TDBLogonForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The literal must match the csFailed text in ShowState. A failed attempt then stays on screen
  // when the page is shown again, instead of being overwritten by the plain connection state.
  if (lblConnect->text() != "Cannot Connect.") ShowConnectionState();
}

// ---------------------------------------------------------------------------

TSqliteLogonForm::TSqliteLogonForm(QWidget* parent) : TDBLogonForm(parent) {
  edtSqliteFile = new QComboBox(this);
  edtSqliteFile->setObjectName("edtSqliteFile");
  edtSqliteFile->setEditable(true);
  // NoInsert keeps typed names out of the list, so the list holds only what InitLogonForm reads
  // from the settings.
  edtSqliteFile->setInsertPolicy(QComboBox::NoInsert);
  edtSqliteFile->setMinimumWidth(320);
  btnBrowse = new QToolButton(this);
  btnBrowse->setObjectName("btnBrowse");
  btnBrowse->setText("...");
  btnBrowse->setAccessibleName("Browse");
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);

  auto* fileRow = new QHBoxLayout;
  fileRow->addWidget(edtSqliteFile, 1);
  fileRow->addWidget(btnBrowse);
  auto* fileLabel = new QLabel("Sqlite File", this);
  fileLabel->setBuddy(edtSqliteFile);
  edtSqliteFile->setAccessibleName("Sqlite File");
  edtSqliteFile->lineEdit()->setAccessibleName("Sqlite File");
  auto* passwordLabel = new QLabel("Password", this);
  passwordLabel->setBuddy(edtPassword);
  edtPassword->setAccessibleName("Password");

  auto* form = new QFormLayout;
  form->addRow(fileLabel, fileRow);
  form->addRow(passwordLabel, edtPassword);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblConnect, 1);
  buttons->addWidget(btnConnect);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addLayout(buttons);

  connect(btnBrowse, &QToolButton::clicked, this, [this] {
    QString file = Seams.PickSqliteFile
                       ? Seams.PickSqliteFile(edtSqliteFile->currentText())
                       : QFileDialog::getOpenFileName(this, "Sqlite File", edtSqliteFile->currentText(),
                                                      "SQLite DB Files (*.db *.db3 *.sqlite);;All Files (*)");
    // An empty result, from a cancelled dialog or the seam, leaves the typed text alone.
    if (!file.isEmpty()) edtSqliteFile->setEditText(file);
  });
}

// Without Settings the combo stays empty. Recorded files that no longer exist are dropped, and the
// store is rewritten only when at least one was dropped. For example, 3 stored and 2 kept rewrites
// the list with those 2, and the first kept entry is selected.
void TSqliteLogonForm::InitLogonForm() {
  edtSqliteFile->clear();
  if (!Settings) return;
  std::vector<std::string> files = ReadRecentFiles(*Settings, SqliteFileListKey);
  std::vector<std::string> kept;
  for (const auto& f : files)
    if (FileExists(f)) kept.push_back(f);
  if (kept.size() != files.size()) WriteRecentFiles(*Settings, SqliteFileListKey, kept);
  for (const auto& f : kept) edtSqliteFile->addItem(Q(f));
  if (!kept.empty()) edtSqliteFile->setCurrentIndex(0);
}

// FConnection must have been set through SetConnection before a click. Only an empty name is
// rejected here; whether the file opens is left to ConnectSqliteFile, whose exception lands in the
// catch below.
void TSqliteLogonForm::ConnectClick() {
  QString file = edtSqliteFile->currentText();
  if (file.isEmpty()) {
    Message("Please input Sqlite file name.");
    edtSqliteFile->setFocus();
    return;
  }
  ShowState(csConnecting);
  try {
    // Any open connection is closed first, so a failed attempt leaves the connection closed rather
    // than on the old file.
    if (FConnection->Connected()) FConnection->Disconnect();
    ConnectSqliteFile(*FConnection, S(file), S(edtPassword->text()));
    // The file joins the recent list only after the connect succeeded.
    if (Settings) AddRecentFile(*Settings, SqliteFileListKey, S(file));
    ShowState(csConnected);
  } catch (const std::exception& e) {
    ShowState(csFailed);
    ReportException(e);
  }
}

// ---------------------------------------------------------------------------

TDB2LogonForm::TDB2LogonForm(QWidget* parent) : TDBLogonForm(parent) {
  edtUsername = new QLineEdit(this);
  edtUsername->setObjectName("edtUsername");
  edtPassword = new QLineEdit(this);
  edtPassword->setObjectName("edtPassword");
  edtPassword->setEchoMode(QLineEdit::Password);
  edtServer = new QComboBox(this);
  edtServer->setObjectName("edtServer");
  edtServer->setEditable(true);
  // NoInsert keeps typed server names out of the list; entries come only from the stored DB2
  // logons.
  edtServer->setInsertPolicy(QComboBox::NoInsert);
  auto* rgProtocol = new QGroupBox("Protocol", this);
  rgProtocol->setObjectName("rgProtocol");
  rbTcpip = new QRadioButton("TCPIP", rgProtocol);
  rbStandard = new QRadioButton("Standard", rgProtocol);
  rbTcpip->setChecked(true);
  auto* protocolLayout = new QHBoxLayout(rgProtocol);
  protocolLayout->addWidget(rbTcpip);
  protocolLayout->addWidget(rbStandard);
  edtHostname = new QLineEdit(this);
  edtHostname->setObjectName("edtHostname");
  edtPort = new QSpinBox(this);
  edtPort->setObjectName("edtPort");
  // Valid TCP port range, with 50000 preselected.
  edtPort->setRange(0, 65535);
  edtPort->setValue(50000);
  chkSavePassword = new QCheckBox("Save Password", this);
  chkSavePassword->setObjectName("chkSavePassword");

  // Each label's text also becomes its control's accessible name.
  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    buddy->setAccessibleName(text);
    return l;
  };
  auto* form = new QFormLayout;
  form->addRow(label("Username", edtUsername), edtUsername);
  form->addRow(label("Password", edtPassword), edtPassword);
  form->addRow(label("Database", edtServer), edtServer);
  edtServer->lineEdit()->setAccessibleName("Database");
  form->addRow(rgProtocol);
  lblHostname = label("Hostname", edtHostname);
  lblPort = label("Port", edtPort);
  form->addRow(lblHostname, edtHostname);
  form->addRow(lblPort, edtPort);
  form->addRow(chkSavePassword);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblConnect, 1);
  buttons->addWidget(btnConnect);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // Only rbTcpip is watched. The two radios are exclusive, so checking either one toggles rbTcpip
  // as well.
  connect(rbTcpip, &QRadioButton::toggled, this, [this] { ApplyProtocolRule(); });
  // activated fires on user choice only, not on setCurrentIndex, which is why InitLogonForm calls
  // LoadStoredLogon itself.
  connect(edtServer, &QComboBox::activated, this, [this](int index) { LoadStoredLogon(edtServer->itemText(index)); });
  // Sets the initial visibility to match the preselected TCPIP.
  ApplyProtocolRule();
}

QString TDB2LogonForm::Protocol() const { return rbTcpip->isChecked() ? "TCPIP" : "Standard"; }

void TDB2LogonForm::ApplyProtocolRule() {
  // True only for "TCPIP".
  bool tcp = Protocol().contains("TCP");
  // Hostname and port are hidden for Standard. Their values are kept and are still copied into the
  // option in ConnectClick.
  for (QWidget* w : {static_cast<QWidget*>(lblHostname), static_cast<QWidget*>(edtHostname),
                     static_cast<QWidget*>(lblPort), static_cast<QWidget*>(edtPort)})
    w->setVisible(tcp);
}

// The fields are filled from the connection first. The stored logon of the last-used server then
// overrides them, and LoadStoredLogon clears username and password even when the stored ones are
// empty.
void TDB2LogonForm::InitLogonForm() {
  setWindowTitle("Logon - Ferrovan");
  edtServer->clear();
  if (FConnection) {
    edtUsername->setText(Q(FConnection->Username));
    edtPassword->setText(Q(FConnection->Password));
    TDB2DBLogonOption option;
    option.LoadFromConnection(*FConnection);
    edtServer->setEditText(Q(option.Server));
  }
  if (!Settings) return;
  std::vector<std::string> names = ListStoredDB2Logons(*Settings);
  for (const auto& n : names) edtServer->addItem(Q(n));
  // With no stored logons the connection's values stay as they are.
  if (names.empty()) return;
  QString last = Q(LastDB2Server(*Settings));
  int index = edtServer->findText(last);
  // If the last-used server is not in the list, findText gives -1 and the first entry is used
  // instead.
  edtServer->setCurrentIndex(index >= 0 ? index : 0);
  LoadStoredLogon(edtServer->currentText());
}

// Username and password are always cleared. The other fields change only when the stored value is
// non-empty, so hostname and port from the previous selection can remain.
void TDB2LogonForm::LoadStoredLogon(const QString& server) {
  if (!Settings) return;
  TDB2StoredLogon logon = LoadStoredDB2Logon(*Settings, S(server));
  edtUsername->clear();
  edtPassword->clear();
  if (!logon.Server.empty()) edtServer->setEditText(Q(logon.Server));
  if (logon.Protocol == "TCPIP") rbTcpip->setChecked(true);
  if (logon.Protocol == "Standard") rbStandard->setChecked(true);
  if (!logon.Hostname.empty()) edtHostname->setText(Q(logon.Hostname));
  // A non-numeric stored port becomes 0 through toInt. An out-of-range port is clamped by the spin
  // box to 0..65535.
  if (!logon.Port.empty()) edtPort->setValue(QString::fromStdString(logon.Port).toInt());
  if (!logon.Username.empty()) edtUsername->setText(Q(logon.Username));
  chkSavePassword->setChecked(logon.SavePassword);
  // The password is restored only when it was stored with the save flag set.
  if (logon.SavePassword) edtPassword->setText(Q(logon.Password));
  ApplyProtocolRule();
}

// Checks run in order, and the first one that fails shows its message and focuses its control.
// Hostname and port are required only for TCP.
void TDB2LogonForm::ConnectClick() {
  auto refuse = [this](const char* text, QWidget* control) {
    Message(text);
    control->setFocus();
  };
  if (Protocol().contains("TCP")) {
    if (edtHostname->text().isEmpty()) return refuse("Please input Hostname.", edtHostname);
    if (edtPort->text().isEmpty()) return refuse("Please input Port.", edtPort);
  }
  if (edtServer->currentText().isEmpty()) return refuse("Please input Database.", edtServer);
  if (edtUsername->text().isEmpty()) return refuse("Please input Username.", edtUsername);
  if (edtPassword->text().isEmpty()) return refuse("Please input edtPassword.", edtPassword);
  ShowState(csConnecting);
  TDB2DBLogonOption option;
  option.Username = S(edtUsername->text());
  option.Password = S(edtPassword->text());
  option.Server = S(edtServer->currentText());
  option.Protocol = S(Protocol());
  option.Hostname = S(edtHostname->text());
  // The port is taken from the spin box value, e.g. 50000 becomes "50000".
  option.Port = std::to_string(edtPort->value());
  try {
    // Any open connection is closed before the new options are applied, so a failure leaves it
    // closed.
    if (FConnection->Connected()) FConnection->Disconnect();
    option.ApplyToConnection(*FConnection);
    FConnection->Connect();
    // The logon is stored only after Connect succeeded. The check box decides whether the password
    // is kept with it.
    if (Settings) {
      TDB2StoredLogon logon{option.Server,  option.Protocol, option.Hostname,
                            option.Port,    option.Username, chkSavePassword->isChecked(),
                            option.Password};
      SaveDB2Logon(*Settings, logon);
    }
    ShowState(csConnected);
  } catch (const EDatabaseError& e) {
    ShowState(csFailed);
    ReportException(e);
  } catch (const std::exception& e) {
    // Not the database's answer: shown all the same, as nothing above this button would.
    ShowState(csFailed);
    ReportException(e);
  }
}

// ---------------------------------------------------------------------------

TTransveyLogonForm::TTransveyLogonForm(TUniConnection* source, TUniConnection* dest, TSettingsStore* settings,
                                       QWidget* parent)
    : QDialog(parent), FSource(source), FDest(dest) {
  setWindowTitle("Ferrovan Logon");
  pgcDB = new QTabWidget(this);
  pgcDB->setObjectName("pgcDB");
  // The pages are created without a parent; addTab reparents them into the tab widget, which then
  // owns them. Settings is assigned before SetConnection because InitLogonForm reads the recent
  // files and stored logons from it.
  SourceForm = new TSqliteLogonForm;
  SourceForm->setObjectName("tsSource");
  SourceForm->Settings = settings;
  SourceForm->SetConnection(source);
  SourceForm->SetFormUseMode(fumMultiLogon);
  DestForm = new TDB2LogonForm;
  DestForm->setObjectName("tsDest");
  DestForm->Settings = settings;
  DestForm->SetConnection(dest);
  DestForm->SetFormUseMode(fumMultiLogon);
  // Tab order fixes the page indexes 0 and 1 that OkClick switches to, and the tab texts feed the
  // help path.
  pgcDB->addTab(SourceForm, "Sqlite");
  pgcDB->addTab(DestForm, "DB2");

  btConnect = new QPushButton("Ok", this);
  btConnect->setObjectName("btConnect");
  btCancel = new QPushButton("Cancel", this);
  btCancel->setObjectName("btCancel");
  btnHelp = new QPushButton("Help", this);
  btnHelp->setObjectName("btnHelp");
  // Enter in a hosted window connects that side; Ok is pressed on purpose.
  btConnect->setAutoDefault(false);
  btCancel->setAutoDefault(false);
  btnHelp->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btConnect);
  buttons->addWidget(btCancel);
  buttons->addWidget(btnHelp);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pgcDB);
  layout->addLayout(buttons);

  connect(btConnect, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this,
          [this] { ShowHelp("logon/" + pgcDB->tabText(pgcDB->currentIndex()).toLower() + "_logon.html"); });
  // The dialog is fixed at its natural size, but never smaller than 460 by 360.
  setFixedSize(sizeHint().expandedTo(QSize(460, 360)));
}

// The same seams go to both pages; the dialog keeps only ShowMessage, for its own Ok refusal.
void TTransveyLogonForm::SetSeams(const TLogonUiSeams& seams) {
  SourceForm->Seams = seams;
  DestForm->Seams = seams;
  ShowMessage = seams.ShowMessage;
}

// The source is checked first. A refusal switches to the page that still needs a logon.
void TTransveyLogonForm::OkClick() {
  auto refuse = [this](int page, const QString& name) {
    pgcDB->setCurrentIndex(page);
    QString text = "Please log on to " + name;
    if (ShowMessage)
      ShowMessage(text);
    else
      QMessageBox::information(this, "Ferrovan", text);
  };
  if (!FSource->Connected()) return refuse(0, "Sqlite");
  if (!FDest->Connected()) return refuse(1, "DB2");
  accept();
}

// Both status labels are refreshed before the modal loop. The result comes from the connection
// states, not from how the dialog closed, so Cancel after connecting both sides still returns
// true.
bool TTransveyLogonForm::Logon() {
  SourceForm->ShowConnectionState();
  DestForm->ShowConnectionState();
  exec();
  return FSource->Connected() && FDest->Connected();
}
