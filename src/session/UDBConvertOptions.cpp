/*
 * Database options of a transfer: source schema, table or query; destination schema or table; and
 * the batch forms of both. Every option class writes its keys to one ini section, reads them back
 * (an older key name serving when the newer one is missing), lists the keys it reads, and compares
 * itself with another object of its own class. Composite options pass each call on in a fixed
 * order: the base options first, then schema, then table, so saving and loading handle the keys in
 * the same order. The destination table options own an SQL creator and two writers. Each time a
 * writer is asked for, they fill the creator from the field maps first. The batch destination
 * holds one table destination that it points at each item in turn.
 */
#include "session/UDBConvertOptions.h"

#include <vector>

#include "base/UExceptions.h"
#include "base/UIniFile.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBObjectFactory.h"
#include "dialect/USqlCreator.h"
#include "engine/UConvertObjectFactory.h"
#include "engine/UDataReader.h"
#include "engine/UDataWriter.h"
#include "engine/USqlWriter.h"
#include "session/UMyIniFile.h"
#include "session/USessionValues.h"

namespace {

// Every schema and table listing goes through here, so a missing factory or dictionary raises an
// Exception rather than dereferencing null.
TDBDictionary& DictionaryOf(TDBObjectFactory* factory) {
  if (!factory || !factory->Dictionary()) throw Exception("No database dictionary to ask");
  return *factory->Dictionary();
}

// The value of key, or of fallback when key is missing.
std::string ReadWithFallback(const TIniFile& ini, const std::string& section, const char* key, const char* fallback) {
  // The fallback is read first and passed as the default. With "Schema=dbo" alone the result is
  // "dbo". When both keys are present the primary key wins. When neither is present the result is
  // "".
  return ini.ReadString(section, key, ini.ReadString(section, fallback, ""));
}

// The rule shared by both refusals of a Fields entry, in the format TTableDestOptions::SaveToFile
// writes.
const char* const FieldsExpected =
    "an entry is Field;Type;DateFormat;NullIf, and none of them may hold \";\" or \"|\".";

// A query keeps its blanks where its lines broke; whatever the editor used (CR LF, LF
// or CR), no break may reach the one-line ini value.
std::string JoinLines(const std::string& text) {
  // CR LF is replaced first so that one Windows break becomes a single blank, not two: "select
  // *\r\nfrom t" becomes "select * from t".
  std::string result = ReplaceAll(text, "\r\n", " ");
  for (char& c : result)
    if (c == '\r' || c == '\n') c = ' ';
  return result;
}

}  // namespace

TDBDictionary& TDBConvertOptions::Dictionary() const { return DictionaryOf(DBObjectFactory); }

// --- TSourceSchemaOptions

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "SourceSchema", SourceSchema);
  ini.WriteBool(section, "ShowViews", ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  // Older files name the key "Schema", and ListKeys names both keys.
  SourceSchema = ReadWithFallback(ini, section, "SourceSchema", "Schema");
  ShowViews = ReadSessionFlag(ini, section, "ShowViews", false);
}

void TSourceSchemaOptions::ListKeys(std::vector<std::string>& keys) const {
  keys.insert(keys.end(), {"SourceSchema", "Schema", "ShowViews"});
}

bool TSourceSchemaOptions::SameAs(const TDataConvertModel& other) const {
  // dynamic_cast gives null for an object of another class, so such a comparison is false.
  auto* o = dynamic_cast<const TSourceSchemaOptions*>(&other);
  return o && SourceSchema == o->SourceSchema && ShowViews == o->ShowViews;
}

void TSourceSchemaOptions::LoadSchemas() {
  TDBDictionary& dictionary = Dictionary();
  Schemas = *dictionary.GetSchemas();
  // A saved schema that the database no longer lists gives way to the dictionary's default schema.
  if (Schemas.IndexOf(SourceSchema) < 0) SourceSchema = dictionary.GetDefaultSchema();
}

void TSourceSchemaOptions::LoadTables() {
  TDBDictionary& dictionary = Dictionary();
  Tables = *dictionary.GetTables(SourceSchema);
  // Views are appended after the tables, and only when ShowViews is set.
  if (ShowViews) Tables.AddStrings(*dictionary.GetViews(SourceSchema));
}

