// Replacing a file's contents without a window in which it is half written.
//   ReplaceFileContents  temp file beside the target, full write, fsync,
//                        rename over the target; devices are written in place
//   ReplaceFileWith      the same, the contents written by a function
//   CanWriteFile         whether a save to a path could be opened
#include "cvars/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ConsoleVars {

static std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The file a save really replaces: a symbolic link is followed so that the
// link stays and the file it points to gets the new contents.
static std::string ResolveTarget(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return path; // dangling link: it is replaced by the new file
    return resolved;
}

static bool WriteString(FILE* file, void* contents)
{
    const std::string& text = *static_cast<const std::string*>(contents);
    return fwrite(text.data(), 1, text.size(), file) == text.size();
}

// The writer's contents, flushed. A writer that throws leaves the file to
// the caller's cleanup: closed, and the temporary file removed.
static bool WriteAll(FILE* file, WriteContents write, void* userData)
{
    return write(file, userData) && fflush(file) == 0;
}

// Character devices, pipes and the like cannot be renamed over: write them
// directly (this is how a save to /dev/stdout or /dev/null behaves).
static SaveResult WriteInPlace(const std::string& path, WriteContents write, void* userData)
{
    FILE* const file = fopen(path.c_str(), "wb");
    if (!file)
        return SaveOpenFailed;
    bool written = false;
    try {
        written = WriteAll(file, write, userData);
    } catch (...) {
        fclose(file);
        throw;
    }
    const bool closed = fclose(file) == 0;
    return written && closed ? SaveOk : SaveWriteFailed;
}

// Mode for a new file as fopen would create it, or the mode of the file
// being replaced.
static mode_t ModeFor(const struct stat* existing)
{
    if (existing)
        return existing->st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

SaveResult ReplaceFileContents(const std::string& path, const std::string& contents)
{
    return ReplaceFileWith(path, WriteString, const_cast<std::string*>(&contents));
}

SaveResult ReplaceFileWith(const std::string& path, WriteContents write, void* userData)
{
    if (path.empty())
        return SaveOpenFailed;
    const std::string target = ResolveTarget(path);

    struct stat st;
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
        return SaveOpenFailed;
    if (exists && !S_ISREG(st.st_mode))
        return WriteInPlace(target, write, userData);
    // A file the user made read-only is not replaced behind their back.
    if (exists && access(target.c_str(), W_OK) != 0)
        return SaveOpenFailed;

    std::string temp = target + ".tmp-XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return SaveOpenFailed;
    temp = name.data();

    FILE* const file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(temp.c_str());
        return SaveOpenFailed;
    }
    bool ok = fchmod(fd, ModeFor(exists ? &st : nullptr)) == 0;
    try {
        ok = ok && WriteAll(file, write, userData);
    } catch (...) {
        fclose(file);
        unlink(temp.c_str());
        throw;
    }
    ok = ok && fsync(fd) == 0;
    ok = (fclose(file) == 0) && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return SaveWriteFailed;
    }
    return SaveOk;
}

// The reason comes from errno where the failing call set it; a directory is
// found before anything is tried and sets none.
bool ReplaceFileContents(const std::string& path, const std::string& contents, std::string& reason)
{
    return ReplaceFileWith(path, WriteString, const_cast<std::string*>(&contents), reason);
}

bool ReplaceFileWith(const std::string& path, WriteContents write, void* userData, std::string& reason)
{
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        reason = strerror(EISDIR);
        return false;
    }
    errno = 0;
    if (ReplaceFileWith(path, write, userData) == SaveOk)
        return true;
    reason = errno != 0 ? strerror(errno) : "the file could not be written";
    return false;
}

bool CanWriteFile(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string target = ResolveTarget(path);

    struct stat st;
    if (stat(target.c_str(), &st) != 0)
        return errno == ENOENT && access(DirectoryOf(target).c_str(), W_OK | X_OK) == 0;
    if (S_ISDIR(st.st_mode))
        return false;
    if (!S_ISREG(st.st_mode))
        return access(target.c_str(), W_OK) == 0;
    return access(target.c_str(), W_OK) == 0 &&
           access(DirectoryOf(target).c_str(), W_OK | X_OK) == 0;
}

} // namespace ConsoleVars
