// ReadNumber, ReadInt, ReadFloat: see Numbers.h.
#include "cvars/Numbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace ConsoleVars {

bool ReadNumber(const std::string& word, bool isInt, double& number)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    // Resetting errno first means an ERANGE seen below can only come from this strtoll call.
    errno = 0;
    if (isInt) {
        const long long read = strtoll(word.c_str(), &end, 10);
        // The end pointer must reach the terminator, so "12abc" fails; "3000000000" parses as a
        // long long but lies above INT_MAX and is rejected.
        if (*end != '\0' || errno == ERANGE || read < INT_MIN || read > INT_MAX)
            return false;
        number = (double)read;
        return true;
    }
    // On overflow strtof returns infinity, so "1e39" is rejected by the finiteness test, as are
    // "inf" and "nan".
    const float read = strtof(word.c_str(), &end);
    if (*end != '\0' || !std::isfinite(read))
        return false;
    number = read;
    return true;
}

bool ReadInt(const std::string& word, int& value)
{
    double number;
    if (!ReadNumber(word, true, number))
        return false;
    // The cast is exact because ReadNumber only accepts values within the int range.
    value = (int)number;
    return true;
}

bool ReadFloat(const std::string& word, float& value)
{
    double number;
    if (!ReadNumber(word, false, number))
        return false;
    value = (float)number;
    return true;
}

} // namespace ConsoleVars