// --- TSourceTableOptions

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "SourceTable", SourceTable);
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  SourceTable = ReadWithFallback(ini, section, "SourceTable", "Table");
}

void TSourceTableOptions::ListKeys(std::vector<std::string>& keys) const {
  keys.insert(keys.end(), {"SourceTable", "Table"});
}

bool TSourceTableOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceTableOptions*>(&other);
  return o && SourceTable == o->SourceTable;
}

// --- TSourceQueryOptions

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "Sql", JoinLines(Sql));
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  Sql = ini.ReadString(section, "Sql", "");
}

void TSourceQueryOptions::ListKeys(std::vector<std::string>& keys) const { keys.push_back("Sql"); }

bool TSourceQueryOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceQueryOptions*>(&other);
  // Compared as stored: a multi-line text just saved must not count as changed.
  return o && Trim(JoinLines(Sql)) == Trim(JoinLines(o->Sql));
}

// --- TDBSourceOptions

TDBSourceOptions::TDBSourceOptions(TDBObjectFactory* dbObjectFactory, TConvertObjectFactory* convertObjectFactory)
    : DBObjectFactory(dbObjectFactory), ConvertObjectFactory(convertObjectFactory) {
  // Without a convert factory Reader stays empty; ConfigReader checks for that.
  CreateReader();
}

TDBSourceOptions::~TDBSourceOptions() = default;

void TDBSourceOptions::CreateReader() {
  if (ConvertObjectFactory) Reader = ConvertObjectFactory->CreateDataReader();
}

// --- TTableSourceOptions

TTableSourceOptions::TTableSourceOptions(TDBObjectFactory* dbObjectFactory, TConvertObjectFactory* convertObjectFactory)
    : TDBSourceOptions(dbObjectFactory, convertObjectFactory) {
  CreateSubOptions();
}

// The sub-options are freed in the reverse order of their creation.
TTableSourceOptions::~TTableSourceOptions() { FreeSubOptions(); }

void TTableSourceOptions::CreateSubOptions() {
  SchemaOptions = std::make_unique<TSourceSchemaOptions>(DBObjectFactory);
  TableOptions = std::make_unique<TSourceTableOptions>(DBObjectFactory);
}

void TTableSourceOptions::FreeSubOptions() {
  TableOptions.reset();
  SchemaOptions.reset();
}

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The base keys go first, then the schema, then the table; LoadFromFile reads them in the same
  // order.
  TSourceOptions::SaveToFile(fileName, section);
  SchemaOptions->SaveToFile(fileName, section);
  TableOptions->SaveToFile(fileName, section);
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  SchemaOptions->LoadFromFile(fileName, section);
  TableOptions->LoadFromFile(fileName, section);
}

void TTableSourceOptions::ListKeys(std::vector<std::string>& keys) const {
  TSourceOptions::ListKeys(keys);
  SchemaOptions->ListKeys(keys);
  TableOptions->ListKeys(keys);
}

bool TTableSourceOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableSourceOptions*>(&other);
  // The sub-options are compared first, and the base options last.
  return o && SchemaOptions->SameAs(*o->SchemaOptions) && TableOptions->SameAs(*o->TableOptions) &&
         TSourceOptions::SameAs(other);
}

void TTableSourceOptions::ConfigReader() { ConfigReaderFor(Reader.get()); }

void TTableSourceOptions::ConfigReaderFor(TDBReader* reader) {
  if (!reader) return;
  // The schema comes from TableOptions->Schema, the one SetSchemaAndTable sets, not from the
  // schema options.
  reader->SetSchemaName(TableOptions->Schema);
  reader->SetTableName(TableOptions->SourceTable);
  // Clearing the SQL leaves the reader with the schema and table alone.
  reader->SetSql("");
}

void TTableSourceOptions::SetSchemaAndTable(const std::string& schema, const std::string& table) {
  TableOptions->Schema = schema;
  TableOptions->SourceTable = table;
  DoChange();
}

// --- TQuerySourceOptions

TQuerySourceOptions::TQuerySourceOptions(TDBObjectFactory* dbObjectFactory, TConvertObjectFactory* convertObjectFactory)
    : TDBSourceOptions(dbObjectFactory, convertObjectFactory), QueryOptions(std::make_unique<TSourceQueryOptions>()) {}

