// The saved logon across a kill, in two lives of the client on one home against one world: the
// first finds an earlier version's account file in its documents, logs on with it by itself and is
// killed in the lobby (no pause, no quit: nothing is saved on the way out); the second, started
// anew on the same home, logs on by itself with the same account and digest and reaches the lobby,
// the earlier file gone and nothing of it left behind.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/LoopbackGameServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

// The loopback world's account (it takes any password) as the earlier version saved it, and the
// password's digest worked out apart from the client (md5sum).
struct EarlierLogon
{
    const char* account = "player";
    const char* password = "kept9";
    const char* digest = "bf2dd9bf1c4f160409f3c029bf81ad0f";
};
constexpr EarlierLogon kEarlier;

void Life(int index, ClientRun& run)
{
    // No finger and no key: the saved logon goes by itself.
    run.Then("the lobby scene", [](ClientRun&) { return Engine().LoadedLevelName() == C::kLobbyScene; }, 40.0);
    if (index == 0)
        run.Then("killed in the lobby", [](ClientRun&) {
            raise(SIGKILL);
            return true;
        });
}
::testing::Environment* const s_LifeInChild = AddLivesInChildren(Life, 120.0);

std::string PayloadText(const gs::Bytes& payload, size_t at, size_t size)
{
    std::string text;
    for (size_t i = at; i < at + size && i < payload.size() && payload[i] != 0; ++i)
        text += char(payload[i]);
    return text;
}

struct Seen
{
    std::string error;
    LifeResult lives[2];
    std::vector<std::pair<std::string, std::string>> logons[2]; // account and digest of each
    bool earlierFileAfterFirst = true;
    std::string documents;
};
Seen s_Seen;

class SavedLogonAcrossAKill : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        ClientLives lives;
        lives.screen = kLandscapeScreenAtOnePixel;
        if (!lives.Start({}, &s_Seen.error))
            return;
        // The lives' home is this process's too (the world set it up): the earlier version's file,
        // written as it wrote it, where the documents are.
        s_Seen.documents = SystemFolder(SystemFolderKind::Documents);
        std::filesystem::create_directories(s_Seen.documents);
        {
            std::ofstream out(s_Seen.documents + "/account.dat", std::ios::binary);
            auto put = [&](int32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
            put(1);
            for (const char* text : {kEarlier.account, kEarlier.password})
            {
                put(int32_t(strlen(text)));
                out << text;
            }
        }
        for (int life = 0; life < 2; ++life)
        {
            const size_t before = lives.Server()->Frames().size();
            s_Seen.lives[life] = lives.Run(life);
            const std::vector<gs::ReceivedFrame> frames = lives.Server()->Frames();
            for (size_t i = before; i < frames.size(); ++i)
                if (frames[i].main == 101 && frames[i].sub == 101)
                    s_Seen.logons[life].emplace_back(PayloadText(frames[i].payload, 4, 32),
                                                     PayloadText(frames[i].payload, 36, 33));
            if (life == 0)
                s_Seen.earlierFileAfterFirst = std::filesystem::exists(s_Seen.documents + "/account.dat");
        }
    }
    void SetUp() override { ASSERT_EQ(s_Seen.error, ""); }
};

TEST_F(SavedLogonAcrossAKill, TheLifeAfterTheKillLogsOnByItself)
{
    const auto expected = std::vector<std::pair<std::string, std::string>>{{kEarlier.account, kEarlier.digest}};
    EXPECT_EQ(s_Seen.logons[0], expected) << "the first life logs on with the earlier file's account";
    EXPECT_NE(s_Seen.lives[0].exitCode, 0) << "the first life was killed";
    EXPECT_FALSE(s_Seen.earlierFileAfterFirst) << "the earlier file goes once the logon is on disk";
    ExpectLifeWentWell(s_Seen.lives[1]);
    EXPECT_EQ(s_Seen.logons[1], expected) << "the saved logon after the kill";
    EXPECT_FALSE(std::filesystem::exists(s_Seen.documents + "/account.dat.damaged"));
}
} // namespace
} // namespace playthrough
