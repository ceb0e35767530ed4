#pragma once

#include <sys/resource.h>

#include <csignal>
#include <stdexcept>

// A disk that fills, without root: for one scope no file this process or a program it
// starts writes may grow past bytes. A write past it fails with EFBIG; SIGXFSZ, which
// would end the process instead, is ignored meanwhile (and so in the programs started,
// which inherit both). Both are put back at the end of the scope.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    if (getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit failed");
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
      std::signal(SIGXFSZ, oldHandler_);
      throw std::runtime_error("setrlimit failed");
    }
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
  void (*oldHandler_)(int) = SIG_DFL;
};
