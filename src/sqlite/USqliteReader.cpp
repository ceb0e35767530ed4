/*
 * Reads a SQLite source inside a read transaction, and checks a user's SQL statement by statement
 * before it runs. FOwnsTransaction ties Open, Close and the destructor together: the transaction
 * is ended only by the reader that began it, and the flag is cleared before ending it so this
 * happens at most once.
 */
#include "sqlite/USqliteReader.h"

#include "base/UStrings.h"
#include "dac/UDataAccess.h"
#include "sqlite/USqliteDBDictionary.h"

TSqliteReader::TSqliteReader() { InitDBHelper(); }

TSqliteReader::~TSqliteReader() {
  try {
    if (Query()) Query()->Close();
    // The destructor rolls back rather than commits, and it swallows every error because it must
    // not throw.
    EndReadTransaction(false);
  } catch (...) {
  }
}

std::unique_ptr<TDBHelper> TSqliteReader::CreateDBHelper() { return std::make_unique<TSqliteDBHelper>(); }

void TSqliteReader::CheckReadOnly(TUniConnection* connection, const std::string& sql) {
  if (!connection || Trim(sql).empty()) return;
  for (const std::string& statement : TUniScript::SplitStatements(sql)) {
    TUniQuery query(connection);
    query.ParamCheck = false;
    query.SQL = statement;
    if (!query.IsReadOnly()) throw EDatabaseError(std::string(NotReadOnlyText) + statement);
  }
}

void TSqliteReader::Open() {
  // A reader opened again without a Close in between starts from a new snapshot.
  if (Query()) Query()->Close();
  // Commits the snapshot of an earlier Open before a new one begins.
  EndReadTransaction(true);
  CheckReadOnly(Connection(), Sql);
  TUniConnection* connection = Connection();
  // A transaction the caller already began is left to the caller to end.
  if (connection && !connection->InTransaction()) {
    connection->StartTransaction();
    FOwnsTransaction = true;
  }
  try {
    TUniDBReader::Open();
  } catch (...) {
    // A failed open rolls back the transaction it began; an error from that rollback is swallowed
    // so the original error is the one rethrown.
    try {
      EndReadTransaction(false);
    } catch (...) {
    }
    throw;
  }
}

void TSqliteReader::Close() {
  TUniDBReader::Close();
  EndReadTransaction(true);
}

void TSqliteReader::EndReadTransaction(bool commit) {
  if (!FOwnsTransaction) return;
  // The flag is cleared first, so a failing commit is not tried again by Close or the destructor.
  FOwnsTransaction = false;
  TUniConnection* connection = Connection();
  if (!connection) return;
  if (commit)
    connection->Commit();
  else
    connection->Rollback();
}
