#pragma once

#include <memory>
#include <string>

#include "engine/UUniDBReader.h"

// Reads a SQLite table or query. The record count and the rows come from one read
// transaction, so rows another process adds to a live file while the reader is open
// can neither be counted without being handed out nor handed out beyond the count.
// A query text is the user's: it runs only when each of its statements just reads
// rows, so a source file is never changed by reading it.
class TSqliteReader : public TUniDBReader {
 public:
  static constexpr const char* NotReadOnlyText = "Only statements that read rows can run on the source database: ";

  TSqliteReader();
  ~TSqliteReader() override;

  std::unique_ptr<TDBHelper> CreateDBHelper() override;
  // Begins a read transaction unless the connection is in one already, then opens.
  void Open() override;
  // Closes, then ends the read transaction Open began.
  void Close() override;

  // Raises NotReadOnlyText and the statement for the first statement of sql that may
  // write; nothing of sql has run then. Whatever else runs the user's text on a source
  // file asks this first.
  static void CheckReadOnly(TUniConnection* connection, const std::string& sql);

 private:
  void EndReadTransaction(bool commit);

  bool FOwnsTransaction = false;
};
