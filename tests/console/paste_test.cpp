// Paste: the X11 clipboard read from owners of our own on a private X server
// (the selections are the server's, shared by every client: tests running
// side by side must not see each other's), and pasted text typed in.
#include "console/DropConsole.h"
#include "console/X11Clipboard.h"
#include "tests/common/TestWindow.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool, Status) would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// An Xvfb of the test's own, started the way the end-to-end scripts start
// theirs: one at a time, the server choosing a free display.
struct PrivateServer {
    // pid stays -1 if the pipe cannot be made; display stays empty if Xvfb never writes its
    // number, which is what the tests check for.
    pid_t pid = -1;
    std::string display;

    // Holds an exclusive flock on a lock file from before the fork until the display number has
    // been read. Xvfb is started with -displayfd pointing at the pipe's write end and writes the
    // display number it chose, followed by a newline. The parent collects bytes up to that newline
    // or up to end of file. If exec fails, the child exits with 127, its end of the pipe closes,
    // the read sees end of file and display stays empty.
    PrivateServer()
    {
        const int lock = open("/tmp/terrainview-e2e-xvfb.lock", O_CREAT | O_RDWR, 0666);
        flock(lock, LOCK_EX);
        int fds[2];
        if (pipe(fds) == 0) {
            pid = fork();
            if (pid == 0) {
                // Xvfb's stdout and stderr go to /dev/null; the number comes only through the
                // pipe.
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                const std::string fd = std::to_string(fds[1]);
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "64x64x24",
                       "-nolisten", "tcp", "-noreset", (char*)nullptr);
                _exit(127);
            }
            // The parent must close its copy of the write end, or the read below would never see
            // end of file if Xvfb exited without writing anything.
            close(fds[1]);
            char c;
            while (read(fds[0], &c, 1) == 1 && c != '\n')
                display += c;
            close(fds[0]);
        }
        flock(lock, LOCK_UN);
        close(lock);
        if (!display.empty())
            display = ":" + display;
    }

    // Stops the server and reaps it so that no zombie is left.
    ~PrivateServer()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Owns a selection on its own connection and answers requests for it on a
// thread: with the text whole, only as Latin-1 STRING, in INCR pieces of
// 4,096 bytes, or never.
class SelectionOwner {
public:
    enum Mode { Whole, Latin1Only, InPieces, Silent };

    // Claims the selection on a connection of its own. XSync makes sure the server has recorded
    // the owner before the reader under test can ask for it. The serving thread starts last and
    // from then on is the only user of display until the destructor has joined it.
    SelectionOwner(const std::string& displayName, Atom selection, const std::string& text,
                   Mode mode)
        : text(text), mode(mode)
    {
        display = XOpenDisplay(displayName.c_str());
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        incr = XInternAtom(display, "INCR", False);
        XSetSelectionOwner(display, selection, window, CurrentTime);
        XSync(display, False);
        thread = std::thread([this] { Serve(); });
    }

