#include "engine/UDataWriter.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "base/UExceptions.h"
#include "dialect/UDBDictionary.h"
#include "dialect/USqlCreator.h"
#include "engine/UDateFormatParser.h"
#include "engine/UValueCheck.h"

namespace {

// Puts the statement in front of the message of the error being handled and raises
// that error again, so its type, its codes and its stack trace stay. Only for use
// inside a catch block.
[[noreturn]] void RaiseWithStatement(const std::string& sql) {
  try {
    throw;
  } catch (Exception& e) {
    e.Message = sql + "\r" + "\n" + e.Message;
    throw;
  } catch (const std::exception& e) {
    throw EDatabaseError(sql + "\r" + "\n" + e.what());
  }
}

// The field type, size and precision a column declared as type (as a CREATE TABLE
// writes it: "VARCHAR(255)", "DECIMAL(12,2)", "INTEGER") gets from the database.
void TypeOfDeclaration(const std::string& declaration, TFieldType& type, int& size, int& precision) {
  std::string text = UpperCase(Trim(declaration));
  std::string base = Trim(text.substr(0, text.find('(')));
  int first = 0, second = 0;
  if (size_t open = text.find('('); open != std::string::npos) {
    std::string args = text.substr(open + 1, text.find(')') - open - 1);
    size_t comma = args.find(',');
    TryStrToInt(Trim(args.substr(0, comma)), first);
    if (comma != std::string::npos) TryStrToInt(Trim(args.substr(comma + 1)), second);
  }
  size = 0;
  precision = 0;
  if (base == "SMALLINT") {
    type = TFieldType::ftSmallint;
  } else if (base == "INTEGER" || base == "INT") {
    type = TFieldType::ftInteger;
  } else if (base == "BIGINT") {
    type = TFieldType::ftLargeint;
  } else if (base == "REAL" || (base == "FLOAT" && first > 0 && first <= 24)) {
    // FLOAT(n) of up to 24 bits is DB2's REAL.
    type = TFieldType::ftSingle;
  } else if (base == "DOUBLE" || base == "FLOAT" || base == "DOUBLE PRECISION") {
    type = TFieldType::ftFloat;
  } else if (base == "DECIMAL" || base == "DEC" || base == "NUMERIC" || base == "NUM") {
    type = TFieldType::ftBCD;
    precision = first ? first : 5;
    size = second;
  } else if (base == "DECFLOAT") {
    type = TFieldType::ftFMTBcd;
    precision = first == 16 ? 16 : 34;
    size = -1;
  } else if (base == "BOOLEAN") {
    type = TFieldType::ftBoolean;
  } else if (base == "DATE") {
    type = TFieldType::ftDate;
  } else if (base == "TIME") {
    type = TFieldType::ftTime;
  } else if (base == "TIMESTAMP") {
    type = TFieldType::ftDateTime;
  } else if (base == "CLOB" || base == "DBCLOB") {
    type = TFieldType::ftMemo;
  } else if (base == "BLOB") {
    type = TFieldType::ftBlob;
  } else if (base == "VARGRAPHIC" || base == "GRAPHIC") {
    type = TFieldType::ftWideString;
    size = first ? first : 1;
  } else if (base == "CHAR" || base == "CHARACTER") {
    type = TFieldType::ftFixedChar;
    size = first ? first : 1;
  } else {
    type = TFieldType::ftString;
    size = first;
  }
}

// One part of a key as text, the same for a value bound from the source and one read
// from the table: numbers without their trailing zeros.
std::string KeyPart(const std::string& text, bool numeric) {
  std::string part = Trim(text);
  if (!numeric || part.find('.') == std::string::npos) return part;
  while (!part.empty() && part.back() == '0') part.pop_back();
  if (!part.empty() && part.back() == '.') part.pop_back();
  return part;
}

bool IsNumericType(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftFloat:
    case TFieldType::ftSingle:
    case TFieldType::ftCurrency:
      return true;
    default:
      return false;
  }
}

