// Replacing a file without ever leaving it half written: the new contents go
// to a temporary file beside the target, which is renamed over the target only
// after everything was written and flushed.
#pragma once

#include <string>

namespace ConsoleVars {

enum SaveResult { SaveOk = 0, SaveOpenFailed = 1, SaveWriteFailed = 2 };

SaveResult ReplaceFileContents(const std::string& path, const std::string& contents);
// The same, giving on failure the system's reason ("No such file or
// directory", "Is a directory", ...) for a message that names the file.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& reason);

// Whether path could be written (an existing writable file, or a new file in a
// writable directory), without creating or changing anything.
bool CanWriteFile(const std::string& path);

} // namespace ConsoleVars
