// The remote console's settings: off by default, registered after every
// other name, listening only with a password and on loopback unless allowed,
// moved and stopped by its port; the password a secret in every file and log.
#include "tests/console/rcon_fixture.h"

#include "cvars/CVarFile.h"

// Constructing a RemoteConsole adds its rcon settings to the shared registry, so the check reads
// the last five names of the trie: the four rcon names, with condump as the name registered just
// before them.
TEST(RemoteConsoleSettings, OffByDefaultAndRegisteredLast)
{
    DropConsole& console = TestConsole();
    RemoteConsole remote(console);
    const std::vector<std::string>& names = ConsoleVars::GetTrie().names;
    ASSERT_GE(names.size(), 5u);
    // The ASSERT_GE above stops the test on failure, so `names.end() - 5` only runs when at least
    // five names exist.
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
              (std::vector<std::string>{"condump", "rcon.port", "rcon.address", "rcon.password", "rcon.allowRemote"}));
    console.lines.clear();
    // One chained line queries all four settings; Shown gives each line with its kind, the port's
    // 0 means off, and the password's value appears only as eight asterisks.
    Type(console, "rcon.port; rcon.address; rcon.password; rcon.allowRemote");
    EXPECT_EQ(Shown(console), (std::vector<std::string>{
        "Command: rcon.port; rcon.address; rcon.password; rcon.allowRemote", "Log: rcon.port = 0",
        "Log: rcon.address = 127.0.0.1", "Log: rcon.password = ********", "Log: rcon.allowRemote = 0"}));
    console.lines.clear();
    // With port 0, several polls must neither open a listener nor print anything, so the off state
    // stays silent on every poll, not just the first.
    for (int i = 0; i < 3; ++i)
        remote.Poll();
    EXPECT_FALSE(remote.IsListening());
    EXPECT_TRUE(console.lines.empty());
}

// Each row's settings, applied by the next Poll: the lines it prints and
// whether it listens. Nothing here listens beyond 127.0.0.1 (192.0.2.1 is a
// documentation address no machine has).
TEST(RemoteConsoleSettings, ListensOnlyWhenItSafelyCan)
{
    DropConsole& console = TestConsole();
    RemoteConsole remote(console);
    // One port serves every row, so a change from one row to the next is only a change of
    // password, address or the allow flag.
    const int port = FreeLoopbackPort();
    const std::string portText = std::to_string(port);
    // Each row gives the three settings, whether the next Poll listens, and every line it prints.
    // An empty password is reported before the address is looked at. An IPv6 address is refused
    // even with allowRemote set. An outside address with allowRemote set gives a warning, then the
    // bind's own failure.
    const struct {
        const char* password;
        const char* address;
        bool allowRemote;
        bool listens;
        std::vector<std::string> lines;
    } cases[] = {
        {"", "127.0.0.1", false, false,
         {"Error: rcon: not listening on port " + portText + ": rcon.password is empty (set a password first)."}},
        {"pw", "127.0.0.1", false, true, {"rcon: listening on 127.0.0.1:" + portText}},
        {"pw", "localhost", false, true, {"rcon: listening on localhost:" + portText}},
        {"pw", "no.such", false, false, {"Error: rcon: rcon.address \"no.such\" is not an IPv4 address; not listening."}},
        {"pw", "::1", false, false,
         {"Error: rcon: rcon.address \"::1\" is an IPv6 address, and the remote console listens on IPv4 only "
          "(127.0.0.1: this machine); not listening."}},
        {"pw", "[::1]", true, false,
         {"Error: rcon: rcon.address \"[::1]\" is an IPv6 address, and the remote console listens on IPv4 only "
          "(127.0.0.1: this machine); not listening."}},
        {"pw", "192.0.2.1", false, false,
         {"Error: rcon: not listening on 192.0.2.1: it is reachable from other machines; set rcon.allowRemote 1 to allow that."}},
        {"pw", "192.0.2.1", true, false,
         {"Warning: rcon: 192.0.2.1 is reachable from other machines, and the RCON protocol sends the password and every command in clear text.",
          "Error: rcon: could not listen on 192.0.2.1:" + portText + ": Cannot assign requested address."}},
        {"pw", "127.0.0.1", false, true, {"rcon: listening on 127.0.0.1:" + portText}},
        {"", "127.0.0.1", false, false,
         {"Error: rcon: not listening on port " + portText + ": rcon.password is empty (set a password first)."}},
    };
    // nPort is set once, before the rows; each row changes only the other settings, and Poll
    // applies the difference from what it last applied.
    remote.nPort = port;
    for (const auto& c : cases) {
        remote.sPassword = c.password;
        remote.sAddress = c.address;
        remote.bAllowRemote = c.allowRemote;
        console.lines.clear();
        remote.Poll();
        // The second Poll sees the settings the first one applied, so it must add nothing; the
        // expected lines are therefore exactly the first Poll's output.
        remote.Poll(); // unchanged settings: nothing more
        EXPECT_EQ(remote.IsListening(), c.listens) << c.address << " " << c.password;
        std::vector<std::string> shown;
        // console.lines holds the newest line first, so walking it backwards lists the row's lines
        // oldest first, in the order the expectations are written.
        for (auto line = console.lines.rbegin(); line != console.lines.rend(); ++line)
            shown.push_back(line->text);
        EXPECT_EQ(shown, c.lines) << c.address << " " << c.password;
    }
}

