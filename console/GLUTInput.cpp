// The GLUT input adapter: GLUT's keyboard and special callbacks to the
// console's two key entry points. GLUT's special key codes are the console's
// KEY_* codes, and its modifier bits its MOD_* bits.
#include "console/GLUTInput.h"

#include <GL/freeglut.h>

// Valid only inside GLUT's input callbacks, which is where the adapter runs.
static int GlutModifiers()
{
    return glutGetModifiers();
}

// The console asks for the modifiers while it handles the key; the
// program's setting is put back afterwards.
static void WithGlutModifiers(DropConsole& console, void (*handle)(DropConsole&, int), int key)
{
    int (*const programModifiers)() = console.getModifiers;
    console.getModifiers = GlutModifiers;
    handle(console, key);
    console.getModifiers = programModifiers;
}

static void TypeKey(DropConsole& console, int key)
{
    if (key == '`' || key == '~')
        console.ToggleConsole();
    else
        console.KeyboardFunc((unsigned char)key);
}

static void SpecialKey(DropConsole& console, int key)
{
    console.SpecialFunc(key);
}

bool ConsoleGlutKeyboard(DropConsole& console, unsigned char key, int, int)
{
    if (!console.IsOpen()) {
        if (key != '`' && key != '~')
            return false;
        console.ToggleConsole();
        return true;
    }
    WithGlutModifiers(console, TypeKey, key);
    return true;
}

bool ConsoleGlutSpecial(DropConsole& console, int key, int, int)
{
    if (!console.IsOpen())
        return false;
    WithGlutModifiers(console, SpecialKey, key);
    return true;
}