    // The thread is joined before the connection closes, because Serve reads from it.
    ~SelectionOwner()
    {
        stop = true;
        thread.join();
        XCloseDisplay(display); // the selection goes with the connection
    }

private:
    // poll wakes at least every 20 ms, so the loop sees stop soon after it is set. Each wake
    // drains every queued event. A PropertyDelete on the property being filled in pieces means the
    // requestor has taken the last piece.
    void Serve()
    {
        while (!stop) {
            pollfd fd = {ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 20);
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest)
                    Answer(event.xselectionrequest);
                else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete &&
                         event.xproperty.window == pieceWindow && event.xproperty.atom == pieceProperty)
                    SendPiece();
            }
        }
    }

    // Silent sends no SelectionNotify at all, so the reader has to give up on its own, and the
    // expected text is "". Latin1Only refuses any target other than STRING. InPieces announces
    // INCR with the total size as a single 32-bit item, then waits for the requestor to delete the
    // property. Whole writes the text in one go under the requested target, in 8-bit format.
    void Answer(const XSelectionRequestEvent& request)
    {
        if (mode == Silent)
            return;
        XSelectionEvent reply = {};
        reply.type = SelectionNotify;
        reply.display = display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        reply.property = request.property;
        if (mode == Latin1Only && request.target != XA_STRING) {
            // A property of None in the reply tells the requestor that the target was refused.
            reply.property = None;
        } else if (mode == InPieces) {
            // Without PropertyChangeMask on the requestor's window, the deletes that drive
            // SendPiece would never arrive.
            XSelectInput(display, request.requestor, PropertyChangeMask);
            const long size = (long)text.size();
            XChangeProperty(display, request.requestor, request.property, incr, 32,
                            PropModeReplace, (const unsigned char*)&size, 1);
            pieceWindow = request.requestor;
            pieceProperty = request.property;
            pieceType = request.target;
            sent = 0;
        } else {
            XChangeProperty(display, request.requestor, request.property, request.target, 8,
                            PropModeReplace, (const unsigned char*)text.data(), (int)text.size());
        }
        // The reply is sent after the property is written, so the requestor finds the data, or the
        // INCR header, when it reads.
        XSendEvent(display, request.requestor, False, NoEventMask, (XEvent*)&reply);
        XFlush(display);
    }

    // The requestor deleted the last piece: the next one, an empty one at the end.
    void SendPiece()
    {
        // sent never goes past text.size(), so the subtraction cannot wrap. For example, 10000
        // bytes go out as 4096, 4096 and 1808, and then as one empty piece.
        const size_t piece = std::min((size_t)4096, text.size() - sent);
        XChangeProperty(display, pieceWindow, pieceProperty, pieceType, 8, PropModeReplace,
                        (const unsigned char*)text.data() + sent, (int)piece);
        sent += piece;
        // After the empty piece that ends the transfer, later deletes on that window are ignored.
        if (piece == 0)
            pieceWindow = 0;
        XFlush(display);
    }

    std::string text;
    Mode mode;
    Display* display;
    Window window;
    Atom incr;
    // The piece state is read and written only on the serving thread.
    Window pieceWindow = 0;
    Atom pieceProperty = None;
    Atom pieceType = None;
    size_t sent = 0;
    // Set by the destructor on the main thread and read by Serve.
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Repeats a to z, so a cut or a misplaced piece shows up as wrong content; for example, index 26
// is 'a' again.
std::string Alphabet(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; i++)
        text += (char)('a' + i % 26);
    return text;
}

// The result of new is discarded; the following line reaches the console through CurrentConsole.
// Each call resets the console to open, with no lines and the line "ab|cd".
DropConsole& PasteConsole()
{
    if (!CurrentConsole) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        new DropConsole(); // lives until the process ends
        CurrentConsole->CheckInit();
    }
    DropConsole& console = *CurrentConsole;
    console.bIsOpen = true;
    console.lines.clear();
    console.lineLeft = "ab";
    console.lineRight = "cd";
    return console;
}

// The Command lines, oldest first, each followed by ';'.
std::string Commands(const DropConsole& console)
{
    std::string commands;
    // lines holds the newest first, so walking it in reverse yields the oldest command first.
    for (auto line = console.lines.rbegin(); line != console.lines.rend(); ++line) {
        if (line->kind == Command)
            commands += line->text + ";";
    }
    return commands;
}

} // namespace

