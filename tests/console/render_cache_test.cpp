// The console's picture against the glyph-by-glyph drawing it replaces
// (render_reference.h): the same window, pixel for pixel, over varied logs
// and settings, the log rows from the cache and drawn every frame, with the
// glyph texture and without; and the cache is drawn again only when what it
// shows changes.
#include "console/GLFont.h"
#include "console/TextCache.h"
#include "tests/console/render_cases.h"
#include "tests/console/render_fixture.h"
#include "tests/console/render_reference.h"

using namespace render_test;

namespace {

// The frame drawn glyph by glyph with glBitmap, then by the console with
// the log rows drawn every frame and from the cache, over a scene that is
// not black (so ink and band both show). The cursor is held shown.
void ExpectSameAsGlyphs(DropConsole& con, const std::string& what)
{
    const Pixel scene = {90, 140, 60};
    HoldCursor(con, true);
    render_reference::DrawReferenceFrame(con, scene, render_reference::TableGlyphLists());
    const std::vector<unsigned char> reference = Picture();
    for (bool cached : {false, true}) {
        con.bCacheText = cached;
        DrawFrame(con, scene);
        EXPECT_EQ(Differing(reference, Picture()), 0) << what << (cached ? ", cached" : "");
    }
}

} // namespace

TEST(RenderCache, SamePixelsAsGlyphByGlyph)
{
    DropConsole& con = OpenConsole();
    const std::vector<PictureCase> cases = PictureCases();
    for (bool untextured : {false, true}) {
        // The font's objects made again, with or without the glyph texture.
        con.ReleaseGL();
        con.pFont->bPreferUntextured = untextured;
        for (const PictureCase& c : cases) {
            Defaults(con);
            OpenConsole();
            FillVariedLog(con);
            c.set(con);
            ExpectSameAsGlyphs(con, std::string(c.name) + (untextured ? ", untextured" : ""));
        }
        EXPECT_EQ(con.pFont->texture == 0, untextured);
    }
}

// The band slides over a log that does not change: every height shows the
// glyph drawing's picture from the one cached drawing.
TEST(RenderCache, SlidingBandReusesTheCache)
{
    DropConsole& con = OpenConsole();
    Defaults(con);
    FillVariedLog(con);
    DrawFrame(con);
    const int redraws = con.pTextCache->redraws;
    for (double part : {0.1, 0.37, 0.5, 0.81, 0.99}) {
        OpenPart(con, part);
        ExpectSameAsGlyphs(con, "open " + std::to_string(part));
    }
    EXPECT_EQ(con.pTextCache->redraws, redraws);
}

TEST(RenderCache, DrawnAgainOnlyWhenWhatItShowsChanges)
{
    DropConsole& con = OpenConsole();
    Defaults(con);
    FillVariedLog(con);
    DrawFrame(con);
    struct Case {
        const char* name;
        std::function<void(DropConsole&)> change;
        bool redraw;
    };
    const Case cases[] = {
        {"cursor blinks", [](DropConsole& c) { AgeTimer(c.blinkTimer, 0.2); }, false},
        {"typing", [](DropConsole& c) { c.KeyboardFunc('a'); }, false},
        {"cursor moves", [](DropConsole& c) { c.CursorLeft(); }, false},
        {"nothing", [](DropConsole&) {}, false},
        {"a line added", [](DropConsole& c) { c.Printf("new line"); }, true},
        {"a hidden line added", [](DropConsole& c) { c.AddLine("hidden", Command, false); }, false},
        {"scroll-back", [](DropConsole& c) { c.ScrollUpLine(); }, true},
        {"scrolled back down", [](DropConsole& c) { c.ScrollDownLine(); }, true},
        {"a colour", [](DropConsole& c) { c.errorColor.g = 0.5f; }, true},
        {"the input colour", [](DropConsole& c) { c.commandColor.g = 0.5f; }, false},
        {"left margin", [](DropConsole& c) { c.nLeftMargin = 9; }, true},
        {"line spacing", [](DropConsole& c) { c.nLineSpacing = 3; }, true},
        {"the oldest line's text, off the band", [](DropConsole& c) { c.lines.back().text = "x"; }, false},
        {"the newest shown line's text", [](DropConsole& c) { c.lines[1].text = "changed"; }, true},
    };
    for (const Case& c : cases) {
        const int before = con.pTextCache->redraws;
        c.change(con);
        DrawFrame(con);
        EXPECT_EQ(con.pTextCache->redraws - before, c.redraw ? 1 : 0) << c.name;
        DrawFrame(con);
        EXPECT_EQ(con.pTextCache->redraws - before, c.redraw ? 1 : 0) << c.name << ", second frame";
    }
}
