#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "base/UStrings.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TDBObjectFactory;
class TDBSourceOptions;
class TLogSink;
class TSqlExecutor;
class TTableCreateHelper;
class TTableCreator;
class TTableInfo;
class TCreateTableCommand;

// "Create Table": the proposed columns in a grid and the CREATE TABLE text they make on
// the "Sql" page. The text follows the grid until the user edits it by hand; what runs
// is the text on that page. A failed creation keeps the dialog open with the error.
class TCreateTableDlg : public QDialog {
  Q_OBJECT
 public:
  enum { colName, colType, colNotNull, colIndex, colPrimaryKey, colAutoIncrement };

  TCreateTableDlg(TTableCreator* creator, QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  // The table name (made safe by the creator) and name=type entries, one row each.
  void SetProposal(const std::string& tableName, const TStringList& fields);
  // Where the table goes: empty for the connection's current schema.
  std::string Schema;

  // The checks of OK, in order; the first failure is shown, its input focused.
  bool ValidateInput();
  // The grid as a table definition.
  std::unique_ptr<TTableInfo> BuildTableInfo() const;
  // The grid's statements again, dropping any edit made by hand.
  void Regenerate();
  // OK: validate, run the statements of the "Sql" page; closes only when they ran.
  void Confirm();

  void InsertColumn();
  void DeleteColumn();
  // Row r's values as the grid holds them.
  std::string RowName(int row) const;
  std::string RowType(int row) const;
  std::string RowIndex(int row) const;
  bool RowChecked(int row, int column) const;
  void SetRowChecked(int row, int column, bool on);
  void SetRowType(int row, const std::string& type);
  void SetRowIndex(int row, const std::string& index);

  // Runs the statements; raises what the database says.
  std::function<void(const std::string& sql)> RunSql;
  std::string TableName() const;
  bool SqlEditedByHand() const { return FEditedByHand; }

  QLineEdit* edtTableName;
  QTableWidget* grdColumns;
  QPlainTextEdit* edtSql;
  QToolButton* btnInsertColumn;
  QToolButton* btnDeleteColumn;
  QPushButton* btnRegenerate;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QTabWidget* pgcCreate;

 private:
  void AddRow(int at, const std::string& name, const std::string& type);
  void NameRowCells();
  void ApplyRowRules(int row, int column);
  void SetSqlText(const std::string& text);

  TTableCreator* Creator;
  bool FEditedByHand = false;
  bool Filling = false;
};

// Creates a destination table for the window's source: proposes its columns (the source
// table's types mapped from SQLite to DB2, or a query's field names with the default
// type), lets the user change them in the dialog, and creates it.
class TDestTableCreator {
 public:
  TDestTableCreator(TDBObjectFactory* destFactory, TLogSink* logSink = nullptr);
  ~TDestTableCreator();
  TDestTableCreator(const TDestTableCreator&) = delete;
  TDestTableCreator& operator=(const TDestTableCreator&) = delete;

  void SetSourceOptions(TDBSourceOptions* options) { SourceOptions = options; }
  void SetDestSchema(const std::string& schema) { DestSchema = schema; }
  // True when a table was created.
  bool Execute(QWidget* parent = nullptr);
  std::string GetTableName() const;

  // Shows the dialog modally; tests drive it instead. True when it was confirmed.
  std::function<bool(TCreateTableDlg&)> ShowDialog;

 private:
  TDBSourceOptions* SourceOptions = nullptr;
  std::string DestSchema;
  std::unique_ptr<TSqlExecutor> Executor;
  std::unique_ptr<TTableCreator> Creator;
  std::unique_ptr<TTableCreateHelper> Helper;
  std::unique_ptr<TCreateTableCommand> Command;
  TLogSink* LogSink;
};
