#pragma once

#include <string>

#include "base/USettingsStore.h"

// The program's own key in the per-user settings store.
extern const char* const ProgramSettingsKey;

// The base address of the report and version endpoints ("https://host[:port][/folder]"),
// value "ServiceUrl" under the program's key. Empty, the default, means none is
// configured: nothing is sent anywhere until an administrator sets one.
std::string ServiceBaseUrl(const TSettingsStore& store);
void WriteServiceBaseUrl(TSettingsStore& store, const std::string& url);

// The endpoint address: the base without trailing slashes, then pathAndQuery (which
// starts with "/").
std::string ServiceUrl(const std::string& base, const std::string& pathAndQuery);

// Percent-encodes a query value (RFC 3986 unreserved characters stay as they are).
std::string EncodeQueryValue(const std::string& text);
