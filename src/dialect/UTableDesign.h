#pragma once

#include <string>
#include <vector>

#include "base/UStrings.h"
#include "dialect/UTableInfo.h"

class TTableCreator;

// The definition of a DB2 table that holds a source table's rows whole: every column,
// each with a type chosen from its declared type and its values, NOT NULL, the primary
// key, unique constraints, indexes and foreign keys. The same definition serves the
// unattended run, its SQL script and the create-table dialog.
class TTableDesigner {
 public:
  // creator makes the column names safe and knows the kind's limits; not owned.
  explicit TTableDesigner(TTableCreator* creator) : Creator(creator) {}

  // Fills info from source and, in source column order, the profiles of its columns
  // (empty: nothing is known of the values). tableName and schema name the table to
  // create; foreign keys refer to their parents in the same schema. notes gets one line
  // for each choice the values made and each part of the source that could not be
  // carried over, and why.
  void Design(const TTableStructure& source, const std::vector<TColumnProfile>& profiles,
              const std::string& tableName, const std::string& schema, TTableInfo& info, TStringList& notes);

  // The destination name of a source column: made safe, and unique in its table
  // without regard to case.
  std::string FieldName(const std::string& sourceName);
  // A name for an index or constraint within the kind's length limit: longer ones are
  // cut and end in a hash of the whole, so two long names do not become one.
  std::string ShortName(const std::string& name);

 private:
  TTableCreator* Creator;
  TStringList Used;  // source name=destination name of the table being designed
};
