// Colour files (the `gdaldem color-relief` text format) and ramps over heights.
#include "terrain/Palette.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// No real colour file comes near this; a larger file is not one.
const long kMaxPaletteBytes = 1 << 20;

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ':' || c == '\r'; }

// The line's words, split at separators; at most `most` are kept, and a
// line with more gives most + 1.
int SplitWords(const std::string& line, std::string* words, int most)
{
    int count = 0;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSeparator(line[i]))
            i++;
        if (i == line.size())
            break;
        const size_t start = i;
        while (i < line.size() && !IsSeparator(line[i]))
            i++;
        if (count == most)
            return most + 1;
        words[count++] = line.substr(start, i - start);
    }
    return count;
}

// The whole word as a finite number, optionally followed by `%`.
bool ParseElevation(const std::string& word, PaletteStop& stop)
{
    std::string number = word;
    stop.percent = !number.empty() && number.back() == '%';
    if (stop.percent)
        number.pop_back();
    const char* text = number.c_str();
    char* end = nullptr;
    stop.elevation = strtod(text, &end);
    return end != text && *end == '\0' && std::isfinite(stop.elevation);
}

// 0 .. 255, also written with a fraction (`255.0`, as spreadsheets and
// scripts write them), which gdaldem drops: 127.9 is 127. No sign but `+`,
// no exponent: what gdaldem would read otherwise is not the number written.
bool ParseChannel(const std::string& word, float& channel)
{
    const size_t start = !word.empty() && word[0] == '+' ? 1 : 0;
    const size_t digits = word.find_first_not_of("0123456789", start);
    const size_t whole = (digits == std::string::npos ? word.size() : digits) - start;
    size_t fraction = 0;
    if (digits != std::string::npos) {
        if (word[digits] != '.' || word.find_first_not_of("0123456789", digits + 1) != std::string::npos)
            return false;
        fraction = word.size() - digits - 1;
    }
    if (whole == 0 && fraction == 0)
        return false;
    const double v = strtod(word.c_str() + start, nullptr);
    if (!(v < 256.0))
        return false;
    channel = (float)std::floor(v) / 255.0f;
    return true;
}

// The colour names gdaldem knows (GRASS's), with the channels it gives them.
struct NamedColor {
    const char* name;
    unsigned char r, g, b;
};
const NamedColor kNamedColors[] = {
    {"white", 255, 255, 255}, {"black", 0, 0, 0},       {"red", 255, 0, 0},       {"green", 0, 255, 0},
    {"blue", 0, 0, 255},      {"yellow", 255, 255, 0},  {"magenta", 255, 0, 255}, {"cyan", 0, 255, 255},
    {"aqua", 0, 191, 191},    {"grey", 191, 191, 191},  {"gray", 191, 191, 191},  {"orange", 255, 127, 0},
    {"brown", 191, 127, 63},  {"purple", 127, 0, 255},  {"violet", 127, 0, 255},  {"indigo", 0, 127, 255},
};

bool ParseColorName(const std::string& word, PaletteStop& stop)
{
    for (const NamedColor& c : kNamedColors)
        if (strcasecmp(word.c_str(), c.name) == 0) {
            stop.r = c.r / 255.0f, stop.g = c.g / 255.0f, stop.b = c.b / 255.0f;
            return true;
        }
    return false;
}

// One non-blank, non-comment line: a stop (true, `kept` set), `nv` (true,
// not kept) or not a stop (false).
bool ParseLine(const std::string& line, PaletteStop& stop, bool& kept)
{
    std::string words[5];
    const int count = SplitWords(line, words, 5);
    float alpha;
    // ELEVATION NAME [A], or ELEVATION R G B [A].
    const bool named = (count == 2 || count == 3) && ParseColorName(words[1], stop) &&
                       (count == 2 || ParseChannel(words[2], alpha));
    const bool channels = (count == 4 || count == 5) && ParseChannel(words[1], stop.r) &&
                          ParseChannel(words[2], stop.g) && ParseChannel(words[3], stop.b) &&
                          (count < 5 || ParseChannel(words[4], alpha));
    if (!named && !channels)
        return false;
    kept = strcasecmp(words[0].c_str(), "nv") != 0;
    return !kept || ParseElevation(words[0], stop);
}

} // namespace

bool ParsePalette(const std::string& text, Palette& palette, int& line, std::string& reason)
{
    Palette read;
    line = 0;
    // A UTF-8 byte-order mark, as some editors begin a text file with.
    size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
        // Lines end in LF, CR LF or a lone CR.
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        std::string content = text.substr(at, end - at);
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        line++;
        const size_t hash = content.find('#');
        if (hash != std::string::npos)
            content.resize(hash);
        if (content.find_first_not_of(" \t\r,:") == std::string::npos)
            continue;
        PaletteStop stop{};
        bool kept = false;
        if (content.find('\0') != std::string::npos || !ParseLine(content, stop, kept)) {
            reason = "not a colour stop (ELEVATION R G B [A], R G B A from 0 to 255)";
            return false;
        }
        if (kept)
            read.stops.push_back(stop);
    }
    if (read.stops.empty()) {
        line = line > 0 ? line : 1;
        reason = "the file ends without a colour stop";
        return false;
    }
    palette = read;
    return true;
}

bool ReadPaletteFile(const std::string& path, Palette& palette, int& line, std::string& reason)
{
    line = 0;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        reason = strerror(errno);
        return false;
    }
    std::string text;
    char block[4096];
    size_t got;
    errno = 0;
    while ((got = fread(block, 1, sizeof(block), f)) > 0 && (long)text.size() <= kMaxPaletteBytes)
        text.append(block, got);
    const bool failed = ferror(f) != 0;
    const int error = errno;
    fclose(f);
    if (failed) {
        reason = error != 0 ? strerror(error) : "the file could not be read";
        return false;
    }
    if ((long)text.size() > kMaxPaletteBytes) {
        reason = "it is too large to be a colour file (over 1 MB)";
        return false;
    }
    return ParsePalette(text, palette, line, reason);
}

void ResolvePalette(const Palette& palette, double low, double high, std::vector<RampStop>& ramp)
{
    ramp.clear();
    for (const PaletteStop& s : palette.stops) {
        const double height = s.percent ? low + s.elevation * 0.01 * (high - low) : s.elevation;
        ramp.push_back(RampStop{height, s.r, s.g, s.b});
    }
    std::stable_sort(ramp.begin(), ramp.end(),
                     [](const RampStop& a, const RampStop& b) { return a.height < b.height; });
}

void RampColor(const std::vector<RampStop>& ramp, double height, float rgb[3], size_t* from)
{
    const RampStop* stop = ramp.data();
    const size_t n = ramp.size();
    size_t i = from && *from <= n ? *from : 0;
    while (i < n && stop[i].height < height)
        i++;
    if (from)
        *from = i;
    if (i == 0 || i == n) { // at or below the first, or above the last
        const RampStop& end = stop[i == 0 ? 0 : n - 1];
        rgb[0] = end.r, rgb[1] = end.g, rgb[2] = end.b;
        return;
    }
    const RampStop& a = stop[i - 1];
    const RampStop& b = stop[i];
    const float t = (float)((height - a.height) / (b.height - a.height));
    rgb[0] = a.r + (b.r - a.r) * t;
    rgb[1] = a.g + (b.g - a.g) * t;
    rgb[2] = a.b + (b.b - a.b) * t;
}
