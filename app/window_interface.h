#pragma once

// What the window's module offers the program, which loads it only when a window or the usage
// box is needed: two entries, looked up by name.

#ifdef __cplusplus
extern "C" {
#endif

// kelvaro_window_main: runs the window until it is closed; iNoWindow is the status for a window
// that cannot be opened.
typedef int (*KelvaroWindowMain)(int argc, char** argv, int iNoWindow);
// kelvaro_usage_box: shows the usage text in a box, when one can be shown.
typedef void (*KelvaroUsageBox)(int argc, char** argv, const char* sText, int iUsage);

// The entries as the module's stamp measures them.
struct KelvaroWindowEntries {
    KelvaroWindowMain main;
    KelvaroUsageBox usageBox;
};

#ifdef __cplusplus
}
#endif
