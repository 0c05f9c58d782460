/*
 * Holds the single definition behind the title that the header declares extern.
 */
#include "Core/Config/VLMAppDisplayTitle.h"

std::string app_display_title;
