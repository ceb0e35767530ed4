/*
 * Tests the session options model: source, destination, table-map and convert options saved to and
 * loaded from one section of an INI-style session file. Each object writes only its own keys, in a
 * fixed order and with CR LF line ends, while keys it does not own are kept. Section names are
 * matched in any case, and the first of two equal keys wins. A value that does not parse throws
 * ESessionValueError and leaves every field as it was. SameAs compares only persisted values; the
 * local subclasses stub the abstract reader, writer and file hooks so the base classes can be used
 * on their own.
 */
#include <gtest/gtest.h>

#include "base/UExceptions.h"
#include "base/UIniFile.h"
#include "base/UTextFile.h"
#include "engine/UDataReader.h"
#include "session/UConvertOptions.h"
#include "session/UMyIniFile.h"
#include "session/USessionValues.h"
#include "support/TempDir.h"

namespace {

// The generic source part; the reader is never touched here.
class TTestSourceOptions : public TSourceOptions {
 public:
  void CreateReader() override {}
  void ConfigReader() override {}
};

// Gives no writer, so only the base's LOB options, SameAs and persistence are tested through it.
class TTestDestOptions : public TDestOptions {
 public:
  TDataWriter* GetWriter() override { return nullptr; }
};

// File persistence is stubbed out, so the map test compares the in-memory name lists only.
class TTestTableMapOptions : public TTableMapOptions {
 public:
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
};

}  // namespace

// SplitString trims the whole text first, including tab and CR LF, but never the pieces
// themselves: "  a | b  " gives "a " and " b". Empty text gives one empty piece, a delimiter at
// either end gives an empty piece there, and the list's old contents are replaced.
TEST(SplitStringTest, TrimsTheWholeTextAndKeepsTheLastPiece) {
  struct Case {
    const char* text;
    char delimiter;
    TStringList expected;
  } cases[] = {
      {"", '|', {""}},
      {"   ", '|', {""}},
      {"a", '|', {"a"}},
      {"a|", '|', {"a", ""}},
      {"|a", '|', {"", "a"}},
      {"a||b", '|', {"a", "", "b"}},
      {"  a | b  ", '|', {"a ", " b"}},
      {"\t1|3|6\r\n", '|', {"1", "3", "6"}},
      {"x;y;;z", ';', {"x", "y", "", "z"}},
      {"x;y", '|', {"x;y"}},
  };
  for (const auto& c : cases) {
    TStringList list{"stale"};
    SplitString(c.text, c.delimiter, list);
    EXPECT_EQ(list, c.expected) << "[" << c.text << "]";
  }
}

// Columns are zero-based in memory and one-based in the file, so "0","2","5" is written as 1|3|6.
// Two objects saving to one section append their keys in call order. Loading with "load" and
// "LOAD" finds the "Load" section.
TEST(ConvertOptionsTest, SaveWritesTheKeysInOrderAndLoadsThemBack) {
  TempDir dir;
  std::string path = dir.Path() + "/t.uld";
  TTestSourceOptions source;
  source.RowsSelect.LoadRowsType = "Part";
  source.RowsSelect.LoadRows = 5;
  source.RowsSelect.SkipRows = 2;
  source.Columns = {"0", "2", "5"};
  TConvertOptions convert;
  convert.ErrorsToAllow = 7;
  convert.LogFile = dir.Path() + "/run log.txt";
  source.SaveToFile(path, "Load");
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(ReadFileBytes(path),
            "[Load]\r\nLoadRowsType=Part\r\nLoadRows=5\r\nSkipRows=2\r\nColumns=1|3|6\r\n"
            "ErrorsToAllow=7\r\nLogFile=" +
                dir.Path() + "/run log.txt\r\n");

  TTestSourceOptions source2;
  TConvertOptions convert2;
  source2.LoadFromFile(path, "load");
  convert2.LoadFromFile(path, "LOAD");
  EXPECT_EQ(source2.RowsSelect.LoadRowsType, "Part");
  EXPECT_EQ(source2.RowsSelect.LoadRows, 5);
  EXPECT_EQ(source2.RowsSelect.SkipRows, 2);
  EXPECT_EQ(source2.Columns, (TStringList{"0", "2", "5"}));
  EXPECT_TRUE(source2.SameAs(source));
  EXPECT_EQ(convert2.ErrorsToAllow, 7);
  EXPECT_EQ(convert2.LogFile, convert.LogFile);
  EXPECT_TRUE(convert2.SameAs(convert));

  // All columns: an empty key.
  source.Columns.Clear();
  source.SaveToFile(path, "Load");
  EXPECT_EQ(TIniFile(path).ReadString("Load", "Columns", "<missing>"), "");
}

