// The reject file keeps a rejected row's values as they were read: the storage class of
// each value, the bytes of a blob, NULL; every run gets a table of its own, and a run
// without rejected rows leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dac/UDataAccess.h"
#include "engine/URejectFile.h"
#include "support/DbRows.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace {

TFieldValue Value(TValueKind kind, const std::string& text, TFieldType type, const std::string& bytes = "") {
  TFieldValue v;
  v.Kind = kind;
  v.IsNull = kind == TValueKind::Null;
  v.Text = text;
  v.Bytes = bytes;
  v.SourceType = type;
  return v;
}

TEST(RejectFile, ValuesKeepTheirKindsAndEveryRunItsOwnTable) {
  TempDir dir;
  const std::string file = dir.Path() + "/rejects.sqlite";
  const std::vector<std::string> names = {"id", "name", "picture", "ratio", "loose"};
  const std::vector<TFieldType> types = {TFieldType::ftInteger, TFieldType::ftString, TFieldType::ftBlob,
                                         TFieldType::ftFloat, TFieldType::ftUnknown};
  const TRowValues row = {
      Value(TValueKind::Integer, "9007199254740993", TFieldType::ftInteger),
      Value(TValueKind::Text, "007", TFieldType::ftString),
      Value(TValueKind::Bytes, "00ff", TFieldType::ftBlob, std::string("\x00\xff\x00", 3)),
      Value(TValueKind::Float, "0.1", TFieldType::ftFloat),
      // A column without a type keeps whatever each value was: here an integer.
      Value(TValueKind::Integer, "42", TFieldType::ftUnknown),
  };
  const TRowValues nulls = {Value(TValueKind::Null, "", TFieldType::ftInteger),
                            Value(TValueKind::Null, "", TFieldType::ftString)};

  {
    TRejectFile nothing(file);
    nothing.CheckWritable();
    nothing.BeginItem("items", names, types);
    nothing.EndItem();
  }
  EXPECT_FALSE(std::filesystem::exists(file)) << "a run without rejected rows made the file";

  for (int run = 1; run <= 2; ++run) {
    TRejectFile rejects(file);
    rejects.CheckWritable();
    rejects.BeginItem("items", names, types);
    rejects.AddRow(row, 7, "Write Data Error, at:  Row 7");
    // A row that failed while it was read holds fewer values: the rest are NULL.
    rejects.AddRow(nulls, 9, "Read Data Error, at:  Row 9");
    rejects.EndItem();
    EXPECT_EQ(rejects.TableName(), "items_rejected_" + std::to_string(run));
    EXPECT_EQ(rejects.ItemRows(), 2);
  }

  TUniConnection c;
  c.ProviderName = "Sqlite";
  c.Database = file;
  c.Connect();
  for (const char* table : {"items_rejected_1", "items_rejected_2"}) {
    SCOPED_TRACE(table);
    EXPECT_EQ(QueryRows(c, std::string("select typeof(id), id, typeof(name), name, typeof(picture), hex(picture),"
                                       " typeof(ratio), ratio = 0.1, typeof(loose), loose, ferrovan_row,"
                                       " ferrovan_error from ") +
                               table + " order by ferrovan_row"),
              (std::vector<std::string>{
                  "integer|9007199254740993|text|007|blob|00FF00|real|1|integer|42|7|Write Data Error, at:  Row 7",
                  "null|<null>|null|<null>|null||null|<null>|null|<null>|9|Read Data Error, at:  Row 9"}));
  }
}

// A file that can take no more (a full disk) fails the row being added and every later
// one of the item; what it says it holds is what a reader finds in it.
TEST(RejectFile, AFileThatFillsUpHoldsWhatItSaysAndTakesNoMoreRowsOfTheItem) {
  TempDir dir;
  const std::string file = dir.Path() + "/rejects.sqlite";
  const std::vector<std::string> names = {"id", "note"};
  const std::vector<TFieldType> types = {TFieldType::ftInteger, TFieldType::ftString};
  auto row = [](int id) {
    return TRowValues{Value(TValueKind::Integer, std::to_string(id), TFieldType::ftInteger),
                      Value(TValueKind::Text, std::string(1000, 'n'), TFieldType::ftString)};
  };
  TRejectFile rejects(file);
  rejects.CheckWritable();
  rejects.BeginItem("items", names, types);
  int added = 0;
  std::string failure;
  {
    // Room for one commit of 1,000 rows of about 1 KB, not for the second.
    ScopedFileSizeLimit full(1500000);
    for (int id = 1; id <= 5000 && failure.empty(); ++id) {
      try {
        rejects.AddRow(row(id), id, "Write Data Error");
        ++added;
      } catch (const EInOutError& e) {
        failure = e.Message;
      }
    }
    ASSERT_FALSE(failure.empty()) << "the file took " << added << " rows";
    EXPECT_THROW(rejects.AddRow(row(9999), 9999, "Write Data Error"), EInOutError);
    EXPECT_TRUE(rejects.EndItem());
  }
  const int64_t kept = rejects.ItemRows();
  EXPECT_GT(kept, 0);
  EXPECT_LT(kept, added);
  EXPECT_EQ(failure.rfind("The reject file \"" + file + "\" cannot be written: ", 0), 0u) << failure;
  EXPECT_NE(failure.find("; it holds " + std::to_string(kept) +
                         " rejected rows of this item, in the table "
                         "\"items_rejected_1\"."),
            std::string::npos)
      << failure;

  // The next item, on a disk with room again, is kept.
  rejects.BeginItem("more", names, types);
  rejects.AddRow(row(1), 1, "Write Data Error");
  EXPECT_TRUE(rejects.EndItem());
  EXPECT_EQ(rejects.ItemRows(), 1);

  TUniConnection c;
  c.ProviderName = "Sqlite";
  c.Database = file;
  c.Connect();
  EXPECT_EQ(QueryRows(c, "select count(*), min(id), max(id) from items_rejected_1"),
            std::vector<std::string>{std::to_string(kept) + "|1|" + std::to_string(kept)});
  EXPECT_EQ(QueryRows(c, "select count(*) from more_rejected_1"), std::vector<std::string>{"1"});
}

}  // namespace
