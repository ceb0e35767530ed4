/*
 * Reads rows from a database through the data-access layer and turns each field into the text the
 * engine works with. FieldValueText formats by field type: byte fields as hex, dates and times as
 * ISO-style text with fraction digits, and everything else through AsString. TUniDBReader owns a
 * query and a script whose DataSet is that query. Open builds a select when no SQL is given,
 * replaces the query, runs the SQL through the script, and fills in the column names and the
 * record count. HasData, Next and GetValue then walk a one-way cursor.
 */
#include "engine/UUniDBReader.h"

#include <cstdio>
#include <fstream>

#include "dac/UDataAccess.h"
#include "dialect/UDBDictionary.h"

namespace {

std::string TwoDigits(int value) {
  char buffer[16];
  // %.2d pads with zeros to two digits, so 7 gives "07".
  std::snprintf(buffer, sizeof buffer, "%.2d", value);
  return buffer;
}

std::string DatePart(const TDateTimeParts& p) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2d", p.Year, p.Month, p.Day);
  return buffer;
}

std::string TimePart(const TDateTimeParts& p) {
  return TwoDigits(p.Hour) + ":" + TwoDigits(p.Minute) + ":" + TwoDigits(p.Second);
}

// The fraction of a second (nanoseconds) as its decimal digits without trailing zeros;
// "0" for none when keepZero is set, else empty.
std::string FractionDigits(uint32_t nanoseconds, bool keepZero) {
  // Timestamps ask for "0" so they always show a fraction; times and datetimes show none for a
  // whole second.
  if (nanoseconds == 0) return keepZero ? "0" : "";
  char buffer[16];
  // %09u keeps the leading zeros: 5000000 ns gives "005000000", trimmed to "005", and 120000000
  // gives "12". The modulo keeps the number to nine digits.
  std::snprintf(buffer, sizeof buffer, "%09u", static_cast<unsigned>(nanoseconds % 1000000000u));
  std::string digits = buffer;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

std::string WithFraction(std::string text, const TDateTimeParts& p) {
  std::string fraction = FractionDigits(p.Fraction, false);
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

std::string HexText(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // Each byte becomes two uppercase hex digits, high half first: byte 10 gives "0A".
    text += digits[c >> 4];
    text += digits[c & 15];
  }
  return text;
}

}  // namespace

std::string FieldValueText(const TUniField& field) {
  TValueKind kind = field.ValueKind();
  // NULL reads as empty text; callers tell it from an empty string through IsNull.
  if (kind == TValueKind::Null) return std::string();
  switch (field.DataType) {
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
      // A field whose value kind does not match its type falls through to AsString below.
      if (kind == TValueKind::Bytes) return HexText(field.AsBytes());
      break;
    case TFieldType::ftDate:
      if (kind == TValueKind::DateTime) return DatePart(field.AsDateTimeParts());
      break;
    case TFieldType::ftTime:
      if (kind == TValueKind::DateTime) {
        TDateTimeParts p = field.AsDateTimeParts();
        return WithFraction(TimePart(p), p);
      }
      break;
    case TFieldType::ftDateTime:
      if (kind == TValueKind::DateTime) {
        TDateTimeParts p = field.AsDateTimeParts();
        return WithFraction(DatePart(p) + " " + TimePart(p), p);
      }
      break;
    case TFieldType::ftTimeStamp:
    case TFieldType::ftTimeStampOffset:
      // The data-access layer carries no zone, so an offset value has none to show.
      if (kind == TValueKind::DateTime) {
        TDateTimeParts p = field.AsDateTimeParts();
        // A timestamp always shows a fraction: a whole second ends in ".0".
        return DatePart(p) + " " + TimePart(p) + "." + FractionDigits(p.Fraction, true);
      }
      break;
    default:
      break;
  }
  return field.AsString();
}

// --- TUniDBReader

TUniDBReader::TUniDBReader() {
  FQuery = NewQuery();
  FScript = std::make_unique<TUniScript>();
  // The script runs its statements into FQuery.
  FScript->DataSet = FQuery.get();
}

TUniDBReader::~TUniDBReader() {
  // The script is reset first because it holds a pointer to the query.
  FScript.reset();
  FQuery.reset();
}

void TUniDBReader::InitDBHelper() {
  if (!FDBHelper) FDBHelper = CreateDBHelper();
}

std::unique_ptr<TUniQuery> TUniDBReader::NewQuery() const {
  auto query = std::make_unique<TUniQuery>(FConnection);
  query->UniDirectional = true;
  // A FetchRows of zero or less falls back to 50 rows per fetch.
  query->FetchRows = FetchRows > 0 ? FetchRows : 50;
  query->SpecificOptions.SetValue("QueryRecCount", FQueryRecCount ? "True" : "False");
  query->SpecificOptions.SetValue("FetchAll", "False");
  return query;
}

TUniConnection* TUniDBReader::Connection() const {
  // The query learns when the connection goes away; the plain pointer does not.
  return FQuery ? FQuery->Connection() : FConnection;
}

void TUniDBReader::SetConnection(TUniConnection* connection) {
  FConnection = connection;
  FQuery->SetConnection(connection);
  FQuery->SpecificOptions.SetValue("FetchAll", "False");
  FScript->SetConnection(connection);
}