// A missing file, a missing key or an empty value all give the load defaults: no row type, zero
// counts, an empty log file and an ErrorsToAllow of 50. That differs from the constructor's 0, and
// the Columns kept before the load stay.
TEST(ConvertOptionsTest, MissingFileOrKeysGiveTheDefaults) {
  TempDir dir;
  TConvertOptions fresh;
  EXPECT_EQ(fresh.ErrorsToAllow, 0);
  EXPECT_EQ(fresh.LogFile, "");

  for (std::string content :
       {std::string(), std::string("[Load]\r\nOther=1\r\n"),
        std::string("[Load]\r\nLoadRowsType=\r\nLoadRows=\r\nSkipRows= \r\nErrorsToAllow=\r\n")}) {
    std::string path = dir.Path() + "/d.uld";
    // The file is removed first so the empty-content case tests a file that does not exist at all.
    std::filesystem::remove(path);
    if (!content.empty()) WriteFileBytes(path, content);
    TTestSourceOptions source;
    source.RowsSelect.LoadRowsType = "Part";
    source.RowsSelect.LoadRows = 3;
    source.Columns = {"4"};
    TConvertOptions convert;
    convert.LogFile = "x";
    source.LoadFromFile(path, "Load");
    convert.LoadFromFile(path, "Load");
    EXPECT_EQ(source.RowsSelect.LoadRowsType, "") << content;
    EXPECT_EQ(source.RowsSelect.LoadRows, 0) << content;
    EXPECT_EQ(source.RowsSelect.SkipRows, 0) << content;
    EXPECT_EQ(source.Columns, TStringList{"4"}) << content;  // an empty key leaves them
    EXPECT_EQ(convert.ErrorsToAllow, 50) << content;
    EXPECT_EQ(convert.LogFile, "") << content;
  }
}

// Counts are read as decimal or as hex with either a 0x or a $ prefix, with blanks around the
// value allowed: " $0A " reads as 10.
TEST(ConvertOptionsTest, NumbersReadAsDecimalOrHexIn64Bits) {
  TempDir dir;
  std::string path = dir.Path() + "/h.uld";
  WriteFileBytes(path, "[Load]\nLoadRows=0x10\nSkipRows= $0A \nErrorsToAllow=$7\n");
  TTestSourceOptions source;
  TConvertOptions convert;
  source.LoadFromFile(path, "Load");
  convert.LoadFromFile(path, "Load");
  EXPECT_EQ(source.RowsSelect.LoadRows, 16);
  EXPECT_EQ(source.RowsSelect.SkipRows, 10);
  EXPECT_EQ(convert.ErrorsToAllow, 7);

  // Counts past 32 bits are counts, not negative numbers or the default.
  WriteFileBytes(path, "[Load]\nLoadRows=4294967296\nSkipRows=9223372036854775807\nErrorsToAllow=3000000000\n");
  source.LoadFromFile(path, "Load");
  convert.LoadFromFile(path, "Load");
  // 4294967296 would wrap to 0 in 32 bits, so reading it back whole shows the count is held in 64
  // bits; SkipRows reaches INT64_MAX.
  EXPECT_EQ(source.RowsSelect.LoadRows, 4294967296);
  EXPECT_EQ(source.RowsSelect.SkipRows, INT64_MAX);
  EXPECT_EQ(convert.ErrorsToAllow, 3000000000);
  source.SaveToFile(path, "Load");
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(TIniFile(path).ReadString("Load", "SkipRows", ""), "9223372036854775807");
  EXPECT_EQ(TIniFile(path).ReadString("Load", "ErrorsToAllow", ""), "3000000000");
}

