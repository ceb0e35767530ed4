/*
 * Builds the "Save Session" dialog and its modal entry point. Setup fills in the file name, the
 * filter, the default extension and the description line. OK and "Save & Make Batch File" both run
 * Confirm and differ only in the MakeBatch flag. Confirm leaves the checks and completion of the
 * name to ResolveSessionFileName. On failure it shows that function's error and keeps the dialog
 * open; on success it records the result and accepts. ShowSessionSaveDialog sets up a dialog over
 * the active window, runs ShowHook when one is set and the modal loop otherwise, and returns
 * Result. After Cancel the result stays as it was constructed.
 */
#include "ui/USessionSaveDlg.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/UBatchOptions.h"
#include "ui/UFileNameEdit.h"
#include "ui/UUiDialogs.h"

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("dlgSessionSave");
  setWindowTitle("Save Session");
  auto* layout = new QVBoxLayout(this);
  lblSessionDesc = new QLabel;
  lblSessionDesc->setObjectName("lblSessionDesc");
  layout->addWidget(lblSessionDesc);
  auto* form = new QFormLayout;
  edtSessionFile = new TFileNameEdit;
  edtSessionFile->setObjectName("edtSessionFile");
  edtSessionFile->DialogTitle = "Save Session";
  edtSessionFile->SetAccessibleName("Session File");
  auto* label = new QLabel("Session File");
  label->setObjectName("lblSessionFile");
  label->setBuddy(edtSessionFile);
  form->addRow(label, edtSessionFile);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSave = new QPushButton("OK");
  btnSave->setObjectName("btnSave");
  btnSave->setDefault(true);
  // In a button text "&&" shows one ampersand, since a single "&" marks a keyboard mnemonic.
  btnBatch = new QPushButton("Save && Make Batch File");
  btnBatch->setObjectName("btnBatch");
  btnCancel = new QPushButton("Cancel");
  btnCancel->setObjectName("btnCancel");
  for (auto* button : {btnSave, btnBatch, btnCancel}) buttons->addWidget(button);
  layout->addLayout(buttons);
  resize(560, height());
  connect(btnSave, &QPushButton::clicked, this, [this] { Confirm(false); });
  connect(btnBatch, &QPushButton::clicked, this, [this] { Confirm(true); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSessionSaveDlg::Setup(const std::string& fileName, const std::string& filter, const std::string& defaultExt,
                            const std::string& description) {
  edtSessionFile->SetFileName(fileName);
  // "Import From Table Session(*.uld)|*.uld": the file dialog wants the part before "|".
  edtSessionFile->Filter = filter.substr(0, filter.find('|'));
  DefaultExt = defaultExt;
  lblSessionDesc->setText(QString::fromStdString(description));
}

bool TSessionSaveDlg::Confirm(bool makeBatch) {
  std::string name, error;
  if (!ResolveSessionFileName(edtSessionFile->FileName(), DefaultExt, name, error)) {
    UiShowMessage(error);
    edtSessionFile->setFocus();
    return false;
  }
  // The resolved name, with its folder and extension, is written back and stored in the result.
  edtSessionFile->SetFileName(name);
  FResult.Saved = true;
  FResult.MakeBatch = makeBatch;
  FResult.FileName = name;
  accept();
  return true;
}

std::function<void(TSessionSaveDlg&)>& TSessionSaveDlg::ShowHook() {
  // A function-local static, so one hook serves every dialog and stays set until it is cleared.
  static std::function<void(TSessionSaveDlg&)> hook;
  return hook;
}

TSessionSaveDialogResult ShowSessionSaveDialog(const std::string& fileName, const std::string& filter,
                                               const std::string& defaultExt, const std::string& description) {
  // With no active window the parent is null and the dialog is top-level.
  TSessionSaveDlg dialog(QApplication::activeWindow());
  dialog.Setup(fileName, filter, defaultExt, description);
  if (TSessionSaveDlg::ShowHook())
    TSessionSaveDlg::ShowHook()(dialog);
  else
    dialog.exec();
  return dialog.Result();
}
