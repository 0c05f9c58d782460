// What the actions need once start-up has ended, until the main window's post-load step takes
// it over: an undo manager of the application's own, the process's reachability monitor, and the
// reset of unfinished actions, after which the retry timer runs.
#pragma once

// Main thread.
void vlm_start_actions_after_startup();
