/*
 * Implements the SQLite provider behind the generic connection and statement interfaces.
 * TSqliteConnection opens and checks a database file, runs transaction commands and answers
 * catalog queries, and it hands out TSqliteStatement objects for SQL text. A statement is prepared
 * once; each Execute then resets it, binds parameters and takes the first step, holding a first
 * row that FetchRow returns before stepping further. TSqliteDb and TSqliteStmt own the raw sqlite3
 * handles and release them when destroyed, while statements only borrow the connection's handle.
 * Errors are raised as EDatabaseError, carrying SQLite's extended result code and a fault category
 * from SqliteFault.
 */
#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "dac/UDacImpl.h"
#include "dac/USqlLexer.h"
#include "dac/sqlite/USqliteTypes.h"

namespace dac_detail {
namespace {

// Owns one open database.
class TSqliteDb {
public:
  TSqliteDb() = default;
  explicit TSqliteDb(sqlite3* db) : FDb(db) {}
  ~TSqliteDb() { Reset(); }
  // Moving hands the handle over and leaves the source empty, so exactly one owner closes it.
  TSqliteDb(TSqliteDb&& other) noexcept : FDb(std::exchange(other.FDb, nullptr)) {}
  TSqliteDb& operator=(TSqliteDb&& other) noexcept {
    if (this != &other) {
      Reset();
      FDb = std::exchange(other.FDb, nullptr);
    }
    return *this;
  }
  TSqliteDb(const TSqliteDb&) = delete;
  TSqliteDb& operator=(const TSqliteDb&) = delete;

  sqlite3* Get() const { return FDb; }
  void Reset() {
    // sqlite3_close_v2 defers the close while statements are still around instead
    // of failing; the layer above frees them first in any case.
    if (FDb) sqlite3_close_v2(std::exchange(FDb, nullptr));
  }

private:
  sqlite3* FDb = nullptr;
};

// Owns one prepared statement.
class TSqliteStmt {
public:
  TSqliteStmt() = default;
  explicit TSqliteStmt(sqlite3_stmt* stmt) : FStmt(stmt) {}
  ~TSqliteStmt() { Reset(); }
  TSqliteStmt(TSqliteStmt&& other) noexcept : FStmt(std::exchange(other.FStmt, nullptr)) {}
  TSqliteStmt& operator=(TSqliteStmt&& other) noexcept {
    if (this != &other) {
      Reset();
      FStmt = std::exchange(other.FStmt, nullptr);
    }
    return *this;
  }
  TSqliteStmt(const TSqliteStmt&) = delete;
  TSqliteStmt& operator=(const TSqliteStmt&) = delete;

  sqlite3_stmt* Get() const { return FStmt; }
  void Reset() {
    if (FStmt) sqlite3_finalize(std::exchange(FStmt, nullptr));
  }

private:
  sqlite3_stmt* FStmt = nullptr;
};

// The error of db's last call, with its extended result code. A statement that does
// not compile cannot run with any values, whatever its code says.
EDatabaseError LastError(sqlite3* db, std::string message, bool compiling = false) {
  // Without a handle there is no error state to read, so the error is reported as SQLITE_NOMEM.
  int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
  TDatabaseFault fault = SqliteFault(code);
  if (compiling && fault == TDatabaseFault::None) fault = TDatabaseFault::StatementCannotRun;
  return EDatabaseError(std::move(message), "", code, fault);
}

[[noreturn]] void Fail(sqlite3* db, bool compiling = false) {
  throw LastError(db, db ? sqlite3_errmsg(db) : "out of memory", compiling);
}

TSqliteStmt PrepareOne(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, &tail);
  // The handle is wrapped before rc is checked, so one returned alongside an error is still
  // finalized when Fail throws.
  TSqliteStmt stmt(raw);
  if (rc != SQLITE_OK) Fail(db, true);
  // SQLITE_OK with no statement means the text was empty or held only whitespace and comments.
  if (!stmt.Get()) throw EDatabaseError("The SQL text holds no statement");
  // Only the first statement would run; silently dropping the others loses work.
  if (tail && !IsBlankOrComment(std::string_view(tail, sql.c_str() + sql.size() - tail)))
    throw EDatabaseError("The SQL text holds more than one statement; run it as a script");
  return stmt;
}

class TSqliteStatement : public TStatementImpl {
public:
  explicit TSqliteStatement(sqlite3* db) : FDb(db) {}

  void Prepare(const std::string& sql) override { FStmt = PrepareOne(FDb, sql); }

