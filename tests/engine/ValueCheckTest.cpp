// What the dry run takes for a date or time the destination would read, how it measures
// a text against its column, and the one judgement of numbers and truth values that the
// dry run and the real one share.
#include <gtest/gtest.h>

#include "base/UStrings.h"
#include "engine/UValueCheck.h"

namespace {

// Each case pairs a text with a format in the destination's notation and the field type.
// Impossible calendar dates, fields out of range and trailing text are refused. Hour 24 passes
// only with zero minutes: 24:00:00 is accepted, 24:30:00 is not. With AM, an hour of 13 is
// refused.
TEST(ValueCheck, DateTimeTextsAsTheDestinationReadsThem) {
  struct TCase {
    const char* Value;
    // An empty Format makes the check fall back to the forms the database reads unaided, as the
    // cases near the end show.
    const char* Format;
    TFieldType Type;
    bool Accepted;
  } cases[] = {
      {"2009-01-01 00:00:00", "YYYY-MM-DD HH24:MI:SS", TFieldType::ftDateTime, true},
      {"2024-02-29 23:59:59", "YYYY-MM-DD HH24:MI:SS", TFieldType::ftDateTime, true},
      {"2023-02-29 00:00:00", "YYYY-MM-DD HH24:MI:SS", TFieldType::ftDateTime, false},  // no leap year
      {"2009-13-45 00:00:00", "YYYY-MM-DD HH24:MI:SS", TFieldType::ftDateTime, false},
      {"2009-04-31", "YYYY-MM-DD", TFieldType::ftDate, false},
      {"2009-01-01 24:00:00", "YYYY-MM-DD HH24:MI:SS", TFieldType::ftDateTime, true},
      {"2009-01-01 24:30:00", "YYYY-MM-DD HH24:MI:SS", TFieldType::ftDateTime, false},
      {"2009-01-01 12:60:00", "YYYY-MM-DD HH24:MI:SS", TFieldType::ftDateTime, false},
      {"2009-01-01 00:00:00 trailing", "YYYY-MM-DD HH24:MI:SS", TFieldType::ftDateTime, false},
      {"not a date", "YYYY-MM-DD", TFieldType::ftDate, false},
      {"31/12/2009", "DD/MM/YYYY", TFieldType::ftDate, true},
      {"12/31/2009", "DD/MM/YYYY", TFieldType::ftDate, false},
      {"03:15:00 PM", "HH:MI:SS AM", TFieldType::ftTime, true},
      {"13:15:00 PM", "HH:MI:SS AM", TFieldType::ftTime, false},
      {"2009-01-01 10:11:12.123456", "YYYY-MM-DD HH24:MI:SS.NNNNNN", TFieldType::ftDateTime, true},
      // A format this check cannot read is left to the database.
      {"January 1, 2009", "MONTH DD, YYYY", TFieldType::ftDate, true},
      // Without a format, the forms the database reads on its own.
      {"2009-01-01", "", TFieldType::ftDate, true},
      {"2009-01-01 10:11:12.5", "", TFieldType::ftDateTime, true},
      {"2009-01-01-10.11.12", "", TFieldType::ftDateTime, true},
      {"01/01/2009", "", TFieldType::ftDate, false},
      {"10:11:12", "", TFieldType::ftTime, true},
      {"25:11:12", "", TFieldType::ftTime, false},
      // ISO 8601: the parser's text is judged as the statement reads it, not waved
      // through as a format this check cannot read.
      {"2024-06-01 08:00:00.000000", "ISO 8601", TFieldType::ftDate, true},
      {"2024-06-01T08:00:00Z", "ISO 8601", TFieldType::ftDateTime, false},
  };
  // Streaming value and format names the failing row, since the whole table runs inside one test.
  for (const auto& c : cases)
    EXPECT_EQ(DateTimeTextAccepted(c.Value, c.Format, c.Type), c.Accepted) << c.Value << " / " << c.Format;
}

// Narrow types (ftString, ftFixedChar) count UTF-8 bytes, and wide types count UTF-16 units. Two
// two-byte letters give 4 narrow and 2 wide; "a" plus the four-byte character gives 1 + 2 = 3 wide
// units.
TEST(ValueCheck, TextLengthAsTheColumnCountsIt) {
  const std::string accented = "\xC3\xA9";    // one letter, two bytes
  const std::string clef = "\xF0\x9D\x84\x9E";  // beyond the first plane: a surrogate pair
  struct TCase {
    std::string Text;
    TFieldType Type;
    size_t Length;
  } cases[] = {
      {"abc", TFieldType::ftString, 3},
      {"abc", TFieldType::ftWideString, 3},
      {accented + accented, TFieldType::ftString, 4},
      {accented + accented, TFieldType::ftFixedChar, 4},
      {accented + accented, TFieldType::ftWideString, 2},
      {accented + accented, TFieldType::ftFixedWideChar, 2},
      {"a" + clef, TFieldType::ftWideString, 3},
      {"", TFieldType::ftWideString, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(LengthInColumn(c.Text, c.Type), c.Length) << c.Text;
}

// Trailing blanks are cut before measuring, but only blanks and only at the end. "abcd   " fits 4,
// while "abc d" is 5 and "abcd\t" keeps its tab. Three two-byte letters and two blanks fit a wide
// column of 3, and a Size of 0 takes any text.
TEST(ValueCheck, TextFitsItsColumnAsDB2CutsBlanks) {
  const std::string accented = "\xC3\xA9";
  struct TCase {
    std::string Text;
    TFieldType Type;
    int Size;
    bool Fits;
  } cases[] = {
      {"abcd", TFieldType::ftString, 4, true},
      {"abcde", TFieldType::ftString, 4, false},
      {"abcd   ", TFieldType::ftString, 4, true},  // DB2 cuts the blanks
      {"abc d", TFieldType::ftString, 4, false},
      {"abcd\t", TFieldType::ftFixedChar, 4, false},
      {accented + accented, TFieldType::ftFixedChar, 4, true},
      {accented + accented + "a", TFieldType::ftString, 4, false},
      {accented + accented + accented, TFieldType::ftWideString, 3, true},
      {accented + accented + accented + "  ", TFieldType::ftFixedWideChar, 3, true},
      {"ab  ", TFieldType::ftVarBytes, 2, false},  // binary strings keep every byte
      {"anything at all", TFieldType::ftString, 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(TextFitsColumn(c.Text, c.Type, c.Size), c.Fits) << c.Text << " / " << c.Size;
}

// What a numeric or BOOLEAN column gets for a value: "refused", "NULL", or the bound
// value as text.
std::string Judged(const std::string& text, bool number, TFieldType type, int size = 0, int precision = 0,
                   char separator = '.') {
  // The column name only appears in refusal messages, which Judged folds into "refused", so a
  // placeholder serves.
  TColumnShape column;
  column.Name = "C";
  column.Type = type;
  column.Size = size;
  column.Precision = precision;
  TColumnValue v = ValueForColumn(text, number, column, separator);
  // A refusal is checked before the kind, so whatever Kind a refused value carries never reaches
  // the comparison.
  if (!v.Refusal.empty()) return "refused";
  switch (v.Kind) {
    case TColumnValue::TKind::Null:
      return "NULL";
    case TColumnValue::TKind::Integer:
      return std::to_string(v.Integer);
    case TColumnValue::TKind::Float:
      // Floats are printed with '.' whatever separator was given, so the expected strings stay
      // independent of the separator under test.
      return FloatToStr(v.Float, '.');
    case TColumnValue::TKind::Text:
      return v.Text;
    case TColumnValue::TKind::Unknown:
      break;
  }
  // Unknown means the check gives no judgement, as for the string and date columns at the end of
  // the table.
  return "left to the writer";
}

// Every case is read as text with '.' as separator. Integers take a sign, digits and surrounding
// spaces only: a tab, a blank inside or hex is refused, a blank-only text is refused while an
// empty one is NULL, and each type's range applies. Decimals refuse exponents and must fit
// precision and scale; floats must land in normal range, so 1e-320 is refused for ftFloat as 1e-39
// is for ftSingle.
TEST(ValueCheck, NumbersAndTruthValuesAsDB2CastsText) {
  using FT = TFieldType;
  struct TCase {
    const char* Text;
    FT Type;
    // For decimal types Size is the scale and Precision the total digits: with 2 and 7, five
    // digits may stand before the point. So 123456 is refused, and 1.239 is refused for three
    // fraction digits, while 1.2300 binds as 1.23 once trailing zeros drop.
    int Size, Precision;
    const char* Bound;
  } cases[] = {
      // Integers: sign and digits, blanks around them, nothing else.
      {"42", FT::ftInteger, 0, 0, "42"},
      {"  -42 ", FT::ftInteger, 0, 0, "-42"},
      {"+007", FT::ftInteger, 0, 0, "7"},
      {"0x10", FT::ftInteger, 0, 0, "refused"},
      {"$FF", FT::ftInteger, 0, 0, "refused"},
      {"$FFFFFFFF", FT::ftInteger, 0, 0, "refused"},
      {"1,000", FT::ftInteger, 0, 0, "refused"},
      {"12abc", FT::ftInteger, 0, 0, "refused"},
      {"1e5", FT::ftInteger, 0, 0, "refused"},
      {"4.0", FT::ftInteger, 0, 0, "refused"},
      {"- 5", FT::ftInteger, 0, 0, "refused"},
      {"\t5", FT::ftInteger, 0, 0, "refused"},
      {"   ", FT::ftInteger, 0, 0, "refused"},
      {"", FT::ftInteger, 0, 0, "NULL"},
      {"2147483647", FT::ftInteger, 0, 0, "2147483647"},
      {"2147483648", FT::ftInteger, 0, 0, "refused"},
      {"-2147483648", FT::ftInteger, 0, 0, "-2147483648"},
      {"32767", FT::ftSmallint, 0, 0, "32767"},
      {"-32769", FT::ftSmallint, 0, 0, "refused"},
      {"-9223372036854775808", FT::ftLargeint, 0, 0, "-9223372036854775808"},
      {"9223372036854775808", FT::ftLargeint, 0, 0, "refused"},
      {"00000000000000000000001", FT::ftLargeint, 0, 0, "1"},
      // Decimals: a point too, no exponent; the digits must fit precision and scale.
      {"1.5", FT::ftBCD, 2, 7, "1.5"},
      {" -12345.60 ", FT::ftBCD, 2, 7, "-12345.6"},
      {".5", FT::ftBCD, 2, 7, "0.5"},
      {"5.", FT::ftBCD, 2, 7, "5"},
      {"-0.00", FT::ftBCD, 2, 7, "0"},
      {"123456", FT::ftBCD, 2, 7, "refused"},
      {"1.239", FT::ftBCD, 2, 7, "refused"},
      {"1.2300", FT::ftBCD, 2, 7, "1.23"},
      {"1e5", FT::ftBCD, 2, 7, "refused"},
      {"0x10", FT::ftBCD, 2, 7, "refused"},
      {"1,5", FT::ftBCD, 2, 7, "refused"},
      {".", FT::ftBCD, 2, 7, "refused"},
      {"", FT::ftBCD, 2, 7, "NULL"},
      {"12345678901234567890.123456789", FT::ftFMTBcd, 9, 31, "12345678901234567890.123456789"},
      {"1.5e3", FT::ftFMTBcd, -1, 34, "1500"},  // DECFLOAT takes an exponent
      // Floating point: an exponent too; the value must be within the type's range.
      {"1e5", FT::ftFloat, 0, 0, "1e+05"},
      {"-2.5E-3", FT::ftFloat, 0, 0, "-0.0025"},
      {".25", FT::ftFloat, 0, 0, "0.25"},
      {"1e", FT::ftFloat, 0, 0, "refused"},
      {"1e1000", FT::ftFloat, 0, 0, "refused"},
      {"1e308", FT::ftFloat, 0, 0, "1e+308"},
      {"1e309", FT::ftFloat, 0, 0, "refused"},
      {"1e-320", FT::ftFloat, 0, 0, "refused"},
      {"inf", FT::ftFloat, 0, 0, "refused"},
      {"nan", FT::ftFloat, 0, 0, "refused"},
      {"0x1p3", FT::ftFloat, 0, 0, "refused"},
      {"3.5", FT::ftSingle, 0, 0, "3.5"},
      {"1e39", FT::ftSingle, 0, 0, "refused"},
      {"1e-39", FT::ftSingle, 0, 0, "refused"},
      {"", FT::ftSingle, 0, 0, "NULL"},
      // BOOLEAN: DB2's words in any case, nothing else.
      {"true", FT::ftBoolean, 0, 0, "1"},
      {" FALSE ", FT::ftBoolean, 0, 0, "0"},
      {"Yes", FT::ftBoolean, 0, 0, "1"},
      {"n", FT::ftBoolean, 0, 0, "0"},
      {"ON", FT::ftBoolean, 0, 0, "1"},
      {"off", FT::ftBoolean, 0, 0, "0"},
      {"1", FT::ftBoolean, 0, 0, "1"},
      {"0", FT::ftBoolean, 0, 0, "0"},
      {"tr", FT::ftBoolean, 0, 0, "refused"},
      {"2", FT::ftBoolean, 0, 0, "refused"},
      {"maybe", FT::ftBoolean, 0, 0, "refused"},
      {"", FT::ftBoolean, 0, 0, "NULL"},
      // Other columns are the writer's.
      {"0x10", FT::ftString, 10, 0, "left to the writer"},
      {"2024-01-01", FT::ftDate, 0, 0, "left to the writer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Judged(c.Text, false, c.Type, c.Size, c.Precision), c.Bound)
        << "'" << c.Text << "' into " << FieldTypeName(c.Type);
  }
}

// A number the source held arrives in the program's own form, "." and maybe an exponent,
// and is taken by its value; a text follows the user's decimal separator.
TEST(ValueCheck, NumbersTheSourceHeldAreTakenByTheirValue) {
  using FT = TFieldType;
  // Number marks a text written by the program itself: it uses '.' and may carry an exponent
  // whatever the Separator. So "1e-07" binds as 0.0000001 in a decimal column but is refused as
  // text. A number into BOOLEAN is true when nonzero and refused when fractional. As text, ',' is
  // the decimal point: "3,5" gives 3.5, "3.5" is refused, and "1,000" at scale 3 gives 1.
  struct TCase {
    const char* Text;
    bool Number;
    FT Type;
    int Size, Precision;
    char Separator;
    const char* Bound;
  } cases[] = {
      {"1e-07", true, FT::ftBCD, 8, 10, '.', "0.0000001"},
      {"1e-07", false, FT::ftBCD, 8, 10, '.', "refused"},
      {"1e+16", true, FT::ftLargeint, 0, 0, '.', "10000000000000000"},
      {"3.5", true, FT::ftInteger, 0, 0, '.', "refused"},
      {"2", true, FT::ftBoolean, 0, 0, '.', "1"},
      {"-7", true, FT::ftBoolean, 0, 0, '.', "1"},
      {"0", true, FT::ftBoolean, 0, 0, '.', "0"},
      {"0.5", true, FT::ftBoolean, 0, 0, '.', "refused"},
      {"3.5", true, FT::ftFloat, 0, 0, ',', "3.5"},
      {"3.5", false, FT::ftFloat, 0, 0, ',', "refused"},
      {"3,5", false, FT::ftFloat, 0, 0, ',', "3.5"},
      {"3,25", false, FT::ftBCD, 2, 10, ',', "3.25"},
      {"1,000", false, FT::ftBCD, 3, 10, ',', "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Judged(c.Text, c.Number, c.Type, c.Size, c.Precision, c.Separator), c.Bound)
        << "'" << c.Text << "' into " << FieldTypeName(c.Type) << (c.Number ? " as a number" : " as text");
  }
}

// A text that does not parse at all is named alone, in single quotes. A range or digit failure
// names the trimmed value, the column in double quotes and the limit: " 123456.5" appears as
// 123456.5 with 6 digits against 5.
TEST(ValueCheck, RefusalsNameTheValueTheColumnAndTheLimit) {
  auto refusal = [](const std::string& text, TFieldType type, int size = 0, int precision = 0) {
    TColumnShape column;
    column.Name = "AMOUNT";
    column.Type = type;
    column.Size = size;
    column.Precision = precision;
    return ValueForColumn(text, false, column, '.').Refusal;
  };
  EXPECT_EQ(refusal("0x10", TFieldType::ftInteger), "'0x10' is not a valid integer value");
  EXPECT_EQ(refusal("40000", TFieldType::ftSmallint),
            "The value 40000 of the column \"AMOUNT\" is out of SMALLINT's range.");
  EXPECT_EQ(refusal(" 123456.5", TFieldType::ftBCD, 2, 7),
            "The value 123456.5 of the column \"AMOUNT\" has 6 digits before the decimal point; the column takes 5.");
  EXPECT_EQ(refusal("1.239", TFieldType::ftBCD, 2, 7),
            "The value 1.239 of the column \"AMOUNT\" has 3 digits after the decimal point; the column takes 2.");
  EXPECT_EQ(refusal("1e39", TFieldType::ftSingle), "The value 1e39 of the column \"AMOUNT\" is out of REAL's range.");
  EXPECT_EQ(refusal("maybe", TFieldType::ftBoolean), "'maybe' is not a valid boolean value");
}

// Scripts get the same integer rules: sign, digits and surrounding blanks only. Hex in either
// form, fractions, anything past int64 and empty text all return false.
TEST(ValueCheck, DecimalIntegersForScripts) {
  struct TCase {
    const char* Text;
    bool Valid;
    int64_t Value;
  } cases[] = {{" -12 ", true, -12}, {"+3", true, 3},   {"0x10", false, 0},
               {"$FF", false, 0},    {"1.0", false, 0}, {"9223372036854775808", false, 0},
               {"", false, 0}};
  for (const auto& c : cases) {
    int64_t value = 0;
    EXPECT_EQ(TryDecimalInteger(c.Text, value), c.Valid) << c.Text;
    // The value is compared only on success, since the table states nothing about what a failing
    // call leaves in it.
    if (c.Valid) {
      EXPECT_EQ(value, c.Value) << c.Text;
    }
  }
}

}  // namespace
