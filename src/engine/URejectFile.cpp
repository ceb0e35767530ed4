/*
 * Keeps rejected rows in SQLite tables through the data-access layer. Open creates the file and
 * connection on first need and picks this run's suffix from the tables already there. BeginItem
 * resets the per-item state. The first AddRow of an item creates its table and starts a
 * transaction; rows are committed every 1000 and at EndItem. On a failed write, Fail rolls back
 * what was not committed, keeps a message in FFailure and raises. Every later AddRow then raises
 * that message until the next BeginItem clears it.
 */
#include "engine/URejectFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/UExceptions.h"
#include "base/UStrings.h"
#include "dac/UDataAccess.h"

namespace {

// Doubling any inner double quote keeps a name with quotes or blanks a single SQL identifier.
std::string Quoted(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

// The declared type that gives a column the same SQLite affinity as the source column
// the reader typed so: a value stored again keeps the storage class it was read with.
const char* DeclaredType(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
      return "INTEGER";
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftSingle:
    case TFieldType::ftExtended:
      return "REAL";
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
      return "NUMERIC";
    case TFieldType::ftBoolean:
      return "BOOLEAN";
    case TFieldType::ftDate:
      return "DATE";
    case TFieldType::ftTime:
      return "TIME";
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftTimeStampOffset:
      return "DATETIME";
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftFixedWideChar:
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftOraClob:
      return "TEXT";
    case TFieldType::ftBlob:
    case TFieldType::ftOraBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
      return "BLOB";
    // Other types get no declared type. In SQLite that gives the column BLOB affinity, so a value
    // keeps the storage class it was bound with.
    default:
      return "";
  }
}

}  // namespace

TRejectFile::TRejectFile(std::string fileName) : FFileName(std::move(fileName)) {}

// Commits the rows of an item whose EndItem was never called; a destructor must not throw, so a
// failure here is swallowed.
TRejectFile::~TRejectFile() {
  try {
    if (FConnection && FConnection->InTransaction()) FConnection->Commit();
  } catch (const std::exception&) {
    // EndItem reports a failing commit; nothing is left to say here.
  }
}

// An existing file is opened at once, so a file that is no database fails before the run. For a
// new file only the folder is checked, so the file is still made only when a row is rejected.
void TRejectFile::CheckWritable() {
  if (std::filesystem::exists(FFileName)) {
    Open();
    return;
  }
  std::filesystem::path folder = std::filesystem::path(FFileName).parent_path();
  // A bare file name has an empty parent path, which stands for the current folder.
  if (folder.empty()) folder = ".";
  if (access(folder.c_str(), W_OK) != 0)
    throw EInOutError("The reject file \"" + FFileName + "\" cannot be created: " + std::strerror(errno));
}

void TRejectFile::Open() {
  // The file is connected at most once per object, so every item of the run uses the same suffix.
  if (FConnection) return;
  if (!std::filesystem::exists(FFileName)) {
    // An empty file is an empty database.
    std::ofstream file(FFileName, std::ios::binary);
    if (!file) throw EInOutError("The reject file \"" + FFileName + "\" cannot be created: " + std::strerror(errno));
  }
  auto connection = std::make_unique<TUniConnection>();
  connection->ProviderName = "Sqlite";
  connection->Database = FFileName;
  connection->Connect();
  // The suffix of this run: one more than any earlier run left in the file.
  TUniQuery names(connection.get());
  names.SetSQL("select name from sqlite_master where type = 'table'");
  names.Open();
  int last = 0;
  for (; !names.Eof(); names.Next()) {
    std::string name = names.Fields(0).AsString();
    // rfind finds the last "_rejected_", so a source name that itself contains those words still
    // yields the run number. The 10 is the length of "_rejected_".
    size_t at = name.rfind("_rejected_");
    if (at == std::string::npos) continue;
    std::string digits = name.substr(at + 10);
    int n = 0;
    // Tables orders_rejected_1 and orders_rejected_3 give last = 3, so this run uses 4. Suffixes
    // that are not all digits are skipped.
    if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos && TryStrToInt(digits, n) &&
        n > last)
      last = n;
  }
  names.Close();
  FRun = last + 1;
  // The connection is kept only after the scan succeeds. If connecting fails, FConnection stays
  // empty and a later Open tries again.
  FConnection = std::move(connection);
  FInsert = std::make_unique<TUniQuery>(FConnection.get());
}

void TRejectFile::BeginItem(const std::string& sourceName, std::vector<std::string> columnNames,
                            std::vector<TFieldType> columnTypes) {
  // A blank source name gives the table "source_rejected_<n>".
  FSource = Trim(sourceName).empty() ? std::string("source") : sourceName;
  FColumns = std::move(columnNames);
  FTypes = std::move(columnTypes);
  FTable.clear();
  FTableReady = false;
  FItemRows = 0;
  FUncommittedRows = 0;
  // A file that failed an earlier item (a full disk) may take rows again.
  FFailure.clear();
}

