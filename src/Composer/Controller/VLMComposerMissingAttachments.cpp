// The alert over a new composer whose reply or forward came without some of the source
// message's attachments, because they could not be downloaded.
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/UI/Alert.h"

void VLMComposerViewController::alert_missing_attachments(const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string listed;
  for (const std::string& name : names) listed += (listed.empty() ? "" : ", ") + name;
  nova::ui::AlertContent content;
  content.message = vlm_localized("Attachments not downloaded");
  content.detail =
      vlm_localized("These attachments could not be downloaded and are not in this message:") + " " + listed;
  content.buttons = {vlm_localized("OK")};
  content.style = nova::ui::AlertStyle::warning;
  nova::ui::show_alert(content, composer_window());
}
