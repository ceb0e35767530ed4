#include "dialect/UColumnTypeRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The declared type cut into its name and the numbers in parentheses:
// "decimal(10, 2)" gives "DECIMAL", 10, 2; "unsigned big int" gives "UNSIGNED BIG INT".
struct TDeclared {
  std::string Name;
  std::vector<int64_t> Args;
};

TDeclared Parse(const std::string& declaredType) {
  TDeclared d;
  std::string text = Trim(declaredType);
  size_t open = text.find('(');
  std::string name = open == std::string::npos ? text : text.substr(0, open);
  // Runs of blanks inside the name count as one: "double  precision".
  std::string folded;
  for (char c : Trim(name)) {
    bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (blank && (folded.empty() || folded.back() == ' ')) continue;
    folded += blank ? ' ' : c;
  }
  d.Name = UpperCase(folded);
  if (open != std::string::npos) {
    size_t close = text.find(')', open);
    std::string inside = text.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    size_t start = 0;
    while (start <= inside.size()) {
      size_t comma = inside.find(',', start);
      std::string part = inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      int64_t n = 0;
      if (TryStrToInt64(part, n)) d.Args.push_back(n);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  return d;
}

enum class TFamily {
  SmallInt,   // TINYINT, SMALLINT, INT2
  Int,        // INT, INTEGER, MEDIUMINT
  BigInt,     // BIGINT, INT8, UNSIGNED BIG INT
  Decimal,    // DECIMAL(p,s), NUMERIC(p,s)
  Numeric,    // NUMERIC, DECIMAL without a precision, and any other name of numeric affinity
  Double,     // REAL, DOUBLE, DOUBLE PRECISION, FLOAT
  Boolean,    // BOOLEAN, BOOL
  Date,
  Time,
  Timestamp,  // DATETIME, TIMESTAMP
  Varchar,    // CHAR(n), VARCHAR(n), CHARACTER(n), VARYING CHARACTER(n) ...
  Graphic,    // NCHAR(n), NVARCHAR(n), NATIVE CHARACTER(n)
  Text,       // TEXT, CLOB, NTEXT, and any other name of text affinity
  Blob,       // BLOB
  Values,     // no type, or one that says nothing: the values decide
};

// One rule per line: a declared type name (after SQLite's own "name(size)" is cut to the
// name) to the family that picks its DB2 type. Names not listed fall to their SQLite
// affinity below.
struct TRule {
  const char* Name;
  TFamily Family;
};

constexpr TRule Rules[] = {
    // Sized as DB2 users size integers: the declared width is the intent, and BIGINT
    // takes over only when the values prove the intent wrong.
    {"TINYINT", TFamily::SmallInt},
    {"SMALLINT", TFamily::SmallInt},
    {"INT2", TFamily::SmallInt},
    {"INT", TFamily::Int},
    {"INTEGER", TFamily::Int},
    {"MEDIUMINT", TFamily::Int},
    {"BIGINT", TFamily::BigInt},
    {"INT8", TFamily::BigInt},
    {"UNSIGNED BIG INT", TFamily::BigInt},
    // DECIMAL keeps exact decimals (money); without a precision SQLite keeps a number of
    // any shape, which DOUBLE holds.
    {"DECIMAL", TFamily::Decimal},
    {"NUMERIC", TFamily::Decimal},
    // SQLite keeps all three as an 8-byte float: DOUBLE holds every one exactly.
    {"REAL", TFamily::Double},
    {"DOUBLE", TFamily::Double},
    {"DOUBLE PRECISION", TFamily::Double},
    {"FLOAT", TFamily::Double},
    // DB2 before 11.1 has no BOOLEAN column; 0 and 1 fit SMALLINT.
    {"BOOLEAN", TFamily::Boolean},
    {"BOOL", TFamily::Boolean},
    {"DATE", TFamily::Date},
    {"TIME", TFamily::Time},
    {"DATETIME", TFamily::Timestamp},
    {"TIMESTAMP", TFamily::Timestamp},
    // CHAR pads a value with blanks to its length, so what came back would not equal
    // what SQLite held: every character type becomes VARCHAR.
    {"CHAR", TFamily::Varchar},
    {"CHARACTER", TFamily::Varchar},
    {"VARCHAR", TFamily::Varchar},
    {"VARYING CHARACTER", TFamily::Varchar},
    {"CHARACTER VARYING", TFamily::Varchar},
    {"NCHAR", TFamily::Graphic},
    {"NVARCHAR", TFamily::Graphic},
    {"NATIVE CHARACTER", TFamily::Graphic},
    {"NATIONAL CHARACTER", TFamily::Graphic},
    {"NATIONAL VARCHAR", TFamily::Graphic},
    {"TEXT", TFamily::Text},
    {"CLOB", TFamily::Text},
    {"NTEXT", TFamily::Text},
    {"BLOB", TFamily::Blob},
};

TFamily FamilyOf(const TDeclared& d) {
  for (const auto& rule : Rules)
    if (d.Name == rule.Name) {
      // NUMERIC and DECIMAL give an exact DECIMAL only with their precision.
      if (rule.Family == TFamily::Decimal && d.Args.empty()) return TFamily::Numeric;
      return rule.Family;
    }
  std::string affinity = SqliteAffinity(d.Name);
  if (affinity == "INTEGER") return TFamily::Int;
  if (affinity == "TEXT") return TFamily::Text;
  if (affinity == "REAL") return TFamily::Double;
  if (affinity == "NUMERIC") return TFamily::Numeric;
  return TFamily::Values;
}

std::string Sized(const char* type, int64_t length) { return std::string(type) + "(" + IntToStr(length) + ")"; }

std::string LobType(const char* type, int64_t longest) {
  return Sized(type, std::clamp<int64_t>(longest, db2_limits::DefaultLobLength, db2_limits::MaxLobLength));
}

// Text of at least declared bytes that holds the longest value: VARCHAR up to DB2's
// limit, CLOB beyond it (unless indexed, where the index refuses it with a clear message).
std::string TextType(int64_t declared, int64_t longest, bool indexed) {
  int64_t length = std::max<int64_t>({declared, longest, 1});
  if (length <= db2_limits::MaxVarchar || indexed) return Sized("VARCHAR", std::min<int64_t>(length, db2_limits::MaxVarchar));
  return LobType("CLOB", longest);
}

bool FitsInteger(const TColumnProfile& p, int64_t low, int64_t high) {
  return p.Integers == 0 || (p.MinInteger >= low && p.MaxInteger <= high);
}

// What the values alone call for, when the declared type says nothing or its family
// cannot hold them.
std::string TypeOfValues(const TColumnProfile& p, bool indexed) {
  if (p.NonNull() == 0) return "VARCHAR(255)";
  if (p.Blobs > 0) return LobType("BLOB", p.MaxBytes);
  if (p.Texts > 0) return TextType(255, p.MaxBytes, indexed);
  if (p.Reals > 0) return "DOUBLE";
  return FitsInteger(p, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()) ? "INTEGER"
                                                                                                  : "BIGINT";
}

std::string Count(int64_t n, const char* what) { return IntToStr(n) + " " + what + (n == 1 ? "" : "s"); }

}  // namespace

std::string SqliteAffinity(const std::string& declaredType) {
  std::string t = UpperCase(declaredType);
  if (t.find("INT") != std::string::npos) return "INTEGER";
  if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos)
    return "TEXT";
  if (Trim(t).empty() || t.find("BLOB") != std::string::npos) return "BLOB";
  if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
      t.find("DOUB") != std::string::npos)
    return "REAL";
  return "NUMERIC";
}

