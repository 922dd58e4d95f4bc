// The screen device: an X11 window painted through cairo, kept until the key
// given to winkey is pressed or the window is closed.
#include "postproc/plotkit/CairoDevices.h"
#include "postproc/plotkit/Writers.h"

#include <cstdio>

#ifdef PLOTKIT_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#endif

namespace plotkit {

#ifdef PLOTKIT_HAVE_X11
namespace {

// Compares a pressed key with the name given for closing the window. The names spelled out here
// must be in upper case, and an empty name counts as RETURN.
bool keyMatches(KeySym sym, const std::string& key)
{
    if (key == "RETURN" || key == "ENTER" || key.empty())
        return sym == XK_Return || sym == XK_KP_Enter;
    if (key == "ESCAPE" || key == "ESC")
        return sym == XK_Escape;
    if (key == "SPACE")
        return sym == XK_space;
    if (key == "TAB")
        return sym == XK_Tab;
    if (key == "BACKSPACE")
        return sym == XK_BackSpace;
    // The event loop looks up the unshifted symbol, which for a letter key is the small letter, so
    // a setting of Q has to be tried as q too.
    if (key.size() == 1)
        return sym == XStringToKeysym(std::string(1, char(std::tolower(key[0]))).c_str()) ||
               sym == XStringToKeysym(key.c_str());
    // Other names go to X as they are, for example F1 or Page_Up, and X is strict about case. For
    // an unknown name XStringToKeysym gives NoSymbol, which ordinary keys do not match, so the
    // window then has to be closed by the window manager.
    return sym == XStringToKeysym(key.c_str());
}

} // namespace
#endif

// Blocks the caller in its own event loop until the window is dismissed. The page is painted
// afresh on exposure, so page and fonts must stay valid during the whole call.
bool showOnScreen(const Page& page, FontBook& fonts, const ScreenSettings& settings)
{
#ifdef PLOTKIT_HAVE_X11
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "plotkit: no display; the screen picture is skipped\n");
        return false;
    }
    const int screen = DefaultScreen(dpy);
    int w = settings.width > 0 ? settings.width : 0;
    int h = settings.height > 0 ? settings.height : 0;
    if (w == 0 || h == 0) {
        // two thirds of the screen width, in the page's proportions
        const int sw = DisplayWidth(dpy, screen);
        // Replaces both sizes even if one was given. On a screen 1920 wide, a 2970 x 2100 page
        // gets 1280 x 905 pixels.
        w = std::max(200, sw * 2 / 3);
        h = int(std::lround(w * page.height / page.width));
    }
    const int x = settings.x >= 0 ? settings.x : 0, y = settings.y >= 0 ? settings.y : 0;
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, unsigned(w), unsigned(h), 0,
                                     BlackPixel(dpy, screen), WhitePixel(dpy, screen));
    XStoreName(dpy, win, settings.title.c_str());
    XSelectInput(dpy, win, ExposureMask | KeyPressMask | StructureNotifyMask);
    // With this protocol the window manager sends a message when the user closes the window;
    // otherwise it may cut the X connection, and Xlib would then end the program.
    Atom wmDelete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, win, &wmDelete, 1);
    // Window managers tend to place windows themselves unless the hints mark the position as
    // chosen by the user.
    if (settings.x >= 0) {
        XSizeHints hints{};
        hints.flags = USPosition | USSize;
        hints.x = x;
        hints.y = y;
        hints.width = w;
        hints.height = h;
        XSetWMNormalHints(dpy, win, &hints);
    }
    XMapWindow(dpy, win);
    cairo_surface_t* surf = cairo_xlib_surface_create(dpy, win, DefaultVisual(dpy, screen), w, h);
    bool done = false;
    while (!done) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        switch (ev.type) {
        case Expose:
            // Exposures come in series, and count tells how many are still to follow; painting at
            // the last one avoids repeated full redraws.
            if (ev.xexpose.count == 0) {
                cairo_t* cr = cairo_create(surf);
                // The smaller ratio keeps the whole page visible and its proportions intact.
                const double scale = std::min(w / page.width, h / page.height);
                paintPage(cr, page, fonts, scale);
                cairo_destroy(cr);
                cairo_surface_flush(surf);
                XFlush(dpy);
            }
            break;
        case ConfigureNotify:
            // This event also reports moves, hence the comparison. Cairo does not follow the
            // window's size by itself and must be told.
            if (ev.xconfigure.width != w || ev.xconfigure.height != h) {
                w = ev.xconfigure.width;
                h = ev.xconfigure.height;
                cairo_xlib_surface_set_size(surf, w, h);
            }
            break;
        case KeyPress: {
            KeySym sym = XLookupKeysym(&ev.xkey, 0);
            if (keyMatches(sym, settings.key))
                done = true;
            break;
        }
        case ClientMessage:
            if (Atom(ev.xclient.data.l[0]) == wmDelete)
                done = true;
            break;
        default:
            break;
        }
    }
    // The surface draws through the window and the connection, so it goes first and the display
    // last.
    cairo_surface_destroy(surf);
    XDestroyWindow(dpy, win);
    XCloseDisplay(dpy);
    return true;
#else
    (void)page;
    (void)fonts;
    (void)settings;
    std::fprintf(stderr, "plotkit: built without X11; the screen picture is skipped\n");
    return false;
#endif
}

} // namespace plotkit
