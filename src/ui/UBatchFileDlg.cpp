/*
 * Builds the window that writes a shell script running a saved session, and keeps the crontab line
 * and the logon summaries in step with its controls. The file edits drive SessionFileChanged and
 * UpdateCrontab through their change signals. The Config buttons edit the source and destination
 * logons in Options through a separate Logon Config frame with its own connection;
 * ShowOptionStrings then redraws the panels. On OK, CreateFile copies the edits into Options,
 * validates them and writes the file, and the window closes only when all of that succeeds.
 */
#include "ui/UBatchFileDlg.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/UExceptions.h"
#include "base/UPaths.h"
#include "dac/UDataAccess.h"
#include "db2/UDB2DBLogon.h"
#include "dialect/UDBLogon.h"
#include "sqlite/USqliteDBLogon.h"
#include "ui/UFileNameEdit.h"
#include "ui/UHelp.h"
#include "ui/ULogonForms.h"
#include "ui/UUiDialogs.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The command-line text of a logon as the window shows it: the password stays off the
// screen (the file gets it).
std::string DisplayCmdLine(TDBLogonOption* option) {
  if (!option) return "";
  // Only a DB2 logon with a password is masked. The asterisks go into a copy, so the option itself
  // keeps the real password for the file. Other kinds show their command line as it is, and a null
  // option shows nothing.
  if (auto* db2 = dynamic_cast<TDB2DBLogonOption*>(option); db2 && !db2->Password.empty()) {
    TDB2DBLogonOption shown(*db2);
    shown.Password = "********";
    return shown.GetCmdLine();
  }
  return option->GetCmdLine();
}

std::string AbsoluteName(const std::string& name) {
  // An empty name stays empty, so CrontabText can still see that no name was given. Any other name
  // is made absolute against the program's current directory.
  return name.empty() ? name : QFileInfo(Q(name)).absoluteFilePath().toStdString();
}
}  // namespace

