#pragma once

#include <QDialog>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/UStrings.h"
#include "engine/UOutputer.h"
#include "ui/UConvertControllers.h"
#include "ui/UConvertForm.h"
#include "ui/UConvertSessionExecuteController.h"
#include "ui/UConvertSessionViewConfiguration.h"
#include "ui/UWindowUIPackages.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QTableWidget;
class TDBObjectFactory;
class TConvertObjectFactory;
class TMapController;
class TTableSourceOptions;
class TTableDestOptions;
class TBatchDBDestOptions;
class TTransveyBatchDBSourceOptions;
class TTransveyTableMapOptions;
class TGUIProgressMonitor;

// Fills a one-column "Table" list (the wizard's schema pages) with names.
void FillTableList(QTableView* grid, const TStringList& names);

// The source schema of the all-tables window and wizard; SQLite has no schemas to choose.
class TBatchDBSourceView : public TDataConvertView {
 public:
  explicit TBatchDBSourceView(TSourceSchemaUIPackage& package);
  ~TBatchDBSourceView() override;

  TSourceSchemaUIPackage& Package;

 private:
  QObject Receiver;
};

class TBatchDBSourceController : public TSourceController {
 public:
  void InitUI() override;
  void InitData() override;
  void ModelToView() override;
  void ViewToModel() override;
  void ViewChanged(void* sender) override;

  TTransveyBatchDBSourceOptions* Options() const;
  TBatchDBSourceView* SchemaView() const { return static_cast<TBatchDBSourceView*>(View.get()); }

 private:
  void FillWizardList();
};

// The destination schema and the load type ("Replace" or "Append").
class TBatchDBDestView : public TDataConvertView {
 public:
  explicit TBatchDBDestView(TDestSchemaUIPackage& package);
  ~TBatchDBDestView() override;
  std::string LoadType() const;
  void SetLoadType(const std::string& type);

  TDestSchemaUIPackage& Package;
  std::vector<QRadioButton*> Types;

 private:
  QObject Receiver;
};

class TBatchDBDestController : public TDataConvertController {
 public:
  void InitUI() override;
  void InitData() override;
  void ModelToView() override;
  void AfterModelToView() override;
  void ViewToModel() override;
  void ViewChanged(void* sender) override;

  TBatchDBDestOptions* Options() const;
  TBatchDBDestView* DestView() const { return static_cast<TBatchDBDestView*>(View.get()); }

 private:
  void FillSchemas();
  void FillWizardList();
};

// The field map of one table, edited in a dialog of its own.
class TMapFieldsDlg : public QDialog {
  Q_OBJECT
 public:
  explicit TMapFieldsDlg(QWidget* parent = nullptr);
  ~TMapFieldsDlg() override;
  QTableWidget* grdFields;
  TMapUIPackage Package;
};

// Builds and edits the field-map text of one source table and one destination table.
class TFieldsMapper {
 public:
  TFieldsMapper();
  ~TFieldsMapper();
  void SetOptions(TTableSourceOptions* source, TTableDestOptions* dest);
  // The source's preview and the destination's fields; then the map of MapString, or
  // the automatic one when MapString is empty.
  void Load();
  std::string GetMapString() const;
  bool Validate();
  // Load, then the dialog; true after OK.
  bool Execute();

  std::string MapString;
  // Replaced by tests: shows the dialog modally, true after OK.
  std::function<bool(TMapFieldsDlg& dialog)> ShowDialog;
  TMapFieldsDlg& Dialog() { return *Dlg; }
  TMapController& Controller() { return *Map; }

 private:
  TTableSourceOptions* Source = nullptr;
  TTableDestOptions* Dest = nullptr;
  std::unique_ptr<TMapFieldsDlg> Dlg;
  std::unique_ptr<TMapController> Map;
  bool Bound = false;
};

// The tables grid: per source table whether it is imported, into which destination
// table (or "To Be Created"), its field map, and the result of the last run.
class TTransveyTableMapController : public TDataConvertController {
 public:
  enum { colInclude, colSource, colDest, colFields, colResult, colRows };
  TTransveyTableMapController();
  ~TTransveyTableMapController() override;

  void InitUI() override;
  void InitData() override;
  void CheckModel() override;
  void ModelToView() override;
  void ViewToModel() override;
  bool Validate() override;

  void SetOptions(TTransveyTableMapOptions* map, TTransveyBatchDBSourceOptions* source, TBatchDBDestOptions* dest);
  void SourceChanged();
  void DestChanged();
  // A run may have created tables: their rows name them and the list offers them.
  void AfterRun();
  void EditFields(int row);
  void ShowSourceData(int row);
  void ShowDestData(int row);

  int RowCount() const;
  bool RowIncluded(int row) const;
  std::string RowSource(int row) const;
  std::string RowDest(int row) const;
  void SetRowIncluded(int row, bool on);
  void SetRowDest(int row, const std::string& name);
  // The destination list: the schema's tables, then "To Be Created".
  const QStringList& DestItems() const { return Items; }
  // The destinations that hold rows, of the ticked rows a Replace would empty.
  std::vector<std::string> TablesReplaceWouldEmpty();

  QTableWidget* grdTables = nullptr;
  TFieldsMapper Mapper;
  // Whether Validate reads the destination schema's columns at once for the maps it
  // builds; off, each table is asked on its own (for comparing the two).
  bool ReadSchemaColumnsAtOnce = true;
  // Shows the rows of a table (View Data); unset, the data buttons do nothing.
  std::function<void(TDBObjectFactory* database, const std::string& sql)> ShowData;

