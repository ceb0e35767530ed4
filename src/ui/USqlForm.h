#pragma once

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "ui/UChildWindow.h"

class QAction;
class QFont;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTableView;
class QThread;
class QTimer;
class QToolButton;
class TDBDictionary;
class TDBObjectFactory;
class TSettingsStore;
class TSqlHighlighter;
class TSqlResultModel;
class TUniConnection;
class TUniQuery;

// Where the recent SQL files are kept.
extern const char* const SqlFileListKey;

// The SQL window: an editor for SQL against the destination database, a run that shows
// a query's rows in a grid or a script's affected rows, and the grid's clipboard.
// Statements run on a worker thread on the window's connection; while a run goes on the
// window touches neither the connection nor its queries, and Stop cancels the running
// statement from the window's thread.
class TSqlForm : public QWidget, public TChildWindow {
  Q_OBJECT
 public:
  // What the grid's Copy takes: the way the user selected.
  enum class TSelectKind { Cell, Row, Column, All };
  enum class TSaveAnswer { Save, Discard, Cancel };

  explicit TSqlForm(TSettingsStore* settings = nullptr, QWidget* parent = nullptr);
  ~TSqlForm() override;

  // Binds the window to the factory's connection (the destination's).
  void SetDB(TDBObjectFactory* factory);
  // The editor takes the file's text (UTF-8); raises EFileError when it cannot be read.
  void LoadFile(const std::string& fileName);
  void SetSql(const std::string& sqlText);
  // When the editor is not empty: asks for a file and saves to it; false when cancelled
  // or empty.
  bool SaveFile();
  // Runs the selection, or the whole text without one. Returns at once: the run goes on
  // in the background; Finished is emitted at its end.
  void Run();
  // Asks the running statement to stop; the script runs no further statement.
  void Stop();
  std::string FileName() const { return FFileName; }
  bool Modified() const;

  // TChildWindow
  bool CloseQuery() override;
  std::string GetActiveFileName() override;
  bool IsRunning() const override { return FRunning; }

  // The window's questions and choices; unset, the standard dialogs. Tests set them.
  // (title, prompt) -> the typed value, or empty on cancel.
  std::function<std::string(const std::string& title, const std::string& prompt)> InputValue;
  std::function<std::string()> PickOpenFile;
  std::function<std::string()> PickSaveFile;
  std::function<TSaveAnswer(const std::string& text)> AskSave;
  std::function<void(const std::string& text)> ShowMessage;
  std::function<bool(QFont& font)> PickFont;
  // The application's memory log; unset, nothing is logged.
  std::function<void(const std::string& text)> LogToMemory;

  // The text for the grid's Copy: tab-separated values, each line ending in CR LF.
  QString GridCopyText();
  TSelectKind SelectKind() const { return FSelectKind; }

  QToolButton *tbLoad, *tbSave, *tbClear, *tbRun, *tbBreak, *btnWrap;
  QAction *actClear, *actRunSql, *actPause, *actCopyGrid, *actPasteGrid, *actFont;
  QMenu* mnuRecent;
  QPlainTextEdit* edtSql;
  QSplitter* splitter;
  QWidget *pnlInfo, *pnlGrid;
  QPlainTextEdit* memInfo;
  QTableView* SqlGrid;
  QStatusBar* SqlStatusBar;
  QLabel* lblStatus;
  TSqlResultModel* Model;
  TSqlHighlighter* Highlighter;

 signals:
  // The end of a run: its text shown, the grid or the affected rows in place.
  void Finished();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct TRunResult;
  void AddInfo(const QString& text, const QColor& colour);
  // A failure while the grid may be showing: the messages, in red, come into view above
  // the rows read so far.
  void ShowError(const QString& text);
  void ShowGrid(bool grid);
  void Progress(long long total);
  void RunDone(std::shared_ptr<TRunResult> result);
  void RunInBackground(std::shared_ptr<TRunResult> result, const std::string& text, bool query);
  void OpenDialog();
  void FillRecentMenu();
  void AddRecent(const std::string& fileName);
  void CopyGrid();
  void PasteGrid();
  void WriteCell(int row, int column, const QString& text);
  void ChooseFont();
  void Message(const std::string& text);

  TSettingsStore* FSettings;
  TUniConnection* FConnection = nullptr;
  TDBDictionary* FDictionary = nullptr;
  // The query whose rows the grid shows and one for the script's other statements; a
  // statement that yields rows swaps them.
  std::unique_ptr<TUniQuery> FQuery, FScratch;
  std::string FShownSql;
  std::string FFileName;
  QThread* FThread = nullptr;
  QTimer* FCancelTimer = nullptr;
  bool FRunning = false;
  std::atomic<bool> FStopRequested{false};
  TSelectKind FSelectKind = TSelectKind::Cell;
};
