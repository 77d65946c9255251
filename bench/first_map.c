/* Runs a command and prints the milliseconds from its start until the X server maps a top-level
 * window of its with the given name, then ends it. Told by the server itself (MapNotify on the
 * root window), so that the figure holds no polling interval.
 *   first_map NAME COMMAND [ARGUMENTS...]                                                      */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

/* The window's name as a client sets it: _NET_WM_NAME (UTF-8), else WM_NAME. */
static int Named(Display* display, Window window, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* value = NULL;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    int same = 0;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &value) == Success &&
        value != NULL) {
        same = strcmp((const char*)value, name) == 0;
        XFree(value);
        if (same) return 1;
    }
    char* old = NULL;
    if (XFetchName(display, window, &old) && old != NULL) {
        same = strcmp(old, name) == 0;
        XFree(old);
    }
    return same;
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: first_map NAME COMMAND [ARGUMENTS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "first_map: no display\n");
        return 2;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    const double started = Now();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(display));
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && Named(display, event.xmap.window, argv[1])) break;
    }
    printf("%.1f\n", Now() - started);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    return 0;
}
