// The last step of Nova's process, once the main loop has returned: the user defaults that
// changed are written, every log line goes to the log files, standard output and error are
// flushed, and the process ends with `status` at once, without static destructors.
//
// Worker threads may still run operations then (a sender picture being fetched and stored, a
// refresh): an operation's cancel is only a request, and a store transaction already under way
// goes on to its end. Static destructors would free the store's model, the loggers and the
// singletons under them. What must be kept is on disk before this point: VLMProcessEnd drained
// the store's writer queue and closed the default stack; a transaction a worker has not
// committed yet is rolled back by SQLite when the store is next opened.
#pragma once

[[noreturn]] void vlm_exit_process(int status);