TQuerySourceOptions::~TQuerySourceOptions() = default;

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  QueryOptions->SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  QueryOptions->LoadFromFile(fileName, section);
}

void TQuerySourceOptions::ListKeys(std::vector<std::string>& keys) const {
  TSourceOptions::ListKeys(keys);
  QueryOptions->ListKeys(keys);
}

bool TQuerySourceOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TQuerySourceOptions*>(&other);
  return o && QueryOptions->SameAs(*o->QueryOptions) && TSourceOptions::SameAs(other);
}

std::string TQuerySourceOptions::GetReaderSql() const {
  // One trailing ";" is dropped after trimming: "  select * from t; " becomes "select * from t".
  // "a;;" becomes "a;", and "x ;" keeps its blank as "x ".
  std::string text = Trim(QueryOptions->Sql);
  if (!text.empty() && text.back() == ';') text.pop_back();
  return text;
}

void TQuerySourceOptions::ConfigReader() {
  // Unlike the table form, only the SQL is set here.
  if (Reader) Reader->SetSql(GetReaderSql());
}

// --- TBatchDBSourceOptions

TBatchDBSourceOptions::TBatchDBSourceOptions(TDBObjectFactory* dbObjectFactory,
                                             TConvertObjectFactory* convertObjectFactory)
    : TDBSourceOptions(dbObjectFactory, convertObjectFactory),
      SchemaOptions(std::make_unique<TSourceSchemaOptions>(dbObjectFactory)) {}

TBatchDBSourceOptions::~TBatchDBSourceOptions() = default;

void TBatchDBSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  SchemaOptions->SaveToFile(fileName, section);
}

void TBatchDBSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  SchemaOptions->LoadFromFile(fileName, section);
}

void TBatchDBSourceOptions::ListKeys(std::vector<std::string>& keys) const {
  TSourceOptions::ListKeys(keys);
  SchemaOptions->ListKeys(keys);
}

bool TBatchDBSourceOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TBatchDBSourceOptions*>(&other);
  return o && SchemaOptions->SameAs(*o->SchemaOptions) && TSourceOptions::SameAs(other);
}

// --- TTransveyBatchDBSourceOptions

TTransveyBatchDBSourceOptions::TTransveyBatchDBSourceOptions(TDBObjectFactory* dbObjectFactory,
                                                             TConvertObjectFactory* convertObjectFactory)
    : TBatchDBSourceOptions(dbObjectFactory, convertObjectFactory),
      TableSourceOptions(std::make_unique<TTableSourceOptions>(dbObjectFactory, convertObjectFactory)) {}

TTransveyBatchDBSourceOptions::~TTransveyBatchDBSourceOptions() = default;

void TTransveyBatchDBSourceOptions::SelectTable(const std::string& name) {
  // The table is always looked up in the batch's own source schema.
  TableSourceOptions->SetSchemaAndTable(GetSourceSchema(), name);
}

const TStringList& TTransveyBatchDBSourceOptions::ReaderColumns() const { return TableSourceOptions->Columns; }

int TTransveyBatchDBSourceOptions::ReaderFieldCount() const { return TableSourceOptions->FieldNames.Count(); }

void TTransveyBatchDBSourceOptions::ConfigReader() {
  // The row selection of the table source is copied before the reader is configured, so the batch
  // reports the same selection as the item.
  RowsSelect.Assign(TableSourceOptions->RowsSelect);
  TableSourceOptions->ConfigReaderFor(Reader.get());
}

// --- TDBDestOptions

TDBDestOptions::TDBDestOptions(TDBObjectFactory* dbObjectFactory, TConvertObjectFactory* convertObjectFactory)
    : DBObjectFactory(dbObjectFactory), ConvertObjectFactory(convertObjectFactory) {}

TDBDestOptions::~TDBDestOptions() = default;

TDBDictionary& TDBDestOptions::Dictionary() const { return DictionaryOf(DBObjectFactory); }

void TDBDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "DestSchema", DestSchema);
}

void TDBDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  DestSchema = ReadWithFallback(ini, section, "DestSchema", "Schema");
}

