#include "Platform/System/LogFolder.h"

#include "BuildSettings.h"
#include "Platform/System/XdgFolders.h"

namespace nova {

std::filesystem::path log_folder() { return xdg::state_home() / build::app_id / "Logs"; }

}  // namespace nova
