#pragma once

#include <QObject>
#include <memory>
#include <string>

#include "ui/UConvertControllers.h"
#include "ui/UConvertForm.h"
#include "ui/UConvertSessionViewConfiguration.h"
#include "ui/UDBTableLoadForm.h"

class QPlainTextEdit;
class QTableWidget;
class TDBObjectFactory;
class TConvertObjectFactory;
class TQuerySourceOptions;
class TSourceQueryOptions;
class TSourceQueryUIPackage;

// The query text of a query source. Typing changes nothing until the next Get Fields
// or the next run takes the text.
class TSourceQueryView : public TDataConvertView {
 public:
  explicit TSourceQueryView(TSourceQueryUIPackage& package);
  bool Validate() override;

  QPlainTextEdit* edtSql;
};

class TSourceQueryController : public TDataConvertController {
 public:
  void InitUI() override;
  void ModelToView() override;
  void ViewToModel() override;

  TSourceQueryOptions* Options() const;
  TSourceQueryView* QueryView() const { return static_cast<TSourceQueryView*>(View.get()); }
};

// The source of the query window and wizard: rows selection and the query text, with
// Get Fields reading the query's field names and sample rows.
class TLoadQuerySourceController : public TSourceController {
 public:
  // The destination table name a query proposes.
  static constexpr const char* QueryItemName = "Data";

  TLoadQuerySourceController();
  void SetModel(TDataConvertModel* model) override;
  void InitUIForSubControllers() override;
  // A loaded session: the stored query's fields and sample rows, before the editor
  // shows the text, so a query that now fails stops the load with the editor as it was.
  void AfterModelToView() override;

  // Takes the editor's text, reads the query's fields and sample rows and raises the
  // change. A query that fails leaves no fields and raises its error after the change.
  void GetFields();
  // "Execute Query": the editor's text, read-only statements only, in the View Data
  // window on the SQLite file; an empty editor shows nothing. Raises what stops it.
  void ExecuteQuery();

  TQuerySourceOptions* Options() const;
  TSourceQueryController* QueryController;

 private:
  QObject Receiver;
};

class TTransveyQueryLoadSessionViewConfiguration : public TConvertSessionViewConfiguration {
 public:
  // destForm: where the destination controls are looked up.
  explicit TTransveyQueryLoadSessionViewConfiguration(QWidget* destForm) : DestForm(destForm) {}
  void SetSession(TConvertSession* session) override;
  void InitUI(TConvertUIPackage* package) override;

  TLoadQuerySourceController* QuerySource() const { return static_cast<TLoadQuerySourceController*>(SourceController); }
  TTableLoadDestController* TableDest() const { return static_cast<TTableLoadDestController*>(DestController); }
  TTableLoadExecuteController* TableExecute() const {
    return static_cast<TTableLoadExecuteController*>(ExecuteController);
  }
  TMapController* MapController = nullptr;
  TPreviewController* PreviewController = nullptr;
  // The wizard's grid of sample rows, refilled when the source changes; none in the window.
  QTableWidget* SourceDataGrid = nullptr;

 protected:
  void ConnectEvents() override;
  std::unique_ptr<TDataConvertController> CreateSourceController() override;
  std::unique_ptr<TDataConvertController> CreateDestController() override;
  std::unique_ptr<TConvertSessionExecuteController> CreateExecuteController() override;
  void CreateExtraControllers() override;

 private:
  void FillSourceDataGrid();
  QWidget* DestForm;
};

// "Import From Query": the result of one SQLite query into one DB2 table.
class TDBQueryLoadForm : public TConvertForm {
  Q_OBJECT
 public:
  TDBQueryLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB, TConvertObjectFactory* sourceConvert,
                   TConvertObjectFactory* destConvert, QWidget* parent = nullptr);

  TTransveyQueryLoadSessionViewConfiguration* QueryConfiguration() const {
    return static_cast<TTransveyQueryLoadSessionViewConfiguration*>(ViewConfiguration());
  }
  // "Save to Sql": checked like Import, then the script file is asked for and written.
  void SaveSql();

 protected:
  std::unique_ptr<TConvertSession> CreateSession() override;
  std::unique_ptr<TConvertUIPackage> CreateUIPackage() override;
  std::unique_ptr<TConvertSessionViewConfiguration> CreateViewConfiguration() override;

 private:
  TDBObjectFactory *SourceDB, *DestDB;
  TConvertObjectFactory *SourceConvert, *DestConvert;
};

// A query window in its ready state, loaded from fileName when one is given; a session
// that cannot be read is reported and the window stays, unloaded.
TDBQueryLoadForm* CreateQueryLoadForm(TDBObjectFactory* sourceDB, TDBObjectFactory* destDB,
                                      TConvertObjectFactory* sourceConvert, TConvertObjectFactory* destConvert,
                                      TSessionManager* sessionManager, TLogSink* logSink, const std::string& fileName);

// The SQL editor's keyword colouring and word-wrap toggle, shared by the window and the
// wizard.
void DecorateSqlEditor(QPlainTextEdit* editor);
void SetSqlWordWrap(QPlainTextEdit* editor, bool on);