void TUniDBReader::SetQueryRecCount(bool value) {
  FQueryRecCount = value;
  if (FQuery) FQuery->SpecificOptions.SetValue("QueryRecCount", value ? "True" : "False");
}

void TUniDBReader::SetFetchRows(int rows) {
  TDBReader::SetFetchRows(rows);
  // A value of zero or less leaves the live query as it is; the next NewQuery then uses 50.
  if (FQuery && rows > 0) FQuery->FetchRows = rows;
}

void TUniDBReader::BuildSelectSql() {
  InitDBHelper();
  // With no column names, every column is selected with "*".
  std::string columns = ColumnNames().Empty() ? "*" : FDBHelper->JoinNames(ColumnNames());
  Sql = "select " + columns + " from " + FDBHelper->GetFullName(SchemaName, TableName);
}

void TUniDBReader::Open() {
  if (Trim(Sql).empty()) {
    if (Trim(TableName).empty()) throw Exception("Not valid sql");
    BuildSelectSql();
  }
  FQuery->Close();
  // A fresh query for every run: nothing of an earlier statement (parameters, fields,
  // a half-read cursor) carries over.
  FScript->DataSet = nullptr;
  FQuery = NewQuery();
  FScript->DataSet = FQuery.get();
  FScript->SetConnection(FConnection);
  // The query is one-way unless the SQL contains "declare " in any letter case.
  FQuery->UniDirectional = LowerCase(Sql).find("declare ") == std::string::npos;

  FScript->SQL = Sql;
  FScript->Execute();
  // A statement that yields no result set, such as an insert, leaves the query inactive.
  if (!FQuery->Active()) throw EDatabaseError("The statement returns no rows: " + Sql);
  // Names given before Open are kept; only an empty list is filled from the result.
  if (ColumnNames().Empty())
    for (int i = 0; i < FQuery->FieldCount(); ++i) ColumnNames().Add(FQuery->Fields(i).FieldName);
  UpdateRecordCount();
  // The first row is number 1, and Next raises the number before it moves.
  RowNumber = 1;
}

int64_t TUniDBReader::CountWith(const std::string& countSql) const {
  try {
    TUniQuery count(Connection());
    count.ParamCheck = false;
    count.FetchRows = 1;
    count.SQL = countSql;
    count.Open();
    // An empty, NULL or negative answer, or any exception, gives UnknownRecordCount, so counting
    // never stops a read.
    if (count.Eof() || count.FieldCount() == 0 || count.Fields(0).IsNull()) return UnknownRecordCount;
    int64_t value = count.Fields(0).AsInteger();
    return value < 0 ? UnknownRecordCount : value;
  } catch (const std::exception&) {
    return UnknownRecordCount;
  }
}

void TUniDBReader::UpdateRecordCount() {
  try {
    // The driver's own count is tried first. If it raises, the SQL is wrapped as "select count(1)
    // from (<sql>) a".
    RecordCount = FQuery->RecordCount();
    return;
  } catch (const std::exception&) {
  }
  RecordCount = CountWith("select count(1) from (" + Sql + ") a");
}

void TUniDBReader::Close() {
  if (FQuery) FQuery->Close();
  TDBReader::Close();
}

bool TUniDBReader::HasData() const { return FQuery && FQuery->Active() && !FQuery->Eof(); }

void TUniDBReader::Next() {
  ++RowNumber;
  FQuery->Next();
}

const TUniField& TUniDBReader::Field(int index) const { return FQuery->Fields(index); }

std::string TUniDBReader::GetValue(int index) const { return FieldValueText(Field(index)); }

std::string TUniDBReader::GetColumnName(int index) const {
  if (FQuery && FQuery->Active()) return Field(index).FieldName;
  // Before Open, or after Close, the name comes from the configured list.
  return ColumnNames()[index];
}

bool TUniDBReader::IsNull(int index) const { return Field(index).IsNull(); }

std::string TUniDBReader::GetBytes(int index) const {
  const TUniField& field = Field(index);
  TValueKind kind = field.ValueKind();
  // Text and byte values return their raw bytes; other kinds return their formatted text.
  if (kind == TValueKind::Text || kind == TValueKind::Bytes) return field.AsBytes();
  return FieldValueText(field);
}

TFieldType TUniDBReader::GetFieldType(int index) const { return Field(index).DataType; }

TValueKind TUniDBReader::GetValueKind(int index) const { return Field(index).ValueKind(); }

std::string TUniDBReader::GetDeclaredType(int index) const { return Field(index).DeclaredType; }

bool TUniDBReader::IsClob(int index) const {
  TFieldType type = GetFieldType(index);
  return type == TFieldType::ftMemo || type == TFieldType::ftOraClob;
}

bool TUniDBReader::IsBlob(int index) const {
  TFieldType type = GetFieldType(index);
  return type == TFieldType::ftBlob || type == TFieldType::ftOraBlob;
}

void TUniDBReader::SaveBlobToFile(int index, const std::string& fileName) const {
  std::string bytes = GetBytes(index);
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checking the stream after close catches a failed open, a failed write and a failed close
  // alike.
  if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
}
