// Whole-file reads and writes for tests, byte for byte.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

inline std::string ReadFile(const std::string& name)
{
    // A missing file leaves nothing to copy, so the result is an empty string, not an error.
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& name, const std::string& text)
{
    // Truncates an existing file; a failed open writes nothing and goes unreported.
    std::ofstream file(name, std::ios::binary);
    file << text;
}

inline bool FileExists(const std::string& name)
{
    // An existing file that cannot be opened for reading counts as absent.
    return std::ifstream(name).is_open();
}
