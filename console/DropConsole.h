// The drop-down console: settings variables, the line buffer (output log and
// command history in one), the command line split at the cursor, open/close
// state with its timers, and the font.
//
// Embedding it (one console per process, alive until the program ends):
//
//   DropConsole console;                          // registers its settings and commands
//   int& sides = ConsoleVars::RegisterCVar<int>("sides", 3, "Corners");
//   ...in the key handler:  if (ConsoleHandleSDLEvent(console, event)) continue;
//                           (or ConsoleGlutKeyboard / ConsoleGlutSpecial)
//   ...after drawing the scene, before the swap:  console.RenderConsole();
//
// The console draws into the current OpenGL context and viewport (anywhere in
// the window), and leaves the GL state as it found it: with the fixed-function
// pipeline in a compatibility context, with a GLSL program in a core-profile,
// OpenGL ES 3 or WebGL 2 context (SetRenderer forces either). The GLSL
// renderer reads the state it changes once and puts that back every frame
// without asking again (in a browser each read is a round trip to the GPU
// process): a program that changes that state between frames calls
// GLStateChanged() (see there). Its GL objects (the
// glyph texture, the row texture) are made on first use in a context; call
// ReleaseGL() before destroying a context the console has drawn in, or
// ContextLost() once it is gone, and the next frame makes them again in the
// new one. It reads and writes its files (.cvar_history, .console_settings,
// scripts) in the working directory, and .console_binds and .console_aliases
// in the history file's directory; the destructor saves the history, the
// settings, the aliases and the bindings (SaveFiles saves them any time).
//
//   DropConsole.cpp   construction, Init, AddLine, Printf/PrintHelp/PrintError
//   Execute.cpp       ExecuteCommandLine, ExecuteText, SplitCommands, aliases
//                     and wait as they run, AdvanceFrame, CallCommand, Trim
//                     (its queue: CommandQueue.h, private)
//   Aliases.cpp       alias and unalias, the alias file
//   ValueCommands.cpp toggle, increment, reset, changed
//   KeyDispatch.cpp   SpecialFunc, KeyboardFunc: which key does what
//   LineEdit.cpp      cursor, words, kill and yank, paste, history browsing
//   ScrollBack.cpp    scroll-back by row, page and wheel; ClearLog
//   Complete.cpp      TabComplete: names, aliases and file names
//   ReverseSearch.cpp Ctrl+R: incremental search of the command history
//   ConsoleRender.cpp ToggleConsole, ConsoleHeight, RenderConsole, SetRenderer
//                     (ShaderRenderer.cpp: its drawing without the fixed-function pipeline)
//                     (its row cache: TextCache.h, private)
//   Builtins.cpp      the built-in commands and Help
//   ConsoleFiles.cpp  history, script and settings files
//   Bindings.cpp      key bindings: bind commands, key presses and releases
//   BindFile.cpp      the bindings file (.console_binds)
//   Notify.cpp        notify lines over the scene while closed
//   Condump.cpp       condump: the shown log to a text file
#pragma once

#include "console/Bindings.h"
#include "console/Notify.h"
#include "console/Stopwatch.h"
#include "cvars/CVar.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

class GLFont;

// Inside DropConsole members the kind Help is written ::Help (Help is also a member).
enum LineKind { Log = 0, Command = 1, Function = 2, Error = 3, Help = 4 };

struct ConsoleLine {
    std::string text;
    LineKind kind;
    bool display;
};

// The navigation keys the console acts on. The numbers are GLUT's special
// key codes, so a GLUT program passes its codes on unchanged.
enum class ConsoleKey {
    Left = 100, Up = 101, Right = 102, Down = 103,
    PageUp = 104, PageDown = 105, Home = 106, End = 107, Insert = 108
};
// Modifier bits for the key entry points (GLUT's bits), combined with |:
// ConsoleMod::Shift | ConsoleMod::Ctrl. Scoped, as both kinds of names are
// macros in some system headers (KEY_LEFT in <linux/input.h>, MOD_ALT in
// <windows.h>).
namespace ConsoleMod {
enum : int { Shift = 1, Ctrl = 2, Alt = 4 };
}

// The pipeline the console draws with (DropConsole::SetRenderer).
enum class ConsoleRenderer {
    Auto,          // per context: FixedFunction where the context has it, Shader where not
    FixedFunction, // client arrays and the alpha test: compatibility contexts, OpenGL 1.1 on
    Shader,        // one GLSL program: OpenGL 3.0+ core or compatibility, OpenGL ES 3, WebGL 2
};

struct ConsoleTextCache; // the log rows kept in a texture (console/TextCache.h)