// The bad value comes first in the section and valid keys follow it, so the load must still fail.
// Every field set before the load, including those the bad key does not name, must keep its value.
TEST(ConvertOptionsTest, ValuesThatDoNotParseAreRefusedAndChangeNothing) {
  TempDir dir;
  std::string path = dir.Path() + "/r.uld";
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"LoadRowsType=Prat",
       "Invalid value \"Prat\" for \"LoadRowsType\" in session file \"<f>\": expected All or Part."},
      {"LoadRows=-1",
       "Invalid value \"-1\" for \"LoadRows\" in session file \"<f>\": expected a whole number of 0 or more."},
      {"LoadRows=ten", "Invalid value \"ten\" for \"LoadRows\""},
      {"LoadRows=1.5", "Invalid value \"1.5\" for \"LoadRows\""},
      {"SkipRows=9223372036854775808", "Invalid value \"9223372036854775808\" for \"SkipRows\""},
      {"SkipRows=$FFFFFFFFFFFFFFFF", "Invalid value \"$FFFFFFFFFFFFFFFF\" for \"SkipRows\""},
      {"Columns=1|0",
       "Invalid value \"1|0\" for \"Columns\" in session file \"<f>\": expected source column numbers "
       "from 1 up, joined by \"|\"."},
      {"Columns=2|x", "Invalid value \"2|x\" for \"Columns\""},
      {"ErrorsToAllow=abc",
       "Invalid value \"abc\" for \"ErrorsToAllow\" in session file \"<f>\": expected a whole "
       "number of 0 or more."},
      {"ErrorsToAllow=-5", "Invalid value \"-5\" for \"ErrorsToAllow\""},
      {"Verify=yes", "Invalid value \"yes\" for \"Verify\" in session file \"<f>\": expected 1 or 0."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The first key of a name counts: the valid ones after it only fill the rest.
    WriteFileBytes(path, std::string("[Load]\r\n") + c.line + "\r\nLoadRowsType=Part\r\nLoadRows=3\r\n");
    TTestSourceOptions source;
    source.RowsSelect.LoadRowsType = "Part";
    source.RowsSelect.LoadRows = 3;
    source.Columns = {"4"};
    TConvertOptions convert;
    convert.ErrorsToAllow = 9;
    try {
      // ErrorsToAllow and Verify belong to the convert options; every other key is loaded by the
      // source options.
      if (StartsText("ErrorsToAllow", c.line) || StartsText("Verify", c.line))
        convert.LoadFromFile(path, "Load");
      else
        source.LoadFromFile(path, "Load");
      ADD_FAILURE() << "accepted";
    } catch (const ESessionValueError& e) {
      // Only the start of the message is compared, as long as the expectation after "<f>" is
      // replaced by the path, so short expectations check just the value and key.
      EXPECT_EQ(e.Message.substr(0, ReplaceAll(c.message, "<f>", path).size()), ReplaceAll(c.message, "<f>", path));
    }
    EXPECT_EQ(source.RowsSelect.LoadRowsType, "Part");
    EXPECT_EQ(source.RowsSelect.LoadRows, 3);
    EXPECT_EQ(source.Columns, TStringList{"4"});
    EXPECT_EQ(convert.ErrorsToAllow, 9);
  }
}

// Verify is written only while it is on, so the files of sessions without it keep
// their bytes; turning it off takes the key out again.
TEST(ConvertOptionsTest, VerifyIsWrittenOnlyWhenOn) {
  TempDir dir;
  std::string path = dir.Path() + "/v.ula";
  const std::string plain = "[Load]\r\nErrorsToAllow=7\r\nLogFile=\r\n";
  TConvertOptions convert;
  convert.ErrorsToAllow = 7;
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(ReadFileBytes(path), plain);

  convert.Verify = true;
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(ReadFileBytes(path), plain + "Verify=1\r\n");
  TConvertOptions loaded;
  loaded.LoadFromFile(path, "Load");
  EXPECT_TRUE(loaded.Verify);
  EXPECT_TRUE(loaded.SameAs(convert));
  loaded.Verify = false;
  EXPECT_FALSE(loaded.SameAs(convert));

  convert.Verify = false;
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(ReadFileBytes(path), plain);
  for (const char* text : {"0", "", "false"}) {
    WriteFileBytes(path, plain + "Verify=" + text + "\r\n");
    TConvertOptions off;
    off.Verify = true;
    off.LoadFromFile(path, "Load");
    EXPECT_FALSE(off.Verify) << text;
  }
}