void TDBDestOptions::ListKeys(std::vector<std::string>& keys) const {
  keys.insert(keys.end(), {"DestSchema", "Schema"});
}

bool TDBDestOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TDBDestOptions*>(&other);
  return o && DestSchema == o->DestSchema;
}

void TDBDestOptions::LoadSchemas() {
  TDBDictionary& dictionary = Dictionary();
  Schemas = *dictionary.GetSchemas();
  // Unlike the source schema options, DestSchema is always reset to the default schema, whatever
  // was loaded.
  DestSchema = dictionary.GetDefaultSchema();
}

void TDBDestOptions::LoadTables() { Tables = *Dictionary().GetTables(DestSchema); }

void TDBDestOptions::SetDestSchema(const std::string& schema) {
  DestSchema = schema;
  // The table list is reloaded at once for the new schema.
  LoadTables();
}

// --- TTableDestOptions

TTableDestOptions::TTableDestOptions(TDBObjectFactory* dbObjectFactory, TConvertObjectFactory* convertObjectFactory)
    : TDBDestOptions(dbObjectFactory, convertObjectFactory) {
  CreateSubObjects();
}

TTableDestOptions::~TTableDestOptions() { FreeSubObjects(); }

void TTableDestOptions::CreateSubObjects() {
  // Without a convert factory there is no creator and there are no writers; every Get*Writer then
  // raises through PrepareSqlCreator.
  if (!ConvertObjectFactory) return;
  SqlCreator = ConvertObjectFactory->CreateSqlCreator();
  DBWriter = ConvertObjectFactory->CreateWriter();
  SqlWriter = CreateSqlWriter();
  BindWriters();
}

void TTableDestOptions::FreeSubObjects() {
  // The writers use the SQL creator: they go first.
  SqlWriter.reset();
  DBWriter.reset();
  SqlCreator.reset();
}

std::unique_ptr<TDataWriter> TTableDestOptions::CreateSqlWriter() { return std::make_unique<TSqlWriter>(); }

void TTableDestOptions::BindWriters() {
  // Each writer gets the creator only when it is of the class that takes one; a writer of any
  // other class is left without it.
  if (auto* writer = dynamic_cast<TDBWriter*>(DBWriter.get())) writer->SetSqlCreator(SqlCreator.get());
  if (auto* writer = dynamic_cast<TSqlWriter*>(SqlWriter.get())) writer->SetSqlCreator(SqlCreator.get());
}

// Every Get*Writer call comes through here first, so the creator always holds the current schema,
// table, field maps, load type and update key.
void TTableDestOptions::PrepareSqlCreator() {
  if (!SqlCreator) throw Exception("No SQL creator for the destination");
  SqlCreator->Schema = DestSchema;
  SqlCreator->Table = DestTable;
  SqlCreator->SetFields(FieldNames);
  SqlCreator->SetFieldTypes(FieldTypes);
  SqlCreator->SetDateFormats(DateFormats);
  SqlCreator->SetNullValues(NullIfs);
  SqlCreator->LoadType = LoadType;
  SqlCreator->UpdateKey = UpdateKey;
}

TDataWriter* TTableDestOptions::GetWriter() {
  PrepareSqlCreator();
  // The writer serves runs in turn: a dry run before does not make this one dry.
  if (auto* writer = dynamic_cast<TUniDBWriter*>(DBWriter.get())) writer->StopCheck();
  if (auto* writer = dynamic_cast<TSqlWriter*>(SqlWriter.get())) writer->SetScriptRun(false);
  // The writer returned depends on OutputKind.
  return GetOutputWriter();
}

TDataWriter* TTableDestOptions::GetScriptWriter(const std::string& fileName, bool unicode) {
  PrepareSqlCreator();
  auto* writer = dynamic_cast<TSqlWriter*>(SqlWriter.get());
  if (!writer) throw Exception("This destination cannot be written as a SQL script");
  writer->SetFileName(fileName);
  writer->SetUnicode(unicode);
  // The planned create statement goes with the script; it is empty when nothing was planned, since
  // LoadDestFields clears it.
  writer->SetScriptRun(true, PlannedTableSql);
  return writer;
}

