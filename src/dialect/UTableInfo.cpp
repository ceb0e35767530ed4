/*
 * Holds the column-by-column table definition and the source-table lookup. AddField and Clear
 * touch all six parallel lists together, so each list keeps one entry per column.
 */
#include "dialect/UTableInfo.h"

void TTableInfo::AddField(const std::string& name, const std::string& dataType, const std::string& notNull,
                          const std::string& primaryKey, const std::string& autoIncrement, const std::string& index) {
  FieldNames.Add(name);
  FieldTypes.Add(dataType);
  NotNulls.Add(notNull);
  PrimaryKeys.Add(primaryKey);
  AutoIncrements.Add(autoIncrement);
  Indexes.Add(index);
}

void TTableInfo::Clear() {
  FieldNames.Clear();
  FieldTypes.Clear();
  NotNulls.Clear();
  PrimaryKeys.Clear();
  AutoIncrements.Clear();
  Indexes.Clear();
  KeyColumns.clear();
  TableIndexes.clear();
  ForeignKeys.clear();
}

// An exact match wins, even when an earlier column matches only without regard to case. Without
// either, the result is -1, which callers must check before indexing.
int TTableStructure::IndexOfColumn(const std::string& name) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (Columns[i].Name == name) return static_cast<int>(i);
  for (size_t i = 0; i < Columns.size(); ++i)
    if (SameText(Columns[i].Name, name)) return static_cast<int>(i);
  return -1;
}
