/*
 * Reads and rewrites a profile file one operation at a time, keeping nothing between calls but the
 * file name and the value length limit. Each public method loads the whole file through
 * LoadDocument, which detects a byte-order mark, decodes UTF-16 to UTF-8 and notes the line break.
 * Classify then sorts each line, and FindSection and SectionEnd bound the section to work on. A
 * write edits the line vector and passes it to SaveDocument, which encodes it as it was read and
 * replaces the file through a temporary file and a rename. DecodeValue and EncodeValue are paired
 * so that a written value reads back unchanged.
 */
#include "base/UIniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/UStrings.h"
#include "base/UTextFile.h"
#include "base/UUtf16.h"

namespace {

// Recorded on load so that SaveDocument writes the same mark and code units back.
enum class TIniEncoding { Plain, Utf8Bom, Utf16Le, Utf16Be };

// The whole file in memory: its lines in UTF-8 without their breaks, plus the break and the
// encoding to write them back with. The defaults are what a missing file gets.
struct TIniDocument {
  std::vector<std::string> Lines;
  std::string LineBreak = "\r\n";
  TIniEncoding Encoding = TIniEncoding::Plain;
};

enum class TLineKind { Other, Section, Key };

struct TLineInfo {
  TLineKind Kind = TLineKind::Other;
  std::string Name;
  size_t ValuePos = 0;  // first byte after "=" of a key line
};

// A line whose first non-blank byte is ';' is a comment, and a '[' line without ']' is neither
// header nor key, even when it holds '='. Text after ']' is ignored, so "[ Main ] x" is the
// section "Main". The key name is the trimmed text before the first '=': "  Port = 80" gives
// "Port", with ValuePos 8 pointing at " 80".
TLineInfo Classify(const std::string& line) {
  TLineInfo info;
  std::string t = TrimLeft(line);
  if (t.empty() || t[0] == ';') return info;
  if (t[0] == '[') {
    size_t close = t.find(']');
    if (close != std::string::npos) {
      info.Kind = TLineKind::Section;
      info.Name = Trim(t.substr(1, close - 1));
    }
    return info;
  }
  // The '=' is searched in the untrimmed line, so that ValuePos indexes the same string that
  // ReadValue later receives.
  size_t eq = line.find('=');
  if (eq == std::string::npos) return info;
  info.Name = Trim(line.substr(0, eq));
  if (info.Name.empty()) return info;
  info.Kind = TLineKind::Key;
  info.ValuePos = eq + 1;
  return info;
}

// Exchanges the two bytes of each pair, which turns UTF-16LE into UTF-16BE; a trailing odd byte
// stays where it is.
std::string SwapByteOrder(std::string_view utf16) {
  std::string swapped(utf16);
  for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
  return swapped;
}

// Only a missing file yields an empty document with the defaults. The three marks are tested in
// order, and the second argument of Utf16ToUtf8 is true only for the big-endian mark.
TIniDocument LoadDocument(const std::string& fileName) {
  TIniDocument doc;
  struct stat st;
  if (stat(fileName.c_str(), &st) != 0 && errno == ENOENT) return doc;
  std::string bytes = ReadFileBytes(fileName);
  std::string text;
  auto startsWith = [&](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
  if (startsWith("\xEF\xBB\xBF")) {
    doc.Encoding = TIniEncoding::Utf8Bom;
    text = bytes.substr(3);
  } else if (startsWith("\xFF\xFE")) {
    doc.Encoding = TIniEncoding::Utf16Le;
    text = Utf16ToUtf8(std::string_view(bytes).substr(2), false);
  } else if (startsWith("\xFE\xFF")) {
    doc.Encoding = TIniEncoding::Utf16Be;
    text = Utf16ToUtf8(std::string_view(bytes).substr(2), true);
  } else {
    text = std::move(bytes);
  }
  // CR LF wins if it appears anywhere, then LF, then a lone CR. A file without any break keeps CR
  // LF, and a file with mixed breaks is written back with the single break chosen here.
  if (text.find("\r\n") != std::string::npos)
    doc.LineBreak = "\r\n";
  else if (text.find('\n') != std::string::npos)
    doc.LineBreak = "\n";
  else if (text.find('\r') != std::string::npos)
    doc.LineBreak = "\r";
  // SetText adds no empty line after a final break, and SaveDocument ends every line with a break,
  // so repeated saves do not grow the file.
  TStringList lines;
  lines.SetText(text);
  doc.Lines = lines.Strings();
  return doc;
}

// The message carries the strerror text of the errno value that was passed in.
[[noreturn]] void RaiseWriteError(const std::string& fileName, int error) {
  throw EIniFileException("Unable to write to " + fileName + " (" + std::strerror(error) + ")");
}

// The file a write replaces: the target of a symbolic link rather than the link.
std::string ResolveTarget(const std::string& fileName) {
  struct stat st;
  // If realpath fails, the link's own name is returned and the rename replaces the link itself.
  if (lstat(fileName.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(fileName.c_str(), resolved)) return resolved;
  }
  return fileName;
}

// Loops because write may take fewer bytes than offered, and retries on EINTR. Any other error is
// thrown as the bare errno int, which SaveDocument catches.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Every line gets a break, the last included. UTF-16BE is produced by encoding to little-endian
// and then swapping each pair.
void SaveDocument(const std::string& fileName, const TIniDocument& doc) {
  std::string text;
  for (const auto& line : doc.Lines) text += line + doc.LineBreak;
  std::string bytes;
  switch (doc.Encoding) {
    case TIniEncoding::Plain:
      bytes = std::move(text);
      break;
    case TIniEncoding::Utf8Bom:
      bytes = "\xEF\xBB\xBF" + text;
      break;
    case TIniEncoding::Utf16Le:
      bytes = "\xFF\xFE" + Utf8ToUtf16Le(text);
      break;
    case TIniEncoding::Utf16Be:
      bytes = "\xFE\xFF" + SwapByteOrder(Utf8ToUtf16Le(text));
      break;
  }

  // The temporary file is created in the target's own folder because rename works only within one
  // file system.
  std::string target = ResolveTarget(fileName);
  std::filesystem::path targetPath(target);
  std::string folder = targetPath.parent_path().string();
  if (folder.empty()) folder = ".";
  struct stat old;
  // When a file is being replaced, its permission bits are copied onto the temporary file so the
  // replacement keeps them.
  bool replacing = stat(target.c_str(), &old) == 0;

  static std::atomic<unsigned> counter{0};
  std::string temp;
  int fd = -1;
  // The process id and the counter make the name unique. O_EXCL turns a leftover file of the same
  // name into EEXIST, which moves on to the next counter value. Any other error stops at once, and
  // 100 collisions are reported as EEXIST.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = folder + "/." + targetPath.filename().string() + ".tmp-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++);
    // 0666 lets the umask decide a new file's permissions, as for any other new file.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) RaiseWriteError(fileName, errno);
  }
  if (fd < 0) RaiseWriteError(fileName, EEXIST);
  // The data is written and fsynced before the rename publishes it, so the path holds either the
  // old file or the whole new one. fd is set to -1 before a close error is thrown so the catch
  // block does not close it twice. Any failure removes the temporary file.
  try {
    if (replacing && fchmod(fd, old.st_mode & 07777) != 0) throw errno;
    WriteAll(fd, bytes);
    if (fsync(fd) != 0) throw errno;
    if (::close(fd) != 0) {
      fd = -1;
      throw errno;
    }
    fd = -1;
    if (std::rename(temp.c_str(), target.c_str()) != 0) throw errno;
  } catch (int error) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    RaiseWriteError(fileName, error);
  }
  // Syncing the folder makes the rename itself durable. Errors are ignored here because the file
  // has already been replaced.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    ::close(dirFd);
  }
}