 private:
  void RowsFromSource();
  void FillDestList();
  void MatchRows();
  void BindMapper(int row);
  // The map of row: the stored one, else the automatic one, built and stored now.
  // Building it asks both databases about the table, so it waits until a run or a save
  // validates the grid, or the row's map is edited.
  void EnsureFieldsMap(int row);
  bool HasRealDest(int row) const;
  void SetAll(bool on);
  void AddRow(int row, bool included, const std::string& source, const std::string& dest);

  TTransveyTableMapOptions* Map = nullptr;
  TTransveyBatchDBSourceOptions* Source = nullptr;
  TBatchDBDestOptions* Dest = nullptr;
  QStringList Items;
  QObject Receiver;
  bool Filling = false;
};

// The grid's Result and Rows columns follow the run table by table.
class TGridBatchOutputer : public TBatchOutputer {
 public:
  explicit TGridBatchOutputer(QTableWidget* grid) : Grid(grid) {}
  void SelectItem(const std::string& sourceName) override;
  void SetResult(bool succeeded) override;
  void SetRowCount(int64_t rows) override;
  void SetDestName(const std::string& destName) override;
  void Clear() override;
  void SetItemCount(int) override {}

 private:
  QTableWidget* Grid;
  int Current = -1;
};

// A second progress bar counts the tables done.
class TProgressBatchOutputer : public TBatchOutputer {
 public:
  explicit TProgressBatchOutputer(TProgressBatchOutputUIPackage& package);
  ~TProgressBatchOutputer() override;
  void SelectItem(const std::string& sourceName) override;
  void SetResult(bool succeeded) override;
  void SetRowCount(int64_t rows) override;
  void SetDestName(const std::string& destName) override;
  void Clear() override;
  void SetItemCount(int count) override;

 private:
  void Update();
  std::unique_ptr<TGUIProgressMonitor> Monitor;
  std::string SourceName, DestName;
  int64_t Rows = 0;
  int Done = 0;
};

class TBatchLoadSessionExecuteController : public TConvertSessionExecuteController {
 public:
  static constexpr const char* ReplaceQuestion =
      "Replace deletes every row of these tables before importing:\n\n%s\nDelete the rows and import?";

  ~TBatchLoadSessionExecuteController() override;
  void InitUI() override;
  void Execute() override;
  // The run, unless the destination cannot be reached or the user keeps the rows of
  // the tables a Replace would empty.
  bool CanExecute();
  TBatchOutputer* BatchOutputer() const { return FBatchOutputer.get(); }
  // The tables a Replace would empty; set by the view configuration.
  std::function<std::vector<std::string>()> NonEmptyTables;

 private:
  std::unique_ptr<TBatchOutputer> FBatchOutputer;
};

class TTransveyBatchLoadSessionViewConfiguration : public TConvertSessionViewConfiguration {
 public:
  void SetSession(TConvertSession* session) override;
  void InitUI(TConvertUIPackage* package) override;

  TBatchDBSourceController* BatchSource() const { return static_cast<TBatchDBSourceController*>(SourceController); }
  TBatchDBDestController* BatchDest() const { return static_cast<TBatchDBDestController*>(DestController); }
  TBatchLoadSessionExecuteController* BatchExecute() const {
    return static_cast<TBatchLoadSessionExecuteController*>(ExecuteController);
  }
  TTransveyTableMapController* TableMapController = nullptr;

 protected:
  void ConnectEvents() override;
  std::unique_ptr<TDataConvertController> CreateSourceController() override;
  std::unique_ptr<TDataConvertController> CreateDestController() override;
  std::unique_ptr<TConvertSessionExecuteController> CreateExecuteController() override;
  void CreateExtraControllers() override;
};

// "Import All Tables": the tables of the SQLite file into tables of one DB2 schema.
class TDBBatchLoadForm : public TConvertForm {
  Q_OBJECT
 public:
  TDBBatchLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB, TConvertObjectFactory* sourceConvert,
                   TConvertObjectFactory* destConvert, QWidget* parent = nullptr);

  TTransveyBatchLoadSessionViewConfiguration* BatchConfiguration() const {
    return static_cast<TTransveyBatchLoadSessionViewConfiguration*>(ViewConfiguration());
  }
  TTransveyTableMapController& TableMap() const { return *BatchConfiguration()->TableMapController; }
  // View Data of the current row: its SQLite table, or (dest) its DB2 table in the
  // session's schema; nothing for a row without a table there.
  void ShowRowData(bool dest);

 protected:
  std::unique_ptr<TConvertSession> CreateSession() override;
  std::unique_ptr<TConvertUIPackage> CreateUIPackage() override;
  std::unique_ptr<TConvertSessionViewConfiguration> CreateViewConfiguration() override;
  void AfterConvert() override;

 private:
  TDBObjectFactory *SourceDB, *DestDB;
  TConvertObjectFactory *SourceConvert, *DestConvert;
};

// An all-tables window in its ready state, loaded from fileName when one is given; a
// session that cannot be read is reported and the window stays, unloaded.
TDBBatchLoadForm* CreateBatchLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                      TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                      TSessionManager* sessionManager, TLogSink* logSink, const std::string& fileName);
