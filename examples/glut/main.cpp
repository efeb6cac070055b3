// A GLUT program with the drop-down console: a polygon whose number of
// corners is a console variable, a command that turns it, and the console on
// the back-quote key. Try:   sides = 8     spin     help     Tab
#include <console/DropConsole.h>
#include <console/GLUTInput.h>

#include <GL/freeglut.h>
#include <cmath>
#include <cstdlib>

static DropConsole* console; // the program's one console
static int* sides;           // "sides", read every frame
static float angle = 0.0f;   // turned by "spin"

static void SidesChanged(const int& value)
{
    console->Printf("The shape now has %d corners.", value);
}

static bool Spin(std::vector<std::string>*)
{
    angle += 15.0f;
    return true;
}

static void Display()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(angle, 0.0f, 0.0f, 1.0f);

    glColor3f(1.0f, 0.6f, 0.1f);
    glBegin(GL_TRIANGLE_FAN);
    for (int i = 0; i < *sides; i++) {
        const double a = 1.5707963 + 6.2831853 * i / *sides; // first corner at the top
        glVertex2d(0.8 * std::cos(a), 0.8 * std::sin(a));
    }
    glEnd();

    console->RenderConsole(); // over the scene, before the swap
    glutSwapBuffers();
}

static void Keyboard(unsigned char key, int x, int y)
{
    if (ConsoleGlutKeyboard(*console, key, x, y))
        return;
    if (key == 27) // Escape
        std::exit(0);
}

static void Special(int key, int x, int y)
{
    ConsoleGlutSpecial(*console, key, x, y);
}

// About 60 frames a second: the console animates and its cursor blinks.
static void Tick(int)
{
    glutPostRedisplay();
    glutTimerFunc(16, Tick, 0);
}

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA);
    glutInitWindowSize(640, 480);
    glutCreateWindow("GLUT console example");

    static DropConsole theConsole; // lives until exit, then saves its history
    console = &theConsole;
    sides = &ConsoleVars::RegisterCVar<int>("sides", 3, 3, 12, "Corners of the shape (3 to 12)",
                                            SidesChanged);
    ConsoleVars::RegisterCVar<ConsoleVars::CommandFunction>("spin", Spin, "Turns the shape by 15 degrees");

    glutDisplayFunc(Display);
    glutKeyboardFunc(Keyboard);
    glutSpecialFunc(Special);
    glutTimerFunc(16, Tick, 0);
    glutMainLoop();
    return 0;
}