// RejectFile likewise: only a session that keeps its rejected rows has the key. The
// run's own switches (a dry run, a script) never reach the file.
TEST(ConvertOptionsTest, RejectFileIsWrittenOnlyWhenSetAndRunSwitchesNever) {
  TempDir dir;
  std::string path = dir.Path() + "/r.uld";
  const std::string plain = "[Load]\r\nErrorsToAllow=7\r\nLogFile=\r\n";
  TConvertOptions convert;
  convert.ErrorsToAllow = 7;
  convert.CheckOnly = true;
  convert.SqlFile = "/tmp/script.sql";
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(ReadFileBytes(path), plain);

  convert.RejectFile = "/data/my rejects.sqlite";
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(ReadFileBytes(path), plain + "RejectFile=/data/my rejects.sqlite\r\n");
  TConvertOptions loaded;
  loaded.LoadFromFile(path, "Load");
  EXPECT_EQ(loaded.RejectFile, "/data/my rejects.sqlite");
  EXPECT_FALSE(loaded.CheckOnly);
  EXPECT_TRUE(loaded.SqlFile.empty());
  loaded.RejectFile.clear();
  EXPECT_FALSE(loaded.SameAs(convert));

  convert.RejectFile.clear();
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(ReadFileBytes(path), plain);
}

// Empty pieces, a trailing delimiter, letters, zero and negatives all throw without touching
// Columns. " 2 |1" is accepted: the blanks around each piece are dropped and the numbers become
// zero-based 1 and 0.
TEST(ConvertOptionsTest, MalformedColumnsRaiseAndLeaveColumnsAsTheyWere) {
  TempDir dir;
  std::string path = dir.Path() + "/c.uld";
  for (const char* value : {"1||3", "1|x", "1|", "a", "0", "-2"}) {
    TIniFile(path).WriteString("Load", "Columns", value);
    TTestSourceOptions source;
    source.Columns = {"7"};
    EXPECT_THROW(source.LoadFromFile(path, "Load"), ESessionValueError) << value;
    EXPECT_EQ(source.Columns, TStringList{"7"}) << value;
  }
  TIniFile(path).WriteString("Load", "Columns", " 2 |1");
  TTestSourceOptions source;
  source.LoadFromFile(path, "Load");
  EXPECT_EQ(source.Columns, (TStringList{"1", "0"}));
}

// Only "Part" limits the rows, in any letter case; a longer word that starts with it does not.
TEST(ConvertOptionsTest, OnlyPartInAnyCaseLimitsRows) {
  struct Case {
    const char* type;
    bool limits;
  } cases[] = {{"Part", true}, {"PART", true}, {"part", true}, {"All", false}, {"", false}, {"Partial", false}};
  for (const auto& c : cases) {
    TConvertRowsSelectOptions rows;
    rows.LoadRowsType = c.type;
    EXPECT_EQ(rows.IsPartRows(), c.limits) << c.type;
  }
}

// A value past the session reader's 307,200 characters is refused, not cut to them: a cut
// query or file name would still read as a valid one.
TEST(ConvertOptionsTest, SessionRefusesValuesLongerThan307200Characters) {
  TempDir dir;
  std::string path = dir.Path() + "/l.uld";
  std::string e = "\xC3\xAB";  // one character of two bytes
  // Repeats a string n times, to build values of a known character count from multi-byte
  // characters.
  auto times = [](const std::string& s, size_t n) {
    std::string r;
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
  };
  struct Case {
    std::string value;
    bool refused;
  } cases[] = {{std::string(5000, 'L'), false},  {std::string(307200, 'L'), false}, {times(e, 307200), false},
               {std::string(307201, 'L'), true}, {times(e, 307201), true},          {std::string(400000, 'L'), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.size());
    TIniFile(path).WriteString("Load", "LogFile", c.value);
    TConvertOptions loaded;
    if (!c.refused) {
      loaded.LoadFromFile(path, "Load");
      EXPECT_EQ(loaded.LogFile, c.value);
      continue;
    }
    EXPECT_THROW(loaded.LoadFromFile(path, "Load"), EIniValueTooLong);
    EXPECT_EQ(loaded.LogFile, "");
    EXPECT_EQ(TIniFile(path).ReadString("Load", "LogFile", ""), c.value);  // the plain class reads whole
  }
}

