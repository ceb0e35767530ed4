/*
 * Implements the generic data-access classes on top of the back-end interface. TUniConnection
 * picks a back end by ProviderName and owns it; each TUniQuery registers with its connection, so
 * that a disconnect first closes the query's statement and a destroyed connection clears the
 * query's pointer. A query turns its SQL into "?"-only text plus a position list, prepares that
 * text through the connection's back end, binds one TUniParam per placeholder, and reads rows into
 * a vector of TUniField. TUniParam and TUniField keep a value kind beside the value, and the As...
 * conversions switch on that kind. OdbcFault sorts driver errors into the TDatabaseFault classes.
 */
#include "dac/UDataAccess.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "dac/UDacImpl.h"
#include "dac/USqlLexer.h"

using namespace dac_detail;

// The name at position n is returned for the enumeration value n, so the table must follow the
// enumeration's order; any value past its end reads as "ftUnknown".
std::string FieldTypeName(TFieldType type) {
  static const char* const names[] = {
      "ftUnknown",   "ftString",     "ftSmallint",   "ftInteger",         "ftWord",     "ftBoolean",
      "ftFloat",     "ftCurrency",   "ftBCD",        "ftDate",            "ftTime",     "ftDateTime",
      "ftBytes",     "ftVarBytes",   "ftAutoInc",    "ftBlob",            "ftMemo",     "ftGraphic",
      "ftFmtMemo",   "ftFixedChar",  "ftWideString", "ftLargeint",        "ftOraBlob",  "ftOraClob",
      "ftTimeStamp", "ftTimeStampOffset", "ftFMTBcd", "ftFixedWideChar", "ftWideMemo", "ftGuid",
      "ftLongWord",  "ftShortint",   "ftByte",       "ftExtended",        "ftSingle"};
  auto index = static_cast<size_t>(type);
  return index < std::size(names) ? names[index] : "ftUnknown";
}

// ftVarBytes counts as a large object here, while ftBytes does not.
bool IsLobFieldType(TFieldType type) {
  switch (type) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob:
    case TFieldType::ftWideMemo:
    case TFieldType::ftVarBytes:
      return true;
    default:
      return false;
  }
}

// The memo and CLOB types are absent because they hold text; ftBytes is binary but is not a large
// object.
bool IsBinaryFieldType(TFieldType type) {
  switch (type) {
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic:
    case TFieldType::ftOraBlob:
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes:
      return true;
    default:
      return false;
  }
}

namespace dac_detail {

// Gives "YYYY-MM-DD", "hh:mm:ss", or both joined by one blank, depending on HasDate and HasTime;
// an empty text when neither is set.
std::string FormatDateTime(const TDateTimeParts& p) {
  char buffer[64];
  std::string result;
  if (p.HasDate) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
    result = buffer;
  }
  if (p.HasTime) {
    if (!result.empty()) result += ' ';
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", p.Hour, p.Minute, p.Second);
    result += buffer;
    if (p.Fraction != 0) {
      // Fraction is printed as nine digits and its trailing zeros are then dropped. For example,
      // Hour 9, Minute 5, Second 7 and Fraction 120000000 give "09:05:07.12".
      std::snprintf(buffer, sizeof buffer, ".%09u", static_cast<unsigned>(p.Fraction % 1000000000u));
      std::string fraction = buffer;
      while (fraction.back() == '0') fraction.pop_back();
      result += fraction;
    }
  }
  return result;
}

}  // namespace dac_detail

// ---------------------------------------------------------------------------
// EDatabaseError

EDatabaseError::EDatabaseError(std::string message, std::string sqlState, int nativeCode, TDatabaseFault fault)
    : Exception(std::move(message)), SqlState(std::move(sqlState)), NativeCode(nativeCode), Fault(fault) {}

