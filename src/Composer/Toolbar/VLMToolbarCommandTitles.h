// The title of each formatting toolbar control, by its command: the control's tooltip and its
// name for screen readers (the controls show only images, a font or a colour).
#pragma once

#include "Composer/Editor/editor_command.h"

#include <string>

// Localised; the raw command text for a command that has no control.
std::string vlm_toolbar_command_title(editor_command command);
