#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/UStrings.h"

// An index or a unique constraint of a table to be created, over one or more columns.
struct TIndexInfo {
  std::string Name;
  bool Unique = false;
  // A unique constraint (part of CREATE TABLE, which a foreign key can reference)
  // rather than an index of its own.
  bool Constraint = false;
  std::vector<std::string> Columns;
};

// A foreign key, added by its own ALTER TABLE once the tables it joins hold their rows.
struct TForeignKeyInfo {
  std::string Name;
  std::vector<std::string> Columns;
  std::string RefSchema;  // empty: the connection's current schema
  std::string RefTable;
  std::vector<std::string> RefColumns;
  std::string OnDelete;  // "CASCADE", "SET NULL", "RESTRICT", "NO ACTION" or empty
};

// Definition of a table to be created. The six lists run in parallel, one entry per
// column in column order. The flag lists hold boolean texts ("true", "false", "0",
// "-1", ...); Indexes holds "no", "Yes" or "Yes (Unique)", and only those two exact
// spellings create an index.
class TTableInfo {
 public:
  std::string TableName;
  std::string Schema;  // empty: the connection's current schema
  TStringList FieldNames;
  TStringList FieldTypes;  // exactly as it goes into the DDL, size included: "varchar(255)"
  TStringList NotNulls;
  TStringList PrimaryKeys;
  TStringList AutoIncrements;
  TStringList Indexes;

  // The primary key in key order; empty: the columns flagged in PrimaryKeys, in column
  // order.
  std::vector<std::string> KeyColumns;
  // Indexes and unique constraints over any number of columns, besides the one-column
  // indexes of Indexes.
  std::vector<TIndexInfo> TableIndexes;
  std::vector<TForeignKeyInfo> ForeignKeys;

  int FieldCount() const { return FieldNames.Count(); }
  // Appends one column to all six lists at once, so they cannot drift apart.
  void AddField(const std::string& name, const std::string& dataType, const std::string& notNull = "false",
                const std::string& primaryKey = "false", const std::string& autoIncrement = "false",
                const std::string& index = "no");
  void Clear();
};

// One column of a TTableInfo, as the table creator reads it.
class TFieldInfo {
 public:
  std::string Name;
  std::string DataType;
  std::string Index = "no";
  bool NotNull = false;
  bool PrimaryKey = false;
  bool AutoIncrement = false;
};

// What a source database says of one column of a table, beyond its name.
struct TSourceColumn {
  std::string Name;
  std::string DeclaredType;  // as declared, size included ("varchar(40)"); empty when none
  bool NotNull = false;
  int KeySeq = 0;  // place in the primary key, from 1; 0 when not part of it
};

// A table of a source database as a whole: columns, keys, indexes and foreign keys.
struct TTableStructure {
  std::string Name;
  std::vector<TSourceColumn> Columns;
  // The column whose values number the rows (a key the database fills in by itself when
  // a row comes without one); empty when there is none.
  std::string RowIdColumn;
  std::vector<TIndexInfo> Indexes;  // unique constraints and indexes, the primary key's left out
  std::vector<TForeignKeyInfo> ForeignKeys;

  int IndexOfColumn(const std::string& name) const;
};

// What the values of one column hold, read in one aggregate query over the whole table.
struct TColumnProfile {
  int64_t Integers = 0, Reals = 0, Texts = 0, Blobs = 0, Nulls = 0;
  // Of the integer values; meaningful when Integers > 0.
  int64_t MinInteger = 0, MaxInteger = 0;
  // The longest text or blob, in bytes as a Unicode database counts them (UTF-8).
  int64_t MaxBytes = 0;
  // Texts that are no number, as the destination reads numbers; measured only for
  // columns of a numeric type (see ProfileNeeds), 0 for the others.
  int64_t NonNumericTexts = 0;
  // Of the values that are numbers (integers, reals, numeric texts): the most digits
  // before the decimal point and after it; measured only for DECIMAL and NUMERIC columns.
  int MaxIntegerDigits = 0;
  int MaxScale = 0;
  // Texts longer than a date ("YYYY-MM-DD"): a time of day comes with them.
  int64_t TextsLongerThanDate = 0;

  int64_t NonNull() const { return Integers + Reals + Texts + Blobs; }
};
