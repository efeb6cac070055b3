// The console's input for a GLFW 3 program, in one of two ways:
//
//   ConsoleGlfwInstall(console, window, true);   // the adapter's callbacks,
//                                                // chained to the program's
// or, with false, the program's own callbacks call ConsoleGlfwKey and the
// others first and skip what they took. This header includes <GLFW/glfw3.h>:
// include an OpenGL loader (or define GLFW_INCLUDE_NONE) before it, as before
// GLFW's own header.
#pragma once

#include "console/DropConsole.h"

#include <GLFW/glfw3.h>

// Connects the console to one window: paste reads glfwGetClipboardString
// (unless the program set the console's clipboard hook). With installCallbacks
// the adapter sets the window's key, character, scroll, mouse button and
// focus callbacks; each hands the event to the console and then calls the
// callback the program had set before (if any) with what the console did not
// take (focus changes always). Set the program's own callbacks before this
// call. The window must outlive the console's use of it, or be uninstalled.
// The adapter serves one console on one window: installing again on the same
// window changes nothing (the callbacks are chained once; with true after an
// earlier false they are installed then); installing on another window, or
// for another console, before ConsoleGlfwUninstall is refused with an
// "Error:" line on stderr and leaves everything as it was.
void ConsoleGlfwInstall(DropConsole& console, GLFWwindow* window, bool installCallbacks);
// Puts back the callbacks and the clipboard hook as they were before Install
// (a callback the program set since stays), and forgets the adapter's state.
// The adapter's callbacks do nothing afterwards, should the program still
// call one it kept.
void ConsoleGlfwUninstall();

// The events, with the arguments of GLFW's callbacks (less the window). Each
// returns true when the console or a binding took the event: the program
// ignores it.
//
// A key: GLFW_KEY_GRAVE_ACCENT (the key left of 1, whatever the layout)
// toggles the console, and its character is not typed. While open the console
// takes every key press, repeat and release (navigation, editing and Ctrl
// keys with their mods), but the release of a key that went down to the
// program before the console opened is the program's; while closed a bound
// key runs its binding. A Ctrl or Alt chord the console has no action for
// types what the layout makes of it (Option on macOS, AltGr on Windows).
bool ConsoleGlfwKey(DropConsole& console, int key, int scancode, int action, int mods);
// A typed character: while open, one per code point within 32..126 (others
// are left out).
bool ConsoleGlfwChar(DropConsole& console, unsigned int codepoint);
// The wheel: while open three rows of scroll-back per notch; while closed
// bound to mwheelup and mwheeldown.
bool ConsoleGlfwScroll(DropConsole& console, double xoffset, double yoffset);
// Left, right and middle buttons are mouse1, mouse2 and mouse3 for the
// bindings while closed; while open the buttons are the program's.
bool ConsoleGlfwMouseButton(DropConsole& console, int button, int action, int mods);
// Losing the focus ends every held action; always false (the program's too).
bool ConsoleGlfwFocus(DropConsole& console, int focused);
