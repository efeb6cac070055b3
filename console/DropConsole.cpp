// DropConsole: construction with the settings variables, first-use
// initialisation, the line buffer rules and the formatted print operations.
#include "console/DropConsole.h"

#include "console/BindFile.h"
#include "console/Builtins.h"
#include "console/CommandQueue.h"
#include "console/TextCache.h"
#include "console/GLFont.h"
#include "console/ScopedValue.h"

#include <GL/gl.h>
#include <cstdarg>
#include <cstdio>

using ConsoleVars::GLColor;
using ConsoleVars::RegisterCVar;

DropConsole* CurrentConsole = nullptr;
const size_t DropConsole::kMaxPasteBytes;
const int DropConsole::kPasteTimeoutMs;

// The registry's notes (a value clamped to its bounds) as Log lines.
static void PrintNote(const std::string& text)
{
    if (CurrentConsole)
        CurrentConsole->AddLine(text, Log, true);
}

static GLColor Color255(int r, int g, int b, int a)
{
    return GLColor{r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Members are initialised in declaration order, which is the order the
// settings are registered in: twelve settings, the two stopwatches, the six
// colours. Each number is kept within what it can mean: a blink rate and an
// animation time of 0 or more (0: no blinking, no animation), at least one
// history line and one row, margins and row spacing of 0 or more, a band of
// at least a tenth of the window.
DropConsole::DropConsole()
    : fBlinkRate(RegisterCVar<float>("console.BlinkRate", 4.0f, 0.0f, 60.0f)),
      fAnimTime(RegisterCVar<float>("console.AnimTime", 0.1f, 0.0f, 10.0f)),
      nMaxHistory(RegisterCVar<int>("console.history.MaxHistory", 100, 1, 100000)),
      nLineSpacing(RegisterCVar<int>("console.LineSpacing", 2, 0, 100)),
      nLeftMargin(RegisterCVar<int>("console.LeftMargin", 5, 0, 10000)),
      nVertMargin(RegisterCVar<int>("console.VertMargin", 8, 0, 10000)),
      nMaxLines(RegisterCVar<int>("console.MaxLines", 200, 1, 10000)),
      fOverlayPercent(RegisterCVar<float>("console.OverlayPercent", 0.75f, 0.1f, 1.0f)),
      sHistoryFileName(RegisterCVar<std::string>("console.history.HistoryFileName", ".cvar_history")),
      sScriptFileName(RegisterCVar<std::string>("script.ScriptFileName", "default.script")),
      sSettingsFileName(RegisterCVar<std::string>("console.settings.SettingsFileName", ".console_settings")),
      sInitialScriptFileName(RegisterCVar<std::string>("console.InitialScriptFileName", "initial.script")),
      bFileBusy(false),
      bIsRecording(false),
      bIsOpen(false),
      bIsAnimating(false),
      bInitRunning(false),
      nLineHeight(12),
      nScrollPixels(0),
      nHistoryIndex(0),
      pFont(nullptr),
      bInitialised(false),
      pTextCache(new ConsoleTextCache{0, 0, 0, 0, 0, 0, false, false, 0}),
      bCacheText(true),
      logColor(RegisterCVar<GLColor>("console.colors.LogColor", Color255(255, 255, 64, 255))),
      commandColor(RegisterCVar<GLColor>("console.colors.CommandColor", Color255(255, 255, 255, 255))),
      functionColor(RegisterCVar<GLColor>("console.colors.FunctionColor", Color255(64, 255, 64, 255))),
      errorColor(RegisterCVar<GLColor>("console.colors.ErrorColor", Color255(255, 128, 64, 255))),
      helpColor(RegisterCVar<GLColor>("console.colors.HelpColor", Color255(110, 130, 200, 255))),
      consoleColor(RegisterCVar<GLColor>("console.colors.ConsoleColor", Color255(25, 60, 130, 120))),
      viewport{0, 0, 0, 0},
      getModifiers(nullptr),
      pQueue(new CommandQueue())
{
    if (!CurrentConsole) {
        CurrentConsole = this;
        ConsoleVars::NoteHandler = PrintNote;
    }
}

// Saves the history and the settings, but only for a console that was
// initialised: one that never loaded the user's files (the window never
// opened) would otherwise replace them with an empty history and defaults.
DropConsole::~DropConsole()
{
    delete pFont; // its texture goes with the context, or went with ReleaseGL
    pFont = nullptr;
    SaveFiles();
    delete pQueue;
    delete pTextCache; // its GL objects go with the context, or went with ReleaseGL
}

void DropConsole::CheckInit()
{
    if (!bInitialised && !bInitRunning)
        Init();
}

void DropConsole::Init()
{
    const ScopedValue<bool> initRunning(bInitRunning, true);
    bFileBusy = false;
    bIsRecording = false;
    bIsOpen = false;
    bIsAnimating = false;
    nLineHeight = 12;
    nScrollPixels = 0;
    nHistoryIndex = 0;
    animTimer.Reset();
    blinkTimer.Reset();

    if (!pFont)
        pFont = new GLFont(); // its GL objects are made by the first drawing
    glGetIntegerv(GL_VIEWPORT, viewport);

    RegisterBuiltinCommands(); // once per process; a repeated Init skips it
    // The first Init comes after the program's own registrations (at its
    // first frame or key), so these names follow every one of them.
    RegisterNotifySettings(*this);
    RegisterBindCommands();
    RegisterCondump();
    // Without a viewport (no window yet) this Init is repeated by the next
    // console call: load the files and run the initial script only on the one
    // that succeeds, or the history would be loaded and the script run twice.
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return;
    bInitialised = true;
    SettingsLoad("");
    HistoryLoad("");
    // The history's echoes are last run's lines, not news for the scene.
    notify.Clear();
    AliasesLoad(AliasesFileName(*this));
    LoadBindings(*this);

    // Only a readable file: a directory of that name opens but reads nothing,
    // and a first start without the script must stay silent.
    if (CanReadFile(sInitialScriptFileName))
        ScriptRun(sInitialScriptFileName);
}

int DropConsole::TextColumns() const
{
    if (!pFont || pFont->nCharWidth <= 0)
        return 0;
    const int columns = (viewport[2] - nLeftMargin) / pFont->nCharWidth;
    return columns > 0 ? columns : 0;
}

void DropConsole::AddLine(const std::string& text, LineKind kind, bool display)
{
    CheckInit();
    // A key's commands leave no history entry and no echo of their line.
    if ((kind == Command || kind == Function) && RunningQuietly(*this))
        return;
    if (display && RunningTicket(*this) && pQueue->sink.line)
        pQueue->sink.line(pQueue->sink.userData, RunningTicket(*this), text);
    if (display && !bIsOpen)
        notify.Add(text, kind, Stopwatch::Now());
    // At most one line goes per call: lowering the limit stops growth without
    // shrinking, and a limit of 0 or less keeps exactly one line.
    if (!lines.empty() && (int)lines.size() >= nMaxHistory)
        lines.pop_back();
    lines.push_front(ConsoleLine{text, kind, display});
    if (bIsRecording && kind != Error)
        scriptLines.push_front(ConsoleLine{text, kind, display});
}

static void AddFormatted(DropConsole& console, LineKind kind, const char* format, va_list args)
{
    console.CheckInit();
    if (!format)
        return;
    char buffer[1024]; // longer texts are cut to 1023 characters
    vsnprintf(buffer, sizeof(buffer), format, args);
    console.AddLine(buffer, kind, true);
}

void DropConsole::Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatted(*this, Log, format, args);
    va_end(args);
}

void DropConsole::PrintHelp(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatted(*this, ::Help, format, args); // ::Help: the line kind, not the member
    va_end(args);
}

void DropConsole::PrintError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AddFormatted(*this, Error, format, args);
    va_end(args);
}
