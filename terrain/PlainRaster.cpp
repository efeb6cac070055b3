// PlainRaster: .hgt, .hgt.zip, .asc and PNG read without GDAL.
//
//   ReadHgtSamples   the tile's samples from memory, placed by its name
//   Unzip            the one .hgt of a zip archive (its central directory)
//   ReadAsc          the grid's header and values
//   ReadPng          libpng, greyscale or the first channel
//   ReadPlainRaster  by the name's ending
#include "terrain/PlainRaster.h"

#include "terrain/Export.h"

#include <png.h>
#include <zlib.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// True when the name ends in `ending`, ignoring case, so "N44W072.HGT" counts as ".hgt".
bool EndsWith(const std::string& name, const char* ending)
{
    const size_t length = strlen(ending);
    return name.size() >= length && strcasecmp(name.c_str() + name.size() - length, ending) == 0;
}

// The part after the last '/', or the whole path when there is none; only '/' is treated as a
// separator.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole file into `bytes`, read in 64 KiB chunks until fread gives nothing; `reason` comes
// from errno when opening fails, and is a fixed phrase when reading fails.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        reason = strerror(errno);
        return false;
    }
    bytes.clear();
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof(chunk), f)) > 0)
        bytes.append(chunk, got);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        reason = "the file could not be read";
        return false;
    }
    return true;
}

// The tile's south-west corner from its name: N44W072 is 44 N, 72 W.
bool TileCorner(const std::string& name, double& latitude, double& longitude)
{
    char ns = 0, ew = 0;
    int lat = 0, lon = 0, used = 0;
    // %n records how many characters were used, and requiring 7 makes the latitude take exactly
    // two digits and the longitude three: "N4W072" stops at 6 and is refused.
    if (sscanf(name.c_str(), "%c%2d%c%3d%n", &ns, &lat, &ew, &lon, &used) != 4 || used != 7)
        return false;
    ns = (char)toupper((unsigned char)ns);
    ew = (char)toupper((unsigned char)ew);
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W') || lat > 90 || lon > 180)
        return false;
    // South and west make the degrees negative, so "S12E130" gives latitude -12 and longitude 130.
    latitude = ns == 'S' ? -lat : lat;
    longitude = ew == 'W' ? -lon : lon;
    return true;
}

// An SRTM tile: a square of big-endian signed 16-bit samples, north row
// first, -32768 where there is no value; its cells' centres on whole
// degrees at the edges, as GDAL's SRTMHGT driver places them.
bool ReadHgtSamples(const std::string& bytes, const std::string& name,
                    const std::function<bool(int, int)>& fits, PlainRaster& raster, std::string& reason)
{
    // The side is recovered from the byte count and then checked exactly, which refuses any length
    // that is not 2 side²: a 3601 x 3601 tile is 25,934,402 bytes.
    const long long side = (long long)std::llround(std::sqrt((double)bytes.size() / 2.0));
    if (side < 2 || side * side * 2 != (long long)bytes.size()) {
        reason = "a length of " + std::to_string(bytes.size()) + " bytes is not a square tile of 16-bit samples";
        return false;
    }
    double latitude = 0, longitude = 0;
    if (!TileCorner(name, latitude, longitude)) {
        reason = "its name does not say where the tile lies (as N44W072.hgt does)";
        return false;
    }
    // Asked before anything is allocated, so a tile too large for memory is refused without
    // resizing the vectors.
    if (!fits((int)side, (int)side)) {
        reason = "its samples need more memory than there is";
        return false;
    }
    const size_t count = (size_t)(side * side);
    raster.width = raster.height = (int)side;
    raster.value.resize(count);
    raster.valid.resize(count);
    const unsigned char* p = (const unsigned char*)bytes.data();
    for (size_t i = 0; i < count; i++) {
        // Big-endian: the high byte comes first, and the cast to short turns 0x8000 into -32768,
        // the missing-sample marker.
        const short v = (short)(p[2 * i] << 8 | p[2 * i + 1]);
        raster.value[i] = v;
        raster.valid[i] = v != -32768;
    }
    // The edge cells' centres sit on whole degrees, so `side` samples span one degree in side - 1
    // steps. For 3601 samples the cell is 1/3600 degree, and the origin is half a cell west of and
    // above the tile's corner degree.
    const double cell = 1.0 / (double)(side - 1);
    const double gt[6] = {longitude - cell / 2, cell, 0, latitude + 1 + cell / 2, 0, -cell};
    memcpy(raster.geoTransform, gt, sizeof(gt));
    raster.georeferenced = true;
    raster.geographic = true;
    return true;
}