// Saving rewrites the keys it owns in place, matching "errorstoallow" in any case and writing it
// back as "ErrorsToAllow". It keeps UpdateKey, DestTable and the other section, and adds the
// missing LogFile at the end of its section, ahead of the blank line.
TEST(ConvertOptionsTest, SaveKeepsKeysItDoesNotWrite) {
  TempDir dir;
  std::string path = dir.Path() + "/k.uld";
  WriteFileBytes(path, "[Load]\r\nerrorstoallow=1\r\nUpdateKey=ID\r\nDestTable=ORDERS\r\n\r\n[Other]\r\nX=1\r\n");
  TConvertOptions convert;
  convert.ErrorsToAllow = 9;
  convert.SaveToFile(path, "Load");
  EXPECT_EQ(ReadFileBytes(path),
            "[Load]\r\nErrorsToAllow=9\r\nUpdateKey=ID\r\nDestTable=ORDERS\r\nLogFile=\r\n\r\n[Other]\r\nX=1\r\n");
}

// Every case is checked both ways round. LoadRowsType is compared with case, so "PART" differs
// from "Part" even though IsPartRows treats them alike, and Columns differ by order as well as by
// count.
TEST(ConvertOptionsTest, SameAsComparesThePersistedValues) {
  auto base = [] {
    auto s = std::make_unique<TTestSourceOptions>();
    s->RowsSelect.LoadRowsType = "Part";
    s->RowsSelect.LoadRows = 10;
    s->RowsSelect.SkipRows = 1;
    s->Columns = {"0", "1"};
    return s;
  };
  struct Case {
    const char* name;
    void (*change)(TTestSourceOptions&);
  } cases[] = {
      {"LoadRows", [](TTestSourceOptions& s) { s.RowsSelect.LoadRows = 11; }},
      {"SkipRows", [](TTestSourceOptions& s) { s.RowsSelect.SkipRows = 0; }},
      {"LoadRowsType case", [](TTestSourceOptions& s) { s.RowsSelect.LoadRowsType = "PART"; }},
      {"Columns order",
       [](TTestSourceOptions& s) {
         s.Columns = {"1", "0"};
       }},
      {"Columns count", [](TTestSourceOptions& s) { s.Columns.Delete(1); }},
  };
  auto reference = base();
  for (const auto& c : cases) {
    auto other = base();
    EXPECT_TRUE(other->SameAs(*reference)) << c.name;
    c.change(*other);
    EXPECT_FALSE(other->SameAs(*reference)) << c.name;
    EXPECT_FALSE(reference->SameAs(*other)) << c.name;
  }
  // Caches and the proposed name are not persisted.
  auto other = base();
  other->FieldNames = {"A", "B"};
  other->ItemName = "Data";
  EXPECT_TRUE(other->SameAs(*reference));

  TConvertOptions a, b;
  EXPECT_TRUE(a.SameAs(b));
  b.LogFile = "x";
  EXPECT_FALSE(a.SameAs(b));
  b.LogFile = "";
  b.ErrorsToAllow = 1;
  EXPECT_FALSE(a.SameAs(b));
  // Options of another class never compare equal, even with matching values.
  EXPECT_FALSE(a.SameAs(*reference));  // another class

  TConvertRowsSelectOptions rows, copy;
  // Assign fills its argument from the object it is called on: copy then equals the reference,
  // while the untouched rows object does not.
  reference->RowsSelect.Assign(copy);
  EXPECT_TRUE(copy.SameAs(reference->RowsSelect));
  EXPECT_FALSE(rows.SameAs(copy));
}

