// Key bindings: the key-name table, the bind commands and what they print,
// held actions through the SDL and GLUT adapters (two keys, the console
// opened while held, focus lost), and the bindings file.
#include "console/BindFile.h"
#include "console/Builtins.h"
#include "console/GLUTInput.h"
#include "console/SDLInput.h"
#include "tests/common/TestEvents.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestWindow.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using ConsoleVars::CommandFunction;
using ConsoleVars::RegisterCVar;

namespace {

// What the test commands were called with, in order: "+act", "-act", ...
std::vector<std::string> calls;

bool ActOn(std::vector<std::string>*) { calls.push_back("+act"); return true; }
bool ActOff(std::vector<std::string>*) { calls.push_back("-act"); return true; }
bool OtherOn(std::vector<std::string>*) { calls.push_back("+other"); return true; }
bool OtherOff(std::vector<std::string>*) { calls.push_back("-other"); return true; }
bool Ping(std::vector<std::string>*) { calls.push_back("ping"); return true; }

// The process's console, initialised on a window, with the test commands
// and two defaults ("w" +act, "f2" ping) declared before it read its files.
DropConsole& BindConsole()
{
    if (!CurrentConsole) {
        EXPECT_TRUE(OpenTestWindow(1024, 768));
        DropConsole* console = new DropConsole(); // lives until the process ends
        RegisterCVar<CommandFunction>("+act", ActOn);
        RegisterCVar<CommandFunction>("-act", ActOff);
        RegisterCVar<CommandFunction>("+other", OtherOn);
        RegisterCVar<CommandFunction>("-other", OtherOff);
        RegisterCVar<CommandFunction>("ping", Ping);
        EXPECT_TRUE(console->RegisterDefaultBind("w", "+act"));
        EXPECT_TRUE(console->RegisterDefaultBind("F2", "ping"));
        console->CheckInit();
    }
    DropConsole& console = *CurrentConsole;
    console.bIsOpen = false;
    console.bIsAnimating = false;
    console.lines.clear();
    calls.clear();
    return console;
}

// Runs a line as typed; returns the displayed lines it added, oldest first,
// each as "Log: text" or "Error: text" (the echo of the line left out).
std::vector<std::string> Typed(DropConsole& console, const std::string& line)
{
    console.lines.clear();
    console.lineLeft = line;
    console.lineRight.clear();
    console.ExecuteCommandLine(true);
    console.lineLeft.clear();
    std::vector<std::string> shown;
    for (auto it = console.lines.rbegin(); it != console.lines.rend(); ++it) {
        if (!it->display || it->kind == Function)
            continue;
        shown.push_back((it->kind == Error ? "Error: " : "Log: ") + it->text);
    }
    return shown;
}

// GLUT answers (glutGetModifiers, the key codes) only once glutInit ran.
void StartGlut()
{
    if (!glutGet(GLUT_INIT_STATE)) {
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
    }
}

} // namespace

TEST(KeyNames, EveryNameAndItsSpelling)
{
    struct Row { const char* name; const char* canonical; }; // "" : not a key
    const Row rows[] = {
        {"a", "a"}, {"Z", "z"}, {"0", "0"}, {"9", "9"},
        {"f1", "f1"}, {"F12", "f12"}, {"f13", ""}, {"f0", ""}, {"f01", ""}, {"f", "f"},
        {"space", "space"}, {"TAB", "tab"}, {"Enter", "enter"}, {"backspace", "backspace"},
        {"up", "up"}, {"down", "down"}, {"left", "left"}, {"right", "right"},
        {"home", "home"}, {"end", "end"}, {"PageUp", "pageup"}, {"pagedown", "pagedown"},
        {"insert", "insert"}, {"delete", "delete"},
        {"shift", "shift"}, {"CTRL", "ctrl"}, {"alt", "alt"}, {"lctrl", ""},
        {"kp0", "kp0"}, {"KP9", "kp9"}, {"kp10", ""},
        {"mouse1", "mouse1"}, {"mouse3", "mouse3"}, {"mouse4", ""},
        {"mwheelup", "mwheelup"}, {"MWHEELDOWN", "mwheeldown"},
        {"-", "-"}, {"=", "="}, {"[", "["}, {"\\", "\\"}, {"'", "'"}, {",", ","},
        {".", "."}, {"/", "/"}, {"!", "!"},
        // ';' chains commands and '"' quotes: both are written as words.
        {";", "semicolon"}, {"semicolon", "semicolon"}, {"\"", "doublequote"},
        {"grave", "grave"}, {"`", "grave"}, {"escape", "escape"},
        {"", ""}, {"ab", ""}, {"space ", ""}, {"\x01", ""}, {"\xe9", ""},
    };
    for (const Row& r : rows) {
        const int key = BindKeyFromName(r.name);
        EXPECT_EQ(key == BindKey::NoKey ? "" : BindKeyName(key), r.canonical) << r.name;
    }
    // Every code with a name reads back as itself.
    int named = 0;
    for (int key = 0; key < BindKey::Count; key++) {
        const std::string name = BindKeyName(key);
        if (name.empty())
            continue;
        named++;
        EXPECT_EQ(BindKeyFromName(name), key) << name;
    }
    // '!'..'~' less the back-quote and the capitals (94 - 1 - 26), backspace,
    // tab, enter, escape, space, grave, delete, 12 function keys, 9 moving
    // keys, shift, ctrl, alt, 10 keypad keys, 3 buttons and the wheel's 2.
    EXPECT_EQ(named, 67 + 7 + 12 + 9 + 3 + 10 + 5);
}

