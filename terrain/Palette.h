// Colour ramps over heights, and the colour files they come from: the text
// format of `gdaldem color-relief`, so the files GIS users already have work.
//
//   ParsePalette     a colour file's text into stops, or the first bad line
//   ReadPaletteFile  the same from a file, with its reading errors
//   ResolvePalette   the stops as heights of one terrain, in ascending order
//   RampColor        the colour of a height on a resolved ramp
//
// A file holds one stop a line: `ELEVATION R G B [A]` or `ELEVATION NAME
// [A]`, separated by spaces, tabs, commas or colons. ELEVATION is a value in
// the data's own units or a percentage of the terrain's height range
// (`50%`); R G B A are 0 .. 255, a fraction dropped (A is read and not
// used); NAME is one of gdaldem's: white, black, red, green, blue, yellow,
// magenta, cyan, aqua, grey/gray, orange, brown, purple/violet, indigo.
// `nv` (no data) lines, `#` comments and blank lines are skipped; a UTF-8
// byte-order mark is too, and lines may end in LF, CR LF or CR.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PaletteStop {
    double elevation;  // data units, or a percentage when percent
    bool percent;
    float r, g, b;     // 0 .. 1
};

struct Palette {
    std::vector<PaletteStop> stops; // in file order; empty: none read
};

// Stops of a ramp resolved against one terrain: heights ascending.
struct RampStop {
    double height;
    float r, g, b;
};

// The text as a palette. On a bad line: false, `line` its number (1-based)
// and `reason` a phrase for the user; with no stop at all, `line` is the last
// line's number and the reason says so. `palette` changes only on success.
bool ParsePalette(const std::string& text, Palette& palette, int& line, std::string& reason);

// The file `path` read and parsed. False with `line` 0 when the file cannot
// be read (reason from the system) or is too large to be a palette.
bool ReadPaletteFile(const std::string& path, Palette& palette, int& line, std::string& reason);

// The stops with percentages taken over low .. high, sorted by height (equal
// heights keep their file order).
void ResolvePalette(const Palette& palette, double low, double high, std::vector<RampStop>& ramp);

// Linear between the stops around `height`, the end colours beyond them.
// The ramp holds at least one stop. With `from`, the search starts at stop
// *from and leaves there the stop it found: heights asked in ascending order
// then cost one pass over the stops in all.
void RampColor(const std::vector<RampStop>& ramp, double height, float rgb[3], size_t* from = nullptr);
