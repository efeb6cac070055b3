// Reading the X11 clipboard with plain Xlib.
//
//   ConsoleUseX11Clipboard          the console's clipboard hook
//   OpenX11Clipboard, CloseX11Clipboard   the connection and its hidden window
//   NextEvent                       one event for the window, bounded by a deadline
//   Convert                         asks a selection's owner for one target
//   ReadIncremental                 the INCR protocol for large texts
//   ReadX11Clipboard                CLIPBOARD, then PRIMARY
//
// A selection is read by asking its owner to convert it into a property of a
// window of ours and waiting for the SelectionNotify that says it did. Owners
// send texts larger than they care to put in one property in pieces (INCR):
// each deletion of the property asks for the next piece, and an empty piece
// ends the text.
#include "console/X11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <time.h>

struct ClipboardConnection {
    Display* display;
    Window window; // never mapped: it only receives the text
    Atom clipboard;
    Atom utf8String;
    Atom incr;
    Atom property; // where owners put the text
};

ClipboardConnection* OpenX11Clipboard(const char* displayName)
{
    Display* const display = XOpenDisplay(displayName);
    if (!display)
        return nullptr;
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, window, PropertyChangeMask); // INCR pieces announce themselves
    return new ClipboardConnection{display, window,
                                   XInternAtom(display, "CLIPBOARD", False),
                                   XInternAtom(display, "UTF8_STRING", False),
                                   XInternAtom(display, "INCR", False),
                                   XInternAtom(display, "TERRAINVIEW_PASTE", False)};
}

void CloseX11Clipboard(ClipboardConnection* clipboard)
{
    if (!clipboard)
        return;
    XDestroyWindow(clipboard->display, clipboard->window);
    XCloseDisplay(clipboard->display);
    delete clipboard;
}

static long NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Waits for the window's next event of the given type; false once the
// deadline passes. XCheckTypedWindowEvent flushes our requests and reads what
// the server sent; poll sleeps until more arrives.
static bool NextEvent(ClipboardConnection& c, int type, long deadline, XEvent& event)
{
    for (;;) {
        if (XCheckTypedWindowEvent(c.display, c.window, type, &event))
            return true;
        const long left = deadline - NowMs();
        if (left <= 0)
            return false;
        pollfd fd = {ConnectionNumber(c.display), POLLIN, 0};
        poll(&fd, 1, (int)left);
    }
}

// Appends the property's text (8-bit items only) up to maxBytes and deletes
// the property when it was read whole. Sets type to the property's type.
static void TakeProperty(ClipboardConnection& c, std::string& text, size_t maxBytes, Atom& type)
{
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const long longs = (long)((maxBytes - text.size() + 3) / 4);
    type = None;
    if (XGetWindowProperty(c.display, c.window, c.property, 0, longs, True, AnyPropertyType,
                           &type, &format, &count, &after, &data) != Success)
        return;
    if (data && format == 8 && type != c.incr) {
        const size_t room = maxBytes - text.size();
        text.append((const char*)data, count < room ? count : room);
    }
    if (data)
        XFree(data);
}

// Pieces until the empty one, the deadline or maxBytes.
static bool ReadIncremental(ClipboardConnection& c, std::string& text, size_t maxBytes,
                            long deadline)
{
    while (text.size() < maxBytes) {
        XEvent event;
        if (!NextEvent(c, PropertyNotify, deadline, event))
            return false;
        if (event.xproperty.atom != c.property || event.xproperty.state != PropertyNewValue)
            continue;
        const size_t before = text.size();
        Atom type;
        TakeProperty(c, text, maxBytes, type);
        if (text.size() == before)
            return true;
    }
    return true;
}

enum ConvertResult { Converted, Refused, TimedOut };

static ConvertResult Convert(ClipboardConnection& c, Atom selection, Atom target,
                             std::string& text, size_t maxBytes, long deadline)
{
    XDeleteProperty(c.display, c.window, c.property);
    XConvertSelection(c.display, selection, target, c.property, c.window, CurrentTime);
    XEvent event;
    do {
        if (!NextEvent(c, SelectionNotify, deadline, event))
            return TimedOut;
    } while (event.xselection.selection != selection || event.xselection.target != target);
    if (event.xselection.property == None)
        return Refused;

    // The owner's writing of the property was announced before its
    // SelectionNotify: drop that news, or it would pass for the first INCR piece.
    while (XCheckTypedWindowEvent(c.display, c.window, PropertyNotify, &event)) {
    }
    Atom type;
    TakeProperty(c, text, maxBytes, type);
    if (type == c.incr && !ReadIncremental(c, text, maxBytes, deadline))
        return TimedOut;
    return Converted;
}

std::string ReadX11Clipboard(ClipboardConnection* clipboard, size_t maxBytes, int timeoutMs)
{
    std::string text;
    if (!clipboard)
        return text;
    ClipboardConnection& c = *clipboard;
    const long deadline = NowMs() + timeoutMs;
    // Whatever is still queued belongs to an earlier paste that gave up.
    XEvent stale;
    while (XPending(c.display))
        XNextEvent(c.display, &stale);

    for (const Atom selection : {c.clipboard, (Atom)XA_PRIMARY}) {
        if (XGetSelectionOwner(c.display, selection) == None)
            continue;
        // UTF-8 first; owners that only know Latin-1 refuse it.
        ConvertResult result = Convert(c, selection, c.utf8String, text, maxBytes, deadline);
        if (result == Refused)
            result = Convert(c, selection, XA_STRING, text, maxBytes, deadline);
        if (result == TimedOut || !text.empty())
            break;
    }
    return text;
}

// The hook's state: one console per process, so one reader. The connection
// is left to the process's end: closing it from a static destructor would
// touch a display that may be gone by then, and Xlib ends the process on that.
struct X11Paste {
    std::string displayName;
    bool named = false;
    ClipboardConnection* connection = nullptr;
    std::string text; // what the hook returned last
};
static X11Paste x11Paste;

// Connecting counts against the paste's time: what is left of it goes to
// the owner.
static const char* GetX11ClipboardText(void* userData)
{
    X11Paste& paste = *static_cast<X11Paste*>(userData);
    const long start = NowMs();
    if (!paste.connection)
        paste.connection = OpenX11Clipboard(paste.named ? paste.displayName.c_str() : nullptr);
    const long left = DropConsole::kPasteTimeoutMs - (NowMs() - start);
    paste.text = left > 0 ? ReadX11Clipboard(paste.connection, DropConsole::kMaxPasteBytes, (int)left)
                          : std::string();
    return paste.text.c_str();
}

void ConsoleUseX11Clipboard(DropConsole& console, const char* displayName)
{
    CloseX11Clipboard(x11Paste.connection); // a display of an earlier call
    x11Paste.connection = nullptr;
    x11Paste.named = displayName != nullptr;
    x11Paste.displayName = displayName ? displayName : "";
    console.getClipboardText = GetX11ClipboardText;
    console.clipboardUserData = &x11Paste;
}
