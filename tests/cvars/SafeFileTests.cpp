// Replacing a file's contents: success, refusals, failures in the middle of
// writing (the old file stays, no temporary is left), links and modes; and
// the side-effect-free writability check.
#include "cvars/SafeFile.h"
#include "tests/common/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ConsoleVars;

namespace {

// Lists the entries of a directory, leaving out "." and "..", and sorts them so that comparisons
// do not depend on readdir's order; the tests use it to show that no temporary file was left
// beside a target.
std::vector<std::string> FilesIn(const char* path)
{
    std::vector<std::string> names;
    DIR* const dir = opendir(path);
    while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The rows run in order in the same directory, so "old.txt" goes from "old\n" to "contents\n". A
// directory, a path ending in a slash, a missing parent and an empty path are all refused when
// opening. /dev/full fails when writing and /dev/null accepts everything. A null "after" skips
// reading the file back.
TEST(SafeFile, ReplaceFileContents)
{
    mkdir("dir", 0755);
    WriteFile("old.txt", "old\n");
    struct Row { const char* path; SaveResult result; const char* after; };
    const Row rows[] = {
        { "new.txt", SaveOk, "contents\n" },
        { "old.txt", SaveOk, "contents\n" },
        { "dir/inside.txt", SaveOk, "contents\n" },
        { "dir", SaveOpenFailed, nullptr },
        { "dir/", SaveOpenFailed, nullptr },
        { "nosuchdir/file.txt", SaveOpenFailed, nullptr },
        { "", SaveOpenFailed, nullptr },
        { "/dev/full", SaveWriteFailed, nullptr },
        { "/dev/null", SaveOk, nullptr },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ReplaceFileContents(row.path, "contents\n"), row.result) << row.path;
        if (row.after) {
            EXPECT_EQ(ReadFile(row.path), row.after) << row.path;
        }
    }
    // Once every row has run, only the three expected names exist, so no refused or failed save
    // left a temporary file behind in either directory.
    EXPECT_EQ(FilesIn("."), (std::vector<std::string>{ "dir", "new.txt", "old.txt" }));
    EXPECT_EQ(FilesIn("dir"), std::vector<std::string>{ "inside.txt" });
}

// The order matters here: the 100000-byte save fails under the limit, then the 4-byte save
// succeeds under the same limit. This shows that a failure still leaves the old file replaceable.
TEST(SafeFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    WriteFile("old.txt", "old\n");
    // The file size limit makes the write fail halfway, for root as well.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // The soft limit drops to 1000 bytes while the hard limit stays as it was, so the later
    // setrlimit can restore the old soft limit.
    rlimit limit = { 1000, old.rlim_max };
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const SaveResult big = ReplaceFileContents("old.txt", std::string(100000, 'x'));
    const SaveResult small = ReplaceFileContents("old.txt", "new\n");
    // The limit is restored before any check runs, so later output and tests are not capped at
    // 1000 bytes.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(big, SaveWriteFailed);
    EXPECT_EQ(small, SaveOk);
    EXPECT_EQ(ReadFile("old.txt"), "new\n");
    EXPECT_EQ(FilesIn("."), std::vector<std::string>{ "old.txt" });
}

// Contents written by a function as they are made: the lines it writes, or
// the old file kept and no temporary left when it fails or throws.
TEST(SafeFile, ReplaceFileWithAWriter)
{
    struct Writer {
        static bool Lines(FILE* file, void* count)
        {
            for (int i = 0; i < *static_cast<int*>(count); i++)
                if (fprintf(file, "line %d\n", i) < 0)
                    return false;
            return true;
        }
        // Writes "half" and then always returns false, so a partial output already exists when the
        // failure is reported.
        static bool Fails(FILE* file, void*) { return fputs("half", file) >= 0 && false; }
        static bool Throws(FILE* file, void*)
        {
            fputs("half", file);
            throw std::runtime_error("no more");
        }
    };
    struct Row { const char* what; WriteContents write; SaveResult result; const char* after; };
    const Row rows[] = {
        { "lines", Writer::Lines, SaveOk, "line 0\nline 1\nline 2\n" },
        { "a writer that fails", Writer::Fails, SaveWriteFailed, "old\n" },
        { "a writer that throws", Writer::Throws, SaveWriteFailed, "old\n" },
    };
    for (const Row& row : rows) {
        WriteFile("old.txt", "old\n");
        int count = 3;
        SaveResult result = SaveOk;
        // The exception passes out of ReplaceFileWith, so this row's result is set by hand. The
        // checks that follow still show the old contents and no temporary file.
        if (row.write == Writer::Throws) {
            EXPECT_THROW(ReplaceFileWith("old.txt", row.write, &count), std::runtime_error);
            result = SaveWriteFailed;
        } else {
            result = ReplaceFileWith("old.txt", row.write, &count);
        }
        EXPECT_EQ(result, row.result) << row.what;
        EXPECT_EQ(ReadFile("old.txt"), row.after) << row.what;
        EXPECT_EQ(FilesIn("."), std::vector<std::string>{ "old.txt" }) << row.what;
    }
    int count = 3;
    std::string reason;
    // The overload that takes a reason returns a bool and fills the reason with the system's error
    // text; /dev/full runs out of space.
    EXPECT_FALSE(ReplaceFileWith("/dev/full", Writer::Lines, &count, reason));
    EXPECT_EQ(reason, "No space left on device");
    EXPECT_TRUE(ReplaceFileWith("/dev/null", Writer::Lines, &count, reason));
}

// Saving through a symbolic link writes into its target. The link stays a link, the target keeps
// its 0600 mode, and nothing is left beside it in real/.
TEST(SafeFile, LinkStaysAndModeIsKept)
{
    mkdir("real", 0755);
    WriteFile("real/settings", "old\n");
    chmod("real/settings", 0600);
    ASSERT_EQ(symlink("real/settings", "link"), 0);

    EXPECT_EQ(ReplaceFileContents("link", "new\n"), SaveOk);
    struct stat st;
    ASSERT_EQ(lstat("link", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadFile("real/settings"), "new\n");
    ASSERT_EQ(stat("real/settings", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesIn("real"), std::vector<std::string>{ "settings" });
}

// Each row is only asked about, never written: new.txt is not created and old.txt keeps "old\n".
TEST(SafeFile, CanWriteFileChangesNothing)
{
    mkdir("dir", 0755);
    WriteFile("old.txt", "old\n");
    struct Row { const char* path; bool writable; };
    const Row rows[] = {
        { "new.txt", true },
        { "old.txt", true },
        { "dir/new.txt", true },
        { "dir", false },
        { "nosuchdir/new.txt", false },
        { "", false },
        { "/dev/null", true },
    };
    for (const Row& row : rows)
        EXPECT_EQ(CanWriteFile(row.path), row.writable) << row.path;
    EXPECT_EQ(FilesIn("."), (std::vector<std::string>{ "dir", "old.txt" }));
    EXPECT_EQ(ReadFile("old.txt"), "old\n");
}
