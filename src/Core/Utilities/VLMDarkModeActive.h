// Whether the dark appearance is on: one flag for the whole process, set from the appearance at
// launch and on every change of it, and read from any thread (the template manager reads it each
// time it loads a template).
#pragma once

bool dark_mode_active();
void set_dark_mode_active(bool active);
