// The store file of the application: "NovaOSX.sqlite" in the configuration's database folder,
// with its "-wal" and "-shm" companions. Adding opens it (migrating a file of an older model
// version); erasing closes it and moves the three files into the trash folder under the Caches
// folder, where they are deleted in the background.
#pragma once

#include "Platform/Data/KeyProvider.h"
#include "Platform/Data/Stack.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

inline constexpr const char* vlm_store_boot_name = "NovaOSX";

// The database folder's store file. Throws VLMError path_error::invalid_data_path when the
// configuration has no database folder.
std::filesystem::path vlm_store_file_path();

// Opens the store file and logs the outcome ("Successfully added sqlite store", or "Failed adding
// sqlite store with error: " and the error), then calls `continuation` once with true or false.
// Gives the stack, or nothing on failure (and then, when `failure` is given, the error's text in it).
std::shared_ptr<nova::data::Stack> vlm_add_store(const std::filesystem::path& file,
                                                 std::shared_ptr<nova::data::KeyProvider> key_provider,
                                                 const std::function<void(bool)>& continuation,
                                                 std::function<nova::data::Date()> clock = {},
                                                 std::string* failure = nullptr);

// Closes the store (waiting for its queued transactions; it stops being the default stack) and
// deletes its files. Throws nova::data::StoreError(misuse) and deletes nothing while anyone else
// still holds the stack, since its connections would stay open on the moved files.
void vlm_erase_store(std::shared_ptr<nova::data::Stack> stack);

// The trash folder: the user's Caches folder, the application id, "trash".
std::filesystem::path vlm_store_trash_folder();

// Moves the store file and its companions into the trash folder under fresh UUID names and
// deletes them there in the background. A companion that cannot be moved is deleted at once.
// When the trash folder cannot be made or the store file cannot be moved, the files are deleted
// where they are. Throws VLMError (the file system's error) only when the store file itself
// cannot be deleted. The store must be closed.
void vlm_delete_store_files(const std::filesystem::path& file);
