#pragma once

#include <memory>

#include "dialect/UTableCreator.h"

class TDB2DBHelper;

// CREATE TABLE for DB2: names between double quotes, identity columns, a primary key
// of one or more columns, unique constraints, indexes; foreign keys and identity
// restarts as statements of their own.
class TDB2TableCreator : public TTableCreator {
public:
  TDB2TableCreator();
  ~TDB2TableCreator() override;
  void BuildSql(TTableInfo* tableInfo) override;
  void FillDataTypes() override;
  void FillNonIndexableTypes() override;
  bool SupportsAutoIncrement() override { return true; }
  TStringList ForeignKeySql(const TTableInfo& tableInfo) override;
  std::string RestartIdentitySql(const std::string& schema, const std::string& table, const std::string& column,
                                 int64_t value) override;
  std::string DropForeignKeySql(const std::string& schema, const std::string& table,
                                const std::string& name) override;

private:
  std::string QuotedNames(const std::vector<std::string>& names) const;
  std::string FullName(const std::string& schema, const std::string& table) const;

  std::unique_ptr<TDB2DBHelper> Helper;
};
