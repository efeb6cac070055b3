// A GLFW 3 program with the drop-down console, drawing with OpenGL 3.3 shaders:
// a polygon whose number of corners is a console variable, a command that
// turns it (bound to S), a held action that lights it (bound to G), and the
// console on the key left of 1. Try:   sides = 8     spin     say Hello     help
#define GL_GLEXT_PROTOTYPES 1 // Linux's libGL exports every entry point; elsewhere use a loader
#include <console/DropConsole.h>
#include <console/GLFWInput.h>

#include <GLFW/glfw3.h>
#include <GL/glext.h>
#include <cmath>
#include <string>

static DropConsole console; // the program's one console; saves its history at exit
static int& sides = ConsoleVars::RegisterCVar<int>("sides", 3, 3, 12, "Corners of the shape (3 to 12)",
    [](const int& value) { console.Printf("The shape now has %d corners.", value); });
static int angle = 0;        // turned by "spin"
static bool lit = false;     // held by "+light"

static bool Spin(std::vector<std::string>*)
{
    angle = (angle + 15) % 360;
    console.Printf("Turned to %d degrees.", angle);
    return true;
}
static bool Say(std::vector<std::string>* args)
{
    std::string text;
    for (size_t i = 0; args && i < args->size(); i++)
        text += (i > 0 ? " " : "") + (*args)[i];
    console.Printf("%s", text.c_str());
    return true;
}
static bool LightOn(std::vector<std::string>*) { lit = true; return true; }
static bool LightOff(std::vector<std::string>*) { lit = false; return true; }

// The scene: one vertex array of up to 12 corners, turned and coloured by the
// shader's uniforms.
struct Scene {
    GLuint program, vao, vbo;
    GLint turn, color;
};

static GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

static Scene MakeScene()
{
    const char* vertex = "#version 330 core\n"
                         "layout(location = 0) in vec2 corner;\n"
                         "uniform float turn;\n"
                         "void main() {\n"
                         "    mat2 r = mat2(cos(turn), sin(turn), -sin(turn), cos(turn));\n"
                         "    gl_Position = vec4(r * corner, 0.0, 1.0);\n"
                         "}\n";
    const char* fragment = "#version 330 core\n"
                           "uniform vec3 color;\n"
                           "out vec4 fragColor;\n"
                           "void main() { fragColor = vec4(color, 1.0); }\n";
    Scene s;
    s.program = glCreateProgram();
    glAttachShader(s.program, Compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(s.program, Compile(GL_FRAGMENT_SHADER, fragment));
    glLinkProgram(s.program);
    s.turn = glGetUniformLocation(s.program, "turn");
    s.color = glGetUniformLocation(s.program, "color");
    glGenVertexArrays(1, &s.vao);
    glGenBuffers(1, &s.vbo);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferData(GL_ARRAY_BUFFER, 12 * 2 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glEnableVertexAttribArray(0);
    glBindVertexArray(0);
    return s;
}

static void Draw(const Scene& s)
{
    float corners[12 * 2];
    for (int i = 0; i < sides; i++) {
        const double a = 1.5707963 + 6.2831853 * i / sides; // first corner at the top
        corners[2 * i] = (float)(0.8 * std::cos(a));
        corners[2 * i + 1] = (float)(0.8 * std::sin(a));
    }
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(s.program);
    glUniform1f(s.turn, (float)(angle * 3.14159265 / 180.0));
    if (lit)
        glUniform3f(s.color, 0.2f, 0.9f, 0.2f);
    else
        glUniform3f(s.color, 1.0f, 0.6f, 0.1f);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sides * 2 * sizeof(float), corners);
    glDrawArrays(GL_TRIANGLE_FAN, 0, sides);
    glBindVertexArray(0);
    glUseProgram(0);

    console.RenderConsole(); // over the scene, before the swap
}

// The program's own keys: the console passes on what it did not take.
static void OnKey(GLFWwindow* window, int key, int, int action, int)
{
    if (key == GLFW_KEY_ESCAPE && action == GLFW_PRESS)
        glfwSetWindowShouldClose(window, GLFW_TRUE);
}

int main()
{
    if (!glfwInit())
        return 1;
    // The context: OpenGL 3.3 core profile. The console sees that the
    // fixed-function pipeline is missing and draws with its shader renderer.
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 3);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);

    GLFWwindow* window = glfwCreateWindow(640, 480, "GLFW console example", nullptr, nullptr);
    if (!window)
        return 1;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    const Scene scene = MakeScene();

    using ConsoleVars::CommandFunction;
    ConsoleVars::RegisterCVar<CommandFunction>("spin", Spin, "Turns the shape by 15 degrees");
    ConsoleVars::RegisterCVar<CommandFunction>("say", Say, "say TEXT prints TEXT");
    ConsoleVars::RegisterCVar<CommandFunction>("+light", LightOn, "Lights the shape while held");
    ConsoleVars::RegisterCVar<CommandFunction>("-light", LightOff, "Ends +light");
    console.RegisterDefaultBind("s", "spin");
    console.RegisterDefaultBind("g", "+light");

    glfwSetKeyCallback(window, OnKey);          // the program's callbacks first,
    ConsoleGlfwInstall(console, window, true);  // then the console's, chained to them

    while (!glfwWindowShouldClose(window)) {
        glfwPollEvents();
        Draw(scene);
        glfwSwapBuffers(window);
    }
    console.ReleaseGL(); // its GL objects, while the context is still there
    ConsoleGlfwUninstall();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
