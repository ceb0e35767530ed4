/*
 * Turns date and time texts from a source into texts a destination database accepts. Build, run at
 * the end of each subclass constructor, reads the detector's entries once into lookups: each
 * format name with the date part of each capture group, each database format with its name, and
 * the format choices. Parse resolves the format text (cached per text), detects a shape per value
 * when asked, hands the value to the ISO, special, spreadsheet or pattern path, and ends with the
 * subclass's FinishValue. The AM/PM and month memories persist across Parse calls until
 * ResetRunMemory or Detect clears them.
 */
#include "engine/UDateFormatParser.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "base/UExceptions.h"
#include "base/URegex.h"

// Build compares each parenthesised piece of a detector pattern with these texts character for
// character; a piece spelled any other way gets no token, and ConvertSpecial ignores its group.
const std::vector<std::pair<std::string, std::string>> TDateFormatParser::TokenTable = {
    {R"((\d{4}))", "YEAR_4_REG"},
    {R"((\d{2}))", "YEAR_2_REG"},
    {R"((1[0-2]|0?[1-9]))", "MONTH_D_REG"},
    {R"((1[0-2]|0[1-9]))", "MONTH_D_2_REG"},
    {R"(([^\d\s\-\\]*))", "MONTH_W_REG"},
    {R"(([1|2][0-9]|3[0-1]|0?[1-9]))", "DAY_REG"},
    {R"(([1|2][0-9]|3[0-1]|0[1-9]))", "DAY_2_REG"},
    {R"((2[0-4]|1[0-9]|0?[0-9]))", "HOUR_REG"},
    {R"(([0-5]?[0-9]))", "MINUTE_REG"},
    {R"((0?[0-9]|[1-5][0-9]))", "SECOND_REG"},
    {R"((\d{3}))", "F3_REG"},
    {R"((\d{6}))", "F6_REG"},
    {R"((\d{7}))", "F7_REG"},
};

namespace {

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Every occurrence of from, in any letter case, replaced by to.
std::string ReplaceAllText(std::string_view text, std::string_view from, std::string_view to) {
  std::string upper = UpperCase(text);
  std::string key = UpperCase(from);
  std::string result;
  size_t copied = 0;
  for (size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, at + key.size())) {
    result.append(text.substr(copied, at - copied));
    result.append(to);
    copied = at + key.size();
  }
  result.append(text.substr(copied));
  return result;
}

std::string TwoDigits(const std::string& text) { return text.size() == 1 ? "0" + text : text; }

// Last day a spreadsheet serial may stand for: 9999-12-31, counted from 1899-12-30.
constexpr double SpreadsheetDayLimit = 2958466.0;
constexpr long long MillisecondsPerDay = 86400000;

}  // namespace

TDateFormatParser::TDateFormatParser(const std::string& localeName)
    : Detector(std::make_unique<TDateFormatDetector>()),
      Translator(std::make_unique<TDateLocaleTranslator>(localeName)) {}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::Build() {
  // Matches a "(" up to the next ")" with no other "(" between, so each piece is a whole group
  // such as "(\d{4})"; piece k names capture group k + 1.
  static const TRegex groupPiece(R"(\([^\(]*\))");
  for (const TDateFormatDetector::TEntry& entry : Detector->GetEntries()) {
    TFormatInfo info;
    info.Entry = &entry;
    for (const TRegex::Match& piece : groupPiece.FindAll(entry.Pattern)) {
      std::string token;
      for (const auto& [text, name] : TokenTable)
        if (text == piece.Groups[0]) token = name;
      info.GroupTokens.push_back(token);
    }
    PatternByName[UpperCase(entry.FormatName)] = std::move(info);
  }
  for (const TDateFormatDetector::TEntry& entry : Detector->GetEntries()) {
    std::string dbFormat = ToDBFormat(entry.FormatName);
    // try_emplace keeps the position of the first name giving a database format, so the choice
    // order follows the detector; a later name with the same database format replaces only the
    // name, as happens for DB2 names differing only by " TZR".
    auto [it, added] = NameByDBFormatIndex.try_emplace(UpperCase(dbFormat), NameByDBFormat.size());
    if (added)
      NameByDBFormat.emplace_back(dbFormat, entry.FormatName);
    else
      NameByDBFormat[it->second].second = entry.FormatName;  // the later name wins
  }
  // Called from Build, which the subclass constructor calls, so the subclass's override runs,
  // after both lookups are filled.
  Initialize();
  FormatChoices.Add(AutoDetect);
  for (const auto& [dbFormat, name] : NameByDBFormat) FormatChoices.Add(dbFormat);
}

