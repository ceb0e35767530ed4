#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "base/USettingsStore.h"

// The parts of a dotted version as numbers ("1.10" is 1, 10); nullopt when the text
// is not a version (empty, "abc", "1..2", "1.x").
std::optional<std::vector<unsigned long>> ParseVersion(const std::string& text);

// True when latest names a newer version than current, part by part as numbers, a
// missing part counting as 0 ("1.10" is newer than "1.9"; "1.2" and "1.2.0" are the
// same). A latest text that is not a version, or is 0, is never newer.
bool IsNewerVersion(const std::string& latest, const std::string& current);

// The first two parts of a version ("1.2.1.20141215" gives "1.2"), as the user sees it.
std::string ShortVersion(const std::string& version);

// The path and query of the version request for this program version.
std::string VersionCheckPath(const std::string& version);

// Local date "yyyymmdd" of the day of when.
std::string FormatCheckDate(std::chrono::system_clock::time_point when);

// True when more than 24 hours have passed between the midnight starting the stored
// day ("yyyymmdd") and now. A text that is not such a date is never due.
bool IsCheckDue(const std::string& storedDate, std::chrono::system_clock::time_point now);

// What the automatic check at start-up does.
enum class TAutoCheck {
  FirstRun,  // the first start: the reminder is set up, nothing is asked
  Off,       // the user ticked "Do not remind me again"
  NotDue,    // checked within the last day
  Due,       // ask the version endpoint now
};

// Reads the reminder settings and decides; on a first run it writes NotNotifyUpdate
// "False" and today's CheckUpdateDate, and without a stored date it writes today's.
// Call it from the thread that owns the settings (the user-interface thread).
TAutoCheck DecideAutomaticCheck(TSettingsStore& store, std::chrono::system_clock::time_point now);

// After a check: today's date as CheckUpdateDate.
void WriteCheckDate(TSettingsStore& store, std::chrono::system_clock::time_point now);

// The "Do not remind me again" box: "-1" ticked, "0" unticked.
void WriteNotNotifyUpdate(TSettingsStore& store, bool doNotRemind);
