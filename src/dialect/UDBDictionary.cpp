/*
 * Holds the behaviour the database dialects share. TDBHelper quotes names and values and builds
 * qualified names and name lists; the base helper leaves names unquoted. TDBDictionary creates its
 * helper on first use, builds select and count SQL through it, filters columns by type and records
 * messages. TUniDBDictionary lists a schema's tables and views through a metadata query on its
 * connection.
 */
#include "dialect/UDBDictionary.h"

#include "dac/UDataAccess.h"
#include "dac/UUniMetaData.h"

// Names pass unchanged here; a dialect's helper overrides this to quote them.
std::string TDBHelper::QuoteName(const std::string& name) { return name; }

// Doubles each single quote, so O'Brien gives O''Brien; the surrounding quotes are the caller's to
// add.
std::string TDBHelper::QuoteValue(const std::string& text) { return ReplaceAll(text, "'", "''"); }

std::string TDBHelper::GetFullName(const std::string& schema, const std::string& table) {
  std::string s = Trim(schema);
  std::string result = QuoteName(Trim(table));
  // Both parts are trimmed and a blank schema is left out: with the base helper (" ", " T ") gives
  // T and ("s", "t") gives s.t.
  if (!s.empty()) result = QuoteName(s) + "." + result;
  return result;
}

// Each name goes through QuoteName and the results are joined by commas with no blank; an empty
// list gives empty text.
std::string TDBHelper::JoinNames(const TStringList& names) {
  std::string result;
  for (int i = 0; i < names.Count(); ++i) {
    if (i > 0) result += ",";
    result += QuoteName(names[i]);
  }
  return result;
}

// ---------------------------------------------------------------------------

TDBDictionary::~TDBDictionary() = default;

// The base lets any statement be counted; a dialect overrides this where its server cannot count.
bool TDBDictionary::CanQueryRecCount(const std::string&) { return true; }

std::string TDBDictionary::GetProviderName() const { return Connection ? Connection->ProviderName : std::string(); }

TDBHelper* TDBDictionary::Helper() {
  // Made on first use: the kind's CreateHelper cannot run from the base constructor.
  if (!FHelper) FHelper = CreateHelper();
  return FHelper.get();
}

std::string TDBDictionary::GetFullTableName(const std::string& schema, const std::string& table) {
  return Helper()->GetFullName(schema, table);
}

std::string TDBDictionary::GetSelectAllSql(const std::string& schema, const std::string& table) {
  return "select * from " + GetFullTableName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) {
  return "select count(1) from " + GetFullTableName(schema, table);
}

void TDBDictionary::SetColumn(TStringList& columns, const std::string& name, const std::string& type) {
  columns.SetValue(name, type);
}

std::unique_ptr<TStringList> TDBDictionary::FilterByType(const TStringList& columns,
                                                         std::initializer_list<const char*> types) {
  auto result = std::make_unique<TStringList>();
  for (int i = 0; i < columns.Count(); ++i) {
    // A size does not change the kind: "DECIMAL(10,2)" is a DECIMAL.
    std::string type = UpperCase(columns.ValueFromIndex(i));
    // With no parenthesis, find gives npos and substr keeps the whole text.
    type = type.substr(0, type.find('('));
    for (const char* t : types)
      if (type == t) {
        result->Add(columns.Names(i));
        // A column is added once, even when types lists its kind twice.
        break;
      }
  }
  return result;
}

void TDBDictionary::ShowMessage(const std::string& text) {
  // LastError is kept even when no handler is set.
  LastError = text;
  if (OnShowMessage) OnShowMessage(text);
}

// ---------------------------------------------------------------------------

std::string TUniDBDictionary::GetConnectionCaption() {
  if (!Connection) return "@:";
  return Connection->Username + "@" + Connection->Server + ":" + Connection->Database;
}

std::unique_ptr<TStringList> TUniDBDictionary::GetTables(const std::string& schema) {
  return GetTablesOfType(schema, "TABLE");
}

std::unique_ptr<TStringList> TUniDBDictionary::GetViews(const std::string& schema) {
  return GetTablesOfType(schema, "VIEW");
}

std::unique_ptr<TUniQuery> TUniDBDictionary::CreateQuery() { return std::make_unique<TUniQuery>(Connection); }

std::unique_ptr<TStringList> TUniDBDictionary::GetTablesOfType(const std::string& schema,
                                                               const std::string& tableType) {
  auto result = std::make_unique<TStringList>();
  TUniMetaData meta(Connection);
  meta.MetaDataKind = "Tables";
  // Without a connection, the catalogue restriction is empty text.
  meta.Restrictions.SetValue("TABLE_CATALOG", Connection ? Connection->Database : std::string());
  meta.Restrictions.SetValue("TABLE_SCHEMA", schema);
  meta.Restrictions.SetValue("TABLE_TYPE", tableType);
  meta.Open();
  for (; !meta.Eof(); meta.Next()) result->Add(meta.FieldByName("TABLE_NAME").AsString());
  meta.Close();
  return result;
}