// The type a column's declaration settles where the driver's description of it leaves
// the question open. A Unicode driver may describe every character column as wide,
// though VARCHAR and CHAR count bytes where GRAPHIC and VARGRAPHIC count UTF-16 units,
// and a driver that knows no BOOLEAN describes one as text, which would leave its
// values unjudged.
TFieldType SettledType(TFieldType probed, const std::string& declared) {
  const std::string base = Trim(LowerCase(declared.substr(0, declared.find('('))));
  const bool wide = probed == TFieldType::ftWideString || probed == TFieldType::ftFixedWideChar;
  const bool text = wide || probed == TFieldType::ftString || probed == TFieldType::ftFixedChar;
  if (base == "boolean" && text) return TFieldType::ftBoolean;
  if (wide && (base == "varchar" || base == "character varying")) return TFieldType::ftString;
  if (wide && (base == "char" || base == "character")) return TFieldType::ftFixedChar;
  return probed;
}

std::string ParamText(const TUniParam& p) {
  switch (p.Kind()) {
    case TValueKind::Integer:
      return std::to_string(p.IntegerValue());
    case TValueKind::Float: {
      char text[64];
      std::snprintf(text, sizeof text, "%.17g", p.FloatValue());
      return text;
    }
    default:
      return p.TextValue();
  }
}

}  // namespace

bool TFieldValue::HasBytes() const { return IsBinaryFieldType(SourceType); }

// ---------------------------------------------------------------------------

TDataWriter::~TDataWriter() = default;

void TDataWriter::SetFieldValue(int index, const TFieldValue& value) {
  if (value.IsNull)
    SetNull(index);
  else
    SetValue(index, value.Text);
}

void TDataWriter::WriteData(const TRowValues& row) {
  BeginRow();
  for (size_t i = 0; i < row.size(); ++i) SetFieldValue(static_cast<int>(i), row[i]);
  WriteRow();
}

// ---------------------------------------------------------------------------

std::string TDBWriter::GetDescription() { return "To Table: " + (SqlCreator ? SqlCreator->GetFullTableName() : ""); }

int TDBWriter::GetColumnCount() const { return SqlCreator ? SqlCreator->GetFields().Count() : 0; }

std::string TDBWriter::GetLoadType() const { return SqlCreator ? SqlCreator->LoadType : std::string(); }

std::string TDBWriter::GetTableName() { return SqlCreator ? SqlCreator->GetFullTableName() : std::string(); }

// ---------------------------------------------------------------------------

TUniDBWriter::TUniDBWriter() : Query(std::make_unique<TUniQuery>()), DecimalSeparator(LocaleDecimalSeparator()) {}

TUniDBWriter::~TUniDBWriter() = default;

void TUniDBWriter::SetConnection(TUniConnection* connection) {
  Connection = connection;
  Query->SetConnection(connection);
}

TDateFormatParser& TUniDBWriter::GetDateParser() {
  // Made on first use: the kind's CreateDateParser cannot run from the base constructor.
  if (!DateParser) DateParser = CreateDateParser();
  return *DateParser;
}

bool TUniDBWriter::CanPrepare() {
  if (!SqlCreator) return true;
  for (int i = 0; i < SqlCreator->GetFields().Count(); ++i) {
    TUniParam* p = Query->FindParam(SqlCreator->GetParamName(i));
    if (p && p->IsLob()) return false;
  }
  return true;
}

void TUniDBWriter::CheckDestination() {
  if (!SqlCreator || SqlCreator->GetFields().Text().empty()) throw Exception("FieldNames is not init.");
  if (!Connection) throw EDatabaseError("The writer has no connection");
  ProbeFieldTypes();
}

void TUniDBWriter::ProbeFieldTypes() {
  FieldSizes.clear();
  FieldPrecisions.clear();
  if (FChecking && Definition.Count() > 0) {
    // A table yet to be created: its columns as the definition declares them.
    FieldTypes.clear();
    for (int i = 0; i < SqlCreator->GetFields().Count(); ++i) {
      TFieldType type = TFieldType::ftString;
      int size = 0, precision = 0;
      TypeOfDeclaration(Definition.Values(SqlCreator->GetFields()[i]), type, size, precision);
      FieldTypes.push_back(type);
      FieldSizes.push_back(size);
      FieldPrecisions.push_back(precision);
    }
    return;
  }
  const std::string probe = SqlCreator->GetSelectEmptySql();
  Query->Close();
  Query->SetSQL(probe);
  try {
    Query->Open();
  } catch (const std::exception&) {
    RaiseWithStatement(probe);
  }
  FieldTypes.clear();
  for (int i = 0; i < Query->FieldCount(); ++i) {
    FieldTypes.push_back(i < SqlCreator->GetFields().Count()
                             ? SettledType(Query->Fields(i).DataType, SqlCreator->FieldTypeOf(i))
                             : Query->Fields(i).DataType);
    FieldSizes.push_back(Query->Fields(i).Size);
    FieldPrecisions.push_back(Query->Fields(i).Precision);
  }
  Query->Close();
}

