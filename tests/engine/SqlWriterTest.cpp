/*
 * Tests a writer that turns rows into a script of SQL statements for a DB2 table through a
 * TDB2SqlCreator, covering byte order marks, append versus new files, nulls, date placeholders,
 * backups and failed writes. The fixture points the writer at one creator and one file in a
 * temporary folder. Each run sets the load type on the creator, then calls BeginWrite, then
 * BeginRow, SetValue and WriteRow for each row, then EndWrite. A writer that has failed keeps
 * failing every later row until EndWrite.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include "base/UExceptions.h"
#include "base/UTextFile.h"
#include "base/UUtf16.h"
#include "db2/UDB2SqlCreator.h"
#include "dialect/USqlCreator.h"
#include "engine/USqlWriter.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace {

// The writer keeps a pointer to Creator. Creator is declared before Writer, so it is destroyed
// after it.
class SqlWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    Creator.Schema = "S";
    Creator.Table = "T";
    Creator.SetFields({"ID", "NAME"});
    Creator.SetFieldTypes({"ID=integer", "NAME=varchar"});
    Creator.UpdateKey = "ID";
    Writer.SetSqlCreator(&Creator);
    Writer.SetFileName(File);
  }
  // The load type and the unicode flag are set before BeginWrite, since that call opens the file
  // and decides whether it is appended to.
  void Run(const std::string& loadType, bool unicode, const std::vector<std::pair<std::string, std::string>>& rows) {
    Creator.LoadType = loadType;
    Writer.SetUnicode(unicode);
    Writer.BeginWrite();
    for (const auto& [id, name] : rows) {
      Writer.BeginRow();
      Writer.SetValue(0, id);
      Writer.SetValue(1, name);
      Writer.WriteRow();
    }
    Writer.EndWrite();
  }
  static std::string Utf16(const std::string& utf8) { return Utf8ToUtf16Le(utf8); }

  TempDir Dir;
  // File is declared after Dir, so Dir.Path() already exists when File is built.
  std::string File = Dir.Path() + "/out.sql";
  TDB2SqlCreator Creator;
  TSqlWriter Writer;
};

// Every insert starts with quoted names, a CRLF and two spaces before its values.
const std::string Insert = "insert into \"S\".\"T\" (\"ID\",\"NAME\") \r\n  values (";

TEST_F(SqlWriter, ReplaceInUnicode) {
  // Replace writes a delete ahead of the inserts, and the quote in O'Brien is doubled. The unicode
  // file starts with FF FE, and the emoji takes a surrogate pair in UTF-16LE.
  Run("Replace", true, {{"1", "Ünï€😀"}, {"2", "O'Brien"}});
  EXPECT_EQ(ReadFileBytes(File), "\xFF\xFE" + Utf16("delete from \"S\".\"T\";\r\n" + Insert + "1,'Ünï€😀') ;\r\n" +
                                                    Insert + "2,'O''Brien') ;\r\n"));
  EXPECT_FALSE(Writer.GetAppend());
}

TEST_F(SqlWriter, AppendAddsAtTheEndWithoutAByteOrderMark) {
  // The old file already has its mark, so appending adds no second one.
  WriteFileBytes(File, "\xFF\xFE" + Utf16("old;\r\n"));
  Run("append", true, {{"3", "c"}});
  EXPECT_EQ(ReadFileBytes(File), "\xFF\xFE" + Utf16("old;\r\n" + Insert + "3,'c') ;\r\n"));

  // A file that does not exist yet gets its mark all the same.
  std::filesystem::remove(File);
  Run("Append", true, {{"4", "d"}});
  EXPECT_EQ(ReadFileBytes(File), "\xFF\xFE" + Utf16(Insert + "4,'d') ;\r\n"));

  // Other load types start the file anew.
  Run("replace", false, {{"5", "e"}});
  // Without unicode the statements are plain bytes with no mark, and the earlier unicode content
  // is gone.
  EXPECT_EQ(ReadFileBytes(File), Insert + "5,'e') ;\r\n");
}

TEST_F(SqlWriter, UpdateWritesNoDeleteAndOneUpdatePerRow) {
  // Update puts the non-key columns in set and the key in where, and the text NULL is written as
  // null.
  Run("Update", false, {{"1", "a"}, {"2", "NULL"}});
  EXPECT_EQ(ReadFileBytes(File),
            "update \"S\".\"T\" set \"NAME\"='a'\r\nwhere \"ID\"=1 ;\r\n"
            "update \"S\".\"T\" set \"NAME\"=null\r\nwhere \"ID\"=2 ;\r\n");
}

TEST_F(SqlWriter, NullValuesWriteNull) {
  Creator.LoadType = "Append";
  Writer.BeginWrite();
  TFieldValue id, name;
  id.Text = "7";
  name.Text = "not this";
  name.IsNull = true;
  // IsNull wins over Text. Below, an empty value for the integer column is written as null too.
  Writer.WriteData({id, name});
  Writer.BeginRow();
  Writer.SetValue(0, "");
  Writer.SetNull(1);
  Writer.WriteRow();
  Writer.EndWrite();
  EXPECT_EQ(ReadFileBytes(File), Insert + "7,null) ;\r\n" + Insert + "null,null) ;\r\n");
}

TEST_F(SqlWriter, DatePlaceholdersChangeOnlyTheDescription) {
  // The placeholders are filled at SetFileName. The clock may pass a second boundary during the
  // call, so either time is accepted.
  const std::string name = Dir.Path() + "/out_#YYYY#-#mm#-#Dd#_#hh##mi##ss#.sql";
  auto before = std::chrono::system_clock::now();
  Writer.SetFileName(name);
  auto after = std::chrono::system_clock::now();
  const std::string a = TFileWriter::ReplaceDatePlaceholders(name, before);
  const std::string b = TFileWriter::ReplaceDatePlaceholders(name, after);
  EXPECT_TRUE(Writer.GetDisplayName() == a || Writer.GetDisplayName() == b) << Writer.GetDisplayName();
  EXPECT_EQ(Writer.GetDescription(), "To File: " + Writer.GetDisplayName());
  EXPECT_EQ(Writer.GetFileName(), name);

  std::tm t{};
  // tm_mon 1 is February and tm_isdst -1 lets mktime decide, so 2024-02-09 07:05:03 gives
  // x_2024-02-09_070503.sql. #yy# is left as it stands.
  t.tm_year = 2024 - 1900, t.tm_mon = 1, t.tm_mday = 9, t.tm_hour = 7, t.tm_min = 5, t.tm_sec = 3, t.tm_isdst = -1;
  auto when = std::chrono::system_clock::from_time_t(std::mktime(&t));
  EXPECT_EQ(TFileWriter::ReplaceDatePlaceholders("x_#YYYY#-#mm#-#Dd#_#hh##mi##ss#.sql", when),
            "x_2024-02-09_070503.sql");
  EXPECT_EQ(TFileWriter::ReplaceDatePlaceholders("no placeholder #yy#", when), "no placeholder #yy#");

  // Only the description shows the filled-in name. The file is written under the name as given,
  // placeholders included.
  Run("Append", false, {{"1", "a"}});
  EXPECT_TRUE(std::filesystem::exists(name));
}

TEST_F(SqlWriter, BackupReplacesAnOlderBackup) {
  WriteFileBytes(File, "current");
  WriteFileBytes(File + ".bak", "older");
  Writer.BackupFile();
  EXPECT_EQ(ReadFileBytes(File + ".bak"), "current");
  EXPECT_EQ(ReadFileBytes(File), "");

  std::filesystem::remove(File);
  // With no current file, the earlier backup stays as it was.
  Writer.BackupFile();
  EXPECT_EQ(ReadFileBytes(File + ".bak"), "current");
  EXPECT_EQ(ReadFileBytes(File), "");
}

TEST_F(SqlWriter, AFileThatCannotBeOpenedFailsTheRunAndEveryRow) {
  // The folder does not exist, so BeginWrite throws. The later WriteRow throws too, while EndWrite
  // does not.
  Writer.SetFileName(Dir.Path() + "/no such folder/out.sql");
  Creator.LoadType = "Append";
  EXPECT_THROW(Writer.BeginWrite(), EInOutError);
  Writer.BeginRow();
  Writer.SetValue(0, "1");
  EXPECT_THROW(Writer.WriteRow(), EInOutError);
  Writer.EndWrite();
}

TEST_F(SqlWriter, AValueTheColumnCannotTakeFailsTheValue) {
  Creator.LoadType = "Append";
  Writer.BeginWrite();
  Writer.BeginRow();
  // Hex is no integer DB2 reads from text: "0x10" is not written as 16.
  for (const char* value : {"12abc", "0x10", "$FFFFFFFF", "1e3"}) {
    EXPECT_THROW(Writer.SetValue(0, value), EConvertError) << value;
  }
  Writer.EndWrite();
  // SetValue rejects each value before any statement is written, so the file stays empty.
  EXPECT_EQ(ReadFileBytes(File), "");
}

// A disk that fills ends the write: the file is cut back to its last whole statement,
// so a script never ends in a statement cut short, and the writer counts exactly the
// rows whose statements it holds. Script runs keep rows back in blocks, other runs write
// each row at once; /dev/full takes nothing at all.
TEST_F(SqlWriter, AFailedWriteLeavesWholeStatementsAndCountsThem) {
  // The script run allows two and a half flush blocks, so two blocks are written and the third
  // fails.
  struct Case {
    const char* name;
    bool scriptRun;
    std::string file;
    rlim_t limit;  // 0: none
  } cases[] = {
      {"row by row", false, File, 300000},
      {"script run", true, File, 2 * TSqlWriter::FlushBytes + TSqlWriter::FlushBytes / 2},
      {"/dev/full", false, "/dev/full", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(File.c_str());
    Creator.LoadType = "Append";
    Writer.SetFileName(c.file);
    Writer.SetScriptRun(c.scriptRun);
    std::string failure;
    int written = 0;
    {
      // The optional leaves /dev/full without a limit. The limit ends with this scope, before the
      // file is read back.
      std::optional<ScopedFileSizeLimit> full;
      if (c.limit) full.emplace(c.limit);
      Writer.BeginWrite();
      try {
        // 20,000 rows of over 200 bytes each are more than either limit takes.
        for (; written < 20000; ++written) {
          Writer.BeginRow();
          Writer.SetValue(0, std::to_string(written + 1));
          Writer.SetValue(1, std::string(200, 'n'));
          Writer.WriteRow();
        }
        Writer.EndWrite();
      } catch (const EInOutError& e) {
        failure = e.Message;
      }
      EXPECT_TRUE(Writer.Aborted());
      Writer.BeginRow();
      EXPECT_THROW(Writer.WriteRow(), EInOutError);
      EXPECT_NO_THROW(Writer.EndWrite());
    }
    EXPECT_EQ(failure.rfind("Cannot write file \"" + c.file + "\": ", 0), 0u) << failure;
    const int64_t rows = Writer.CommittedRows();
    EXPECT_NE(failure.find("It holds the statements of " + std::to_string(rows) +
                           " rows of this item, and ends with a whole statement."),
              std::string::npos)
        << failure;
    if (c.file == "/dev/full") {
      EXPECT_EQ(rows, 0);
      continue;
    }
    EXPECT_GT(rows, 0);
    EXPECT_LE(rows, written);  // the row being written when it failed is not among them
    const std::string text = ReadFileBytes(File);
    size_t statements = 0;
    // Starting the next search one past each match counts every insert once.
    for (size_t at = 0; (at = text.find("insert into", at)) != std::string::npos; ++at) ++statements;
    EXPECT_EQ(static_cast<int64_t>(statements), rows);
    EXPECT_EQ(text.substr(text.size() - 3), ";\r\n");
    // The last statement holds all 200 characters of its value and lies within the last 220 bytes,
    // so it was not cut short.
    EXPECT_NE(text.find(",'" + std::string(200, 'n') + "') ;\r\n", text.size() - 220), std::string::npos);
  }
}

}  // namespace
