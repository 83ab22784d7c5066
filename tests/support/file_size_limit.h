// Running a piece of a test as on a full disk: in a forked child whose files may not grow past a
// size (RLIMIT_FSIZE), so that a write beyond it fails with EFBIG halfway through, as it would
// when the disk fills up.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>

// Runs body in a child process limited to files of `limit` bytes and returns its answer (0 to
// 99), or -1 when the child did not end normally. SIGXFSZ is ignored in the child only, so the
// write fails instead of ending the process; the limit never reaches the test program.
inline int RunUnderFileSizeLimit(std::uint64_t limit, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit fsize{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