// One sequence, as a user types it; each row the lines it shows.
TEST(Bindings, CommandsAndWhatTheyPrint)
{
    DropConsole& console = BindConsole();
    struct Row { const char* line; std::vector<std::string> shown; };
    const Row rows[] = {
        {"bind w", {"Log: \"w\" = \"+act\""}},
        {"bind F2", {"Log: \"f2\" = \"ping\""}},
        {"bind q", {"Log: \"q\" is not bound"}},
        {"bind Q \"+act; ping\"", {}},
        {"bind q", {"Log: \"q\" = \"+act; ping\""}},
        {"bind f5 say \"hi there\"", {}},
        {"bind f5", {"Log: \"f5\" = \"say \"hi there\"\""}},
        {"bind f6 \"say \"hi\"\"", {}}, // the outer quotes do not pair: kept
        {"bind f6", {"Log: \"f6\" = \"\"say \"hi\"\"\""}},
        {"bind semicolon ping", {}},
        {"bind semicolon", {"Log: \"semicolon\" = \"ping\""}},
        {"bind nokey ping", {"Error: \"nokey\" isn't a valid key"}},
        {"bind grave ping", {"Error: \"grave\" cannot be bound"}},
        {"bind ESCAPE ping", {"Error: \"escape\" cannot be bound"}},
        {"bind escape", {"Error: \"escape\" cannot be bound"}},
        {"unbind nokey", {"Error: \"nokey\" isn't a valid key"}},
        {"bind", {"Error: usage: bind KEY [COMMANDS]"}},
        {"bindlist", {"Log: f2 \"ping\"", "Log: f5 \"say \"hi there\"\"", "Log: f6 \"\"say \"hi\"\"\"",
                      "Log: q \"+act; ping\"", "Log: semicolon \"ping\"", "Log: w \"+act\""}},
        {"unbind q", {}},
        {"bind q", {"Log: \"q\" is not bound"}},
        {"bind f5 \"\"", {}},
        {"bind f5", {"Log: \"f5\" is not bound"}},
        {"unbindall", {}},
        {"bindlist", {}},
        {"bind w", {"Log: \"w\" is not bound"}},
        {"bind.reset", {}},
        {"bindlist", {"Log: f2 \"ping\"", "Log: w \"+act\""}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(Typed(console, r.line), r.shown) << r.line;
    // Defaults that are no key, or a key that always opens the console or quits.
    EXPECT_FALSE(console.RegisterDefaultBind("nokey", "ping"));
    EXPECT_FALSE(console.RegisterDefaultBind("grave", "ping"));
    EXPECT_FALSE(console.RegisterDefaultBind("escape", "ping"));
}

// bind and alias take their commands by one rule: a pair of quotes comes off
// only when it encloses the whole text.
TEST(Bindings, QuotesAsAliasTakesThem)
{
    DropConsole& console = BindConsole();
    const struct { const char* typed; const char* stored; } rows[] = {
        {"ping", "ping"},
        {"\"ping; ping\"", "ping; ping"},
        {"\"a\" \"b\"", "\"a\" \"b\""},
        {"say \"hi there\"", "say \"hi there\""},
        {"\"say \"hi\"\"", "\"say \"hi\"\""},
        {"  \"ping\"  ", "ping"},
    };
    for (const auto& r : rows) {
        Typed(console, std::string("bind f7 ") + r.typed);
        Typed(console, std::string("alias quoted ") + r.typed);
        EXPECT_EQ(console.bindings.commands[BindKey::F1 + 6], r.stored) << r.typed;
        EXPECT_EQ(console.aliases["quoted"], r.stored) << r.typed;
    }
}

// A key's commands leave no history entry and no echo, in the log or over
// the scene, also those a wait holds for a later frame; their own output
// shows. A line typed meanwhile is echoed.
TEST(Bindings, QuietAcrossAWait)
{
    DropConsole& console = BindConsole();
    Typed(console, "bind f8 \"wait; ping; echo pinged; wait 2; ping\"");
    console.lines.clear();
    console.notify.Clear();
    EXPECT_TRUE(console.BindKeyDown(BindKey::F1 + 7));
    console.AdvanceFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"ping"}));
    console.lineLeft = "ping";
    console.ExecuteCommandLine(true);
    console.lineLeft.clear();
    console.AdvanceFrame();
    console.AdvanceFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"ping", "ping", "ping"}));
    std::vector<std::string> shown, notified;
    for (auto it = console.lines.rbegin(); it != console.lines.rend(); ++it)
        shown.push_back(std::to_string(it->kind) + " " + it->text);
    for (const NotifyLine& line : console.notify.lines)
        notified.push_back(line.text);
    EXPECT_EQ(shown, (std::vector<std::string>{"0 pinged", "1 ping", "2 ping"}));
    EXPECT_EQ(notified, (std::vector<std::string>{"pinged", "ping"}));
}

