/*
 * Tests the date-format machinery. TDateFormatDetector names a format for a sample text by trying
 * its entries in order. The DB2 and SQLite parsers turn those names into database format texts,
 * list the choices a user may pick, and change values into the text a statement loads. The DB2
 * parser leaves most values close to how they came, lowering month words, while the SQLite parser
 * rebuilds them into yyyy-mm-dd forms. TDateLocaleTranslator gives both parsers the month names,
 * AM/PM words and decimal separator of a named locale, and each parser keeps LastValueMatched for
 * its latest Parse only.
 */
#include <gtest/gtest.h>

#include "base/UExceptions.h"
#include "engine/UDateFormatParser.h"

namespace {

// Installed by scripts/generate-locales.sh; a missing one makes the tests fail.
const char* const German = "de_DE.UTF-8";  // "Okt", no AM/PM words, decimal comma
// Both locales are passed by name to the translator and to both parsers; a name the system does
// not know throws from the constructor, as the xx_XX case below shows.
const char* const Greek = "el_GR.UTF-8";   // "Οκτ", AM/PM words "πμ" and "μμ"

// One detection check: the sample text and the exact format name Detect must return for it, with
// "Cannot Detect" where no entry takes the text.
struct TDetectCase {
  const char* Text;
  const char* Format;
};

// One text per entry, chosen so that no earlier entry takes it, plus the texts where
// the order decides.
const TDetectCase DetectCases[] = {
    {"Jan 5 2014 10:30PM", "mon dd yyyy hh:miAM"},
    {"01/02/2014", "mm/dd/yyyy"},
    {"2014.01.02", "yyyy.mm.dd"},
    {"13/02/2014", "dd/mm/yyyy"},
    {"01.02.2014", "dd.mm.yyyy"},
    {"01-02-2014", "dd-mm-yyyy"},
    {"05 Jan 2014", "dd mon yyyy"},
    {"Jan 5, 2014", "mon dd, yyyy"},
    {"jan 5, 2014", "mon dd, yyyy"},
    {"10:30:00", "hh24:mi:ss"},
    {"Jan 5 2014 10:30:00:123PM", "mon dd yyyy hh:mi:ss:fffAM"},
    {"01-13-2014", "mm-dd-yyyy"},
    {"2014/01/02", "yyyy/mm/dd"},
    {"20140102", "yyyymmdd"},
    {"05 Jan 2014 10:30:00:123", "dd mon yyyy hh24:mi:ss:fff"},
    {"10:30:00:123", "hh24:mi:ss:fff"},
    {"2014-01-02 03:04:05", "yyyy-mm-dd hh24:mi:ss"},
    {"2014-01-02 03:04:05.123", "yyyy-mm-dd hh24:mi:ss.fff"},
    {"2014-01-02T03:04:05.123", "yyyy-mm-ddThh24:mi:ss.fff"},
    {"01/02/14", "mm/dd/yy"},
    {"14.01.02", "yy.mm.dd"},
    {"13/02/14", "dd/mm/yy"},
    {"5.10.14", "dd.mm.yy"},
    {"13-02-14", "dd-mm-yy"},
    {"5 Jan 14", "dd mon yy"},
    {"Jan 5, 14", "mon dd, yy"},
    {"01-13-14", "mm-dd-yy"},
    {"14/01/05", "dd/mm/yy"},  // a two-digit year up to 31 reads as a day first
    {"45/01/05", "yy/mm/dd"},
    {"140105", "yymmdd"},
    {"01/02/14 10:30:00 PM", "mm/dd/yy hh:mi:ss AM"},
    {"2014-01-02", "yyyy-mm-dd"},
    {"13/02/2014 10:30:00", "dd/mm/yyyy hh24:mi:ss"},
    {"01/02/2014 10:30:00", "dd/mm/yyyy hh24:mi:ss"},
    {"01.02.2014 10.30.00", "mm.dd.yyyy hh24.mi.ss"},
    {"2014/01/02 10:30", "yyyy/mm/dd hh24:mi"},
    {"13/02/2014 10:30", "dd/mm/yyyy hh24:mi"},
    {"05-Jan-14", "dd-mon-yy"},
    {"2014/01/02 PM 10:30:00", "yyyy/mm/dd AM hh:mi:ss"},
    {"2014-01-02 PM 10:30:00", "yyyy-mm-dd AM hh:mi:ss"},
    {"2014-01-02-10.30.00.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff"},
    {"2014-01-02 03:04:05.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff"},
    {"2014-01-02 03:04:05.1234567 +05:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
    {"2014-01-02 03:04:05.1234567 0500", "yyyy-mm-dd hh24:mi:ss.fffffff TZR"},
    {"0.5", "Excel Time"},
    {"367", "Excel Date"},
    {"2014", "Excel Date"},
    {"367.25", "Excel DateTime"},
    {"1.5", "Excel DateTime"},
    {"hello", "Cannot Detect"},
    {"", "Cannot Detect"},
    {"2014-13-02", "Cannot Detect"},
    {"123456789", "Cannot Detect"},
    // The ISO 8601 shapes no entry above knows: the last entry takes them.
    {"2024-06-01T08:00:00", "ISO 8601"},
    {"2024-06-01T08:00", "ISO 8601"},
    {"2024-06-01 08:00", "ISO 8601"},
    {"2024-06-01 08:00:00.5", "ISO 8601"},
    {"2024-06-01T08:00:00.5", "ISO 8601"},
    {"2024-06-01T08:00:00.123456", "ISO 8601"},
    {"2024-06-01 08:00:00.123456789", "ISO 8601"},
    {"2024-06-01T08:00:00Z", "ISO 8601"},
    {"2024-06-01T08:00:00.123Z", "ISO 8601"},
    {"2024-06-01 08:00:00+02:00", "ISO 8601"},
    {"2024-06-01 08:00:00 +02:00", "ISO 8601"},
    {"2024-06-01T08:00:00-0530", "ISO 8601"},
    {"2024-06-01T08:00+02", "ISO 8601"},
    {"2024-06-01t08:00:00z", "ISO 8601"},
    {"2024-02-30T08:00", "ISO 8601"},  // the shape only, as for every entry
    // Nearly ISO, but none of its shapes.
    {"2024-06-01T08", "Cannot Detect"},
    {"2024-06-01T08:00:00.", "Cannot Detect"},
    {"2024-06-01T08:00:00.1234567890", "Cannot Detect"},
    {"2024-06-01Z", "Cannot Detect"},
    {"2024-06-01T08:00:00+2", "Cannot Detect"},
    {"2024-06-01T08:00:00+24:00", "Cannot Detect"},
    {"2024-06-01T08:00:00 ", "Cannot Detect"},
    {"2024-6-1T08:00", "Cannot Detect"},
};

// Detect tries its entries in order, so a text two entries could read goes to the earlier one:
// "01/02/2014" is taken as mm/dd/yyyy, and only a text such as "13/02/2014", whose first number no
// month has, goes on to dd/mm/yyyy.
TEST(DateFormatDetector, EveryEntryAndTheOrderTieBreaks) {
  TDateFormatDetector detector;
  // A change in the number of entries shows here first; the second loop below then requires each
  // new entry to have a text in DetectCases.
  ASSERT_EQ(detector.Count(), 44);
  // The streamed text names the sample that went wrong, since all cases run inside one test.
  for (const TDetectCase& c : DetectCases) EXPECT_EQ(detector.Detect(c.Text), c.Format) << "text: " << c.Text;
  // Every entry is reachable by some text: the table above names each format once at least.
  for (const auto& entry : detector.GetEntries()) {
    bool named = false;
    // Together with the first loop, a name found here means some text really reaches the entry,
    // not merely that the name exists in the table.
    for (const TDetectCase& c : DetectCases) named = named || entry.FormatName == c.Format;
    EXPECT_TRUE(named) << entry.FormatName;
  }
}

// ToDBFormat upper-cases a name and rewrites each run of f as FF and its length, so fff becomes
// FF3 and fffffff becomes FF7. A trailing TZR is dropped, the T between date and time stays, and a
// run of thirteen f's comes out as FF12 followed by FF1, so a run is split after twelve.
TEST(DateFormatParser, DB2FormatsOfTheNames) {
  TDB2DateFormatParser parser("C");
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy-mm-dd hh24:mi:ss.fff", "YYYY-MM-DD HH24:MI:SS.FF3"},
      {"mon dd yyyy hh:miAM", "MON DD YYYY HH:MIAM"},
      {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "YYYY-MM-DD HH24:MI:SS.FF7"},
      {"yyyy-mm-dd-hh24.mi.ss.ffffff", "YYYY-MM-DD-HH24.MI.SS.FF6"},
      {"yyyy-mm-ddThh24:mi:ss.fff", "YYYY-MM-DDTHH24:MI:SS.FF3"},
      {"Excel Date", "EXCEL DATE"},
      {"fffffffffffff", "FF12FF1"},
  };
  // The structured binding names each pair, and the name is streamed so the case that differs can
  // be told apart.
  for (const auto& [name, dbFormat] : cases) EXPECT_EQ(parser.ToDBFormat(name), dbFormat) << name;
  // The SQLite parser returns the name unchanged, lower case and runs of f included.
  TSqliteDateFormatParser sqlite("C");
  EXPECT_EQ(sqlite.ToDBFormat("yyyy-mm-dd hh24:mi:ss.fff"), "yyyy-mm-dd hh24:mi:ss.fff");
}

// GetFormatChoices puts Auto Detect first and ISO 8601 last, with the detector's names in their DB
// form between them.
TEST(DateFormatParser, FormatChoices) {
  TDB2DateFormatParser db2("C");
  const TStringList& choices = db2.GetFormatChoices();
  // 44 names, two of which share YYYY-MM-DD HH24:MI:SS.FF7.
  ASSERT_EQ(choices.Count(), 44);
  EXPECT_EQ(choices[0], "Auto Detect");
  EXPECT_EQ(choices[1], "MON DD YYYY HH:MIAM");
  EXPECT_EQ(choices[39], "YYYY-MM-DD HH24:MI:SS.FF7");
  EXPECT_EQ(choices[42], "EXCEL DATETIME");
  EXPECT_EQ(choices[43], TDateFormatParser::Iso8601Format);
  // Parse accepts "detect per record", yet it is not among the choices a user is offered.
  EXPECT_EQ(choices.IndexOf("detect per record"), -1);
  // Of the two names that share FF7, FormatNameOf returns the TZR one.
  EXPECT_EQ(db2.FormatNameOf("YYYY-MM-DD HH24:MI:SS.FF7"), "yyyy-mm-dd hh24:mi:ss.fffffff TZR");
  // A text that is no DB format, whether a lower-case name or a user's own text, comes back
  // unchanged.
  EXPECT_EQ(db2.FormatNameOf("dd/mm/yyyy"), "dd/mm/yyyy");
  EXPECT_EQ(db2.FormatNameOf("my own"), "my own");

  TSqliteDateFormatParser sqlite("C");
  // The SQLite parser keeps names as they are, so the two names that become FF7 under DB2 stay
  // apart and the list is one longer: 45 instead of 44.
  ASSERT_EQ(sqlite.GetFormatChoices().Count(), 45);
  EXPECT_EQ(sqlite.GetFormatChoices()[40], "yyyy-mm-dd hh24:mi:ss.fffffff TZR");
  EXPECT_EQ(sqlite.GetFormatChoices()[44], TDateFormatParser::Iso8601Format);
}

// GetSqlFormat is static. It maps the Excel names, in any case, to the plain date, time or
// timestamp format, removes the T and the TZR part, and maps ISO 8601, trimmed and in any case, to
// a microsecond timestamp with FF6. Any other text, Auto Detect included, passes through
// unchanged.
TEST(DateFormatParser, SqlFormatAndFixedFormats) {
  const std::pair<const char*, const char*> sqlCases[] = {
      {"EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS"},
      {"EXCEL DATE", "YYYY-MM-DD"},
      {"EXCEL TIME", "HH24:MI:SS"},
      {"Excel DateTime", "YYYY-MM-DD HH24:MI:SS"},
      {"YYYY-MM-DDTHH24:MI:SS.FF3", "YYYY-MM-DD HH24:MI:SS.FF3"},
      {"YYYY-MM-DD HH24:MI:SS.FF7 TZR", "YYYY-MM-DD HH24:MI:SS.FF7"},
      {"DD/MM/YYYY", "DD/MM/YYYY"},
      {"Auto Detect", "Auto Detect"},
      {"ISO 8601", "YYYY-MM-DD HH24:MI:SS.FF6"},
      {" iso 8601 ", "YYYY-MM-DD HH24:MI:SS.FF6"},
  };
  // Each pair is checked on its own, and the format is streamed so a differing case is named.
  for (const auto& [format, sql] : sqlCases) EXPECT_EQ(TDB2DateFormatParser::GetSqlFormat(format), sql) << format;

  // IsFixedFormat is false for blank text and for the three detection words Auto Detect, detect
  // per record and Cannot Detect in any case. It is true for every other text, even one that is no
  // known format, such as "my own".
  const std::pair<const char*, bool> fixedCases[] = {
      {"", false},
      {"  ", false},
      {"Auto Detect", false},
      {"AUTO DETECT", false},
      {"detect per record", false},
      {"Detect Per Record", false},
      {"Cannot Detect", false},
      {"DD/MM/YYYY", true},
      {"EXCEL DATE", true},
      {"my own", true},
      {"ISO 8601", true},
  };
  for (const auto& [format, fixed] : fixedCases)
    EXPECT_EQ(TDateFormatParser::IsFixedFormat(format), fixed) << '"' << format << '"';
}

// DetectDBFormat runs the detector and returns the DB form of the name it finds. When nothing is
// detected it falls back to a plain timestamp format, in upper case for DB2 and in lower case for
// SQLite.
TEST(DateFormatParser, DetectDBFormat) {
  TDB2DateFormatParser db2("C");
  EXPECT_EQ(db2.DetectDBFormat("hello"), "YYYY-MM-DD HH24:MI:SS");
  EXPECT_EQ(db2.DetectDBFormat("2014-01-02T03:04:05.123"), "YYYY-MM-DDTHH24:MI:SS.FF3");
  EXPECT_EQ(db2.DetectDBFormat("2014-01-02 03:04:05.1234567 +05:00"), "YYYY-MM-DD HH24:MI:SS.FF7");
  // The field grid shows the detected format among the choices.
  for (const char* sample : {"2024-06-01T08:00:00", "2024-06-01T08:00:00Z", "2024-06-01 08:00:00.5+02:00"}) {
    // An ISO 8601 text comes back as the name ISO 8601 itself, not as one of the fixed timestamp
    // formats.
    EXPECT_EQ(db2.DetectDBFormat(sample), "ISO 8601") << sample;
    // The grid selects the detected text in the choice list, so the result has to be one of the
    // choices.
    EXPECT_GE(db2.GetFormatChoices().IndexOf(db2.DetectDBFormat(sample)), 0) << sample;
  }
  TSqliteDateFormatParser sqlite("C");
  EXPECT_EQ(sqlite.DetectDBFormat("hello"), "yyyy-mm-dd hh24:mi:ss");
  // For SQLite a detected name is returned as the detector gave it.
  EXPECT_EQ(sqlite.DetectDBFormat("13/02/2014"), "dd/mm/yyyy");
}

// One Parse check: the format, the input value, the expected text, and whether LastValueMatched
// should report that the format read the value.
struct TParseCase {
  const char* Format;
  const char* Value;
  const char* Result;
  bool Matched;
};

// LastValueMatched is read right after each Parse, since the flag only describes the latest call.
void ExpectParses(TDateFormatParser& parser, const std::vector<TParseCase>& cases) {
  for (const TParseCase& c : cases) {
    EXPECT_EQ(parser.Parse(c.Value, c.Format), c.Result) << c.Format << " / " << c.Value;
    EXPECT_EQ(parser.LastValueMatched(), c.Matched) << c.Format << " / " << c.Value;
  }
}

// Excel serial numbers count days from 1899-12-30, so 367 is 1901-01-01 and 0.25 under EXCEL
// DATETIME is 1899-12-30 06:00. Under EXCEL DATE a value below 1 gives only the time, 0.75 being
// 18:00:00, and a fraction adds a time. For a DB2 format with a T, the T in the value becomes a
// blank, as "aTb" under "my own T" shows.
TEST(DateFormatParser, DB2Values) {
  TDB2DateFormatParser parser("C");
  // Empty values, Auto Detect and a blank format return the input and count as matched; a value
  // its format cannot read comes back unchanged with Matched false.
  ExpectParses(
      parser,
      {
          {"YYYY-MM-DDTHH24:MI:SS.FF3", "2014-01-02T03:04:05.123", "2014-01-02 03:04:05.123", true},
          {"EXCEL DATE", "367", "1901-01-01", true},
          {"EXCEL DATE", "0.75", "18:00:00", true},
          {"EXCEL DATE", "367.5", "1901-01-01 12:00:00", true},
          {"EXCEL TIME", "0", "00:00:00", true},
          {"EXCEL DATETIME", "367", "1901-01-01 00:00:00", true},
          {"EXCEL DATETIME", "0.25", "1899-12-30 06:00:00", true},
          {"EXCEL DATE", "2958465.5", "9999-12-31 12:00:00", true},
          // The zone is cut from the end; the blank before it stays.
          {"YYYY-MM-DD HH24:MI:SS.FF7", "2014-01-02 03:04:05.1234567 +05:00", "2014-01-02 03:04:05.1234567 ", true},
          {"YYYY-MM-DD HH24:MI:SS.FF7", "2014-01-02 03:04:05.1234567 05:00", "2014-01-02 03:04:05.1234567 ", true},
          {"YYYY-MM-DD HH24:MI:SS.FF7", "2014-01-02 03:04:05.1234567-0500", "2014-01-02 03:04:05.1234567-0500", false},
          // Without a zone no fraction digit may go.
          {"YYYY-MM-DD HH24:MI:SS.FF7", "2014-01-02 03:04:05.1234567", "2014-01-02 03:04:05.1234567", false},
          {"Auto Detect", "2014-01-02T03:04:05.123", "2014-01-02T03:04:05.123", true},
          {"", "2014-01-02T03:04:05.123", "2014-01-02T03:04:05.123", true},
          {"EXCEL DATE", "", "", true},
          {"detect per record", "2014-01-02T03:04:05.123", "2014-01-02 03:04:05.123", true},
          {"detect per record", "hello", "hello", false},
          {"DD/MM/YYYY", "2014-01-02", "2014-01-02", false},
          {"dd/mm/yyyy", "13/02/2014", "13/02/2014", true},
          {"MON DD YYYY HH:MIAM", "Jan 5 2014 10:30PM", "jan 5 2014 10:30PM", true},
          {"my own T", "aTb", "a b", true},
      });
  // Each of these throws EConvertError instead of returning text: words, a negative number, a
  // serial past 9999-12-31, a number beyond the range of a double, a comma under the C locale, and
  // nan.
  const char* const bad[] = {"abc", "-1", "3000000", "1e400", "367,5", "nan"};
  for (const char* value : bad) EXPECT_THROW(parser.Parse(value, "EXCEL DATE"), EConvertError) << value;
}

// Every ISO 8601 shape becomes the one text the statement reads with
// YYYY-MM-DD HH24:MI:SS.FF6, in UTC; what a column could not take whole is refused with
// the value named. Result "" marks a refusal, and Error a part of its message.
TEST(DateFormatParser, Iso8601ForDB2) {
  // Only the column type changes the rules: a DATE column refuses any time of day, a TIME column
  // refuses a date, and timestamp or unknown columns take both.
  const TFieldType timestamp = TFieldType::ftTimeStamp, date = TFieldType::ftDate;
  // The checks below also require the message to quote the value in single quotes, so a user can
  // find the record.
  struct TCase {
    const char* Value;
    TFieldType Column;
    const char* Result;
    const char* Error;
  } const cases[] = {
      {"2024-06-01", timestamp, "2024-06-01 00:00:00.000000", ""},
      {"2024-06-01 08:00", timestamp, "2024-06-01 08:00:00.000000", ""},
      {"2024-06-01T08:00", timestamp, "2024-06-01 08:00:00.000000", ""},
      {"2024-06-01 08:00:05", timestamp, "2024-06-01 08:00:05.000000", ""},
      {"2024-06-01T08:00:05.5", timestamp, "2024-06-01 08:00:05.500000", ""},
      {"2024-06-01T08:00:05.123", timestamp, "2024-06-01 08:00:05.123000", ""},
      {"2024-06-01 08:00:05.123456", timestamp, "2024-06-01 08:00:05.123456", ""},
      {"2024-06-01T08:00:05.123456000", timestamp, "2024-06-01 08:00:05.123456", ""},
      {"2024-06-01t08:00:05z", timestamp, "2024-06-01 08:00:05.000000", ""},
      {"2024-06-01T08:00:05+00:00", timestamp, "2024-06-01 08:00:05.000000", ""},
      {"2024-06-01T08:00:05.25+02:00", timestamp, "2024-06-01 06:00:05.250000", ""},
      {"2024-06-01 08:00:05 +02:00", timestamp, "2024-06-01 06:00:05.000000", ""},
      {"2024-06-01T08:00:05-0530", timestamp, "2024-06-01 13:30:05.000000", ""},
      {"2024-06-01T01:00+02", timestamp, "2024-05-31 23:00:00.000000", ""},
      {"2024-12-31T23:30:00-01:00", timestamp, "2025-01-01 00:30:00.000000", ""},
      {"2024-02-28T23:00:00-02:00", timestamp, "2024-02-29 01:00:00.000000", ""},
      {"2024-06-01T24:00", timestamp, "2024-06-02 00:00:00.000000", ""},
      {"2024-06-01", TFieldType::ftUnknown, "2024-06-01 00:00:00.000000", ""},
      {"2024-06-01", date, "2024-06-01 00:00:00.000000", ""},
      {"2024-06-01 00:00:00", date, "2024-06-01 00:00:00.000000", ""},
      {"2024-06-01T00:00:00.000Z", date, "2024-06-01 00:00:00.000000", ""},
      {"2024-06-02T01:30+01:30", date, "2024-06-02 00:00:00.000000", ""},
      // Refused rather than cut or guessed.
      {"2024-06-01T08:00:05.1234567", timestamp, "", "has more than 6 digits of a second"},
      {"2024-06-01T08:00:05.000000001Z", timestamp, "", "has more than 6 digits of a second"},
      {"2024-06-01T08:00:00", date, "", "has a time of day (08:00:00.000000) that a DATE column would lose"},
      {"2024-06-01T00:00:00.000001", date, "", "has a time of day (00:00:00.000001)"},
      {"2024-06-01T00:00:00+02:00", date, "", "has a time of day (22:00:00.000000 UTC)"},
      {"2024-06-01T08:00:00", TFieldType::ftTime, "", "a TIME column would lose the date"},
      {"2024-02-30", timestamp, "", "names a day its month does not have"},
      {"2023-02-29T10:00", timestamp, "", "names a day its month does not have"},
      {"2024-06-01T24:00:01", timestamp, "", "is past the end of its day"},
      {"0000-01-01", timestamp, "", "lies outside the years 1 to 9999 in UTC"},
      {"0001-01-01T00:30+01:00", timestamp, "", "lies outside the years 1 to 9999 in UTC"},
      {"9999-12-31T23:30-01:00", timestamp, "", "lies outside the years 1 to 9999 in UTC"},
      {"01/06/2024", timestamp, "", "has none of the shapes of the format ISO 8601"},
      {"2024-6-1", timestamp, "", "has none of the shapes"},
      {"2024-06-01T08", timestamp, "", "has none of the shapes"},
      {"2024-06-01Z", timestamp, "", "has none of the shapes"},
      {"2024-06-01T08:00:00.", timestamp, "", "has none of the shapes"},
      {"2024-06-01 08:00:00 ", timestamp, "", "has none of the shapes"},
      {"1717228800", timestamp, "", "has none of the shapes"},
  };
  // Offsets are subtracted to reach UTC, so 08:00+02:00 becomes 06:00 and 08:00-05:30 becomes
  // 13:30. A result may move to another day, month or year, and 24:00 is 00:00 of the next day. A
  // DATE column checks the time in UTC: 01:30+01:30 is midnight and passes, but 00:00+02:00 is
  // 22:00 of the day before and is refused.
  TDB2DateFormatParser parser("C");
  for (const TCase& c : cases) {
    // An accepted case must give the exact text and set LastValueMatched.
    if (*c.Result) {
      EXPECT_EQ(parser.Parse(c.Value, TDateFormatParser::Iso8601Format, c.Column), c.Result) << c.Value;
      EXPECT_TRUE(parser.LastValueMatched()) << c.Value;
      continue;
    }
    // A refused case must throw; the message has to quote the value and contain the phrase the
    // case expects.
    try {
      parser.Parse(c.Value, TDateFormatParser::Iso8601Format, c.Column);
      ADD_FAILURE() << c.Value << " was taken";
    } catch (const EConvertError& e) {
      EXPECT_NE(e.Message.find(std::string("'") + c.Value + "'"), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find(c.Error), std::string::npos) << e.Message;
    }
  }
  // The format text in any case, and detection per record, lead to the same rules.
  EXPECT_EQ(parser.Parse("2024-06-01T08:00Z", "iso 8601"), "2024-06-01 08:00:00.000000");
  EXPECT_EQ(parser.Parse("2024-06-01T08:00Z", "detect per record"), "2024-06-01 08:00:00.000000");
  // Detection per record applies the six-digit limit as well, so seven digits of a second throw
  // here too.
  EXPECT_THROW(parser.Parse("2024-06-01T08:00:00.1234567Z", "detect per record"), EConvertError);
  // An empty value returns empty text, even for a DATE column.
  EXPECT_EQ(parser.Parse("", TDateFormatParser::Iso8601Format, date), "");
}

// The SQLite parser also converts to UTC, but it keeps the fraction as given, nine digits
// included. It adds no time to a bare date, and gives 08:00 its :00 seconds.
TEST(DateFormatParser, Iso8601ForSqlite) {
  TSqliteDateFormatParser parser("C");
  ExpectParses(parser, {
                           {"ISO 8601", "2024-06-01", "2024-06-01", true},
                           {"ISO 8601", "2024-06-01T08:00", "2024-06-01 08:00:00", true},
                           {"ISO 8601", "2024-06-01T08:00:00.5+02:00", "2024-06-01 06:00:00.5", true},
                           {"ISO 8601", "2024-06-01T08:00:00.123456789Z", "2024-06-01 08:00:00.123456789", true},
                       });
  // A text with none of the ISO 8601 shapes throws here too.
  EXPECT_THROW(parser.Parse("01/06/2024", "ISO 8601"), EConvertError);
}

// The SQLite parser rebuilds a matched value as yyyy-mm-dd and hh:mi, with seconds and fraction
// only where the format has them. It pads single digits, reads 14 as 2014, and turns 12-hour times
// into 24-hour ones: 10:30PM is 22:30, 12:30PM stays 12:30 and 12:15AM is 00:15. A TZR zone is
// dropped without any shift, and an unmatched value comes back trimmed with Matched false.
TEST(DateFormatParser, SqliteValuesAreRebuilt) {
  TSqliteDateFormatParser parser("C");
  ExpectParses(parser,
               {
                   {"mm/dd/yyyy", "1/5/2014", "2014-01-05", true},
                   {"dd mon yyyy", "05 Jan 2014", "2014-01-05", true},
                   {"dd-mon-yy", "5-dec-14", "2014-12-05", true},
                   {"mon dd yyyy hh:miAM", "Jan 5 2014 10:30PM", "2014-01-05 22:30", true},
                   {"mon dd yyyy hh:miAM", "Jan 5 2014 12:30PM", "2014-01-05 12:30", true},
                   {"mon dd yyyy hh:miAM", "Jan 5 2014 12:15AM", "2014-01-05 00:15", true},
                   {"mon dd yyyy hh:mi:ss:fffAM", "Jan 5 2014 9:30:15:123AM", "2014-01-05 09:30:15.123", true},
                   {"dd/mm/yy", "13/02/14", "2014-02-13", true},
                   {"hh24:mi:ss", "3:04:05", "03:04:05", true},
                   {"yyyy-mm-ddThh24:mi:ss.fff", "2014-01-02T03:04:05.123", "2014-01-02 03:04:05.123", true},
                   {"yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2014-01-02 03:04:05.1234567 +05:00",
                    "2014-01-02 03:04:05.1234567", true},
                   {"yyyy-mm-dd-hh24.mi.ss.ffffff", "2014-01-02-03.04.05.123456", "2014-01-02 03:04:05.123456", true},
                   {"YYYYMMDD", "20140102", "2014-01-02", true},
                   // Words that are no short month name stay as they came.
                   {"dd mon yyyy", "05 September 2014", "05 September 2014", false},
                   {"dd mon yyyy", "05 Foo 2014", "05 Foo 2014", false},
                   {"mm/dd/yyyy", " not a date ", "not a date", false},
                   {"Excel Date", "367", "1901-01-01", true},
                   {"Auto Detect", " 2014-01-02 ", "2014-01-02", true},
               });
}

// LocalMonths counts from zero, so index 9 is October. Month words must match the locale's case
// exactly, so "okt" is no month. TranslateMonths turns them into lower-case English short names,
// and MonthWordsToNumbers turns them into the month number.
TEST(DateLocaleTranslator, GermanMonthsAndNoAmPmWords) {
  TDateLocaleTranslator german(German);
  EXPECT_EQ(german.LocalMonths()[9], "Okt");
  EXPECT_EQ(german.DecimalSeparator(), ',');
  // The locale has no designators: nothing may count as one or be replaced.
  EXPECT_FALSE(german.HasLocalAmPm("05 Okt 2014 10:30"));
  EXPECT_EQ(german.TranslateAmPm("10:30"), "10:30");
  EXPECT_TRUE(german.HasLocalMonth("05 Okt 2014"));
  EXPECT_FALSE(german.HasLocalMonth("05 okt 2014"));
  EXPECT_EQ(german.TranslateMonths("05 Mär 2014"), "05 mar 2014");
  EXPECT_EQ(german.MonthWordsToNumbers("Dez"), "12");
  // An unknown locale name throws from the constructor rather than falling back to another locale.
  EXPECT_THROW(TDateLocaleTranslator("xx_XX.UTF-8"), Exception);
}

// Under German the comma is the decimal separator of Excel serials. The DB2 output still uses the
// lower-case English month word, so "Okt" becomes "oct".
TEST(DateFormatParser, GermanLocale) {
  TDB2DateFormatParser db2(German);
  ExpectParses(db2, {
                        {"DD MON YYYY", "05 Okt 2014", "05 oct 2014", true},
                        {"EXCEL DATE", "367,5", "1901-01-01 12:00:00", true},
                        {"EXCEL DATE", "367", "1901-01-01", true},
                    });
  // A point is no decimal separator in this locale, so "367.5" throws.
  EXPECT_THROW(db2.Parse("367.5", "EXCEL DATE"), EConvertError);
  TSqliteDateFormatParser sqlite(German);
  ExpectParses(sqlite, {
                           {"dd mon yyyy", "05 Mär 2014", "2014-03-05", true},
                           {"dd mon yyyy", "05 Okt 2014", "2014-10-05", true},
                       });
}

// The Greek AM/PM words become AM and PM before parsing, whether they are joined to the time or
// stand apart from it. The SQLite parser then turns 1:30 PM into 13:30:00.
TEST(DateFormatParser, GreekAmPmWordsAndMonths) {
  TDateLocaleTranslator greek(Greek);
  EXPECT_EQ(greek.LocalAm(), "πμ");
  EXPECT_EQ(greek.LocalPm(), "μμ");
  EXPECT_EQ(greek.TranslateAmPm("10:30μμ"), "10:30PM");

  TDB2DateFormatParser db2(Greek);
  ExpectParses(db2, {
                        {"MON DD YYYY HH:MIAM", "Οκτ 5 2014 10:30μμ", "oct 5 2014 10:30PM", true},
                        {"YYYY-MM-DD AM HH:MI:SS", "2014-01-02 πμ 10:30:00", "2014-01-02 AM 10:30:00", true},
                    });
  TSqliteDateFormatParser sqlite(Greek);
  ExpectParses(sqlite, {
                           {"mon dd yyyy hh:miAM", "Οκτ 5 2014 10:30μμ", "2014-10-05 22:30", true},
                           {"yyyy-mm-dd AM hh:mi:ss", "2014-01-02 μμ 1:30:00", "2014-01-02 13:30:00", true},
                       });
  // Run memories are forgotten on detection and reset; the words are still found again.
  db2.ResetRunMemory();
  // Detect translates the local words first, so the Greek text still reaches the format written
  // with English words.
  EXPECT_EQ(db2.Detect("Οκτ 5 2014 10:30μμ"), "mon dd yyyy hh:miAM");
  EXPECT_EQ(db2.Parse("Οκτ 5 2014 10:30μμ", "detect per record"), "oct 5 2014 10:30PM");
}

// With no locale argument, the parser gives the same 44 choices and the same DB2 result as one
// built with "C".
TEST(DateFormatParser, EnvironmentLocale) {
  // The process environment of the tests names the C locale (or one like it).
  TDB2DateFormatParser parser;
  EXPECT_EQ(parser.GetFormatChoices().Count(), 44);
  EXPECT_EQ(parser.Parse("2014-01-02T03:04:05.123", "YYYY-MM-DDTHH24:MI:SS.FF3"), "2014-01-02 03:04:05.123");
}

}  // namespace
