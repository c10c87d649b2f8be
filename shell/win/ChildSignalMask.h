#pragma once

// The program blocks its end signals (SIGTERM, SIGINT, SIGHUP) in every
// thread (EndSignals.h), and
// a program started with posix_spawn begins with the mask of the thread
// that started it. GLib starts the web engine's processes that way (what it
// starts with fork and exec it gives an empty mask itself): this redirects
// the posix_spawn calls of every loaded library (through the import hooks,
// which must be in place) so that each new program begins with those signals
// unblocked, as any program started from a shell does. Once, on the UI
// thread, early in the start; undone with the import hooks.
void StartChildrenWithTheEndSignalsUnblocked();