void TUniDBWriter::StartCheck(std::vector<TColumnRule> rules, const TStringList& definition) {
  FChecking = true;
  CheckRules = std::move(rules);
  Definition = definition;
}

void TUniDBWriter::StopCheck() {
  FChecking = false;
  CheckRules.clear();
  Definition.Clear();
  ExistingKeys.clear();
  SeenKeys.clear();
}

void TUniDBWriter::LoadCheckRules() {
  const TStringList& fields = SqlCreator->GetFields();
  NotNulls.assign(static_cast<size_t>(fields.Count()), false);
  KeyColumns.clear();
  ExistingKeys.clear();
  SeenKeys.clear();
  std::vector<std::pair<int, int>> key;  // key position, column
  int keyParts = 0;
  for (const TColumnRule& rule : CheckRules) {
    if (rule.KeySeq > 0) ++keyParts;
    int column = fields.IndexOf(rule.Name);
    if (column < 0) continue;
    NotNulls[static_cast<size_t>(column)] = rule.NotNull;
    if (rule.KeySeq > 0) key.emplace_back(rule.KeySeq, column);
  }
  // A key whose columns are not all written cannot be told apart from here.
  if (keyParts == 0 || static_cast<int>(key.size()) != keyParts) return;
  std::sort(key.begin(), key.end());
  for (const auto& k : key) KeyColumns.push_back(k.second);
  // An update only looks rows up by their key: no key of it can conflict.
  if (LowerCase(SqlCreator->LoadType) == "update") {
    KeyColumns.clear();
    return;
  }
  // A Replace empties the table first: only rows added to what the table holds can
  // meet a key already there.
  if (SqlCreator->LoadType == "Replace" || Definition.Count() > 0) return;
  std::string columns;
  for (int column : KeyColumns)
    columns += (columns.empty() ? "" : ", ") + std::string("\"") + ReplaceAll(fields[column], "\"", "\"\"") + "\"";
  const std::string sql = "select " + columns + " from " + SqlCreator->GetFullTableName();
  TUniQuery query(Connection);
  try {
    query.SetSQL(sql);
    query.Open();
    for (; !query.Eof(); query.Next()) {
      std::string text;
      for (size_t k = 0; k < KeyColumns.size(); ++k) {
        const TUniField& f = query.Fields(static_cast<int>(k));
        std::string part = f.ValueKind() == TValueKind::Float ? [&] {
          char buffer[64];
          std::snprintf(buffer, sizeof buffer, "%.17g", f.AsFloat());
          return std::string(buffer);
        }()
                                                              : f.AsString();
        text += KeyPart(part, IsNumericType(FieldTypes[static_cast<size_t>(KeyColumns[k])])) + '\x1f';
      }
      ExistingKeys.insert(text);
    }
    query.Close();
  } catch (const std::exception&) {
    RaiseWithStatement(sql);
  }
}

std::string TUniDBWriter::KeyOfRow() {
  std::string text;
  for (int column : KeyColumns) {
    int position = ParamIndexes[static_cast<size_t>(column)];
    if (position < 0) return std::string();
    const TUniParam& p = Query->ParamAt(position);
    if (p.IsNull) return std::string();
    text += KeyPart(ParamText(p), IsNumericType(FieldTypes[static_cast<size_t>(column)])) + '\x1f';
  }
  return text;
}

