#pragma once

// The window and the usage box live in a module of their own that links Qt; these open it.

// Runs the window until it is closed; returns the exit status.
int RunWindow(int argc, char** argv);

// Shows the usage text in a modal box, when there is a display to show it on and nobody reads
// standard error as text, and returns once the user has dismissed it.
void ShowUsageBox(int argc, char** argv);
