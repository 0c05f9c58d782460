// Files only their owner may read or write: the store, the logs, the user defaults and the files
// kept for messages hold mail and credentials.
#pragma once

#include <filesystem>
#include <string_view>

namespace nova {

// Opens `file` with `flags` (O_CREAT and O_CLOEXEC added). A missing file is made with mode
// 0600 whatever the umask; an existing regular file of ours loses its group and other rights.
// Gives the descriptor, or -1 with errno set.
int open_owner_only_file(const std::filesystem::path& file, int flags);

// Writes `data` to `file`, opened as above and then emptied, or appended to when `append`.
// False when the file cannot be opened or not all of `data` could be written.
bool write_owner_only_file(const std::filesystem::path& file, std::string_view data, bool append);

// An existing file or folder of ours (links followed) loses its group and other rights; a
// missing one, one of another user or one that cannot be changed is left as it is.
void narrow_to_owner(const std::filesystem::path& path);

}  // namespace nova
