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
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ConsoleVars;

namespace {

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
    EXPECT_EQ(FilesIn("."), (std::vector<std::string>{ "dir", "new.txt", "old.txt" }));
    EXPECT_EQ(FilesIn("dir"), std::vector<std::string>{ "inside.txt" });
}

TEST(SafeFile, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    WriteFile("old.txt", "old\n");
    // The file size limit makes the write fail halfway, for root as well.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = { 1000, old.rlim_max };
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const SaveResult big = ReplaceFileContents("old.txt", std::string(100000, 'x'));
    const SaveResult small = ReplaceFileContents("old.txt", "new\n");
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_EQ(big, SaveWriteFailed);
    EXPECT_EQ(small, SaveOk);
    EXPECT_EQ(ReadFile("old.txt"), "new\n");
    EXPECT_EQ(FilesIn("."), std::vector<std::string>{ "old.txt" });
}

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
