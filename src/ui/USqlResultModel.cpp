/*
 * Feeds a grid from an open query in blocks of BlockRows rows. fetchMore reads the next rows from
 * the caller's cursor and appends them to the block that holds row FRows. Keep stores each block
 * in FBlocks with a stamp from FClock and drops the least recently used blocks beyond FMaxBlocks.
 * When data needs a dropped block, Block calls Reread, which runs FSql again on a new query over
 * FConnection and reads that block along with some of its neighbours. FDropped records that any
 * block was ever dropped, and that decides whether ForEachRecord can use the kept cells or must
 * run the statement again.
 */
#include "ui/USqlResultModel.h"

#include <algorithm>

#include "base/UExceptions.h"
#include "dac/UDataAccess.h"

namespace {

// Binary values show as hexadecimal; a long one is cut, the grid is no place for it.
constexpr size_t MaxHexBytes = 128;

}  // namespace

// Three bytes 01 AB FF give 0x01ABFF. A value longer than MaxHexBytes bytes shows only its first
// MaxHexBytes bytes, followed by "...".
QVariant TSqlResultModel::CellValue(const TUniField& field) {
  switch (field.ValueKind()) {
    case TValueKind::Null:
      return QVariant();
    case TValueKind::Bytes: {
      std::string bytes = field.AsBytes();
      QByteArray shown = QByteArray(bytes.data(), static_cast<qsizetype>(std::min(bytes.size(), MaxHexBytes))).toHex();
      return QString("0x") + QString::fromLatin1(shown).toUpper() + (bytes.size() > MaxHexBytes ? "..." : "");
    }
    default:
      return QString::fromStdString(field.AsString());
  }
}

namespace {

// Appends one row's cells in column order, which gives the row-major layout that data indexes
// into.
void ReadRow(TUniQuery& query, std::vector<QVariant>& cells) {
  for (int c = 0; c < query.FieldCount(); ++c) cells.push_back(TSqlResultModel::CellValue(query.Fields(c)));
}

QStringList RowTexts(TUniQuery& query) {
  QStringList values;
  for (int c = 0; c < query.FieldCount(); ++c) values << TSqlResultModel::CellValue(query.Fields(c)).toString();
  return values;
}

}  // namespace

TSqlResultModel::TSqlResultModel(QObject* parent) : QAbstractTableModel(parent) {}

TSqlResultModel::~TSqlResultModel() = default;

// Column names are taken now, so the header is correct before any row is read. FEnd starts true
// when the query is closed or already at its end, so canFetchMore refuses at once.
void TSqlResultModel::SetQuery(TUniQuery* query, TUniConnection* connection, const std::string& sql) {
  beginResetModel();
  FQuery = query;
  FConnection = connection;
  FSql = sql;
  FColumns.clear();
  for (int c = 0; c < query->FieldCount(); ++c) FColumns << QString::fromStdString(query->Fields(c).FieldName);
  FRows = 0;
  FEnd = !query->Active() || query->Eof();
  FDropped = false;
  FBlocks.clear();
  endResetModel();
}

void TSqlResultModel::Detach() {
  beginResetModel();
  FQuery = nullptr;
  FConnection = nullptr;
  FSql.clear();
  FColumns.clear();
  FRows = 0;
  FEnd = true;
  FDropped = false;
  FBlocks.clear();
  endResetModel();
}

// The minimum of 2 is enough to hold the two blocks that Keep never drops together.
void TSqlResultModel::SetMaxBlocks(int blocks) { FMaxBlocks = std::max(blocks, 2); }

int TSqlResultModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRows; }

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && FQuery && !FEnd; }

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  // The next rows go into the block that holds row FRows; a partly filled block is taken out of
  // FBlocks and extended. With FRows 1200 and BlockRows 500, block is 2, which already holds 200
  // rows, so wanted is 300 and the block fills to 500.
  int block = FRows / BlockRows;
  TBlock data;
  if (auto found = FBlocks.find(block); found != FBlocks.end()) {
    data = std::move(found->second);
    FBlocks.erase(found);
  }
  int wanted = BlockRows - FRows % BlockRows;
  std::vector<QVariant> cells;
  int read = 0;
  try {
    // A row counts once it is read: a failure moving past it keeps it.
    while (read < wanted && !FQuery->Eof()) {
      ReadRow(*FQuery, cells);
      ++read;
      FQuery->Next();
    }
  } catch (const std::exception& e) {
    FEnd = true;
    if (OnError) OnError(ExceptionMessage(e));
  }
  if (FQuery->Eof()) FEnd = true;
  // The cells are appended between beginInsertRows and endInsertRows, so rowCount and data agree
  // at the moment the view is told.
  if (read > 0) {
    beginInsertRows(QModelIndex(), FRows, FRows + read - 1);
    data.Cells.insert(data.Cells.end(), std::make_move_iterator(cells.begin()), std::make_move_iterator(cells.end()));
    FRows += read;
    Keep(block, std::move(data));
    endInsertRows();
  } else if (!data.Cells.empty()) {
    Keep(block, std::move(data));
  }
}

