// Input: events to resulting state, with the console closed and open (the
// console's keys go through its SDL adapter); per-frame movement.
#include "tests/app/AppFixture.h"

#include <GL/gl.h>
#include <algorithm>
#include <cmath>
#include <vector>

struct AppState {
    int speed;
    bool forward, left, back, right;
    bool running;
    float yaw, pitch;
    bool captured;
    bool consoleOpen;
};

static void Reset(Application& app)
{
    app.console.ReleaseHeldKeys();
    app.camera = Camera{0, 0, 0, 0, 0, 1};
    app.keyForward = app.keyLeft = app.keyBack = app.keyRight = false;
    app.running = true;
    app.mouseCaptured = false;
    app.console.bIsOpen = false;
    app.console.bIsAnimating = false;
    app.console.lineLeft.clear();
    app.console.lineRight.clear();
    app.console.nScrollPixels = 0;
}

static AppState StateOf(const Application& app)
{
    return AppState{app.camera.speed, app.keyForward, app.keyLeft, app.keyBack, app.keyRight,
                    app.running, app.camera.yaw, app.camera.pitch, app.mouseCaptured,
                    app.console.IsOpen()};
}

static void ExpectState(const AppState& got, const AppState& want, const char* name)
{
    EXPECT_EQ(got.speed, want.speed) << name;
    EXPECT_EQ(got.forward, want.forward) << name;
    EXPECT_EQ(got.left, want.left) << name;
    EXPECT_EQ(got.back, want.back) << name;
    EXPECT_EQ(got.right, want.right) << name;
    EXPECT_EQ(got.running, want.running) << name;
    EXPECT_FLOAT_EQ(got.yaw, want.yaw) << name;
    EXPECT_FLOAT_EQ(got.pitch, want.pitch) << name;
    EXPECT_EQ(got.captured, want.captured) << name;
    EXPECT_EQ(got.consoleOpen, want.consoleOpen) << name;
}

