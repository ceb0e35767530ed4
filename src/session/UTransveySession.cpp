/*
 * Defines the load sessions for one table, one query and all tables of a schema; each creates its
 * own source options and sets its file filter, extension and section. The batch session works pair
 * by pair. ConfigOne points the shared table source and destination options at one pair. It then
 * either applies the pair's stored field map or, for a pair marked to be created, designs or
 * reuses the destination table and maps it column by column. StartItems drops prefixed foreign
 * keys on existing tables about to be recreated. After all pairs, FinishItems restarts identity
 * columns and adds foreign keys, in the database or in the SQL script, using what
 * PrepareCreatedTable recorded in FCreatedTables.
 */
#include "session/UTransveySession.h"

#include <algorithm>

#include "base/UExceptions.h"
#include "dac/UDataAccess.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBObjectFactory.h"
#include "dialect/UTableCreator.h"
#include "engine/USqlWriter.h"
#include "session/UDBConvertOptions.h"
#include "session/USessionValues.h"
#include "session/UTableMapOptions.h"

namespace {

// Example: ("A", "B") gives "From : A" and "To : B" on two lines.
std::string Description(const std::string& from, const std::string& to) { return "From : " + from + "\r\nTo : " + to; }

}  // namespace

// --- TTransveyTableLoadSession

TTransveyTableLoadSession::TTransveyTableLoadSession(TDBObjectFactory* sourceDBObjectFactory,
                                                     TDBObjectFactory* destDBObjectFactory,
                                                     TConvertObjectFactory* sourceConvertObjectFactory,
                                                     TConvertObjectFactory* destConvertObjectFactory)
    : TLoadSession(sourceDBObjectFactory, destDBObjectFactory, sourceConvertObjectFactory, destConvertObjectFactory) {
  // Called from the derived constructor, where virtual calls reach this class's overrides; from
  // the base constructor they would not.
  Initialize();
}

void TTransveyTableLoadSession::CreateSourceOptions() {
  SourceOptions = std::make_unique<TTableSourceOptions>(SourceDBObjectFactory, SourceConvertObjectFactory);
}

void TTransveyTableLoadSession::InitSessionInfo() {
  MruList->RegistryKey = "Software\\Quillmark\\Ferrovan\\TableSessions";
  FileFilter = "Import From Table Session(*.uld)|*.uld";
  DefaultExt = "uld";
  SectionName = "Load";
}

std::string TTransveyTableLoadSession::GetDescription() const {
  return Description(TableSourceOptions().GetSourceTable(), TableDestOptions().DestTable);
}

std::unique_ptr<TTaskSession> TTransveyTableLoadSession::CreateSameKind() const {
  return std::make_unique<TTransveyTableLoadSession>(SourceDBObjectFactory, DestDBObjectFactory,
                                                     SourceConvertObjectFactory, DestConvertObjectFactory);
}

TTableSourceOptions& TTransveyTableLoadSession::TableSourceOptions() const {
  // Holds only because CreateSourceOptions here made a TTableSourceOptions; static_cast does not
  // check it.
  return static_cast<TTableSourceOptions&>(*SourceOptions);
}

// --- TTransveyQueryLoadSession

TTransveyQueryLoadSession::TTransveyQueryLoadSession(TDBObjectFactory* sourceDBObjectFactory,
                                                     TDBObjectFactory* destDBObjectFactory,
                                                     TConvertObjectFactory* sourceConvertObjectFactory,
                                                     TConvertObjectFactory* destConvertObjectFactory)
    : TLoadSession(sourceDBObjectFactory, destDBObjectFactory, sourceConvertObjectFactory, destConvertObjectFactory) {
  Initialize();
}

void TTransveyQueryLoadSession::CreateSourceOptions() {
  SourceOptions = std::make_unique<TQuerySourceOptions>(SourceDBObjectFactory, SourceConvertObjectFactory);
}

void TTransveyQueryLoadSession::InitSessionInfo() {
  MruList->RegistryKey = "Software\\Quillmark\\Ferrovan\\QuerySessions";
  FileFilter = "Import From Query Session(*.ulq)|*.ulq";
  DefaultExt = "ulq";
  SectionName = "Load";
}

std::string TTransveyQueryLoadSession::GetDescription() const {
  std::string sql = QuerySourceOptions().GetSql();
  // A long SQL text is cut to DescriptionSqlLength characters and marked with " ...".
  if (CharCount(sql) >= 85) sql = FirstChars(sql, DescriptionSqlLength) + " ...";
  return Description(sql, TableDestOptions().DestTable);
}

