// Replacing a file without ever leaving it half written: the new contents go
// to a temporary file beside the target, which is renamed over the target only
// after everything was written and flushed.
#pragma once

#include <cstdio>
#include <string>

namespace ConsoleVars {

enum SaveResult { SaveOk = 0, SaveOpenFailed = 1, SaveWriteFailed = 2 };

SaveResult ReplaceFileContents(const std::string& path, const std::string& contents);
// The same, giving on failure the system's reason ("No such file or
// directory", "Is a directory", ...) for a message that names the file.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& reason);

// The same with contents made as they are written, for a file too large to
// hold in memory: `write` writes them into the open file and returns false
// when a write failed (the target then stays as it was, and no temporary
// file is left). The reason, as above, comes from errno.
typedef bool (*WriteContents)(FILE* file, void* userData);
SaveResult ReplaceFileWith(const std::string& path, WriteContents write, void* userData);
bool ReplaceFileWith(const std::string& path, WriteContents write, void* userData, std::string& reason);

// Whether path could be written (an existing writable file, or a new file in a
// writable directory), without creating or changing anything.
bool CanWriteFile(const std::string& path);

} // namespace ConsoleVars