// Index of the header of the first section of that name, or -1.
int FindSection(const TIniDocument& doc, std::string_view section) {
  // Trimmed as Classify trims header names, so " main " finds "[Main]".
  std::string name = Trim(section);
  for (size_t i = 0; i < doc.Lines.size(); ++i) {
    TLineInfo info = Classify(doc.Lines[i]);
    if (info.Kind == TLineKind::Section && SameText(info.Name, name)) return static_cast<int>(i);
  }
  return -1;
}

// One past the last line of the section whose header is at index header.
size_t SectionEnd(const TIniDocument& doc, int header) {
  // A section runs to the next header line or to the end of the file; comments and blank lines
  // belong to it.
  size_t i = static_cast<size_t>(header) + 1;
  while (i < doc.Lines.size() && Classify(doc.Lines[i]).Kind != TLineKind::Section) ++i;
  return i;
}

// Trims first, then removes one pair of matching quotes, keeping the blanks inside: ` " x " `
// reads as ` x `. A mismatched pair such as `'x"` and a lone quote both stay.
std::string DecodeValue(std::string_view raw) {
  std::string value = Trim(raw);
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return value;
}

// A value that reading would change (blanks at its ends, or a pair of enclosing
// quotes of its own) is written inside double quotes, which reading takes off again.
std::string EncodeValue(std::string_view value) {
  // The value ` x` is written as `" x"` and the value `"a"` as `""a""`; reading trims and drops
  // the outer pair, giving back ` x` and `"a"`. An empty value is written bare.
  bool quotedByItself =
      value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
  if (quotedByItself || Trim(value) != value) return "\"" + std::string(value) + "\"";
  return std::string(value);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Key names are checked after trimming: an empty name, a '=' or a leading '[' or ';' would make
// the line read back as something other than this key.
void CheckNames(const std::string& fileName, std::string_view section, std::string_view ident) {
  std::string key = Trim(ident);
  if (HasLineBreak(section) || section.find(']') != std::string_view::npos)
    throw EIniFileException("Invalid ini section name \"" + std::string(section) + "\" for " + fileName);
  if (key.empty() || HasLineBreak(key) || key.find('=') != std::string::npos || key[0] == '[' || key[0] == ';')
    throw EIniFileException("Invalid ini key name \"" + std::string(ident) + "\" for " + fileName);
}

}  // namespace

