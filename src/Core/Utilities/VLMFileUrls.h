// File sizes and collision-free file names.
#pragma once

#include <cstdint>
#include <filesystem>

// The size in bytes of the file at `file` (the file-size form of a URL). A file that reports 0
// (as files under /proc do) is read whole and its length returned. On failure logs
// "file_size " with the error and returns 0. (Not named file_size, which argument-dependent
// lookup would confuse with std::filesystem::file_size.)
int64_t url_file_size(const std::filesystem::path& file);

// `file` itself when nothing exists at its path (not even a dangling link); otherwise the first
// of folder/name_1.ext, folder/name_2.ext, … at which nothing exists ("notes" gives "notes_1",
// "report.pdf" gives "report_1.pdf"; only the last extension counts: "a.tar.gz" gives
// "a.tar_1.gz").
std::filesystem::path unique_file_url(const std::filesystem::path& file);
