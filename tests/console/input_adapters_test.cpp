// The input adapters: which events the console takes (and so the program
// never sees), what they do to the console, and the modifiers the console is
// handed while it handles a key.
#include "console/GLUTInput.h"
#include "console/SDLInput.h"
#include "tests/common/TestEvents.h"
#include "tests/common/TestWindow.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

DropConsole& AdapterConsole(bool open)
{
    if (!CurrentConsole) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        new DropConsole(); // lives until the process ends
        CurrentConsole->CheckInit();
    }
    DropConsole& console = *CurrentConsole;
    console.bIsOpen = open;
    console.bIsAnimating = false;
    console.lines.clear();
    console.lineLeft = "ab";
    console.lineRight.clear();
    console.nScrollPixels = 0;
    return console;
}

SDL_Event Plain(Uint8 type)
{
    SDL_Event e = {};
    e.type = type;
    return e;
}

int programModifiers = 0;
int ProgramModifiers() { return programModifiers; }

} // namespace

TEST(SDLInput, WhichEventsTheConsoleTakes)
{
    struct Row {
        const char* name;
        bool open;
        SDL_Event event;
        bool taken;
        bool openAfter;
        const char* left;
    };
    const Row rows[] = {
        {"closed: back-quote opens", false, KeyDown(SDLK_BACKQUOTE, '`'), true, true, "ab"},
        {"closed: ~ opens", false, KeyDown(SDLK_BACKQUOTE, '~', KMOD_LSHIFT), true, true, "ab"},
        {"closed: a letter", false, KeyDown(SDLK_a, 'a'), false, false, "ab"},
        {"closed: a release", false, KeyUp(SDLK_BACKQUOTE), false, false, "ab"},
        {"closed: quit", false, Plain(SDL_QUIT), false, false, "ab"},
        {"closed: mouse", false, Plain(SDL_MOUSEMOTION), false, false, "ab"},
        {"closed: wheel", false, MouseButton(SDL_BUTTON_WHEELUP), false, false, "ab"},
        {"open: a letter types", true, KeyDown(SDLK_c, 'c'), true, true, "abc"},
        {"open: a release", true, KeyUp(SDLK_c), true, true, "ab"},
        {"open: Escape types 27", true, KeyDown(SDLK_ESCAPE, 27), true, true, "ab\x1b"},
        {"open: Left moves", true, KeyDown(SDLK_LEFT), true, true, "a"},
        {"open: F1 types nothing", true, KeyDown(SDLK_F1), true, true, "ab"},
        {"open: back-quote closes", true, KeyDown(SDLK_BACKQUOTE, '`'), true, false, "ab"},
        {"open: quit is the program's", true, Plain(SDL_QUIT), false, true, "ab"},
        {"open: mouse is the program's", true, Plain(SDL_MOUSEMOTION), false, true, "ab"},
        {"open: a click is the program's", true, MouseButton(SDL_BUTTON_LEFT), false, true, "ab"},
        {"open: wheel notch", true, MouseButton(SDL_BUTTON_WHEELDOWN), true, true, "ab"},
        {"open: wheel release", true, MouseButton(SDL_BUTTON_WHEELUP, SDL_MOUSEBUTTONUP), true, true, "ab"},
        {"open: focus is the program's", true, Plain(SDL_ACTIVEEVENT), false, true, "ab"},
        {"open: resize is the program's", true, Plain(SDL_VIDEORESIZE), false, true, "ab"},
    };
    for (const Row& r : rows) {
        DropConsole& console = AdapterConsole(r.open);
        EXPECT_EQ(ConsoleHandleSDLEvent(console, r.event), r.taken) << r.name;
        EXPECT_EQ(console.IsOpen(), r.openAfter) << r.name;
        EXPECT_EQ(console.lineLeft, r.left) << r.name;
    }
}

