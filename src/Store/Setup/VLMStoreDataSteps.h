// The one-time changes to the data of store files that older versions of Nova wrote; the stack
// runs each once per file when it opens it.
#pragma once

#include "Platform/Data/DataStep.h"

#include <vector>

std::vector<nova::data::DataStep> vlm_store_data_steps();