// Stamps the block as the most recent and stores it. While too many blocks are kept, it removes
// the one with the lowest stamp and sets FDropped. It never removes the block just stored or the
// tail block that fetchMore extends next, and if only those two remain the loop stops.
void TSqlResultModel::Keep(int block, TBlock&& data) const {
  data.Used = ++FClock;
  FBlocks[block] = std::move(data);
  const int tail = FRows / BlockRows;
  while (static_cast<int>(FBlocks.size()) > FMaxBlocks) {
    auto oldest = FBlocks.end();
    for (auto it = FBlocks.begin(); it != FBlocks.end(); ++it) {
      if (it->first == block || it->first == tail) continue;
      if (oldest == FBlocks.end() || it->second.Used < oldest->second.Used) oldest = it;
    }
    if (oldest == FBlocks.end()) break;
    FBlocks.erase(oldest);
    FDropped = true;
  }
}

// Runs the stored statement again from the first row on a query owned by the caller, leaving the
// shown query where it is. FetchRows is copied from the shown query, or set to 50 when there is
// none.
std::unique_ptr<TUniQuery> TSqlResultModel::OpenAgain() const {
  auto query = std::make_unique<TUniQuery>(FConnection);
  query->ParamCheck = false;
  query->FetchRows = FQuery ? FQuery->FetchRows : 50;
  query->SQL = FSql;
  query->Open();
  return query;
}

// The rerun cursor only moves forward, so rows before the first wanted block are skipped one at a
// time with Next.
void TSqlResultModel::Reread(int block) const {
  auto query = OpenAgain();
  // The blocks before the wanted one come with it at no extra reading: a user scrolling
  // back up finds them kept.
  int span = std::max(1, FMaxBlocks / 2);
  // It reads span blocks: the wanted one, one block after it when span is at least 3, and the rest
  // before it. With FMaxBlocks 40, span is 20 and after is 1, so for block 30 it reads blocks 12
  // to 31, but never past the last block that has rows.
  int after = span >= 3 ? 1 : 0;
  int first = std::max(0, block - (span - 1 - after));
  int last = std::min(block + after, (FRows - 1) / BlockRows);
  int row = 0;
  for (; row < first * BlockRows && !query->Eof(); ++row) query->Next();
  for (int b = first; b <= last && !query->Eof(); ++b) {
    TBlock data;
    // A block is filled only up to FRows, so any extra rows the rerun finds are not added.
    int end = std::min(FRows, (b + 1) * BlockRows);
    for (; row < end && !query->Eof(); ++row) {
      ReadRow(*query, data.Cells);
      query->Next();
    }
    if (b == block) data.Used = ++FClock;
    // Blocks that are still kept are left as they are, so a value written through SetCell is not
    // replaced.
    if (FBlocks.find(b) == FBlocks.end()) Keep(b, std::move(data));
  }
}

// Returns nullptr when the rerun throws (the error goes to OnError) or ends before reaching the
// block. The pointer stays valid only until a later Keep erases that block.
const TSqlResultModel::TBlock* TSqlResultModel::Block(int block) const {
  auto found = FBlocks.find(block);
  if (found == FBlocks.end()) {
    try {
      Reread(block);
    } catch (const std::exception& e) {
      if (OnError) OnError(ExceptionMessage(e));
      return nullptr;
    }
    found = FBlocks.find(block);
    if (found == FBlocks.end()) return nullptr;
  }
  // Touching a block refreshes its stamp, which moves it to the back of the dropping order.
  found->second.Used = ++FClock;
  return &found->second;
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole))
    return QVariant();
  if (index.row() >= FRows || index.column() >= columnCount()) return QVariant();
  const TBlock* block = Block(index.row() / BlockRows);
  if (!block) return QVariant();
  // Row 1203, column 2 of a 5-column result is in block 2, at cell 203 * 5 + 2 = 1017.
  size_t cell = static_cast<size_t>(index.row() % BlockRows) * static_cast<size_t>(columnCount()) +
                static_cast<size_t>(index.column());
  // A block cut short by a rerun that ended early gives an empty value instead of reading past its
  // end.
  if (cell >= block->Cells.size()) return QVariant();
  return block->Cells[cell];
}

QString TSqlResultModel::Text(int row, int column) const { return data(index(row, column)).toString(); }

// Only a kept block is changed; a dropped block is read from the database again the next time it
// is shown.
void TSqlResultModel::SetCell(int row, int column, const QVariant& value) {
  if (row < 0 || row >= FRows || column < 0 || column >= columnCount()) return;
  auto found = FBlocks.find(row / BlockRows);
  if (found == FBlocks.end()) return;
  size_t cell = static_cast<size_t>(row % BlockRows) * static_cast<size_t>(columnCount()) + static_cast<size_t>(column);
  if (cell >= found->second.Cells.size()) return;
  found->second.Cells[cell] = value;
  emit dataChanged(index(row, column), index(row, column));
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QVariant();
  if (orientation == Qt::Horizontal) return section < FColumns.size() ? FColumns[section] : QVariant();
  // Vertical headers number the rows from 1.
  return section + 1;
}

void TSqlResultModel::ForEachRecord(const std::function<void(const QStringList& values)>& row) const {
  if (!FQuery) return;
  // The kept cells are complete only when the cursor has reached the end and no block was ever
  // dropped. Otherwise every record comes from a new run of the statement, whose errors are not
  // caught here.
  if (FEnd && !FDropped) {
    for (int r = 0; r < FRows; ++r) {
      QStringList values;
      for (int c = 0; c < columnCount(); ++c) values << Text(r, c);
      row(values);
    }
    return;
  }
  auto query = OpenAgain();
  for (; !query->Eof(); query->Next()) row(RowTexts(*query));
}
