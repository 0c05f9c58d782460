// Opens a store file with the model "Nova" and the program's store logger.
#pragma once

#include "Platform/Data/KeyProvider.h"
#include "Platform/Data/Stack.h"

#include <filesystem>
#include <functional>
#include <memory>

// Throws nova::data::StoreError when the file cannot be opened or was made by another model.
std::shared_ptr<nova::data::Stack> vlm_open_store_stack(const std::filesystem::path& file,
                                                        std::shared_ptr<nova::data::KeyProvider> key_provider,
                                                        std::function<nova::data::Date()> clock = {});
