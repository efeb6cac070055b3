// Typed variables: registration rules, by-name access, and the text form of
// each value type as tables of text in, text out.
#include "cvars/CVar.h"

#include <gtest/gtest.h>

#include <set>

using namespace ConsoleVars;

namespace {

bool Noop(std::vector<std::string>*) { return true; }

struct Row {
    const char* text;     // given to SetFromText
    const char* expected; // ValueText afterwards
};

// Sets the variable from each row's text and checks its text form; each row
// starts from the variable's initial value.
template <typename T>
void CheckRows(const char* name, const T& initial, const std::vector<Row>& rows)
{
    T& value = RegisterCVar<T>(name, initial);
    CVar* const record = RecordOf(GetTrie().Find(name));
    for (const Row& row : rows) {
        value = initial;
        record->SetFromText(row.text);
        EXPECT_EQ(record->ValueText(), row.expected) << "from \"" << row.text << "\"";
    }
}

} // namespace

TEST(CVar, TakenNameThrowsAndKeepsTheFirst)
{
    int& wireframe = RegisterCVar<int>("wireframe", 1, "first");
    EXPECT_THROW(RegisterCVar<int>("wireframe", 2), CVarException);
    try {
        RegisterCVar<bool>("wireframe", true);
        FAIL() << "no exception";
    } catch (CVarException e) {
        EXPECT_EQ(e, CVarNameTaken);
    }
    EXPECT_EQ(wireframe, 1);
    EXPECT_EQ(&CVarValue<int>("wireframe"), &wireframe);
    EXPECT_EQ(CVarHelp("wireframe"), "first");
    EXPECT_EQ(GetTrie().NamesContaining("wireframe").size(), 1u);
}

