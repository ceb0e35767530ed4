#pragma once

#include "dialect/UDBDictionary.h"

// Identifiers in double quotes, a double quote inside a name doubled: SQLite reads any
// name written so, where square brackets have no way to hold a "]" (SQLite does not
// read "]]" as one). No name can end the quotes early and bring SQL text of its own.
class TSqliteDBHelper : public TDBHelper {
public:
  std::string QuoteName(const std::string& name) override;
};

// SQLite has no schemas: none are listed, the default one is empty and the schema
// argument of every call is ignored.
class TSqliteDBDictionary : public TUniDBDictionary {
public:
  std::unique_ptr<TDBHelper> CreateHelper() override;
  std::unique_ptr<TStringList> GetSchemas() override;
  std::string GetDefaultSchema() override;
  // name=declared type, the size cut off at its "(" ("VARCHAR(50)" gives "VARCHAR",
  // "VARCHAR (50)" gives "VARCHAR "); columns declared without a type are left out.
  std::unique_ptr<TStringList> GetColumns(const std::string& schema, const std::string& table) override;
  std::unique_ptr<TStringList> GetDateFields(const TStringList& columns) override;
  std::unique_ptr<TStringList> GetNumberFields(const TStringList& columns) override;
  std::unique_ptr<TStringList> GetLobFields(const TStringList& columns) override;
  bool CanQueryRecCount(const std::string& sqlText) override;
  // From SQLite's pragmas: every column the table's "select *" gives (generated ones
  // included), the key, the rowid column when the key is one, unique constraints,
  // indexes (those over expressions left out) and foreign keys.
  std::unique_ptr<TTableStructure> GetTableStructure(const std::string& schema, const std::string& table) override;
  std::vector<TColumnProfile> GetColumnProfiles(const std::string& schema, const std::string& table,
                                                const std::vector<std::string>& columns) override;
  // The one aggregate query GetColumnProfiles runs.
  std::string ColumnProfileSql(const std::string& schema, const std::string& table,
                               const std::vector<std::string>& columns);
};
