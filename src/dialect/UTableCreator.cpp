/*
 * Builds and runs the statements that create a destination table. TTableCreator keeps the current
 * definition, the built SqlText and ExtraSql, and the lists that shape names; Initialize fills
 * those lists through the kind's virtual Fill operations. TCreateTableDumbCommand turns a helper's
 * name=type list into a definition that the creator builds. TCreateDestTableCommand owns an
 * executor, a creator, a helper and a dumb command made from one factory, and through them it
 * creates, plans or designs a table. TCreateTableCommand proposes a definition and leaves creation
 * to a dialog callback.
 */
#include "dialect/UTableCreator.h"

#include <algorithm>
#include <cctype>

#include "base/UExceptions.h"
#include "base/ULogSink.h"
#include "dialect/UDBDictionary.h"
#include "dialect/UDBObjectFactory.h"
#include "dialect/UFieldTypeMap.h"
#include "dialect/USqlExecutor.h"
#include "dialect/UTableDesign.h"

namespace {

// Requires a non-empty name made only of characters isalnum accepts or '_'; a leading digit passes
// too.
bool IsPlainIdentifier(const std::string& s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!(std::isalnum(c) || c == '_')) return false;
  return true;
}

}  // namespace

// Run from here, Initialize reaches only the base Fill operations.
TTableCreator::TTableCreator() : FieldInfo(std::make_unique<TFieldInfo>()) { Initialize(); }

TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  // Every list is emptied before it is filled, so the second Initialize, from a kind's
  // constructor, does not leave the base entries doubled.
  DataTypes.Clear();
  NonIndexableTypes.Clear();
  FillDataTypes();
  FillNonIndexableTypes();
  RemovedChars = TStringList{"(", ")", "'", "\"", "#"};
  ReplacedChars = TStringList{" ", "\t", "/", ".", ",", "-", "+", "<br/>", "<br>"};
  Keywords.Clear();
  FillKeywords();
}

// The base only makes tableInfo current and empties the output of an earlier build.
void TTableCreator::BuildSql(TTableInfo* tableInfo) {
  SetTableInfo(tableInfo);
  SqlText.clear();
  ExtraSql.Clear();
}

void TTableCreator::FillKeywords() {
  // Kept in lower case, because MakeName and CheckName look up LowerCase of the name.
  for (const char* k : {"order", "date", "number", "timestamp", "user", "add"}) Keywords.Add(k);
}

void TTableCreator::CreateTable(TTableInfo* tableInfo) {
  BuildSql(tableInfo);
  ExecuteSql();
}

void TTableCreator::LogToMemory(const std::string& text) {
  if (LogSink) LogSink->LogToMemory(text);
}

void TTableCreator::ExecuteSql() {
  // SqlText runs first, so the ExtraSql statements find the table it creates.
  ExecuteStatement(SqlText);
  for (const auto& sql : ExtraSql.Strings()) ExecuteStatement(sql);
}

void TTableCreator::ExecuteStatement(const std::string& sql) {
  // This is checked before anything is logged, so without an executor nothing is logged or told. A
  // statement is logged and told before it runs, so one that fails is still on record.
  if (!Executor) throw Exception("The table creator has no SQL executor");
  LogToMemory(sql);
  if (OnExecute) OnExecute(sql);
  Executor->Execute(sql);
}

std::string TTableCreator::GetSqlText() const {
  std::string result = SqlText + "\r\n";
  for (const auto& sql : ExtraSql.Strings()) result += sql + "\r\n";
  return result;
}

std::string TTableCreator::MakeName(const std::string& name, const char* keywordPrefix, int maxLength) {
  std::string result = Trim(name);
  // Removal comes before replacement: "(Order-Date)" becomes "Order-Date" and then "Order_Date".
  for (const auto& c : RemovedChars.Strings()) result = ReplaceAll(result, c, "");
  for (const auto& c : ReplacedChars.Strings()) result = ReplaceAll(result, c, "_");
  int keyword = Keywords.IndexOf(LowerCase(result));
  // The lower-case keyword entry follows the prefix, so with the base keywords a field named
  // "Date" becomes "f_date".
  if (keyword >= 0) result = keywordPrefix + Keywords[keyword];
  // A negative limit means no limit. The cut counts characters and comes after any prefix was
  // added.
  if (maxLength >= 0 && CharCount(result) > static_cast<size_t>(maxLength))
    result = FirstChars(result, static_cast<size_t>(maxLength));
  return result;
}

std::string TTableCreator::MakeTableName(const std::string& name) { return MakeName(name, "t_", MaxTableNameLength()); }

std::string TTableCreator::MakeFieldName(const std::string& name) { return MakeName(name, "f_", MaxFieldNameLength()); }

