/* Small X11 helper for tests and screenshots: find a top-level window by its title (and,
 * when given, the process that owns it), ask it to close, minimise it or show it again the
 * way a window manager would (WM_DELETE_WINDOW, WM_STATE), give it the input focus, or put
 * up a window of another client that takes the focus for a while. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* Windows of other clients can vanish while the tree is walked; such errors must
 * not end the helper the way Xlib's default handler would. */
static int x_failed = 0;
static int on_x_error(Display *dpy, XErrorEvent *ev)
{
    (void)dpy;
    (void)ev;
    x_failed = 1;
    return 0;
}

static long window_pid(Display *dpy, Window w)
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char *data = NULL;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data)
            == Success
        && data) {
        if (count == 1 && format == 32)
            pid = (long)*(unsigned long *)data;
        XFree(data);
    }
    return pid;
}

static Window find_named(Display *dpy, Window w, const char *title, long pid)
{
    char *name = NULL;
    if (XFetchName(dpy, w, &name) && name) {
        int match = strcmp(name, title) == 0 && (pid <= 0 || window_pid(dpy, w) == pid);
        XFree(name);
        if (match) {
            XWindowAttributes attrs;
            if (XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable)
                return w;
        }
    }
    Window root, parent, *children = NULL;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i)
            found = find_named(dpy, children[i], title, pid);
        if (children)
            XFree(children);
    }
    return found;
}

static int usage(void)
{
    fprintf(stderr,
            "usage: xwin find TITLE [TIMEOUT_SECONDS [PID]] | xwin close WINDOW_ID | xwin shot WINDOW_ID OUT.ppm\n"
            "     | xwin iconify WINDOW_ID | xwin restore WINDOW_ID | xwin focus WINDOW_ID\n"
            "     | xwin decoy SECONDS\n");
    return 2;
}

/* Reads the window's pixels without grabbing the server, so a busy client can never
 * stall every other one, and writes them as a binary PPM. */
static int shot(Display *dpy, Window w, const char *path)
{
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(dpy, w, &attrs) || x_failed)
        return 1;
    XImage *image = XGetImage(dpy, w, 0, 0, (unsigned)attrs.width, (unsigned)attrs.height, AllPlanes, ZPixmap);
    if (!image || x_failed)
        return 1;
    FILE *out = fopen(path, "wb");
    if (!out) {
        XDestroyImage(image);
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", attrs.width, attrs.height);
    for (int y = 0; y < attrs.height; ++y) {
        for (int x = 0; x < attrs.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            unsigned char rgb[3] = {(unsigned char)((p & image->red_mask) >> 16),
                                    (unsigned char)((p & image->green_mask) >> 8),
                                    (unsigned char)(p & image->blue_mask)};
            fwrite(rgb, 1, 3, out);
        }
    }
    XDestroyImage(image);
    return fclose(out) == 0 ? 0 : 1;
}

static int find(Display *dpy, const char *title, double timeout, long pid)
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        x_failed = 0;
        Window w = find_named(dpy, DefaultRootWindow(dpy), title, pid);
        if (w) {
            printf("0x%lx\n", (unsigned long)w);
            return 0;
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9 > timeout) {
            fprintf(stderr, "xwin: no window titled \"%s\"\n", title);
            return 1;
        }
        usleep(100000);
    }
}

static int close_window(Display *dpy, Window w)
{
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XSync(dpy, False);
    return x_failed;
}

/* What a window manager does to a window it minimises (IconicState) or shows again
 * (NormalState): unmaps or maps it and says so in its WM_STATE property. */
static int set_wm_state(Display *dpy, Window w, long state)
{
    Atom wm_state = XInternAtom(dpy, "WM_STATE", False);
    long data[2] = {state, None};
    if (state == IconicState)
        XUnmapWindow(dpy, w);
    else
        XMapWindow(dpy, w);
    XChangeProperty(dpy, w, wm_state, wm_state, 32, PropModeReplace, (unsigned char *)data, 2);
    XSync(dpy, False);
    return x_failed;
}

static int focus(Display *dpy, Window w)
{
    XSetInputFocus(dpy, w, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
    return x_failed;
}

/* A window of this helper takes the focus, and keeps it for SECONDS. */
static int decoy(Display *dpy, double seconds)
{
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 60, 40, 0, 0, 0);
    XStoreName(dpy, w, "xwin decoy");
    XSelectInput(dpy, w, StructureNotifyMask);
    XMapWindow(dpy, w);
    XEvent ev;
    do
        XNextEvent(dpy, &ev);
    while (ev.type != MapNotify);
    focus(dpy, w);
    printf("0x%lx\n", (unsigned long)w);
    fflush(stdout);
    usleep((useconds_t)(seconds * 1e6));
    XDestroyWindow(dpy, w);
    XSync(dpy, False);
    return x_failed;
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "xwin: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(on_x_error);
    int status;
    if (strcmp(argv[1], "find") == 0)
        status = find(dpy, argv[2], argc > 3 ? atof(argv[3]) : 20.0, argc > 4 ? atol(argv[4]) : 0);
    else if (strcmp(argv[1], "shot") == 0 && argc >= 4)
        status = shot(dpy, (Window)strtoul(argv[2], NULL, 0), argv[3]);
    else if (strcmp(argv[1], "close") == 0)
        status = close_window(dpy, (Window)strtoul(argv[2], NULL, 0));
    else if (strcmp(argv[1], "iconify") == 0)
        status = set_wm_state(dpy, (Window)strtoul(argv[2], NULL, 0), IconicState);
    else if (strcmp(argv[1], "restore") == 0)
        status = set_wm_state(dpy, (Window)strtoul(argv[2], NULL, 0), NormalState);
    else if (strcmp(argv[1], "focus") == 0)
        status = focus(dpy, (Window)strtoul(argv[2], NULL, 0));
    else if (strcmp(argv[1], "decoy") == 0)
        status = decoy(dpy, atof(argv[2]));
    else
        status = usage();
    // Closing the display frees what Xlib holds, so the leak check stays quiet.
    XCloseDisplay(dpy);
    return status;
}