// Held actions through the SDL adapter. Each row starts with every key up
// and lists the test commands the events ran, and whether the adapter took
// each event.
TEST(Bindings, HeldActionsThroughTheSDLAdapter)
{
    DropConsole& console = BindConsole();
    Typed(console, "bind z +act");
    Typed(console, "bind x \"+act; +other; ping\"");
    Typed(console, "bind mouse1 +other");
    Typed(console, "bind mwheelup ping");
    Typed(console, "bind ctrl ping");
    struct Row {
        const char* name;
        std::vector<SDL_Event> events;
        std::vector<std::string> calls;
        std::vector<bool> taken;
    };
    const SDL_Event wDown = KeyDown(SDLK_w, 'w'), wUp = KeyUp(SDLK_w);
    const SDL_Event zDown = KeyDown(SDLK_z, 'z'), zUp = KeyUp(SDLK_z);
    const SDL_Event open = KeyDown(SDLK_BACKQUOTE, '`');
    const Row rows[] = {
        {"press, release", {wDown, wUp}, {"+act", "-act"}, {true, true}},
        {"repeat of a held key", {wDown, wDown, wUp}, {"+act", "-act"}, {true, true, true}},
        {"two keys: ends when both are up", {wDown, zDown, wUp, zUp}, {"+act", "+act", "-act"}, {true, true, true, true}},
        {"two keys, other order", {wDown, zDown, zUp, wUp}, {"+act", "+act", "-act"}, {true, true, true, true}},
        {"chain: each + word ends", {KeyDown(SDLK_x, 'x'), KeyUp(SDLK_x)},
         {"+act", "+other", "ping", "-act", "-other"}, {true, true}},
        {"console opened while held", {wDown, open, wUp}, {"+act", "-act"}, {true, true, true}},
        {"focus lost while held", {wDown, zDown, Focus(0), wUp, zUp}, {"+act", "+act", "-act"}, {true, true, false, false, false}},
        {"unbound key", {KeyDown(SDLK_y, 'y'), KeyUp(SDLK_y)}, {}, {false, false}},
        {"escape is never bound", {KeyDown(SDLK_ESCAPE, 27)}, {}, {false}},
        {"right ctrl is ctrl", {KeyDown(SDLK_RCTRL), KeyUp(SDLK_RCTRL), KeyDown(SDLK_LCTRL)}, {"ping", "ping"}, {true, true, true}},
        {"a repeated plain binding runs again", {KeyDown(SDLK_LCTRL), KeyDown(SDLK_LCTRL)}, {"ping", "ping"}, {true, true}},
        {"mouse button", {MouseButton(SDL_BUTTON_LEFT), MouseButton(SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP)},
         {"+other", "-other"}, {true, true}},
        {"wheel notch", {MouseButton(SDL_BUTTON_WHEELUP), MouseButton(SDL_BUTTON_WHEELUP, SDL_MOUSEBUTTONUP)},
         {"ping"}, {true, true}},
        {"unbound button", {MouseButton(SDL_BUTTON_RIGHT)}, {}, {false}},
        {"mouse motion", {MouseMotion(3, 4)}, {}, {false}},
    };
    for (const Row& r : rows) {
        BindConsole();
        std::vector<bool> taken;
        for (const SDL_Event& e : r.events)
            taken.push_back(ConsoleHandleSDLEvent(console, e));
        EXPECT_EQ(calls, r.calls) << r.name;
        EXPECT_EQ(taken, r.taken) << r.name;
        console.ReleaseHeldKeys();
    }
    // A key's commands leave no history entry and no echo.
    console.lines.clear();
    ConsoleHandleSDLEvent(console, wDown);
    ConsoleHandleSDLEvent(console, wUp);
    EXPECT_TRUE(console.lines.empty());
}

