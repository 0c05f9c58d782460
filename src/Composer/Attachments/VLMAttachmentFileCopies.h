// The copies the attachment strip makes of its files for the user (Open, Export, Copy) and how
// a copy is opened. Names come from mail (a forwarded attachment's name), so a copy is made under
// a safe, free name and must land directly inside its folder; a program (an executable file, a
// script with its executable bit, a desktop entry) is never launched, only shown in the file
// manager. Main thread only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Copies `source` into `folder` under `name` (made safe and free, "report_1.pdf" when
// "report.pdf" is taken); none when there is no folder, the copy fails or it would land outside
// the folder.
std::optional<std::filesystem::path> vlm_copy_attachment_into(const std::filesystem::path& source, const std::string& name,
                                                              const std::optional<std::filesystem::path>& folder);

// True for a file that running would execute: any executable bit set on it or on `original`
// (the file it was copied from), a desktop entry, or a compiled program by its content type.
bool vlm_attachment_is_program(const std::filesystem::path& file, const std::filesystem::path& original = {});

// Opens the copy with the desktop's handler for its type, or reveals it in the file manager when
// it is a program (see above). False when nothing took it.
bool vlm_open_attachment_copy(const std::filesystem::path& copy, const std::filesystem::path& original);
