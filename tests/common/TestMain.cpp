// Test entry: runs the selected tests inside a fresh temporary working
// directory, because the console reads and writes its files in the working
// directory. The directory is removed at process exit, after the objects the
// tests created have been destroyed (their destructors may still write files).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

static char testDir[] = "/tmp/terrainview-test-XXXXXX";

static void RemoveTestDir()
{
    const std::string remove = std::string("rm -rf '") + testDir + "'";
    if (system(remove.c_str()) != 0)
        fprintf(stderr, "could not remove %s\n", testDir);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    if (!mkdtemp(testDir) || chdir(testDir) != 0) {
        perror("test working directory");
        return 1;
    }
    atexit(RemoveTestDir);
    return RUN_ALL_TESTS();
}