TColumnTypeChoice ChooseDB2ColumnType(const std::string& declaredType, const TColumnProfile* profile, bool indexed) {
  TDeclared d = Parse(declaredType);
  TFamily family = FamilyOf(d);
  TColumnProfile none;
  const TColumnProfile& p = profile ? *profile : none;
  int64_t declaredLength = d.Args.empty() ? 0 : d.Args[0];
  TColumnTypeChoice choice;

  // A value of another kind than the family holds (text in a number column, a number in
  // a date column, a blob anywhere but a BLOB) would be refused row by row: the column
  // takes the type the values call for instead, and says so.
  auto overruled = [&](const std::string& why) {
    choice.Type = TypeOfValues(p, indexed);
    choice.Note = "declared " + (Trim(declaredType).empty() ? std::string("without a type") : Trim(declaredType)) +
                  ", holds " + why + ": created as " + choice.Type;
    return choice;
  };
  bool numeric = family == TFamily::SmallInt || family == TFamily::Int || family == TFamily::BigInt ||
                 family == TFamily::Decimal || family == TFamily::Numeric || family == TFamily::Double ||
                 family == TFamily::Boolean;
  if (family != TFamily::Values && family != TFamily::Blob && p.Blobs > 0) return overruled(Count(p.Blobs, "blob"));
  if (numeric && p.NonNumericTexts > 0) return overruled(Count(p.NonNumericTexts, "text") + " that are no number");

  switch (family) {
    case TFamily::SmallInt:
    case TFamily::Int:
    case TFamily::BigInt:
    case TFamily::Boolean: {
      // SQLite keeps 1.5 in an INTEGER column as it is; DB2's integers would refuse it.
      if (p.Reals > 0 || p.MaxScale > 0) return overruled("numbers with a fraction");
      const char* type = family == TFamily::BigInt ? "BIGINT"
                         : family == TFamily::Int  ? "INTEGER"
                                                   : "SMALLINT";
      int64_t low = family == TFamily::Int ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int16_t>::min();
      int64_t high = family == TFamily::Int ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int16_t>::max();
      bool fits = family == TFamily::BigInt || (FitsInteger(p, low, high) && p.MaxIntegerDigits <= 18);
      choice.Type = fits ? type : "BIGINT";
      if (!fits)
        choice.Note = "declared " + Trim(declaredType) + ", holds values from " + IntToStr(p.MinInteger) + " to " +
                      IntToStr(p.MaxInteger) + ": created as BIGINT";
      return choice;
    }
    case TFamily::Decimal: {
      int64_t precision = std::clamp<int64_t>(d.Args[0], 1, db2_limits::MaxDecimalPrecision);
      int64_t scale = d.Args.size() > 1 ? std::clamp<int64_t>(d.Args[1], 0, precision) : 0;
      int64_t integerDigits = std::max<int64_t>(precision - scale, p.MaxIntegerDigits);
      int64_t neededScale = std::max<int64_t>(scale, p.MaxScale);
      if (integerDigits + neededScale > db2_limits::MaxDecimalPrecision) {
        choice.Type = "DOUBLE";
        choice.Note = "declared " + Trim(declaredType) + ", holds numbers of " + IntToStr(p.MaxIntegerDigits) +
                      " digits before and " + IntToStr(p.MaxScale) +
                      " after the point, more than a DECIMAL holds: created as DOUBLE";
        return choice;
      }
      choice.Type = "DECIMAL(" + IntToStr(integerDigits + neededScale) + "," + IntToStr(neededScale) + ")";
      if (integerDigits + neededScale != precision || neededScale != scale)
        choice.Note = "declared " + Trim(declaredType) + ", holds numbers of up to " + IntToStr(p.MaxIntegerDigits) +
                      " digits before and " + IntToStr(p.MaxScale) + " after the point: created as " + choice.Type;
      return choice;
    }
    case TFamily::Numeric:
      // Whole numbers beyond 15 digits would lose their last digits in a DOUBLE.
      if (p.Reals == 0 && p.MaxScale == 0 && p.MaxIntegerDigits > 15) {
        // SQLite's own integers all fit BIGINT; a text of more digits does not.
        choice.Type = p.Texts == 0 || p.MaxIntegerDigits <= 18 ? "BIGINT" : "DECIMAL(31,0)";
        return choice;
      }
      choice.Type = "DOUBLE";
      return choice;
    case TFamily::Double:
      choice.Type = "DOUBLE";
      return choice;
    case TFamily::Date:
    case TFamily::Time:
    case TFamily::Timestamp: {
      int64_t numbers = p.Integers + p.Reals;
      if (numbers > 0) return overruled(Count(numbers, "number") + " instead of date texts");
      if (family == TFamily::Time) {
        choice.Type = "TIME";
        return choice;
      }
      // A DATE column would drop the time of day the texts carry.
      choice.Type = family == TFamily::Date && p.TextsLongerThanDate == 0 ? "DATE" : "TIMESTAMP";
      if (family == TFamily::Date && p.TextsLongerThanDate > 0)
        choice.Note = "declared " + Trim(declaredType) + ", holds " + Count(p.TextsLongerThanDate, "value") +
                      " with a time of day: created as TIMESTAMP";
      return choice;
    }
    case TFamily::Varchar:
      choice.Type = TextType(declaredLength > 0 ? declaredLength : 255, p.MaxBytes, indexed);
      return choice;
    case TFamily::Graphic: {
      // A UTF-8 byte count is never below the UTF-16 count VARGRAPHIC measures.
      int64_t length = std::max<int64_t>({declaredLength > 0 ? declaredLength : 255, p.MaxBytes, 1});
      if (length <= db2_limits::MaxVargraphic) {
        choice.Type = Sized("VARGRAPHIC", length);
        return choice;
      }
      choice.Type = indexed ? Sized("VARGRAPHIC", db2_limits::MaxVargraphic) : LobType("DBCLOB", p.MaxBytes);
      return choice;
    }
    case TFamily::Text:
      // A long text stays a CLOB, which takes whatever a later run brings; a key or an
      // index cannot be built over a CLOB, so an indexed one is a VARCHAR instead.
      if (indexed) {
        choice.Type = TextType(255, p.MaxBytes, true);
        return choice;
      }
      choice.Type = LobType("CLOB", p.MaxBytes);
      return choice;
    case TFamily::Blob:
      choice.Type = LobType("BLOB", p.MaxBytes);
      return choice;
    case TFamily::Values:
      choice.Type = TypeOfValues(p, indexed);
      return choice;
  }
  return choice;
}