TDataWriter* TTableDestOptions::GetCheckWriter() {
  PrepareSqlCreator();
  auto* writer = dynamic_cast<TUniDBWriter*>(DBWriter.get());
  if (!writer) throw Exception("This destination cannot be checked without writing");
  std::vector<TColumnRule> rules;
  // When columns were planned for a table still to be created, the planned rules are used;
  // otherwise the dictionary is asked for the rules of the existing table.
  rules = PlannedColumns.Count() == 0 ? Dictionary().GetColumnRules(DestSchema, DestTable) : PlannedRules;
  writer->StartCheck(std::move(rules), PlannedColumns);
  return writer;
}

TDataWriter* TTableDestOptions::GetSqlWriter() {
  PrepareSqlCreator();
  if (auto* writer = dynamic_cast<TSqlWriter*>(SqlWriter.get())) writer->SetScriptRun(false);
  // This returns the SQL writer whatever OutputKind says, in normal (not script) mode.
  return SqlWriter.get();
}

TDataWriter* TTableDestOptions::GetOutputWriter() const {
  // The match is exact and case-sensitive: "sql", an empty value or any other text selects the
  // database writer.
  return OutputKind == "SQL" ? SqlWriter.get() : DBWriter.get();
}

// Records a destination that is still to be created: its columns, its create statement and its
// column rules. GetCheckWriter and GetScriptWriter use them later.
void TTableDestOptions::PlanDestFields(const TStringList& columns, const std::string& createSql,
                                       std::vector<TColumnRule> rules) {
  PlannedRules = std::move(rules);
  PlannedColumns = columns;
  PlannedTableSql = createSql;
  DestColumns = columns;
  DestColumnNames.Clear();
  // Each entry of the columns is name=value; Names(i) takes the part before "=".
  for (int i = 0; i < DestColumns.Count(); ++i) DestColumnNames.Add(DestColumns.Names(i));
  // Both look at the types alone; the database is not asked.
  DateColumns = *Dictionary().GetDateFields(DestColumns);
  NumericColumns = *Dictionary().GetNumberFields(DestColumns);
}

void TTableDestOptions::LoadDestFields() {
  // A plan is forgotten whenever the fields are loaded from the database, so planning has to
  // happen after the last call here.
  PlannedColumns.Clear();
  PlannedTableSql.clear();
  PlannedRules.clear();
  DestColumns.Clear();
  DestColumnNames.Clear();
  DateColumns.Clear();
  NumericColumns.Clear();
  // A blank table name leaves every list empty and does not query the dictionary.
  if (Trim(DestTable).empty()) return;
  TDBDictionary& dictionary = Dictionary();
  // A table missing from the held columns may have been created since: it is asked for.
  const TStringList* held = nullptr;
  // The held columns count only when they were fetched for the same schema; a table missing from
  // them is fetched from the dictionary.
  if (HeldColumns && HeldSchema == DestSchema) {
    auto found = HeldColumns->find(DestTable);
    if (found != HeldColumns->end()) held = &found->second;
  }
  DestColumns = held ? *held : *dictionary.GetColumns(DestSchema, DestTable);
  for (int i = 0; i < DestColumns.Count(); ++i) DestColumnNames.Add(DestColumns.Names(i));
  DateColumns = *dictionary.GetDateFields(DestColumns);
  NumericColumns = *dictionary.GetNumberFields(DestColumns);
}

void TTableDestOptions::HoldSchemaColumns(const std::string& schema) {
  // Forgetting first means that a failed fetch leaves nothing held from an earlier schema, and
  // HeldSchema stays empty.
  ForgetSchemaColumns();
  try {
    HeldColumns = Dictionary().GetSchemaColumns(schema);
    HeldSchema = schema;
  } catch (const std::exception&) {
    // Asked table by table, the dictionary reports what is wrong with each.
    HeldColumns.reset();
  }
}

void TTableDestOptions::ForgetSchemaColumns() {
  HeldColumns.reset();
  HeldSchema.clear();
}

void TTableDestOptions::SetDestTable(const std::string& name) {
  DestTable = name;
  LoadDestFields();
}