struct CommandQueue; // the command language's execution state (console/CommandQueue.h)

class DropConsole {
public:
    // Settings, read live through references into the registry.
    float& fBlinkRate;              // console.BlinkRate
    float& fAnimTime;               // console.AnimTime
    int& nMaxHistory;               // console.history.MaxHistory
    int& nLineSpacing;              // console.LineSpacing
    int& nLeftMargin;               // console.LeftMargin
    int& nVertMargin;               // console.VertMargin
    int& nMaxLines;                 // console.MaxLines
    float& fOverlayPercent;         // console.OverlayPercent
    std::string& sHistoryFileName;  // console.history.HistoryFileName
    std::string& sScriptFileName;   // script.ScriptFileName
    std::string& sSettingsFileName; // console.settings.SettingsFileName
    std::string& sInitialScriptFileName; // console.InitialScriptFileName

    bool bFileBusy;   // a history or script file is being read or saved
    bool bIsRecording;
    bool bIsOpen;
    bool bIsAnimating;
    bool bInitRunning; // Init is on the stack: lines it adds must not start it again
    Stopwatch animTimer;
    Stopwatch blinkTimer;
    int nLineHeight;   // 12 after Init
    int nScrollPixels; // scroll-back in pixels; 0 shows the newest lines
    int nHistoryIndex; // 0: the line being edited
    GLFont* pFont;     // owned; created by Init or the first drawing
    bool bInitialised; // Init ran with a window: files loaded, initial script run
    ConsoleTextCache* pTextCache; // owned; private to the console's sources
    // False draws the log rows every frame, as the cache does when the
    // context has no framebuffer objects.
    bool bCacheText;

    ConsoleVars::GLColor& logColor;
    ConsoleVars::GLColor& commandColor;
    ConsoleVars::GLColor& functionColor;
    ConsoleVars::GLColor& errorColor;
    ConsoleVars::GLColor& helpColor;
    ConsoleVars::GLColor& consoleColor;

    std::string savedLine; // the edited line while browsing history
    int viewport[4];       // x, y, width, height of the last frame drawn into a window
    std::string lineLeft;  // command line left of the cursor
    std::string lineRight; // command line right of the cursor
    std::deque<ConsoleLine> lines;       // newest at the front
    std::deque<ConsoleLine> scriptLines; // recorded script, newest at the front
    std::string killBuffer; // the text Ctrl+W, Ctrl+U or Ctrl+K deleted last

    // Reverse search (Ctrl+R). While it runs the line holds the match.
    bool bSearching = false;
    bool bSearchFailed = false;   // nothing older contains the query
    int nSearchIndex = 0;         // the match's history position (1: newest); 0: none yet
    std::string searchQuery;
    std::string searchSavedLeft;  // the line before Ctrl+R, for Ctrl+G
    std::string searchSavedRight;

    // Paste's source of text (Ctrl+V, Shift+Insert), set by the program or an
    // input adapter: returns the clipboard's text, null or "" for none; the
    // text must stay valid until the next call. Called with clipboardUserData,
    // on the frame: it should return within kPasteTimeoutMs. Null: paste
    // does nothing. The SDL and GLUT adapters install an X11 reader on X11
    // when this is null (console/X11Clipboard.h).
    const char* (*getClipboardText)(void* userData) = nullptr;
    void* clipboardUserData = nullptr;
    static const size_t kMaxPasteBytes = 65536; // a paste takes at most this much text
    static const int kPasteTimeoutMs = 250;     // and a clipboard should answer within this

    // Modifier state as ConsoleMod bits for the one-argument key entry
    // points; null means no modifiers.
    int (*getModifiers)();

    // Registers the console's settings and (on first use) its built-in
    // commands; the first console constructed is CurrentConsole. A second
    // console in one process throws CVarNameTaken.
    DropConsole();
    // Saves the history, the settings and the aliases if the console was ever
    // initialised. Makes no GL call (the context may be gone): see ReleaseGL.
    ~DropConsole();