// Zip fields are little-endian: low byte first.
unsigned Little16(const unsigned char* p) { return p[0] | p[1] << 8; }
unsigned long Little32(const unsigned char* p)
{
    return (unsigned long)p[0] | (unsigned long)p[1] << 8 | (unsigned long)p[2] << 16 | (unsigned long)p[3] << 24;
}

// The entry named *.hgt of a zip archive, through its central directory (a
// local header may leave the sizes to a descriptor after the data).
bool Unzip(const std::string& zip, std::string& entryName, std::string& out, std::string& reason)
{
    const unsigned char* z = (const unsigned char*)zip.data();
    const size_t size = zip.size();
    reason = "not a zip archive holding an .hgt tile";
    if (size < 22)
        return false;
    size_t end = size - 22;
    // The archive comment holds at most 65535 bytes, so the end record starts within the last 22 +
    // 65535 bytes; the backwards search stops there.
    const size_t lowest = size > 22 + 65535 ? size - 22 - 65535 : 0;
    while (Little32(z + end) != 0x06054b50) {
        if (end == lowest)
            return false;
        end--;
    }
    // The entry count and the central directory's offset are read from the end record; each
    // directory entry is then 46 bytes plus its name, extra and comment fields.
    const unsigned entries = Little16(z + end + 10);
    size_t at = Little32(z + end + 16);
    for (unsigned e = 0; e < entries; e++) {
        if (at + 46 > size || Little32(z + at) != 0x02014b50)
            return false;
        const unsigned method = Little16(z + at + 10);
        const unsigned long packed = Little32(z + at + 20), unpacked = Little32(z + at + 24);
        const unsigned nameLength = Little16(z + at + 28), extra = Little16(z + at + 30),
                       comment = Little16(z + at + 32);
        const unsigned long local = Little32(z + at + 42);
        // Checked before the name is copied, so a length that runs past the archive ends the
        // search instead of reading beyond it.
        if (at + 46 + nameLength > size)
            return false;
        const std::string name((const char*)z + at + 46, nameLength);
        at += 46 + nameLength + extra + comment;
        // Entries with other names are stepped over; the first *.hgt entry found is the only one
        // read.
        if (!EndsWith(name, ".hgt"))
            continue;
        if (local + 30 > size || Little32(z + local) != 0x04034b50)
            return false;
        // The data's offset uses the local header's own name and extra lengths, which may differ
        // from those in the central directory.
        const size_t data = local + 30 + Little16(z + local + 26) + Little16(z + local + 28);
        // A stated size over 64 MiB is refused before `out` is resized to it.
        if (data > size || packed > size - data || unpacked > (64ul << 20))
            return false;
        entryName = BaseName(name);
        out.resize(unpacked);
        if (method == 0) {
            if (packed != unpacked)
                return false;
            memcpy(&out[0], z + data, unpacked);
            return true;
        }
        if (method != 8) {
            reason = "its tile is compressed in a way other than deflate";
            return false;
        }
        z_stream stream = {};
        // The negative window size asks zlib for raw deflate, without the zlib header, which is
        // how zip stores its data.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
            return false;
        stream.next_in = (Bytef*)(z + data);
        stream.avail_in = (uInt)packed;
        stream.next_out = (Bytef*)&out[0];
        stream.avail_out = (uInt)unpacked;
        const int result = inflate(&stream, Z_FINISH);
        // Success needs both the end of the stream and exactly the stated number of bytes.
        const bool whole = result == Z_STREAM_END && stream.total_out == unpacked;
        inflateEnd(&stream);
        if (!whole) {
            reason = "its tile is damaged (it does not inflate to its stated size)";
            return false;
        }
        return true;
    }
    return false;
}

