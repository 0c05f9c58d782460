// The headless demo's lines on standard output, each flushed at once so that whoever reads the
// demo's output sees a line as soon as it happened.
#pragma once

#include <cstdio>
#include <string>

inline void demo_say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}