TDBBatchFileCreateDlg::TDBBatchFileCreateDlg(TDBObjectFactory* sourceFactory, TDBObjectFactory* destFactory,
                                             QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Create Batch File");
  Options.SetSource(sourceFactory);
  Options.SetDest(destFactory);

  auto fileEdit = [this](const char* name, const char* caption, const char* filter) {
    auto* edit = new TFileNameEdit(this);
    edit->setObjectName(name);
    edit->DialogTitle = caption;
    edit->Filter = filter;
    // The caption also becomes the accessible name, and the buddy labels below name each edit for
    // UnnamedInputControls.
    edit->SetAccessibleName(caption);
    return edit;
  };
  edtSessionFile = fileEdit("edtSessionFile", "Session File", "Session files (*.uld *.ulq *.ula);;All Files (*)");
  edtLogFile = fileEdit("edtLogFile", "Log File", "Log files (*.log);;All Files (*)");
  edtBatchFile = fileEdit("edtBatchFile", "Batch File", "Batch files (*.sh);;All Files (*)");
  auto* files = new QFormLayout;
  for (auto [edit, caption] : {std::pair{edtSessionFile, "Session File"}, std::pair{edtLogFile, "Log File"},
                               std::pair{edtBatchFile, "Batch File"}}) {
    auto* label = new QLabel(caption, this);
    label->setBuddy(edit);
    files->addRow(label, edit);
  }

  // Takes references to member pointers, so one call creates and stores a side's type label, logon
  // label and Config button.
  auto panel = [this](const char* name, const char* caption, QLabel*& type, const char* typeName, QLabel*& option,
                      const char* optionName, QPushButton*& config, const char* configName) {
    auto* box = new QGroupBox(caption, this);
    box->setObjectName(name);
    type = new QLabel(box);
    type->setObjectName(typeName);
    option = new QLabel(box);
    option->setObjectName(optionName);
    // The logon text can be long, so it is word-wrapped and selectable and can be read whole and
    // copied.
    option->setWordWrap(true);
    option->setTextInteractionFlags(Qt::TextSelectableByMouse);
    config = new QPushButton("Config", box);
    config->setObjectName(configName);
    // Both sides have a button captioned "Config"; the accessible name, such as "Config Source",
    // tells them apart.
    config->setAccessibleName(QString("Config ") + caption);
    // Not auto-default, so Enter still triggers the default OK button while a Config button has
    // the focus.
    config->setAutoDefault(false);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(type, 1);
    typeRow->addWidget(config);
    auto* form = new QFormLayout(box);
    form->addRow("Database:", typeRow);
    form->addRow("Logon:", option);
    return box;
  };
  pnlSourceDB = panel("pnlSourceDB", "Source", lblSourceDBType, "lblSourceDBType", lblSourceDBOptionString,
                      "lblSourceDBOptionString", btnSourceDBConfig, "btnSourceDBConfig");
  pnlDestDB = panel("pnlDestDB", "Destination", lblDestDBType, "lblDestDBType", lblDestDBOptionString,
                    "lblDestDBOptionString", btnDestDBConfig, "btnDestDBConfig");

  chkPasswordFromEnvironment =
      new QCheckBox("Leave the password out: the run reads it from FERROVAN_DB2_PASSWORD", this);
  chkPasswordFromEnvironment->setObjectName("chkPasswordFromEnvironment");
  // Enabled only when either side's logon is DB2, the kind that carries a password. It reads
  // Options after the factories were set above.
  bool hasPassword = dynamic_cast<TDB2DBLogonOption*>(Options.SourceLogonOption.get()) ||
                     dynamic_cast<TDB2DBLogonOption*>(Options.DestLogonOption.get());
  chkPasswordFromEnvironment->setEnabled(hasPassword);

  auto* schedule = new QGroupBox("Schedule with cron", this);
  schedule->setObjectName("pnlSchedule");
  // The schedule starts at 02:00.
  edtRunTime = new QTimeEdit(QTime(2, 0), schedule);
  edtRunTime->setObjectName("edtRunTime");
  edtRunTime->setDisplayFormat("HH:mm");
  cbbRunDays = new QComboBox(schedule);
  cbbRunDays->setObjectName("cbbRunDays");
  cbbRunDays->addItems({"Every day", "Monday to Friday"});
  edtCrontabLine = new QLineEdit(schedule);
  edtCrontabLine->setObjectName("edtCrontabLine");
  // Read-only: the line is produced only by UpdateCrontab from the other controls.
  edtCrontabLine->setReadOnly(true);
  edtCrontabLine->setMinimumWidth(560);
  btnCopyCrontab = new QPushButton("Copy", schedule);
  btnCopyCrontab->setObjectName("btnCopyCrontab");
  btnCopyCrontab->setAutoDefault(false);
  lblCrontabNote = new QLabel(schedule);
  lblCrontabNote->setObjectName("lblCrontabNote");
  lblCrontabNote->setWordWrap(true);
  auto* when = new QHBoxLayout;
  when->addWidget(edtRunTime);
  auto* daysLabel = new QLabel("Days", schedule);
  daysLabel->setBuddy(cbbRunDays);
  when->addWidget(daysLabel);
  when->addWidget(cbbRunDays);
  when->addStretch(1);
  auto* line = new QHBoxLayout;
  line->addWidget(edtCrontabLine, 1);
  line->addWidget(btnCopyCrontab);
  auto* scheduleForm = new QFormLayout(schedule);
  auto* timeLabel = new QLabel("Run at", schedule);
  timeLabel->setBuddy(edtRunTime);
  scheduleForm->addRow(timeLabel, when);
  auto* lineLabel = new QLabel("Crontab line", schedule);
  lineLabel->setBuddy(edtCrontabLine);
  scheduleForm->addRow(lineLabel, line);
  scheduleForm->addRow(lblCrontabNote);

  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  btnHelp = new QPushButton("Help", this);
  btnHelp->setObjectName("btnHelp");
  btnHelp->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(files);
  layout->addWidget(pnlSourceDB);
  layout->addWidget(pnlDestDB);
  layout->addWidget(chkPasswordFromEnvironment);
  layout->addWidget(schedule);
  layout->addLayout(buttons);

  connect(edtSessionFile, &TFileNameEdit::fileNameChanged, this, [this] { SessionFileChanged(); });
  for (TFileNameEdit* edit : {edtLogFile, edtBatchFile})
    connect(edit, &TFileNameEdit::fileNameChanged, this, [this] { UpdateCrontab(); });
  connect(edtRunTime, &QTimeEdit::timeChanged, this, [this] { UpdateCrontab(); });
  connect(cbbRunDays, &QComboBox::currentIndexChanged, this, [this] { UpdateCrontab(); });
  // The password mode changes both the logon text and the note, so both are rebuilt.
  connect(chkPasswordFromEnvironment, &QCheckBox::toggled, this, [this](bool on) {
    Options.SetPasswordFromEnvironment(on);
    ShowOptionStrings();
    UpdateCrontab();
  });
  connect(btnSourceDBConfig, &QPushButton::clicked, this, [this] {
    // The panels are redrawn only when the Logon Config frame was accepted.
    if (ConfigureLogon(Options.SourceLogonOption.get())) ShowOptionStrings();
  });
  connect(btnDestDBConfig, &QPushButton::clicked, this, [this] {
    if (ConfigureLogon(Options.DestLogonOption.get())) ShowOptionStrings();
  });
  connect(btnCopyCrontab, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(edtCrontabLine->text()); });
  connect(btnOK, &QPushButton::clicked, this, [this] {
    // accept() runs only after the file was written. On a failed check the window stays open with
    // the user's entries.
    if (CreateFile()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelp(HelpPage::BatchFile); });

  // Fills the panels and the crontab line once for the initial state, before any signal has fired.
  ShowOptionStrings();
  UpdateCrontab();
}

