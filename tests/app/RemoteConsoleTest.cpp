// The viewer's remote console: made after the console's own names, served by every frame.
#include "tests/app/AppFixture.h"

#include "tests/common/TestRcon.h"

#include <algorithm>

// Checks that the remote console's six names, with the drape and renderer, end the registered
// list, and that a frame leaves it idle until a password and a free loopback port are set, after
// which frames make it listen. One send then carries authentication and a terrain.info command.
// Frames run, up to 20, until three packets arrive: the second acknowledges id 1 with an empty
// body, the third answers id 2 with the terrain's seed and 513 x 513 size.
TEST(RemoteConsole, TheViewerServesItFromItsFrames)
{
    Application& app = TheAppWithWindow();
    const std::vector<std::string>& names = ConsoleVars::GetTrie().names;
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 6, names.end()),
              (std::vector<std::string>{"rcon.port", "rcon.address", "rcon.password", "rcon.allowRemote",
                                        "terrain.drape", "renderer"}));
    app.RunFrame();
    EXPECT_FALSE(app.remote->IsListening());

    app.remote->sPassword = "pw";
    app.remote->nPort = FreeLoopbackPort();
    app.RunFrame();
    ASSERT_TRUE(app.remote->IsListening());
    RconTestClient client(app.remote->nPort);
    client.Send(Encode(1, kAuth, "pw") + Encode(2, kExecCommand, "terrain.info"));
    std::vector<RconPacket> packets;
    for (int frame = 0; frame < 20 && packets.size() < 3; ++frame) {
        app.RunFrame();
        for (const RconPacket& packet : client.Take())
            packets.push_back(packet);
    }
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(packets[1], (RconPacket{1, kAuthResponse, ""}));
    EXPECT_EQ(packets[2].id, 2);
    EXPECT_EQ(packets[2].body.rfind("Seed: ", 0), 0u) << packets[2].body;
    EXPECT_NE(packets[2].body.find("Size: 513 x 513"), std::string::npos) << packets[2].body;
}