// A clash writes one line naming the name and the reason, then throws as
// before; a registration that succeeds writes nothing.
TEST(CVar, NameClashIsNamedOnStderr)
{
    RegisterCVar<int>("sides", 3);
    const struct {
        const char* name;
        CVarException error; // 0: registered
        const char* line;
    } cases[] = {
        {"sides", CVarNameTaken, "RegisterCVar: \"sides\" is already registered\n"},
        {"not", CVarNameReserved, "RegisterCVar: \"not\" is a reserved name\n"},
        {"corners", CVarException(0), ""},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        CVarException thrown = CVarException(0);
        try {
            RegisterCVar<float>(c.name, 1.0f);
        } catch (CVarException e) {
            thrown = e;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.name;
        EXPECT_EQ(thrown, c.error) << c.name;
    }
}

// The README's pattern registers in static initialisers, where a clash
// reaches std::terminate before main (as a throw out of a noexcept function
// does here): the program ends saying which name.
TEST(CVarDeathTest, ClashBeforeMainSaysWhichName)
{
    const auto registerTwice = []() noexcept {
        RegisterCVar<int>("shape.sides", 3);
        RegisterCVar<int>("shape.sides", 4);
    };
    EXPECT_DEATH(registerTwice(), "RegisterCVar: \"shape.sides\" is already registered");
}

TEST(CVar, ReservedNamesAndNamesThatOnlyLookLikeThem)
{
    for (const char* name : { "true", "false", "not" }) {
        try {
            RegisterCVar<int>(name, 0);
            ADD_FAILURE() << name << " registered";
        } catch (CVarException e) {
            EXPECT_EQ(e, CVarNameReserved) << name;
        }
        EXPECT_FALSE(GetTrie().Exists(name));
    }
    for (const char* name : { "True", "FALSE", "nothing", "notes", "is.true", "falsehood", "not.x" }) {
        EXPECT_NO_THROW(RegisterCVar<int>(name, 0)) << name;
        EXPECT_TRUE(GetTrie().Exists(name)) << name;
    }
}

TEST(CVar, PrefixOfAnotherNameIsAccepted)
{
    RegisterCVar<float>("console.BlinkRate", 0.5f);
    float& console = RegisterCVar<float>("console", 2.0f);
    float& blink = RegisterCVar<float>("console.Blink", 1.0f);
    EXPECT_EQ(&CVarValue<float>("console"), &console);
    EXPECT_EQ(&CVarValue<float>("console.Blink"), &blink);
    EXPECT_EQ(CVarValue<float>("console.BlinkRate"), 0.5f);
}

TEST(CVar, UnknownNameThrowsNoSuchCVar)
{
    const char* const names[] = { "nosuch", "", "console.CVarInd", "console.CVarIndentIncrX" };
    for (const char* name : names) {
        try {
            CVarValue<int>(name);
            ADD_FAILURE() << name;
        } catch (CVarException e) {
            EXPECT_EQ(e, NoSuchCVar) << name;
        }
        EXPECT_THROW(CVarHelp(name), CVarException) << name;
    }
}

TEST(CVar, HelpTextAndCommands)
{
    RegisterCVar<int>("plain", 1);
    RegisterCVar<CommandFunction>("run", &Noop, "Runs it.");
    EXPECT_EQ(CVarHelp("plain"), "No help available");
    EXPECT_EQ(CVarHelp("run"), "Runs it.");
    EXPECT_TRUE(IsCommand(GetTrie().Find("run")));
    EXPECT_FALSE(IsCommand(GetTrie().Find("plain")));
    EXPECT_FALSE(IsCommand(GetTrie().FindSubStr("ru")));
}

TEST(CVar, TypeNamesDifferByTypeOnly)
{
    RegisterCVar<int>("t.int", 1);
    RegisterCVar<int>("t.int2", 2);
    RegisterCVar<float>("t.float", 1);
    RegisterCVar<bool>("t.bool", true);
    RegisterCVar<std::string>("t.string", "x");
    RegisterCVar<GLColor>("t.color", GLColor{ 1, 1, 1, 1 });
    RegisterCVar<CommandFunction>("t.command", &Noop);
    std::set<std::string> names;
    for (const char* name : { "t.int", "t.float", "t.bool", "t.string", "t.color", "t.command" })
        names.insert(RecordOf(GetTrie().Find(name))->TypeName());
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(RecordOf(GetTrie().Find("t.int"))->TypeName(),
              RecordOf(GetTrie().Find("t.int2"))->TypeName());
}

TEST(CVarText, Int)
{
    CheckRows<int>("i", 5, {
        { "abc", "5" },
        { "  7 word", "7" },
        { "-12", "-12" },
        { "+3", "3" },
        { "12abc", "12" },
        { "3.9", "3" },
        { "0x10", "0" },
        { "2147483647", "2147483647" },
        { "-2147483648", "-2147483648" },
        { "2147483648", "5" },   // out of range: unchanged, not the limit
        { "-2147483649", "5" },
        { "99999999999999999999", "5" },
        { "", "5" },
        { "-", "5" },
    });
}

TEST(CVarText, Float)
{
    CheckRows<float>("f", 0.75f, {
        { "4", "4" },
        { "0.1", "0.1" },
        { ".5", "0.5" },
        { "-2.5e-3", "-0.0025" },
        { "1e10", "1e+10" },
        { "123456789", "1.23457e+08" },
        { "0.000001", "1e-06" },
        { "  3.25xyz", "3.25" },
        { "abc", "0.75" },
        { "", "0.75" },
        { "1e99", "0.75" },     // overflow: unchanged, not infinity
        { "-1e99", "0.75" },
    });
}

TEST(CVarText, Bool)
{
    CheckRows<bool>("b", false, {
        { "1", "1" },
        { "+1", "1" },
        { " 1 x", "1" },
        { "01", "1" },
        { "0", "0" },
        { "true", "0" },
        { "2", "0" },
        { "-1", "0" },
        { "", "0" },
    });
    CheckRows<bool>("b2", true, {
        { "0", "0" },
        { "false", "1" },
        { "2", "1" },
        { "99999999999", "1" },
    });
}

TEST(CVarText, String)
{
    CheckRows<std::string>("s", "word", {
        { "two words", "two" },
        { "  lead", "lead" },
        { "tab\tsep", "tab" },
        { "a&b<c>", "a&b<c>" },
        { "", "word" },
        { "   ", "word" },
    });
}

TEST(CVarText, Color)
{
    CheckRows<GLColor>("c", GLColor{ 1.0f, 0.5f, 0.25f, 1.0f }, {
        { "[ 255,  127,  63,  255 ]", "[ 255,  127,  63,  255 ]" },
        { "[255,0,0,255]", "[ 255,  0,  0,  255 ]" },
        { "[ 255 , 0, 0, 255 ]", "[ 255,  0,  0,  0 ]" }, // the space stops the match
        { "[\t1,\n2,3,  4]", "[ 1,  2,  3,  4 ]" },
        { "[ 1, 2", "[ 1,  2,  0,  0 ]" },
        { "[ 1, 2, 3, 4 ] tail", "[ 1,  2,  3,  4 ]" },
        { "[ 510, -255, 0, 255 ]", "[ 510,  -255,  0,  255 ]" }, // no clamping
        { "red", "[ 0,  0,  0,  0 ]" },
        { " [ 1, 2, 3, 4 ]", "[ 0,  0,  0,  0 ]" },
        { "", "[ 0,  0,  0,  0 ]" },
    });
}

TEST(CVarText, ColorComponentsAndLimits)
{
    GLColor& c = RegisterCVar<GLColor>("c", GLColor{ 0.999f, -0.999f, 0.5f, 1.0f });
    CVar* const record = RecordOf(GetTrie().Find("c"));
    EXPECT_EQ(record->ValueText(), "[ 254,  -254,  127,  255 ]"); // truncated toward zero

    record->SetFromText("[ 510, -255, 255, 0 ]");
    EXPECT_FLOAT_EQ(c.r, 2.0f);
    EXPECT_FLOAT_EQ(c.g, -1.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    EXPECT_FLOAT_EQ(c.a, 0.0f);

    // Only the first 1023 characters are read: the 2 of 12 is cut off.
    record->SetFromText("[" + std::string(1021, ' ') + "12, 3, 4, 5 ]");
    EXPECT_EQ(record->ValueText(), "[ 1,  0,  0,  0 ]");

    for (int v = 0; v <= 255; ++v) {
        const std::string text = "[ " + std::to_string(v) + ",  0,  " + std::to_string(255 - v) + ",  " +
                                 std::to_string(v) + " ]";
        record->SetFromText(text);
        ASSERT_EQ(record->ValueText(), text);
    }
}

TEST(CVarText, CommandHasNoText)
{
    CommandFunction& run = RegisterCVar<CommandFunction>("run", &Noop);
    CVar* const record = RecordOf(GetTrie().Find("run"));
    EXPECT_EQ(record->ValueText(), "");
    record->SetFromText("0");
    record->SetFromText("[ 1, 2, 3, 4 ]");
    EXPECT_EQ(run, &Noop);
}

namespace {

std::vector<int> intsSeen;
std::vector<float> floatsSeen;
std::vector<std::string> notes;
void SeeInt(const int& value) { intsSeen.push_back(value); }
void SeeFloat(const float& value) { floatsSeen.push_back(value); }
void Note(const std::string& text) { notes.push_back(text); }

} // namespace

// The callback hears of every change made from text, with the value stored,
// and of nothing else: a value its type cannot read, the same value again,
// or a write through the reference.
TEST(CVar, ChangeCallbackOnRealChangesOnly)
{
    int& level = RegisterCVar<int>("test.level", 1, "Level", SeeInt);
    CVar* const record = RecordOf(GetTrie().Find("test.level"));
    for (const char* text : {"2", "2", "abc", "7 ", "-3"})
        record->SetFromText(text);
    level = 40;
    EXPECT_EQ(intsSeen, (std::vector<int>{2, 7, -3}));
    EXPECT_EQ(level, 40);

    std::string& name = RegisterCVar<std::string>("test.name", "a", "Name",
        +[](const std::string& value) { intsSeen.push_back((int)value.size()); });
    RecordOf(GetTrie().Find("test.name"))->SetFromText("four");
    EXPECT_EQ(name, "four");
    EXPECT_EQ(intsSeen.back(), 4);
}

// Inclusive bounds: a value outside is clamped, with a note naming the
// variable and its bounds; values inside, and unreadable text, pass quietly.
TEST(CVar, BoundsClampWithANote)
{
    NoteHandler = Note;
    int& sides = RegisterCVar<int>("test.sides", 40, 3, 12, "Corners", SeeInt);
    float& speed = RegisterCVar<float>("test.speed", 1.0f, -0.5f, 2.5f, "Speed", SeeFloat);
    EXPECT_EQ(sides, 12) << "the initial value is clamped too";
    CVar* const sidesRecord = RecordOf(GetTrie().Find("test.sides"));
    CVar* const speedRecord = RecordOf(GetTrie().Find("test.speed"));

    struct Row {
        CVar* record;
        const char* text;
        const char* value; // ValueText afterwards
        const char* note;  // "" for none
    };
    const Row rows[] = {
        {sidesRecord, "3", "3", ""},
        {sidesRecord, "12", "12", ""},
        {sidesRecord, "13", "12", "test.sides is bounded to [3, 12]: 13 clamped to 12"},
        {sidesRecord, "-2147483648", "3", "test.sides is bounded to [3, 12]: -2147483648 clamped to 3"},
        {sidesRecord, "x", "3", ""},
        {speedRecord, "2.5", "2.5", ""},
        {speedRecord, "-0.75", "-0.5", "test.speed is bounded to [-0.5, 2.5]: -0.75 clamped to -0.5"},
        {speedRecord, "1e9", "2.5", "test.speed is bounded to [-0.5, 2.5]: 1e+09 clamped to 2.5"},
    };
    for (const Row& r : rows) {
        notes.clear();
        r.record->SetFromText(r.text);
        EXPECT_EQ(r.record->ValueText(), r.value) << r.text;
        EXPECT_EQ(notes, r.note[0] ? std::vector<std::string>{r.note} : std::vector<std::string>{})
            << r.text;
    }
    EXPECT_EQ(intsSeen, (std::vector<int>{3, 12, 3})) << "called with the clamped value";
    EXPECT_EQ(floatsSeen, (std::vector<float>{2.5f, -0.5f, 2.5f}));
    EXPECT_EQ(speed, 2.5f);

    // Without a handler the note is dropped; the value is still clamped.
    NoteHandler = nullptr;
    sidesRecord->SetFromText("99");
    EXPECT_EQ(sides, 12);
}

// SetFromText tells whether the text held a value of the type: the longest
// valid beginning counts, and a colour or string reads any text.
TEST(CVar, SetFromTextSaysWhetherItRead)
{
    RegisterCVar<int>("r.int", 4);
    RegisterCVar<float>("r.float", 0.5f);
    RegisterCVar<bool>("r.bool", false);
    RegisterCVar<std::string>("r.string", "s");
    RegisterCVar<GLColor>("r.colour", GLColor{ 0, 0, 0, 0 });
    const struct {
        const char* name;
        const char* text;
        bool read;
    } rows[] = {
        { "r.int", "7 apples", true }, { "r.int", "1.5", true }, { "r.int", "abc", false },
        { "r.int", "99999999999", false }, { "r.int", "", false },
        { "r.float", "2e3", true }, { "r.float", "abc", false },
        { "r.bool", "1", true }, { "r.bool", "2", false }, { "r.bool", "banana", false },
        { "r.string", "any words", true }, { "r.colour", "red", true },
    };
    for (const auto& row : rows) {
        CVar* const record = RecordOf(GetTrie().Find(row.name));
        const std::string before = record->ValueText();
        EXPECT_EQ(record->SetFromText(row.text), row.read) << row.name << " from \"" << row.text << "\"";
        if (!row.read) {
            EXPECT_EQ(record->ValueText(), before) << row.name << " from \"" << row.text << "\"";
        }
    }
}

// The registered value (clamped into the bounds) is kept beside the variable;
// a reset puts it back like a change from text: bounds, callback on a change.
TEST(CVar, ResetToTheRegisteredValue)
{
    int& level = RegisterCVar<int>("r.level", 20, 0, 10, "Level", SeeInt);
    float& scale = RegisterCVar<float>("r.scale", 0.1234567f);
    CVar* const levelRecord = RecordOf(GetTrie().Find("r.level"));
    CVar* const scaleRecord = RecordOf(GetTrie().Find("r.scale"));
    EXPECT_TRUE(levelRecord->IsDefault());
    EXPECT_EQ(levelRecord->DefaultText(), "10");

    intsSeen.clear();
    levelRecord->SetFromText("3");
    scale = 5.0f; // through the reference: differs as well
    EXPECT_FALSE(levelRecord->IsDefault());
    EXPECT_FALSE(scaleRecord->IsDefault());
    levelRecord->ResetToDefault();
    levelRecord->ResetToDefault();
    scaleRecord->ResetToDefault();
    EXPECT_EQ(level, 10);
    EXPECT_EQ(scale, 0.1234567f); // exactly, not through its six-digit text
    EXPECT_TRUE(levelRecord->IsDefault());
    EXPECT_EQ(intsSeen, (std::vector<int>{ 3, 10 }));
}