// A new port moves the listener (its clients go); port 0 stops it; a command
// that does so from a client is answered first.
TEST(RemoteConsoleSettings, ThePortMovesAndStopsTheListener)
{
    RconRig rig;
    const int first = rig.remote.ListeningPort();
    RconTestClient client(first);
    rig.LogIn(client);
    const int second = FreeLoopbackPort();
    // The client moves the listener over its own connection: the answer still arrives before that
    // connection is closed, which is why Await comes before AwaitClose.
    client.Send(Encode(2, kExecCommand, "rcon.port = " + std::to_string(second)));
    EXPECT_EQ(rig.Await(client, 1), (std::vector<RconPacket>{{2, kResponseValue, "rcon.port = " + std::to_string(second) + "\n"}}));
    EXPECT_TRUE(rig.AwaitClose(client));
    EXPECT_EQ(rig.remote.ListeningPort(), second);
    RconTestClient moved(second);
    rig.LogIn(moved);
    // Typed locally, port 0 takes effect at the next Frame's Poll; clearing the lines after Type
    // leaves only the stop message, and the client on the moved port is closed as well.
    Type(rig.console, "rcon.port = 0");
    rig.console.lines.clear();
    rig.Frame();
    EXPECT_FALSE(rig.remote.IsListening());
    EXPECT_EQ(rig.LogLines(), (std::vector<std::string>{"rcon: stopped listening"}));
    EXPECT_TRUE(rig.AwaitClose(moved));
}

