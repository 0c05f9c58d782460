// The application delegate in its role of keeper of the secondary windows, as operations that
// open windows ask for it. The application sets it at launch; without one such operations fail.
#pragma once

#include "Toolkit/Windows/VLMWindowProtocols.h"

#include <memory>

std::shared_ptr<VLMManageWindowControllerProtocol> vlm_application_window_manager();
void vlm_set_application_window_manager(std::shared_ptr<VLMManageWindowControllerProtocol> manager);
