/*
 * Parses ISO 8601 date and time text into fields moved to UTC, and writes those fields back as
 * "YYYY-MM-DD hh:mm:ss" with a chosen number of fraction digits. Read matches the upper-cased text
 * against Pattern, checks that the day exists in its month, and folds any offset into a chrono
 * instant before splitting it back into fields. The fraction is kept as written and never enters
 * the instant. A caller can use FractionFits to see whether cutting it to a width drops nonzero
 * digits, then call Text with that width.
 */
#include "engine/UIsoDateTime.h"

#include <chrono>
#include <cstdio>

#include "base/UExceptions.h"
#include "base/URegex.h"
#include "base/UStrings.h"

// Groups: 1 year, 2 month, 3 day, 4 hour, 5 minute, 6 second, 7 fraction, 8 zone,
// 9 offset sign, 10 offset hours, 11 offset minutes. Blanks before the zone are taken
// only together with one, so that a trailing blank is no more a shape after a time than
// after a date.
const char* const TIsoDateTime::Pattern = R"(^(\d{4})-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01]))"
                                          R"((?:[T ]([01][0-9]|2[0-4]):([0-5][0-9])(?::([0-5][0-9])(?:\.(\d{1,9}))?)?)"
                                          R"((?:\s*(Z|([+-])([01][0-9]|2[0-3])(?::?([0-5][0-9]))?))?)?$)";

namespace {

// An optional group that did not match comes back empty and counts as zero: a date-only text gives
// hour 0, and text without an offset gives an offset of 0.
int Number(const std::string& digits) { return digits.empty() ? 0 : std::stoi(digits); }

// Also true for an empty view, so a missing fraction passes the 24:00 check and fits any width.
bool AllZeros(std::string_view digits) { return digits.find_first_not_of('0') == std::string_view::npos; }

}  // namespace

TIsoDateTime TIsoDateTime::Read(std::string_view text) {
  static const TRegex shape(Pattern);
  const std::string quoted = "'" + std::string(text) + "'";
  // Upper-casing lets "t" and "z" match the pattern's T and Z, while the error messages quote the
  // text as given.
  const auto m = shape.Find(UpperCase(text));
  if (!m) throw EConvertError(quoted + " has none of the shapes of the format " + FormatName);
  const std::vector<std::string>& g = m->Groups;

  using namespace std::chrono;
  const year_month_day date{year{Number(g[1])}, month{static_cast<unsigned>(Number(g[2]))},
                            day{static_cast<unsigned>(Number(g[3]))}};
  // The pattern allows day 29 in any month, so 2023-02-29 matches and is only refused here.
  if (!date.ok()) throw EConvertError(quoted + " names a day its month does not have");

  TIsoDateTime result;
  result.HasTime = !g[4].empty();
  result.Fraction = g[7];
  result.HadZone = !g[8].empty();
  const int hour = Number(g[4]), minute = Number(g[5]), second = Number(g[6]);
  // 24:00 is the end of the day and the start of the next; anything later is no time.
  if (hour == 24 && (minute != 0 || second != 0 || !AllZeros(result.Fraction)))
    throw EConvertError(quoted + " is past the end of its day");
  // "+05:30" gives 330 minutes; "+05" leaves group 11 empty and gives 300.
  int offsetMinutes = Number(g[10]) * 60 + Number(g[11]);
  if (g[9] == "-") offsetMinutes = -offsetMinutes;

  // Subtracting the offset moves the value to UTC: 2024-01-01T01:00+02:00 becomes 2023-12-31
  // 23:00. An hour of 24 adds a whole day and lands on 00:00 of the next day.
  const sys_seconds instant = sys_days{date} + hours{hour} + minutes{minute} + seconds{second} - minutes{offsetMinutes};
  const sys_days utcDay = floor<days>(instant);
  const year_month_day utc{utcDay};
  // 9999-12-31T23:00-02:00 becomes year 10000 and is refused; 0001-01-01T00:00+01:00 falls back
  // into year 0.
  if (utc.year() < year{1} || utc.year() > year{9999})
    throw EConvertError(quoted + " lies outside the years 1 to 9999 in UTC");
  // Since floor gives the UTC midnight at or before the instant, this time of day is never
  // negative.
  const hh_mm_ss<seconds> time{instant - utcDay};
  result.Year = static_cast<int>(utc.year());
  result.Month = static_cast<int>(static_cast<unsigned>(utc.month()));
  result.Day = static_cast<int>(static_cast<unsigned>(utc.day()));
  result.Hour = static_cast<int>(time.hours().count());
  result.Minute = static_cast<int>(time.minutes().count());
  result.Second = static_cast<int>(time.seconds().count());
  return result;
}

bool TIsoDateTime::FractionFits(size_t digits) const {
  // Fraction "1200" fits 2 digits because only "00" is left over; "1234" does not.
  return Fraction.size() <= digits || AllZeros(std::string_view(Fraction).substr(digits));
}

std::string TIsoDateTime::Text(size_t digits) const {
  char text[32];
  // Read keeps the year between 1 and 9999, so the text stays well within 32 bytes.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", Year, Month, Day, Hour, Minute, Second);
  std::string result = text;
  if (digits == 0) return result;
  // substr stops at the end, so Fraction "5" with 3 digits becomes "500"; longer fractions are
  // cut, not rounded.
  std::string fraction = Fraction.substr(0, digits);
  fraction.append(digits - fraction.size(), '0');
  return result + "." + fraction;
}