// An Esri ASCII grid: "key value" header lines, then nrows rows of ncols
// numbers, north row first.
bool ReadAsc(const std::string& text, const std::function<bool(int, int)>& fits, PlainRaster& raster,
             std::string& reason)
{
    const char* p = text.c_str();
    long long columns = -1, rows = -1;
    double x = NAN, y = NAN, cell = NAN, nodata = NAN;
    bool xCentre = false, yCentre = false, hasNodata = false;
    for (;;) {
        while (*p && isspace((unsigned char)*p))
            p++;
        // Header lines begin with a letter and the samples with a number or sign, so the first
        // non-letter ends the header.
        if (!isalpha((unsigned char)*p))
            break; // the values start
        char key[32] = "";
        int used = 0;
        // The width in the format keeps the key within its 32-byte buffer; %n gives where the
        // value starts.
        if (sscanf(p, "%31s%n", key, &used) != 1)
            break;
        p += used;
        char* after = nullptr;
        const double value = strtod(p, &after);
        if (after == p) {
            reason = std::string("its header's ") + key + " has no number";
            return false;
        }
        p = after;
        if (!strcasecmp(key, "ncols")) columns = (long long)value;
        else if (!strcasecmp(key, "nrows")) rows = (long long)value;
        else if (!strcasecmp(key, "xllcorner")) x = value;
        else if (!strcasecmp(key, "xllcenter")) x = value, xCentre = true;
        else if (!strcasecmp(key, "yllcorner")) y = value;
        else if (!strcasecmp(key, "yllcenter")) y = value, yCentre = true;
        else if (!strcasecmp(key, "cellsize")) cell = value;
        else if (!strcasecmp(key, "nodata_value")) nodata = value, hasNodata = true;
        else {
            reason = std::string("its header has an unknown key ") + key;
            return false;
        }
    }
    // The counts were truncated to whole numbers (ncols 10.7 gives 10); the bound of a million
    // each keeps the int casts below exact.
    if (columns < 1 || rows < 1 || columns > 1000000 || rows > 1000000 || !std::isfinite(x) ||
        !std::isfinite(y) || !(cell > 0) || !std::isfinite(cell)) {
        reason = "not an Esri ASCII grid (ncols, nrows, xllcorner, yllcorner and cellsize)";
        return false;
    }
    if (!fits((int)columns, (int)rows)) {
        reason = "its " + std::to_string(columns) + " x " + std::to_string(rows) +
                 " samples need more memory than there is";
        return false;
    }
    const size_t count = (size_t)(columns * rows);
    raster.width = (int)columns;
    raster.height = (int)rows;
    raster.value.resize(count);
    raster.valid.resize(count);
    // The no-data value is compared as a float because the samples are read as floats: -9999.9
    // read as a double would never equal any sample.
    const float nodataValue = (float)nodata;
    for (size_t i = 0; i < count; i++) {
        char* after = nullptr;
        const float v = strtof(p, &after);
        if (after == p) {
            reason = "the file ended before its samples did";
            return false;
        }
        p = after;
        raster.value[i] = v;
        raster.valid[i] = std::isfinite(v) && !(hasNodata && v == nodataValue);
    }
    // The centre forms lie half a cell inside the corner. With xllcenter 100.5 and cellsize 1, the
    // left edge is 100; with a bottom of 0, 3 rows and cellsize 10, the top is 30.
    const double left = xCentre ? x - cell / 2 : x, bottom = yCentre ? y - cell / 2 : y;
    const double gt[6] = {left, cell, 0, bottom + cell * (double)rows, 0, -cell};
    memcpy(raster.geoTransform, gt, sizeof(gt));
    raster.georeferenced = true;
    return true;
}

struct PngSource {
    const std::string* bytes;
    size_t at;
};

void ReadFromString(png_structp reader, png_bytep data, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(reader));
    // `at` never exceeds the size, so the subtraction cannot wrap. A short read raises png_error,
    // which jumps back to the setjmp in DecodePng.
    if (length > source->bytes->size() - source->at)
        png_error(reader, "the file ended early");
    memcpy(data, source->bytes->data() + source->at, length);
    source->at += length;
}

