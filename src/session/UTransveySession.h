#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/UStrings.h"
#include "engine/UDateFormatParser.h"
#include "session/UConvertSession.h"

class TTableSourceOptions;
class TQuerySourceOptions;
class TTransveyBatchDBSourceOptions;
class TTransveyTableMapOptions;
class TTableInfo;

// One source table into one destination table (".uld").
class TTransveyTableLoadSession : public TLoadSession {
 public:
  TTransveyTableLoadSession(TDBObjectFactory* sourceDBObjectFactory, TDBObjectFactory* destDBObjectFactory,
                            TConvertObjectFactory* sourceConvertObjectFactory,
                            TConvertObjectFactory* destConvertObjectFactory);

  void CreateSourceOptions() override;
  void InitSessionInfo() override;
  std::string GetDescription() const override;
  std::unique_ptr<TTaskSession> CreateSameKind() const override;

  TTableSourceOptions& TableSourceOptions() const;
};

// The result of one query into one destination table (".ulq").
class TTransveyQueryLoadSession : public TLoadSession {
 public:
  // Longer query texts are cut for the description.
  static constexpr size_t DescriptionSqlLength = 80;

  TTransveyQueryLoadSession(TDBObjectFactory* sourceDBObjectFactory, TDBObjectFactory* destDBObjectFactory,
                            TConvertObjectFactory* sourceConvertObjectFactory,
                            TConvertObjectFactory* destConvertObjectFactory);

  void CreateSourceOptions() override;
  void InitSessionInfo() override;
  std::string GetDescription() const override;
  std::unique_ptr<TTaskSession> CreateSameKind() const override;

  TQuerySourceOptions& QuerySourceOptions() const;
};

// The tables of one source schema into tables of one destination schema (".ula").
class TTransveyBatchLoadSession : public TBatchLoadSession {
 public:
  // Given to the columns of type DATE or TIMESTAMP of a table created during a run: it
  // takes every shape SQLite's date functions and ISO 8601 write, value by value.
  static constexpr const char* CreatedTableDateFormat = TDateFormatParser::Iso8601Format;
  // The name every foreign key the run adds to table begins with.
  static std::string ForeignKeyPrefix(const std::string& table) { return "FK_" + table + "_"; }

  TTransveyBatchLoadSession(TDBObjectFactory* sourceDBObjectFactory, TDBObjectFactory* destDBObjectFactory,
                            TConvertObjectFactory* sourceConvertObjectFactory,
                            TConvertObjectFactory* destConvertObjectFactory);

  void CreateSourceOptions() override;
  void CreateTableMapOptions() override;
  std::string GetDescription() const override;
  std::unique_ptr<TTaskSession> CreateSameKind() const override;

  // Selects the pair's source table and reads its columns; creates a destination
  // named "To Be Created" (in any letter case) under the source table's name and maps
  // it column by column; otherwise applies the pair's stored field map.
  void ConfigOne(int index) override;
  // Takes away the foreign keys an earlier run added to the tables "To Be Created" that
  // exist now, so that a Replace can empty them in any order; FinishItems adds them again.
  void StartItems() override;
  // Adds the foreign keys of the tables "To Be Created" (each on its own: one that fails
  // is logged and the rest still run) and makes their identity columns continue after
  // the highest value loaded. In a script, writes those statements at its end.
  int FinishItems() override;

  TTransveyBatchDBSourceOptions& BatchSourceOptions() const;
  TTransveyTableMapOptions& TransveyTableMap() const;
  // The table currently selected, inside the batch source options.
  TTableSourceOptions* TableSourceOptions = nullptr;

 protected:
  // Reads the selected table's column names (and first rows) into TableSourceOptions.
  virtual void LoadItemPreview();

 private:
  // Creates the destination table for sourceName and returns its name; mappedFields
  // gets name=type of the source columns that became columns, in order.
  // With planOnly the table is not created: plannedColumns gets its name=type columns
  // and plannedSql its statements, each closed by ";" and a line break.
  // Prepares the destination of a pair "To Be Created" for sourceName: designs the table
  // from the source table's structure and values, then creates it (or only plans it for
  // a dry run or a script), or takes the table an earlier run created; maps every
  // source column to its column.
  void PrepareCreatedTable(const std::string& sourceName);
  // The tables of the destination schema, as the catalogue spells them.
  TStringList DestTables();
  static bool Holds(const TStringList& tables, const std::string& name);
  // Whether the destination schema holds a table of exactly this name.
  bool DestTableExists(const std::string& name);
  // The map of a table designed as design: each source column into the column designed
  // for it, found by name in the table when it existed before (existing).
  void MapDesignedTable(const TTableInfo& design, bool existing);

  // What FinishItems owes to a table "To Be Created" of this run.
  struct TCreatedTable {
    std::string Table;
    TStringList ForeignKeySql;
    std::vector<std::string> ForeignKeyParents;  // the table each statement refers to
    std::string IdentityColumn;
    int64_t SourceMaxIdentity = 0;  // the highest value of the source's rowid column
    bool Existed = false;
  };
  std::vector<TCreatedTable> FCreatedTables;
};