void TUniDBWriter::CheckRow() {
  const TStringList& fields = SqlCreator->GetFields();
  for (int i = 0; i < fields.Count(); ++i) {
    size_t c = static_cast<size_t>(i);
    int position = c < ParamIndexes.size() ? ParamIndexes[c] : -1;
    if (position < 0 || c >= FieldTypes.size()) continue;
    const TUniParam& p = Query->ParamAt(position);
    const std::string name = "\"" + fields[i] + "\"";
    if (p.IsNull) {
      if (c < NotNulls.size() && NotNulls[c]) throw EDatabaseError("The column " + name + " takes no NULL.");
      continue;
    }
    TFieldType type = FieldTypes[c];
    int size = c < FieldSizes.size() ? FieldSizes[c] : 0;
    switch (type) {
      case TFieldType::ftString:
      case TFieldType::ftFixedChar:
      case TFieldType::ftWideString:
      case TFieldType::ftFixedWideChar:
      case TFieldType::ftBytes:
      case TFieldType::ftVarBytes: {
        // DB2 measures VARCHAR and CHAR in bytes in a Unicode database, GRAPHIC and
        // VARGRAPHIC in UTF-16 code units: 200 accented letters fit a VARGRAPHIC(200)
        // though they take 400 bytes, and a check in bytes would refuse them.
        if (TextFitsColumn(p.TextValue(), type, size)) break;
        const char* unit = type == TFieldType::ftWideString || type == TFieldType::ftFixedWideChar
                               ? " characters long; the column takes "
                               : " bytes long; the column takes ";
        throw EDatabaseError("The value of the column " + name + " is " +
                             std::to_string(LengthInColumn(p.TextValue(), type)) + unit + std::to_string(size) + ".");
      }
      case TFieldType::ftDate:
      case TFieldType::ftTime:
      case TFieldType::ftDateTime:
      case TFieldType::ftTimeStamp:
      case TFieldType::ftTimeStampOffset: {
        const std::string format = SqlCreator->GetDateFormats().Values(fields[i]);
        if (!DateTimeTextAccepted(p.TextValue(), format, type))
          throw EDatabaseError(
              "The value " + p.TextValue() + " of the column " + name + " is no " +
              (format.empty() ? std::string("date or time the column takes") : "date or time of the format " + format) +
              ".");
        break;
      }
      default:
        break;
    }
  }
  if (KeyColumns.empty()) return;
  std::string key = KeyOfRow();
  if (key.empty()) return;
  std::string shown = ReplaceAll(key.substr(0, key.size() - 1), "\x1f", ", ");
  if (ExistingKeys.count(key)) throw EDatabaseError("The key (" + shown + ") is in the table already.");
  if (!SeenKeys.insert(key).second) throw EDatabaseError("The key (" + shown + ") is given by an earlier row too.");
}

void TUniDBWriter::BeginWrite() {
  DropPending();
  ParamIndexes.clear();
  RowCounter = 0;
  FCommittedRows = 0;
  FUncommittedRows = 0;
  FCommittedChanged = 0;
  FUncommittedChanged = 0;
  FChangedUnknown = false;
  FRowsInDoubt = 0;
  FAborted = false;
  FConnectionLost = false;
  Handled = false;
  GetDateParser().ResetRunMemory();
  BeforeBeginWrite();
  if (Handled) return;
  CheckDestination();

  Unicode = StrToBoolDef(Connection->SpecificOptions.Values("UseUnicode"), false);

  if (FChecking) {
    LoadCheckRules();
    Query->AutoPrepare = false;
    Query->SetSQL(SqlCreator->GetWriteSql());
    ResolveParams();
    return;
  }

  if (SqlCreator->LoadType == "Replace") {
    const std::string deleteSql = SqlCreator->GetDeleteSql();
    Query->SetSQL(deleteSql);
    try {
      Query->Execute();
    } catch (const std::exception&) {
      RaiseWithStatement(deleteSql);
    }
  }

  BeforePrepare();
  const std::string writeSql = SqlCreator->GetWriteSql();
  Query->AutoPrepare = false;
  Query->SetSQL(writeSql);
  ResolveParams();
  try {
    if (CanPrepare()) Query->Prepare();
    Connection->StartTransaction();
  } catch (const std::exception&) {
    RaiseWithStatement(writeSql);
  }
}

