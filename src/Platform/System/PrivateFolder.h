// Folders only their owner may enter. A private folder in a shared place (the temporary
// folder) is created with mode 0700 when missing, and refused when the name is a symbolic link,
// is not a folder or belongs to another user. Nova's own folders below the user's home are
// created with mode 0700 and narrowed to it when an older run left them wider.
#pragma once

#include <filesystem>

namespace nova {

// Creates (with missing parents) or checks the folder; throws std::system_error when the
// folder cannot be made private. An existing folder of ours with wider rights is narrowed.
void ensure_private_folder(const std::filesystem::path& folder);

// Creates `folder` with its missing parents, each with mode 0700 (as the XDG convention asks
// of the folders it makes). `folder` is Nova's own, and so is every folder from `own_root`
// down to it when `own_root` is one of its ancestors: one of those that exists with group or
// other rights and belongs to us is narrowed to its owner (links are followed: a user may keep
// the folder elsewhere; a folder that cannot be narrowed stays as it is). Nothing above them is
// touched. Throws std::system_error when the folder cannot be created.
void make_owner_only_folder(const std::filesystem::path& folder, const std::filesystem::path& own_root = {});

// The per-user temporary folder. With a usable $XDG_RUNTIME_DIR (a folder of ours that only we
// may enter, as the XDG convention has it) it is "nova" in there; otherwise it is made by
// mkdtemp with a fresh name in $TMPDIR (else /tmp), so that no other user can take the name
// first. The first form names it: the runtime folder's "nova", or empty when it is to be made
// with a fresh name. The second makes the named folder private (refused as
// ensure_private_folder refuses), or given an empty name makes a new one; it gives the folder.
std::filesystem::path private_temp_folder_path();
std::filesystem::path make_private_temp_folder(const std::filesystem::path& name);

}  // namespace nova