// The native codes are tested first, so they win over whatever SQLSTATE comes with them.
TDatabaseFault OdbcFault(const std::string& sqlState, int nativeCode) {
  // DB2's own codes for a connection that broke: SQL30080N and SQL30081N (communication
  // error), SQL30108N (the connection was moved to another server, its transaction
  // rolled back) and SQL1224N (the database agent ended or the server stopped).
  switch (nativeCode) {
    case -30080:
    case -30081:
    case -30108:
    case -1224:
      return TDatabaseFault::ConnectionLost;
    default:
      break;
  }
  std::string state = UpperCase(sqlState);
  // The state is upper-cased, so letters in a state match in any case. Class 08 and state 40003
  // mean a lost connection; this test must come before the general class-40 test, or 40003 would
  // be read as a rollback.
  if (state.rfind("08", 0) == 0 || state == "40003") return TDatabaseFault::ConnectionLost;
  if (state.rfind("40", 0) == 0) return TDatabaseFault::TransactionRolledBack;
  // Values go as parameters, so these classes never depend on a row: class 42 is the
  // statement itself (an undefined table or column, a missing privilege), class 57 a
  // resource the database cannot give (a full table space or log, a stopped object).
  if (state.rfind("42", 0) == 0 || state.rfind("57", 0) == 0) return TDatabaseFault::StatementCannotRun;
  // Any other state, including an empty one, gives no special fault.
  return TDatabaseFault::None;
}

// ---------------------------------------------------------------------------
// TUniConnection

TUniConnection::TUniConnection() = default;

// Errors of the disconnect are swallowed because a destructor must not throw. Each query is then
// told the connection is gone; this nulls its pointer, so its own destructor does not reach back
// into this object.
TUniConnection::~TUniConnection() {
  try {
    Disconnect();
  } catch (...) {
  }
  for (TUniQuery* query : std::vector<TUniQuery*>(FQueries)) query->ConnectionDestroyed();
}

// Provider names are compared without regard to case. FImpl is assigned only after the back end
// has connected, so a failed connect leaves Connected() false and no half-open back end in place.
void TUniConnection::Connect() {
  if (Connected()) return;
  std::unique_ptr<TConnectionImpl> impl;
  if (SameText(ProviderName, "Sqlite"))
    impl = CreateSqliteConnection();
  else if (SameText(ProviderName, "DB2"))
    impl = CreateOdbcConnection();
  else
    throw EDatabaseError("Unknown provider \"" + ProviderName + "\" (known: Sqlite, DB2)");
  impl->Connect(*this);
  FImpl = std::move(impl);
}

// A copy of the list is walked, so the loop holds up even if a query changes the registration
// during its call.
void TUniConnection::Disconnect() {
  // Statements go first: a back end must never see a statement outlive its handle.
  for (TUniQuery* query : std::vector<TUniQuery*>(FQueries)) query->ConnectionClosing();
  if (FImpl) {
    // FImpl is moved out before the back end disconnects, so Connected() is already false while it
    // runs, and stays false if it throws; the back end is destroyed when this block ends.
    auto impl = std::move(FImpl);
    impl->Disconnect();
  }
}

bool TUniConnection::Connected() const { return FImpl && FImpl->Connected(); }

// Connects on demand. Nested transactions are refused instead of being passed to the back end.
void TUniConnection::StartTransaction() {
  if (!Connected()) Connect();
  if (FImpl->InTransaction()) throw EDatabaseError("A transaction is already active");
  FImpl->StartTransaction();
}

// When there is no connection or no open transaction, this does nothing and raises no error;
// Rollback behaves the same way.
void TUniConnection::Commit() {
  if (Connected() && FImpl->InTransaction()) FImpl->Commit();
}

void TUniConnection::Rollback() {
  if (Connected() && FImpl->InTransaction()) FImpl->Rollback();
}

bool TUniConnection::InTransaction() const { return Connected() && FImpl->InTransaction(); }

std::string TUniConnection::ServerVersion() const { return Connected() ? FImpl->ServerVersion() : std::string(); }

// Gives the back end only while the connection is open; callers such as Prepare connect first.
TConnectionImpl& TUniConnection::Impl() {
  if (!Connected()) throw EDatabaseError("Connection is not open");
  return *FImpl;
}

// A query registered twice is listed once. The list holds plain pointers and owns none of the
// queries.
void TUniConnection::RegisterQuery(TUniQuery* query) {
  if (std::find(FQueries.begin(), FQueries.end(), query) == FQueries.end()) FQueries.push_back(query);
}

void TUniConnection::UnregisterQuery(TUniQuery* query) {
  FQueries.erase(std::remove(FQueries.begin(), FQueries.end(), query), FQueries.end());
}

// ---------------------------------------------------------------------------
// TUniParam

