// The three questions a quit request may ask, in the order they are asked: open composers,
// messages being sent, actions still running. Each is an application-modal warning alert whose
// first button is the default; the texts go through the localisation utility.
#pragma once

#include "Platform/UI/Alert.h"

#include <string>

enum class quit_alert { editing_draft, sending_messages, pending_operations };

// The buttons' positions in the alerts (first, second, third).
enum class quit_answer { first = 0, second = 1, third = 2 };

// The alert's content; `display_title` names the application in the sending and pending texts.
nova::ui::AlertContent vlm_quit_alert_content(quit_alert alert, const std::string& display_title);