// The password typed or sent is ******** in the history, the echo, the log,
// condump and every variable file; the program still reads it.
TEST(RemoteConsoleSettings, ThePasswordIsNeverShownOrSaved)
{
    RconRig rig;
    DropConsole& console = rig.console;
    // Two forms of assignment: spaced and chained with another command, and unspaced with a quoted
    // value; the quotes keep the semicolon inside the value, as sPassword shows.
    Type(console, "rcon.password = s3cret; echo set");
    Type(console, "rcon.password=\"quoted;secret\"");
    EXPECT_EQ(rig.remote.sPassword, "quoted;secret");
    // The frame lets the remote console pick up the new password before the client logs in with
    // it; Await's packets are ignored, only the login matters here.
    rig.Frame();
    RconTestClient client(rig.remote.ListeningPort());
    client.Send(Encode(1, kAuth, "quoted;secret"));
    rig.Await(client, 2);
    // A remote assignment changes sPassword just like a typed one, yet its answer and its log line
    // show the mask.
    client.Send(Encode(2, kExecCommand, "rcon.password = remote1"));
    EXPECT_EQ(rig.Await(client, 1), (std::vector<RconPacket>{{2, kResponseValue, "rcon.password = ********\n"}}));
    EXPECT_EQ(rig.remote.sPassword, "remote1");

    // Every writer is called here so the loop below can search all of their files: condump, the
    // history, the settings and SaveCVars of every variable.
    EXPECT_TRUE(Type(console, "condump dump.txt"));
    console.HistorySave("");
    console.SettingsSave("");
    ConsoleVars::SaveCVars("everything.xml", {});
    const std::string history = ReadFile(".cvar_history");
    // The history keeps each typed line's shape, spacing included, with only the value replaced;
    // in the second line the quotes and the semicolon inside them go with the value.
    EXPECT_NE(history.find("rcon.password = ********; echo set\n"), std::string::npos) << history;
    EXPECT_NE(history.find("rcon.password= ********\n"), std::string::npos) << history;
    const std::string settings = ReadFile(".console_settings");
    // The other rcon settings are saved, so the missing password in this file is not just an empty
    // or absent section.
    EXPECT_NE(settings.find("<rcon.port>  " + std::to_string(rig.remote.nPort)), std::string::npos) << settings;
    EXPECT_NE(settings.find("<rcon.address>  127.0.0.1"), std::string::npos) << settings;
    EXPECT_NE(settings.find("<rcon.allowRemote>  0"), std::string::npos) << settings;
    for (const char* file : {".cvar_history", ".console_settings", "everything.xml", "dump.txt"}) {
        const std::string text = ReadFile(file);
        EXPECT_FALSE(text.empty()) << file;
        // "rcon.password>" would open the password's element in the XML files; no file may hold
        // it, nor any value used in this test, including the rig's starting password.
        EXPECT_EQ(text.find("rcon.password>"), std::string::npos) << file;
        for (const char* secret : {"s3cret", "quoted", "remote1", "hunter2"})
            EXPECT_EQ(text.find(secret), std::string::npos) << file << ": " << secret;
    }
    // The console's lines in memory are searched too, since the log is where typed and remote
    // commands are echoed.
    for (const ConsoleLine& line : console.lines)
        for (const char* secret : {"s3cret", "quoted", "remote1", "hunter2"})
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
    EXPECT_TRUE(rig.Logged("rcon " + rig.Address(client) + ": rcon.password = ********"));
}

