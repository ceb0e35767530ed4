/*
 * Holds stop-signal handling for the life of a TSignalStop. The first stop signal is only
 * recorded, logged with a time stamp, and starts the grace alarm, while the run polls Received and
 * stops itself. A second stop signal, or the alarm, writes the last published account to standard
 * error and the log and ends the process with _exit. Publish double-buffers that account so the
 * handler reads a whole slot, and the handler uses only static storage, fixed buffers and plain
 * system calls.
 */
#include "app/USignalStop.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/UApp.h"
#include "base/UStrings.h"

namespace {

// The stop signals, then the grace period's alarm.
constexpr int HandledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGALRM};
constexpr size_t HandledCount = sizeof HandledSignals / sizeof HandledSignals[0];

// Text built inside the handler: a fixed buffer, cut when full, never allocated.
template <size_t Size>
struct TFixedText {
  char Data[Size];
  size_t Length = 0;

  // Characters beyond Size are dropped without notice, so a long account is cut short rather than
  // written past the buffer.
  void Add(const char* text, size_t count) {
    for (size_t i = 0; i < count && Length < Size; ++i) Data[Length++] = text[i];
  }
  void Add(const char* text) {
    while (*text != '\0' && Length < Size) Data[Length++] = *text++;
  }
  // Digits are built from the least significant and then copied back, so 10 is stored as "01" and
  // added as "10". Negating in unsigned arithmetic keeps the most negative long in range.
  void AddNumber(long value) {
    char digits[24];
    size_t n = 0;
    unsigned long rest = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[n++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest > 0);
    if (value < 0) Add("-", 1);
    while (n > 0) Add(&digits[--n], 1);
  }
  void AddSeconds(long seconds) {
    AddNumber(seconds);
    Add(seconds == 1 ? " second" : " seconds");
  }
};

// Two slots: Publish fills the one the handler does not read, then switches.
struct TAccount {
  char Context[1024];
  char Text[3072];
};
TAccount Accounts[2];
std::atomic<int> PublishedSlot{0};
// Stored by Publish, so the handler never needs localtime_r.
std::atomic<long> UtcOffset{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<long>::is_always_lock_free,
              "the handler reads these");

// An empty first byte means the handler writes no log line.
char LogFile[PATH_MAX];
int GraceSeconds = 0;
// Zero until the first stop signal. Received reads it, and the constructor and destructor reset
// it.
volatile sig_atomic_t FirstSignal = 0;

// Saved holds the dispositions that were replaced, and Replaced marks which ones the destructor
// restores.
struct sigaction Saved[HandledCount];
bool Replaced[HandledCount];