std::unique_ptr<TTaskSession> TTransveyQueryLoadSession::CreateSameKind() const {
  return std::make_unique<TTransveyQueryLoadSession>(SourceDBObjectFactory, DestDBObjectFactory,
                                                     SourceConvertObjectFactory, DestConvertObjectFactory);
}

TQuerySourceOptions& TTransveyQueryLoadSession::QuerySourceOptions() const {
  return static_cast<TQuerySourceOptions&>(*SourceOptions);
}

// --- TTransveyBatchLoadSession

TTransveyBatchLoadSession::TTransveyBatchLoadSession(TDBObjectFactory* sourceDBObjectFactory,
                                                     TDBObjectFactory* destDBObjectFactory,
                                                     TConvertObjectFactory* sourceConvertObjectFactory,
                                                     TConvertObjectFactory* destConvertObjectFactory)
    : TBatchLoadSession(sourceDBObjectFactory, destDBObjectFactory, sourceConvertObjectFactory,
                        destConvertObjectFactory) {
  Initialize();
  // Cached once Initialize has built the batch source, so the per-pair methods reach its inner
  // table source directly. SourceOptions keeps owning it.
  TableSourceOptions = BatchSourceOptions().TableSourceOptions.get();
}

void TTransveyBatchLoadSession::CreateSourceOptions() {
  SourceOptions = std::make_unique<TTransveyBatchDBSourceOptions>(SourceDBObjectFactory, SourceConvertObjectFactory);
}

void TTransveyBatchLoadSession::CreateTableMapOptions() {
  TableMapOptions = std::make_unique<TTransveyTableMapOptions>();
}

std::string TTransveyBatchLoadSession::GetDescription() const {
  std::string from = BatchSourceOptions().GetSourceSchema();
  if (from.empty() && SourceDBObjectFactory && SourceDBObjectFactory->Connection())
    from = SourceDBObjectFactory->Connection()->Database;
  return Description(from, BatchDestOptions().DestSchema);
}

std::unique_ptr<TTaskSession> TTransveyBatchLoadSession::CreateSameKind() const {
  return std::make_unique<TTransveyBatchLoadSession>(SourceDBObjectFactory, DestDBObjectFactory,
                                                     SourceConvertObjectFactory, DestConvertObjectFactory);
}

TTransveyBatchDBSourceOptions& TTransveyBatchLoadSession::BatchSourceOptions() const {
  return static_cast<TTransveyBatchDBSourceOptions&>(*SourceOptions);
}

TTransveyTableMapOptions& TTransveyBatchLoadSession::TransveyTableMap() const {
  return static_cast<TTransveyTableMapOptions&>(*TableMapOptions);
}

void TTransveyBatchLoadSession::LoadItemPreview() { TableSourceOptions->LoadPreview(); }

void TTransveyBatchLoadSession::ConfigOne(int index) {
  TTransveyTableMapOptions& map = TransveyTableMap();
  // Copied rather than referenced, because this pair's destination name is rewritten at the end of
  // this method.
  std::string sourceName = map.SourceNames[index];
  std::string destName = map.DestNames[index];

  BatchSourceOptions().SelectTable(sourceName);
  LoadItemPreview();

  // The marker matches in any case.
  if (!SameText(destName, TTransveyTableMapOptions::ToBeCreated)) {
    BatchDestOptions().SetDestTable(destName);
    TableDestOptions->LoadDestFields();
    // Applied after LoadDestFields, because StringToObjects looks field types up in the
    // destination columns that call loaded.
    TFieldsMapStringTranslator(TableSourceOptions, TableDestOptions).StringToObjects(map.FieldsMaps.Values(sourceName));
    return;
  }

  PrepareCreatedTable(sourceName);
  TFieldsMapStringTranslator translator(TableSourceOptions, TableDestOptions);
  // Stored under the source name, so a later save writes the map this run actually uses.
  map.FieldsMaps.SetValue(sourceName, translator.ObjectsToString());
  // The run has its map in the objects already; a name the file cannot hold stops
  // only a later save, which would write a map that reads back as another.
  std::string why;
  try {
    CheckMapText("FieldsMaps", "the table name", sourceName, session_map_chars::FieldsMapTable);
    translator.CheckStorable();
  } catch (const ESessionValueError& e) {
    why = e.Message;
  }
  // Keyed by pair index, so configuring the same pair again replaces its earlier entry.
  map.Unstorable.SetValue(IntToStr(index), why);
  // The marker gives way to the real name, so a saved session maps the pair to the table that now
  // exists instead of creating it again.
  map.DestNames[index] = sourceName;
}

