#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TUniConnection;
class TUniField;
class TUniQuery;

// The rows of an open query for a grid. Rows are read from the query's forward-only
// cursor only as the view scrolls down (canFetchMore/fetchMore), and only a bounded
// number of them is kept: rows the user scrolled far past are dropped and, when the
// view comes back to them, read again by running the statement anew on a cursor of its
// own. So a result of millions of rows is neither read at once nor held whole.
class TSqlResultModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  // Rows per block: the unit that is read, kept and dropped.
  static constexpr int BlockRows = 500;

  explicit TSqlResultModel(QObject* parent = nullptr);
  ~TSqlResultModel() override;

  // Shows the rows of query, which is open on its first row (not owned; it must stay
  // open until Detach or the next SetQuery). sql is the statement the query ran, for
  // reading dropped rows again on connection.
  void SetQuery(TUniQuery* query, TUniConnection* connection, const std::string& sql);
  // Forgets the query: no rows, no columns.
  void Detach();
  bool HasQuery() const { return FQuery != nullptr; }

  // How many blocks are kept at most; at least 2.
  void SetMaxBlocks(int blocks);
  int KeptBlocks() const { return static_cast<int>(FBlocks.size()); }
  // True once the cursor reached the last row.
  bool AllFetched() const { return FEnd; }

  // Every record from the first, each as its values' texts, without touching what the
  // view shows: from the kept rows when none was dropped, otherwise from the statement
  // run anew. Raises the database's error.
  void ForEachRecord(const std::function<void(const QStringList& values)>& row) const;
  QStringList ColumnLabels() const { return FColumns; }
  // The text of a value as Copy gives it; empty for NULL.
  QString Text(int row, int column) const;
  // The value as the grid shows it: NULL as an invalid QVariant, bytes in hexadecimal.
  static QVariant CellValue(const TUniField& field);
  // A value written to the database after the row was read: the kept row shows it (a
  // dropped one reads it again anyway).
  void SetCell(int row, int column, const QVariant& value);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  bool canFetchMore(const QModelIndex& parent = QModelIndex()) const override;
  void fetchMore(const QModelIndex& parent = QModelIndex()) override;

  // What a failed read says; the view's owner shows it. Unset, failures are dropped.
  std::function<void(const std::string& message)> OnError;

 private:
  struct TBlock {
    std::vector<QVariant> Cells;  // row after row
    unsigned long long Used = 0;
  };
  const TBlock* Block(int block) const;
  void Reread(int block) const;
  void Keep(int block, TBlock&& data) const;
  std::unique_ptr<TUniQuery> OpenAgain() const;

  TUniQuery* FQuery = nullptr;
  TUniConnection* FConnection = nullptr;
  std::string FSql;
  QStringList FColumns;
  int FRows = 0;
  bool FEnd = true;
  mutable bool FDropped = false;
  int FMaxBlocks = 40;
  mutable std::map<int, TBlock> FBlocks;
  mutable unsigned long long FClock = 0;
};