void TTableDestOptions::CheckFieldsStorable() const {
  using namespace session_map_chars;
  // Every field name and its three parts are checked against the session_map_chars rules before
  // this object writes anything.
  for (const std::string& name : FieldNames.Strings()) {
    CheckMapText("Fields", "the field name", name, FieldName);
    CheckMapText("Fields", "the type of " + name, FieldTypes.Values(name), FieldPart);
    CheckMapText("Fields", "the date format of " + name, DateFormats.Values(name), FieldPart);
    CheckMapText("Fields", "the null-if text of " + name, NullIfs.Values(name), FieldPart);
  }
}

void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // This runs first, so a refused name stops the save before any key of this destination is
  // written.
  CheckFieldsStorable();
  TDBDestOptions::SaveToFile(fileName, section);
  TIniFile ini(fileName);
  ini.WriteString(section, "DestTable", DestTable);
  // An empty load type becomes Replace in memory too, not only in the file.
  if (LoadType.empty()) LoadType = "Replace";
  if (LoadType == "Append") {
    ini.WriteInteger(section, "LoadType", 0);
  } else if (LoadType == "Replace") {
    ini.WriteInteger(section, "LoadType", 1);
  } else if (LoadType == "Update") {
    ini.WriteInteger(section, "LoadType", 2);
    // The update key is written only for Update.
    ini.WriteString(section, "UpdateKey", UpdateKey);
  }
  // With fields A (type int, no date format, null-if empty) and B (type date, format yyyy-mm-dd,
  // null-if 0), the value is "A;int;;|B;date;yyyy-mm-dd;0".
  std::string fields;
  for (int i = 0; i < FieldNames.Count(); ++i) {
    const std::string& name = FieldNames[i];
    if (i > 0) fields += "|";
    fields += name + ";" + FieldTypes.Values(name) + ";" + DateFormats.Values(name) + ";" + NullIfs.Values(name);
  }
  ini.WriteString(section, "Fields", fields);
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TDBDestOptions::LoadFromFile(fileName, section);
  TMyIniFile ini(fileName);
  DestTable = ReadWithFallback(ini, section, "DestTable", "Table");
  std::string loadType = ini.ReadString(section, "LoadType", "");
  static const char* const loadTypes[] = {"Append", "Replace", "Update"};
  // A missing or empty LoadType means 0 (Append); this differs from SaveToFile, which turns an
  // empty type into Replace.
  int code = loadType.empty() ? 0 : -1;
  // A number is taken as it is, so "5" is refused below. A word is matched without regard to case,
  // so "replace" gives 1, that is Replace.
  if (code < 0 && !TryStrToInt(loadType, code))
    for (int i = 0; i < 3; ++i)
      if (SameText(loadType, loadTypes[i])) code = i;
  // Keeping a new session's load type for any other value would be Append: a table
  // meant to be replaced or updated would silently grow instead.
  if (code < 0 || code > 2)
    RefuseSessionValue(ini, "LoadType", loadType,
                       "expected 0 (Append), 1 (Replace) or 2 (Update), or one of those words.");
  LoadType = loadTypes[code];
  // UpdateKey is read whatever the load type is.
  UpdateKey = ini.ReadString(section, "UpdateKey", "");
  std::string text = ini.ReadString(section, "Fields", "");
  // Without a Fields value the field lists are left as they are.
  if (text.empty()) return;
  TStringList entries, parts;
  SplitString(text, '|', entries);
  // Every entry is read before the lists change: a refused file leaves no half a map.
  std::vector<TStringList> checked;
  for (const std::string& entry : entries.Strings()) {
    SplitString(entry, ';', parts);
    // Fewer than three parts raises ESessionValueError with ParseFieldsError.
    if (parts.Count() < 3)
      throw ESessionValueError(ParseFieldsError, SessionValueMessage(ini, "Fields", entry, FieldsExpected));
    // A save writes four parts; a fifth means a name or text held a ";" and no part
    // can be told from the next.
    if (parts.Count() > 4) RefuseSessionValue(ini, "Fields", entry, FieldsExpected);
    const std::string& name = parts[0];
    // The type, date and null maps are keyed name=value, so a name holding "=" could not be looked
    // up.
    if (name.find('=') != std::string::npos)
      RefuseSessionValue(ini, "Fields", entry, "a field name cannot hold \"=\".");
    checked.push_back(parts);
  }
  for (const TStringList& parts : checked) {
    const std::string& name = parts[0];
    FieldNames.Add(name);
    FieldTypes.SetValue(name, parts[1]);
    // An entry of three parts is read as name;type;null-if, with no date format.
    if (parts.Count() == 3) {
      NullIfs.SetValue(name, parts[2]);
    } else {
      DateFormats.SetValue(name, parts[2]);
      NullIfs.SetValue(name, parts[3]);
    }
  }
}

