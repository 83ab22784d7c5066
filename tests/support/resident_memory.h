// The resident memory of a process, as the kernel reports it in /proc/<pid>/status.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <string>

// Under the address or thread sanitizer freed memory waits in a quarantine and every byte has its
// shadow, so resident memory says nothing there about what a program keeps: bounds on it are
// checked in plain builds only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kResidentMemoryIsMeaningful = false;
#else
inline constexpr bool kResidentMemoryIsMeaningful = true;
#endif

// VmRSS of the process (kB); -1 when it is gone or reports none.
inline long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  for (long value = 0; status >> key;) {
    if (key == "VmRSS:") return status >> value ? value : -1;
    status.ignore(1 << 12, '\n');
  }
  return -1;
}