// Length and limit are shown with GroupDigits, for example "12,345".
EIniValueTooLong::EIniValueTooLong(const std::string& fileName, std::string section, std::string key, size_t length,
                                   size_t limit)
    : EIniFileException("The value of \"" + key + "\" in [" + section + "] of \"" + fileName + "\" has " +
                        GroupDigits(length) + " characters, more than the " + GroupDigits(limit) +
                        " a value may have."),
      Section(std::move(section)),
      Key(std::move(key)),
      Length(length),
      Limit(limit) {}

// NoLimit means no value is ever refused for its length.
TIniFile::TIniFile(const std::string& fileName) : TIniFile(fileName, NoLimit) {}

// The name is made absolute once, so later changes of the current folder do not move the file. An
// empty name stays empty.
TIniFile::TIniFile(const std::string& fileName, size_t maxValueLength)
    : FFileName(fileName.empty() ? fileName : std::filesystem::absolute(fileName).string()),
      FMaxValueLength(maxValueLength) {}

std::string TIniFile::ReadValue(const std::string& line, size_t valuePos, std::string_view section,
                                const std::string& key) const {
  // A value can never have more characters than bytes, so the byte test alone clears most values.
  // For example, with a limit of 4, "äöüß" has 8 bytes but 4 characters and passes.
  std::string value = DecodeValue(std::string_view(line).substr(valuePos));
  // Bytes first: counting the characters of every value would cost each read.
  if (FMaxValueLength != NoLimit && value.size() > FMaxValueLength && CharCount(value) > FMaxValueLength)
    throw EIniValueTooLong(FFileName, Trim(section), key, CharCount(value), FMaxValueLength);
  return value;
}