void TUniParam::Clear() {
  // Only the null flag and the text are reset; DataType and the numeric values stay as they were.
  IsNull = true;
  FText.clear();
}

void TUniParam::SetAsInteger(int64_t value) {
  DataType = TFieldType::ftLargeint;
  FKind = TValueKind::Integer;
  FInt = value;
  IsNull = false;
}

void TUniParam::SetAsFloat(double value) {
  DataType = TFieldType::ftFloat;
  FKind = TValueKind::Float;
  FFloat = value;
  IsNull = false;
}

void TUniParam::SetAsBoolean(bool value) {
  DataType = TFieldType::ftBoolean;
  FKind = TValueKind::Integer;
  FInt = value ? 1 : 0;
  IsNull = false;
}

void TUniParam::SetAsString(const std::string& value) {
  DataType = TFieldType::ftString;
  FKind = TValueKind::Text;
  FText = value;
  IsNull = false;
}

// The text is stored exactly as SetAsString stores it; only DataType differs.
void TUniParam::SetAsWideString(const std::string& utf8) {
  SetAsString(utf8);
  DataType = TFieldType::ftWideString;
}

void TUniParam::LoadFromBytes(const std::string& bytes, TFieldType lobType) {
  DataType = lobType;
  FText = bytes;
  FKind = IsBinary() ? TValueKind::Bytes : TValueKind::Text;
  IsNull = false;
}

// ---------------------------------------------------------------------------
// TUniField

namespace {

// One leading "+" is skipped by hand because from_chars does not accept it. The trimmed text must
// be used up entirely and must not be empty: " +42 " gives 42, while "42x", "+" and values outside
// the int64 range fail.
bool ParseInt64(std::string_view s, int64_t& value) {
  std::string t = Trim(s);
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && begin != end;
}

// from_chars reads with "." as the separator whatever the process locale is, and it also accepts
// exponents such as "1e3".
bool ParseDouble(std::string_view s, double& value) {
  std::string t = Trim(s);
  const char* begin = t.data();
  const char* end = t.data() + t.size();
  if (begin != end && *begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end && begin != end;
}

// Reads exactly `count` digits at s[i].
bool ReadDigits(std::string_view s, size_t& i, int count, int& value) {
  // Fails without reading anything when fewer than count characters remain.
  if (i + static_cast<size_t>(count) > s.size()) return false;
  value = 0;
  for (int k = 0; k < count; ++k) {
    char c = s[i + static_cast<size_t>(k)];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  i += static_cast<size_t>(count);
  return true;
}

// "hh:mm" is required and ":ss" is optional. A fraction needs at least one digit; digits past the
// ninth are skipped, and fewer digits are scaled up to nanoseconds, so ".5" becomes 500000000.
// Seconds up to 61 are allowed, which leaves room for a leap second.
bool ParseTimePart(std::string_view s, size_t& i, TDateTimeParts& p) {
  if (!ReadDigits(s, i, 2, p.Hour) || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!ReadDigits(s, i, 2, p.Minute)) return false;
  if (i < s.size() && s[i] == ':') {
    ++i;
    if (!ReadDigits(s, i, 2, p.Second)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      uint32_t fraction = 0;
      int digits = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (digits < 9) {
          fraction = fraction * 10 + static_cast<uint32_t>(s[i] - '0');
          ++digits;
        }
        ++i;
      }
      if (digits == 0) return false;
      for (; digits < 9; ++digits) fraction *= 10;
      p.Fraction = fraction;
    }
  }
  p.HasTime = true;
  return p.Hour < 24 && p.Minute < 60 && p.Second < 62;
}

// A date is assumed only when the text has at least 10 characters and a "-" at index 4, which also
// makes the two "-" reads below stay in range. Otherwise the whole text must be a time. The day is
// checked only against 1..31, not against its month.
bool ParseDateTimeText(std::string_view text, TDateTimeParts& p) {
  std::string t = Trim(text);
  std::string_view s = t;
  size_t i = 0;
  p = TDateTimeParts();
  if (s.size() >= 10 && s[4] == '-') {
    if (!ReadDigits(s, i, 4, p.Year) || s[i++] != '-' || !ReadDigits(s, i, 2, p.Month) || s[i++] != '-' ||
        !ReadDigits(s, i, 2, p.Day))
      return false;
    if (p.Month < 1 || p.Month > 12 || p.Day < 1 || p.Day > 31) return false;
    p.HasDate = true;
    // A date followed by "T" or a blank must have a time; any other character after the date
    // fails.
    if (i == s.size()) return true;
    if (s[i] != ' ' && s[i] != 'T') return false;
    ++i;
  }
  // The final check rejects trailing characters after the time.
  return ParseTimePart(s, i, p) && i == s.size();
}

}  // namespace

// Floats use to_chars in its shortest round-trip form, so reading the text back gives the same
// double; in the unexpected case that to_chars fails, the result is empty.
std::string TUniField::AsString() const {
  switch (FKind) {
    case TValueKind::Null:
      return std::string();
    case TValueKind::Integer:
      return std::to_string(FInt);
    case TValueKind::Float: {
      char buffer[64];
      auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, FFloat);
      return std::string(buffer, ec == std::errc() ? end : buffer);
    }
    case TValueKind::Text:
    case TValueKind::Bytes:
      return FText;
    case TValueKind::DateTime:
      return FormatDateTime(FDateTime);
  }
  return std::string();
}