  void Execute(const std::vector<const TUniParam*>& binds, int) override {
    sqlite3_stmt* stmt = FStmt.Get();
    // Resetting and clearing bindings first lets the same prepared statement run again.
    // clear_bindings sets every parameter to NULL, so a parameter without a matching bind value
    // stays NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    FRowPending = false;
    FDone = false;
    int count = sqlite3_bind_parameter_count(stmt);
    // Binds pair up by position: the i-th value goes to SQLite parameter i+1, and values beyond
    // the statement's parameter count are ignored.
    for (int i = 0; i < count && i < static_cast<int>(binds.size()); ++i) Bind(i + 1, *binds[static_cast<size_t>(i)]);
    // The connection's running change total, read before and after the step, gives this
    // execution's row count.
    sqlite3_int64 changesBefore = sqlite3_total_changes64(FDb);
    // Execute takes the first step itself. A statement without result columns therefore completes
    // here, and a query's first row is held until FetchRow.
    int rc = Step();
    if (rc == SQLITE_ROW) {
      FRowPending = true;
    } else if (rc == SQLITE_DONE) {
      FDone = true;
    } else {
      // The error is read before sqlite3_reset so that the failing step's message and code are the
      // ones reported.
      EDatabaseError error = LastError(FDb, sqlite3_errmsg(FDb));
      sqlite3_reset(stmt);
      throw error;
    }
    // A read-only statement that returns rows reports -1. Any other statement reports the
    // change-count difference: an UPDATE touching 3 rows raises the total by 3 and gives 3, and a
    // statement that changes no rows gives 0.
    FHasResult = sqlite3_column_count(stmt) > 0;
    FRowsAffected = FHasResult && sqlite3_stmt_readonly(stmt)
                        ? -1
                        : static_cast<int>(sqlite3_total_changes64(FDb) - changesBefore);
  }

  bool HasResultSet() const override { return FHasResult; }

  // SQLite counts ATTACH, DETACH and transaction control as read-only: they leave the
  // file's content alone. None of them yields rows, which keeps them out.
  bool IsReadOnly() const override {
    sqlite3_stmt* stmt = FStmt.Get();
    return stmt && sqlite3_stmt_readonly(stmt) && sqlite3_column_count(stmt) > 0;
  }

  std::vector<TUniField> DescribeColumns() override {
    sqlite3_stmt* stmt = FStmt.Get();
    std::vector<TUniField> fields;
    int count = sqlite3_column_count(stmt);
    for (int i = 0; i < count; ++i) {
      TUniField f;
      const char* name = sqlite3_column_name(stmt, i);
      f.FieldName = name ? name : "";
      const char* declared = sqlite3_column_decltype(stmt, i);
      // The storage class is known only while a row is held. Otherwise SQLITE_NULL makes the
      // mapping rely on the declared type alone, which is empty for expression columns.
      int storage = FRowPending ? sqlite3_column_type(stmt, i) : SQLITE_NULL;
      TSqliteTypeMapping mapping = MapSqliteDeclaredType(declared ? declared : "", storage);
      f.DataType = mapping.Type;
      f.Size = mapping.Size;
      f.Precision = mapping.Precision;
      f.DeclaredType = declared ? declared : "";
      fields.push_back(std::move(f));
    }
    return fields;
  }

  bool FetchRow(std::vector<TUniField>& fields) override {
    // A row held by Execute is returned without stepping. After SQLITE_DONE or an error, FDone
    // stops any further step until the next Execute.
    if (!FRowPending) {
      if (FDone) return false;
      int rc = Step();
      if (rc == SQLITE_DONE) {
        FDone = true;
        return false;
      }
      if (rc != SQLITE_ROW) {
        EDatabaseError error = LastError(FDb, sqlite3_errmsg(FDb));
        sqlite3_reset(FStmt.Get());
        // Marking the statement done after a failure makes later calls return false, instead of
        // stepping the reset statement again from its start.
        FDone = true;
        throw error;
      }
    }
    FRowPending = false;
    sqlite3_stmt* stmt = FStmt.Get();
    // fields is expected to hold one entry per result column, in column order. Each value takes
    // its kind from the row's storage class, so one column may yield an integer in one row and
    // text in another.
    for (size_t i = 0; i < fields.size(); ++i) {
      int col = static_cast<int>(i);
      TUniField& f = fields[i];
      switch (sqlite3_column_type(stmt, col)) {
        case SQLITE_INTEGER:
          f.SetInteger(sqlite3_column_int64(stmt, col));
          break;
        case SQLITE_FLOAT:
          f.SetFloat(sqlite3_column_double(stmt, col));
          break;
        case SQLITE_TEXT: {
          auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
          // The byte count is read after sqlite3_column_text, so it gives the length of the UTF-8
          // text just produced; copying by length keeps embedded NUL bytes.
          int size = sqlite3_column_bytes(stmt, col);
          f.SetText(text ? std::string(text, static_cast<size_t>(size)) : std::string());
          break;
        }
        case SQLITE_BLOB: {
          auto data = static_cast<const char*>(sqlite3_column_blob(stmt, col));
          int size = sqlite3_column_bytes(stmt, col);
          f.SetBytes(data ? std::string(data, static_cast<size_t>(size)) : std::string());
          break;
        }
        default:
          f.SetNull();
          break;
      }
    }
    return true;
  }

