// What the sync gives the libraries below it at start-up: the add-account chain's folder
// listing (a VLMListFoldersConnOperation with its counters step). Call once, before the first
// account can be added; calling it again changes nothing.
#pragma once

void vlm_install_sync();
