// The camera in the data's own terms: "camera.where" (and hud.position's
// line, the same text) and "camera.fit" (also the placement after an import).
#include "app/Application.h"

#include "terrain/TerrainColors.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The terrain's height under terrain point (x, z) in units, bilinear between
// the four samples around it; false outside the data (past its edges, or
// where a corner of the cell lies outside an irregular survey).
bool GroundHeight(const Terrain& t, float x, float z, float& height)
{
    const float column = x / t.spacing, row = z / t.spacing;
    if (!(column >= 0.0f && row >= 0.0f && column <= t.dataColumns - 1 && row <= t.dataRows - 1))
        return false;
    const int c = std::min((int)column, t.size - 2), r = std::min((int)row, t.size - 2);
    if (!t.CellInData(c, r))
        return false;
    const float fx = column - c, fz = row - r;
    const float top = t.At(r, c).height * (1 - fx) + t.At(r, c + 1).height * fx;
    const float bottom = t.At(r + 1, c).height * (1 - fx) + t.At(r + 1, c + 1).height * fx;
    height = top * (1 - fz) + bottom * fz;
    return true;
}

bool Application::GroundUnderCamera(float& height) const
{
    return GroundHeight(terrain, camera.x + kTerrainDrawOffset, camera.z + kTerrainDrawOffset, height);
}

// "44.27050 N 71.30340 W, 1918.0 m above datum, 10.0 m above ground" for
// degrees; "x 12.00 z -3.50, ..." with metres for other georeferenced data,
// with units for the rest.
void Application::FormatWhere(char* out, size_t size) const
{
    const TerrainDatum& d = terrain.datum;
    const float x = camera.x + kTerrainDrawOffset, z = camera.z + kTerrainDrawOffset;
    int used;
    if (d.geographic) {
        const double latitude = d.latitude0 + z * d.latitudePerUnit;
        const double longitude = d.longitude0 + x * d.longitudePerUnit;
        used = snprintf(out, size, "%.5f %c %.5f %c", std::fabs(latitude), latitude < 0 ? 'S' : 'N',
                        std::fabs(longitude), longitude < 0 ? 'W' : 'E');
    } else {
        used = snprintf(out, size, "x %.2f z %.2f", camera.x, camera.z);
    }
    if (used < 0 || (size_t)used >= size)
        return;
    out += used, size -= used;
    const char* unit = d.georeferenced ? " m" : "";
    const double aboveDatum = camera.y * d.dataPerUnit + d.dataOffset;
    float ground;
    if (GroundHeight(terrain, x, z, ground))
        snprintf(out, size, ", %.1f%s above datum, %.1f%s above ground", aboveDatum, unit,
                 (camera.y - ground) * d.dataPerUnit, unit);
    else
        snprintf(out, size, ", %.1f%s above datum, no ground below", aboveDatum, unit);
}

bool CameraWhereCommand(std::vector<std::string>*)
{
    Application* app = CurrentApplication;
    if (!ConsoleReady() || !app)
        return false;
    char text[160];
    app->FormatWhere(text, sizeof(text));
    CurrentConsole->Printf("%s", text);
    return true;
}

// The view is 60 degrees high and wider than that: a sphere around the data
// fits when the camera is its radius / sin(30 degrees) from its centre.
void Application::FitCamera()
{
    const Terrain& t = terrain;
    const DataHeights heights = DataHeightRange(t);
    const float low = heights.low, high = heights.high;
    const float width = (t.dataColumns - 1) * t.spacing, depth = (t.dataRows - 1) * t.spacing;
    const float radius = 0.5f * std::sqrt(width * width + depth * depth + (high - low) * (high - low));
    const float distance = 2.0f * std::max(radius, 1.0f);
    camera.yaw = 270.0f; // towards -z: north, where row 0 lies
    camera.pitch = -30.0f;
    camera.x = 0.5f * width - kTerrainDrawOffset;
    camera.y = 0.5f * (low + high) + 0.5f * distance;          // sin 30
    camera.z = 0.5f * depth - kTerrainDrawOffset + 0.8660254f * distance; // cos 30
}

bool CameraFitCommand(std::vector<std::string>*)
{
    Application* app = CurrentApplication;
    if (!app)
        return false;
    app->FitCamera();
    return true;
}