bool DecodePng(png_structp reader, png_infop info, const std::function<bool(int, int)>& fits,
               PlainRaster& raster, std::string& reason, std::vector<unsigned char>& pixels)
{
    // Every libpng error from here on lands here with a nonzero value. The pixel buffer belongs to
    // the caller, so the jump passes over no local whose destructor it would skip.
    if (setjmp(png_jmpbuf(reader))) {
        reason = "the PNG is damaged";
        return false;
    }
    png_read_info(reader, info);
    const png_uint_32 width = png_get_image_width(reader, info), height = png_get_image_height(reader, info);
    const int depth = png_get_bit_depth(reader, info);
    const int colour = png_get_color_type(reader, info);
    // The bounds are checked before the int casts and before fits, so both see exact values.
    if (width < 1 || height < 1 || width > 1000000 || height > 1000000 || !fits((int)width, (int)height)) {
        reason = "its " + std::to_string(width) + " x " + std::to_string(height) +
                 " samples need more memory than there is";
        return false;
    }
    // Grey images under 8 bits are widened to one byte a sample, which the loop below expects.
    if (depth < 8)
        png_set_expand_gray_1_2_4_to_8(reader);
    png_read_update_info(reader, info);
    const size_t rowBytes = png_get_rowbytes(reader, info);
    const int channels = png_get_channels(reader, info);
    pixels.resize(rowBytes * height);
    for (png_uint_32 row = 0; row < height; row++)
        png_read_row(reader, pixels.data() + row * rowBytes, nullptr);
    png_read_end(reader, info);

    png_textp texts = nullptr;
    int textCount = 0;
    png_get_text(reader, info, &texts, &textCount);
    // A text chunk under kHeightRangeKey whose text holds two finite numbers sets the height
    // range; if several do, the last one's values stay.
    for (int i = 0; i < textCount; i++)
        if (strcmp(texts[i].key, kHeightRangeKey) == 0 &&
            sscanf(texts[i].text, "%lf %lf", &raster.low, &raster.high) == 2 && std::isfinite(raster.low) &&
            std::isfinite(raster.high))
            raster.hasHeightRange = true;

    const size_t count = (size_t)width * height;
    raster.width = (int)width;
    raster.height = (int)height;
    raster.value.resize(count);
    raster.valid.assign(count, 1);
    // A 16-bit sample is two big-endian bytes; whatever the channel count, only each pixel's first
    // channel is taken.
    const bool wide = depth == 16;
    for (size_t row = 0; row < height; row++)
        for (size_t column = 0; column < width; column++) {
            const unsigned char* s = pixels.data() + row * rowBytes + column * channels * (wide ? 2 : 1);
            raster.value[row * width + column] = wide ? (float)(s[0] << 8 | s[1]) : (float)s[0];
        }
    // Set to 0 when the file states its height range, and otherwise to the largest value its bit
    // depth can hold.
    raster.fullRangeHigh = raster.hasHeightRange ? 0.0 : wide ? 65535.0 : 255.0;
    (void)colour; // a palette image gives its indices, as GDAL's band 1 does
    return true;
}

bool ReadPng(const std::string& bytes, const std::function<bool(int, int)>& fits, PlainRaster& raster,
             std::string& reason)
{
    if (bytes.size() < 8 || png_sig_cmp((png_const_bytep)bytes.data(), 0, 8) != 0) {
        reason = "not a PNG";
        return false;
    }
    // Without a read struct, no info struct is made, and both end up destroyed on the same path.
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = reader ? png_create_info_struct(reader) : nullptr;
    if (!info) {
        png_destroy_read_struct(&reader, nullptr, nullptr);
        reason = "out of memory";
        return false;
    }
    PngSource source = {&bytes, 0};
    png_set_read_fn(reader, &source, ReadFromString);
    std::vector<unsigned char> pixels;
    const bool ok = DecodePng(reader, info, fits, raster, reason, pixels);
    // Reached on success and on a libpng error alike, so the structs are freed either way.
    png_destroy_read_struct(&reader, &info, nullptr);
    return ok;
}

} // namespace

bool ReadPlainRaster(const std::string& path, const std::function<bool(int, int)>& fits,
                     PlainRaster& raster, std::string& reason)
{
    raster = PlainRaster();
    // ".hgt.zip" does not end in ".hgt", so the four endings never overlap; the zip case is tested
    // before the plain tile.
    const bool hgt = EndsWith(path, ".hgt"), zip = EndsWith(path, ".hgt.zip");
    const bool asc = EndsWith(path, ".asc"), png = EndsWith(path, ".png");
    if (!hgt && !zip && !asc && !png) {
        // The message lists .r16, which this function does not read itself.
        reason = "this build reads .hgt, .hgt.zip, .asc, .r16 and .png files (no GDAL here)";
        return false;
    }
    std::string bytes;
    if (!ReadWholeFile(path, bytes, reason))
        return false;
    bool ok;
    if (zip) {
        std::string tile, name;
        ok = Unzip(bytes, name, tile, reason) && ReadHgtSamples(tile, name, fits, raster, reason);
    } else if (hgt) {
        ok = ReadHgtSamples(bytes, BaseName(path), fits, raster, reason);
    } else if (asc) {
        ok = ReadAsc(bytes, fits, raster, reason);
    } else {
        ok = ReadPng(bytes, fits, raster, reason);
    }
    // A failed read leaves the raster empty rather than half filled.
    if (!ok)
        raster = PlainRaster();
    return ok;
}