TEST(Clipboard, ReadsTheSelections)
{
    struct Owner {
        bool present;
        std::string text;
        SelectionOwner::Mode mode;
    };
    const Owner none = {false, "", SelectionOwner::Whole};
    const auto whole = [](const std::string& text) { return Owner{true, text, SelectionOwner::Whole}; };
    const std::string big = Alphabet(100000);
    const struct {
        const char* what;
        Owner clipboard, primary;
        std::string text;
    } cases[] = {
        {"CLIPBOARD first", whole("from clipboard"), whole("from primary"), "from clipboard"},
        {"PRIMARY without a CLIPBOARD owner", none, whole("from primary"), "from primary"},
        {"PRIMARY when CLIPBOARD is empty", whole(""), whole("from primary"), "from primary"},
        {"an owner of Latin-1 only", {true, "caf\xe9", SelectionOwner::Latin1Only}, none, "caf\xe9"},
        {"an owner that never answers", {true, "lost", SelectionOwner::Silent}, none, ""},
        {"line breaks and tabs as sent", whole("a\tb\nc\r\n"), none, "a\tb\nc\r\n"},
        {"cut at 64 KiB", whole(big), none, big.substr(0, 65536)},
        {"in pieces", {true, big.substr(0, 10000), SelectionOwner::InPieces}, none, big.substr(0, 10000)},
        {"in pieces, cut at 64 KiB", {true, big, SelectionOwner::InPieces}, none, big.substr(0, 65536)},
        {"no owner", none, none, ""},
    };
    // The selections belong to this private server, so owners set up here are invisible to other
    // tests and theirs are invisible here.
    PrivateServer server;
    ASSERT_FALSE(server.display.empty()) << "no private Xvfb";
    ClipboardConnection* const clipboard = OpenX11Clipboard(server.display.c_str());
    ASSERT_NE(clipboard, nullptr);
    // Atoms are server-wide, so an atom interned on a short-lived connection is still valid for
    // the owners' connections.
    const Atom clipboardAtom = [&] {
        Display* d = XOpenDisplay(server.display.c_str());
        const Atom atom = XInternAtom(d, "CLIPBOARD", False);
        XCloseDisplay(d);
        return atom;
    }();
    // Owners are created for each case and deleted after the read, which drops their selections,
    // so every case starts with no owner.
    for (const auto& c : cases) {
        SelectionOwner* clipboardOwner = c.clipboard.present
            ? new SelectionOwner(server.display, clipboardAtom, c.clipboard.text, c.clipboard.mode)
            : nullptr;
        SelectionOwner* primaryOwner = c.primary.present
            ? new SelectionOwner(server.display, XA_PRIMARY, c.primary.text, c.primary.mode)
            : nullptr;
        const std::string text = ReadX11Clipboard(clipboard);
        // Comparing sizes first and printing only 40 characters keeps the failure output short for
        // the 100000-byte cases.
        EXPECT_EQ(text.size(), c.text.size()) << c.what;
        EXPECT_TRUE(text == c.text) << c.what << ": " << text.substr(0, 40);
        delete clipboardOwner;
        delete primaryOwner;
    }
    CloseX11Clipboard(clipboard);
    EXPECT_EQ(ReadX11Clipboard(nullptr), "");
}

// Each row starts from the line "ab|cd"; '|' marks the cursor afterwards.
TEST(Paste, TextIsTypedIn)
{
    // 70000 bytes, more than the 65536 a paste may type in.
    const std::string big = Alphabet(70000);
    const struct {
        const char* what;
        std::string text;
        std::string line;
        std::string commands; // lines run, oldest first
    } cases[] = {
        {"plain text at the cursor", "xy", "abxy|cd", ""},
        {"a tab becomes a blank", "x\ty", "abx y|cd", ""},
        {"control characters dropped", "x\x01y\x7f\x1bz", "abxyz|cd", ""},
        {"bytes above 127 kept", "\xc3\xa9", "ab\xc3\xa9|cd", ""},
        {"a line break runs the whole line", "1\n2", "2|", "ab1cd;"},
        {"CR LF, CR and LF are one break each", "1\r\n2\r3\n\n", "|", "ab1cd;2;3;"},
        {"nothing", "", "ab|cd", ""},
        {"at most 64 KiB", big, "ab" + big.substr(0, 65536) + "|cd", ""},
    };
    // Each case starts again from "ab|cd" with no lines. In "CR LF, CR and LF are one break each",
    // "ab1cd", "2" and "3" run in turn; the last break runs an empty line, which adds no Command
    // line.
    for (const auto& c : cases) {
        DropConsole& console = PasteConsole();
        console.PasteText(c.text);
        EXPECT_TRUE(console.lineLeft + "|" + console.lineRight == c.line) << c.what;
        EXPECT_EQ(Commands(console), c.commands) << c.what;
    }
}