// Copies at most size-1 bytes and always adds the terminator.
void CopyCut(char* to, size_t size, const std::string& from) {
  size_t n = from.size() < size - 1 ? from.size() : size - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// Returns 0 when localtime_r fails. tm_gmtoff is the number of seconds east of UTC.
long CurrentUtcOffset() {
  time_t now = time(nullptr);
  struct tm local {};
  return localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

// Retries after EINTR and after short writes until everything is written or a write fails.
void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A closed standard error (EPIPE), a full disk: nobody is left to tell.
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

template <size_t Size>
void WriteLogLine(const TFixedText<Size>& text) {
  if (LogFile[0] == '\0') return;
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // Exactly the 23 characters FormatLogTimeSignalSafe writes, with no terminator.
  char stamp[23];
  FormatLogTimeSignalSafe(stamp, static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000,
                          UtcOffset.load(std::memory_order_relaxed));
  TFixedText<Size + 64> line;
  line.Add("[", 1);
  line.Add(stamp, sizeof stamp);
  line.Add("] ", 2);
  line.Add(text.Data, text.Length);
  line.Add("\r\n", 2);
  // Opened and closed for each line in append mode, so each line lands at the end of the file.
  int fd = open(LogFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  WriteAll(fd, line.Data, line.Length);
  close(fd);
}

extern "C" void OnStopSignal(int signal) {
  const int savedErrno = errno;
  // Only the first stop signal takes this branch; SIGALRM never does.
  if (signal != SIGALRM && FirstSignal == 0) {
    FirstSignal = signal;
    if (GraceSeconds > 0) alarm(static_cast<unsigned>(GraceSeconds));
    // The time it came, even when the run cannot look at it for a while.
    TFixedText<256> text;
    text.Add("Signal ");
    text.Add(TSignalStop::Name(signal));
    text.Add(" received: the run stops once the rows under way are settled");
    if (GraceSeconds > 0) {
      text.Add(", within ");
      text.AddSeconds(GraceSeconds);
    }
    text.Add(".");
    WriteLogLine(text);
    errno = savedErrno;
    return;
  }
  // An alarm set by nobody here.
  if (FirstSignal == 0) {
    errno = savedErrno;
    return;
  }
  // The acquire load pairs with Publish's release store, so the slot's text is complete once it is
  // seen.
  const TAccount& account = Accounts[PublishedSlot.load(std::memory_order_acquire)];
  TFixedText<4096> text;
  text.Add("Stopped by signal ");
  text.Add(TSignalStop::Name(FirstSignal));
  if (signal == SIGALRM) {
    text.Add("; the run had not ended ");
    text.AddSeconds(GraceSeconds);
    text.Add(" later and was ended then: ");
  } else {
    text.Add("; a second signal (");
    text.Add(TSignalStop::Name(signal));
    text.Add(") ended the run at once: ");
  }
  text.Add(account.Text);
  text.Add(".");
  TFixedText<5200> console;
  console.Add("ferrovan: ");
  if (account.Context[0] != '\0') {
    console.Add(account.Context);
    console.Add(": ");
  }
  console.Add(text.Data, text.Length);
  console.Add("\n");
  WriteAll(STDERR_FILENO, console.Data, console.Length);
  WriteLogLine(text);
  // _exit ends at once: no destructors run and no stream buffers are flushed.
  _exit(ecStopped);
}

}  // namespace

TSignalStop::TSignalStop(const std::string& logFile, int graceSeconds) {
  FirstSignal = 0;
  GraceSeconds = graceSeconds;
  // A name too long to keep whole is not written to at all rather than to a cut one.
  CopyCut(LogFile, sizeof LogFile, logFile.size() < sizeof LogFile ? logFile : std::string());
  Publish("", "nothing had been written yet");
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first has set its flag.
  for (int signal : HandledSignals) sigaddset(&action.sa_mask, signal);
  // Calls interrupted by the first signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < HandledCount; ++i) {
    Replaced[i] = false;
    struct sigaction current {};
    if (sigaction(HandledSignals[i], nullptr, &current) != 0) continue;
    // A stop signal ignored at start-up, as SIGHUP is under nohup, stays ignored; SIGALRM is taken
    // over regardless.
    if (HandledSignals[i] != SIGALRM && current.sa_handler == SIG_IGN) continue;
    Replaced[i] = sigaction(HandledSignals[i], &action, &Saved[i]) == 0;
  }
}

// Cancels any pending grace alarm before restoring the old handlers, so no alarm reaches the
// handler once it is gone.
TSignalStop::~TSignalStop() {
  alarm(0);
  for (size_t i = 0; i < HandledCount; ++i)
    if (Replaced[i]) sigaction(HandledSignals[i], &Saved[i], nullptr);
  FirstSignal = 0;
}

int TSignalStop::Received() { return FirstSignal; }

const char* TSignalStop::Name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

void TSignalStop::Publish(const std::string& context, const std::string& text) {
  // Writes into the slot the handler is not reading, then switches PublishedSlot to it.
  const int next = 1 - PublishedSlot.load(std::memory_order_relaxed);
  CopyCut(Accounts[next].Context, sizeof Accounts[next].Context, context);
  CopyCut(Accounts[next].Text, sizeof Accounts[next].Text, text);
  // Kept current for the handler's time stamps: a run may cross a change of summer time.
  UtcOffset.store(CurrentUtcOffset(), std::memory_order_relaxed);
  PublishedSlot.store(next, std::memory_order_release);
}

// Values that do not parse or fall outside 1 to 3600 give the default: "0" and "4000" both yield
// DefaultGraceSeconds.
int TSignalStop::GraceFromEnvironment() {
  const char* value = std::getenv("FERROVAN_STOP_GRACE");
  int seconds = 0;
  if (value && TryStrToInt(value, seconds) && seconds >= 1 && seconds <= 3600) return seconds;
  return DefaultGraceSeconds;
}

// Writes exactly 23 characters as "YYYY-MM-DD HH:MM:SS:mmm", using no library time calls. For
// example, 0 ms with offset 0 gives days 0, z 719468, era 4, dayOfEra 135080, yearOfEra 369,
// dayOfYear 306, shiftedMonth 10, day 1, month 1 and year 1970, so the result is "1970-01-01
// 00:00:00:000".
void FormatLogTimeSignalSafe(char* out, int64_t epochMilliseconds, long utcOffsetSeconds) {
  constexpr int64_t DayMs = 86400000;
  int64_t local = epochMilliseconds + static_cast<int64_t>(utcOffsetSeconds) * 1000;
  int64_t days = local / DayMs;
  int64_t rest = local % DayMs;
  // Division truncates toward zero, so a time before midnight of the epoch day is moved back one
  // day. For example, -1 ms gives days -1 and rest 86399999, which is 23:59:59:999 on 1969-12-31.
  if (rest < 0) {
    rest += DayMs;
    --days;
  }
  // The proleptic Gregorian date of a day count since 1970-01-01, in eras of 400 years.
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t dayOfEra = z - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // March is 0
  int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  auto put = [&out](int64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      out[i] = static_cast<char>('0' + value % 10);
      value /= 10;
    }
    out += width;
  };
  auto sep = [&out](char c) { *out++ = c; };
  put(year, 4);
  sep('-');
  put(month, 2);
  sep('-');
  put(day, 2);
  sep(' ');
  put(rest / 3600000, 2);
  sep(':');
  put(rest / 60000 % 60, 2);
  sep(':');
  put(rest / 1000 % 60, 2);
  sep(':');
  put(rest % 1000, 3);
}