void TUniDBWriter::NoteFailure(const std::exception& e) {
  auto* error = dynamic_cast<const EDatabaseError*>(&e);
  if (!error || error->Fault == TDatabaseFault::None) return;
  FAborted = true;
  if (error->Fault == TDatabaseFault::ConnectionLost) FConnectionLost = true;
  // What the transaction held went with it.
  if (error->Fault == TDatabaseFault::ConnectionLost || error->Fault == TDatabaseFault::TransactionRolledBack) {
    FUncommittedRows = 0;
    FUncommittedChanged = 0;
  }
}

void TUniDBWriter::NoteChanged() {
  int changed = Query->RowsAffected();
  if (changed < 0)
    FChangedUnknown = true;
  else
    FUncommittedChanged += changed;
}

int64_t TUniDBWriter::CountTableRows() {
  if (!SqlCreator || !Connection) return -1;
  const std::string sql = "select count(*) from " + SqlCreator->GetFullTableName();
  TUniQuery query(Connection);
  try {
    query.SetSQL(sql);
    query.Open();
    if (query.Eof() || query.FieldCount() < 1) throw EDatabaseError("The count query returned no row");
    int64_t count = query.Fields(0).AsInteger();
    query.Close();
    return count;
  } catch (const std::exception&) {
    RaiseWithStatement(sql);
  }
}

void TUniDBWriter::CommitRows() {
  try {
    Connection->Commit();
  } catch (const std::exception& e) {
    int64_t uncommitted = FUncommittedRows;
    NoteFailure(e);
    // A commit cut off with its connection may have reached the database or not.
    if (FConnectionLost) FRowsInDoubt = uncommitted;
    FUncommittedRows = 0;
    FUncommittedChanged = 0;
    FAborted = true;
    throw;
  }
  FCommittedRows += FUncommittedRows;
  FUncommittedRows = 0;
  FCommittedChanged += FUncommittedChanged;
  FUncommittedChanged = 0;
}

void TUniDBWriter::ResolveParams() {
  ParamIndexes.clear();
  for (int i = 0; i < SqlCreator->GetFields().Count(); ++i)
    ParamIndexes.push_back(Query->ParamIndex(SqlCreator->GetParamName(i)));
}

TUniParam& TUniDBWriter::ClearedParam(int index, TFieldType& type) {
  int position =
      index >= 0 && static_cast<size_t>(index) < ParamIndexes.size() ? ParamIndexes[static_cast<size_t>(index)] : -1;
  // A column the statement has no parameter for fails as the lookup by name does.
  TUniParam& p = position >= 0 ? Query->ParamAt(position) : Query->ParamByName(SqlCreator->GetParamName(index));
  p.Clear();
  type = index >= 0 && static_cast<size_t>(index) < FieldTypes.size() ? FieldTypes[static_cast<size_t>(index)]
                                                                      : TFieldType::ftUnknown;
  return p;
}

void TUniDBWriter::BindLob(TUniParam& param, const std::string& data, TFieldType type) {
  // Text goes as UTF-8, which is this program's 8-bit code page too; the data-access
  // layer hands it to the driver as Unicode either way, so the Unicode flag changes
  // nothing about what arrives.
  param.LoadFromBytes(data, type);
}

void TUniDBWriter::SetNull(int index) {
  TFieldType type;
  ClearedParam(index, type);
}

void TUniDBWriter::SetFieldValue(int index, const TFieldValue& value) {
  if (value.IsNull) {
    SetNull(index);
    return;
  }
  TFieldType type = index >= 0 && static_cast<size_t>(index) < FieldTypes.size()
                        ? FieldTypes[static_cast<size_t>(index)]
                        : TFieldType::ftUnknown;
  if (value.HasBytes() && IsBinaryFieldType(type)) {
    TUniParam& p = ClearedParam(index, type);
    BindLob(p, value.Bytes, type);
    return;
  }
  BindText(index, value.Text, value.Kind == TValueKind::Integer || value.Kind == TValueKind::Float);
}

void TUniDBWriter::SetValue(int index, const std::string& value) { BindText(index, value, false); }

