/*
 * Tests the update-check rules. IsNewerVersion compares versions part by part and refuses
 * malformed text, and the short-version, request-path and URL helpers build the texts shown and
 * sent. IsCheckDue decides from a stored yyyymmdd date whether a day has passed.
 * DecideAutomaticCheck reads the reminder settings from a TSettingsStore and may write them back.
 * Each settings case uses a fresh store in its own temporary folder, so no case reads what another
 * wrote.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "base/USettingsStore.h"
#include "support/TempDir.h"
#include "support/UServiceSettings.h"
#include "support/UUpdateRules.h"

namespace {

// Builds a local wall-clock time; tm_isdst = -1 lets mktime work out daylight saving, so the hours
// match the local midnight IsCheckDue compares against.
std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace

TEST(UpdateRulesTest, LatestIsNewerOnlyWhenItIsAHigherVersion) {
  struct Case {
    const char* latest;
    const char* current;
    bool newer;
  };
  // Parts compare as numbers and a missing part counts as 0. Any latest text that is not
  // dot-separated digits, or that has a part too long to hold, is never newer; "0" and "0.0" are
  // valid but lower.
  const Case cases[] = {
      {"1.10", "1.9", true},  // numbers, not texts
      {"1.9", "1.10", false},
      {"1.3", "1.2", true},
      {"1.2", "1.2", false},
      {"1.2.0", "1.2", false},  // a missing part is 0
      {"1.20", "1.2", true},
      {"1.2.1", "1.2.0.7", true},
      {"2", "1.99.99", true},
      {" 1.3\r\n", "1.2", true},  // the body as a server sends it
      {"abc", "0.1.0", false},
      {"0", "0.1.0", false},
      {"0.0", "0.1.0", false},
      {"", "0.1.0", false},
      {"1..2", "0.1.0", false},
      {"1.3-beta", "0.1.0", false},
      {"<html>Not Found</html>", "0.1.0", false},
      {"99999999999999999999", "0.1.0", false},  // too long to be a part
  };
  // The streamed texts name the failing pair, since one test covers every case.
  for (const auto& c : cases)
    EXPECT_EQ(IsNewerVersion(c.latest, c.current), c.newer) << c.latest << " vs " << c.current;
}

TEST(UpdateRulesTest, VersionTextsForTheUserAndTheRequest) {
  // Keeps only the first two dot parts; a version with fewer parts is returned whole.
  EXPECT_EQ(ShortVersion("1.2.1.20141215"), "1.2");
  EXPECT_EQ(ShortVersion("0.1"), "0.1");
  EXPECT_EQ(ShortVersion("7"), "7");
  EXPECT_EQ(VersionCheckPath("0.1.0"), "/versioncheck.php?product=Ferrovan&version=0.1.0");
  // The version is percent-encoded, so a space, '&' or '=' cannot change the query.
  EXPECT_EQ(VersionCheckPath("1.0 beta&x=1"), "/versioncheck.php?product=Ferrovan&version=1.0%20beta%26x%3D1");
  // Trailing slashes on the base are dropped before the path is added, so exactly one slash joins
  // them.
  EXPECT_EQ(ServiceUrl("https://example.test/ferro//", "/report_exception.php"),
            "https://example.test/ferro/report_exception.php");
}

TEST(UpdateRulesTest, CheckIsDueMoreThanADayAfterTheStoredMidnight) {
  struct Case {
    const char* stored;
    std::chrono::system_clock::time_point now;
    bool due;
  };
  // The stored date means local midnight of that day. A check is due only when now is strictly
  // more than 24 hours later: 00:00 the next day is not due, 00:01 is. Texts of the wrong length
  // or shape, or with month 13, are never due.
  const Case cases[] = {
      {"20261210", LocalTime(2026, 12, 11, 10), true},
      {"20261210", LocalTime(2026, 12, 10, 23, 59), false},  // the same day
      {"20261210", LocalTime(2026, 12, 11, 0, 0), false},    // exactly 24 hours
      {"20261210", LocalTime(2026, 12, 11, 0, 1), true},
      {"20261211", LocalTime(2026, 12, 11, 10), false},
      {"20251231", LocalTime(2026, 1, 1, 12), true},
      {"2026121", LocalTime(2026, 12, 11, 10), false},
      {"2026-12-10", LocalTime(2026, 12, 11, 10), false},
      {"20261310", LocalTime(2027, 12, 11, 10), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCheckDue(c.stored, c.now), c.due) << c.stored;
}

// The automatic check at start-up, from the reminder settings as they stand.
TEST(UpdateRulesTest, AutomaticCheckAsksOnlyWhenDue) {
  struct Case {
    const char* name;
    const char* notNotify;  // nullptr: missing
    const char* date;       // nullptr: missing
    TAutoCheck expected;
    const char* notNotifyAfter;
    const char* dateAfter;
  };
  const auto now = LocalTime(2026, 12, 11, 10);
  // A missing or empty NotNotifyUpdate is a first run: it writes "False" and today's date. "-1" or
  // "True" switch the check off and write nothing. Any other value, even "maybe", leaves it on.
  // With the check on, a missing or unreadable date is not due and is replaced by today's date.
  const Case cases[] = {
      {"first run", nullptr, nullptr, TAutoCheck::FirstRun, "False", "20261211"},
      {"first run, old date", "", "20200101", TAutoCheck::FirstRun, "False", "20261211"},
      {"switched off", "-1", "20200101", TAutoCheck::Off, "-1", "20200101"},
      {"switched off by word", "True", "20200101", TAutoCheck::Off, "True", "20200101"},
      {"due", "False", "20261209", TAutoCheck::Due, "False", "20261209"},
      {"box cleared, due", "0", "20261209", TAutoCheck::Due, "0", "20261209"},
      {"checked today", "False", "20261211", TAutoCheck::NotDue, "False", "20261211"},
      {"no date", "False", nullptr, TAutoCheck::NotDue, "False", "20261211"},
      {"unreadable date", "False", "someday", TAutoCheck::NotDue, "False", "20261211"},
      {"unreadable box", "maybe", "20261209", TAutoCheck::Due, "maybe", "20261209"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder per case, so each store starts empty.
    TempDir dir;
    TSettingsStore store(dir.Path() + "/settings.reg");
    if (c.notNotify) store.WriteString(ProgramSettingsKey, "NotNotifyUpdate", c.notNotify);
    if (c.date) store.WriteString(ProgramSettingsKey, "CheckUpdateDate", c.date);
    EXPECT_EQ(DecideAutomaticCheck(store, now), c.expected);
    EXPECT_EQ(store.ReadString(ProgramSettingsKey, "NotNotifyUpdate"), c.notNotifyAfter);
    EXPECT_EQ(store.ReadString(ProgramSettingsKey, "CheckUpdateDate"), c.dateAfter);
  }
}

TEST(UpdateRulesTest, ReminderBoxAndCheckDateAreWrittenAsStored) {
  TempDir dir;
  TSettingsStore store(dir.Path() + "/settings.reg");
  // The reminder box is stored as "-1" for true and "0" for false.
  WriteNotNotifyUpdate(store, true);
  EXPECT_EQ(store.ReadString(ProgramSettingsKey, "NotNotifyUpdate"), "-1");
  WriteNotNotifyUpdate(store, false);
  EXPECT_EQ(store.ReadString(ProgramSettingsKey, "NotNotifyUpdate"), "0");
  WriteCheckDate(store, LocalTime(2027, 2, 3, 4));
  EXPECT_EQ(store.ReadString(ProgramSettingsKey, "CheckUpdateDate"), "20270203");
  // The base URL is empty until one is written.
  EXPECT_EQ(ServiceBaseUrl(store), "");  // nothing is configured until someone sets it
  // The written URL is read back without its surrounding spaces and line break.
  WriteServiceBaseUrl(store, " https://reports.example.test \n");
  EXPECT_EQ(ServiceBaseUrl(store), "https://reports.example.test");
}
