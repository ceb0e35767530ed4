#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "session/UBatchOptions.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TDBLogonOption;
class TDBObjectFactory;
class TFileNameEdit;

// The "Create Batch File" window: writes an sh script that runs a saved session with
// the logons of the program's current connections, and shows the crontab line that
// runs the script on a schedule.
class TDBBatchFileCreateDlg : public QDialog {
  Q_OBJECT
 public:
  TDBBatchFileCreateDlg(TDBObjectFactory* sourceFactory, TDBObjectFactory* destFactory, QWidget* parent = nullptr);
  ~TDBBatchFileCreateDlg() override;

  // The session edit; the log and batch edits follow with the extensions ".log" and ".sh".
  void SetSessionFile(const std::string& sessionFile);
  // "OK": copies the edits into the options, checks them and writes the file; false
  // (with the message shown) when a check or the writing failed.
  bool CreateFile();
  // The crontab line for the edits and the schedule; empty when it cannot be written.
  QString CrontabText() const;
  // "Config": edits one side's logon for the batch file in a logon window of its kind
  // ("Logon Config"); the program's own connection is left alone. True after OK.
  bool ConfigureLogon(TDBLogonOption* option);
  // Runs the "Logon Config" frame; true for OK. Unset: modally. Tests fill it in instead.
  std::function<bool(QDialog& frame)> RunConfigFrame;

  TDBBatchOptions Options;

  TFileNameEdit *edtSessionFile, *edtLogFile, *edtBatchFile;
  QGroupBox *pnlSourceDB, *pnlDestDB;
  QLabel *lblSourceDBType, *lblSourceDBOptionString, *lblDestDBType, *lblDestDBOptionString;
  QPushButton *btnSourceDBConfig, *btnDestDBConfig;
  QCheckBox* chkPasswordFromEnvironment;
  QTimeEdit* edtRunTime;
  QComboBox* cbbRunDays;
  QLineEdit* edtCrontabLine;
  QPushButton* btnCopyCrontab;
  QLabel* lblCrontabNote;
  QPushButton *btnOK, *btnCancel, *btnHelp;

 private:
  void ShowOptionStrings();
  void UpdateCrontab();
  void SessionFileChanged();
  std::string FSessionFile;
};

// Opens the window modally for a session file (empty: the user picks one in it).
void ShowBatchFileDialog(TDBObjectFactory* sourceFactory, TDBObjectFactory* destFactory, const std::string& sessionFile,
                         QWidget* parent = nullptr);
