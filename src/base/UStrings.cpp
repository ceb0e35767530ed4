/*
 * String helpers on std::string in UTF-8. TStringList is a vector of strings with case-insensitive
 * lookup, "name=value" access, splitting into lines and delimited text with quotes. Case folding
 * is ASCII only, and trimming treats every byte up to 32 as blank. Character counts follow UTF-8
 * lead bytes. Numbers parse as decimal or as hexadecimal after "0x" or "$", and floats with a
 * chosen decimal separator.
 */
#include "base/UStrings.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/UExceptions.h"

namespace {

// Control bytes as well as the space count as blanks. UTF-8 bytes are 128 or more once made
// unsigned, so they are never blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// Only ASCII letters change, so SameText("Ä", "ä") is false.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace

// ---------------------------------------------------------------------------
// TStringList

int TStringList::Add(const std::string& item) {
  Items.push_back(item);
  // The index of the new item is always the last one.
  return Count() - 1;
}

void TStringList::Insert(int index, const std::string& item) {
  // index may equal Count(), which appends.
  if (index < 0 || index > Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  Items.insert(Items.begin() + index, item);
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  Items.erase(Items.begin() + index);
}

void TStringList::AddStrings(const TStringList& other) { Items.insert(Items.end(), other.Items.begin(), other.Items.end()); }

// A linear scan that ignores case and returns the first match.
int TStringList::IndexOf(std::string_view item) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items[static_cast<size_t>(i)], item)) return i;
  return -1;
}

// Splits at the first '=': "a=b=c" has the name "a" and the value "b=c". An item without '=' gives
// "" for both.
std::string TStringList::Names(int index) const {
  const std::string& s = (*this)[index];
  auto pos = s.find('=');
  return pos == std::string::npos ? std::string() : s.substr(0, pos);
}

std::string TStringList::ValueFromIndex(int index) const {
  const std::string& s = (*this)[index];
  auto pos = s.find('=');
  return pos == std::string::npos ? std::string() : s.substr(pos + 1);
}

// Items without '=' never match, even when the whole item equals name.
int TStringList::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& s = Items[static_cast<size_t>(i)];
    auto pos = s.find('=');
    if (pos != std::string::npos && SameText(std::string_view(s).substr(0, pos), name)) return i;
  }
  return -1;
}

std::string TStringList::Values(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(i);
}

// An empty value deletes the entry instead of storing "name=". Otherwise the first entry of the
// name is replaced, or a new one is appended.
void TStringList::SetValue(std::string_view name, const std::string& value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(i);
    return;
  }
  std::string entry = std::string(name) + "=" + value;
  if (i >= 0)
    Items[static_cast<size_t>(i)] = entry;
  else
    Items.push_back(entry);
}

// Every item ends in CR LF, the last one included.
std::string TStringList::Text() const {
  std::string result;
  for (const auto& s : Items) {
    result += s;
    result += "\r\n";
  }
  return result;
}

// CR, LF and CR LF each end one line, so "a\r\n\nb" gives "a", "" and "b". A final break adds no
// empty item, and empty text gives an empty list.
void TStringList::SetText(std::string_view text) {
  Items.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      Items.emplace_back(text.substr(start));
      break;
    }
    Items.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

// An item is quoted when it holds the delimiter, the quote, CR or LF, or, when not strict, any
// blank; quotes inside are doubled. An empty item is quoted only when the list has several items.
// For example, {"a b", `x"y`} with ',' and '"' gives `"a b","x""y"`.
std::string TStringList::DelimitedText(char delimiter, char quote, bool strictDelimiter) const {
  std::string result;
  for (size_t i = 0; i < Items.size(); ++i) {
    const std::string& s = Items[i];
    bool needsQuotes = s.empty() && Items.size() > 1;
    for (char c : s) {
      if (c == delimiter || c == quote || c == '\r' || c == '\n' || (!strictDelimiter && IsBlank(c))) {
        needsQuotes = true;
        break;
      }
    }
    if (i > 0) result += delimiter;
    if (needsQuotes) {
      result += quote;
      for (char c : s) {
        if (c == quote) result += quote;
        result += c;
      }
      result += quote;
    } else {
      result += s;
    }
  }
  return result;
}