TDBBatchFileCreateDlg::~TDBBatchFileCreateDlg() = default;

bool TDBBatchFileCreateDlg::ConfigureLogon(TDBLogonOption* option) {
  if (!option) return false;
  // A connection of its own: "Test Connection" must not close or change the program's.
  TUniConnection connection;
  connection.ProviderName = option->DBType;
  // The frame is declared after connection, so the frame and the form inside it are destroyed
  // first and never outlive the connection they were given.
  QDialog frame(this);
  frame.setWindowTitle("Logon Config");
  TDBLogonForm* form = nullptr;
  auto* sqliteOption = dynamic_cast<TSqliteDBLogonOption*>(option);
  auto* db2Option = dynamic_cast<TDB2DBLogonOption*>(option);
  TSqliteLogonForm* sqlite = nullptr;
  TDB2LogonForm* db2 = nullptr;
  if (sqliteOption) {
    form = sqlite = new TSqliteLogonForm(&frame);
    sqlite->SetConnection(&connection);
    sqlite->edtSqliteFile->setEditText(Q(sqliteOption->Database));
  } else if (db2Option) {
    form = db2 = new TDB2LogonForm(&frame);
    db2->SetConnection(&connection);
    db2->edtUsername->setText(Q(db2Option->Username));
    db2->edtPassword->setText(Q(db2Option->Password));
    db2->edtServer->setEditText(Q(db2Option->Server));
    (db2Option->Protocol == "TCPIP" ? db2->rbTcpip : db2->rbStandard)->setChecked(true);
    db2->edtHostname->setText(Q(db2Option->Hostname));
    // An empty port leaves the spin box at its own value. Text that is not a number gives 0 from
    // toInt.
    if (!db2Option->Port.empty()) db2->edtPort->setValue(QString::fromStdString(db2Option->Port).toInt());
  } else {
    // Logon kinds other than SQLite and DB2 have no form here, so Config does nothing for them.
    return false;
  }
  form->SetFormUseMode(fumConfig);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &frame);
  connect(buttons, &QDialogButtonBox::accepted, &frame, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, &frame, &QDialog::reject);
  auto* layout = new QVBoxLayout(&frame);
  layout->addWidget(form);
  layout->addWidget(buttons);
  bool ok = RunConfigFrame ? RunConfigFrame(frame) : frame.exec() == QDialog::Accepted;
  // On Cancel nothing is copied back, and the option keeps its previous values.
  if (!ok) return false;
  if (sqlite) {
    sqliteOption->Database = sqlite->edtSqliteFile->currentText().toStdString();
  } else {
    db2Option->Username = db2->edtUsername->text().toStdString();
    db2Option->Password = db2->edtPassword->text().toStdString();
    db2Option->Server = db2->edtServer->currentText().toStdString();
    db2Option->Protocol = db2->Protocol().toStdString();
    // Host and port count with TCPIP only; the hidden boxes of Standard change nothing.
    if (db2Option->Protocol == "TCPIP") {
      db2Option->Hostname = db2->edtHostname->text().toStdString();
      db2Option->Port = std::to_string(db2->edtPort->value());
    }
  }
  return true;
}

void TDBBatchFileCreateDlg::ShowOptionStrings() {
  lblSourceDBType->setText(Q(Options.GetSourceDBType()));
  lblSourceDBOptionString->setText(Q(DisplayCmdLine(Options.SourceLogonOption.get())).trimmed());
  lblDestDBType->setText(Q(Options.GetDestDBType()));
  lblDestDBOptionString->setText(Q(DisplayCmdLine(Options.DestLogonOption.get())).trimmed());
  // A side without a database type has its whole panel hidden.
  pnlSourceDB->setVisible(!Options.GetSourceDBType().empty());
  pnlDestDB->setVisible(!Options.GetDestDBType().empty());
}

