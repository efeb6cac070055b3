// The GLUT input adapter: GLUT's keyboard and special callbacks to the
// console's two key entry points. GLUT's special key codes are the console's
// ConsoleKey codes, and its modifier bits its ConsoleMod bits.
#include "console/GLUTInput.h"

#include <GL/freeglut.h>

#ifdef DROPCONSOLE_X11_CLIPBOARD
#include "console/X11Clipboard.h"
#include <cstdlib>
#endif

// freeglut here draws through X11: paste reads the X11 clipboard unless the
// program set a hook of its own.
static void UsePlatformClipboard(DropConsole& console)
{
#ifdef DROPCONSOLE_X11_CLIPBOARD
    static bool asked = false;
    if (asked || console.getClipboardText)
        return;
    asked = true;
    if (getenv("DISPLAY"))
        ConsoleUseX11Clipboard(console);
#else
    (void)console;
#endif
}

// glutGetModifiers answers only inside GLUT's input callbacks, which is
// where the adapter runs.
bool ConsoleGlutKeyboard(DropConsole& console, unsigned char key, int, int)
{
    if (key == '`' || key == '~') {
        console.ToggleConsole();
        return true;
    }
    if (!console.IsOpen())
        return false;
    UsePlatformClipboard(console);
    console.KeyboardFunc(key, glutGetModifiers());
    return true;
}

bool ConsoleGlutSpecial(DropConsole& console, int key, int, int)
{
    if (!console.IsOpen())
        return false;
    UsePlatformClipboard(console);
    console.SpecialFunc((ConsoleKey)key, glutGetModifiers());
    return true;
}