void TTableDestOptions::ListKeys(std::vector<std::string>& keys) const {
  TDBDestOptions::ListKeys(keys);
  keys.insert(keys.end(), {"DestTable", "Table", "LoadType", "UpdateKey", "Fields"});
}

bool TTableDestOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableDestOptions*>(&other);
  // The lists are compared through their Text, so both the order of the fields and their values
  // count.
  return o && DestTable == o->DestTable && LoadType == o->LoadType && UpdateKey == o->UpdateKey &&
         FieldNames.Text() == o->FieldNames.Text() && FieldTypes.Text() == o->FieldTypes.Text() &&
         DateFormats.Text() == o->DateFormats.Text() && NullIfs.Text() == o->NullIfs.Text() &&
         TDBDestOptions::SameAs(other);
}

// --- TBatchDBDestOptions

TBatchDBDestOptions::TBatchDBDestOptions(TDBObjectFactory* dbObjectFactory, TConvertObjectFactory* convertObjectFactory)
    : TDBDestOptions(dbObjectFactory, convertObjectFactory) {
  // One table destination is built here and reused for every item; SetDestTable points it at each
  // item in turn.
  TableDestOptions = CreateTableDestOptions();
}

TBatchDBDestOptions::~TBatchDBDestOptions() = default;

std::unique_ptr<TTableDestOptions> TBatchDBDestOptions::CreateTableDestOptions() {
  return std::make_unique<TTableDestOptions>(DBObjectFactory, ConvertObjectFactory);
}

// Only the schema, table and load type are copied into the table destination; its field maps and
// columns are left untouched.
void TBatchDBDestOptions::SetDestTable(const std::string& name) {
  DestTable = name;
  TableDestOptions->DestSchema = DestSchema;
  TableDestOptions->DestTable = DestTable;
  TableDestOptions->LoadType = LoadType;
}

TDataWriter* TBatchDBDestOptions::GetWriter() { return TableDestOptions->GetWriter(); }

TDataWriter* TBatchDBDestOptions::GetCheckWriter() { return TableDestOptions->GetCheckWriter(); }

TDataWriter* TBatchDBDestOptions::GetScriptWriter(const std::string& fileName, bool unicode) {
  return TableDestOptions->GetScriptWriter(fileName, unicode);
}

void TBatchDBDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TDBDestOptions::SaveToFile(fileName, section);
  TIniFile ini(fileName);
  // The load type is written as a word, not a code; LoadFromFile accepts both.
  ini.WriteString(section, "LoadType", LoadType);
}

void TBatchDBDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TDBDestOptions::LoadFromFile(fileName, section);
  TMyIniFile ini(fileName);
  // "0" gives Replace and "1" gives Append. An empty value stays empty. A word has its case
  // normalized, so "APPEND" becomes "Append".
  std::string text = ini.ReadString(section, "LoadType", "");
  // The codes of this kind are those of its older files, the reverse of a table session's.
  if (text == "0")
    LoadType = "Replace";
  else if (text == "1")
    LoadType = "Append";
  else if (text.empty())
    LoadType = text;
  else if (SameText(text, "Append") || SameText(text, "Replace") || SameText(text, "Update"))
    LoadType = UpperCase(text.substr(0, 1)) + LowerCase(text.substr(1));
  else
    // Kept as it is, any other text would run as Append, the writer deleting nothing.
    RefuseSessionValue(ini, "LoadType", text, "expected Append, Replace or Update (or 0 for Replace, 1 for Append).");
}

void TBatchDBDestOptions::ListKeys(std::vector<std::string>& keys) const {
  TDBDestOptions::ListKeys(keys);
  keys.push_back("LoadType");
}

bool TBatchDBDestOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TBatchDBDestOptions*>(&other);
  return o && LoadType == o->LoadType && TDBDestOptions::SameAs(other);
}