// When not strict, blanks separate items just as the delimiter does and are skipped around it: `a
// b,"c,d"` gives "a", "b" and "c,d". When strict, only the delimiter separates items and blanks
// stay. A doubled quote inside quotes is one quote character.
void TStringList::SetDelimitedText(std::string_view text, char delimiter, char quote, bool strictDelimiter) {
  Items.clear();
  size_t i = 0, n = text.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(text[i]) && text[i] != delimiter) ++i;
  };
  if (!strictDelimiter) skipBlanks();
  // Empty or all-blank text leaves the list empty rather than holding one empty item.
  if (i >= n) return;
  while (true) {
    std::string item;
    if (i < n && text[i] == quote) {
      ++i;
      while (i < n) {
        if (text[i] == quote) {
          if (i + 1 < n && text[i + 1] == quote) {
            item += quote;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += text[i++];
      }
      // Text after a closing quote up to the separator belongs to the item.
      while (i < n && text[i] != delimiter && (strictDelimiter || !IsBlank(text[i]))) item += text[i++];
    } else {
      while (i < n && text[i] != delimiter && (strictDelimiter || !IsBlank(text[i]))) item += text[i++];
    }
    Items.push_back(item);
    if (!strictDelimiter) skipBlanks();
    if (i >= n) break;
    if (text[i] == delimiter) {
      ++i;
      if (!strictDelimiter) skipBlanks();
      if (i >= n) {
        Items.emplace_back();  // a trailing delimiter ends with an empty item
        break;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Text helpers

std::string Trim(std::string_view s) {
  // Uses IsBlank, so tabs, CR, LF and other control bytes are trimmed as well.
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
  size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), AsciiUpper);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), AsciiLower);
  return r;
}

// Folds to lower case before comparing bytes, so "_" (95) sorts before "a" (97). A string that is
// a prefix of the other sorts first.
int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(AsciiLower(a[i]));
    unsigned char cb = static_cast<unsigned char>(AsciiLower(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Different sizes return false at once, before any byte is compared.
bool SameText(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareText(a, b) == 0; }

bool StartsText(std::string_view prefix, std::string_view s) {
  return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
  return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

// Both strings are lowercased copies, and an empty part is always found.
bool ContainsText(std::string_view s, std::string_view part) {
  return LowerCase(s).find(LowerCase(part)) != std::string::npos;
}

// An empty from would match at every position, so the text is returned unchanged. Inserted text is
// not scanned again: "aa" with "a" replaced by "aa" gives "aaaa".
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string result;
  size_t pos = 0;
  while (true) {
    size_t hit = s.find(from, pos);
    if (hit == std::string_view::npos) break;
    result.append(s.substr(pos, hit - pos));
    result.append(to);
    pos = hit + from.size();
  }
  result.append(s.substr(pos));
  return result;
}

namespace {

// True for every byte except a UTF-8 continuation byte (10xxxxxx), so each ASCII byte and each
// lead byte counts once.
bool IsLeadByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

// "€" is 3 bytes and counts as 1. Each stray byte of invalid UTF-8 counts as one character.
size_t CharCount(std::string_view s) {
  size_t count = 0;
  for (char c : s)
    if (IsLeadByte(c)) ++count;
  return count;
}

// Cuts just before the lead byte of character count+1, so a multi-byte character is never split.
// "aé b" with count 2 gives "aé", which is 3 bytes. If count is not less than the number of
// characters, the whole text is returned.
std::string FirstChars(std::string_view s, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i)
    if (IsLeadByte(s[i]) && chars++ == count) return std::string(s.substr(0, i));
  return std::string(s);
}

std::string ShortenedText(std::string_view s, size_t maxChars) {
  // A text of no more bytes than characters allowed cannot be over the limit.
  if (s.size() <= maxChars || CharCount(s) <= maxChars) return std::string(s);
  // The suffix gives the full length in bytes, not in characters.
  return FirstChars(s, maxChars) + "... (" + GroupDigits(s.size()) + " bytes)";
}

// A comma goes before each digit that has a multiple of three digits after it: 1234567 gives
// "1,234,567".
std::string GroupDigits(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// ---------------------------------------------------------------------------
// Numbers and booleans

bool TryStrToInt64(std::string_view text, int64_t& value) {
  // A sign may come before the hex prefix, so "-$10" is -16. A prefix needs a digit after it: "0x"
  // and "$" alone fail. from_chars into an unsigned value rejects a second sign and reports
  // overflow as an error.
  std::string s = Trim(text);
  std::string_view v(s);
  bool negative = false;
  if (!v.empty() && (v[0] == '-' || v[0] == '+')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  int base = 10;
  if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
    base = 16;
    v.remove_prefix(2);
  } else if (v.size() > 1 && v[0] == '$') {
    base = 16;
    v.remove_prefix(1);
  }
  if (v.empty()) return false;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), magnitude, base);
  if (ec != std::errc() || end != v.data() + v.size()) return false;
  if (base == 16 && !negative) {
    // Hex texts name bit patterns: $FFFFFFFFFFFFFFFF is -1.
    value = static_cast<int64_t>(magnitude);
    return true;
  }
  if (negative) {
    // A magnitude of 2^63 is allowed only when negative; 0 - magnitude then wraps to INT64_MIN.
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    value = static_cast<int64_t>(0 - magnitude);
  } else {
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
    value = static_cast<int64_t>(magnitude);
  }
  return true;
}

// 64-bit results outside the int range fail, except values from INT32_MAX+1 to UINT32_MAX whose
// text holds "$", "x" or "X". Those are read as 32-bit patterns, so "$FFFFFFFF" (4294967295) gives
// -1.
bool TryStrToInt(std::string_view s, int& value) {
  int64_t v = 0;
  if (!TryStrToInt64(s, v)) return false;
  if (v < INT32_MIN || v > INT32_MAX) {
    // Hex texts of 32-bit patterns, such as $FFFFFFFF, are -1 as well.
    if (v > INT32_MAX && v <= static_cast<int64_t>(UINT32_MAX) && Trim(s).find_first_of("$xX") != std::string::npos) {
      value = static_cast<int32_t>(static_cast<uint32_t>(v));
      return true;
    }
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

int StrToInt(std::string_view s) {
  int v = 0;
  // Throws EConvertError where StrToIntDef returns its default.
  if (!TryStrToInt(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
  return v;
}

int StrToIntDef(std::string_view s, int defaultValue) {
  int v = 0;
  return TryStrToInt(s, v) ? v : defaultValue;
}

int64_t StrToInt64Def(std::string_view s, int64_t defaultValue) {
  int64_t v = 0;
  return TryStrToInt64(s, v) ? v : defaultValue;
}

// "true" and "false" match in any case. Otherwise any finite number with '.' as separator works,
// and only zero is false: "0.0" is false, "2" is true and "yes" fails.
bool TryStrToBool(std::string_view text, bool& value) {
  std::string s = Trim(text);
  if (SameText(s, "true")) {
    value = true;
    return true;
  }
  if (SameText(s, "false")) {
    value = false;
    return true;
  }
  double d = 0;
  if (TryStrToFloat(s, d, '.')) {
    value = d != 0;
    return true;
  }
  return false;
}

bool StrToBool(std::string_view s) {
  bool v = false;
  if (!TryStrToBool(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid boolean value");
  return v;
}

bool StrToBoolDef(std::string_view s, bool defaultValue) {
  bool v = false;
  return TryStrToBool(s, v) ? v : defaultValue;
}

std::string BoolToStr(bool value) { return value ? "True" : "False"; }

char LocaleDecimalSeparator() {
  // Computed once, from the environment's LC_NUMERIC, through newlocale, which leaves the process
  // locale unchanged. Only a one-byte radix is used; any other falls back to '.'.
  static const char separator = [] {
    char result = '.';
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc != static_cast<locale_t>(0)) {
      const char* radix = nl_langinfo_l(RADIXCHAR, loc);
      if (radix && radix[0] && !radix[1]) result = radix[0];
      freelocale(loc);
    }
    return result;
  }();
  return separator;
}

// With another separator, a '.' in the text fails rather than reading as something else: with ',',
// "1,5" is 1.5 and "1.5" fails. The '+' is skipped because from_chars does not accept it.
// Infinity, NaN and out-of-range values all fail.
bool TryStrToFloat(std::string_view text, double& value, char decimalSeparator) {
  std::string s = Trim(text);
  if (s.empty()) return false;
  if (decimalSeparator != '.') {
    if (s.find('.') != std::string::npos) return false;
    std::replace(s.begin(), s.end(), decimalSeparator, '.');
  }
  const char* begin = s.data();
  if (*begin == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value, std::chars_format::general);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  return std::isfinite(value);
}

double StrToFloat(std::string_view s, char decimalSeparator) {
  double v = 0;
  if (!TryStrToFloat(s, v, decimalSeparator))
    throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double defaultValue, char decimalSeparator) {
  double v = 0;
  return TryStrToFloat(s, v, decimalSeparator) ? v : defaultValue;
}

std::string FloatToStr(double value, char decimalSeparator) {
  char buffer[64];
  // to_chars gives the shortest text that reads back to the same value: 0.1 gives "0.1" and 1e21
  // gives "1e+21". A failure gives "".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string s(buffer, ec == std::errc() ? end : buffer);
  if (decimalSeparator != '.') std::replace(s.begin(), s.end(), '.', decimalSeparator);
  return s;
}

std::string IntToStr(int64_t value) { return std::to_string(value); }
