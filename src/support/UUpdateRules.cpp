/*
 * Decides when the program asks the version endpoint for a newer release, and compares the answer
 * with the running version. ParseVersion splits versions on dots, and they are compared part by
 * part as numbers. The reminder keeps two values under the program's settings key: a do-not-remind
 * flag and the local day of the last check as "yyyymmdd". DecideAutomaticCheck reads both in one
 * store transaction and sets them up on a first start; WriteCheckDate and WriteNotNotifyUpdate
 * update them later.
 */
#include "support/UUpdateRules.h"

#include <ctime>

#include "base/UStrings.h"
#include "support/UServiceSettings.h"

namespace {

const char* const NotNotifyUpdateValue = "NotNotifyUpdate";
const char* const CheckUpdateDateValue = "CheckUpdateDate";

bool ReadsAsTrue(const std::string& text) {
  std::string t = Trim(text);
  // "-1" is what WriteNotNotifyUpdate stores for a ticked box. The "False" written on a first run
  // matches none of these, so the reminder stays on.
  return t == "-1" || t == "1" || SameText(t, "True");
}

std::tm LocalTime(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

std::optional<std::vector<unsigned long>> ParseVersion(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  std::vector<unsigned long> parts;
  size_t start = 0;
  while (true) {
    size_t dot = t.find('.', start);
    std::string part = t.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // Each part has at most nine digits, so it fits an unsigned long even where that type has 32
    // bits, and stoul cannot overflow. An empty part, as in "1..2" or a trailing dot, rejects the
    // whole text.
    if (part.empty() || part.size() > 9) return std::nullopt;
    for (char c : part)
      if (c < '0' || c > '9') return std::nullopt;
    parts.push_back(std::stoul(part));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool IsNewerVersion(const std::string& latest, const std::string& current) {
  auto l = ParseVersion(latest);
  if (!l) return false;
  bool zero = true;
  for (auto p : *l) zero = zero && p == 0;
  if (zero) return false;
  // A current version that cannot be read is older than any real one.
  auto c = ParseVersion(current).value_or(std::vector<unsigned long>{});
  // Example: latest "1.10" and current "1.9" give [1,10] and [1,9]; part 1 decides, 10 > 9, so
  // latest is newer. An unreadable current is empty, so every part counts as 0 and any nonzero
  // latest wins.
  size_t n = std::max(l->size(), c.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned long a = i < l->size() ? (*l)[i] : 0;
    unsigned long b = i < c.size() ? c[i] : 0;
    if (a != b) return a > b;
  }
  return false;
}

std::string ShortVersion(const std::string& version) {
  size_t first = version.find('.');
  if (first == std::string::npos) return version;
  size_t second = version.find('.', first + 1);
  return version.substr(0, second);
}

std::string VersionCheckPath(const std::string& version) {
  return "/versioncheck.php?product=Ferrovan&version=" + EncodeQueryValue(version);
}

std::string FormatCheckDate(std::chrono::system_clock::time_point when) {
  std::tm tm = LocalTime(when);
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buffer;
}

namespace {

// The midnight starting the day "yyyymmdd"; nullopt for any other text.
std::optional<std::time_t> CheckDateMidnight(const std::string& storedDate) {
  std::string d = Trim(storedDate);
  if (d.size() != 8) return std::nullopt;
  for (char c : d)
    if (c < '0' || c > '9') return std::nullopt;
  std::tm tm{};
  tm.tm_year = std::stoi(d.substr(0, 4)) - 1900;
  tm.tm_mon = std::stoi(d.substr(4, 2)) - 1;
  tm.tm_mday = std::stoi(d.substr(6, 2));
  // With -1, mktime decides whether daylight saving applies, so the result is local midnight of
  // that day.
  tm.tm_isdst = -1;
  // The digit check lets month 13 or day 00 through, and these bounds reject them. mktime carries
  // a day past the month's end, such as 31 in a 30-day month, into the next month.
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31) return std::nullopt;
  std::time_t midnight = std::mktime(&tm);
  if (midnight == static_cast<std::time_t>(-1)) return std::nullopt;
  return midnight;
}

}  // namespace

bool IsCheckDue(const std::string& storedDate, std::chrono::system_clock::time_point now) {
  auto midnight = CheckDateMidnight(storedDate);
  // A date written today becomes due just after the next midnight, when more than 24 hours have
  // passed since its own midnight.
  return midnight && now - std::chrono::system_clock::from_time_t(*midnight) > std::chrono::hours(24);
}

TAutoCheck DecideAutomaticCheck(TSettingsStore& store, std::chrono::system_clock::time_point now) {
  TAutoCheck result = TAutoCheck::Due;
  store.Transaction([&] {
    std::string notNotify = store.ReadString(ProgramSettingsKey, NotNotifyUpdateValue);
    // An empty or blank flag marks a first start. The reminder is switched on and today counts as
    // checked, so the first request comes on a later day.
    if (Trim(notNotify).empty()) {
      store.WriteString(ProgramSettingsKey, NotNotifyUpdateValue, "False");
      store.WriteString(ProgramSettingsKey, CheckUpdateDateValue, FormatCheckDate(now));
      result = TAutoCheck::FirstRun;
      return;
    }
    if (ReadsAsTrue(notNotify)) {
      result = TAutoCheck::Off;
      return;
    }
    std::string date = store.ReadString(ProgramSettingsKey, CheckUpdateDateValue);
    // A date nobody can read would stop the reminder for good: it starts over today.
    if (!CheckDateMidnight(date)) {
      store.WriteString(ProgramSettingsKey, CheckUpdateDateValue, FormatCheckDate(now));
      result = TAutoCheck::NotDue;
      return;
    }
    result = IsCheckDue(date, now) ? TAutoCheck::Due : TAutoCheck::NotDue;
  });
  return result;
}

void WriteCheckDate(TSettingsStore& store, std::chrono::system_clock::time_point now) {
  store.WriteString(ProgramSettingsKey, CheckUpdateDateValue, FormatCheckDate(now));
}

void WriteNotNotifyUpdate(TSettingsStore& store, bool doNotRemind) {
  store.WriteString(ProgramSettingsKey, NotNotifyUpdateValue, doNotRemind ? "-1" : "0");
}