// A key that went down to the program is released to it, even when the
// console opened in between; a key pressed for the open console is released
// there.
TEST(SDLInput, ReleasesOfTheProgramsKeysAreTheProgramsToo)
{
    struct Row {
        const char* name;
        std::vector<SDL_Event> events;
        bool lastTaken;
    };
    const SDL_Event toggle = KeyDown(SDLK_BACKQUOTE, '`');
    const Row rows[] = {
        {"held while the console opens", {KeyDown(SDLK_w, 'w'), toggle, KeyUp(SDLK_w)}, false},
        {"released after it closes", {KeyDown(SDLK_w, 'w'), toggle, toggle, KeyUp(SDLK_w)}, false},
        {"released once only", {KeyDown(SDLK_w, 'w'), toggle, KeyUp(SDLK_w), KeyDown(SDLK_w, 'w'), KeyUp(SDLK_w)},
         true},
        {"pressed in the open console", {toggle, KeyDown(SDLK_w, 'w'), KeyUp(SDLK_w)}, true},
    };
    for (const Row& r : rows) {
        DropConsole& console = AdapterConsole(false);
        bool taken = false;
        for (const SDL_Event& e : r.events)
            taken = ConsoleHandleSDLEvent(console, e);
        EXPECT_EQ(taken, r.lastTaken) << r.name;
    }
}

// The console edits with the modifiers of the key event itself, whatever
// SDL's current state and whatever modifier source the program installed,
// and that source is back in place afterwards.
TEST(SDLInput, ModifiersOfTheKeyEvent)
{
    struct Row {
        const char* name;
        SDL_Event event;
        const char* left;
        const char* right;
        int scroll;
    };
    const Row rows[] = {
        {"no modifier", KeyDown(SDLK_x, 'x'), "abx", "", 0},
        {"left ctrl+a", KeyDown(SDLK_a, 'a', KMOD_LCTRL), "", "ab", 0},
        {"right ctrl+a", KeyDown(SDLK_a, 'a', KMOD_RCTRL), "", "ab", 0},
        {"ctrl+1 types nothing", KeyDown(SDLK_1, 0, KMOD_LCTRL), "ab", "", 0},
        {"left shift+up scrolls", KeyDown(SDLK_UP, 0, KMOD_LSHIFT), "ab", "", 14},
        {"right shift+up scrolls", KeyDown(SDLK_UP, 0, KMOD_RSHIFT), "ab", "", 14},
        {"left alt+x", KeyDown(SDLK_x, 'x', KMOD_LALT), "ab", "", 0},
        {"right alt+x", KeyDown(SDLK_x, 'x', KMOD_RALT), "ab", "", 0},
        {"shift+ctrl+left edits as plain left", KeyDown(SDLK_LEFT, 0, KMOD_LSHIFT | KMOD_RCTRL), "a", "b", 0},
        {"caps and num lock are no modifiers", KeyDown(SDLK_x, 'X', KMOD_CAPS | KMOD_NUM), "abX", "", 0},
    };
    for (const Row& r : rows) {
        DropConsole& console = AdapterConsole(true);
        console.getModifiers = ProgramModifiers;
        programModifiers = ConsoleMod::Alt; // would swallow every key if it were asked
        SDL_SetModState(KMOD_LALT);
        EXPECT_TRUE(ConsoleHandleSDLEvent(console, r.event)) << r.name;
        EXPECT_EQ(console.lineLeft, r.left) << r.name;
        EXPECT_EQ(console.lineRight, r.right) << r.name;
        EXPECT_EQ(console.nScrollPixels, r.scroll) << r.name;
        EXPECT_EQ(console.getModifiers, &ProgramModifiers) << r.name;
    }
    SDL_SetModState(KMOD_NONE);
}

// Paste: on X11 the adapter gives the console the X11 reader at the first key
// for the open console, but never replaces a hook the program set. (Each
// test runs in a process of its own: the adapter asks once per process.)
TEST(SDLInput, InstallsTheX11ClipboardOnX11)
{
    DropConsole& console = AdapterConsole(true);
    ASSERT_EQ(console.getClipboardText, nullptr);
    ConsoleHandleSDLEvent(console, KeyDown(SDLK_x, 'x'));
    EXPECT_NE(console.getClipboardText, nullptr);
}

TEST(SDLInput, KeepsTheProgramsClipboardHook)
{
    DropConsole& console = AdapterConsole(true);
    const auto programHook = [](void*) -> const char* { return "pasted"; };
    console.getClipboardText = programHook;
    ConsoleHandleSDLEvent(console, KeyDown(SDLK_x, 'x'));
    ConsoleHandleSDLEvent(console, KeyDown(SDLK_v, 'v', KMOD_LCTRL));
    EXPECT_EQ(console.getClipboardText, +programHook);
    EXPECT_EQ(console.lineLeft, "abxpasted");
}

