// The X11 clipboard, read on a display connection of the console's own.
//
//   OpenClipboard    a connection and a hidden window to receive the text on
//   CloseClipboard   closes both
//   ReadClipboard    the CLIPBOARD selection's text, or PRIMARY's when that is empty
//
// The window system's other clients own the text; a paste asks its owner and
// waits a bounded time, so an owner that never answers costs a moment, not
// the viewer.
#pragma once

#include <string>

struct ClipboardConnection; // the X display and window; opaque outside Clipboard.cpp

const size_t kMaxPasteBytes = 65536; // a paste takes at most this much text
const int kPasteTimeoutMs = 250;     // and waits at most this long for it

// Connects to the named display (null: $DISPLAY). Null when there is no
// display; the caller owns the result and closes it.
ClipboardConnection* OpenClipboard(const char* displayName);
void CloseClipboard(ClipboardConnection* clipboard);

// The text of CLIPBOARD, or of PRIMARY when CLIPBOARD is empty or has no
// owner, as the owner sends it (UTF-8 where it can), cut to maxBytes. Waits at
// most timeoutMs in all; empty on a timeout, without an owner, or with a null
// connection.
std::string ReadClipboard(ClipboardConnection* clipboard, size_t maxBytes = kMaxPasteBytes,
                          int timeoutMs = kPasteTimeoutMs);
