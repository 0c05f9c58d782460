// The look shared by the header rows: the fonts and colours of labels, tokens, typed text and
// the subject, as one style sheet installed once for the display.
#pragma once

#include <string>

// Installs the sheet (once per process; needs a display).
void vlm_install_recipient_style();
// The subject's font family: "SFProDisplay-Regular" where it is installed, else the desktop's
// sans face.
const std::string& vlm_subject_font_family();
constexpr double vlm_subject_font_points = 17;
constexpr double vlm_token_font_points = 13;