TEST(GLUTInput, InstallsTheX11ClipboardWithADisplay)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    DropConsole& console = AdapterConsole(true);
    ASSERT_NE(getenv("DISPLAY"), nullptr);
    ConsoleGlutKeyboard(console, 'x', 0, 0);
    EXPECT_NE(console.getClipboardText, nullptr);
    EXPECT_EQ(console.lineLeft, "abx");
}

// Outside a GLUT callback GLUT reports no modifiers; the GLUT example's
// end-to-end test drives the adapter from real callbacks.
TEST(GLUTInput, WhichKeysTheConsoleTakes)
{
    if (!glutGet(GLUT_INIT_STATE)) {
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
    }
    struct Row {
        const char* name;
        bool open;
        int key;
        bool special;
        bool taken;
        bool openAfter;
        const char* left;
    };
    const Row rows[] = {
        {"closed: back-quote opens", false, '`', false, true, true, "ab"},
        {"closed: ~ opens", false, '~', false, true, true, "ab"},
        {"closed: a letter", false, 'c', false, false, false, "ab"},
        {"closed: Left", false, GLUT_KEY_LEFT, true, false, false, "ab"},
        {"open: a letter types", true, 'c', false, true, true, "abc"},
        {"open: backspace", true, 8, false, true, true, "a"},
        {"open: Left moves", true, GLUT_KEY_LEFT, true, true, true, "a"},
        {"open: Home", true, GLUT_KEY_HOME, true, true, true, ""},
        {"open: F1 does nothing", true, GLUT_KEY_F1, true, true, true, "ab"},
        {"open: back-quote closes", true, '`', false, true, false, "ab"},
        {"open: ~ closes", true, '~', false, true, false, "ab"},
    };
    for (const Row& r : rows) {
        DropConsole& console = AdapterConsole(r.open);
        console.getModifiers = ProgramModifiers;
        const bool taken = r.special ? ConsoleGlutSpecial(console, r.key, 0, 0)
                                     : ConsoleGlutKeyboard(console, (unsigned char)r.key, 0, 0);
        EXPECT_EQ(taken, r.taken) << r.name;
        EXPECT_EQ(console.IsOpen(), r.openAfter) << r.name;
        EXPECT_EQ(console.lineLeft, r.left) << r.name;
        EXPECT_EQ(console.getModifiers, &ProgramModifiers) << r.name;
    }
}

// GLUT's keys as SDL's above: the release of a key (a character, or a
// special key) that went down to the program is the program's.
TEST(GLUTInput, ReleasesOfTheProgramsKeysAreTheProgramsToo)
{
    if (!glutGet(GLUT_INIT_STATE)) {
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
    }
    struct Row {
        const char* name;
        int key;
        bool special;
        bool pressOpen;  // pressed in the open console, not before it opened
        bool closeFirst; // the console closed again before the release
        bool taken;
    };
    const Row rows[] = {
        {"a letter held while the console opens", 'w', false, false, false, false},
        {"a special key held while it opens", GLUT_KEY_UP, true, false, false, false},
        {"released after it closes", 'w', false, false, true, false},
        {"a letter pressed in the open console", 'w', false, true, false, true},
        {"a special key pressed in the open console", GLUT_KEY_UP, true, true, false, true},
    };
    for (const Row& r : rows) {
        DropConsole& console = AdapterConsole(false);
        const auto press = [&] {
            r.special ? ConsoleGlutSpecial(console, r.key, 0, 0)
                      : ConsoleGlutKeyboard(console, (unsigned char)r.key, 0, 0);
        };
        if (!r.pressOpen)
            press();
        ConsoleGlutKeyboard(console, '`', 0, 0);
        if (r.pressOpen)
            press();
        if (r.closeFirst)
            ConsoleGlutKeyboard(console, '`', 0, 0);
        const bool taken = r.special ? ConsoleGlutSpecialUp(console, r.key, 0, 0)
                                     : ConsoleGlutKeyboardUp(console, (unsigned char)r.key, 0, 0);
        EXPECT_EQ(taken, r.taken) << r.name;
    }
}