TEST(Paste, PastedLinesRunAsTyped)
{
    DropConsole& console = PasteConsole();
    console.lineLeft.clear();
    console.lineRight.clear();
    // The pasted text runs both commands.
    console.PasteText("console.MaxLines = 150\nconsole.MaxLines\n");
    EXPECT_EQ(console.nMaxLines, 150);
    // Four lines in total: index 0 is the newest, the value printed by the query, and index 1 is
    // the query itself.
    ASSERT_EQ(console.lines.size(), 4u);
    EXPECT_EQ(console.lines[0].text, "console.MaxLines = 150");
    EXPECT_EQ(console.lines[0].kind, Log);
    EXPECT_EQ(console.lines[1].text, "console.MaxLines");
    EXPECT_EQ(console.lines[1].kind, Command);
}

// The keys that paste, with the program's own clipboard hook (no window
// system): each row starts from "ab|cd" with a hook that returns text.
TEST(Paste, KeysPasteThroughTheHook)
{
    struct Hook {
        const char* text;
        int calls;
    };
    // Counts its calls, so the test can tell when no paste was attempted at all.
    const auto getText = [](void* userData) -> const char* {
        Hook& hook = *static_cast<Hook*>(userData);
        ++hook.calls;
        return hook.text;
    };
    const struct {
        const char* what;
        const char* text; // what the hook returns
        int modifiers;
        bool special;
        int key;
        const char* line;
        const char* commands;
        int calls;
    } cases[] = {
        {"Ctrl+V", "help\nfi", ConsoleMod::Ctrl, false, 22, "fi|", "abhelpcd;", 1},
        {"Shift+Insert", "help\nfi", ConsoleMod::Shift, true, (int)ConsoleKey::Insert, "fi|", "abhelpcd;", 1},
        {"Insert alone", "help\nfi", 0, true, (int)ConsoleKey::Insert, "ab|cd", "", 0},
        {"Shift+Ctrl+V types", "help\nfi", ConsoleMod::Shift | ConsoleMod::Ctrl, false, 22, "ab\x16|cd", "", 0},
        {"a null text", nullptr, ConsoleMod::Ctrl, false, 22, "ab|cd", "", 1},
        {"an empty text", "", ConsoleMod::Ctrl, false, 22, "ab|cd", "", 1},
    };
    for (const auto& c : cases) {
        DropConsole& console = PasteConsole();
        Hook hook = {c.text, 0};
        console.getClipboardText = getText;
        console.clipboardUserData = &hook;
        if (c.special)
            console.SpecialFunc((ConsoleKey)c.key, c.modifiers);
        else
            console.KeyboardFunc((unsigned char)c.key, c.modifiers);
        EXPECT_EQ(console.lineLeft + "|" + console.lineRight, c.line) << c.what;
        EXPECT_EQ(Commands(console), c.commands) << c.what;
        EXPECT_EQ(hook.calls, c.calls) << c.what;
    }

    // Without a hook a paste does nothing.
    DropConsole& console = PasteConsole();
    console.getClipboardText = nullptr;
    console.Paste();
    EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "ab|cd");
}

// The X11 reader as the hook: Ctrl+V reads the clipboard of the display it
// was given, connected on the first paste.
TEST(Paste, X11ClipboardAsTheHook)
{
    // The console is created before the private server, so its window stays on the shared display.
    DropConsole& console = PasteConsole(); // its window stays on the shared server
    PrivateServer server;
    ASSERT_FALSE(server.display.empty()) << "no private Xvfb";
    // This connection exists only to intern the atom. The owner keeps the selection on its own
    // connection, so closing this one does not release it.
    Display* const d = XOpenDisplay(server.display.c_str());
    SelectionOwner owner(server.display, XInternAtom(d, "CLIPBOARD", False), "help\nfi",
                         SelectionOwner::Whole);
    XCloseDisplay(d);

    ConsoleUseX11Clipboard(console, server.display.c_str());
    ASSERT_NE(console.getClipboardText, nullptr);
    // First paste: "ab" + "help" + "cd" runs, and "fi" is left. Second paste: from "fi|", "fi" +
    // "help" runs, and "fi" is left again. This gives "abhelpcd;fihelp;".
    for (int i = 0; i < 2; i++) {
        console.KeyboardFunc(22, ConsoleMod::Ctrl);
        EXPECT_EQ(console.lineLeft + "|" + console.lineRight, "fi|") << i;
    }
    EXPECT_EQ(Commands(console), "abhelpcd;fihelp;");
}
