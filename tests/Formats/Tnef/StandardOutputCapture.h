// Standard output of the test program, taken into a file while a capture lives: libytnef writes
// its errors there, and nothing of a reader may.
//
//   nova::test::StandardOutputCapture output;
//   read_everything();
//   EXPECT_EQ(output.stop(), "");
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace nova::test {

class StandardOutputCapture {
 public:
  StandardOutputCapture() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = dup(1);
    dup2(fileno(file_), 1);
  }
  ~StandardOutputCapture() {
    stop();
    std::fclose(file_);
  }
  StandardOutputCapture(const StandardOutputCapture&) = delete;
  StandardOutputCapture& operator=(const StandardOutputCapture&) = delete;

  // Puts standard output back and answers what was written meanwhile.
  std::string stop() {
    if (saved_ < 0) return text_;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text_ += static_cast<char>(c);
    return text_;
  }

 private:
  std::FILE* file_;
  int saved_ = -1;
  std::string text_;
};

}  // namespace nova::test