// ClearFields empties the field names, the sample row and the preview rows in one call. An index
// past the cached values throws std::out_of_range rather than giving an empty text.
TEST(ConvertOptionsTest, PreviewCachesClearTogether) {
  TTestSourceOptions source;
  source.FieldNames = {"ID", "NAME"};
  source.SampleRow = {"1", "x"};
  source.PreviewRows.push_back(std::make_unique<TStringList>(TStringList{"1", "x"}));
  source.PreviewRows.push_back(std::make_unique<TStringList>(TStringList{"2", "y"}));
  EXPECT_EQ(source.GetPreviewRowCount(), 2);
  EXPECT_EQ(source.GetPreviewValue(1, 1), "y");
  EXPECT_THROW(source.GetPreviewValue(2, 0), std::out_of_range);
  source.ClearFields();
  EXPECT_TRUE(source.FieldNames.Empty());
  EXPECT_TRUE(source.SampleRow.Empty());
  EXPECT_EQ(source.GetPreviewRowCount(), 0);
}

// DoChange without a listener does nothing; with one it calls it once per DoChange and passes the
// options object itself as the sender.
TEST(ConvertOptionsTest, OnChangeReachesTheListenerWithItsSender) {
  TConvertOptions options;
  options.DoChange();  // unset: nothing happens
  TDataConvertModel* seen = nullptr;
  int calls = 0;
  options.OnChange = [&](TDataConvertModel* sender) {
    seen = sender;
    ++calls;
  };
  options.DoChange();
  EXPECT_EQ(seen, &options);
  EXPECT_EQ(calls, 1);
}

// By default the destination owns LOB options with ExportClob on and ExportBlob off. SetLobOptions
// frees its own options and only borrows the ones it is given, so the given object must outlive
// the destination. SameAs compares the LOB settings by value, not by pointer, and saving creates
// no file.
TEST(DestOptionsTest, LobOptionsAreOwnedUntilReplaced) {
  TTestDestOptions dest;
  ASSERT_NE(dest.LobOptions(), nullptr);
  EXPECT_TRUE(dest.OwnsLobOptions());
  EXPECT_TRUE(dest.LobOptions()->ExportClob);
  EXPECT_FALSE(dest.LobOptions()->ExportBlob);

  TTestDestOptions other;
  EXPECT_TRUE(dest.SameAs(other));
  other.LobOptions()->ExportBlob = true;
  EXPECT_FALSE(dest.SameAs(other));

  TLobConvertOptions outside;
  outside.ExportBlob = true;
  dest.SetLobOptions(&outside);  // frees its own, borrows this one
  EXPECT_FALSE(dest.OwnsLobOptions());
  EXPECT_EQ(dest.LobOptions(), &outside);
  EXPECT_TRUE(dest.SameAs(other));

  // The generic destination persists nothing.
  TempDir dir;
  std::string path = dir.Path() + "/d.uld";
  dest.SaveToFile(path, "Load");
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Source and destination names pair by index, and every item counts as selected here. SameAs
// compares item by item with case and fails on differing counts.
TEST(TableMapOptionsTest, PairsByPositionAndSameAsItemByItem) {
  TTestTableMapOptions map;
  map.SourceNames = {"A", "B"};
  map.DestNames = {"X", "Y"};
  EXPECT_EQ(map.GetCount(), 2);
  EXPECT_EQ(map.GetSelectedCount(), 2);
  EXPECT_FALSE(map.IsExcluded(1));
  EXPECT_EQ(map.GetSourceName(1), "B");
  EXPECT_EQ(map.GetDestName(0), "X");
  EXPECT_EQ(map.SourceNames.CommaText(), "A,B");

  TTestTableMapOptions other;
  other.SourceNames = {"A", "B"};
  other.DestNames = {"X", "Y"};
  EXPECT_TRUE(map.SameAs(other));
  other.DestNames[1] = "y";
  EXPECT_FALSE(map.SameAs(other));
  other.DestNames = {"X", "Y", "Z"};
  EXPECT_FALSE(map.SameAs(other));
}