// A binding changed while its key is held still ends what the press began.
TEST(Bindings, ReleaseEndsWhatThePressBegan)
{
    DropConsole& console = BindConsole();
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyDown(SDLK_w, 'w')));
    Typed(console, "bind w +other");
    EXPECT_TRUE(ConsoleHandleSDLEvent(console, KeyUp(SDLK_w)));
    EXPECT_EQ(calls, (std::vector<std::string>{"+act", "-act"}));
}

// Outside a GLUT callback GLUT reports no modifiers: Ctrl+letter is tested
// through the control code only where no modifier is needed.
TEST(Bindings, ThroughTheGLUTAdapter)
{
    StartGlut();
    DropConsole& console = BindConsole();
    Typed(console, "bind f3 +other");
    Typed(console, "bind ! ping");
    Typed(console, "bind mouse2 ping");
    EXPECT_TRUE(ConsoleGlutKeyboard(console, 'W', 0, 0)); // Shift+w
    EXPECT_TRUE(ConsoleGlutKeyboardUp(console, 'w', 0, 0));
    EXPECT_TRUE(ConsoleGlutSpecial(console, GLUT_KEY_F3, 0, 0));
    EXPECT_TRUE(ConsoleGlutSpecialUp(console, GLUT_KEY_F3, 0, 0));
    EXPECT_TRUE(ConsoleGlutKeyboard(console, '!', 0, 0));
    EXPECT_TRUE(ConsoleGlutMouse(console, GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, 0));
    EXPECT_FALSE(ConsoleGlutKeyboard(console, 'y', 0, 0));
    EXPECT_FALSE(ConsoleGlutKeyboard(console, 27, 0, 0));
    EXPECT_FALSE(ConsoleGlutSpecial(console, GLUT_KEY_F4, 0, 0));
    EXPECT_FALSE(ConsoleGlutMouse(console, GLUT_MIDDLE_BUTTON, GLUT_DOWN, 0, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"+act", "-act", "+other", "-other", "ping", "ping"}));
}