    // Initialises on first use with a viewport (loads settings and history,
    // runs the initial script); every entry point calls it.
    void CheckInit();
    void Init();
    // Appends a line to the log (display false: history only, not shown).
    void AddLine(const std::string& text, LineKind kind, bool display);
    // printf-style output as a Log, Help or Error line (cut at 1023 characters).
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintHelp(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Whether the console is open (or opening): keys belong to it.
    bool IsOpen() const { return bIsOpen; }

    // Text columns that fit between the left margin and the viewport's right
    // edge; long lines wrap at it and completion listings are laid out in it.
    int TextColumns() const;

    // ConsoleRender.cpp
    // Opens a closed console or closes an open one, animated.
    void ToggleConsole();
    // The band's current height in pixels.
    float ConsoleHeight();
    // Draws the band over whatever is drawn, in the current viewport; call
    // once per frame after the scene. Leaves the GL state as it found it.
    // An empty viewport (a minimised window) draws and changes nothing.
    // Each call is a frame for "wait" (see AdvanceFrame).
    void RenderConsole();
    // Draws text over the scene in the console's font, open or closed: (x, y)
    // in pixels from the viewport's top left corner to the text's top left.
    // Each character is a cell 8 pixels wide and 14 high (its ink in the
    // cell's rows 2 to 12 from the top), so a text is 8 * strlen(text)
    // pixels wide and lines 14 apart do not touch; characters outside
    // 32..127 are left out. Call after the scene, before or after
    // RenderConsole; leaves the GL state as it found it.
    void DrawScreenText(int x, int y, const char* text, const ConsoleVars::GLColor& color);
    // Draws with `renderer` from the next frame on (Auto, the default, looks
    // at each new context once). glslVersion is the shader's first line, as
    // "#version 300 es" or "#version 330 core"; null or "" chooses it from
    // the context. Objects already made are deleted (call it with their
    // context current, or before the first frame). A Shader request in a
    // context before OpenGL 3.0 / ES 3.0 draws with the fixed-function
    // pipeline, as does a Shader program that does not build; where the
    // context has no fixed-function pipeline (core profile, ES) the console
    // then draws nothing, with no GL error, and says why once on stderr.
    void SetRenderer(ConsoleRenderer renderer, const char* glslVersion = nullptr);
    // The program changed GL state the GLSL renderer puts back after drawing:
    // the bindings of program, vertex array, array and pixel unpack buffer,
    // active texture, unit 0's 2D texture and sampler; the blend switch,
    // equation and function; the scissor switch and box; the colour mask; the
    // depth, stencil, cull, alpha-to-coverage and rasterizer-discard switches
    // (on desktop GL also polygon mode, primitive restart, sRGB writes, logic
    // op and alpha test). That renderer reads them at its first drawing in a
    // context and again at the drawing after this call, and otherwise puts
    // back what it read: a program that sets these while drawing its scene
    // and leaves them the same at the end of every frame need not call it.
    // The viewport and (desktop GL) the user clip distances are read every
    // frame; the framebuffer bindings and the clear colour whenever the
    // console changes them. Calling this every frame gives a read every frame
    // (cheap on a desktop driver). The fixed-function renderer reads what it
    // changes at every drawing and ignores this.
    void GLStateChanged();
    // Deletes the console's GL objects; call with the context still current,
    // before destroying it. The next drawing makes them again.
    void ReleaseGL();
    // The context the console drew in is gone (or was replaced): forgets its
    // GL objects without touching GL. The next drawing makes them again.
    void ContextLost();

    // KeyDispatch.cpp
    // A navigation key or a typed character while open, with the modifiers
    // held (ConsoleMod bits); ignored when closed. The input adapters call
    // these. Modifier states are compared whole: Shift+Ctrl is neither.
    void SpecialFunc(ConsoleKey key, int modifiers);
    void KeyboardFunc(unsigned char key, int modifiers);
    // The same with the modifiers getModifiers reports; key is a ConsoleKey's
    // number (a GLUT special key code).
    void SpecialFunc(int key);
    void KeyboardFunc(unsigned char key);

    // LineEdit.cpp, ScrollBack.cpp
    // What those keys do: cursor moves, history browsing (GetHistory: the
    // line at the current position), scroll-back, name completion.
    void CursorLeft();
    void CursorRight();
    void CursorToStart();
    void CursorToEnd();
    void HistoryBack();
    void HistoryForward();
    std::string GetHistory();
    void ScrollUpLine();
    void ScrollDownLine();
    void ScrollUpPage();
    void ScrollDownPage();
    // Scrolls the log three rows per notch: positive notches towards older
    // lines, negative towards newer ones (never past the newest).
    void ScrollWheel(int notches);
    // Removes the displayed lines; the command history stays.
    void ClearLog();
    // Ctrl+V, Shift+Insert: PasteText with getClipboardText's text.
    void Paste();
    // Inserts text at the cursor as if typed: a line break runs the line,
    // a tab is a blank, other control characters are dropped; at most
    // kMaxPasteBytes are taken.
    void PasteText(const std::string& text);

    // Complete.cpp
    void TabComplete();
    // Marks a command whose first argument is a file name: Tab after it
    // completes file names, also inside folders ("dem/N" lists dem's files
    // that start with N). The built-in file commands and condump are marked.
    // Process-wide, as command names are.
    static void MarkFileCommand(const std::string& command);
    // Marks a command whose every argument is a file name: Tab completes the
    // last word of the line, each name in turn ("import a.tif b" completes b).
    static void MarkFilesCommand(const std::string& command);

    // ReverseSearch.cpp
    void ReverseSearch(); // Ctrl+R: start a search, or find the next older match
    void EndSearch();     // keep the match on the line
    void CancelSearch();  // Ctrl+G: the line as it was before Ctrl+R

    // Execute.cpp
    // Runs the command line (lineLeft + lineRight) as if Enter was pressed;
    // returns whether it succeeded. execute false: history only.
    bool ExecuteCommandLine(bool execute);
    bool CallCommand(const std::string& line, ConsoleVars::CVar* command, bool execute);
    static void Trim(std::string& text);

    // Builtins.cpp
    // The "help" command: the help file or the default help; per-name help.
    bool Help(std::vector<std::string>* args);

    // ConsoleFiles.cpp
    // The files behind the built-in commands of the same names. An empty
    // fileName means the name in the matching setting; errors are printed as
    // Error lines and give false.
    // SaveFiles: what the destructor saves (history, settings, aliases and
    // bindings), now; nothing before the console was initialised. For a
    // program whose process may end without destructors (a browser tab).
    void SaveFiles();
    bool HistorySave(const std::string& fileName);
    bool HistoryLoad(const std::string& fileName);
    bool ScriptLoad(const std::string& fileName);
    bool ScriptRun(const std::string& fileName);
    bool ScriptSave(const std::string& fileName);
    void ScriptRecordStart();
    void ScriptRecordStop();
    void ScriptRecordPause();
    void ScriptShow();
    bool SettingsSave(const std::string& fileName);
    bool SettingsLoad(const std::string& fileName);
    // Saves the program's variable `name` (and the names it begins) in the
    // settings file beside the console's own, so that it is set again when
    // the file loads at the next start. Process-wide, as names are.
    static void KeepInSettings(const std::string& name);
    bool _LoadExecuteHistory(const std::string& fileName, bool execute);

    // The command language (Execute.cpp, Aliases.cpp). A line holds commands
    // separated by ';' outside double quotes; an alias runs its text as if
    // typed; "wait N" holds the rest of the line (and of a script) for N frames.
    std::map<std::string, std::string> aliases; // name -> commands, byte order
    // Runs text as a typed line runs (chained commands, aliases, wait; the
    // same echoes and errors) without entering it into the command history.
    // For programs that run commands of their own, such as key bindings.
    // Returns whether every command that ran succeeded.
    bool ExecuteText(const std::string& text);
    // Counts a frame and runs the commands whose wait ends with it.
    // RenderConsole calls it first thing; a program that does not call
    // RenderConsole every frame calls it on the frames without.
    void AdvanceFrame();
    // The commands of a line: split at ';' outside double quotes, each
    // trimmed, empty ones left out. A line without such ';' is one command,
    // as Trim leaves it.
    static std::vector<std::string> SplitCommands(const std::string& line);
    // The alias file, one `alias NAME "COMMANDS"` a line: Init loads
    // .console_aliases beside the history file, the destructor saves it.
    // Errors are Error lines.
    bool AliasesLoad(const std::string& fileName);
    bool AliasesSave(const std::string& fileName);

    // Key bindings (Bindings.cpp). Keys are BindKey codes.
    KeyBindings bindings;
    // Declares one of the program's default bindings (bind.reset puts them
    // back; they hold until the user's file is loaded). Returns false for a
    // name that is not a key, or grave or escape.
    bool RegisterDefaultBind(const std::string& key, const std::string& commands);
    // A key went down or up while the console is closed: runs its binding
    // (a '+' word's '-' twin on release). Returns whether a binding took the key.
    bool BindKeyDown(int key);
    bool BindKeyUp(int key);
    // Ends every held action, as if all keys went up (console opened, focus lost).
    void ReleaseHeldKeys();

    // Notify lines (Notify.cpp): what RenderConsole draws while closed.
    NotifyLines notify;

    // Commands waiting for a later frame, the wait count and the flags of
    // the running commands; owned, private to the console's sources.
    CommandQueue* pQueue;

    DropConsole(const DropConsole&) = delete;
    DropConsole& operator=(const DropConsole&) = delete;
};

// The console the built-in commands act on: the first one constructed.
extern DropConsole* CurrentConsole;
