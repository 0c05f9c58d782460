// The built-in sender-domain icons come from the program's resources
// (Resources/Images/Domains/<name>.png); installed at start-up, before the first lookup.
#pragma once

void vlm_install_domain_icon_images();
