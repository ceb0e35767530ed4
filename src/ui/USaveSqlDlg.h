#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QPushButton;
class TFileNameEdit;

// "Save To Sql File": the script file a run writes instead of loading the table, and
// whether it is written in UTF-16.
class TSaveSqlDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TSaveSqlDlg(QWidget* parent = nullptr);

  // OK: an empty name is refused and the dialog stays open; a name without an
  // extension gets ".sql".
  void Confirm();
  std::string FileName() const;
  void SetFileName(const std::string& fileName);
  bool Unicode() const;

  TFileNameEdit* edtSqlFile;
  QCheckBox* chkUnicode;
  QPushButton* btnOK;
  QPushButton* btnCancel;
};
