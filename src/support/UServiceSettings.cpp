/*
 * Keeps the service base address under the program's settings key and builds request addresses
 * from it: ServiceUrl joins a base and a path, and EncodeQueryValue percent-encodes a query value
 * byte by byte.
 */
#include "support/UServiceSettings.h"

#include "base/UStrings.h"

const char* const ProgramSettingsKey = "Software\\Quillmark\\Ferrovan";

namespace {
const char* const ServiceUrlValue = "ServiceUrl";
}

std::string ServiceBaseUrl(const TSettingsStore& store) {
  return Trim(store.ReadString(ProgramSettingsKey, ServiceUrlValue));
}

void WriteServiceBaseUrl(TSettingsStore& store, const std::string& url) {
  store.WriteString(ProgramSettingsKey, ServiceUrlValue, url);
}

std::string ServiceUrl(const std::string& base, const std::string& pathAndQuery) {
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + pathAndQuery;
}

std::string EncodeQueryValue(const std::string& text) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // A space, 0x20, becomes "%20": the high nibble 2 and the low nibble 0 each pick a digit; a
      // byte of 0x80 or above is encoded the same way, because c is unsigned.
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}