void TDateFormatParser::Initialize() {}
void TDateFormatParser::ConvertSpecial() {}

std::string TDateFormatParser::DetectDBFormat(const std::string& sample) {
  // Compared in upper case because ToDBFormat may upper-case the detector's answer, as DB2's does.
  std::string result = ToDBFormat(Detect(sample));
  if (UpperCase(result) == "CANNOT DETECT") result = ToDBFormat("yyyy-mm-dd hh24:mi:ss");
  return result;
}

std::string TDateFormatParser::Detect(const std::string& sample) {
  ResetRunMemory();
  return Detector->Detect(sample);
}

void TDateFormatParser::ResetRunMemory() {
  MonthFormatMemory.clear();
  AmFormatMemory.clear();
}

bool TDateFormatParser::IsFixedFormat(std::string_view format) {
  std::string text = Trim(format);
  return !(text.empty() || SameText(text, AutoDetect) || SameText(text, DetectPerRecord) ||
           SameText(text, TDateFormatDetector::CannotDetect));
}

std::string TDateFormatParser::FormatNameOf(const std::string& format) const {
  // For DB2, "dd/mm/yyyy" and "DD/MM/YYYY" both upper-case to the key of the same entry; an
  // unknown text comes back unchanged.
  auto it = NameByDBFormatIndex.find(UpperCase(format));
  return it == NameByDBFormatIndex.end() ? format : NameByDBFormat[it->second].second;
}

const TDateFormatParser::TFormatInfo* TDateFormatParser::InfoOf(const std::string& name) const {
  auto it = PatternByName.find(UpperCase(name));
  return it == PatternByName.end() ? nullptr : &it->second;
}

bool TDateFormatParser::IsSpecial(const std::string& name) const { return SpecialFormats.count(UpperCase(name)) > 0; }
void TDateFormatParser::AddSpecial(const std::string& name) { SpecialFormats.insert(UpperCase(name)); }

bool TDateFormatParser::IsSpreadsheetFormat(std::string_view name) {
  return SameText(name, "Excel DateTime") || SameText(name, "Excel Date") || SameText(name, "Excel Time");
}

std::string TDateFormatParser::Parse(const std::string& value, const std::string& format, TFieldType columnType) {
  // Set before the empty check, so an empty value leaves LastValueMatched true and CurrentFormat
  // unchanged.
  CurrentValue = value;
  Matched = true;
  if (value.empty()) return std::string();
  GivenFormat = format;
  const TResolvedFormat& given = Resolve(format);
  // The reference given stays valid although this second Resolve may insert, since unordered_map
  // insertion moves no element. The detector is called directly, so the run memories survive from
  // row to row.
  const TResolvedFormat& current = given.PerRecord ? Resolve(Detector->Detect(value)) : given;
  CurrentFormat = current.Name;
  if (given.PerRecord) Matched = CurrentFormat != TDateFormatDetector::CannotDetect;
  // The order decides a format that is several at once: ISO before special, special before
  // spreadsheet. A format known to none of them only passes through FinishValue.
  if (current.Iso) {
    ConvertIso8601(columnType);
  } else if (current.Special) {
    ConvertSpecial();
  } else if (current.Spreadsheet) {
    SpreadsheetConversion();
  } else if (current.Info) {
    Matched = current.Info->Entry->Regex.Contains(UpperCase(value));
  }
  FinishValue();
  return CurrentValue;
}

