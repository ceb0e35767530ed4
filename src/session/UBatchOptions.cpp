/*
 * Builds and checks the options for an unattended transfer run. It validates the session, log and
 * batch file names and both logons, builds a command line that repeats the chosen logons and
 * session, writes a shell script that runs that line, and makes a crontab line to schedule it.
 * SetSource and SetDest create the logon options from a factory, and SetPasswordFromEnvironment
 * keeps their PasswordInCmdLine flags in step. BatchLine then reads those options word by word,
 * quoting first for the program's argument reader and then for the shell. Other helpers settle
 * session file names and read or write workspace files.
 */
#include "session/UBatchOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/UCommandLine.h"
#include "base/UExceptions.h"
#include "base/UPaths.h"
#include "base/UStrings.h"
#include "base/UTextFile.h"
#include "dialect/UDBLogon.h"
#include "dialect/UDBObjectFactory.h"

namespace {

// Writes a whole file with the given mode, also when it exists already.
void WriteFileWithMode(const std::string& fileName, const std::string& bytes, mode_t mode) {
  int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw EInOutError("Cannot create file \"" + fileName + "\": " + std::strerror(errno));
  // An existing file keeps its old mode on open; the password needs the tight one.
  bool ok = ::fchmod(fd, mode) == 0;
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop continues from where it stopped. EINTR is
  // retried, and a zero-byte write counts as failure so the loop cannot spin.
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // errno is kept before close can change it, so the first error is the one reported.
  int error = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) throw EInOutError("Cannot write file \"" + fileName + "\": " + std::strerror(error));
}

}  // namespace

bool TBatchOptions::Validate() {
  // The names are checked in this order, and only the first empty one is reported.
  if (SessionFile.empty())
    ErrorMessage = "Please enter sessoin file name.";
  else if (LogFile.empty())
    ErrorMessage = "Please enter log file name.";
  else if (BatchFile.empty())
    ErrorMessage = "Please enter batch file name.";
  else
    return true;
  return false;
}

TDBBatchOptions::TDBBatchOptions() = default;
TDBBatchOptions::~TDBBatchOptions() = default;

bool TDBBatchOptions::Validate() {
  // Source is checked before dest, and an unset option is skipped. A logon failure is reported
  // before any file name is checked.
  for (TDBLogonOption* option : {SourceLogonOption.get(), DestLogonOption.get()}) {
    if (option && !option->Validate()) {
      ErrorMessage = option->ErrorMessage;
      return false;
    }
  }
  return TBatchOptions::Validate();
}

namespace {

// A key=value word as the program's argument reader gives it back: that reader takes
// double quotes for quoting, so a value holding one is quoted and its quotes doubled.
std::string ArgumentWord(const std::string& key, const std::string& value) {
  // A value a"b becomes key="a""b". A value with blanks but no quote is left bare here, because
  // ShellQuote keeps it one word for the shell.
  if (value.find('"') == std::string::npos) return key + "=" + value;
  return key + "=\"" + ReplaceAll(value, "\"", "\"\"") + "\"";
}

void AddLogonWords(std::vector<std::string>& words, const std::string& typeKey, TDBLogonOption& option) {
  words.push_back(ArgumentWord(typeKey, option.DBType));
  // Each word of the logon's own command line is split and requoted; a word without "=" passes as
  // it is.
  for (const std::string& word : SplitCommandLine(option.GetCmdLine())) {
    auto eq = word.find('=');
    words.push_back(eq == std::string::npos ? word : ArgumentWord(word.substr(0, eq), word.substr(eq + 1)));
  }
}

}  // namespace

std::string TDBBatchOptions::BatchLine() const {
  // The first word is the program to run. With no ExecutablePath set, the running one is used,
  // which can be empty.
  std::vector<std::string> words{ExecutablePath.empty() ? RunningExecutablePath() : ExecutablePath};
  if (SourceLogonOption) AddLogonWords(words, "source_db_type", *SourceLogonOption);
  if (DestLogonOption) AddLogonWords(words, "dest_db_type", *DestLogonOption);
  words.push_back(ArgumentWord(Key, SessionFile));
  words.push_back(ArgumentWord("logfile", LogFile));
  std::string line;
  // Every word is shell-quoted, so sh passes each one as a single argument.
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + ShellQuote(word);
  return line;
}

// exec replaces the shell, so the script's exit code is the program's.
std::string TDBBatchOptions::BatchScript() const { return "#!/bin/sh\nexec " + BatchLine() + "\n"; }

// Mode 0700 gives only the owner access, since the line can carry a password.
void TDBBatchOptions::CreateBatchFile() { WriteFileWithMode(BatchFile, BatchScript(), 0700); }

