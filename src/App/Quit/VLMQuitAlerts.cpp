/*
 * Builds the content of a quit alert from a fixed table: the question selects a row, and the row's
 * strings go through the localisation utility.
 */
#include "App/Quit/VLMQuitAlerts.h"

#include "Core/Utilities/VLMLocalized.h"

nova::ui::AlertContent vlm_quit_alert_content(quit_alert alert, const std::string& display_title) {
  struct Texts {
    const char* message;
    const char* detail;  // after the display title, or the whole text
    bool titled;
    const char* buttons[3];
  };
  // The no-break space between "quit?" and "Email" is the text's own.
  static const Texts table[] = {
      {"Editing Draft", "Are you sure you want to quit?\u00A0Email still being composed", false, {"Cancel", "Quit", nullptr}},
      {"Sending Messages", " is currently sending a message", true, {"Wait", "Complete and Quit", "Quit"}},
      {"Pending Operations", " has pending operations", true, {"Wait", "Complete and Quit", "Quit"}},
  };
  // The enumerator is the row index, so the rows must keep the order of quit_alert:
  // sending_messages is 1 and takes the second row.
  const Texts& texts = table[static_cast<int>(alert)];
  nova::ui::AlertContent content;
  content.message = vlm_localized(texts.message);
  // A titled text starts with its own space, so the title "Mail" gives "Mail is currently sending
  // a message".
  content.detail = texts.titled ? display_title + vlm_localized(texts.detail) : vlm_localized(texts.detail);
  for (const char* button : texts.buttons) {
    // The draft row has two buttons and a null in the third place, which is skipped.
    if (button) content.buttons.push_back(vlm_localized(button));
  }
  content.style = nova::ui::AlertStyle::warning;
  return content;
}
