// Numbers typed as command arguments: the whole word, in decimal, as an int
// or a finite float. One reader, so every command takes the same words.
#pragma once

#include <string>

namespace ConsoleVars {

// The whole word as a number of the type asked for: an int takes no fraction
// and no value beyond the int range; a float is finite and within the float
// range. False (number unchanged) for anything else, the empty word included.
bool ReadNumber(const std::string& word, bool isInt, double& number);
bool ReadInt(const std::string& word, int& value);
bool ReadFloat(const std::string& word, float& value);

} // namespace ConsoleVars