// The first key of the name in the first section of the name wins, and later duplicates are never
// seen. A key present with an empty value returns "" rather than the default, and a missing file
// returns the default.
std::string TIniFile::ReadString(std::string_view section, std::string_view ident,
                                 const std::string& defaultValue) const {
  TIniDocument doc = LoadDocument(FFileName);
  int header = FindSection(doc, section);
  if (header < 0) return defaultValue;
  std::string key = Trim(ident);
  size_t end = SectionEnd(doc, header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    TLineInfo info = Classify(doc.Lines[i]);
    if (info.Kind == TLineKind::Key && SameText(info.Name, key))
      return ReadValue(doc.Lines[i], info.ValuePos, section, info.Name);
  }
  return defaultValue;
}

// A missing key reads as "", which does not parse and so gives the default; so does a number
// outside the int range.
int TIniFile::ReadInteger(std::string_view section, std::string_view ident, int defaultValue) const {
  return StrToIntDef(ReadString(section, ident, ""), defaultValue);
}

// The default goes in as 1 or 0, so a missing key, or text such as "true", gives back the default
// unchanged.
bool TIniFile::ReadBool(std::string_view section, std::string_view ident, bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

// Names and value are checked before the file is loaded, so a refused call leaves the file
// untouched.
void TIniFile::WriteString(std::string_view section, std::string_view ident, std::string_view value) {
  CheckNames(FFileName, section, ident);
  if (HasLineBreak(value))
    throw EIniFileException("The value of \"" + std::string(ident) + "\" holds a line break and cannot be written to " +
                            FFileName);
  TIniDocument doc = LoadDocument(FFileName);
  std::string key = Trim(ident);
  std::string line = key + "=" + EncodeValue(value);
  int header = FindSection(doc, section);
  if (header < 0) {
    doc.Lines.push_back("[" + Trim(section) + "]");
    doc.Lines.push_back(line);
  } else {
    size_t end = SectionEnd(doc, header);
    size_t insertAt = static_cast<size_t>(header) + 1;
    bool replaced = false;
    // Only the first line of the key is replaced, and later duplicates stay. insertAt follows the
    // last non-blank line: with the header at 0, "a=1" at 1, a blank at 2 and the next header at
    // 3, the new key goes in at 2.
    for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
      TLineInfo info = Classify(doc.Lines[i]);
      if (info.Kind == TLineKind::Key && SameText(info.Name, key)) {
        doc.Lines[i] = line;
        replaced = true;
        break;
      }
      // Blank lines that separate this section from the next stay after the new key.
      if (!Trim(doc.Lines[i]).empty()) insertAt = i + 1;
    }
    if (!replaced) doc.Lines.insert(doc.Lines.begin() + static_cast<std::ptrdiff_t>(insertAt), line);
  }
  SaveDocument(FFileName, doc);
}