const TDateFormatParser::TResolvedFormat& TDateFormatParser::Resolve(const std::string& format) {
  // Keyed by the exact text, so "DD/MM/YYYY" and "dd/mm/yyyy" get separate entries; under detect
  // per record each detected name is cached too.
  auto it = Resolved.find(format);
  if (it != Resolved.end()) return it->second;
  TResolvedFormat r;
  r.PerRecord = LowerCase(format) == DetectPerRecord;
  r.Name = r.PerRecord ? format : FormatNameOf(format);
  r.Special = IsSpecial(r.Name);
  r.Spreadsheet = IsSpreadsheetFormat(r.Name);
  r.Iso = SameText(r.Name, Iso8601Format);
  r.Info = InfoOf(r.Name);
  return Resolved.emplace(format, std::move(r)).first->second;
}

void TDateFormatParser::AmPmStep() {
  // Once a format has shown a local AM/PM word, every later value of it is translated without
  // asking again until ResetRunMemory; the "AM" test here is case-sensitive, unlike MonthStep's.
  bool applies = AmFormatMemory.count(CurrentFormat) > 0;
  if (!applies && Contains(CurrentFormat, "AM") && Translator->HasLocalAmPm(CurrentValue)) {
    AmFormatMemory.insert(CurrentFormat);
    applies = true;
  }
  if (applies) CurrentValue = Translator->TranslateAmPm(CurrentValue);
}

void TDateFormatParser::MonthStep() {
  bool applies = MonthFormatMemory.count(CurrentFormat) > 0;
  if (!applies && Contains(UpperCase(CurrentFormat), "MON") && Translator->HasLocalMonth(CurrentValue)) {
    MonthFormatMemory.insert(CurrentFormat);
    applies = true;
  }
  if (applies) CurrentValue = Translator->TranslateMonths(CurrentValue);
}

