/*
 * Supplies DB2 catalog lookups for a generic dictionary, read from the SYSIBM and SYSCAT catalog
 * views through queries made by CreateQuery. These cover schema names, the current schema, column
 * lists with lower-cased type names, nullability and key positions, and foreign key names.
 * TDB2RecordCounter keeps one reusable query to read the server version and to count the rows of a
 * statement, and CanQueryRecCount uses it to refuse counts on version 6. The type filters sort an
 * existing column list into date, number and large-object columns by DB2 type name.
 */
#include "db2/UDB2DBDictionary.h"

#include "base/UExceptions.h"
#include "dac/UDataAccess.h"

// Embedded double quotes are doubled and the whole name is wrapped, so my"tab becomes "my""tab".
std::string TDB2DBHelper::QuoteName(const std::string& name) { return "\"" + ReplaceAll(name, "\"", "\"\"") + "\""; }

// ---------------------------------------------------------------------------

TDB2RecordCounter::TDB2RecordCounter() : Query(std::make_unique<TUniQuery>()) {}

TDB2RecordCounter::~TDB2RecordCounter() = default;

void TDB2RecordCounter::SetConnection(TUniConnection* connection) { Query->SetConnection(connection); }

void TDB2RecordCounter::LoadVersion() {
  Version.clear();
  Query->SQL = "select VERSIONNUMBER from sysibm.sysversions";
  // On failure the query is closed before rethrowing, so the shared Query is not left open for the
  // next call.
  try {
    Query->Open();
    if (!Query->Eof()) Version = Query->Fields(0).AsString();
  } catch (...) {
    Query->Close();
    throw;
  }
  Query->Close();
}

bool TDB2RecordCounter::IsVersion6() {
  if (Version.empty()) LoadVersion();
  // The version is loaded on first use and cached. An empty result is loaded again on each call
  // and never counts as version 6.
  return !Version.empty() && Version[0] == '6';
}

int64_t TDB2RecordCounter::CountRecords(const std::string& sqlText) {
  int64_t result = 0;
  // Any failure, or a statement that returns no row, yields 0 instead of an error; errors while
  // closing are swallowed as well.
  try {
    Query->SQL = CountSql(sqlText);
    Query->Execute();
    if (Query->Active() && !Query->Eof()) result = Query->Fields(0).AsInteger();
  } catch (const std::exception&) {
    result = 0;
  }
  try {
    Query->Close();
  } catch (const std::exception&) {
  }
  return result;
}

// ---------------------------------------------------------------------------

std::unique_ptr<TDBHelper> TDB2DBDictionary::CreateHelper() { return std::make_unique<TDB2DBHelper>(); }

std::unique_ptr<TStringList> TDB2DBDictionary::GetSchemas() {
  LastError.clear();
  auto result = std::make_unique<TStringList>();
  auto query = CreateQuery();
  try {
    query->SQL = "select name from sysibm.SYSSCHEMATA";
    query->Open();
    // Errors are shown to the user, and the names read so far are still returned.
    for (; !query->Eof(); query->Next()) result->Add(Trim(query->Fields(0).AsString()));
  } catch (const std::exception& e) {
    ShowMessage(ExceptionMessage(e));
  }
  return result;
}

std::string TDB2DBDictionary::GetDefaultSchema() {
  // Any failure, and a query that returns no row, gives an empty schema name.
  try {
    auto query = CreateQuery();
    query->SQL = "select CURRENT schema from sysibm.sysdummy1";
    query->Open();
    if (query->Eof()) return std::string();
    return Trim(query->Fields(0).AsString());
  } catch (const std::exception&) {
    return std::string();
  }
}

std::string TDB2DBDictionary::ColumnsSql(const std::string& schema, const std::string& table) {
  // Schema and table pass through QuoteValue inside single quotes, and ordering by COLNO keeps the
  // list in column order.
  return "SELECT COLNAME, TYPENAME, LENGTH, SCALE FROM syscat.COLUMNS WHERE tabschema='" +
         Helper()->QuoteValue(schema) + "' and tabname='" + Helper()->QuoteValue(table) + "' " + "ORDER BY COLNO";
}

