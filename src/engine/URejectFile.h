#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/UDataWriter.h"

class TUniConnection;
class TUniQuery;

// Keeps the rows a run rejects in a SQLite file, ready to be mended there and run again:
// one table per item, named after its source with a suffix of the run
// ("<source>_rejected_<n>", n one more than any run before had in the file), holding
// the source's columns with the values exactly as read (integers stay integers, blobs
// stay blobs, NULL stays NULL), then RowColumn (the row number) and ErrorColumn (the
// message). The file and a table are made only when a row is rejected; an existing
// file is added to.
class TRejectFile {
 public:
  static constexpr const char* RowColumn = "ferrovan_row";
  static constexpr const char* ErrorColumn = "ferrovan_error";

  explicit TRejectFile(std::string fileName);
  ~TRejectFile();
  TRejectFile(const TRejectFile&) = delete;
  TRejectFile& operator=(const TRejectFile&) = delete;

  // Raises EInOutError (or EDatabaseError for a file that is no SQLite database) when
  // rows could not be kept there, before a run writes anything.
  void CheckWritable();
  // The item whose rejected rows follow: its source's name and, per column, the name
  // and the type the reader gives.
  void BeginItem(const std::string& sourceName, std::vector<std::string> columnNames,
                 std::vector<TFieldType> columnTypes);
  // Adds one rejected row; values may hold fewer values than columns (a row that failed
  // while it was read): the others are NULL. Raises EInOutError, naming the file and
  // the rows of the item it holds, when the file cannot be written (a full disk); the
  // rows added since the last commit are then not in it, and every later AddRow of the
  // item raises again.
  void AddRow(const TRowValues& values, int64_t rowNumber, const std::string& message);
  // Commits the rows of the item; true when the file holds any. Raises EInOutError when
  // that fails; after a failure it only says whether rows were kept before it.
  bool EndItem();

  const std::string& FileName() const { return FFileName; }
  // The table of the current or last item, and how many of its rows the file holds:
  // those committed, never those a failed write lost.
  const std::string& TableName() const { return FTable; }
  int64_t ItemRows() const { return FItemRows; }

 private:
  void Open();
  void CreateTable();
  void Commit();
  // Takes back what was not committed and raises the failure of the file.
  [[noreturn]] void Fail(const std::exception& e);

  std::string FFileName;
  std::unique_ptr<TUniConnection> FConnection;
  std::unique_ptr<TUniQuery> FInsert;
  int FRun = 0;  // the suffix of this run, found when the file is first opened
  std::string FSource;
  std::vector<std::string> FColumns;
  std::vector<TFieldType> FTypes;
  std::string FTable;
  bool FTableReady = false;
  int64_t FItemRows = 0;         // committed
  int64_t FUncommittedRows = 0;  // added since the last commit
  std::string FFailure;          // why the item's rows can no longer be kept; empty: they can
};