std::string TUniField::AsBytes() const {
  if (FKind == TValueKind::Text || FKind == TValueKind::Bytes) return FText;
  return AsString();
}

// Null reads as 0. A float is truncated toward zero only when it is finite and under 9.2e18 in
// size, which keeps the cast inside the int64 range. Text is read as an integer first and then as
// a decimal, so "12.9" gives 12. Bytes and date-time values always raise.
int64_t TUniField::AsInteger() const {
  switch (FKind) {
    case TValueKind::Null:
      return 0;
    case TValueKind::Integer:
      return FInt;
    case TValueKind::Float:
      if (std::isfinite(FFloat) && std::fabs(FFloat) < 9.2e18) return static_cast<int64_t>(FFloat);
      break;
    case TValueKind::Text: {
      int64_t value = 0;
      if (ParseInt64(FText, value)) return value;
      double d = 0;
      if (ParseDouble(FText, d) && std::isfinite(d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(d);
      break;
    }
    default:
      break;
  }
  throw EConvertError("'" + AsString() + "' is not a valid integer (field " + FieldName + ")");
}

// Null reads as 0; text must parse as a whole decimal number, or EConvertError is raised.
double TUniField::AsFloat() const {
  switch (FKind) {
    case TValueKind::Null:
      return 0;
    case TValueKind::Integer:
      return static_cast<double>(FInt);
    case TValueKind::Float:
      return FFloat;
    case TValueKind::Text: {
      double value = 0;
      if (ParseDouble(FText, value)) return value;
      break;
    }
    default:
      break;
  }
  throw EConvertError("'" + AsString() + "' is not a valid number (field " + FieldName + ")");
}

// Text follows TryStrToBool: "true"/"false" in any case, or a number where 0 is false.
bool TUniField::AsBoolean() const {
  switch (FKind) {
    case TValueKind::Null:
      return false;
    case TValueKind::Integer:
      return FInt != 0;
    case TValueKind::Float:
      return FFloat != 0;
    case TValueKind::Text: {
      bool value = false;
      if (TryStrToBool(FText, value)) return value;
      break;
    }
    default:
      break;
  }
  throw EConvertError("'" + AsString() + "' is not a valid boolean (field " + FieldName + ")");
}

// Text must match ParseDateTimeText. Null gives empty parts, with HasDate and HasTime both false.
TDateTimeParts TUniField::AsDateTimeParts() const {
  if (FKind == TValueKind::DateTime) return FDateTime;
  TDateTimeParts parts;
  if (FKind == TValueKind::Text && ParseDateTimeText(FText, parts)) return parts;
  if (FKind == TValueKind::Null) return parts;
  throw EConvertError("'" + AsString() + "' is not a valid date or time (field " + FieldName + ")");
}

void TUniField::SetNull() {
  FKind = TValueKind::Null;
  FText.clear();
}

void TUniField::SetInteger(int64_t value) {
  FKind = TValueKind::Integer;
  FInt = value;
}

void TUniField::SetFloat(double value) {
  FKind = TValueKind::Float;
  FFloat = value;
}

void TUniField::SetText(std::string value) {
  FKind = TValueKind::Text;
  FText = std::move(value);
}

void TUniField::SetBytes(std::string value) {
  FKind = TValueKind::Bytes;
  FText = std::move(value);
}

void TUniField::SetDateTime(const TDateTimeParts& value) {
  FKind = TValueKind::DateTime;
  FDateTime = value;
}

// ---------------------------------------------------------------------------
// Parameters in SQL text

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

// Quoted texts and comments are copied unchanged, since SkipQuotedOrComment returns a position
// past them and returns i itself when there is none. Each ":name" and each "?" becomes "?". A name
// used again, in any case, reuses its first index, while each "?" gets an entry of its own.
// Example: "a=:x or b=:X and c=?" gives Sql "a=? or b=? and c=?", Names {"x", ""} and Positions
// {0, 0, 1}.
TParsedSql ParseSqlParameters(const std::string& sql) {
  TParsedSql result;
  std::string_view s = sql;
  size_t i = 0;
  auto useName = [&](const std::string& name) {
    int index = -1;
    if (!name.empty())
      for (size_t k = 0; k < result.Names.size(); ++k)
        if (SameText(result.Names[k], name)) index = static_cast<int>(k);
    if (index < 0) {
      result.Names.push_back(name);
      index = static_cast<int>(result.Names.size()) - 1;
    }
    result.Positions.push_back(index);
    result.Sql += '?';
  };
  while (i < s.size()) {
    size_t next = SkipQuotedOrComment(s, i);
    if (next != i) {
      result.Sql.append(s.substr(i, next - i));
      i = next;
      continue;
    }
    char c = s[i];
    if (c == ':') {
      if (i + 1 < s.size() && s[i + 1] == ':') {
        // A cast ("x::int") is no parameter; neither half of it is.
        result.Sql += "::";
        i += 2;
        continue;
      }
      size_t end = i + 1;
      while (end < s.size() && IsNameChar(s[end])) ++end;
      // A ":" with no name characters after it is copied as plain text.
      if (end > i + 1) {
        useName(std::string(s.substr(i + 1, end - i - 1)));
        i = end;
        continue;
      }
    } else if (c == '?') {
      useName(std::string());
      ++i;
      continue;
    }
    result.Sql += c;
    ++i;
  }
  return result;
}

// ---------------------------------------------------------------------------
// TUniQuery

TUniQuery::TUniQuery(TUniConnection* connection) { SetConnection(connection); }

// Close errors are swallowed. The statement is dropped before the query unregisters itself.
TUniQuery::~TUniQuery() {
  try {
    Close();
  } catch (...) {
  }
  FStatement.reset();
  if (FConnection) FConnection->UnregisterQuery(this);
}

// The prepared statement belongs to the old connection's back end, so it is dropped before the
// switch.
void TUniQuery::SetConnection(TUniConnection* connection) {
  if (connection == FConnection) return;
  Unprepare();
  if (FConnection) FConnection->UnregisterQuery(this);
  FConnection = connection;
  if (FConnection) FConnection->RegisterQuery(this);
}

// Parses again only when SQL has changed since the last parse; the old statement is dropped
// because its text no longer matches. With ParamCheck off, the text is passed on unchanged and
// there are no parameters.
void TUniQuery::EnsureParsed() {
  if (FParsed && FParsedText == SQL) return;
  Unprepare();
  if (ParamCheck) {
    FParsedSql = ParseSqlParameters(SQL);
  } else {
    FParsedSql = TParsedSql();
    FParsedSql.Sql = SQL;
  }
  std::vector<TUniParam> params;
  for (const auto& name : FParsedSql.Names) {
    // Values are carried over by name, so a reworded query keeps a value that was set for ":id".
    // Unnamed "?" parameters always start out empty.
    TUniParam* old = name.empty() ? nullptr : FindParamIn(FParams, name);
    if (old) {
      params.push_back(*old);
      // The name takes its spelling from the new text.
      params.back().Name = name;
    } else {
      TUniParam p;
      p.Name = name;
      params.push_back(p);
    }
  }
  FParams = std::move(params);
  FParsedText = SQL;
  FParsed = true;
}

// Unnamed parameters are never found by name.
TUniParam* TUniQuery::FindParamIn(std::vector<TUniParam>& params, const std::string& name) {
  for (auto& p : params)
    if (!p.Name.empty() && SameText(p.Name, name)) return &p;
  return nullptr;
}

int TUniQuery::ParamCount() {
  EnsureParsed();
  return static_cast<int>(FParams.size());
}

TUniParam* TUniQuery::FindParam(const std::string& name) {
  EnsureParsed();
  return FindParamIn(FParams, name);
}

TUniParam& TUniQuery::ParamByName(const std::string& name) {
  TUniParam* p = FindParam(name);
  if (!p) throw EDatabaseError("Parameter '" + name + "' not found");
  return *p;
}

TUniParam& TUniQuery::Params(int index) {
  EnsureParsed();
  return ParamAt(index);
}

int TUniQuery::ParamIndex(const std::string& name) {
  TUniParam* p = FindParam(name);
  // The position is derived from the pointer's offset into FParams.
  return p ? static_cast<int>(p - FParams.data()) : -1;
}

TUniParam& TUniQuery::ParamAt(int index) {
  if (index < 0 || index >= static_cast<int>(FParams.size()))
    throw EDatabaseError("Parameter index out of range (" + std::to_string(index) + ")");
  return FParams[static_cast<size_t>(index)];
}

void TUniQuery::CheckConnection() {
  if (!FConnection) throw EDatabaseError("The query has no connection");
  if (!FConnection->Connected()) FConnection->Connect();
}

// The statement is built and prepared outside the lock and only published under it, so Cancel from
// another thread sees either no statement or a complete one.
void TUniQuery::Prepare() {
  EnsureParsed();
  if (FStatement) return;
  CheckConnection();
  auto statement = FConnection->Impl().CreateStatement();
  statement->Prepare(FParsedSql.Sql);
  std::lock_guard<std::mutex> lock(FStatementLock);
  FStatement = std::move(statement);
}

bool TUniQuery::IsReadOnly() {
  Prepare();
  return FStatement->IsReadOnly();
}

// FBatchCount is reset while FBatch keeps its rows, so their storage can be reused by later
// AddBatchRow calls.
void TUniQuery::Unprepare() {
  Close();
  {
    std::lock_guard<std::mutex> lock(FStatementLock);
    FStatement.reset();
  }
  FBatchCount = 0;
}

// Meant for a thread other than the one executing. The lock keeps the statement from being reset
// while Cancel runs.
void TUniQuery::Cancel() {
  std::lock_guard<std::mutex> lock(FStatementLock);
  if (FStatement) FStatement->Cancel();
}

// One pointer per placeholder, in text order; a repeated name points at the same TUniParam each
// time. The pointers stay valid only until FParams is replaced.
void TUniQuery::BindValues(std::vector<const TUniParam*>& binds) {
  binds.clear();
  for (int position : FParsedSql.Positions) binds.push_back(&FParams[static_cast<size_t>(position)]);
}

void TUniQuery::Execute() {
  Prepare();
  Close();
  std::vector<const TUniParam*> binds;
  BindValues(binds);
  // A FetchRows of zero or less is raised to 1.
  FStatement->Execute(binds, std::max(1, FetchRows));
  FRowsAffected = FStatement->RowsAffected();
  if (FStatement->HasResultSet()) {
    FFields = FStatement->DescribeColumns();
    FActive = true;
    FEof = false;
    // The first row is fetched at once, so Fields holds it right after Execute, and Eof is already
    // true when there are no rows.
    FetchCurrent();
  }
}

bool TUniQuery::SupportsParamArrays() {
  CheckConnection();
  return FConnection->Impl().SupportsParamArrays();
}

void TUniQuery::AddBatchRow() {
  EnsureParsed();
  // FBatch never shrinks; FBatchCount marks how many of its rows are in use.
  if (FBatch.size() <= FBatchCount) FBatch.emplace_back();
  // Assigning into the kept row reuses its strings' room.
  FBatch[FBatchCount] = FParams;
  ++FBatchCount;
}

// Copies the stored row back into the current parameters, so it can be read or changed through
// ParamByName.
void TUniQuery::LoadBatchRow(int index) {
  EnsureParsed();
  if (index < 0 || static_cast<size_t>(index) >= FBatchCount)
    throw EDatabaseError("Parameter array row out of range (" + std::to_string(index) + ")");
  FParams = FBatch[static_cast<size_t>(index)];
}

void TUniQuery::ExecuteBatch() {
  if (FBatchCount == 0) return;
  Prepare();
  Close();
  FBatchBinds.clear();
  // Bound row after row, one pointer per placeholder, which is the layout ExecuteArray expects.
  for (size_t row = 0; row < FBatchCount; ++row)
    for (int position : FParsedSql.Positions) FBatchBinds.push_back(&FBatch[row][static_cast<size_t>(position)]);
  FStatement->ExecuteArray(FBatchBinds, FBatchCount);
  FRowsAffected = FStatement->RowsAffected();
}

void TUniQuery::Open() {
  Execute();
  // The statement has already run when this raises.
  if (!FActive) throw EDatabaseError("The statement returns no rows: " + SQL);
}

void TUniQuery::Close() {
  if (FActive && FStatement) {
    FActive = false;
    FStatement->CloseCursor();
  }
  FActive = false;
  FEof = true;
  FFields.clear();
  // -1 drops the cached record count, so the next RecordCount queries again.
  FRecordCount = -1;
}

void TUniQuery::FetchCurrent() {
  if (!FStatement->FetchRow(FFields)) FEof = true;
}

// At end of data this does nothing; it raises only when the query is closed.
void TUniQuery::Next() {
  if (!FActive) throw EDatabaseError("The query is not open");
  if (!FEof) FetchCurrent();
}

TUniField& TUniQuery::Fields(int index) {
  if (index < 0 || index >= FieldCount()) throw EDatabaseError("Field index out of range (" + std::to_string(index) + ")");
  return FFields[static_cast<size_t>(index)];
}

TUniField* TUniQuery::FindField(const std::string& name) {
  for (auto& f : FFields)
    if (SameText(f.FieldName, name)) return &f;
  return nullptr;
}

TUniField& TUniQuery::FieldByName(const std::string& name) {
  TUniField* f = FindField(name);
  if (!f) throw EDatabaseError("Field '" + name + "' not found");
  return *f;
}

int64_t TUniQuery::RecordCount() {
  if (!FActive) throw EDatabaseError("The query is not open");
  // QueryRecCount counts as true when it is missing.
  if (!StrToBoolDef(SpecificOptions.Values("QueryRecCount"), true))
    throw EDatabaseError("The record count of a forward-only query is known only with QueryRecCount=True");
  if (FRecordCount >= 0) return FRecordCount;
  // Trailing blanks, control characters and ";" are removed, because a ";" inside the parentheses
  // would break the wrapper. For example, "select * from t;\n" becomes "select count(1) from
  // (\nselect * from t\n) a".
  std::string inner = FParsedSql.Sql;
  while (!inner.empty() && (static_cast<unsigned char>(inner.back()) <= 32 || inner.back() == ';')) inner.pop_back();
  // The line breaks keep a trailing "--" comment of the query from swallowing the ")".
  std::string countSql = "select count(1) from (\n" + inner + "\n) a";
  auto statement = FConnection->Impl().CreateStatement();
  statement->Prepare(countSql);
  std::vector<const TUniParam*> binds;
  // The count statement gets the same bound values as the query. The result is cached until Close.
  BindValues(binds);
  statement->Execute(binds, 1);
  std::vector<TUniField> fields = statement->DescribeColumns();
  if (fields.empty() || !statement->FetchRow(fields)) throw EDatabaseError("The record count query returned no row");
  FRecordCount = fields[0].AsInteger();
  statement->CloseCursor();
  return FRecordCount;
}

int64_t TUniQuery::FetchCalls() const { return FStatement ? FStatement->FetchCalls() : 0; }

// Close errors are swallowed. The statement is dropped because the back end that made it is going
// away; the next Prepare builds a new one.
void TUniQuery::ConnectionClosing() {
  try {
    Close();
  } catch (...) {
  }
  FActive = false;
  std::lock_guard<std::mutex> lock(FStatementLock);
  FStatement.reset();
}

// After this, the query's destructor no longer unregisters from the connection that is gone.
void TUniQuery::ConnectionDestroyed() {
  ConnectionClosing();
  FConnection = nullptr;
}
