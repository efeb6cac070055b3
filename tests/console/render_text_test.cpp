// The console's text: the input row with its cursor, log rows in the colours
// of their kinds, hidden lines, the row limit, wrapping and scroll-back. Rows
// are read back from the pixels glyph by glyph.
#include "tests/console/render_fixture.h"

using namespace render_test;

namespace {

std::string Repeat(char c, int count)
{
    return std::string(count, c);
}

// 'a'..'z' repeated: every position of a long line is recognisable.
std::string Alphabet(int count)
{
    std::string text;
    for (int i = 0; i < count; i++)
        text += (char)('a' + i % 26);
    return text;
}

// The distinct colours of the ink in `width` pixel columns from x of the
// row whose glyph origin is at height y.
std::vector<Pixel> InkColours(int x0, int y, int width)
{
    std::vector<Pixel> colours;
    for (int x = x0; x < x0 + width; x++)
        for (int dy = -3; dy < 11; dy++) {
            const Pixel p = ReadPixel(x, y + dy);
            if (p.r + p.g + p.b <= 250)
                continue;
            bool known = false;
            for (const Pixel& c : colours)
                known = known || (c.r == p.r && c.g == p.g && c.b == p.b);
            if (!known)
                colours.push_back(p);
        }
    return colours;
}

} // namespace

TEST(RenderText, EachLineKindInItsColour)
{
    DropConsole& con = OpenConsole();
    struct Case {
        const char* text;
        LineKind kind;
        Pixel colour;
    };
    const Case cases[] = {
        // oldest first: the last row of the table is the newest line
        {"help text", Help, {110, 130, 200}},
        {"error text", Error, {255, 128, 64}},
        {"function echo", Function, {64, 255, 64}},
        {"shown command", Command, {255, 255, 64}},
        {"log text", Log, {255, 255, 64}},
    };
    for (const Case& c : cases)
        con.AddLine(c.text, c.kind, true);
    con.lineLeft = "typed";
    DrawFrame(con);

    const int count = sizeof(cases) / sizeof(cases[0]);
    for (int i = 0; i < count; i++) {
        const Case& c = cases[i];
        const int row = count - 1 - i;
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LogRow(row), c.text);
        const std::vector<Pixel> ink = InkColours(kLogX, kFirstLogY + kRowStep * row, 8 * 16);
        ASSERT_EQ(ink.size(), 1u);
        EXPECT_EQ(ink[0].r, c.colour.r);
        EXPECT_EQ(ink[0].g, c.colour.g);
        EXPECT_EQ(ink[0].b, c.colour.b);
    }
    EXPECT_EQ(LogRow(count), "");
    // The input row in the command colour, white by default.
    const std::vector<Pixel> input = InkColours(kInputX, kInputY, 8 * 8);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].r + input[0].g + input[0].b, 3 * 255);
}

TEST(RenderText, TextIsDrawnAsTyped)
{
    DropConsole& con = OpenConsole();
    con.AddLine("A%sB", Log, true);
    con.Printf("%s", "100% %d %n");
    con.lineLeft = "echo %s%%";
    HoldCursor(con, false);
    DrawFrame(con);
    EXPECT_EQ(LogRow(0), "100% %d %n");
    EXPECT_EQ(LogRow(1), "A%sB");
    EXPECT_EQ(InputRow(), "> echo %s%%");
}

TEST(RenderText, HiddenLinesTakeNoRow)
{
    DropConsole& con = OpenConsole();
    for (int i = 0; i < 10; i++) {
        con.AddLine("hidden " + std::to_string(i), Command, false);
        con.AddLine("line " + std::to_string(i), Log, true);
    }
    DrawFrame(con);
    for (int j = 0; j < 10; j++)
        EXPECT_EQ(LogRow(j), "line " + std::to_string(9 - j)) << "row " << j;
    EXPECT_EQ(LogRow(10), "");
}

