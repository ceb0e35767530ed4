#pragma once

#include <string>

#include "dac/UDataAccess.h"
#include "dialect/UTableInfo.h"

// The type a SQLite column gets in a DB2 table created from it.
struct TColumnTypeChoice {
  std::string Type;  // as it goes into CREATE TABLE, size included: "VARCHAR(300)"
  // Why the values overruled what the declared type alone gives; empty when they did not.
  std::string Note;
};

// SQLite's affinity of a declared type, by SQLite's own rules: "INTEGER", "TEXT",
// "BLOB", "REAL" or "NUMERIC".
std::string SqliteAffinity(const std::string& declaredType);

// The DB2 type for a SQLite column declared declaredType whose values profile describes
// (null: nothing is known of the values). indexed: the column is part of a key, an index
// or a foreign key, so it must not become a LOB.
TColumnTypeChoice ChooseDB2ColumnType(const std::string& declaredType, const TColumnProfile* profile,
                                      bool indexed = false);

// The costly measures of a profile that the choice for a declared type reads; the
// others are always measured. What is not needed stays 0, so a pass over a large table
// spends its time only where the type depends on it.
struct TProfileNeeds {
  bool NonNumericTexts = true;  // the numeric types: a text that is no number overrules them
  bool Digits = true;           // DECIMAL and NUMERIC: digits before and after the point
  bool IntegerRange = true;     // integer types, dates, no type: the lowest and highest integer
  bool DateLength = true;       // DATE: texts with a time of day
};
TProfileNeeds ProfileNeeds(const std::string& declaredType);

// Counts one value into profile as TDBDictionary::GetColumnProfiles counts the values of a
// SQLite table, for values read one at a time (a query's rows). kind is how the value is
// held; text is its text (an integer's or a float's as a reader hands it out) or its
// bytes. A date or time value counts as the text it is written as.
void AddToProfile(TColumnProfile& profile, TValueKind kind, const std::string& text,
                  const TProfileNeeds& needs = TProfileNeeds());

// DB2's limits that the choice keeps to.
namespace db2_limits {
constexpr int MaxVarchar = 32672;     // bytes
constexpr int MaxVargraphic = 16336;  // UTF-16 code units
constexpr int MaxDecimalPrecision = 31;
constexpr int64_t DefaultLobLength = 1048576;  // what CLOB or BLOB without a length holds
constexpr int64_t MaxLobLength = 2147483647;
constexpr int MaxIdentifierBytes = 128;
}  // namespace db2_limits
