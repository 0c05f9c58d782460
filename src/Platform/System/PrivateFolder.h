// A folder only its owner may enter: created with mode 0700 when missing, and refused when
// the name is a symbolic link, is not a folder or belongs to another user.
#pragma once

#include <filesystem>

namespace nova {

// Creates (with missing parents) or checks the folder; throws std::system_error when the
// folder cannot be made private. An existing folder of ours with wider rights is narrowed.
void ensure_private_folder(const std::filesystem::path& folder);

// The per-user temporary folder: $TMPDIR (else /tmp) / "nova-" + uid. The first form only
// names it; the second also makes it private.
std::filesystem::path private_temp_folder_path();
std::filesystem::path private_temp_folder();

}  // namespace nova