TStringList TTransveyBatchLoadSession::DestTables() {
  // Without a destination dictionary there is no catalogue, and every table counts as missing.
  if (!DestDBObjectFactory || !DestDBObjectFactory->Dictionary()) return TStringList();
  return *DestDBObjectFactory->Dictionary()->GetTables(BatchDestOptions().DestSchema);
}

bool TTransveyBatchLoadSession::Holds(const TStringList& tables, const std::string& name) {
  // Names in DB2 are exact: "items" and "ITEMS" are two tables.
  for (const auto& table : tables.Strings())
    if (table == name) return true;
  return false;
}

bool TTransveyBatchLoadSession::DestTableExists(const std::string& name) { return Holds(DestTables(), name); }

void TTransveyBatchLoadSession::PrepareCreatedTable(const std::string& sourceName) {
  if (!SourceDBObjectFactory || !SourceDBObjectFactory->Dictionary())
    throw Exception("No source database to create the table from");
  TDBDictionary& source = *SourceDBObjectFactory->Dictionary();
  std::string sourceSchema = TableSourceOptions->TableOptions->Schema;
  std::string destSchema = BatchDestOptions().DestSchema;
  auto structure = source.GetTableStructure(sourceSchema, sourceName);
  if (!structure) throw Exception("The source cannot describe the table \"" + sourceName + "\"");
  // Decides between reusing and creating, and also whether the source is profiled below.
  bool existed = DestTableExists(sourceName);
  std::vector<TColumnProfile> profiles;
  // One pass over the table, so that the types hold every value it has; a table that
  // exists already keeps its types, and the pass is spared.
  if (!existed) {
    std::vector<std::string> names;
    for (const auto& column : structure->Columns) names.push_back(column.Name);
    // The profiles come back in the order of names, which is the order of structure->Columns, so
    // an index of the structure also indexes profiles.
    profiles = source.GetColumnProfiles(sourceSchema, sourceName, names);
  }

  TCreateDestTableCommand command(DestDBObjectFactory, LogSink);
  command.Design(*structure, profiles, sourceName, destSchema);
  const TTableInfo& design = command.Designed();
  std::string fullName = DestDBObjectFactory->Dictionary()->GetFullTableName(destSchema, sourceName);
  TBatchDBDestOptions& dest = BatchDestOptions();

  TCreatedTable created;
  created.Table = sourceName;
  created.Existed = existed;
  created.ForeignKeySql = command.ForeignKeySql();
  for (const auto& fk : design.ForeignKeys) created.ForeignKeyParents.push_back(fk.RefTable);
  for (int i = 0; i < design.FieldCount(); ++i)
    if (StrToBool(design.AutoIncrements[i])) {
      created.IdentityColumn = design.FieldNames[i];
      int at = structure->IndexOfColumn(structure->RowIdColumn);
      if (at >= 0 && static_cast<size_t>(at) < profiles.size()) created.SourceMaxIdentity = profiles[at].MaxInteger;
    }

  if (existed) {
    // A second run of the same session (cron's): the table of the first is used as it
    // is, and the load type says what happens to its rows.
    std::string loadType = dest.LoadType.empty() ? std::string("Replace") : dest.LoadType;
    RunLog("Table " + fullName + " exists: the rows go into it as it is (" + loadType + ").");
    dest.SetDestTable(sourceName);
    TableDestOptions->LoadDestFields();
  } else {
    for (const auto& note : command.Notes.Strings()) RunLog(note);
    if (ConvertOptions->PlansOnly()) {
      // A dry run or a script only plans the table: nothing is created in the database.
      std::string plannedSql;
      TStringList statements = command.PlannedSql();
      for (int i = 0; i < statements.Count(); ++i)
        if (!Trim(statements[i]).empty()) plannedSql += statements[i] + ";\r\n";
      std::vector<TColumnRule> rules;
      for (int i = 0; i < design.FieldCount(); ++i) {
        TColumnRule rule;
        rule.Name = design.FieldNames[i];
        rule.NotNull = StrToBool(design.NotNulls[i]);
        auto key = std::find(design.KeyColumns.begin(), design.KeyColumns.end(), rule.Name);
        // KeySeq is the position in the key counted from 1. Example: with key columns [ID, CODE],
        // CODE gets 2; a column outside the key keeps the default.
        if (key != design.KeyColumns.end()) rule.KeySeq = static_cast<int>(key - design.KeyColumns.begin()) + 1;
        rules.push_back(rule);
      }
      dest.SetDestTable(sourceName);
      TableDestOptions->PlanDestFields(command.PlannedColumns(), plannedSql, std::move(rules));
    } else {
      // Each statement the creator runs is logged on one line, with its line breaks turned into
      // spaces.
      command.Creator()->OnExecute = [this](const std::string& sql) { RunLog(ReplaceAll(sql, "\r\n", " ")); };
      command.CreateDesigned();
      dest.SetDestTable(sourceName);
      TableDestOptions->LoadDestFields();
    }
  }
  // Reached on all three paths once the destination fields are loaded or planned, because the
  // mapping reads DestColumns.
  MapDesignedTable(design, existed);
  // Recorded for an existing table too, so FinishItems restarts its identity and adds its foreign
  // keys.
  FCreatedTables.push_back(std::move(created));
}