  int RowsAffected() const override { return FRowsAffected; }

  // Resetting ends the current run without finalizing, so the statement can be executed again.
  // FDone makes FetchRow return false until then.
  void CloseCursor() override {
    if (FStmt.Get()) sqlite3_reset(FStmt.Get());
    FRowPending = false;
    FDone = true;
  }

  // Counts every sqlite3_step, including the first one taken inside Execute.
  int64_t FetchCalls() const override { return FSteps; }

private:
  int Step() {
    ++FSteps;
    return sqlite3_step(FStmt.Get());
  }

  void Bind(int index, const TUniParam& p) {
    sqlite3_stmt* stmt = FStmt.Get();
    int rc = SQLITE_OK;
    switch (p.Kind()) {
      case TValueKind::Null:
      case TValueKind::DateTime:
        rc = sqlite3_bind_null(stmt, index);
        break;
      case TValueKind::Integer:
        rc = sqlite3_bind_int64(stmt, index, p.IntegerValue());
        break;
      case TValueKind::Float:
        rc = sqlite3_bind_double(stmt, index, p.FloatValue());
        break;
      case TValueKind::Text:
        // SQLITE_TRANSIENT makes SQLite copy the value, so the parameter's storage need not
        // outlive the bind.
        rc = sqlite3_bind_text64(stmt, index, p.TextValue().data(), p.TextValue().size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
      case TValueKind::Bytes:
        // data() is never null, so an empty value stays an empty blob, not NULL.
        rc = sqlite3_bind_blob64(stmt, index, p.TextValue().data(), p.TextValue().size(), SQLITE_TRANSIENT);
        break;
    }
    if (rc != SQLITE_OK) Fail(FDb);
  }

  sqlite3* FDb;
  TSqliteStmt FStmt;
  bool FRowPending = false;
  // Starts true so that FetchRow called before any Execute returns false without stepping.
  bool FDone = true;
  bool FHasResult = false;
  int FRowsAffected = -1;
  int64_t FSteps = 0;
};

// Names accepted for the EncryptionAlgorithm option, compared case-insensitively. A known name
// alone does not enable encryption.
const char* const EncryptionAlgorithms[] = {"leDefault", "leTripleDES", "leBlowfish", "leAES128",
                                            "leAES192",  "leAES256",    "leCast128",  "leRC4"};

class TSqliteConnection : public TConnectionImpl {
public:
  void Connect(const TUniConnection& settings) override {
    // The algorithm is checked before the key, so an unknown name is reported even when a key is
    // also given. Any non-empty key is then refused.
    std::string algorithm = settings.SpecificOptions.Values("EncryptionAlgorithm");
    std::string key = settings.SpecificOptions.Values("EncryptionKey");
    if (!algorithm.empty()) {
      bool known = false;
      for (const char* a : EncryptionAlgorithms) known = known || SameText(a, algorithm);
      if (!known) throw EDatabaseError("Unknown encryption algorithm: " + algorithm);
    }
    if (!key.empty())
      throw EDatabaseError("this SQLite build cannot open encrypted files: " +
                           (algorithm.empty() ? std::string("leDefault") : algorithm));
    const std::string& path = settings.Database;
    if (path.empty()) throw EDatabaseError("No database file given");

    // Without SQLITE_OPEN_CREATE a mistyped path fails here instead of leaving an
    // empty new database behind.
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    // Wrapped before rc is checked: sqlite3_open_v2 can return a handle even on failure, and the
    // wrapper closes it when the throw unwinds.
    TSqliteDb db(raw);
    if (rc != SQLITE_OK) {
      std::string message = db.Get() ? sqlite3_errmsg(db.Get()) : "out of memory";
      throw LastError(db.Get(), message + ": " + path);
    }
    // Waits up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db.Get(), 5000);
    // Opening reads nothing; the first read tells a database from any other file.
    char* error = nullptr;
    rc = sqlite3_exec(db.Get(), "select count(*) from sqlite_master", nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db.Get());
      sqlite3_free(error);
      throw LastError(db.Get(), message + ": " + path);
    }
    // FDb is replaced only after every check passes, so a failed Connect leaves any earlier
    // connection untouched.
    FDb = std::move(db);
  }

  void Disconnect() override { FDb.Reset(); }
  bool Connected() const override { return FDb.Get() != nullptr; }

