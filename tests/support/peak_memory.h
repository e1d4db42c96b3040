// The process's memory as Linux reports it, for the benchmarks' peak-memory
// counters: VmRSS now, VmHWM the peak since the last reset.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

// Kilobytes from a line of /proc/self/status.
inline long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0) return std::stol(line.substr(n + 1));
  return -1;
}

// Starts a new peak (VmHWM) from the present resident size.
inline void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