// ---------------------------------------------------------------------------
// The value-by-value twin of the profile query (TSqliteDBDictionary::ColumnProfileSql):
// each rule below is one of its expressions, so a query's columns get the types a
// table's columns would.

namespace {

// SQLite's trim(x): blanks only.
std::string_view TrimBlanks(std::string_view s) {
  size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A text the destination reads as a number: digits, a point, a sign, an exponent.
bool IsNumericText(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  if (t.empty()) return false;
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != '.' && c != 'e' && c != 'E' && c != '+' && c != '-')
      return false;
  }
  return digit;
}

// cast(text as real): the longest number at the start, 0 when there is none.
double RealOf(std::string_view text) {
  std::string_view t = TrimBlanks(text);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double value = 0;
  std::errc error = std::from_chars(t.data(), t.data() + t.size(), value).ec;
  if (error == std::errc::result_out_of_range)
    return t.find("e-") != std::string_view::npos || t.find("E-") != std::string_view::npos ? 0.0 : HUGE_VAL;
  return error == std::errc() ? value : 0.0;
}

// Digits before the point of a number: none below 1, "too many" from 1e18 on.
int IntegerDigitsOf(double value) {
  double a = std::fabs(value);
  if (a < 1) return 0;
  if (a >= 1e18) return 99;
  return static_cast<int>(IntToStr(static_cast<int64_t>(a)).size());
}

