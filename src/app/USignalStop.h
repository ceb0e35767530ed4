#pragma once

#include <cstdint>
#include <string>

// SIGTERM, SIGINT and SIGHUP during an unattended run (a scheduler's stop, `timeout`,
// Ctrl+C). The first asks the run to stop between rows, as the window's Stop does: the
// run polls Received(). A second signal, or a run still going GraceSeconds after the
// first (a statement blocked on the server never returns to the row loop), ends the
// process at once with exit code ecStopped, and the handler writes the account last
// published here to the log and to standard error. The handler calls only what a
// signal handler may (write, open, close, alarm, clock_gettime, _exit).
//
// One at a time: installing a second while one is installed is not supported.
class TSignalStop {
 public:
  static constexpr int DefaultGraceSeconds = 10;

  // Handles the three signals until destruction; logFile is where the handler writes
  // ("" none). A signal the process was started to ignore (nohup's SIGHUP, SIGINT of a
  // background job) stays ignored. graceSeconds < 1: no time limit, only a second
  // signal ends the process before the run does.
  TSignalStop(const std::string& logFile, int graceSeconds);
  ~TSignalStop();
  TSignalStop(const TSignalStop&) = delete;
  TSignalStop& operator=(const TSignalStop&) = delete;

  // The first stop signal received since installation; 0 while none came.
  static int Received();
  // "SIGTERM", "SIGINT", "SIGHUP"; "a signal" for any other.
  static const char* Name(int signal);
  // What the process says if it ends before the run settles: text says what the
  // destination holds; context (a session file) goes before it on standard error, as
  // the run's own lines about a session file have it. Both are cut to fit fixed buffers.
  static void Publish(const std::string& context, const std::string& text);
  // FERROVAN_STOP_GRACE in whole seconds (1 to 3600), or else DefaultGraceSeconds.
  static int GraceFromEnvironment();
};

// The log's time stamp "yyyy-mm-dd hh:mm:ss:zzz" of a moment (milliseconds since the
// epoch) at utcOffsetSeconds from UTC, without the C library's time functions, which a
// signal handler must not call. Writes 23 characters to out, no terminating zero.
void FormatLogTimeSignalSafe(char* out, int64_t epochMilliseconds, long utcOffsetSeconds);
