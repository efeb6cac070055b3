// The test window of tests/common/TestWindow.h made with SDL2, which (unlike
// SDL 1.2) can ask for a context's profile: compatibility, core or ES.
#pragma once

#include "tests/common/TestWindow.h"

enum class ContextKind { Compatibility, Core33, ES30 };

// Replaces the test window's context (opening the window first if need be)
// by a new, current one of `kind`, its viewport the whole window. The old
// context is deleted: a console that drew in it must have released its
// objects. False, with the reason on stderr, when the context cannot be made.
bool UseContext(ContextKind kind);
