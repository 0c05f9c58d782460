// File reading and writing for the message file imports, with failures as the file system's
// error (a foreign VLMError of the domain "std::filesystem").
#pragma once

#include "Core/Errors/VLMError.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

VLMError vlm_import_file_error(const std::error_code& code, const std::filesystem::path& path);
// The whole file.
std::string vlm_import_read_file(const std::filesystem::path& path);
// Creates the file's folder with any missing folders above it, then writes the file in place.
void vlm_import_write_file(const std::filesystem::path& path, std::string_view data);