void TTransveyBatchLoadSession::MapDesignedTable(const TTableInfo& design, bool existing) {
  TTableDestOptions& dest = *TableDestOptions;
  const TStringList& sourceFields = TableSourceOptions->FieldNames;
  TableSourceOptions->Columns.Clear();
  dest.FieldNames.Clear();
  dest.FieldTypes.Clear();
  dest.DateFormats.Clear();
  // Source fields and designed fields are paired by position, so their counts must agree.
  if (sourceFields.Count() != design.FieldCount())
    throw Exception("The source table \"" + design.TableName + "\" reads " + IntToStr(sourceFields.Count()) +
                    " columns but is described with " + IntToStr(design.FieldCount()));
  for (int i = 0; i < sourceFields.Count(); ++i) {
    std::string name = design.FieldNames[i];
    if (existing) {
      // By name, exactly or else without regard to case: a column left without its
      // destination would lose its values, so that stops the item instead.
      int at = -1;
      // Two passes, so an exact match anywhere beats a case-insensitive one. Example: source
      // column "Id" with destination columns "ID" and "Id" maps to "Id".
      for (int j = 0; j < dest.DestColumns.Count() && at < 0; ++j)
        if (dest.DestColumns.Names(j) == name) at = j;
      for (int j = 0; j < dest.DestColumns.Count() && at < 0; ++j)
        if (SameText(dest.DestColumns.Names(j), name)) at = j;
      if (at < 0)
        throw Exception("Table \"" + design.TableName + "\" exists without a column \"" + name +
                        "\" for the source column \"" + sourceFields[i] +
                        "\": drop the table or add the column, or map the pair to the table yourself.");
      // The destination's own spelling is used from here on, so the lookups by name below find it.
      name = dest.DestColumns.Names(at);
    }
    std::string type = dest.DestColumns.Values(name);
    if (type.empty()) type = design.FieldTypes[i];
    // The type as the catalogue names it, without its size, as a table read from DB2 has it.
    type = LowerCase(Trim(type.substr(0, type.find('('))));
    TableSourceOptions->Columns.Add(IntToStr(i));
    dest.FieldNames.Add(name);
    dest.FieldTypes.SetValue(name, type);
    // Only date and timestamp columns get the fixed CreatedTableDateFormat.
    if (type == "date" || type == "timestamp") dest.DateFormats.SetValue(name, CreatedTableDateFormat);
  }
}

// Cleared first, so each run starts with no record of prepared tables, even when it returns early.
void TTransveyBatchLoadSession::StartItems() {
  FCreatedTables.clear();
  // Nothing is dropped in a dry run or a script, or when there is no destination catalogue.
  if (ConvertOptions->PlansOnly() || !DestDBObjectFactory || !DestDBObjectFactory->Dictionary()) return;
  TTransveyTableMapOptions& map = TransveyTableMap();
  TDBDictionary& dictionary = *DestDBObjectFactory->Dictionary();
  std::string schema = BatchDestOptions().DestSchema;
  std::unique_ptr<TCreateDestTableCommand> command;
  // One look at the catalogue for every pair.
  const TStringList tables = DestTables();
  for (int i = 0; i < GetItemCount(); ++i) {
    if (IsItemSkipped(i) || !SameText(map.DestNames[i], TTransveyTableMapOptions::ToBeCreated)) continue;
    const std::string& table = map.SourceNames[i];
    // A table that does not exist yet has no keys to drop.
    if (!Holds(tables, table)) continue;
    auto keys = dictionary.GetForeignKeyNames(schema, table);
    for (const auto& name : keys->Strings()) {
      // Only keys whose names start with the table's prefix, in any case, are dropped; all other
      // keys on the table stay.
      if (!StartsText(ForeignKeyPrefix(table), name)) continue;
      // Made on the first key found and reused for the rest.
      if (!command) command = std::make_unique<TCreateDestTableCommand>(DestDBObjectFactory, LogSink);
      std::string sql = command->Creator()->DropForeignKeySql(schema, table, name);
      RunLog(sql);
      command->RunStatement(sql);
    }
  }
}