TEST(Input, ConsoleClosed)
{
    struct Row { const char* name; std::vector<SDL_Event> events; AppState want; };
    //                                                                        speed  F  L  B  R  running yaw pitch capt open
    const Row rows[] = {
        {"space x3", {KeyDown(SDLK_SPACE), KeyDown(SDLK_SPACE), KeyDown(SDLK_SPACE)}, {4, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"left ctrl x5", std::vector<SDL_Event>(5, KeyDown(SDLK_LCTRL)),              {-4, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"right ctrl", {KeyDown(SDLK_RCTRL)},                                          {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"w a s d down", {KeyDown(SDLK_w), KeyDown(SDLK_a), KeyDown(SDLK_s), KeyDown(SDLK_d)}, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
        {"w down up", {KeyDown(SDLK_w), KeyUp(SDLK_w)},                                {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"escape", {KeyDown(SDLK_ESCAPE, 27)},                                         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"window close", {QuitEvent()},                                                {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"back-quote", {KeyDown(SDLK_BACKQUOTE, '`')},                                 {1, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"mouse right and up", {MouseMotion(612, 284)},                                {1, 0, 0, 0, 0, 1, 10, 10, 0, 0}},
        {"mouse far down", {MouseMotion(512, 767)},                                    {1, 0, 0, 0, 0, 1, 0, -38.3f, 0, 0}},
        {"focus gained", {Focus(1)},                                                   {1, 0, 0, 0, 0, 1, 0, 0, 1, 0}},
        {"focus gained, lost", {Focus(1), Focus(0)},                                   {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"other key", {KeyDown(SDLK_x, 'x')},                                          {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"wheel", {MouseButton(SDL_BUTTON_WHEELUP), MouseButton(SDL_BUTTON_WHEELDOWN)}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    };
    Application& app = TheAppWithWindow();
    for (const Row& r : rows) {
        Reset(app);
        for (const SDL_Event& e : r.events)
            app.HandleEvent(e);
        ExpectState(StateOf(app), r.want, r.name);
    }
}

// While the console is open every key press goes to it and nothing else
// reaches the application but a close request.
TEST(Input, ConsoleOpen)
{
    struct Row {
        const char* name;
        std::vector<SDL_Event> events;
        const char* left;
        const char* right;
        int scroll;
        AppState want;
        int modState = KMOD_NONE; // held modifiers as SDL reports them
    };
    const SDL_Event a = KeyDown(SDLK_a, 'a'), b = KeyDown(SDLK_b, 'b');
    //                                                                              speed F  L  B  R  run yaw pitch capt open
    const Row rows[] = {
        {"escape types 27", {KeyDown(SDLK_ESCAPE, 27)}, "\x1b", "", 0,              {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"letters", {a, b}, "ab", "", 0,                                             {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"w and space type", {KeyDown(SDLK_w, 'w'), KeyDown(SDLK_SPACE, ' ')}, "w ", "", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"key without character", {KeyDown(SDLK_F1, 0)}, "", "", 0,                 {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"modifier keys", {KeyDown(SDLK_LSHIFT), KeyDown(SDLK_RCTRL), KeyDown(SDLK_LALT)}, "", "", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"left arrow", {a, b, KeyDown(SDLK_LEFT)}, "a", "b", 0,                      {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"home", {a, b, KeyDown(SDLK_HOME)}, "", "ab", 0,                            {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"home, end", {a, b, KeyDown(SDLK_HOME), KeyDown(SDLK_END)}, "ab", "", 0,    {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"page up", {KeyDown(SDLK_PAGEUP)}, "", "", 550,                             {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"page up, page down", {KeyDown(SDLK_PAGEUP), KeyDown(SDLK_PAGEDOWN)}, "", "", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"window close ends the loop", {a, QuitEvent()}, "a", "", 0,                {1, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"mouse and focus", {MouseMotion(612, 284), Focus(0)}, "", "", 0,            {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"release ignored", {KeyUp(SDLK_s)}, "", "", 0,                              {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        // As SDL 1.2 on SDL2 delivers them: Delete without a character,
        // Ctrl+A and Ctrl+E as the letters with Ctrl held.
        {"delete", {a, b, KeyDown(SDLK_LEFT), KeyDown(SDLK_DELETE, 0)}, "a", "", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"ctrl+a", {a, b, KeyDown(SDLK_a, 'a', KMOD_LCTRL)}, "", "ab", 0,          {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}, KMOD_LCTRL},
        {"ctrl+a, ctrl+e", {a, b, KeyDown(SDLK_a, 'a', KMOD_RCTRL), KeyDown(SDLK_e, 'e', KMOD_RCTRL)}, "ab", "", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}, KMOD_RCTRL},
        {"back-quote closes", {a, KeyDown(SDLK_BACKQUOTE, '`')}, "a", "", 0,         {1, 0, 0, 0, 0, 1, 0, 0, 1, 0}},
        // The modifiers are the key event's own, even when SDL's current state
        // has moved on (Ctrl already released when the batch is handled).
        {"ctrl+a, ctrl released since", {a, b, KeyDown(SDLK_a, 'a', KMOD_LCTRL)}, "", "ab", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"ctrl+1 types nothing", {a, KeyDown(SDLK_1, 0, KMOD_LCTRL)}, "a", "", 0,  {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"ctrl+left", {a, KeyDown(SDLK_SPACE, ' '), b, KeyDown(SDLK_LEFT, 0, KMOD_LCTRL)}, "a ", "b", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}, KMOD_LCTRL},
        {"ctrl+w", {a, KeyDown(SDLK_SPACE, ' '), b, KeyDown(SDLK_w, 'w', KMOD_LCTRL)}, "a ", "", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}, KMOD_LCTRL},
        {"insert types nothing", {a, KeyDown(SDLK_INSERT, 0)}, "a", "", 0,         {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"wheel up", {MouseButton(SDL_BUTTON_WHEELUP)}, "", "", 42,                  {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"wheel up x2, down", {MouseButton(SDL_BUTTON_WHEELUP), MouseButton(SDL_BUTTON_WHEELUP), MouseButton(SDL_BUTTON_WHEELDOWN)}, "", "", 42, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"wheel down at the newest", {MouseButton(SDL_BUTTON_WHEELDOWN)}, "", "", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
        {"other buttons", {MouseButton(SDL_BUTTON_LEFT), MouseButton(SDL_BUTTON_RIGHT)}, "", "", 0, {1, 0, 0, 0, 0, 1, 0, 0, 1, 1}},
    };
    Application& app = TheAppWithWindow();
    for (const Row& r : rows) {
        Reset(app);
        app.mouseCaptured = true;
        app.console.ToggleConsole();
        for (const SDL_Event& e : r.events) {
            SDL_SetModState((SDLMod)(e.key.keysym.mod ? r.modState : KMOD_NONE));
            app.HandleEvent(e);
        }
        SDL_SetModState(KMOD_NONE);
        EXPECT_EQ(app.console.lineLeft, r.left) << r.name;
        EXPECT_EQ(app.console.lineRight, r.right) << r.name;
        EXPECT_EQ(app.console.nScrollPixels, r.scroll) << r.name;
        ExpectState(StateOf(app), r.want, r.name);
    }
}

// Opening the console ends a movement held by a key: it does not fly on while
// the console has the keys, nor after it closes.
TEST(Input, KeyHeldAcrossConsole)
{
    Application& app = TheAppWithWindow();
    Reset(app);
    app.HandleEvent(KeyDown(SDLK_w, 'w'));
    EXPECT_TRUE(app.keyForward);
    app.HandleEvent(KeyDown(SDLK_BACKQUOTE, '`'));
    EXPECT_FALSE(app.keyForward);
    app.HandleEvent(KeyUp(SDLK_w));
    app.HandleEvent(KeyDown(SDLK_BACKQUOTE, '`'));
    EXPECT_FALSE(app.keyForward);
    app.HandleEvent(KeyDown(SDLK_w, 'w'));
    EXPECT_TRUE(app.keyForward);
    app.HandleEvent(KeyUp(SDLK_w));
    EXPECT_FALSE(app.keyForward);
}

TEST(Input, Movement)
{
    struct Row {
        const char* name;
        float pitch;
        int speed;
        bool forward, left, back, right;
        float x, y, z;
    };
    const float c157 = (float)std::cos(1.57), s157 = (float)std::sin(1.57);
    const float s30 = (float)std::sin(30 * 3.14 / 180), c30 = (float)std::cos(30 * 3.14 / 180);
    const Row rows[] = {
        {"W", 0, 1, 1, 0, 0, 0, 1, 0, 0},
        {"W at speed 3", 0, 3, 1, 0, 0, 0, 3, 0, 0},
        {"W at speed -4 goes back", 0, -4, 1, 0, 0, 0, -4, 0, 0},
        {"W at speed 0", 0, 0, 1, 0, 0, 0, 0, 0, 0},
        {"S", 0, 1, 0, 0, 1, 0, -1, 0, 0},
        {"W and S cancel", 0, 1, 1, 0, 1, 0, 0, 0, 0},
        {"W looking up climbs", 30, 2, 1, 0, 0, 0, 2 * c30, 2 * s30, 0},
        {"D", 0, 1, 0, 0, 0, 1, c157, 0, s157},
        {"A", 0, 1, 0, 1, 0, 0, -c157, 0, -s157},
        {"D at pitch 89", 89, 2, 0, 0, 0, 1, 2 * c157, 0, 2 * s157},
    };
    Application& app = TheAppWithWindow();
    for (const Row& r : rows) {
        Reset(app);
        app.camera.pitch = r.pitch;
        app.camera.speed = r.speed;
        app.keyForward = r.forward;
        app.keyLeft = r.left;
        app.keyBack = r.back;
        app.keyRight = r.right;
        app.UpdateMovement();
        EXPECT_NEAR(app.camera.x, r.x, 1e-4) << r.name;
        EXPECT_NEAR(app.camera.y, r.y, 1e-4) << r.name;
        EXPECT_NEAR(app.camera.z, r.z, 1e-4) << r.name;
    }
}

// The pointer goes back to the centre after any motion away from it, the
// console open or not (else closing it would turn the view by the distance
// moved meanwhile), and is left alone at rest (a warp is a round trip to the
// X server and brings back an event of its own).
TEST(Input, PointerRecentredOnlyAfterItMoved)
{
    struct Row {
        const char* name;
        bool captured, consoleOpen;
        std::vector<SDL_Event> events;
        bool warped;
    };
    const int cx = kWindowWidth / 2, cy = kWindowHeight / 2;
    const Row rows[] = {
        {"at rest", true, false, {}, false},
        {"the warp's own motion to the centre", true, false, {MouseMotion(cx, cy)}, false},
        {"moved", true, false, {MouseMotion(cx + 5, cy)}, true},
        {"moved, then back at the centre", true, false, {MouseMotion(cx, cy - 3), MouseMotion(cx, cy)}, true},
        {"moved with the console open", true, true, {MouseMotion(cx - 40, cy + 7)}, true},
        {"focus gained", false, false, {Focus(1)}, true},
        {"moved without the focus", false, false, {MouseMotion(cx + 5, cy)}, false},
    };
    Application& app = TheAppWithWindow();
    for (const Row& r : rows) {
        Reset(app);
        app.UpdateMovement(); // whatever an earlier row left
        app.pointerAway = false;
        app.mouseCaptured = r.captured;
        if (r.consoleOpen)
            app.console.ToggleConsole();
        for (const SDL_Event& e : r.events)
            app.HandleEvent(e);
        const bool away = app.pointerAway;
        app.UpdateMovement();
        EXPECT_EQ(away && app.mouseCaptured && !app.pointerAway, r.warped) << r.name;
        if (app.mouseCaptured) {
            EXPECT_FALSE(app.pointerAway) << r.name << ": the next frame warps again";
        }
    }
}

TEST(Input, LightingFollowsVariableEveryFrame)
{
    Application& app = TheAppWithWindow();
    for (bool on : {false, true, false}) {
        app.lighting = on;
        app.UpdateMovement();
        EXPECT_EQ(glIsEnabled(GL_LIGHTING), on ? GL_TRUE : GL_FALSE) << on;
    }
}

// The run's X server is shared by the tests running beside this one: another
// test's window taking the focus would release the held keys, and a pointer
// crossing ours would turn the view. The passes see only the keys pushed.
static int PassesUntilLoopEnds(Application& app)
{
    const Uint8 focus = SDL_EventState(SDL_ACTIVEEVENT, SDL_IGNORE);
    const Uint8 motion = SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
    int passes = 0;
    while (app.running && passes < 5) {
        app.RunFrame();
        passes++;
    }
    SDL_EventState(SDL_ACTIVEEVENT, focus);
    SDL_EventState(SDL_MOUSEMOTION, motion);
    return passes;
}

// Escape with the console closed ends the loop after the pass it arrived in;
// that pass still moves the camera and draws.
TEST(Input, EscapeEndsLoopAfterThatPass)
{
    Application& app = TheAppWithWindow();
    Reset(app);
    SDL_Event w = KeyDown(SDLK_w, 'w'), escape = KeyDown(SDLK_ESCAPE, 27);
    SDL_PushEvent(&w);
    SDL_PushEvent(&escape);
    EXPECT_EQ(PassesUntilLoopEnds(app), 1);
    EXPECT_FLOAT_EQ(app.camera.x, 1.0f);
    EXPECT_TRUE(app.terrain.countsTaken); // the pass drew its frame
}

// A close request ends the loop after its pass with the console open too;
// the keys before it in the same pass still reach the console.
TEST(Input, QuitWithConsoleOpenEndsLoopAfterThatPass)
{
    Application& app = TheAppWithWindow();
    Reset(app);
    app.console.ToggleConsole();
    SDL_Event a = KeyDown(SDLK_a, 'a'), quit = QuitEvent();
    SDL_PushEvent(&a);
    SDL_PushEvent(&quit);
    EXPECT_EQ(PassesUntilLoopEnds(app), 1);
    EXPECT_EQ(app.console.lineLeft, "a");
    EXPECT_TRUE(app.console.IsOpen());
}

// The movement commands come after every name the viewer had before them,
// the view's included; the console's own late names follow at its first use.
TEST(Input, NamesRegisteredLastInOrder)
{
    struct Row { const char* name; const char* value; const char* help; };
    const Row rows[] = {
        {"+forward", nullptr, "Flies forward along the view while the key is held"},
        {"-forward", nullptr, "Stops flying forward"},
        {"+back", nullptr, "Flies backward along the view while the key is held"},
        {"-back", nullptr, "Stops flying backward"},
        {"+moveleft", nullptr, "Strafes left while the key is held"},
        {"-moveleft", nullptr, "Stops strafing left"},
        {"+moveright", nullptr, "Strafes right while the key is held"},
        {"-moveright", nullptr, "Stops strafing right"},
        {"speed.up", nullptr, "Flying speed + 1"},
        {"speed.down", nullptr, "Flying speed - 1 (below 0 every move is reversed)"},
    };
    TheApp();
    const std::vector<std::string>& names = ConsoleVars::GetTrie().names;
    const size_t first = std::find(names.begin(), names.end(), "+forward") - names.begin();
    const size_t count = sizeof(rows) / sizeof(rows[0]);
    ASSERT_LE(first + count, names.size()); // the look's names follow (LookTest)
    EXPECT_LT(std::find(names.begin(), names.end(), "hud.fps") - names.begin(), (long)first);
    for (size_t i = 0; i < count; i++) {
        EXPECT_EQ(names[first + i], rows[i].name);
        EXPECT_EQ(ConsoleVars::CVarHelp(rows[i].name), rows[i].help) << rows[i].name;
        EXPECT_TRUE(ConsoleVars::IsCommand(ConsoleVars::GetTrie().Find(rows[i].name))) << rows[i].name;
    }
}
