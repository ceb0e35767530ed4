/*
 * Builds the "Save To Sql File" dialog: a file-name edit filtered to .sql files, a Unicode check
 * box, and OK and Cancel buttons. OK runs Confirm, which trims the name, refuses an empty one with
 * a message and puts focus back on the edit, adds ".sql" when the name has no extension, writes
 * the name back and accepts. Callers then read FileName and Unicode.
 */
#include "ui/USaveSqlDlg.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/UPaths.h"
#include "base/UStrings.h"
#include "ui/UFileNameEdit.h"
#include "ui/UUiDialogs.h"

TSaveSqlDlg::TSaveSqlDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("dlgSaveSql");
  setWindowTitle("Save To Sql File");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  edtSqlFile = new TFileNameEdit;
  edtSqlFile->setObjectName("edtSqlFile");
  edtSqlFile->Filter = "Sql files (*.sql)";
  edtSqlFile->DialogTitle = "Save To Sql File";
  edtSqlFile->SetAccessibleName("Sql File");
  auto* label = new QLabel("Sql File");
  label->setBuddy(edtSqlFile);
  form->addRow(label, edtSqlFile);
  layout->addLayout(form);
  chkUnicode = new QCheckBox("Use Unicode Encode");
  chkUnicode->setObjectName("chkUnicode");
  layout->addWidget(chkUnicode);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton("OK");
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel");
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // Sets only the width; the height stays what the layout gave it.
  resize(520, height());
  connect(btnOK, &QPushButton::clicked, this, [this] { Confirm(); });
  // Cancel rejects at once, with no name check.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSaveSqlDlg::Confirm() {
  std::string name = Trim(edtSqlFile->FileName());
  if (name.empty()) {
    UiShowMessage("Please input Sql file name.");
    edtSqlFile->setFocus();
    return;
  }
  // Example: "out" becomes "out.sql"; "out.txt" stays as it is.
  if (ExtractFileExt(name).empty()) name += ".sql";
  // The trimmed, completed name is written back, so FileName returns the name that was checked.
  edtSqlFile->SetFileName(name);
  accept();
}

std::string TSaveSqlDlg::FileName() const { return edtSqlFile->FileName(); }
void TSaveSqlDlg::SetFileName(const std::string& fileName) { edtSqlFile->SetFileName(fileName); }
bool TSaveSqlDlg::Unicode() const { return chkUnicode->isChecked(); }
