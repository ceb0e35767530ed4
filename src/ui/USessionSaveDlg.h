#pragma once

#include <QDialog>
#include <string>

#include "session/USessionManager.h"

class QLabel;
class QPushButton;
class TFileNameEdit;

// "Save Session": where the session file goes, checked before the dialog closes (a
// name without folder goes into the documents folder's "Ferrovan", blanks made "_"; a
// name without extension gets the session's).
class TSessionSaveDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TSessionSaveDlg(QWidget* parent = nullptr);

  // The session's file name, its filter ("text|pattern") and extension, and the line
  // that says which session it is.
  void Setup(const std::string& fileName, const std::string& filter, const std::string& defaultExt,
             const std::string& description);
  // OK or the batch button: true, and the dialog closed, when the name passed.
  bool Confirm(bool makeBatch);
  TSessionSaveDialogResult Result() const { return FResult; }

  TFileNameEdit* edtSessionFile;
  QLabel* lblSessionDesc;
  QPushButton* btnSave;
  QPushButton* btnBatch;
  QPushButton* btnCancel;

  // Replaces the modal loop in tests.
  static std::function<void(TSessionSaveDlg&)>& ShowHook();

 private:
  std::string DefaultExt;
  TSessionSaveDialogResult FResult;
};

// The session manager's save window: the dialog above, modally.
TSessionSaveDialogResult ShowSessionSaveDialog(const std::string& fileName, const std::string& filter,
                                               const std::string& defaultExt, const std::string& description);
