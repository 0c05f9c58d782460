/*
 * Maps each toolbar command to its title, looked up through vlm_localized at every call and
 * returned as a string the caller owns.
 */
#include "Composer/Toolbar/VLMToolbarCommandTitles.h"

#include "Core/Utilities/VLMLocalized.h"

std::string vlm_toolbar_command_title(editor_command command) {
  using ec = editor_command;
  // The default branch keeps the compiler from reporting a missing case, so a new toolbar command
  // needs its title added here by hand; until then its control would show the raw, untranslated
  // command text.
  switch (command) {
    case ec::bold: return vlm_localized("Bold");
    case ec::italic: return vlm_localized("Italic");
    case ec::underline: return vlm_localized("Underline");
    case ec::strikethrough: return vlm_localized("Strikethrough");
    case ec::justify_left: return vlm_localized("Align Left");
    case ec::justify_center: return vlm_localized("Center");
    case ec::justify_right: return vlm_localized("Align Right");
    case ec::indent: return vlm_localized("Increase Indent");
    case ec::outdent: return vlm_localized("Decrease Indent");
    case ec::font_name: return vlm_localized("Font");
    case ec::font_size: return vlm_localized("Font Size");
    case ec::fore_color: return vlm_localized("Text Color");
    case ec::insert_ordered_list: return vlm_localized("Numbered List");
    case ec::insert_unordered_list: return vlm_localized("Bulleted List");
    case ec::insert_link: return vlm_localized("Insert Link");
    case ec::insert_image: return vlm_localized("Insert Image");
    case ec::attach_file: return vlm_localized("Attach File");
    case ec::spacer: return vlm_localized("Separator");
    default: return std::string(editor_command_raw_value(command));
  }
}