// Shift going up or down while a key is held changes the character GLUT
// reports: the release still ends that key's press. Focus is lost as GLUT
// can tell it (the pointer leaves, the window is hidden): held actions end.
TEST(Bindings, GLUTReleasesWhatWasHeld)
{
    StartGlut();
    DropConsole& console = BindConsole();
    Typed(console, "bind ! +other");
    Typed(console, "bind 2 +other");
    const struct { const char* what; std::function<void()> press, release; } rows[] = {
        {"'!' down, '1' up", [&] { ConsoleGlutKeyboard(console, '!', 0, 0); },
                             [&] { EXPECT_TRUE(ConsoleGlutKeyboardUp(console, '1', 0, 0)); }},
        {"'2' down, '@' up", [&] { ConsoleGlutKeyboard(console, '2', 0, 0); },
                             [&] { EXPECT_TRUE(ConsoleGlutKeyboardUp(console, '@', 0, 0)); }},
        {"pointer left", [&] { ConsoleGlutKeyboard(console, '2', 0, 0); },
                         [&] { EXPECT_TRUE(ConsoleGlutEntry(console, GLUT_LEFT)); }},
        {"window hidden", [&] { ConsoleGlutKeyboard(console, '!', 0, 0); },
                          [&] { EXPECT_TRUE(ConsoleGlutWindowStatus(console, GLUT_HIDDEN)); }},
    };
    for (const auto& r : rows) {
        calls.clear();
        r.press();
        r.release();
        EXPECT_EQ(calls, (std::vector<std::string>{"+other", "-other"})) << r.what;
    }
    // Nothing held, nothing sent; entering or showing ends nothing.
    calls.clear();
    ConsoleGlutKeyboard(console, 'w', 0, 0);
    EXPECT_FALSE(ConsoleGlutEntry(console, GLUT_ENTERED));
    EXPECT_FALSE(ConsoleGlutWindowStatus(console, GLUT_FULLY_RETAINED));
    EXPECT_TRUE(ConsoleGlutKeyboardUp(console, 'W', 0, 0));
    EXPECT_EQ(calls, (std::vector<std::string>{"+act", "-act"}));
}

// The file is written at every change, whole, sorted by key name; read at
// start in place of the defaults.
TEST(Bindings, FileWrittenAtEveryChange)
{
    DropConsole& console = BindConsole();
    EXPECT_FALSE(FileExists(".console_binds")); // not before a change
    Typed(console, "bind z +act");
    EXPECT_EQ(ReadFile(".console_binds"), "bind f2 \"ping\"\nbind w \"+act\"\nbind z \"+act\"\n");
    Typed(console, "unbind w");
    Typed(console, "bind semicolon \"say a; ping\"");
    EXPECT_EQ(ReadFile(".console_binds"),
              "bind f2 \"ping\"\nbind semicolon \"say a; ping\"\nbind z \"+act\"\n");
    Typed(console, "unbindall");
    EXPECT_EQ(ReadFile(".console_binds"), "");
    Typed(console, "bind.reset");
    EXPECT_EQ(ReadFile(".console_binds"), "bind f2 \"ping\"\nbind w \"+act\"\n");
    // A history file in a directory puts the bindings and the aliases beside it.
    console.sHistoryFileName = "sub/.cvar_history";
    EXPECT_EQ(BindingsFileName(console), "sub/.console_binds");
    EXPECT_EQ(AliasesFileName(console), "sub/.console_aliases");
    Typed(console, "bind z ping");
    EXPECT_EQ(Typed(console, "unbind z"), (std::vector<std::string>{"Error: Error: could not open \"sub/.console_binds\" for saving."}));
}

TEST(Bindings, FileReadAtStart)
{
    WriteFile(".console_binds", "bind z \"+act\"\r\nbind f5 \"say \"x\"\"\n\nsay hello\nbind nokey ping\n  bind k ping  \n");
    DropConsole& console = BindConsole();
    EXPECT_EQ(Typed(console, "bindlist"),
              (std::vector<std::string>{"Log: f5 \"say \"x\"\"", "Log: k \"ping\"", "Log: z \"+act\""}));
    // A bad line says so when the file is read.
    console.bindings.loaded = false;
    console.lines.clear();
    LoadBindings(console);
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(console.lines.front().text, "\"nokey\" isn't a valid key");
    EXPECT_EQ(console.lines.front().kind, Error);
    Typed(console, "bind.reset");
    EXPECT_EQ(Typed(console, "bindlist"), (std::vector<std::string>{"Log: f2 \"ping\"", "Log: w \"+act\""}));
}

// A console that never read the user's file (no window yet) leaves it alone.
TEST(Bindings, NothingWrittenBeforeTheFileWasRead)
{
    WriteFile(".console_binds", "bind z \"+act\"\n");
    DropConsole console; // no window: never initialised
    EXPECT_TRUE(console.RegisterDefaultBind("w", "+act"));
    EXPECT_EQ(console.bindings.commands['w'], "+act"); // the defaults hold until then
    EXPECT_FALSE(console.bindings.loaded);
    EXPECT_TRUE(SaveBindings(console));
    EXPECT_EQ(ReadFile(".console_binds"), "bind z \"+act\"\n");
}
