/*
 * Exercises TIniFile, an INI reader and writer, on files written byte for byte in three shapes and
 * then compares the bytes it writes back. The reading tests pin the lookup rules: names match
 * without regard to case, values are trimmed and lose a matching pair of outer quotes, and the
 * first duplicate key and the first section of a name win. The writing tests check edits made in
 * place that keep comments, line breaks, a byte order mark and UTF-16. They also check that names
 * or values that would break the line structure are refused, and that a failed or symlinked
 * replacement leaves the old file, its permissions and its links as they were. Each test keeps its
 * files in a TempDir, and WriteFileBytes and ReadFileBytes give byte-exact input and output.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "base/UIniFile.h"
#include "base/UStrings.h"
#include "base/UTextFile.h"
#include "base/UUtf16.h"
#include "support/TempDir.h"

namespace {

// Every line gets the break appended, the last one too, so {"a", "b"} with "\r\n" gives
// "a\r\nb\r\n". Expected texts then match files that end in a line break, as the writer's output
// does.
std::string Lines(std::initializer_list<const char*> lines, const std::string& lineBreak) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + lineBreak;
  return text;
}

// Sorted so the comparison with an expected vector does not depend on the directory iteration
// order. Tests use it to prove that no temporary or extra file is left beside the INI file.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// One on-disk shape of the same content. The bom bytes go before the whole text, and they are
// empty for the plain shapes.
struct FileForm {
  const char* name;
  std::string lineBreak;
  std::string bom;
};

// Tests that loop over these write the same lines in each shape and expect the same results, so a
// behaviour tied to one shape fails with form.name in its message.
const FileForm kForms[] = {
    {"crlf", "\r\n", ""},
    {"lf", "\n", ""},
    {"utf8-bom", "\r\n", "\xEF\xBB\xBF"},
};

}  // namespace

// Each shape gets its own file and its own reader. The lines cover comments, padding, quoting, '='
// inside values, empty values, duplicates, a line without '=' and a second section with the same
// name.
TEST(IniFileTest, ReadsByTheProfileConventions) {
  TempDir dir;
  for (const auto& form : kForms) {
    std::string path = dir.Path() + "/" + form.name + ".ini";
    WriteFileBytes(
        path,
        form.bom + Lines({"; a comment=not a key", "[Load]", "SourceTable=Orders", "  Spaced Key  =   padded value  \t",
                          "Double=\"quoted  \"", "Single=' single '", "Unpaired=\"open", "Mixed=\"a'",
                          "Inner=a \"b\" c", "Equals=a=b=c", "Empty=", "Dup=first", "DUP=second", "no equals sign here",
                          "", "[ Other ]", "Dup=other section", "[load]", "Late=in a second section of the same name"},
                         form.lineBreak));
    // Constructed after the file is written, so the reader sees the finished content.
    TIniFile ini(path);
    // An expected "<default>" means the key must not be found, because a real value never equals
    // that text. For example "Unpaired=\"open" keeps its quote because only a matching pair at
    // both ends is removed, and "Equals=a=b=c" splits at the first '='.
    struct Case {
      const char* section;
      const char* key;
      std::string expected;
    } cases[] = {
        {"Load", "SourceTable", "Orders"},
        {"LOAD", "sourcetable", "Orders"},  // names without regard to case
        {"Load", "spaced key", "padded value"},
        {"Load", "Double", "quoted  "},
        {"Load", "Single", " single "},
        {"Load", "Unpaired", "\"open"},
        {"Load", "Mixed", "\"a'"},
        {"Load", "Inner", "a \"b\" c"},
        {"Load", "Equals", "a=b=c"},
        {"Load", "Empty", ""},
        {"Load", "dup", "first"},  // the first of duplicate keys wins
        {"other", "Dup", "other section"},
        {"Load", "Late", "<default>"},  // only the first section of a name is read
        {"Load", "Missing", "<default>"},
        {"Nowhere", "SourceTable", "<default>"},
        {"Load", "no equals sign here", "<default>"},
        {"", "; a comment", "<default>"},
    };
    // The form name, section and key in the message tell which shape and which lookup failed.
    for (const auto& c : cases)
      EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.expected)
          << form.name << ": [" << c.section << "] " << c.key;
    // The header is written "[ Other ]". Finding it as "OTHER" shows that section names are
    // trimmed inside the brackets and compared without case.
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    EXPECT_TRUE(ini.ValueExists("load", "EMPTY"));
    // Late exists only under the second "[load]" header, which the reader passes over, so the key
    // counts as absent.
    EXPECT_FALSE(ini.ValueExists("load", "Late"));
    TStringList names;
    ini.ReadSections(names);
    // The second "[load]" header adds no entry, and "Other" comes back trimmed.
    EXPECT_EQ(names, (TStringList{"Load", "Other"})) << form.name;
    ini.ReadSection("Load", names);
    // The ten keys are SourceTable, Spaced Key, Double, Single, Unpaired, Mixed, Inner, Equals,
    // Empty and Dup; the line without '=' is not counted.
    EXPECT_EQ(names.Count(), 10) << form.name;  // Dup once
    // The list from ReadSection is reused here. The one-entry expectation shows that
    // ReadSectionValues replaces the contents rather than appending.
    ini.ReadSectionValues("Other", names);
    EXPECT_EQ(names, (TStringList{"Dup=other section"})) << form.name;
  }
}

// Every line but blanks and comments, repeated names included, each with the section it
// stands in: what a caller tells a user the reader passes over.
TEST(IniFileTest, ReadLinesGivesEveryLineWithItsSection) {
  // Line numbers count every physical line from 1, blanks and comments included, even though those
  // lines are not returned.
  TempDir dir;
  for (const auto& form : kForms) {
    std::string path = dir.Path() + "/" + form.name + ".ini";
    WriteFileBytes(path, form.bom + Lines({"Before=1", "; comment", "[Load]", "A=1", "", "a=2", "stray words",
                                           "  [ Other ]  ", "B=3", "[load]", "C=4", "[unclosed", "=no name"},
                                          form.lineBreak));
    using K = TIniLine::TKind;
    // Traced: "Before=1" comes before any header, so its section is "". "[unclosed" and "=no name"
    // (a key with no name) are Other lines. The repeated "[load]" keeps its own spelling, so C is
    // reported under "load".
    struct Expected {
      K kind;
      int number;
      const char* section;
      const char* key;
    } expected[] = {
        {K::Key, 1, "", "Before"},  {K::Section, 3, "Load", ""},  {K::Key, 4, "Load", "A"},
        {K::Key, 6, "Load", "a"},   {K::Other, 7, "Load", ""},    {K::Section, 8, "Other", ""},
        {K::Key, 9, "Other", "B"},  {K::Section, 10, "load", ""}, {K::Key, 11, "load", "C"},
        {K::Other, 12, "load", ""}, {K::Other, 13, "load", ""},
    };
    // Unlike ReadString, ReadLines also reports the keys under the repeated section and the lines
    // it cannot read.
    std::vector<TIniLine> lines = TIniFile(path).ReadLines();
    // ASSERT rather than EXPECT, so the loop below never indexes past the end of either array.
    ASSERT_EQ(lines.size(), std::size(expected)) << form.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      // The trace names the file line, which is what a caller would show a user.
      SCOPED_TRACE(std::string(form.name) + " line " + std::to_string(expected[i].number));
      EXPECT_EQ(lines[i].Kind, expected[i].kind);
      EXPECT_EQ(lines[i].Number, expected[i].number);
      EXPECT_EQ(lines[i].Section, expected[i].section);
      EXPECT_EQ(lines[i].Key, expected[i].key);
    }
  }
  // A file that does not exist gives an empty list rather than an exception.
  EXPECT_TRUE(TIniFile(dir.Path() + "/missing.ini").ReadLines().empty());
}

namespace {

// A reader with a limit, as a caller of the protected constructor sets one.
class TLimitedIniFile : public TIniFile {
 public:
  // Exposes the protected (fileName, limit) constructor so the test can build a reader with a
  // value limit.
  TLimitedIniFile(const std::string& fileName, size_t limit) : TIniFile(fileName, limit) {}
};

}  // namespace

// A value longer than the limit is refused, never cut: a cut query would still read as
// a valid one. Characters count, not bytes; quotes taken off do not count.
TEST(IniFileTest, ALimitedReaderRefusesLongerValuesAndReadsTheOthersWhole) {
  // The limit is 10 characters. Traced: 11 'x' is refused with length 11. A quoted 10 'x' is 12
  // characters in the file but 10 once unquoted, so it is read. Ten two-byte characters are 20
  // bytes and are read, and eleven are refused with length 11, not 22.
  TempDir dir;
  const std::string path = dir.Path() + "/l.ini";
  const std::string e = "\xC3\xAB";  // two bytes, one character
  // Repeats s n times and returns the result.
  auto times = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
  };
  // length is 0 for cases that are read, since no refusal names it.
  struct Case {
    std::string line;   // the value as the file holds it
    std::string value;  // what is read; empty: refused
    size_t length;      // the characters a refusal names
  } cases[] = {
      {std::string(10, 'x'), std::string(10, 'x'), 0},
      {std::string(11, 'x'), "", 11},
      {"\"" + std::string(10, 'x') + "\"", std::string(10, 'x'), 0},
      {times(e, 10), times(e, 10), 0},
      {times(e, 11), "", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Each case rewrites the file. Short=1 sits in the same section, so the test can show that one
    // refused value does not stop others from being read.
    WriteFileBytes(path, "[Load]\r\nShort=1\r\nSql=" + c.line + "\r\n");
    // A new reader for each case, so nothing read from the previous file carries over.
    TLimitedIniFile ini(path, 10);
    TStringList values;
    // A case that fits must come back whole through both lookups, the single-key one and the
    // whole-section one.
    if (!c.value.empty()) {
      EXPECT_EQ(ini.ReadString("Load", "Sql", ""), c.value);
      ini.ReadSectionValues("Load", values);
      EXPECT_EQ(values.Values("Sql"), c.value);
      continue;
    }
    EXPECT_EQ(ini.ReadString("Load", "Short", ""), "1");  // the other values still read
    // Both lookup paths must throw. Way 0 asks for "SQL" in another case, and the error still
    // names "Sql" as the file spells it.
    for (int way = 0; way < 2; ++way) {
      try {
        if (way == 0)
          ini.ReadString("Load", "SQL", "");
        else
          ini.ReadSectionValues("Load", values);
        ADD_FAILURE() << "not refused";
      } catch (const EIniValueTooLong& error) {
        EXPECT_EQ(error.Key, "Sql");
        EXPECT_EQ(error.Length, c.length);
        EXPECT_EQ(error.Limit, 10u);
        // The message gives the file path, the section, the key, the counted length and the limit,
        // so a user can find the line.
        EXPECT_EQ(error.Message, "The value of \"Sql\" in [Load] of \"" + path + "\" has " + std::to_string(c.length) +
                                     " characters, more than the 10 a value may have.");
      }
    }
    // Only refused cases reach this line. They are unquoted, so the byte size of the value read
    // without a limit equals the byte size of the line.
    EXPECT_EQ(TIniFile(path).ReadString("Load", "Sql", "").size(), c.line.size());  // no limit: read whole
  }
}

// One file, one key, overwritten by each case. The file is created by the first WriteString.
TEST(IniFileTest, ReadsNumbersAndBooleansWithDefaults) {
  TempDir dir;
  std::string path = dir.Path() + "/n.ini";
  TIniFile ini(path);
  // Traced: " -7 " is trimmed to -7, and "0x1F" and "$10" are hex for 31 and 16. "12abc" is
  // refused as a whole, and "99999999999" does not fit an int, so both give the default 42.
  // ReadBool takes only integers, 0 being false and any other number true, so "true" also gives
  // the default.
  struct Case {
    const char* text;
    int asInteger;  // default 42
    bool asBool;    // default true
  } cases[] = {
      {"12", 12, true},  {" -7 ", -7, true}, {"0x1F", 31, true},  {"$10", 16, true},  {"0", 0, false},
      {"abc", 42, true}, {"", 42, true},     {"12abc", 42, true}, {"true", 42, true}, {"99999999999", 42, true},
  };
  for (const auto& c : cases) {
    ini.WriteString("N", "Key", c.text);
    EXPECT_EQ(ini.ReadInteger("N", "Key", 42), c.asInteger) << c.text;
    EXPECT_EQ(ini.ReadBool("N", "Key", true), c.asBool) << c.text;
  }
  ini.WriteString("N", "Key", "false");
  // The default is false here, so a result of false shows the default was used; with a default of
  // true the result would be true.
  EXPECT_FALSE(ini.ReadBool("N", "Key", false));  // not a number: the default
  ini.WriteBool("N", "B", true);
  ini.WriteBool("N", "C", false);
  ini.WriteInteger("N", "I", -12);
  // Bools are written as 1 and 0. New keys are appended in call order to a file that uses CRLF and
  // has no byte order mark, and Key holds the last value written.
  EXPECT_EQ(ReadFileBytes(path), "[N]\r\nKey=false\r\nB=1\r\nC=0\r\nI=-12\r\n");
}

TEST(IniFileTest, WritesInPlaceAndKeepsEverythingElse) {
  TempDir dir;
  for (const auto& form : kForms) {
    std::string path = dir.Path() + "/" + form.name + ".ini";
    WriteFileBytes(path, form.bom + Lines({"; kept comment", "[Load]", "LoadRows=5", "UpdateKey=ID", "DUP=1", "dup=2",
                                           "", "[Next]", "Other=x"},
                                          form.lineBreak));
    // One reader makes all the edits, and the file is read back after each group.
    TIniFile ini(path);
    // The key line is rewritten with the caller's spelling, so "LoadRows" becomes "loadrows".
    ini.WriteString("LOAD", "loadrows", "7");        // in place, under the caller's spelling
    // Only the first of "DUP" and "dup" changes, and it takes the spelling "Dup".
    ini.WriteString("Load", "Dup", "3");             // the first of duplicates
    // The new key is placed after the section's last key and before the blank line that ends it.
    ini.WriteString("load", "ErrorsToAllow", "50");  // new key: end of its section, before the blank line
    // A section that does not exist is appended at the end of the file, using the file's own line
    // break.
    ini.WriteString("Fresh", "A", "1");              // new section: end of the file
    ini.WriteString("Fresh", "B", "2");
    EXPECT_EQ(ReadFileBytes(path),
              form.bom + Lines({"; kept comment", "[Load]", "loadrows=7", "UpdateKey=ID", "Dup=3", "dup=2",
                                "ErrorsToAllow=50", "", "[Next]", "Other=x", "[Fresh]", "A=1", "B=2"},
                               form.lineBreak))
        << form.name;
    // Every line of the key goes, "Dup=3" and "dup=2" alike, as the expected text below shows.
    ini.DeleteKey("load", "DUP");
    // The header and its keys go. The blank line before it belonged to [Load] and stays.
    ini.EraseSection("next");
    EXPECT_EQ(ReadFileBytes(path), form.bom + Lines({"; kept comment", "[Load]", "loadrows=7", "UpdateKey=ID",
                                                     "ErrorsToAllow=50", "", "[Fresh]", "A=1", "B=2"},
                                                    form.lineBreak))
        << form.name;
  }
}

TEST(IniFileTest, NewFileIsPlainTextWithCrLf) {
  TempDir dir;
  std::string path = dir.Path() + "/new.ini";
  TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Load", "Key", "d"), "d");
  EXPECT_FALSE(ini.SectionExists("Load"));
  // A reader of a file that does not exist creates nothing until something is written.
  EXPECT_FALSE(std::filesystem::exists(path));  // reading creates nothing
  ini.WriteString("Load", "Key", "Zo\xC3\xAB");
  // A new file gets CRLF and no byte order mark, and the UTF-8 bytes of the value are written
  // unchanged.
  EXPECT_EQ(ReadFileBytes(path), "[Load]\r\nKey=Zo\xC3\xAB\r\n");
}

TEST(IniFileTest, KeepsUtf16Files) {
  TempDir dir;
  std::string path = dir.Path() + "/u16.ini";
  // The content is converted to UTF-16 little-endian, and the two bytes written before it mark the
  // file as UTF-16.
  std::string le = Utf8ToUtf16Le("[Load]\r\nKey=\xE5\x8C\x97\r\n");
  WriteFileBytes(path, "\xFF\xFE" + le);
  TIniFile ini(path);
  // Values are returned as UTF-8 whatever encoding the file uses.
  EXPECT_EQ(ini.ReadString("Load", "Key", ""), "\xE5\x8C\x97");
  ini.WriteString("Load", "More", "x");
  // The whole file is written back as UTF-16 with its mark, the new key included.
  EXPECT_EQ(ReadFileBytes(path), "\xFF\xFE" + Utf8ToUtf16Le("[Load]\r\nKey=\xE5\x8C\x97\r\nMore=x\r\n"));
}

TEST(IniFileTest, WrittenValuesReadBackUnchanged) {
  TempDir dir;
  // The file is created inside the loop by the first write.
  TIniFile ini(dir.Path() + "/v.ini");
  // Values that the read rules would change (padding, outer quotes, unpaired quotes) must be
  // stored in a form that reads back exactly. The test checks only that round trip, not the stored
  // bytes.
  const char* values[] = {"",   "plain", " leading", "trailing ", "\tboth\t", "\"quoted\"", "'single'",
                          "\"", "\"\"",  "a\"b",     "'a\"",      "x=y;z|w",  "\"open",     "spaces  inside"};
  for (const char* value : values) {
    ini.WriteString("V", "Key", value);
    EXPECT_EQ(ini.ReadString("V", "Key", "<default>"), value) << "[" << value << "]";
  }
  // 400000 characters, far beyond any limit a limited reader would set.
  std::string longValue(400000, 'q');  // no limit in the plain class
  ini.WriteString("V", "Long", longValue);
  EXPECT_EQ(ini.ReadString("V", "Long", ""), longValue);
}

// The key is written once first, so each refusal can be checked against a file that already
// exists.
TEST(IniFileTest, RefusesWhatWouldCorruptTheFile) {
  TempDir dir;
  std::string path = dir.Path() + "/r.ini";
  TIniFile ini(path);
  ini.WriteString("Load", "Key", "before");
  const std::string before = ReadFileBytes(path);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Load", "Key", "two\r\nlines"},
      {"Load", "Key", "line\nbreak"},
      {"Load", "Key", "cr\ronly"},
      {"Lo]ad", "Key", "v"},
      {"Lo\nad", "Key", "v"},
      {"Load", "K=ey", "v"},
      {"Load", "", "v"},
      {"Load", "[Key]", "v"},
      {"Load", ";Key", "v"},
  };
  for (const auto& c : cases) {
    // The call must throw EIniFileException, and the file must stay byte for byte as it was.
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.section << "/" << c.key;
    EXPECT_EQ(ReadFileBytes(path), before);
  }
}

TEST(IniFileTest, FailedWriteLeavesOldFileAndNoTemporaryFile) {
  TempDir dir;
  std::string path = dir.Path() + "/s.ini";
  TIniFile ini(path);
  ini.WriteString("Load", "Key", "old");
  const std::string before = ReadFileBytes(path);

  // A file-size limit makes the write of the new content fail half-way.
  struct rlimit old;
  // The old limit is saved so it can be restored after the write.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it makes
  // the oversized write fail with an error instead.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // A 4096-byte soft limit, so writing a 10000-character value fails part way through.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  EXPECT_THROW(ini.WriteString("Load", "Key", std::string(10000, 'x')), EIniFileException);
  // The limit and the handler are restored before the checks, so a failed check cannot leave the
  // process limited.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_EQ(ReadFileBytes(path), before);
  // Only the original name remains, so whatever the failed write created beside it has been
  // removed.
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"s.ini"});

  // The folder does not exist, so the write cannot create its file and must throw.
  TIniFile nowhere(dir.Path() + "/missing-folder/s.ini");
  EXPECT_THROW(nowhere.WriteString("Load", "Key", "v"), EIniFileException);
}

TEST(IniFileTest, ReplacingKeepsPermissionsAndLinks) {
  TempDir dir;
  std::string target = dir.Path() + "/target.ini";
  std::string link = dir.Path() + "/link.ini";
  TIniFile(target).WriteString("Load", "Key", "1");
  // The mode is set on the target so the test can see whether the replacement keeps it.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  std::filesystem::create_symlink(target, link);
  // The write goes through the link. It must change the target and leave the link itself a
  // symlink.
  TIniFile(link).WriteString("Load", "Key", "2");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TIniFile(target).ReadString("Load", "Key", ""), "2");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // Only the permission bits are compared, because st_mode also holds the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // No temporary file is left, and no regular file has replaced the link.
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"link.ini", "target.ini"}));
}

TEST(IniFileTest, RelativeNameIsFixedAtConstruction) {
  TempDir dir;
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  // Constructed while the temporary folder is the working directory, which is restored on the next
  // line.
  TIniFile ini("rel.ini");
  std::filesystem::current_path(old);
  // The name was made absolute at construction, so the later change of directory does not move the
  // file.
  EXPECT_EQ(ini.FileName(), dir.Path() + "/rel.ini");
  ini.WriteString("S", "K", "v");
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/rel.ini"));
}
