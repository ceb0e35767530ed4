#include "engine/UValueCheck.h"

#include <cctype>
#include <vector>

#include "base/UStrings.h"
#include "engine/UDateFormatParser.h"

namespace {

struct TDateParts {
  int Year = -1, Month = -1, Day = -1, Hour = -1, Minute = -1, Second = -1;
  bool Pm = false, HasAmPm = false, Hour12 = false;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Up to maxDigits digits at pos (at least one); -1 when there is none.
int ReadNumber(const std::string& text, size_t& pos, size_t maxDigits) {
  size_t start = pos;
  int value = 0;
  while (pos < text.size() && pos - start < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos])))
    value = value * 10 + (text[pos++] - '0');
  return pos == start ? -1 : value;
}

bool StartsWith(const std::string& text, size_t pos, const char* part) {
  return text.compare(pos, std::string(part).size(), part) == 0;
}

enum class TMatch { Yes, No, Unknown };

TMatch MatchFormat(const std::string& value, const std::string& format, TDateParts& parts) {
  const std::string f = UpperCase(format);
  const std::string v = UpperCase(Trim(value));
  size_t fp = 0, vp = 0;
  while (fp < f.size()) {
    int n = 0;
    auto number = [&](size_t digits, int& into) {
      n = ReadNumber(v, vp, digits);
      into = n;
      return n >= 0;
    };
    int ignored = 0;
    if (StartsWith(f, fp, "YYYY")) {
      if (!number(4, parts.Year)) return TMatch::No;
      fp += 4;
    } else if (StartsWith(f, fp, "HH24")) {
      if (!number(2, parts.Hour)) return TMatch::No;
      fp += 4;
    } else if (StartsWith(f, fp, "HH12")) {
      if (!number(2, parts.Hour)) return TMatch::No;
      parts.Hour12 = true;
      fp += 4;
    } else if (StartsWith(f, fp, "HH")) {
      if (!number(2, parts.Hour)) return TMatch::No;
      parts.Hour12 = f.find("AM") != std::string::npos || f.find("PM") != std::string::npos;
      fp += 2;
    } else if (StartsWith(f, fp, "MI")) {
      if (!number(2, parts.Minute)) return TMatch::No;
      fp += 2;
    } else if (StartsWith(f, fp, "MM")) {
      if (!number(2, parts.Month)) return TMatch::No;
      fp += 2;
    } else if (StartsWith(f, fp, "DD")) {
      if (!number(2, parts.Day)) return TMatch::No;
      fp += 2;
    } else if (StartsWith(f, fp, "SS")) {
      if (!number(2, parts.Second)) return TMatch::No;
      fp += 2;
    } else if (StartsWith(f, fp, "NNNNNN")) {
      if (!number(6, ignored)) return TMatch::No;
      fp += 6;
    } else if (StartsWith(f, fp, "FF")) {
      fp += 2;
      size_t digits = 0;
      while (fp < f.size() && std::isdigit(static_cast<unsigned char>(f[fp]))) digits = digits * 10 + (f[fp++] - '0');
      if (digits == 0) digits = 12;
      if (!number(digits, ignored)) return TMatch::No;
    } else if (StartsWith(f, fp, "AM") || StartsWith(f, fp, "PM")) {
      if (StartsWith(v, vp, "AM") || StartsWith(v, vp, "PM"))
        parts.Pm = v[vp] == 'P';
      else
        return TMatch::No;
      parts.HasAmPm = true;
      vp += 2;
      fp += 2;
    } else if (std::isalpha(static_cast<unsigned char>(f[fp]))) {
      return TMatch::Unknown;
    } else {
      // A separator of the format takes any one character that is no digit.
      if (vp >= v.size() || std::isdigit(static_cast<unsigned char>(v[vp]))) return TMatch::No;
      ++fp;
      ++vp;
    }
  }
  return vp == v.size() ? TMatch::Yes : TMatch::No;
}

bool PartsInRange(const TDateParts& p) {
  if (p.Month != -1 && (p.Month < 1 || p.Month > 12)) return false;
  if (p.Day != -1) {
    if (p.Day < 1) return false;
    if (p.Month != -1 && p.Year != -1 && p.Day > DaysIn(p.Year, p.Month)) return false;
    if (p.Day > 31) return false;
  }
  if (p.Year == 0) return false;
  if (p.Hour != -1) {
    if (p.Hour12 ? (p.Hour < 1 || p.Hour > 12) : p.Hour > 24) return false;
    if (p.Hour == 24 && (p.Minute > 0 || p.Second > 0)) return false;
  }
  if (p.Minute > 59 || p.Second > 59) return false;
  return true;
}

}  // namespace

bool DateTimeTextAccepted(const std::string& value, const std::string& format, TFieldType type) {
  std::vector<std::string> formats;
  if (SameText(Trim(format), TDateFormatParser::Iso8601Format)) {
    // The parser has judged the value already, in the dry run as in the real one; what
    // is left is what the statement then asks of its text.
    formats.push_back(TDB2DateFormatParser::Iso8601SqlFormat);
  } else if (!Trim(format).empty()) {
    formats.push_back(format);
  } else if (type == TFieldType::ftTime) {
    formats = {"HH24:MI:SS", "HH24.MI.SS", "HH24:MI"};
  } else {
    formats = {"YYYY-MM-DD",
               "YYYY-MM-DD HH24:MI:SS",
               "YYYY-MM-DD HH24:MI",
               "YYYY-MM-DD HH24:MI:SS.FF",
               "YYYY-MM-DD-HH24.MI.SS",
               "YYYY-MM-DD-HH24.MI.SS.FF"};
  }
  for (const auto& f : formats) {
    TDateParts parts;
    TMatch match = MatchFormat(value, f, parts);
    if (match == TMatch::Unknown) return true;
    if (match == TMatch::Yes && PartsInRange(parts)) return true;
  }
  return false;
}

int IntegerDigits(const std::string& decimal) {
  int digits = 0;
  bool leading = true;
  for (char c : decimal) {
    if (c == '.' || c == ',' || c == 'e' || c == 'E') break;
    if (!std::isdigit(static_cast<unsigned char>(c))) continue;
    if (leading && c == '0') continue;
    leading = false;
    ++digits;
  }
  return digits;
}

size_t LengthInColumn(const std::string& utf8, TFieldType type) {
  if (type != TFieldType::ftWideString && type != TFieldType::ftFixedWideChar) return utf8.size();
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte belongs to the character before
    units += c >= 0xF0 ? 2 : 1;        // beyond the first plane: a surrogate pair
  }
  return units;
}
