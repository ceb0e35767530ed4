// What the dry run takes for a date or time the destination would read, and the
// digits it counts before the decimal point of a DECIMAL.
#include <gtest/gtest.h>

#include "engine/UValueCheck.h"

namespace {

TEST(ValueCheck, DateTimeTextsAsTheDestinationReadsThem) {
  struct TCase {
    const char* Value;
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
  for (const auto& c : cases)
    EXPECT_EQ(DateTimeTextAccepted(c.Value, c.Format, c.Type), c.Accepted) << c.Value << " / " << c.Format;
}

TEST(ValueCheck, DigitsBeforeTheDecimalPoint) {
  EXPECT_EQ(IntegerDigits("-0012.50"), 2);
  EXPECT_EQ(IntegerDigits("0.001"), 0);
  EXPECT_EQ(IntegerDigits("12345678"), 8);
}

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

}  // namespace