// Digits after the point as the number is written, trailing zeros left out; an exponent
// makes it "too many".
int ScaleOf(std::string_view text) {
  for (char c : text)
    if (c == 'e' || c == 'E') return 99;
  std::string_view t = TrimBlanks(text);
  size_t point = t.find('.');
  if (point == std::string_view::npos) return 0;
  size_t last = t.find_last_not_of('0');
  size_t kept = last == std::string_view::npos ? 0 : last + 1;
  return static_cast<int>(kept) - static_cast<int>(point + 1);
}

}  // namespace

TProfileNeeds ProfileNeeds(const std::string& declaredType) {
  TFamily family = FamilyOf(Parse(declaredType));
  TProfileNeeds needs;
  needs.Digits = family == TFamily::Decimal || family == TFamily::Numeric;
  bool integers = family == TFamily::SmallInt || family == TFamily::Int || family == TFamily::BigInt ||
                  family == TFamily::Boolean;
  needs.NonNumericTexts = needs.Digits || integers || family == TFamily::Double;
  // Numbers in a date column, or in one without a type, are typed by their range.
  needs.IntegerRange = integers || family == TFamily::Values || family == TFamily::Date ||
                       family == TFamily::Time || family == TFamily::Timestamp;
  needs.DateLength = family == TFamily::Date;
  return needs;
}

void AddToProfile(TColumnProfile& p, TValueKind kind, const std::string& text, const TProfileNeeds& needs) {
  if (kind == TValueKind::Null) {
    ++p.Nulls;
    return;
  }
  // A number's length never decides a type: only texts and blobs are measured.
  if (kind != TValueKind::Integer && kind != TValueKind::Float)
    p.MaxBytes = std::max<int64_t>(p.MaxBytes, static_cast<int64_t>(text.size()));
  switch (kind) {
    case TValueKind::Integer: {
      if (needs.IntegerRange) {
        int64_t value = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) value = 0;
        p.MinInteger = p.Integers == 0 ? value : std::min(p.MinInteger, value);
        p.MaxInteger = p.Integers == 0 ? value : std::max(p.MaxInteger, value);
      }
      ++p.Integers;
      if (!needs.Digits) return;
      size_t digits = text.find_first_not_of('-');
      p.MaxIntegerDigits =
          std::max(p.MaxIntegerDigits, static_cast<int>(digits == std::string::npos ? 0 : text.size() - digits));
      return;
    }
    case TValueKind::Float:
      ++p.Reals;
      if (!needs.Digits) return;
      p.MaxIntegerDigits = std::max(p.MaxIntegerDigits, IntegerDigitsOf(RealOf(text)));
      p.MaxScale = std::max(p.MaxScale, ScaleOf(text));
      return;
    case TValueKind::Bytes:
      ++p.Blobs;
      return;
    case TValueKind::Text:
    case TValueKind::DateTime:
    case TValueKind::Null:
      break;
  }
  ++p.Texts;
  if (needs.DateLength && CharCount(text) > 10) ++p.TextsLongerThanDate;
  if (!needs.NonNumericTexts && !needs.Digits) return;
  if (!IsNumericText(text)) {
    if (needs.NonNumericTexts) ++p.NonNumericTexts;
    return;
  }
  if (!needs.Digits) return;
  p.MaxIntegerDigits = std::max(p.MaxIntegerDigits, IntegerDigitsOf(RealOf(text)));
  p.MaxScale = std::max(p.MaxScale, ScaleOf(text));
}
