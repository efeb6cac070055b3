// Variable files in XML: one element per variable inside <cvars>. Written as
// plain text, read with TinyXML. A name filter (words: accepted prefixes,
// a word containing "not", rejected prefixes, trailing true/false report
// switch) selects what is written or read.
#pragma once

#include "cvars/Trie.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace ConsoleVars {

// Writes the variables that pass the filter. False when the file cannot be
// written (it never leaves a partly written file in place of the old one).
bool SaveCVars(const std::string& fileName, const std::vector<std::string>& filter);
// Applies the variables of the file that pass the filter. False when the file
// cannot be opened or has no <cvars> element to read.
bool LoadCVars(const std::string& fileName, const std::vector<std::string>& filter);

std::ostream& WriteCVars(std::ostream& out, Trie& trie);
// False when the text has no <cvars> element to read (reported on stderr).
bool ReadCVars(std::istream& in, Trie& trie);

// As many spaces as "console.CVarIndent" holds, or "" when it is 0 or less.
std::string MakeIndent();

} // namespace ConsoleVars
