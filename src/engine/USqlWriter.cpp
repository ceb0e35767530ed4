/*
 * Writes the statements of a load into a SQL script file. TFileWriter keeps the file name and a
 * display name with date placeholders filled in. BeginWrite creates or reuses the file, opens it
 * under an exclusive lock and records where it ends; BeginRow, SetValue and SetNull fill a copy of
 * the statement template; WriteRow passes it to Write. Flush writes the buffer out and moves
 * FileEnd and FileRows forward only when the whole buffer is in. Outside a script run each
 * statement is flushed at once; in a run they are kept back until FlushBytes.
 */
#include "engine/USqlWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/UExceptions.h"
#include "base/UUtf16.h"
#include "dialect/USqlCreator.h"

namespace {

// `from` must be given in lower case. Matches are found in a lowered copy, so "#MM#" is replaced
// like "#mm#", while the text between matches comes from the original.
std::string ReplaceText(const std::string& s, const std::string& from, const std::string& to) {
  const std::string lower = LowerCase(s);
  std::string result;
  size_t start = 0;
  // The search moves past each match, so a replacement is never searched again.
  for (size_t pos; (pos = lower.find(from, start)) != std::string::npos; start = pos + from.size())
    result += s.substr(start, pos - start) + to;
  return result + s.substr(start);
}

std::string TwoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

bool Exists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::exists(name, ec);
}

void CreateEmpty(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) throw EInOutError("Cannot create file \"" + name + "\". " + std::strerror(errno));
  std::fclose(f);
}

}  // namespace

std::string TFileWriter::ReplaceDatePlaceholders(const std::string& name, std::chrono::system_clock::time_point when) {
  // Without a '#' no placeholder can be present, so the clock is not read.
  if (name.empty() || name.find('#') == std::string::npos) return name;
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  // localtime_r fills the caller's struct and does not use a shared one.
  localtime_r(&t, &local);
  std::string result = ReplaceText(name, "#yyyy#", std::to_string(local.tm_year + 1900));
  result = ReplaceText(result, "#mm#", TwoDigits(local.tm_mon + 1));
  result = ReplaceText(result, "#dd#", TwoDigits(local.tm_mday));
  result = ReplaceText(result, "#hh#", TwoDigits(local.tm_hour));
  result = ReplaceText(result, "#mi#", TwoDigits(local.tm_min));
  return ReplaceText(result, "#ss#", TwoDigits(local.tm_sec));
}

void TFileWriter::SetFileName(const std::string& name) {
  FileName = name;
  DisplayName = ReplaceDatePlaceholders(name, std::chrono::system_clock::now());
}

// ---------------------------------------------------------------------------

TSqlWriter::~TSqlWriter() { Close(); }

void TSqlWriter::Close() {
  // Close drops the buffer, so anything not yet flushed is lost; EndWrite flushes first.
  if (Fd >= 0) ::close(Fd);
  Fd = -1;
  Buffer.clear();
  BufferRows = 0;
}

void TSqlWriter::BackupFile() {
  // Whether or not the file existed, an empty file is left under the name.
  if (Exists(FileName)) {
    const std::string backup = FileName + ".bak";
    std::error_code ec;
    if (Exists(backup) && !std::filesystem::remove(backup, ec))
      throw EInOutError("Cannot delete file \"" + backup + "\". " + ec.message());
    std::filesystem::rename(FileName, backup, ec);
    if (ec) throw EInOutError("Cannot rename file \"" + FileName + "\" to \"" + backup + "\". " + ec.message());
  }
  CreateEmpty(FileName);
}

void TSqlWriter::Write(const std::string& utf8, bool row) {
  if (Fd < 0) throw EInOutError("Cannot write file \"" + FileName + "\": it is not open");
  // Text is converted on entry, so Buffer holds the file's own bytes and FileEnd counts bytes in
  // that encoding.
  Buffer += Unicode ? Utf8ToUtf16Le(utf8) : utf8;
  if (row) ++BufferRows;
  // FlushBytes is 1 << 20, that is 1048576 bytes.
  if (!ScriptRun || Buffer.size() >= FlushBytes) Flush();
}

