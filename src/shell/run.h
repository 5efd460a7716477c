// The program's start: claims the data folder (a later start on a folder in use hands over to
// the running application and ends), builds the application context on a thread with an 8 MiB
// stack, creates the web context and both windows (hidden), restores the window state, calls the
// setup hook and runs the GTK event loop on the main thread until the application ends.
// Call once, from main(), on the process's main thread.
#pragma once

namespace sk {

// Switches: --automation lets WebDriver drive the main view (and enables the dialog script
// seam). Returns the process's exit status once every thread it started has ended: 0 after
// the event loop, 101 after a failed start (the reason on standard error).
int run(int argc, char** argv);

}  // namespace sk
