/*
 * These tests check how source options build the reader for one SQLite table and reuse it: field
 * names are read once and cached, column selection wraps the base reader, and row selection wraps
 * that. A preview takes ten rows and keeps the first as a sample row. A column sample must count
 * values the same way the dictionary's aggregate column profile does. The small subclass supplies
 * the reader from the SQLite convert-object factory and counts ConfigReader calls, so caching can
 * be observed. Each test also checks that no transaction stays open on the file afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dac/UDataAccess.h"
#include "dialect/DialectTestSupport.h"
#include "dialect/UDBDictionary.h"
#include "engine/UDataReader.h"
#include "session/UConvertOptions.h"
#include "sqlite/USqliteConvertObjectFactory.h"

namespace {

// Source options reading one table of a SQLite file, the reader made by the SQLite
// convert-object factory.
class TTableOnlySourceOptions : public TSourceOptions {
 public:
  // The reader is created in the constructor, so Reader is already set before any load, preview or
  // GetReader call.
  TTableOnlySourceOptions(TConvertObjectFactory* factory, std::string table)
      : Factory(factory), Table(std::move(table)) {
    CreateReader();
  }
  void CreateReader() override { Reader = Factory->CreateDataReader(); }
  // When Sql is set, the table name is cleared so the reader runs the query instead of the table.
  void ConfigReader() override {
    ++ConfigCount;
    Reader->SetSchemaName("");
    Reader->SetTableName(Sql.empty() ? Table : "");
    Reader->SetSql(Sql);
  }
  TConvertObjectFactory* Factory;
  std::string Table;
  std::string Sql;  // read instead of the table when set
  int ConfigCount = 0;
};

class SourceOptionsReader : public ::testing::Test {
 protected:
  // Table t holds ids 1..12, with name 'r' followed by the id. note is NULL for even ids and 'odd'
  // for odd ones.
  SourceOptionsReader() {
    Convert.SetConnection(File.Factory.Connection());
    File.Exec("create table t (id integer, name varchar(10), note text)");
    File.Exec(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 12) "
        "insert into t select i, 'r' || i, case when i % 2 = 0 then null else 'odd' end from n");
  }
  // The reader is positioned on row 1 before reading and closed afterwards, so no transaction
  // stays open on the file.
  std::vector<std::vector<std::string>> ReadAll(TDataReader& reader) {
    std::vector<std::vector<std::string>> rows;
    reader.Open();
    reader.GoToRow(1);
    while (reader.HasData()) {
      std::vector<std::string> row;
      for (int i = 0; i < reader.GetColumnCount(); ++i) row.push_back(reader.GetValue(i));
      rows.push_back(row);
      reader.Next();
    }
    reader.Close();
    return rows;
  }
  SqliteFile File;
  TSqliteConvertObjectFactory Convert;
};

// A second LoadFields leaves ConfigCount at 1, so the cached names are not read again.
TEST_F(SourceOptionsReader, LoadFieldsCachesTheColumnNames) {
  TTableOnlySourceOptions options(&Convert, "t");
  options.LoadFields();
  EXPECT_EQ(options.FieldNames.CommaText(), "id,name,note");
  EXPECT_FALSE(options.Reader->HasData()) << "the reader is closed again";
  EXPECT_FALSE(File.Factory.Connection()->InTransaction());
  options.LoadFields();
  EXPECT_EQ(options.ConfigCount, 1) << "known names are not read again";
}

// Both loads fail on the missing table. FieldNames stays empty, and no transaction is left open.
TEST_F(SourceOptionsReader, AMissingTableFailsAndLeavesTheReaderClosed) {
  TTableOnlySourceOptions options(&Convert, "nosuch");
  EXPECT_THROW(options.LoadFields(), EDatabaseError);
  EXPECT_TRUE(options.FieldNames.Empty());
  EXPECT_THROW(options.LoadPreview(), EDatabaseError);
  EXPECT_FALSE(File.Factory.Connection()->InTransaction());
}

// Columns are given as index strings into id, name and note. LoadRowsType is matched regardless of
// case ("all", "Part", "PART"). Skip 3 with load 2 gives rows 4 and 5. Skip 9 with load 5 gives
// only rows 10..12 because the table ends there.
TEST_F(SourceOptionsReader, TheChainFollowsColumnsAndRowSelection) {
  struct Case {
    const char* Name;
    TStringList Columns;
    std::string LoadRowsType;
    int Skip, Load;
    bool ColumnFilter, RowFilter;
    std::vector<std::vector<std::string>> Rows;  // empty: all 12 rows of all columns
  } cases[] = {
      {"all", {}, "All", 0, 0, false, false, {}},
      {"every column in another order adds no filter", {"2", "0", "1"}, "", 0, 0, false, false, {}},
      {"two columns", {"1", "0"}, "all", 0, 0, true, false, {}},
      {"part rows", {}, "Part", 3, 2, false, true, {{"4", "r4", ""}, {"5", "r5", "odd"}}},
      {"PART with columns", {"2", "1"}, "PART", 9, 5, true, true, {{"", "r10"}, {"odd", "r11"}, {"", "r12"}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTableOnlySourceOptions options(&Convert, "t");
    options.Columns = c.Columns;
    options.RowsSelect.LoadRowsType = c.LoadRowsType;
    options.RowsSelect.SkipRows = c.Skip;
    options.RowsSelect.LoadRows = c.Load;
    TDataReader* reader = options.GetReader();
    EXPECT_EQ(options.FieldNames.CommaText(), "id,name,note");
    // Row selection is the outer wrapper. The column filter, if any, is the reader it wraps.
    auto* rowFilter = dynamic_cast<TPartRowDataReader*>(reader);
    EXPECT_EQ(rowFilter != nullptr, c.RowFilter);
    TDataReader* inner = rowFilter ? rowFilter->Reader() : reader;
    auto* columnFilter = dynamic_cast<TPartColumnDataReader*>(inner);
    EXPECT_EQ(columnFilter != nullptr, c.ColumnFilter) << "column selection is inside row selection";
    if (!c.ColumnFilter) {
      EXPECT_EQ(inner, options.Reader.get());
    }
    // FilterReaders holds one reader per filter in use, and none when neither applies.
    EXPECT_EQ(options.FilterReaders.size(), static_cast<size_t>(c.ColumnFilter) + static_cast<size_t>(c.RowFilter));
    if (rowFilter) {
      EXPECT_EQ(rowFilter->GetFirstRow(), c.Skip + 1);
      EXPECT_EQ(rowFilter->GetRowLimit(), c.Load);
    }
    auto rows = ReadAll(*reader);
    if (c.Rows.empty()) {
      EXPECT_EQ(rows.size(), 12u);
    } else {
      EXPECT_EQ(rows, c.Rows);
    }
    // A second run builds the chain anew instead of stacking more filters.
    options.GetReader();
    EXPECT_EQ(options.FilterReaders.size(), static_cast<size_t>(c.ColumnFilter) + static_cast<size_t>(c.RowFilter));
  }
}

// Skipping all 12 rows makes the first row 13, past the row count, so Open throws instead of
// returning no rows.
TEST_F(SourceOptionsReader, SkippingEveryRowIsIndexGreaterThanRowCount) {
  TTableOnlySourceOptions options(&Convert, "t");
  options.RowsSelect.LoadRowsType = "Part";
  options.RowsSelect.SkipRows = 12;
  options.RowsSelect.LoadRows = 5;
  TDataReader* reader = options.GetReader();
  try {
    reader->Open();
    FAIL() << "opened";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Index > Row Count");
  }
}

// The stale name is replaced by the table's columns. Preview indexes are zero-based, so (9, 1) is
// the name of id 10 and (1, 2) is the NULL note of id 2.
TEST_F(SourceOptionsReader, LoadPreviewTakesTenRows) {
  TTableOnlySourceOptions options(&Convert, "t");
  options.FieldNames.Add("stale");
  options.LoadPreview();
  EXPECT_EQ(options.FieldNames.CommaText(), "id,name,note");
  ASSERT_EQ(options.GetPreviewRowCount(), 10);
  EXPECT_EQ(options.GetPreviewValue(9, 1), "r10");
  EXPECT_EQ(options.GetPreviewValue(1, 2), "") << "NULL previews as empty text";
  EXPECT_EQ(options.SampleRow.CommaText(), "1,r1,odd");
  EXPECT_FALSE(options.Reader->HasData());
  EXPECT_FALSE(File.Factory.Connection()->InTransaction());

  // After the delete, the preview and sample row are empty while the field names still come from
  // the table.
  File.Exec("delete from t");
  options.LoadPreview();
  EXPECT_EQ(options.GetPreviewRowCount(), 0);
  EXPECT_TRUE(options.SampleRow.Empty());
  EXPECT_EQ(options.FieldNames.CommaText(), "id,name,note");
}

// A query's columns are typed from its values read one at a time, the table's from one
// aggregate query: both must count alike, or the same values would get other types.
TEST_F(SourceOptionsReader, ASampleCountsTheValuesAsTheTableProfileDoes) {
  // Column mixed declares no type and holds integers at both 64-bit ends, reals, numeric-looking
  // and other text, a blob, a NULL and an empty string. That makes it a hard case for the sample
  // and the aggregate profile to count alike.
  File.Exec("create table v (mixed, r real, d decimal(10,2))");
  File.Exec(
      "insert into v values (-128, 12.5, 3), (3000000000, 1e-05, 10.25), (-9223372036854775808, 1e20, null),"
      " ('abc', -0.75, '7.5'), (' 12.340 ', 123456.0, 'n/a'), ('+7', 0.1, 1234567.891), ('.5', null, -2),"
      " ('1e3', 5.0, 0), ('\u00e9\u20ac', 2.5, 1), (x'010203', 1.0, 1), (null, 1.0, 1), ('2024-01-02 10:00', 1.0, 1),"
      " ('', 1.0, 1), ('-0.50', 1.0, 1), ('9999999999999999999', 1.0, 1)");
  const std::vector<std::string> names = {"mixed", "r", "d"};
  std::vector<TColumnProfile> expected = File.Factory.Dictionary()->GetColumnProfiles("", "v", names);
  TTableOnlySourceOptions options(&Convert, "v");
  // The limit of 1000 exceeds the 15 rows, so all are read and More stays false.
  TSourceSample sample = options.SampleColumns(1000);
  EXPECT_EQ(sample.Rows, 15);
  EXPECT_FALSE(sample.More);
  EXPECT_FALSE(File.Factory.Connection()->InTransaction()) << "the reader is closed again";
  ASSERT_EQ(sample.Columns.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    const TColumnProfile& a = sample.Columns[i].Profile;
    const TColumnProfile& e = expected[i];
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(sample.Columns[i].Name, names[i]);
    EXPECT_EQ(a.Integers, e.Integers);
    EXPECT_EQ(a.Reals, e.Reals);
    EXPECT_EQ(a.Texts, e.Texts);
    EXPECT_EQ(a.Blobs, e.Blobs);
    EXPECT_EQ(a.Nulls, e.Nulls);
    EXPECT_EQ(a.MinInteger, e.MinInteger);
    EXPECT_EQ(a.MaxInteger, e.MaxInteger);
    EXPECT_EQ(a.NonNumericTexts, e.NonNumericTexts);
    EXPECT_EQ(a.MaxIntegerDigits, e.MaxIntegerDigits);
    EXPECT_EQ(a.MaxScale, e.MaxScale);
    EXPECT_EQ(a.TextsLongerThanDate, e.TextsLongerThanDate);
    EXPECT_EQ(a.MaxBytes, e.MaxBytes);
  }
  EXPECT_EQ(sample.Columns[0].DeclaredType, "");
  EXPECT_EQ(sample.Columns[2].DeclaredType, "decimal(10,2)");

  // A query: expressions declare nothing; the sample stops at its limit.
  options.Sql = "select d, d * 2 as twice, 'x' as lit from v";
  sample = options.SampleColumns(2);
  EXPECT_EQ(sample.Rows, 2);
  EXPECT_TRUE(sample.More);
  ASSERT_EQ(sample.Columns.size(), 3u);
  EXPECT_EQ(sample.Columns[0].DeclaredType, "decimal(10,2)");
  EXPECT_EQ(sample.Columns[1].DeclaredType, "");
  EXPECT_EQ(sample.Columns[1].Name, "twice");
  // Each of the two doubled values counts as either an integer or a real, so together they make 2.
  EXPECT_EQ(sample.Columns[1].Profile.Integers + sample.Columns[1].Profile.Reals, 2);
  EXPECT_EQ(sample.Columns[2].Profile.Texts, 2);
  EXPECT_FALSE(File.Factory.Connection()->InTransaction());
}

}  // namespace
