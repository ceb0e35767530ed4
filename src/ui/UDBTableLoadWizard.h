#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/UConvertWizard.h"
#include "ui/UDBTableLoadForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;
class QTableWidget;
class QTabWidget;
class QToolButton;
class TFileNameEdit;
class TDBObjectFactory;
class TConvertObjectFactory;
class TSessionManager;
class TLogSink;
class TTableSourceOptions;

// The source table's field names and sample rows in a grid: a header row of names, a
// first column of row numbers, each column as wide as its longest text up to 200 pixels.
class TSourceDataGridMapper {
 public:
  static constexpr int MaxColumnWidth = 200;
  TSourceDataGridMapper(QTableWidget* grid, TTableSourceOptions* source) : Grid(grid), Source(source) {}
  void Fill();

 private:
  void FitColumn(int column, const QString& text);
  QTableWidget* Grid;
  TTableSourceOptions* Source;
};

// Page 1: the source table, with sample rows.
class TOpenDBTableDlg : public TWizardDlg {
  Q_OBJECT
 public:
  explicit TOpenDBTableDlg(QWidget* parent = nullptr);
  QComboBox* cbbSourceSchema;
  QCheckBox* chkShowViews;
  QComboBox* cbbSourceTable;
  QTableWidget* DataGrid;
};

// Page 2: the destination table and the column map.
class TSetTableDlg : public TWizardDlg {
  Q_OBJECT
 public:
  explicit TSetTableDlg(QWidget* parent = nullptr);
  QComboBox* cbbDestSchema;
  QComboBox* cbbDestTable;
  QToolButton* btnNewTable;
  QToolButton* btnRefreshTables;
  QComboBox* cbbLoadType;
  QComboBox* cbbUpdateKey;
  QTableWidget* grdFields;
};

// Page 3: the preview, which rows, the error limit and the log file; Import runs.
class TPreviewDlg : public TWizardDlg {
  Q_OBJECT
 public:
  explicit TPreviewDlg(QWidget* parent = nullptr);
  QTableWidget* grdPreview;
  QComboBox* cbbConvertRows;
  QSpinBox* edtConvertRows;
  QSpinBox* edtSkipRows;
  QSpinBox* edtErrorsToAllow;
  TFileNameEdit* edtLogFile;

 protected:
  // The preview opens at its first column however it was left.
  void showEvent(QShowEvent* event) override;
};

// Page 4: the run's progress and messages.
class TOutputDlg : public TConvertDlg {
  Q_OBJECT
 public:
  explicit TOutputDlg(QWidget* parent = nullptr);
  QProgressBar* pbConvert;
  QLabel* lblPercent;
  QLabel* lblMessage;
  QPlainTextEdit* memOutput;
};

// The table window's configuration spread over the wizard's pages: the source controls
// on one dialog, the destination's on another, and the source's sample rows in a grid.
class TTableWizardViewConfiguration : public TTransveyTableLoadSessionViewConfiguration {
 public:
  TTableWizardViewConfiguration(QWidget* sourceForm, QWidget* destForm, QTableWidget* sourceDataGrid)
      : TTransveyTableLoadSessionViewConfiguration(sourceForm), DestForm(destForm), SourceDataGrid(sourceDataGrid) {}
  void SetSession(TConvertSession* session) override;
  void InitUI(TConvertUIPackage* package) override;
  TSourceDataGridMapper* GridMapper() const { return Mapper.get(); }

 protected:
  void ConnectEvents() override;
  std::unique_ptr<TDataConvertController> CreateDestController() override;

 private:
  QWidget* DestForm;
  QTableWidget* SourceDataGrid;
  std::unique_ptr<TSourceDataGridMapper> Mapper;
};

// A load session built page by page: source, destination table and map, preview, run.
class TLoadWizard : public TConvertWizard {
 public:
  TLoadWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB, TConvertObjectFactory* sourceConvert,
              TConvertObjectFactory* destConvert);

  // Handed in after Build, as the window gets them.
  void SetSessionManager(TSessionManager* manager);
  void SetLogSink(TLogSink* sink);

  TSetTableDlg* SetTableDialog() const;
  TPreviewDlg* PreviewDialog() const;
  TOutputDlg* OutputDialog() const;
  TTableWizardViewConfiguration* TableConfiguration() const;

 protected:
  virtual std::unique_ptr<TWizardDlg> CreateSourceDialog() = 0;
  virtual std::unique_ptr<TOutputDlg> CreateOutputDialog() = 0;
  std::vector<std::unique_ptr<TWizardDlg>> CreateDialogs() override;
  std::unique_ptr<TConvertSession> CreateSession() override;
  std::unique_ptr<TConvertSessionExecuteController> CreateExecuteController() override;
  std::vector<TDataConvertController*> PageControllers(int page) override;

  TDBObjectFactory *SourceDB, *DestDB;
  TConvertObjectFactory *SourceConvert, *DestConvert;
};

// The "Import From Table" session as a wizard.
class TTransveyTableWizard : public TLoadWizard {
 public:
  using TLoadWizard::TLoadWizard;
  TOpenDBTableDlg* SourceDialog() const;

 protected:
  std::unique_ptr<TWizardDlg> CreateSourceDialog() override;
  std::unique_ptr<TOutputDlg> CreateOutputDialog() override;
  std::unique_ptr<TConvertUIPackage> CreateUIPackage() override;
  void InitPackage(TConvertUIPackage& package) override;
  std::unique_ptr<TConvertSessionViewConfiguration> CreateViewConfiguration() override;
  std::vector<std::string> StepNames() const override;
};

// Builds the table wizard and shows it until its last dialog closes; what goes wrong
// while building is shown to the user.
void RunTableWizard(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB, TConvertObjectFactory* sourceConvert,
                    TConvertObjectFactory* destConvert, TSessionManager* sessionManager, TLogSink* logSink,
                    QWidget* parent);
