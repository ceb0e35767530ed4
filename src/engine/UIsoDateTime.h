#pragma once

#include <string>
#include <string_view>

// A date or timestamp in the ISO 8601 shapes that SQLite's date and time functions,
// most ORMs and JSON write:
//
//   YYYY-MM-DD
//   YYYY-MM-DD hh:mm          YYYY-MM-DDThh:mm
//   YYYY-MM-DD hh:mm:ss       YYYY-MM-DDThh:mm:ss
//   YYYY-MM-DD hh:mm:ss.f     with 1 to 9 digits of a second
//
// each form with a time optionally followed (after blanks or not) by "Z" or an offset
// "+hh:mm", "+hhmm" or "+hh" (or "-"). Letters may be in either case. 24:00 (with
// nothing but zeros after it) stands for the midnight that ends the day.
//
// A value with an offset is moved to UTC, so that instants written in different zones
// compare correctly in a column that keeps no zone; a value without one is taken as it
// stands.
struct TIsoDateTime {
  // The name the format goes by in field maps and format choices.
  static constexpr const char* FormatName = "ISO 8601";
  // The shapes, as a pattern over the upper-cased text. Only the shape: whether the
  // day exists in its month is left to Read.
  static const char* const Pattern;

  int Year = 0, Month = 0, Day = 0;
  int Hour = 0, Minute = 0, Second = 0;
  std::string Fraction;  // the digits after the point as written, "" without
  bool HasTime = false;  // false for the date-only shape
  bool HadZone = false;  // "Z" or an offset was given: the value was moved to UTC

  // The value of text, in UTC. Raises EConvertError naming the text when it has none of
  // the shapes, names a day its month does not have, or lies outside the years 1 to
  // 9999 once in UTC.
  static TIsoDateTime Read(std::string_view text);

  // True when every digit of the fraction after the first `digits` is zero.
  bool FractionFits(size_t digits) const;
  // "YYYY-MM-DD hh:mm:ss" followed by the first `digits` digits of the fraction (zeros
  // added as needed) after a point; no point when `digits` is 0.
  std::string Text(size_t digits) const;
};
