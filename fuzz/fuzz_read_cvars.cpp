// ReadCVars on arbitrary bytes: the first byte picks the report switch and a
// name filter, the rest is the file.
#include "FuzzVars.h"
#include "cvars/CVarFile.h"

#include <cstdio>
#include <sstream>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The load reports go to stdout and stderr; keep the fuzzer's output readable.
    if (!freopen("/dev/null", "w", stdout))
        return 1;
    RegisterFuzzVars();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    using namespace ConsoleVars;
    if (size == 0)
        return 0;
    Trie& trie = GetTrie();
    std::vector<std::string> filter;
    if (data[0] & 1)
        filter.push_back("true");
    if (data[0] & 2)
        filter.insert(filter.begin(), { "console", "not", "console.colors" });
    trie.SetVerbose(false);
    trie.SetNameFilter(filter);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    ReadCVars(in, trie);
    return 0;
}