TEST(RenderText, WrappedLinesFitTheWindow)
{
    DropConsole& con = OpenConsole();
    const std::string line = Alphabet(300);
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> rows; // lowest row first
    };
    const Case cases[] = {
        {"300 characters on 127 columns", line,
         {line.substr(254), line.substr(127, 127), line.substr(0, 127)}},
        {"exactly one row", Repeat('x', 126), {Repeat('x', 126)}},
        {"a full row keeps an empty row below it", Repeat('x', 127), {"", Repeat('x', 127)}},
        {"a chunk starting with blanks starts at its first letter",
         Repeat('x', 127) + "   " + Repeat('y', 10) + Repeat('z', 127),
         {Repeat('z', 13), Repeat('y', 10) + Repeat('z', 117), Repeat('x', 127)}},
        {"an all-blank chunk keeps its row", Repeat('x', 127) + Repeat(' ', 20),
         {"", Repeat('x', 127)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        con.lines.clear();
        con.AddLine("above", Log, true);
        con.AddLine(c.text, Log, true);
        DrawFrame(con);
        const int n = (int)c.rows.size();
        for (int j = 0; j < n; j++)
            EXPECT_EQ(LogRow(j), c.rows[j]) << "row " << j;
        EXPECT_EQ(LogRow(n), "above");
        // Nothing runs off the window: the 128th cell (its first three pixel
        // columns are still inside) stays empty on the highest row.
        EXPECT_TRUE(InkColours(kWidth - 3, kFirstLogY + kRowStep * (n - 1), 3).empty());
    }
}

TEST(RenderText, MaxLinesLimitsTheRows)
{
    DropConsole& con = OpenConsole();
    con.AddLine("older", Log, true);
    con.AddLine(Alphabet(200), Log, true);
    struct Case {
        int maxLines;
        std::vector<std::string> rows; // lowest first
    };
    const Case cases[] = {
        {200, {Alphabet(200).substr(127), Alphabet(127), "older"}},
        {1, {Alphabet(200).substr(127), Alphabet(127), ""}}, // the newest line whole
        {0, {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxLines);
        con.nMaxLines = c.maxLines;
        DrawFrame(con);
        for (int j = 0; j < (int)c.rows.size(); j++)
            EXPECT_EQ(LogRow(j), c.rows[j]) << "row " << j;
    }
}

TEST(RenderText, CursorBlinks)
{
    DropConsole& con = OpenConsole();
    struct Case {
        float rate;
        double seconds; // since the blink timer's reset
        const char* input;
    };
    const Case cases[] = {
        {4.0f, 0.05, "> _"},
        {4.0f, 0.2, ">"},  // second half of the 0.25 s period
        {4.0f, 0.3, "> _"}, // a period passed: timer restarts, visible
        {1.0f, 0.2, "> _"}, // the rate is read live
        {1.0f, 0.7, ">"},
        {0.0f, 0.2, "> _"}, // rate 0 never blinks
        {0.0f, 0.7, "> _"},
        {0.0f, 1000.0, "> _"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " per second at " << c.seconds);
        con.fBlinkRate = c.rate;
        AgeTimer(con.blinkTimer, c.seconds);
        DrawFrame(con);
        EXPECT_EQ(InputRow(), c.input);
    }
}

TEST(RenderText, CursorSitsUnderTheCharacterRightOfIt)
{
    DropConsole& con = OpenConsole();
    con.lineLeft = "a";
    con.lineRight = "bc";
    HoldCursor(con, true);
    DrawFrame(con);
    const Cell b = GlyphCell('b'), underscore = GlyphCell('_');
    Cell both;
    for (size_t i = 0; i < both.size(); i++)
        both[i] = b[i] || underscore[i];
    EXPECT_EQ(ReadRow(kInputX, kInputY, 3), "> a");
    EXPECT_TRUE(ReadCell(kInputX + 8 * 3, kInputY) == both);
    EXPECT_EQ(ReadRow(kInputX + 8 * 4, kInputY, 2), "c");

    HoldCursor(con, false); // only the text
    DrawFrame(con);
    EXPECT_EQ(InputRow(), "> abc");
}

TEST(RenderText, ScrollBackMovesTheRowsDown)
{
    DropConsole& con = OpenConsole();
    for (int i = 0; i < 60; i++)
        con.AddLine("line " + std::to_string(i), Log, true);
    con.nScrollPixels = 2 * kRowStep;
    DrawFrame(con);
    // Everything moves down two rows: the input row and the newest line leave
    // the band at its lower edge, and older lines come in at the top.
    EXPECT_EQ(LogRow(0), "line 57");
    EXPECT_EQ(LogRow(-1), "line 58");
    EXPECT_EQ(ReadRow(kInputX, kInputY - 2 * kRowStep, 10), "");
    // The highest whole row, 745 + 10 below the text's clip edge at 761.
    const int topRow = 38;
    EXPECT_EQ(LogRow(topRow), "line 19");
}