void TRejectFile::CreateTable() {
  Open();
  // Thanks to "if not exists", a later item with the same source in this run adds to the same
  // table.
  FTable = FSource + "_rejected_" + std::to_string(FRun);
  std::string columns;
  std::string params;
  for (size_t i = 0; i < FColumns.size(); ++i) {
    // When fewer types than columns are given, the extra columns are declared without a type.
    std::string type = i < FTypes.size() ? DeclaredType(FTypes[i]) : "";
    columns += Quoted(FColumns[i]) + (type.empty() ? "" : " " + type) + ", ";
    // The insert names no columns, so parameters p0, p1, ... must follow the order of the table's
    // columns, with row and error last.
    params += ":p" + std::to_string(i) + ", ";
  }
  std::string row = RowColumn, error = ErrorColumn;
  // A source column of the same name keeps its name; the run's own columns give way.
  for (const auto& name : FColumns) {
    // A source column named ferrovan_row turns the run's own column into ferrovan_row_.
    if (SameText(name, row)) row += "_";
    if (SameText(name, error)) error += "_";
  }
  TUniQuery create(FConnection.get());
  create.SetSQL("create table if not exists " + Quoted(FTable) + " (" + columns + Quoted(row) + " INTEGER, " +
                Quoted(error) + " TEXT)");
  create.Execute();
  FInsert->SetSQL("insert into " + Quoted(FTable) + " values (" + params + ":row, :error)");
  // The item's rows are batched in a transaction that AddRow commits every 1000 rows and EndItem
  // commits at the end.
  FConnection->StartTransaction();
  FTableReady = true;
}

void TRejectFile::AddRow(const TRowValues& values, int64_t rowNumber, const std::string& message) {
  // After a failure the same message is raised for every row until BeginItem clears it.
  if (!FFailure.empty()) throw EInOutError(FFailure);
  try {
    if (!FTableReady) CreateTable();
  } catch (const std::exception& e) {
    // Fail always raises, so no row is bound after the table could not be made. If Open failed,
    // FTable is still empty and the message names no table.
    Fail(e);
  }
  for (size_t i = 0; i < FColumns.size(); ++i) {
    TUniParam& p = FInsert->ParamByName("p" + std::to_string(i));
    // Clearing first keeps a NULL or missing value from carrying the previous row's value.
    p.Clear();
    if (i >= values.size() || values[i].IsNull) continue;
    const TFieldValue& v = values[i];
    int64_t integer = 0;
    switch (v.Kind) {
      case TValueKind::Integer:
        // Text that does not read as a 64-bit integer is kept as text rather than dropped.
        if (TryStrToInt64(v.Text, integer))
          p.SetAsInteger(integer);
        else
          p.SetAsString(v.Text);
        break;
      case TValueKind::Float: {
        // The reader's text of a float reads back as the same double.
        double number = 0;
        if (TryStrToFloat(v.Text, number, '.'))
          p.SetAsFloat(number);
        else
          p.SetAsString(v.Text);
        break;
      }
      case TValueKind::Bytes:
        p.LoadFromBytes(v.Bytes, TFieldType::ftBlob);
        break;
      default:
        // Every other kind is stored as its text.
        p.SetAsString(v.Text);
        break;
    }
  }
  FInsert->ParamByName("row").SetAsInteger(rowNumber);
  FInsert->ParamByName("error").SetAsString(message);
  try {
    FInsert->Execute();
    ++FUncommittedRows;
    // With 2500 rows, commits happen at 1000 and 2000 and the rest goes at EndItem. A failure at
    // row 2300 reports 2000 rows kept.
    if (FUncommittedRows == 1000) {
      Commit();
      // A new transaction starts right away, so the next rows are batched again.
      FConnection->StartTransaction();
    }
  } catch (const std::exception& e) {
    Fail(e);
  }
}

void TRejectFile::Commit() {
  if (FConnection->InTransaction()) FConnection->Commit();
  FItemRows += FUncommittedRows;
  FUncommittedRows = 0;
}

void TRejectFile::Fail(const std::exception& e) {
  // The rollback discards these rows, so they are not counted as kept.
  FUncommittedRows = 0;
  try {
    if (FConnection && FConnection->InTransaction()) FConnection->Rollback();
  } catch (const std::exception&) {
    // SQLite may have rolled the transaction back itself; what was committed stays.
  }
  FFailure = "The reject file \"" + FFileName + "\" cannot be written: " + Trim(ExceptionMessage(e)) + "; it holds " +
             std::to_string(FItemRows) + " rejected rows of this item" +
             (FTable.empty() ? std::string(".") : ", in the table \"" + FTable + "\".");
  throw EInOutError(FFailure);
}

bool TRejectFile::EndItem() {
  if (!FTableReady) return false;
  if (FFailure.empty()) {
    try {
      Commit();
    } catch (const std::exception& e) {
      // Cleared before Fail, because Fail raises and the clearing below would not run.
      FTableReady = false;
      Fail(e);
    }
  }
  FTableReady = false;
  // After a failure this still tells whether earlier commits kept rows.
  return FItemRows > 0;
}
