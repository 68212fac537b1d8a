#pragma once
// A change of state that the UI thread owns, asked for by another thread: the
// change runs on the UI thread (sent to the main window's queue, which runs it
// before any window sees the message) while the caller waits. This is how the
// patrol thread sets document values that the UI thread reads and saves.

#include <functional>

// Runs the change on the UI thread and returns once it has run. On the UI thread
// itself, or with no main window (no UI thread that could read the state
// meanwhile), it runs at once. false when the main window's queue refused it
// (the window was closing): the change did not run.
bool RunOnUiThread(const std::function<void()>& change);
