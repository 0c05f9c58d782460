// Empty on purpose: the composer page loads no script file. Its functions and listeners are
// composer.js, which the editor's web view injects in a script world of its own.