void TDateFormatParser::ZoneStep() {
  if (!Contains(CurrentFormat, "TZR")) return;
  // The zone must stand apart from the time: without the blank before it, a value that
  // carries no zone would lose the last digits of its fraction instead.
  static const TRegex zone(R"((?<=\s)[+|-]?(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
  // Cuts from the zone's start to the end, keeping the blank before it: "10:20:30 +02:00" becomes
  // "10:20:30 ".
  if (auto m = zone.Find(CurrentValue)) CurrentValue.erase(m->Position);
}

void TDateFormatParser::SpreadsheetConversion() {
  const char separator = Translator->DecimalSeparator();
  const double serial = StrToFloat(CurrentValue, separator);
  // A non-finite serial gets -1 so the check below refuses it; NaN also fails serial >= 0.
  long long ms = std::isfinite(serial) ? std::llround(serial * MillisecondsPerDay) : -1;
  // The millisecond test catches rounding: a serial just below the limit can round up to the limit
  // itself and is refused then.
  if (!(serial >= 0 && serial < SpreadsheetDayLimit) || ms < 0 ||
      ms >= static_cast<long long>(SpreadsheetDayLimit) * MillisecondsPerDay)
    throw EConvertError("'" + CurrentValue + "' is not a valid spreadsheet date");
  // Example: serial 1.5 gives 129600000 ms, 1 day and 43200 seconds, so "12:00:00" on the day
  // after the base; 0.99999999 rounds to 86399999 ms and gives "23:59:59".
  const long long days = ms / MillisecondsPerDay;
  const long long seconds = (ms % MillisecondsPerDay) / 1000;
  char time[16];
  std::snprintf(time, sizeof time, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
  using namespace std::chrono;
  const year_month_day date{sys_days{1899y / December / 30} + std::chrono::days{days}};
  char dateText[16];
  std::snprintf(dateText, sizeof dateText, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  // A whole-day serial in a date-time column still needs its time, or the date-time
  // format would not accept it; a fraction is kept whatever name was chosen.
  if (serial < 1 && !SameText(CurrentFormat, "Excel DateTime"))
    CurrentValue = time;
  else if (Contains(CurrentValue, std::string(1, separator)) || SameText(CurrentFormat, "Excel DateTime"))
    CurrentValue = std::string(dateText) + " " + time;
  else
    CurrentValue = dateText;
}

// DB2 ------------------------------------------------------------------------------

TDB2DateFormatParser::TDB2DateFormatParser(const std::string& localeName) : TDateFormatParser(localeName) { Build(); }

std::string TDB2DateFormatParser::ToDBFormat(const std::string& name) const {
  static const std::vector<TRegex> fractionRuns = [] {
    std::vector<TRegex> runs;
    for (int n = 12; n >= 1; --n) runs.emplace_back("(f{" + std::to_string(n) + "})");
    return runs;
  }();
  std::string result = ReplaceAll(name, " TZR", "");
  // Longest run first, and the upper-case replacement is never matched by the later lowercase
  // patterns: "ss.ffffff" becomes "SS.FF6", not six FF1s.
  for (int n = 12; n >= 1; --n) result = fractionRuns[12 - n].ReplaceAll(result, "FF" + std::to_string(n));
  return UpperCase(result);
}

void TDB2DateFormatParser::FinishValue() {
  AmPmStep();
  ZoneStep();
  MonthStep();
  // A format holding an uppercase T gets every uppercase T of the value turned into a blank, so
  // "…T10:20:30" becomes "… 10:20:30".
  if (Contains(CurrentFormat, "T")) CurrentValue = ReplaceAll(CurrentValue, "T", " ");
}

void TDB2DateFormatParser::ConvertIso8601(TFieldType columnType) {
  const std::string quoted = "'" + CurrentValue + "'";
  if (columnType == TFieldType::ftTime)
    throw EConvertError(quoted + ": the format " + std::string(Iso8601Format) +
                        " loads DATE and TIMESTAMP columns; a TIME column would lose the date");
  const TIsoDateTime value = TIsoDateTime::Read(CurrentValue);
  if (!value.FractionFits(TimestampFractionDigits))
    throw EConvertError(quoted + " has more than " + std::to_string(TimestampFractionDigits) +
                        " digits of a second; a TIMESTAMP keeps " + std::to_string(TimestampFractionDigits));
  CurrentValue = value.Text(TimestampFractionDigits);
  // The text is "YYYY-MM-DD hh:mm:ss.ffffff", so from character 10 on it is the time with its
  // leading blank; a DATE column takes only midnight.
  if (columnType == TFieldType::ftDate && CurrentValue.substr(10) != " 00:00:00.000000")
    throw EConvertError(quoted + " has a time of day (" + CurrentValue.substr(11) + (value.HadZone ? " UTC" : "") +
                        ") that a DATE column would lose");
}

std::string TDB2DateFormatParser::GetSqlFormat(const std::string& format) {
  if (SameText(Trim(format), Iso8601Format)) return Iso8601SqlFormat;
  // The DateTime name goes first: "EXCEL DATE" is its prefix and would otherwise turn "Excel
  // DateTime" into "YYYY-MM-DDTime".
  std::string result = ReplaceAllText(format, "EXCEL DATETIME", "YYYY-MM-DD HH24:MI:SS");
  result = ReplaceAllText(result, "EXCEL DATE", "YYYY-MM-DD");
  result = ReplaceAllText(result, "EXCEL TIME", "HH24:MI:SS");
  result = ReplaceAll(result, " TZR", "");
  return ReplaceAll(result, "T", " ");
}

// SQLite ---------------------------------------------------------------------------

TSqliteDateFormatParser::TSqliteDateFormatParser(const std::string& localeName) : TDateFormatParser(localeName) {
  Build();
}

std::string TSqliteDateFormatParser::ToDBFormat(const std::string& name) const { return name; }

void TSqliteDateFormatParser::Initialize() {
  // Every non-Excel format is marked special, so Parse rebuilds it in ConvertSpecial; Excel names
  // stay out because Parse tries special before spreadsheet.
  for (const TDateFormatDetector::TEntry& entry : Detector->GetEntries())
    if (!Contains(LowerCase(entry.FormatName), "excel")) AddSpecial(entry.FormatName);
}

void TSqliteDateFormatParser::ConvertSpecial() {
  // A value that cannot be rebuilt goes on as it came, not half-translated.
  const std::string original = CurrentValue;
  AmPmStep();
  MonthStep();
  const TFormatInfo* info = InfoOf(CurrentFormat);
  // Matched before the zone is cut: the zone's own hour and minute groups come after the
  // time's and are passed over below, so the time is read from the time.
  std::optional<TRegex::Match> m = info ? info->Entry->Regex.Find(CurrentValue) : std::nullopt;
  ZoneStep();
  if (!m) {
    CurrentValue = original;
    Matched = false;
    return;
  }
  // Set keeps only the first text of each part, so later groups for the same part, such as the
  // zone's hour and minute, are ignored.
  struct TPart {
    std::string Text;
    bool Found = false;
    void Set(std::string text) {
      if (!Found) Text = std::move(text), Found = true;
    }
  } year, month, day, hour, minute, second, fraction;
  for (size_t k = 1; k <= info->GroupTokens.size() && k < m->Groups.size(); ++k) {
    const std::string& token = info->GroupTokens[k - 1];
    std::string text = Trim(m->Groups[k]);
    if (token == "YEAR_4_REG") {
      year.Set(text);
    } else if (token == "YEAR_2_REG") {
      year.Set("20" + text);
    } else if (token == "MONTH_D_REG" || token == "MONTH_D_2_REG") {
      month.Set(text);
    } else if (token == "MONTH_W_REG") {
      std::string number = Translator->MonthWordsToNumbers(text);
      int value = 0;
      // A word that is no month name (or only begins like one) must not end up as a
      // half-translated month.
      if (!TryStrToInt(number, value) || value < 1 || value > 12 || number != std::to_string(value)) {
        CurrentValue = original;
        Matched = false;
        return;
      }
      month.Set(number);
    } else if (token == "DAY_REG" || token == "DAY_2_REG") {
      day.Set(text);
    } else if (token == "HOUR_REG") {
      if (!text.empty()) hour.Set(text);
    } else if (token == "MINUTE_REG") {
      if (!text.empty()) minute.Set(text);
    } else if (token == "SECOND_REG") {
      second.Set(text);
    } else if (Contains(token, "F")) {
      fraction.Set(text);
    }
  }
  // Reads the upper-cased value after AmPmStep has turned local words into AM/PM: "3:15 PM" gives
  // hour 15, "12:05 AM" gives 0, padded to "00" below.
  if (hour.Found && Contains(CurrentFormat, "AM")) {
    const std::string upper = UpperCase(CurrentValue);
    int h = StrToIntDef(hour.Text, 0);
    if (Contains(upper, "PM") && h < 12)
      hour.Text = std::to_string(h + 12);
    else if (Contains(upper, "AM") && h == 12)
      hour.Text = "0";
  }
  // Each time part needs the one before it. Without a year the result starts with a blank that
  // FinishValue trims, so "3:15 PM" ends as "15:15".
  std::string result;
  if (year.Found) result = year.Text + "-" + TwoDigits(month.Text) + "-" + TwoDigits(day.Text);
  if (hour.Found) {
    result += " " + TwoDigits(hour.Text);
    if (minute.Found) {
      result += ":" + TwoDigits(minute.Text);
      if (second.Found) {
        result += ":" + TwoDigits(second.Text);
        if (fraction.Found) result += "." + fraction.Text;
      }
    }
  }
  CurrentValue = result;
}

void TSqliteDateFormatParser::ConvertIso8601(TFieldType) {
  const TIsoDateTime value = TIsoDateTime::Read(CurrentValue);
  // With a time, as many fraction digits as the source wrote; a date alone keeps its first ten
  // characters, "yyyy-mm-dd".
  CurrentValue = value.HasTime ? value.Text(value.Fraction.size()) : value.Text(0).substr(0, 10);
}

// Trimming also drops the blank ZoneStep leaves and the leading blank of a time-only rebuild.
void TSqliteDateFormatParser::FinishValue() { CurrentValue = Trim(CurrentValue); }
