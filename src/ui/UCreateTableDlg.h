#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/UStrings.h"
#include "dialect/UTableInfo.h"

class QLabel;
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
class TTableSourceOptions;
class TQuerySourceOptions;

// "Create Table": the proposed columns in a grid and the CREATE TABLE text they make on
// the "Sql" page. The text follows the grid until the user edits it by hand; what runs
// is the text on that page. A failed creation keeps the dialog open with the error.
//
// A proposal can hold more than the grid shows: indexes and unique constraints over
// several columns, the key's column order, foreign keys. They stay in the statements,
// following the columns they name through renames and leaving with a deleted column.
class TCreateTableDlg : public QDialog {
  Q_OBJECT
 public:
  enum { colName, colType, colNotNull, colIndex, colPrimaryKey, colAutoIncrement };

  TCreateTableDlg(TTableCreator* creator, QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  // The table name (made safe by the creator) and name=type entries, one row each.
  void SetProposal(const std::string& tableName, const TStringList& fields);
  // A whole definition, with what the user should know of it (one line each) and the
  // foreign keys that cannot be added yet, shown as comments after the statements.
  void SetDesign(const TTableInfo& design, const TStringList& notes = TStringList(),
                 const std::vector<TForeignKeyInfo>& leftOutForeignKeys = {});
  // Where the table goes: empty for the connection's current schema.
  std::string Schema;

  // The checks of OK, in order; the first failure is shown, its input focused.
  bool ValidateInput();
  // The grid as a table definition, with what the proposal holds beyond it (the key's
  // order, indexes, foreign keys) for the columns still there.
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
  // The notes of the proposal, one a line; empty when there are none.
  std::string NotesText() const;

  QLineEdit* edtTableName;
  QLabel* lblNotes;
  QPlainTextEdit* edtNotes;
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
  // The row of the column the proposal named designedName; -1 when it was deleted.
  int RowOfDesigned(const std::string& designedName) const;
  // The names the proposal's columns designedNames have now; false when one was deleted.
  bool CurrentNames(const std::vector<std::string>& designedNames, std::vector<std::string>& names) const;
  // The proposal's name of an index or constraint, its table's name in it replaced by
  // the name the table has now, so two tables made from one proposal do not clash.
  std::string FollowTableName(const std::string& name) const;
  int DesignedIndexOfRow(int row) const;
  bool IsNonIndexable(const std::string& type) const;

  TTableCreator* Creator;
  bool FEditedByHand = false;
  bool Filling = false;
  std::string FDesignTable;
  std::vector<std::string> FDesignKey;
  std::vector<TIndexInfo> FDesignIndexes;
  std::vector<TForeignKeyInfo> FForeignKeys;
  std::vector<TForeignKeyInfo> FLeftOutForeignKeys;
};

// Creates a destination table for the window's source, lets the user change it in the
// dialog, and creates it. A source table is proposed as a whole run creates it (see
// TTableDesigner); a query's columns get the types their declared types and the values
// of its first rows call for.
class TDestTableCreator {
 public:
  // The rows of a query read to choose its columns' types.
  static constexpr int64_t QuerySampleRows = 10000;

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
  // False when the source cannot describe the table as a whole.
  bool DesignFromTable(TTableSourceOptions& table, TTableInfo& design, TStringList& notes,
                       std::vector<TForeignKeyInfo>& leftOut);
  void ProposeFromQuery(TQuerySourceOptions& query, TStringList& notes);
  // Keeps the foreign keys DB2 can take now: the parent is in the destination schema (or
  // is this table) and the key refers to its primary key. The others go to leftOut, each
  // with a note.
  void KeepReachableForeignKeys(TTableInfo& design, TStringList& notes, std::vector<TForeignKeyInfo>& leftOut);

  TDBObjectFactory* DestFactory;
  TDBSourceOptions* SourceOptions = nullptr;
  std::string DestSchema;
  std::string CreatedTableName;
  std::unique_ptr<TSqlExecutor> Executor;
  std::unique_ptr<TTableCreator> Creator;
  std::unique_ptr<TTableCreateHelper> Helper;
  std::unique_ptr<TCreateTableCommand> Command;
  TLogSink* LogSink;
};
