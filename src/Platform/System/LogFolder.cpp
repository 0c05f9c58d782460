#include "Platform/System/LogFolder.h"

#include "BuildSettings.h"
#include "Platform/System/PrivateFolder.h"
#include "Platform/System/XdgFolders.h"

namespace nova {

std::filesystem::path log_folder() { return xdg::state_home() / build::app_id / "Logs"; }

void make_log_folder(const std::filesystem::path& folder) {
  make_owner_only_folder(folder, xdg::state_home() / build::app_id);
}

}  // namespace nova