int TTransveyBatchLoadSession::FinishItems() {
  int failed = 0;
  // Nothing to finish when no table was prepared in this run.
  if (FCreatedTables.empty() || !DestDBObjectFactory) return 0;
  std::string schema = BatchDestOptions().DestSchema;
  TCreateDestTableCommand command(DestDBObjectFactory, LogSink);
  TTableCreator& creator = *command.Creator();
  TStringList statements;
  for (const auto& table : FCreatedTables) {
    if (table.IdentityColumn.empty()) continue;
    if (ConvertOptions->PlansOnly()) {
      // The script creates the table and loads the source's rows; an existing table's
      // identity is left to whoever runs the script.
      if (!table.Existed && !ConvertOptions->SqlFile.empty())
        statements.Add(creator.RestartIdentitySql(schema, table.Table, table.IdentityColumn,
                                                  table.SourceMaxIdentity + 1));
      continue;
    }
    try {
      TUniQuery query(DestDBObjectFactory->Connection());
      query.SQL = "select max(" + DestDBObjectFactory->Dictionary()->Helper()->QuoteName(table.IdentityColumn) +
                  ") from " + DestDBObjectFactory->Dictionary()->GetFullTableName(schema, table.Table);
      query.Open();
      // An empty table restarts at 1.
      int64_t highest = query.Fields(0).IsNull() ? 0 : query.Fields(0).AsInteger();
      query.Close();
      // New rows get numbers past the highest one loaded, not ones the table already holds.
      statements.Add(creator.RestartIdentitySql(schema, table.Table, table.IdentityColumn, highest + 1));
    } catch (const std::exception& e) {
      RunLogFailure("The identity column \"" + table.IdentityColumn + "\" of \"" + table.Table +
                    "\" could not be read: " + ExceptionMessage(e));
      ++failed;
    }
  }
  const TStringList tables = DestTables();
  for (const auto& table : FCreatedTables)
    for (int i = 0; i < table.ForeignKeySql.Count(); ++i) {
      // ForeignKeyParents was filled from the design's keys in the same order as ForeignKeySql,
      // one parent per statement.
      const std::string& parent = table.ForeignKeyParents[static_cast<size_t>(i)];
      // A parent the run did not copy and DB2 does not hold was left out on purpose: the
      // key cannot be made, which is no failure of the copy.
      bool copied = std::any_of(FCreatedTables.begin(), FCreatedTables.end(),
                                [&](const TCreatedTable& t) { return t.Table == parent; });
      // Example: a parent copied in this run keeps the key, and so does a parent already in the
      // destination schema; any other key is logged and skipped.
      if (!copied && !Holds(tables, parent)) {
        RunLog("Table \"" + table.Table + "\": its foreign key to \"" + parent +
               "\" is left out, the destination schema has no such table.");
        continue;
      }
      statements.Add(table.ForeignKeySql[i]);
    }
  if (statements.Empty()) return failed;

  // A check-only run gathers the statements but neither runs nor writes them.
  if (ConvertOptions->CheckOnly) return failed;
  if (!ConvertOptions->SqlFile.empty()) {
    std::string text;
    for (const auto& sql : statements.Strings()) text += sql + ";\r\n";
    // Appended to the script the run has written so far, each statement ended with ";".
    TSqlWriter::AppendToScript(ConvertOptions->SqlFile, ConvertOptions->SqlFileUnicode, text);
    return failed;
  }
  for (const auto& sql : statements.Strings()) {
    RunLog(sql);
    try {
      command.RunStatement(sql);
    } catch (const std::exception& e) {
      // The rows are in and stay in: only this statement failed.
      RunLogFailure("Statement failed, the rows loaded stay: " + sql + "\r\n" + ExceptionMessage(e));
      ++failed;
    }
  }
  // Counts failed identity reads plus failed statements.
  return failed;
}