void TUniDBWriter::BindText(int index, const std::string& value, bool number) {
  TFieldType type;
  TUniParam& p = ClearedParam(index, type);
  if (!SqlCreator->IsNotNullValue(index, value)) return;
  if (IsLobFieldType(type)) {
    BindLob(p, value, type);
    return;
  }
  TColumnShape column;
  column.Name = SqlCreator->GetFields()[index];
  column.Type = type;
  column.Size = static_cast<size_t>(index) < FieldSizes.size() ? FieldSizes[static_cast<size_t>(index)] : 0;
  column.Precision =
      static_cast<size_t>(index) < FieldPrecisions.size() ? FieldPrecisions[static_cast<size_t>(index)] : 0;
  const TColumnValue judged = ValueForColumn(value, number, column, DecimalSeparator);
  if (!judged.Refusal.empty()) throw EConvertError(judged.Refusal);
  switch (judged.Kind) {
    case TColumnValue::TKind::Null:
      // A NULL of the column's type, for a driver that cannot describe the parameter.
      p.DataType = type;
      return;
    case TColumnValue::TKind::Integer:
      if (type == TFieldType::ftBoolean)
        p.SetAsBoolean(judged.Integer != 0);
      else
        p.SetAsInteger(judged.Integer);
      return;
    case TColumnValue::TKind::Float:
      p.SetAsFloat(judged.Float);
      return;
    case TColumnValue::TKind::Text:
      // As exact text: a double would lose digits of a DECIMAL(31,9).
      p.SetAsString(judged.Text);
      p.DataType = type;
      return;
    case TColumnValue::TKind::Unknown:
      break;
  }
  switch (type) {
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
    case TFieldType::ftTimeStampOffset:
      // An empty text is no date: it stays NULL, as for numbers, where an empty text
      // would make every such row fail.
      if (value.empty()) break;
      p.SetAsString(
          GetDateParser().Parse(value, SqlCreator->GetDateFormats().Values(SqlCreator->GetFields()[index]), type));
      break;
    default:
      if (LowerCase(Connection ? Connection->SpecificOptions.Values("UseUnicode") : std::string()) == "true")
        p.SetAsWideString(value);
      else
        p.SetAsString(value);
      break;
  }
}

void TUniDBWriter::WriteRow() {
  if (FChecking) {
    ++RowCounter;
    CheckRow();
    return;
  }
  if (DefersNow()) {
    Query->AddBatchRow();
    ++RowCounter;
    for (int i = 0, count = Query->ParamCount(); i < count; ++i)
      PendingBytes += Query->ParamAt(i).TextValue().size() + 16;
    return;
  }
  ExecuteRow();
}

void TUniDBWriter::ExecuteRow() {
  ++RowCounter;
  try {
    Query->Execute();
  } catch (const std::exception& e) {
    NoteFailure(e);
    RaiseWithStatement(Query->SQL);
  }
  NoteChanged();
  ++FUncommittedRows;
  if (RowCounter % CommitInterval != 0) return;
  CommitAndBegin();
  if (FPaused) {
    FPaused = false;
    ArrayStart = RowCounter;
  }
}

bool TUniDBWriter::StartDeferring() {
  DropPending();
  if (FChecking || !Connection || !SqlCreator || !Query) return false;
  try {
    if (!Query->SupportsParamArrays()) return false;
  } catch (const std::exception&) {
    return false;
  }
  FDeferring = true;
  ArrayStart = RowCounter;
  return true;
}

int TUniDBWriter::PendingRowCount() const { return FDeferring ? Query->BatchRowCount() : 0; }

bool TUniDBWriter::PendingFull() const {
  return FDeferring && Query->BatchRowCount() > 0 &&
         (RowCounter % CommitInterval == 0 || PendingBytes >= MaxPendingBytes);
}

void TUniDBWriter::PauseUntilCommit() {
  Query->ClearBatch();
  PendingBytes = 0;
  ArrayStart = RowCounter;
  // An array that ended before a commit point leaves rows in the open transaction:
  // the next array must not start before they are committed, or a failure of it
  // would roll them back too.
  FPaused = RowCounter % CommitInterval != 0;
}