void TSqlWriter::Flush() {
  size_t done = 0;
  while (done < Buffer.size()) {
    // write may take only part of the block, so the loop goes on from where it stopped.
    ssize_t n = ::write(Fd, Buffer.data() + done, Buffer.size() - done);
    if (n >= 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    // Part of the block may be in the file: it is cut back to the last whole statement,
    // so the script runs as far as it goes and holds exactly the rows counted.
    int error = errno;
    // If done is 0, nothing of this block reached the file and there is nothing to cut. Otherwise
    // the file is cut back to FileEnd, the end of the last whole flush.
    bool cut = done == 0 || ::ftruncate(Fd, FileEnd) == 0;
    Close();
    FAborted = true;
    throw EInOutError("Cannot write file \"" + FileName + "\": " + std::strerror(error) +
                      ". It holds the statements of " + std::to_string(FileRows) + " rows of this item" +
                      (cut ? std::string(", and ends with a whole statement.")
                           : std::string("; a statement cut short at its end could not be taken out.")));
  }
  // FileEnd and FileRows move only after the whole buffer is in, so FileEnd always sits at the end
  // of a statement.
  FileEnd += static_cast<off_t>(done);
  FileRows += BufferRows;
  Buffer.clear();
  BufferRows = 0;
}

void TSqlWriter::SetScriptRun(bool on, const std::string& preamble) {
  ScriptRun = on;
  Preamble = on ? preamble : std::string();
}

void TSqlWriter::StartScript(const std::string& fileName, bool unicode) {
  // CreateEmpty empties the file; it is then reopened to write the byte-order mark.
  CreateEmpty(fileName);
  if (!unicode) return;
  std::FILE* f = std::fopen(fileName.c_str(), "wb");
  static const char bom[2] = {'\xFF', '\xFE'};
  bool written = f && std::fwrite(bom, 1, 2, f) == 2;
  // A failing fclose counts as a failed write, because buffered bytes may not have reached the
  // file.
  if (f && std::fclose(f) != 0) written = false;
  if (!written) throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

void TSqlWriter::AppendToScript(const std::string& fileName, bool unicode, const std::string& utf8) {
  // The text is added without a byte-order mark, relying on the one StartScript wrote.
  const std::string bytes = unicode ? Utf8ToUtf16Le(utf8) : utf8;
  std::FILE* f = std::fopen(fileName.c_str(), "ab");
  bool written = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) written = false;
  if (!written) throw EInOutError("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
}

void TSqlWriter::BeginWrite() {
  Close();
  FAborted = false;
  FileRows = 0;
  if (!SqlCreator) throw Exception("The SQL writer has no SQL creator");
  // A script run always adds to what StartScript began; otherwise only the "append" load type
  // does, in any case of letters.
  Append = ScriptRun || LowerCase(SqlCreator->LoadType) == "append";
  // A missing file is created even for append; in any other mode the file is emptied.
  if (!Exists(FileName) || !Append) CreateEmpty(FileName);
  Fd = ::open(FileName.c_str(), O_RDWR | O_CLOEXEC);
  if (Fd < 0) throw EInOutError("Cannot open file \"" + FileName + "\". " + std::strerror(errno));
  // Others may read the script while it grows, but not write into it.
  if (flock(Fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    Close();
    throw EInOutError("Cannot open file \"" + FileName + "\". " + std::strerror(error));
  }
  // New statements begin here, and a failed flush never cuts the file back before this point.
  FileEnd = ::lseek(Fd, 0, SEEK_END);
  if (FileEnd < 0) FileEnd = 0;  // a pipe has no end to seek to
  // A file that is new, or empty, in append mode still needs its byte-order mark, or
  // no reader would know the text is UTF-16.
  if (Unicode && (!Append || FileEnd == 0)) Buffer = "\xFF\xFE";
  if (!Preamble.empty()) Write(Preamble, false);
  // For the "Replace" load type a delete statement comes before the rows.
  if (SqlCreator->LoadType == "Replace") Write(SqlCreator->GetDeleteSql() + ";" + "\r" + "\n", false);
  Template = SqlCreator->GetWriteSql() + ";" + "\r" + "\n";
}

// Each row starts from a fresh copy of the template, so no value of the previous row is left in
// it.
void TSqlWriter::BeginRow() { Current = Template; }

void TSqlWriter::SetValue(int index, const std::string& value) {
  Current = SqlCreator->FillValue(Current, index, value);
}

void TSqlWriter::SetNull(int index) { Current = SqlCreator->FillValue(Current, index, "NULL"); }

void TSqlWriter::WriteRow() {
  // After a failure Fd is already closed; this gives the cause instead of "not open".
  if (FAborted) throw EInOutError("Cannot write file \"" + FileName + "\": an earlier write failed");
  Write(Current, true);
}

void TSqlWriter::EndWrite() {
  Append = false;
  // What a script run kept back is written now; after a failed write nothing more goes.
  if (Fd >= 0 && !FAborted) Flush();
  Close();
}