// IntToStr takes int64_t, so the int widens and is written in decimal.
void TIniFile::WriteInteger(std::string_view section, std::string_view ident, int value) {
  WriteString(section, ident, IntToStr(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

// Loads the file on every call, like every other method here.
bool TIniFile::SectionExists(std::string_view section) const {
  return FindSection(LoadDocument(FFileName), section) >= 0;
}

// The match ignores case, because IndexOf uses SameText. Only names are read, so an over-long
// value does not raise here.
bool TIniFile::ValueExists(std::string_view section, std::string_view ident) const {
  TStringList idents;
  ReadSection(section, idents);
  return idents.IndexOf(Trim(ident)) >= 0;
}

// Only the first section of the name is listed; a name repeated in it appears once, with its first
// spelling.
void TIniFile::ReadSection(std::string_view section, TStringList& idents) const {
  idents.Clear();
  TIniDocument doc = LoadDocument(FFileName);
  int header = FindSection(doc, section);
  if (header < 0) return;
  size_t end = SectionEnd(doc, header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    TLineInfo info = Classify(doc.Lines[i]);
    if (info.Kind == TLineKind::Key && idents.IndexOf(info.Name) < 0) idents.Add(info.Name);
  }
}

// Names repeated in any case appear once, with their first spelling; the header "[]" gives "".
void TIniFile::ReadSections(TStringList& sections) const {
  sections.Clear();
  TIniDocument doc = LoadDocument(FFileName);
  for (const auto& line : doc.Lines) {
    TLineInfo info = Classify(line);
    if (info.Kind == TLineKind::Section && sections.IndexOf(info.Name) < 0) sections.Add(info.Name);
  }
}

// seen holds bare names, because the entries of values are "name=value" and IndexOf would not
// match a bare name against them. If ReadValue raises, values keeps the entries added before that
// point.
void TIniFile::ReadSectionValues(std::string_view section, TStringList& values) const {
  values.Clear();
  TIniDocument doc = LoadDocument(FFileName);
  int header = FindSection(doc, section);
  if (header < 0) return;
  TStringList seen;
  size_t end = SectionEnd(doc, header);
  for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i) {
    TLineInfo info = Classify(doc.Lines[i]);
    if (info.Kind != TLineKind::Key || seen.IndexOf(info.Name) >= 0) continue;
    seen.Add(info.Name);
    values.Add(info.Name + "=" + ReadValue(doc.Lines[i], info.ValuePos, section, info.Name));
  }
}

// Number is the index in doc.Lines plus 1. This matches file lines because SetText ends a line at
// each CR, LF or CR LF. Key lines before any header get the section "".
std::vector<TIniLine> TIniFile::ReadLines() const {
  std::vector<TIniLine> lines;
  TIniDocument doc = LoadDocument(FFileName);
  std::string section;
  for (size_t i = 0; i < doc.Lines.size(); ++i) {
    if (Trim(doc.Lines[i]).empty()) continue;
    TLineInfo info = Classify(doc.Lines[i]);
    // Blank lines were skipped above, so the trimmed text is never empty and [0] is valid.
    if (info.Kind == TLineKind::Other && TrimLeft(doc.Lines[i])[0] == ';') continue;
    TIniLine line;
    line.Number = static_cast<int>(i) + 1;
    if (info.Kind == TLineKind::Section) {
      line.Kind = TIniLine::TKind::Section;
      section = info.Name;
    } else if (info.Kind == TLineKind::Key) {
      line.Kind = TIniLine::TKind::Key;
      line.Key = info.Name;
    }
    line.Section = section;
    lines.push_back(std::move(line));
  }
  return lines;
}

// Repeats until FindSection finds nothing, so every section of the name goes, together with the
// comments and blank lines inside it. The file is saved only if something was removed, so a
// missing section never creates the file.
void TIniFile::EraseSection(std::string_view section) {
  TIniDocument doc = LoadDocument(FFileName);
  bool changed = false;
  for (int header; (header = FindSection(doc, section)) >= 0;) {
    size_t end = SectionEnd(doc, header);
    doc.Lines.erase(doc.Lines.begin() + header, doc.Lines.begin() + static_cast<std::ptrdiff_t>(end));
    changed = true;
  }
  if (changed) SaveDocument(FFileName, doc);
}

// Works only in the first section of the name.
void TIniFile::DeleteKey(std::string_view section, std::string_view ident) {
  TIniDocument doc = LoadDocument(FFileName);
  int header = FindSection(doc, section);
  if (header < 0) return;
  std::string key = Trim(ident);
  size_t end = SectionEnd(doc, header);
  bool changed = false;
  for (size_t i = end; i-- > static_cast<size_t>(header) + 1;) {
    TLineInfo info = Classify(doc.Lines[i]);
    if (info.Kind == TLineKind::Key && SameText(info.Name, key)) {
      doc.Lines.erase(doc.Lines.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
  if (changed) SaveDocument(FFileName, doc);
}