// Every other way a value can be given to the password: refused or masked,
// the password kept unless the row sets it, and no value in a file, the
// history, the log, condump, a recorded script, the aliases or the bindings.
// The literal ******** (the history's line, tab completion's) is no password.
TEST(RemoteConsoleSettings, NoOtherWayKeepsOrShowsThePassword)
{
    RconRig rig;
    DropConsole& console = rig.console;
    // Recording starts before the rows so every typed line goes into the script saved at the end.
    Type(console, "script.record.start");
    const std::string bindRefused =
        "bind: F5 not bound: it sets the secret rcon.password, and bindings are saved in plain text "
        "(type the assignment instead)";
    // Each row gives a typed line, every line shown for it with its kind, and the password
    // afterwards. The rows share state and run in order: the alias "ask" defined in one row is run
    // by the next, whose reset leaves the password empty until the last row sets it.
    const struct {
        const char* line;
        std::vector<std::string> shown;
        const char* password; // afterwards
    } cases[] = {
        {"rcon.password = ********",
         {"Command: rcon.password = ********",
          "Error: Error: rcon.password: ******** is how a secret is shown, not a value; rcon.password keeps its value."},
         "hunter2"},
        {"rcon.password=\"********\"; echo after",
         {"Command: rcon.password= ********; echo after",
          "Error: Error: rcon.password: ******** is how a secret is shown, not a value; rcon.password keeps its value.",
          "Log: after", "Function: echo after"},
         "hunter2"},
        {"rcon.password leak1",
         {"Command: rcon.password ********", "Error: -console: rcon.password: function not found"}, "hunter2"},
        {"toggle rcon.password leak2 leak3",
         {"Command: toggle rcon.password ********",
          "Error: toggle: rcon.password is a secret: set it with rcon.password = VALUE (usage: toggle NAME [V1 V2 ...])",
          "Function: toggle rcon.password ********"},
         "hunter2"},
        {"alias pw \"rcon.password = leak4\"",
         {"Command: alias pw \"rcon.password = ********\"",
          "Error: alias: pw not defined: it sets the secret rcon.password, and aliases are saved in plain text "
          "(type the assignment instead)",
          "Function: alias pw \"rcon.password = ********\""},
         "hunter2"},
        {"alias pw rcon.password leak5",
         {"Command: alias pw rcon.password ********",
          "Error: alias: pw not defined: it sets the secret rcon.password, and aliases are saved in plain text "
          "(type the assignment instead)",
          "Function: alias pw rcon.password ********"},
         "hunter2"},
        {"bind F5 \"echo hi; rcon.password=leak6\"",
         {"Command: bind F5 \"echo hi; rcon.password= ********\"", "Error: " + bindRefused,
          "Function: bind F5 \"echo hi; rcon.password= ********\""},
         "hunter2"},
        {"alias ask \"rcon.password; reset rcon.password\"", // no value in it: kept
         {"Command: alias ask \"rcon.password; reset rcon.password\"",
          "Function: alias ask \"rcon.password; reset rcon.password\""},
         "hunter2"},
        {"ask", {"Command: ask", "Log: rcon.password = ********", "Log: rcon.password = ********",
                 "Function: reset rcon.password", "Function: ask"}, ""},
        {"rcon.password = leak7", {"Command: rcon.password = ********", "Log: rcon.password = ********"}, "leak7"},
    };
    for (const auto& c : cases) {
        console.lines.clear();
        Type(console, c.line);
        EXPECT_EQ(Shown(console), c.shown) << c.line;
        EXPECT_EQ(rig.remote.sPassword, c.password) << c.line;
    }

    // Tab completion shows the value as ********; entered, it changes nothing.
    console.bIsOpen = true;
    // Tab (key 9) completes a full variable name into an assignment of its shown value; entering
    // that completed line must leave the password as it was.
    console.lineLeft = "rcon.password";
    console.lineRight.clear();
    console.KeyboardFunc(9);
    EXPECT_EQ(console.lineLeft, "rcon.password = ********");
    console.ExecuteCommandLine(true);
    EXPECT_EQ(rig.remote.sPassword, "leak7");

    // Sent by a client, the mask is refused the same way.
    rig.Frame();
    // The frame above lets the remote console pick up the current password, leak7, before this
    // client logs in with it.
    RconTestClient client(rig.remote.ListeningPort());
    client.Send(Encode(1, kAuth, "leak7"));
    rig.Await(client, 2);
    client.Send(Encode(2, kExecCommand, "rcon.password = ********"));
    EXPECT_EQ(rig.Await(client, 1), (std::vector<RconPacket>{{2, kResponseValue,
        "Error: rcon.password: ******** is how a secret is shown, not a value; rcon.password keeps its value.\n"}}));
    EXPECT_EQ(rig.remote.sPassword, "leak7");

    // One chain lists the aliases and bindings so their output reaches the log and condump, then
    // ends the recording and saves the script.
    Type(console, "alias; bindlist; script.record.stop; script.save rec.script; condump dump.txt");
    console.HistorySave("");
    console.AliasesSave(AliasesFileName(console));
    for (const char* file : {".cvar_history", "rec.script", "dump.txt", ".console_aliases"}) {
        const std::string text = ReadFile(file);
        // Each file must still name rcon.password, so the absence of "leak" shows the values were
        // masked rather than their lines dropped.
        EXPECT_NE(text.find("rcon.password"), std::string::npos) << file;
        EXPECT_EQ(text.find("leak"), std::string::npos) << file << ":\n" << text;
    }
    // The bindings file is only required to hold none of the values.
    EXPECT_EQ(ReadFile(".console_binds").find("leak"), std::string::npos);
    for (const ConsoleLine& line : console.lines)
        EXPECT_EQ(line.text.find("leak"), std::string::npos) << line.text;
}

// An alias file written before aliases refused secrets is listed masked.
TEST(RemoteConsoleSettings, AnOldAliasOfThePasswordIsListedMasked)
{
    RconRig rig;
    DropConsole& console = rig.console;
    // The file is written directly, so its alias holds a plain value and loading it skips the
    // refusal the alias command applies; listing must still mask that value.
    WriteFile("old_aliases", "alias pw \"rcon.password = leak8\"\n");
    console.AliasesLoad("old_aliases");
    console.lines.clear();
    // Both kinds of listing are checked: one alias by name and the whole list.
    Type(console, "alias pw; alias");
    EXPECT_EQ(Shown(console), (std::vector<std::string>{"Command: alias pw; alias",
        "Log: pw = \"rcon.password = ********\"", "Function: alias pw",
        "Log: pw = \"rcon.password = ********\"", "Function: alias"}));
}
