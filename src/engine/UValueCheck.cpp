/*
 * Checks source values against what a DB2 destination column would take, before any write. Date
 * and time text is matched element by element against one or more formats and its parts are then
 * range-checked. Text length is counted the way the column counts it (bytes or UTF-16 code units),
 * and trailing blanks past the limit are allowed. Numeric and boolean text is split into sign,
 * whole digits, fraction digits and exponent, reduced to plain digits, then checked against the
 * column type's range, giving a TColumnValue that holds either the value or a refusal message. No
 * helper keeps state between calls.
 */
#include "engine/UValueCheck.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "base/UStrings.h"
#include "engine/UDateFormatParser.h"

namespace {

// A part stays -1 when the format has no element for it, so PartsInRange checks only what was
// read.
struct TDateParts {
  int Year = -1, Month = -1, Day = -1, Hour = -1, Minute = -1, Second = -1;
  bool Pm = false, HasAmPm = false, Hour12 = false;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12; PartsInRange refuses any other month before calling this.
int DaysIn(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Up to maxDigits digits at pos (at least one); -1 when there is none.
int ReadNumber(const std::string& text, size_t& pos, size_t maxDigits) {
  // Reads greedily: with maxDigits 4, "2024-01" at pos 0 gives 2024 and leaves pos at 4; with
  // maxDigits 2, "7-" gives 7 and leaves pos at 1.
  size_t start = pos;
  int value = 0;
  while (pos < text.size() && pos - start < maxDigits && std::isdigit(static_cast<unsigned char>(text[pos])))
    value = value * 10 + (text[pos++] - '0');
  return pos == start ? -1 : value;
}

// A pos at the very end of text compares an empty piece and gives false.
bool StartsWith(const std::string& text, size_t pos, const char* part) {
  return text.compare(pos, std::string(part).size(), part) == 0;
}

// Unknown: the format holds an element this matcher does not read.
enum class TMatch { Yes, No, Unknown };

// Walks format and trimmed value together, both in upper case. HH24 and HH12 are tried before HH,
// because otherwise the "24" would be read as separators and refused, being digits. For example,
// "2024-02-30" against "YYYY-MM-DD" gives Yes with Year 2024, Month 2 and Day 30, and PartsInRange
// then refuses it, since February 2024 has 29 days.
TMatch MatchFormat(const std::string& value, const std::string& format, TDateParts& parts) {
  const std::string f = UpperCase(format);
  const std::string v = UpperCase(Trim(value));
  size_t fp = 0, vp = 0;
  while (fp < f.size()) {
    int n = 0;
    // Stores the result even when it is -1, and reports whether at least one digit was read.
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
      // A bare HH counts as a 12-hour element only when AM or PM appears anywhere in the format.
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
      // FF followed by a count reads at most that many fraction digits, and a bare FF reads up to
      // 12. "FF3" on "1234" reads "123", and the leftover "4" then fails the next element or the
      // final end check.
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
      // Any other letter, such as a month-name element, is outside this matcher; Unknown makes the
      // caller accept the value.
      return TMatch::Unknown;
    } else {
      // A separator of the format takes any one character that is no digit.
      if (vp >= v.size() || std::isdigit(static_cast<unsigned char>(v[vp]))) return TMatch::No;
      ++fp;
      ++vp;
    }
  }
  // The value must be used up: "2024-01-01 10:00" against "YYYY-MM-DD" leaves " 10:00" and is
  // refused.
  return vp == v.size() ? TMatch::Yes : TMatch::No;
}

// Day is capped by the real month length only when both year and month were read, otherwise by 31.
// Year 0 is refused. Hour is 1 to 12 for a 12-hour element and at most 24 otherwise, and 24 only
// as 24:00:00. Parts left at -1 pass.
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

// Tries the formats in order, and the first Unknown or in-range match accepts. The field type
// matters only when no format is given: ftTime gets the time forms, every other type the date and
// timestamp forms. "2024-01-01-10.30.00" is accepted by the fifth default form.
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

// "é€😀" is 2+3+4 = 9 bytes in a character column, but 1+1+2 = 4 code units in a graphic column.
size_t LengthInColumn(const std::string& utf8, TFieldType type) {
  if (type != TFieldType::ftWideString && type != TFieldType::ftFixedWideChar) return utf8.size();
  size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte belongs to the character before
    units += c >= 0xF0 ? 2 : 1;        // beyond the first plane: a surrogate pair
  }
  return units;
}

bool TextFitsColumn(const std::string& utf8, TFieldType type, int size) {
  // A size of 0 or less means no known limit.
  if (size <= 0 || LengthInColumn(utf8, type) <= static_cast<size_t>(size)) return true;
  // Binary columns get no blank cutting: any byte past the size refuses the value.
  if (type == TFieldType::ftBytes || type == TFieldType::ftVarBytes) return false;
  // Example: "ab  " fits CHAR(2) once its blanks are cut, while "abc" does not. An all-blank text
  // counts as length 0 and fits.
  size_t end = utf8.find_last_not_of(' ');
  return LengthInColumn(utf8.substr(0, end == std::string::npos ? 0 : end + 1), type) <= static_cast<size_t>(size);
}

namespace {

// A number as written: its sign, the digits around its point and the power of ten of
// its exponent.
struct TNumberText {
  // Whole and Fraction hold the digits as written, without sign; Point records whether a separator
  // appeared, and Power is the signed exponent value.
  bool Negative = false;
  std::string Whole, Fraction;
  bool Point = false, Exponent = false;
  long Power = 0;
};

// DB2 removes blanks around a string it casts; tabs, line ends and the like stay and
// make the text no number.
std::string_view WithoutBlanks(std::string_view text) {
  // An all-blank text becomes empty, which ReadNumberText then refuses.
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// [sign] digits [separator [digits]] | [sign] separator digits, then [e [sign] digits].
bool ReadNumberText(std::string_view text, char separator, TNumberText& n) {
  std::string_view s = WithoutBlanks(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) n.Negative = s[i++] == '-';
  while (i < s.size() && IsDigit(s[i])) n.Whole += s[i++];
  if (i < s.size() && s[i] == separator) {
    n.Point = true;
    ++i;
    while (i < s.size() && IsDigit(s[i])) n.Fraction += s[i++];
  }
  // A sign or a separator alone ("-", ".") is no number.
  if (n.Whole.empty() && n.Fraction.empty()) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    n.Exponent = true;
    ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    size_t start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    // Beyond three digits no DOUBLE is left, and a shift of thousands of places is no
    // decimal any column holds.
    if (i == start || i - start > 3) return false;
    n.Power = std::strtol(std::string(s.substr(start, i - start)).c_str(), nullptr, 10);
    if (negative) n.Power = -n.Power;
  }
  // Anything left over, such as a second separator, a letter or a tab, makes the text no number.
  return i == s.size();
}

// The same number with its exponent applied and without leading zeros before the point
// or trailing zeros after it.
void Plain(TNumberText& n) {
  // Example: Whole "12", Fraction "5", Power -3 gives digits "125" and point -1, so one zero is
  // prepended; Whole then becomes "" and Fraction "0125", meaning 0.0125. Likewise "1.5e3" gives
  // "1500" with an empty fraction.
  std::string digits = n.Whole + n.Fraction;
  long point = static_cast<long>(n.Whole.size()) + n.Power;
  if (point < 0) {
    digits.insert(0, static_cast<size_t>(-point), '0');
    point = 0;
  } else if (point > static_cast<long>(digits.size())) {
    digits.append(static_cast<size_t>(point) - digits.size(), '0');
  }
  n.Whole = digits.substr(0, static_cast<size_t>(point));
  n.Fraction = digits.substr(static_cast<size_t>(point));
  // An all-zero whole part makes find_first_not_of return npos, so min erases it entirely.
  n.Whole.erase(0, std::min(n.Whole.find_first_not_of('0'), n.Whole.size()));
  // For an all-zero fraction, npos + 1 wraps to 0, so the whole fraction is erased.
  n.Fraction.erase(std::min(n.Fraction.find_last_not_of('0') + 1, n.Fraction.size()));
  // "-0.00" ends as an unsigned zero, so neither the integer nor the decimal text carries a sign.
  if (n.Whole.empty() && n.Fraction.empty()) n.Negative = false;
  n.Power = 0;
  n.Exponent = false;
}

// The integer of plain digits, when it is one of the range low..high.
bool IntegerInRange(const TNumberText& n, int64_t low, int64_t high, int64_t& value) {
  // Expects Plain to have removed leading zeros. Nineteen digits always fit a uint64, and twenty
  // or more exceed every int64 range, so longer texts are refused at once.
  if (!n.Fraction.empty() || n.Whole.size() > 19) return false;
  uint64_t magnitude = 0;
  if (!n.Whole.empty()) {
    auto [end, ec] = std::from_chars(n.Whole.data(), n.Whole.data() + n.Whole.size(), magnitude);
    if (ec != std::errc()) return false;
  }
  if (n.Negative) {
    // -(low + 1) + 1 is the size of low, computed without signed overflow. For SMALLINT that is
    // 32768, so "-32768" fits and "-32769" is refused.
    if (magnitude > static_cast<uint64_t>(-(low + 1)) + 1) return false;
    // The unsigned subtraction wraps, and converting back gives the negative value.
    value = static_cast<int64_t>(0 - magnitude);
  } else {
    if (magnitude > static_cast<uint64_t>(high)) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

bool IsIntegerType(TFieldType type) {
  return type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftWord ||
         type == TFieldType::ftAutoInc || type == TFieldType::ftLargeint;
}

bool IsDecimalType(TFieldType type) { return type == TFieldType::ftBCD || type == TFieldType::ftFMTBcd; }

bool IsFloatType(TFieldType type) {
  return type == TFieldType::ftFloat || type == TFieldType::ftCurrency || type == TFieldType::ftSingle ||
         type == TFieldType::ftExtended;
}

const char* TypeLabel(TFieldType type) {
  switch (type) {
    case TFieldType::ftSmallint:
      return "SMALLINT";
    case TFieldType::ftLargeint:
      return "BIGINT";
    case TFieldType::ftSingle:
      return "REAL";
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftExtended:
      return "DOUBLE";
    default:
      // This default also labels ftInteger, ftWord and ftAutoInc in range messages.
      return "INTEGER";
  }
}

bool ReadTruth(std::string_view text, bool& value) {
  static const char* const truths[] = {"t", "true", "y", "yes", "on", "1"};
  static const char* const falsehoods[] = {"f", "false", "n", "no", "off", "0"};
  // The match ignores case and surrounding blanks; only the exact listed words count.
  const std::string word = LowerCase(WithoutBlanks(text));
  for (const char* t : truths) {
    if (word == t) {
      value = true;
      return true;
    }
  }
  for (const char* f : falsehoods) {
    if (word == f) {
      value = false;
      return true;
    }
  }
  return false;
}

}  // namespace

bool TryDecimalInteger(const std::string& text, int64_t& value) {
  TNumberText n;
  // Any point or exponent refuses the text, even "1.0" or "1e2"; leading zeros are fine, so "007"
  // gives 7.
  if (!ReadNumberText(text, '.', n) || n.Point || n.Exponent) return false;
  Plain(n);
  return IntegerInRange(n, INT64_MIN, INT64_MAX, value);
}

TColumnValue ValueForColumn(const std::string& text, bool number, const TColumnShape& column, char decimalSeparator) {
  TColumnValue result;
  const TFieldType type = column.Type;
  const bool integer = IsIntegerType(type), decimal = IsDecimalType(type), real = IsFloatType(type);
  // Columns of any other type get Kind Unknown and no refusal.
  if (!integer && !decimal && !real && type != TFieldType::ftBoolean) return result;
  // An empty text is no value: NULL, as it always was for these columns.
  if (text.empty()) {
    result.Kind = TColumnValue::TKind::Null;
    return result;
  }
  const std::string shown = std::string(WithoutBlanks(text));
  auto outOfRange = [&](const std::string& why) {
    result.Refusal = "The value " + shown + " of the column \"" + column.Name + "\" " + why;
    return result;
  };
  TNumberText n;
  // A number from the source always uses ".", whatever separator the source text uses.
  const bool readable = ReadNumberText(text, number ? '.' : decimalSeparator, n);

  if (type == TFieldType::ftBoolean) {
    bool truth = false;
    int64_t whole = 0;
    // DB2 casts an integer to BOOLEAN by whether it is zero, a text only from its words.
    const bool wholeNumber = number && readable && !n.Point && !n.Exponent;
    // The number 2 gives true, while the number "2.0" is not whole and is refused, since ReadTruth
    // knows no such word.
    if (wholeNumber && TryDecimalInteger(text, whole)) {
      truth = whole != 0;
    } else if (!ReadTruth(text, truth)) {
      result.Refusal = "'" + text + "' is not a valid boolean value";
      return result;
    }
    result.Kind = TColumnValue::TKind::Integer;
    result.Integer = truth ? 1 : 0;
    return result;
  }

  if (integer) {
    // A source number may carry a point or exponent as long as its plain form has no fraction, so
    // "1.5e1" becomes 15. The text "15.0" is refused here, even though Plain would clear its
    // fraction.
    if (!readable || (!number && (n.Point || n.Exponent))) {
      result.Refusal = "'" + text + "' is not a valid integer value";
      return result;
    }
    Plain(n);
    if (!n.Fraction.empty()) {
      result.Refusal = "'" + text + "' is not a valid integer value";
      return result;
    }
    // This default INTEGER range also covers ftWord and ftAutoInc.
    int64_t low = INT32_MIN, high = INT32_MAX;
    if (type == TFieldType::ftSmallint) low = INT16_MIN, high = INT16_MAX;
    if (type == TFieldType::ftLargeint) low = INT64_MIN, high = INT64_MAX;
    if (!IntegerInRange(n, low, high, result.Integer))
      return outOfRange(std::string("is out of ") + TypeLabel(type) + "'s range.");
    result.Kind = TColumnValue::TKind::Integer;
    return result;
  }

  // DECFLOAT takes an exponent in text as well, and its digits are not limited here.
  const bool floating = decimal && column.Size < 0;  // DECFLOAT
  if (decimal) {
    if (!readable || (!number && !floating && n.Exponent)) {
      result.Refusal = "'" + text + "' is not a valid decimal value";
      return result;
    }
    Plain(n);
    if (column.Precision > 0 && !floating) {
      // Example: DECIMAL(5,2) allows 3 digits before the point. "123.456" is refused for its 3
      // fraction digits, but "123.450" fits because Plain trims the fraction to "45".
      const int before = column.Precision - column.Size;
      if (static_cast<int>(n.Whole.size()) > before)
        return outOfRange("has " + std::to_string(n.Whole.size()) +
                          " digits before the decimal point; the column takes " + std::to_string(before) + ".");
      if (static_cast<int>(n.Fraction.size()) > column.Size)
        return outOfRange("has " + std::to_string(n.Fraction.size()) +
                          " digits after the decimal point; the column takes " + std::to_string(column.Size) + ".");
    }
    result.Kind = TColumnValue::TKind::Text;
    // For example, "-.50" goes out as "-0.5".
    result.Text = (n.Negative ? "-" : "") + (n.Whole.empty() ? std::string("0") : n.Whole) +
                  (n.Fraction.empty() ? "" : "." + n.Fraction);
    return result;
  }

  if (!readable) {
    result.Refusal = "'" + text + "' is not a valid floating point value";
    return result;
  }
  // The number is rebuilt because the source may use another separator, a "+" sign, or no digits
  // on one side, none of which from_chars reads. "-.5e2" becomes "-0.5e2", which is -50.
  const std::string normal = (n.Negative ? "-" : "") + (n.Whole.empty() ? std::string("0") : n.Whole) + "." +
                             (n.Fraction.empty() ? std::string("0") : n.Fraction) + "e" + std::to_string(n.Power);
  double value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // ftSingle is held to float limits, every other float type to double limits. An overflow makes
  // from_chars report an error, which also refuses the value.
  const double largest = type == TFieldType::ftSingle ? FLT_MAX : DBL_MAX;
  const double smallest = type == TFieldType::ftSingle ? FLT_MIN : DBL_MIN;
  // A number too small for the column would be stored as another number, or as zero.
  if (ec != std::errc() || end != normal.data() + normal.size() || !std::isfinite(value) ||
      std::fabs(value) > largest || (value != 0 && std::fabs(value) < smallest))
    return outOfRange(std::string("is out of ") + TypeLabel(type) + "'s range.");
  result.Kind = TColumnValue::TKind::Float;
  result.Float = value;
  return result;
}