void TDBBatchFileCreateDlg::SetSessionFile(const std::string& sessionFile) {
  edtSessionFile->SetFileName(sessionFile);
  // The derived names are set directly, then the session is recorded. SessionFileChanged compares
  // against FSessionFile to tell derived names from typed ones.
  edtLogFile->SetFileName(ChangeFileExt(sessionFile, ".log"));
  edtBatchFile->SetFileName(ChangeFileExt(sessionFile, ".sh"));
  FSessionFile = sessionFile;
}

void TDBBatchFileCreateDlg::SessionFileChanged() {
  // Names the user has not changed follow the session; typed ones stay.
  std::string session = edtSessionFile->FileName();
  // Example: FSessionFile is "a.uld" and the log edit holds ChangeFileExt of it with ".log". A new
  // session "b.uld" moves the log edit to the ".log" name of "b.uld", while a log name the user
  // typed stays. Empty edits are filled too, and an empty session clears the names that follow it.
  for (auto [edit, ext] : {std::pair{edtLogFile, ".log"}, std::pair{edtBatchFile, ".sh"}})
    if (edit->FileName().empty() || edit->FileName() == ChangeFileExt(FSessionFile, ext))
      edit->SetFileName(session.empty() ? "" : ChangeFileExt(session, ext));
  FSessionFile = session;
}

QString TDBBatchFileCreateDlg::CrontabText() const {
  std::string batch = edtBatchFile->FileName(), log = edtLogFile->FileName();
  // Both names are needed for a line. An empty result with both names present is what
  // UpdateCrontab reports as a name that cannot stand in a crontab line.
  if (batch.empty() || log.empty()) return {};
  TCronSchedule schedule;
  schedule.Hour = edtRunTime->time().hour();
  schedule.Minute = edtRunTime->time().minute();
  // Index 1 is "Monday to Friday" because of the order in which the constructor added the items.
  schedule.WeekdaysOnly = cbbRunDays->currentIndex() == 1;
  // Both files become absolute names, so the line does not depend on the directory in which cron
  // starts the job.
  return Q(CrontabLine(schedule, AbsoluteName(batch), CronOutputFile(AbsoluteName(log))));
}

void TDBBatchFileCreateDlg::UpdateCrontab() {
  QString text = CrontabText();
  edtCrontabLine->setText(text);
  // Moves back to the start, so a line longer than the edit shows its beginning.
  edtCrontabLine->setCursorPosition(0);
  btnCopyCrontab->setEnabled(!text.isEmpty());
  QString note;
  // An empty line has two causes: a missing name, or names that CrontabLine refused.
  if (text.isEmpty())
    note = edtBatchFile->FileName().empty() || edtLogFile->FileName().empty()
               ? "Give the batch file and the log file a name to get the line for crontab -e."
               : "A file name with a line break (or a backslash before a percent sign) cannot stand in a crontab "
                 "line: choose another name.";
  else
    note = "Add the line with crontab -e. Each run logs to the log file; what it prints goes to " +
           Q(CronOutputFile(AbsoluteName(edtLogFile->FileName()))) + ".";
  // Added to every note, whether or not a line was built.
  if (Options.GetPasswordFromEnvironment())
    note += " The file holds no password: the job needs FERROVAN_DB2_PASSWORD in its environment (see Help).";
  lblCrontabNote->setText(note);
}

bool TDBBatchFileCreateDlg::CreateFile() {
  // The edits are copied in first because Validate and CreateBatchFile read the names from
  // Options.
  Options.SessionFile = edtSessionFile->FileName();
  Options.LogFile = edtLogFile->FileName();
  Options.BatchFile = edtBatchFile->FileName();
  if (!Options.Validate()) {
    UiShowMessage(Options.ErrorMessage);
    return false;
  }
  try {
    Options.CreateBatchFile();
  } catch (const std::exception& e) {
    UiShowMessage(ExceptionMessage(e));
    return false;
  }
  UiShowMessage("File " + Options.BatchFile + " Created.");
  return true;
}

void ShowBatchFileDialog(TDBObjectFactory* sourceFactory, TDBObjectFactory* destFactory, const std::string& sessionFile,
                         QWidget* parent) {
  // A stack object: exec blocks until the window closes, and the dialog is destroyed on return.
  TDBBatchFileCreateDlg dialog(sourceFactory, destFactory, parent);
  if (!sessionFile.empty()) dialog.SetSessionFile(sessionFile);
  dialog.exec();
}
