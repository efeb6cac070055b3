// Paste from the X11 clipboard: a reader for the console's clipboard hook
// (DropConsole::getClipboardText), on a display connection of its own. The
// SDL and GLUT adapters install it on X11 when the program set no hook of its
// own; a program calls ConsoleUseX11Clipboard to install it itself.
//
//   ConsoleUseX11Clipboard   the console's paste reads the X11 clipboard
//   OpenX11Clipboard         a connection and a hidden window to receive text on
//   CloseX11Clipboard        closes both
//   ReadX11Clipboard         the CLIPBOARD selection's text, or PRIMARY's when that is empty
//
// The window system's other clients own the text; a paste asks its owner and
// waits a bounded time, so an owner that never answers costs a moment, not
// the program.
#pragma once

#include "console/DropConsole.h"

#include <string>

// Sets the console's clipboard hook to this reader. The display (null:
// $DISPLAY) is connected on the first paste and stays open for the process;
// without a display a paste pastes nothing.
void ConsoleUseX11Clipboard(DropConsole& console, const char* displayName = nullptr);

struct ClipboardConnection; // the X display and window; opaque outside X11Clipboard.cpp

// Connects to the named display (null: $DISPLAY). Null when there is no
// display; the caller owns the result and closes it.
ClipboardConnection* OpenX11Clipboard(const char* displayName);
void CloseX11Clipboard(ClipboardConnection* clipboard);

// The text of CLIPBOARD, or of PRIMARY when CLIPBOARD is empty or has no
// owner, as the owner sends it (UTF-8 where it can), cut to maxBytes. Waits at
// most timeoutMs in all; empty on a timeout, without an owner, or with a null
// connection.
std::string ReadX11Clipboard(ClipboardConnection* clipboard,
                             size_t maxBytes = DropConsole::kMaxPasteBytes,
                             int timeoutMs = DropConsole::kPasteTimeoutMs);