bool TUniDBWriter::ExecutePending() {
  if (!FDeferring || Query->BatchRowCount() == 0) return true;
  try {
    Query->ExecuteBatch();
  } catch (const std::exception& e) {
    NoteFailure(e);
    if (FAborted) {
      // No replay would get these rows through: the array is not written, and what part
      // of it the database kept goes (the array began at a commit point).
      Query->ClearBatch();
      PendingBytes = 0;
      if (!FConnectionLost) {
        try {
          Connection->Rollback();
        } catch (const std::exception&) {
          // The error raised below says why the item ends; this one adds nothing.
        }
      }
      RaiseWithStatement(Query->SQL);
    }
    // Whatever part of the array the database kept goes; the rows are written again
    // one by one, which finds every failing row with its own message. The array began
    // at a commit point, so the rollback takes back nothing else.
    try {
      Connection->Rollback();
      Connection->StartTransaction();
    } catch (const std::exception& failure) {
      NoteFailure(failure);
      FAborted = true;
      RaiseWithStatement(Query->SQL);
    }
    FUncommittedRows = 0;
    FUncommittedChanged = 0;
    RowCounter = ArrayStart;
    return false;
  }
  NoteChanged();
  FUncommittedRows += Query->BatchRowCount();
  if (RowCounter % CommitInterval == 0) CommitAndBegin();
  PauseUntilCommit();
  return true;
}

void TUniDBWriter::CommitAndBegin() {
  try {
    CommitRows();
    Connection->StartTransaction();
  } catch (const std::exception&) {
    // Not the row's fault, and no later row may count as written.
    FAborted = true;
    RaiseWithStatement(Query->SQL);
  }
}

void TUniDBWriter::ReplayRow(int index) {
  Query->LoadBatchRow(index);
  ExecuteRow();
}

void TUniDBWriter::EndReplay() {
  // A replay whose last row failed at a commit point did not commit there: the rows
  // replayed before it would go with the rollback of the next array that fails.
  if (!FAborted && RowCounter % CommitInterval == 0 && FUncommittedRows > 0) CommitAndBegin();
  PauseUntilCommit();
}

void TUniDBWriter::DropPending() {
  FDeferring = false;
  FPaused = false;
  PendingBytes = 0;
  if (Query) Query->ClearBatch();
}

void TUniDBWriter::EndWrite() {
  if (FChecking) return;
  if (FAborted) {
    // Nothing more is sent. What the open transaction holds is committed while the
    // connection lives; a lost one took its transaction along.
    DropPending();
    if (FConnectionLost) {
      try {
        Connection->Rollback();
      } catch (const std::exception&) {
        // Only forgets the transaction on this side; the database has nothing to roll back.
      }
    } else {
      try {
        CommitRows();
      } catch (const std::exception&) {
        RaiseWithStatement(Query->SQL);
      }
    }
    if (CanPrepare()) Query->Unprepare();
    AfterEndWrite();
    return;
  }
  if (FDeferring && Query->BatchRowCount() > 0 && !ExecutePending()) {
    // Nobody replays for this caller: the rows go one by one and the first failure is
    // raised once all were tried and the rows that went through are committed.
    std::exception_ptr firstError;
    for (int i = 0; i < Query->BatchRowCount(); ++i) {
      try {
        ReplayRow(i);
      } catch (const std::exception&) {
        if (FAborted) {
          EndReplay();
          FDeferring = false;
          throw;
        }
        if (!firstError) firstError = std::current_exception();
      }
    }
    EndReplay();
    FDeferring = false;
    if (firstError) {
      try {
        CommitRows();
      } catch (const std::exception&) {
        RaiseWithStatement(Query->SQL);
      }
      std::rethrow_exception(firstError);
    }
  }
  FDeferring = false;
  try {
    if (Connection) CommitRows();
  } catch (const std::exception&) {
    RaiseWithStatement(Query->SQL);
  }
  if (CanPrepare()) Query->Unprepare();
  AfterEndWrite();
}

// ---------------------------------------------------------------------------

std::unique_ptr<TDateFormatParser> TDB2Writer::CreateDateParser() { return std::make_unique<TDB2DateFormatParser>(); }

std::unique_ptr<TDateFormatParser> TSqliteWriter::CreateDateParser() {
  return std::make_unique<TSqliteDateFormatParser>();
}
