// An SDL 1.2 program with the drop-down console: a polygon whose number of
// corners is a console variable, a command that turns it, and the console on
// the back-quote key. Try:   sides = 8     spin     help     Tab
#include <console/DropConsole.h>
#include <console/SDLInput.h>

#include <SDL.h>
#include <SDL_opengl.h>
#include <cmath>

static DropConsole console; // the program's one console; saves its history at exit
static int& sides = ConsoleVars::RegisterCVar<int>("sides", 3, 3, 12, "Corners of the shape (3 to 12)",
    [](const int& value) { console.Printf("The shape now has %d corners.", value); });
static float angle = 0.0f; // turned by "spin"

static bool Spin(std::vector<std::string>*)
{
    angle += 15.0f;
    return true;
}

static void Draw()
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
    for (int i = 0; i < sides; i++) {
        const double a = 1.5707963 + 6.2831853 * i / sides; // first corner at the top
        glVertex2d(0.8 * std::cos(a), 0.8 * std::sin(a));
    }
    glEnd();

    console.RenderConsole(); // over the scene, before the swap
    SDL_GL_SwapBuffers();
}

int main(int, char**)
{
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(640, 480, 32, SDL_OPENGL))
        return 1;
    SDL_WM_SetCaption("SDL console example", nullptr);
    SDL_EnableUNICODE(1); // key events carry the typed character
    ConsoleVars::RegisterCVar<ConsoleVars::CommandFunction>("spin", Spin, "Turns the shape by 15 degrees");

    bool running = true;
    while (running) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (ConsoleHandleSDLEvent(console, event))
                continue; // the console's key
            if (event.type == SDL_QUIT ||
                (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE))
                running = false;
        }
        Draw();
        SDL_Delay(15);
    }
    SDL_Quit();
    return 0;
}