std::unique_ptr<TStringList> TDB2DBDictionary::GetColumns(const std::string& schema, const std::string& table) {
  LastError.clear();
  auto result = std::make_unique<TStringList>();
  auto query = CreateQuery();
  try {
    query->SQL = ColumnsSql(schema, table);
    query->Open();
    for (; !query->Eof(); query->Next())
      SetColumn(*result, query->Fields(0).AsString(), LowerCase(query->Fields(1).AsString()));
  } catch (const std::exception& e) {
    ShowMessage(ExceptionMessage(e));
  }
  return result;
}

std::unique_ptr<std::map<std::string, TStringList>> TDB2DBDictionary::GetSchemaColumns(const std::string& schema) {
  auto result = std::make_unique<std::map<std::string, TStringList>>();
  auto query = CreateQuery();
  // Unlike GetColumns, errors propagate to the caller. operator[] creates each table's list when
  // its first column arrives, and ordering by TABNAME then COLNO keeps columns grouped and in
  // order.
  query->SQL = "SELECT TABNAME, COLNAME, TYPENAME FROM syscat.COLUMNS WHERE tabschema='" +
               Helper()->QuoteValue(schema) + "' ORDER BY TABNAME, COLNO";
  query->Open();
  for (; !query->Eof(); query->Next())
    SetColumn((*result)[query->Fields(0).AsString()], query->Fields(1).AsString(),
              LowerCase(query->Fields(2).AsString()));
  return result;
}

std::vector<TColumnRule> TDB2DBDictionary::GetColumnRules(const std::string& schema, const std::string& table) {
  std::vector<TColumnRule> rules;
  auto query = CreateQuery();
  query->SQL = "SELECT COLNAME, NULLS, KEYSEQ FROM syscat.COLUMNS WHERE tabschema='" + Helper()->QuoteValue(schema) +
               "' and tabname='" + Helper()->QuoteValue(table) + "' ORDER BY COLNO";
  query->Open();
  for (; !query->Eof(); query->Next()) {
    TColumnRule rule;
    rule.Name = query->Fields(0).AsString();
    // Only a trimmed NULLS value of N marks the column as not null.
    rule.NotNull = Trim(query->Fields(1).AsString()) == "N";
    // A null KEYSEQ becomes 0.
    rule.KeySeq = query->Fields(2).IsNull() ? 0 : static_cast<int>(query->Fields(2).AsInteger());
    rules.push_back(rule);
  }
  return rules;
}

std::unique_ptr<TStringList> TDB2DBDictionary::GetForeignKeyNames(const std::string& schema,
                                                                  const std::string& table) {
  auto names = std::make_unique<TStringList>();
  auto query = CreateQuery();
  query->SQL = "SELECT CONSTNAME FROM syscat.REFERENCES WHERE tabschema='" + Helper()->QuoteValue(schema) +
               "' and tabname='" + Helper()->QuoteValue(table) + "' ORDER BY CONSTNAME";
  query->Open();
  for (; !query->Eof(); query->Next()) names->Add(query->Fields(0).AsString());
  return names;
}

std::unique_ptr<TStringList> TDB2DBDictionary::GetDateFields(const TStringList& columns) {
  return FilterByType(columns, {"DATE", "TIME", "TIMESTAMP"});
}

std::unique_ptr<TStringList> TDB2DBDictionary::GetNumberFields(const TStringList& columns) {
  return FilterByType(columns, {"SMALLINT", "INTEGER", "INT", "BIGINT", "DECIMAL", "DEC", "NUMERIC", "NUM", "REAL",
                                "FLOAT", "DOUBLE", "DOUBLE PRECISION"});
}

std::unique_ptr<TStringList> TDB2DBDictionary::GetLobFields(const TStringList& columns) {
  return FilterByType(columns, {"CLOB", "VARGRAPHIC", "LONG VARGRAPHIC", "DBCLOB", "BLOB"});
}

bool TDB2DBDictionary::CanQueryRecCount(const std::string&) {
  // A fresh counter reads the version on every call, its errors reach the caller, and the argument
  // is not used.
  TDB2RecordCounter counter;
  counter.SetConnection(Connection);
  return !counter.IsVersion6();
}
