// The public headers after system headers whose macros have the short names
// of keys and modifiers: <linux/input-event-codes.h> (KEY_LEFT, KEY_UP,
// KEY_INSERT, KEY_HOME, as curses has them too), and <windows.h>'s modifier
// macros and Xlib's None, written out here. This file compiling is the test.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#define MOD_ALT 0x0001 // <windows.h>
#define MOD_CONTROL 0x0002
#define MOD_SHIFT 0x0004
#define None 0L // <X11/X.h>

#include "console/DropConsole.h"
#include "console/GLUTInput.h"
#include "console/RemoteConsole.h"
#include "console/SDLInput.h"
#include "console/X11Clipboard.h"

TEST(PublicHeaders, KeyNamesDoNotMeetSystemMacros)
{
    static_assert(KEY_LEFT == 105 && MOD_SHIFT == 4, "the system's macros stay as they were");
    EXPECT_EQ((int)ConsoleKey::Left, 100);
    EXPECT_EQ((int)ConsoleKey::Insert, 108);
    EXPECT_EQ(ConsoleMod::Shift | ConsoleMod::Ctrl | ConsoleMod::Alt, 7);
}