  // Transaction state lives in SQLite itself: BEGIN turns autocommit off, and COMMIT or ROLLBACK
  // turns it back on, which is what InTransaction reads.
  void StartTransaction() override { Exec("BEGIN"); }
  void Commit() override { Exec("COMMIT"); }
  void Rollback() override { Exec("ROLLBACK"); }
  bool InTransaction() const override { return FDb.Get() && !sqlite3_get_autocommit(FDb.Get()); }

  std::string ServerVersion() const override { return sqlite3_libversion(); }

  std::unique_ptr<TStatementImpl> CreateStatement() override {
    return std::make_unique<TSqliteStatement>(FDb.Get());
  }

  std::vector<TTableInfo> Tables(const std::string&, const std::string&, const std::vector<std::string>& types,
                                 const std::string& name) override {
    std::vector<TTableInfo> result;
    // Catalog and schema arguments are ignored. Tables and views come sorted by name, leaving out
    // SQLite's internal sqlite_ objects; the escape makes the underscore literal in LIKE. Name
    // matching is case-insensitive, while types are matched exactly against the upper-cased TABLE
    // or VIEW.
    TSqliteStmt stmt = PrepareOne(FDb.Get(),
                                  "select name, type from sqlite_master where type in ('table', 'view') "
                                  "and name not like 'sqlite\\_%' escape '\\' order by name");
    int rc;
    while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
      TTableInfo t;
      t.Name = ColumnText(stmt.Get(), 0);
      t.Type = UpperCase(ColumnText(stmt.Get(), 1));
      if (!name.empty() && !SameText(name, t.Name)) continue;
      if (!types.empty() && std::find(types.begin(), types.end(), t.Type) == types.end()) continue;
      result.push_back(std::move(t));
    }
    if (rc != SQLITE_DONE) Fail(FDb.Get());
    return result;
  }

  std::vector<TColumnInfo> Columns(const std::string&, const std::string& table) override {
    std::vector<TColumnInfo> result;
    for (const TTableInfo& t : Tables("", "", {}, table)) {
      // The table name is bound, never spliced into the text.
      TSqliteStmt stmt = PrepareOne(FDb.Get(), "select cid, name, type, \"notnull\" from pragma_table_info(?)");
      sqlite3_bind_text(stmt.Get(), 1, t.Name.c_str(), -1, SQLITE_TRANSIENT);
      int rc;
      while ((rc = sqlite3_step(stmt.Get())) == SQLITE_ROW) {
        TColumnInfo c;
        c.Table = t.Name;
        // cid counts from 0, so Position is 1-based.
        c.Position = sqlite3_column_int(stmt.Get(), 0) + 1;
        c.Name = ColumnText(stmt.Get(), 1);
        c.TypeName = ColumnText(stmt.Get(), 2);
        c.Nullable = sqlite3_column_int(stmt.Get(), 3) == 0;
        TSqliteTypeMapping mapping = MapSqliteDeclaredType(c.TypeName, SQLITE_NULL);
        // When the mapping reports a precision, that precision becomes the column's Size and the
        // mapping's Size becomes DecimalDigits. Otherwise a positive mapping Size becomes the
        // column's Size, and DecimalDigits is left as it is.
        if (mapping.Precision > 0) {
          c.Size = mapping.Precision;
          c.DecimalDigits = mapping.Size;
        } else if (mapping.Size > 0) {
          c.Size = mapping.Size;
        }
        result.push_back(std::move(c));
      }
      if (rc != SQLITE_DONE) Fail(FDb.Get());
    }
    return result;
  }

private:
  static std::string ColumnText(sqlite3_stmt* stmt, int col) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, col))) : std::string();
  }

  void Exec(const char* sql) {
    char* error = nullptr;
    // The message from sqlite3_exec is preferred when it sets one, and it is then freed with
    // sqlite3_free.
    if (sqlite3_exec(FDb.Get(), sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(FDb.Get());
      sqlite3_free(error);
      throw LastError(FDb.Get(), message);
    }
  }

  TSqliteDb FDb;
};

}  // namespace

// Factory for the provider's connection, which stays disconnected until Connect succeeds.
std::unique_ptr<TConnectionImpl> CreateSqliteConnection() { return std::make_unique<TSqliteConnection>(); }

}  // namespace dac_detail

TDatabaseFault SqliteFault(int extendedResultCode) {
  // Masking to the low 8 bits turns an extended code into its primary code; for example,
  // SQLITE_IOERR_READ becomes SQLITE_IOERR. Codes not listed map to None.
  switch (extendedResultCode & 0xff) {
    // The file can no longer be read or written as a database.
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
      return TDatabaseFault::ConnectionLost;
    // Nothing more can be written to it: the disk is full, the file or its folder
    // became read-only, an authorizer refuses.
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
      return TDatabaseFault::StatementCannotRun;
    default:
      return TDatabaseFault::None;
  }
}