std::string TTableCreator::CheckName(const std::string& name, const std::string& label, int maxLength) {
  // A negative limit counts as 0 here. The checks run in the order length, keyword, characters,
  // and the first that fails gives the message.
  if (CharCount(name) > static_cast<size_t>(std::max(maxLength, 0)))
    return label + " length can not > " + IntToStr(maxLength) + ".";
  if (Keywords.IndexOf(LowerCase(name)) >= 0) return label + " can not be keyword \"" + name + "\".";
  std::string found;
  // Every listed string that is found is gathered, each followed by a blank: "a.b-c" gives ". - ".
  for (const TStringList* list : {&RemovedChars, &ReplacedChars})
    for (const auto& c : list->Strings())
      if (name.find(c) != std::string::npos) found += c + " ";
  if (!found.empty()) return label + " can not contain char \" " + found + " \".";
  return std::string();
}

std::string TTableCreator::CheckTableName(const std::string& name) {
  return CheckName(name, "Table Name", MaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) {
  return CheckName(name, "Field Name", MaxFieldNameLength());
}

void TTableCreator::LoadFieldInfo(int index) {
  if (!TableInfo) throw Exception("The table creator has no table definition");
  // The definition holds one list per attribute, each read at the same row, so index must be a row
  // of each list.
  const TTableInfo& t = *TableInfo;
  FieldInfo->Name = t.FieldNames[index];
  FieldInfo->DataType = t.FieldTypes[index];
  FieldInfo->Index = t.Indexes[index];
  FieldInfo->NotNull = StrToBool(t.NotNulls[index]);
  FieldInfo->PrimaryKey = StrToBool(t.PrimaryKeys[index]);
  FieldInfo->AutoIncrement = StrToBool(t.AutoIncrements[index]);
}

std::string TTableCreator::IndexName(TDBHelper& helper, const std::string& prefix, const std::string& fieldName) {
  // With the prefix "idx_", "Order Date" gives idx_OrderDate, left bare, while "Order-Date" gives
  // idx_Order-Date, quoted by helper.
  std::string name = prefix + ReplaceAll(fieldName, " ", "");
  // A name that is a plain identifier stays unquoted, so the database folds its case
  // as it always did; anything else could end the statement and is quoted instead.
  return IsPlainIdentifier(name) ? name : helper.QuoteName(name);
}

// ---------------------------------------------------------------------------

void TTableCreateHelper::MapFields(const TStringList& columns, const std::string& sourceKind,
                                   const std::string& destKind) {
  // Emptied first, so no column of an earlier call remains.
  FieldTypes.Clear();
  TFieldTypeMap map;
  map.SetSourceDB(sourceKind);
  map.SetDestDB(destKind);
  for (int i = 0; i < columns.Count(); ++i)
    FieldTypes.SetValue(columns.Names(i), map.MapType(columns.ValueFromIndex(i)));
}

// ---------------------------------------------------------------------------

void TCreateTableDumbCommand::Execute() {
  Build();
  Creator->ExecuteSql();
}

void TCreateTableDumbCommand::Build() {
  // Emptied on every build, so fields never pile up across calls. Only the field names pass
  // through MakeFieldName; the table name stays as given.
  TableInfo.Clear();
  TableInfo.TableName = Helper->TableName;
  TableInfo.Schema = Helper->Schema;
  for (int i = 0; i < Helper->FieldTypes.Count(); ++i)
    TableInfo.AddField(Creator->MakeFieldName(Helper->FieldTypes.Names(i)), Helper->FieldTypes.ValueFromIndex(i));
  // The creator also serves Design, so the executor and the definition are set again on each
  // build.
  Creator->SetExecutor(Executor);
  Creator->SetTableInfo(&TableInfo);
  Creator->BuildSql(&TableInfo);
}

// ---------------------------------------------------------------------------

TCreateDestTableCommand::TCreateDestTableCommand(TDBObjectFactory* factory, TLogSink* logSink) {
  if (!factory) throw Exception("No destination database factory to create the table with");
  FExecutor = factory->CreateSqlExecutor();
  FCreator = factory->CreateTableCreator();
  if (FCreator) FCreator->SetLogSink(logSink);
  FHelper = std::make_unique<TTableCreateHelper>();
  // FCommand only borrows the three objects; it is declared after them, so it is destroyed first.
  FCommand = std::make_unique<TCreateTableDumbCommand>(FExecutor.get(), FCreator.get(), FHelper.get());
}

TCreateDestTableCommand::~TCreateDestTableCommand() = default;

void TCreateDestTableCommand::Execute(const std::string& sourceKind, const std::string& destKind,
                                      const std::string& tableName, const TStringList& columns,
                                      const std::string& schema) {
  // Emptying FDesigned makes PlannedColumns fall back to the definition that Build makes, not an
  // earlier design.
  FDesigned.Clear();
  FHelper->TableName = tableName;
  FHelper->Schema = schema;
  FHelper->MapFields(columns, sourceKind, destKind);
  FCommand->Execute();
}

void TCreateDestTableCommand::Plan(const std::string& sourceKind, const std::string& destKind,
                                   const std::string& tableName, const TStringList& columns,
                                   const std::string& schema) {
  FDesigned.Clear();
  FHelper->TableName = tableName;
  FHelper->Schema = schema;
  FHelper->MapFields(columns, sourceKind, destKind);
  FCommand->Build();
}

void TCreateDestTableCommand::Design(const TTableStructure& source, const std::vector<TColumnProfile>& profiles,
                                     const std::string& tableName, const std::string& schema) {
  Notes.Clear();
  TTableDesigner designer(FCreator.get());
  designer.Design(source, profiles, tableName, schema, FDesigned, Notes);
  // From here on, the creator's SqlText and ExtraSql describe the designed table, and
  // CreateDesigned and PlannedSql use them as they stand.
  FCreator->SetExecutor(FExecutor.get());
  FCreator->BuildSql(&FDesigned);
}

// Runs whatever the creator built last, so Design must come first; after Execute or Plan it would
// run the plain table's statements.
void TCreateDestTableCommand::CreateDesigned() { FCreator->ExecuteSql(); }

void TCreateDestTableCommand::RunStatement(const std::string& sql) {
  // Set here too, since no Build or Design may have set it yet.
  FCreator->SetExecutor(FExecutor.get());
  FCreator->ExecuteStatement(sql);
}

TStringList TCreateDestTableCommand::ForeignKeySql() const { return FCreator->ForeignKeySql(FDesigned); }

TStringList TCreateDestTableCommand::PlannedColumns() const {
  TStringList columns;
  // A design with fields is used; after Execute or Plan, FDesigned is empty and the plain
  // definition is listed.
  const TTableInfo& info = FDesigned.FieldCount() > 0 ? FDesigned : FCommand->GetTableInfo();
  for (int i = 0; i < info.FieldCount(); ++i) columns.Add(info.FieldNames[i] + "=" + info.FieldTypes[i]);
  return columns;
}

TStringList TCreateDestTableCommand::PlannedSql() const {
  TStringList statements;
  statements.Add(FCreator->SqlText);
  for (int i = 0; i < FCreator->ExtraSql.Count(); ++i) statements.Add(FCreator->ExtraSql[i]);
  return statements;
}

// ---------------------------------------------------------------------------

void TCreateTableCommand::Propose() {
  TableName = Creator->MakeTableName(Helper->TableName);
  Fields.Clear();
  // Mapped types are used when there are any; the plain field names are used only when FieldTypes
  // is empty.
  if (!Helper->FieldTypes.Empty()) {
    Fields = Helper->FieldTypes;
    return;
  }
  for (int i = 0; i < Helper->FieldNames.Count(); ++i) {
    std::string name = Helper->FieldNames[i];
    // Positions count from 0, so an empty third name becomes Field_2.
    if (name.empty()) name = "Field_" + IntToStr(i);
    // Every source column needs a column of its own: the columns are mapped by position.
    std::string unique = name;
    // Three names "id" become id, id_2 and id_3.
    for (int n = 2; Fields.IndexOfName(unique) >= 0; ++n) unique = name + "_" + IntToStr(n);
    size_t at = static_cast<size_t>(i);
    // FieldNameTypes may be shorter than FieldNames.
    bool typed = at < Helper->FieldNameTypes.size() && !Helper->FieldNameTypes[at].empty();
    Fields.SetValue(unique, typed ? Helper->FieldNameTypes[at] : Creator->DefaultDataType);
  }
}

std::unique_ptr<TTableInfo> TCreateTableCommand::ProposedTableInfo() const {
  auto info = std::make_unique<TTableInfo>();
  info->TableName = TableName;
  for (int i = 0; i < Fields.Count(); ++i) info->AddField(Fields.Names(i), Fields.ValueFromIndex(i));
  return info;
}

bool TCreateTableCommand::Execute() {
  // Cleared first, so a dialog closed without creating a table leaves no earlier table's name.
  CreatedTableName.clear();
  Propose();
  return ShowDialog ? ShowDialog(*this) : false;
}

std::string TCreateTableCommand::CreateTableFromDialog(TTableInfo& tableInfo, bool& created) {
  created = false;
  try {
    // Only a std::exception is turned into a message; created then stays false and
    // CreatedTableName is unchanged.
    Creator->CreateTable(&tableInfo);
  } catch (const std::exception& e) {
    return "Table create failed: \r\n" + ExceptionMessage(e);
  }
  created = true;
  CreatedTableName = tableInfo.TableName;
  return "Table created.";
}
