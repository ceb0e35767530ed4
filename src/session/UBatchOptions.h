#pragma once

#include <memory>
#include <string>
#include <vector>

class TDBObjectFactory;
class TDBLogonOption;

// What a batch file that runs one saved session holds.
class TBatchOptions {
 public:
  virtual ~TBatchOptions() = default;
  virtual bool Validate();
  virtual void CreateBatchFile() = 0;

  std::string Key = "session";
  std::string SessionFile, LogFile, BatchFile;
  std::string ErrorMessage;
};

// A batch file that logs on to the source and destination databases first.
class TDBBatchOptions : public TBatchOptions {
 public:
  TDBBatchOptions();
  ~TDBBatchOptions() override;

  bool Validate() override;
  // Writes BatchScript. The file may hold a password, so it is readable, writable and
  // runnable by its owner only, also when it existed before with a wider mode.
  void CreateBatchFile() override;
  // The command that runs the session: the program and its key=value arguments, each
  // word quoted for sh so that every value reaches the program exactly.
  std::string BatchLine() const;
  // The whole file: an sh script that runs BatchLine in place of the shell.
  std::string BatchScript() const;

  // Takes the logon of the factory's current connection; nothing without a factory.
  void SetSource(TDBObjectFactory* factory);
  void SetDest(TDBObjectFactory* factory);
  // On: the batch file holds no password, and its run takes the DB2 password from
  // the environment variable FERROVAN_DB2_PASSWORD. Off (the default): the password
  // is in the file, as batch files have always had it.
  void SetPasswordFromEnvironment(bool on);
  bool GetPasswordFromEnvironment() const { return PasswordFromEnvironment; }
  std::string GetSourceDBType() const;
  std::string GetDestDBType() const;
  std::string GetSourceCmdLine() const;
  std::string GetDestCmdLine() const;

  TDBObjectFactory* SourceDBObjectFactory = nullptr;
  TDBObjectFactory* DestDBObjectFactory = nullptr;
  std::unique_ptr<TDBLogonOption> SourceLogonOption;
  std::unique_ptr<TDBLogonOption> DestLogonOption;
  // The program the batch file starts: the running executable unless set.
  std::string ExecutablePath;

 private:
  bool PasswordFromEnvironment = false;
};

// The full path of the running program.
std::string RunningExecutablePath();

// One word for an sh command line: as it is when it holds only characters sh takes
// literally, else in single quotes (a single quote inside written as '\'').
std::string ShellQuote(const std::string& word);

// When a batch file runs from cron: every day, or Monday to Friday, at a time.
struct TCronSchedule {
  int Hour = 2;
  int Minute = 0;
  bool WeekdaysOnly = false;
};

// The crontab line that runs batchFile on the schedule, its console output appended to
// outputFile. Empty when a name holds a line break, which a crontab line cannot carry.
std::string CrontabLine(const TCronSchedule& schedule, const std::string& batchFile, const std::string& outputFile);
// Where the crontab line sends the console output of a run: beside the log file.
std::string CronOutputFile(const std::string& logFile);

// The save dialog's file-name rules: a name without a folder goes, blanks turned into
// "_", into the "Ferrovan" folder of the documents folder (created when missing); a
// name without an extension gets the default one. Returns false with the message the
// dialog shows when the name is empty or cannot be written; an existing file is left
// as it is.
bool ResolveSessionFileName(const std::string& typed, const std::string& defaultExt, std::string& fileName,
                            std::string& errorMessage);

// Workspace files: one file name per line, CR LF, no blank lines.
std::vector<std::string> ReadWorkspaceFile(const std::string& fileName);
void WriteWorkspaceFile(const std::string& fileName, const std::vector<std::string>& files);