void TDBBatchOptions::SetSource(TDBObjectFactory* factory) {
  if (!factory) return;
  SourceDBObjectFactory = factory;
  SourceLogonOption = factory->Logon()->CreateLogonOption();
  factory->Logon()->FillLogonOption(*SourceLogonOption);
  SourceLogonOption->PasswordInCmdLine = !PasswordFromEnvironment;
}

void TDBBatchOptions::SetDest(TDBObjectFactory* factory) {
  // A dest equal to the source factory is ignored, and the earlier dest options stay.
  if (!factory || factory == SourceDBObjectFactory) return;
  DestDBObjectFactory = factory;
  DestLogonOption = factory->Logon()->CreateLogonOption();
  factory->Logon()->FillLogonOption(*DestLogonOption);
  DestLogonOption->PasswordInCmdLine = !PasswordFromEnvironment;
}

void TDBBatchOptions::SetPasswordFromEnvironment(bool on) {
  PasswordFromEnvironment = on;
  for (TDBLogonOption* option : {SourceLogonOption.get(), DestLogonOption.get()})
    if (option) option->PasswordInCmdLine = !on;
}

std::string TDBBatchOptions::GetSourceDBType() const { return SourceLogonOption ? SourceLogonOption->DBType : ""; }
std::string TDBBatchOptions::GetDestDBType() const { return DestLogonOption ? DestLogonOption->DBType : ""; }
std::string TDBBatchOptions::GetSourceCmdLine() const {
  return SourceLogonOption ? SourceLogonOption->GetCmdLine() : "";
}
std::string TDBBatchOptions::GetDestCmdLine() const { return DestLogonOption ? DestLogonOption->GetCmdLine() : ""; }

std::string RunningExecutablePath() {
  std::error_code ec;
  // Reads the Linux /proc link; on failure the result is empty.
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string ShellQuote(const std::string& word) {
  const std::string_view literal = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_@%+=:,./-";
  // A word made only of these characters passes bare. Any other word, and the empty word, is
  // single-quoted with each ' written as '\'' , so it's becomes 'it'\''s'.
  if (!word.empty() && word.find_first_not_of(literal) == std::string::npos) return word;
  return "'" + ReplaceAll(word, "'", "'\\''") + "'";
}

std::string CrontabLine(const TCronSchedule& schedule, const std::string& batchFile, const std::string& outputFile) {
  for (const std::string& name : {batchFile, outputFile})
    if (name.find_first_of("\r\n") != std::string::npos || name.find("\\%") != std::string::npos) return "";
  // Runs at the given minute and hour every day, or Monday to Friday only, appending both output
  // streams to outputFile.
  std::string line = std::to_string(schedule.Minute) + " " + std::to_string(schedule.Hour) + " * * " +
                     (schedule.WeekdaysOnly ? "1-5" : "*") + " " + ShellQuote(batchFile) + " >>" +
                     ShellQuote(outputFile) + " 2>&1";
  // cron cuts the command at an unescaped percent sign; escaped, it reaches sh as it is.
  return ReplaceAll(line, "%", "\\%");
}

// For example, run.log gives run.cron.log.
std::string CronOutputFile(const std::string& logFile) { return ChangeFileExt(logFile, "") + ".cron.log"; }

bool ResolveSessionFileName(const std::string& typed, const std::string& defaultExt, std::string& fileName,
                            std::string& errorMessage) {
  if (Trim(typed).empty()) {
    errorMessage = "Please choose/enter Sessoin file.";
    return false;
  }
  std::string name = typed;
  // A bare name goes into a Ferrovan folder under the documents directory, with its blanks turned
  // into underscores; a name with no extension gets defaultExt.
  if (ExtractFilePath(name).empty()) {
    std::string folder = IncludeTrailingPathDelimiter(GetDocumentsDir()) + "Ferrovan";
    ForceDirectories(folder);
    name = IncludeTrailingPathDelimiter(folder) + ReplaceAll(typed, " ", "_");
  }
  if (ExtractFileExt(name).empty()) name += "." + defaultExt;
  fileName = name;

  // Opened for appending and closed again: an existing file keeps its content, so the
  // backup made when saving still holds the previous session.
  bool existed = FileExists(name);
  int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    errorMessage =
        "Can not create Session file \"" + name + "\": " + std::strerror(errno) + ", please select another file.";
    return false;
  }
  ::close(fd);
  // A file made only for this probe is removed again, so the check tests writability and leaves
  // nothing behind.
  if (!existed) ::unlink(name.c_str());
  return true;
}

std::vector<std::string> ReadWorkspaceFile(const std::string& fileName) {
  TStringList lines;
  lines.SetText(ReadTextFile(fileName));
  return lines.Strings();
}

void WriteWorkspaceFile(const std::string& fileName, const std::vector<std::string>& files) {
  std::string text;
  // Empty names are skipped, and each line ends with CR LF.
  for (const auto& f : files)
    if (!f.empty()) text += f + "\r\n";
  WriteFileBytes(fileName, text);
}
