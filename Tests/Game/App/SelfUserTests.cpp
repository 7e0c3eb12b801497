// The own user's amounts and address kept current: the address query, the plaza's score push and
// the web refresh through the runner against the loopback web side.
#include "Tests/Game/App/ServicesSupport.h"

using namespace services_test;

namespace {

TEST(SelfUserAddress, OnlyAnAddressLongEnoughIsKept)
{
    const struct
    {
        const char* reply;
        const char* address;
    } cases[] = {
        {R"({"status":0,"message":"1.2.3.4"})", "1.2.3.4"},
        {R"({"status":0,"message":"10.20.30.40"})", "10.20.30.40"},
        {R"({"status":0,"message":"1.2.34"})", SelfUserInfo::kDefaultAddress},  // 6 characters
        {R"({"status":0,"message":""})", SelfUserInfo::kDefaultAddress},
        {R"({"status":0})", SelfUserInfo::kDefaultAddress},
        {R"({"status":0,"message":1234567})", SelfUserInfo::kDefaultAddress},
        {R"([1,2])", SelfUserInfo::kDefaultAddress},
        {"<html>not json</html>", SelfUserInfo::kDefaultAddress},
        {nullptr, SelfUserInfo::kDefaultAddress},
    };
    for (const auto& c : cases)
    {
        rt::Ref<rt::String> address = SelfUserInfo::AddressFromReply(c.reply ? S(c.reply) : nullptr);
        EXPECT_EQ(rt::StringToUtf8(address), c.address) << (c.reply ? c.reply : "(no reply)");
    }
}

class SelfUser : public Services
{
protected:
    void SetUp() override
    {
        Services::SetUp();
        // Services::SetUp sets the runner's instance to null, so the runner must be created after
        // it.
        CreateServices({WebRequestRunner::StaticClass()});
        ASSERT_TRUE(WebRequestRunner::get_Instance());
        // Four different amounts, so a field that was overwritten or stored in another's place
        // shows. ExpectUnchanged repeats these numbers and has to change with them, and the web
        // refresh test waits for Score to leave 11.
        data->SelfUser->Score = 11;
        data->SelfUser->Balance = 22;
        data->SelfUser->Level = 33;
        data->SelfUser->Experience = 44;
    }
    bool Contains(const std::vector<std::string>& lines, const std::string& part)
    {
        for (const std::string& line : lines)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    void ExpectUnchanged()
    {
        EXPECT_EQ(data->SelfUser->Score, 11);
        EXPECT_EQ(data->SelfUser->Balance, 22u);
        EXPECT_EQ(data->SelfUser->Level, 33);
        EXPECT_EQ(data->SelfUser->Experience, 44);
    }
};

TEST_F(SelfUser, TheAddressStaysEmptyUntilItsOwnReply)
{
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    // A stale answer on the runner: the new object must wait for the reply to its own query
    // instead of taking this text.
    runner->LastText = S("an earlier answer");
    // SetFailure sets the answer the web side gives for a path, which can also be a good reply
    // with status 200, as here.
    web.SetFailure(gs::web::kAddressQueryPath, gs::WebAnswer{200, R"({"status":0,"message":"10.0.0.77"})"});
    // Creating the object is enough to start the query. Its text is empty at first, not the
    // default address, and that lets the wait below tell when a reply has been handled.
    rt::Ref<SelfUserInfo> self = rt::New<SelfUserInfo>();
    EXPECT_EQ(rt::StringToUtf8(self->AddressText), "");
    EXPECT_EQ(self->PropState, 255);
    ASSERT_TRUE(Frames([&] { return rt::StringToUtf8(self->AddressText) != ""; }));
    EXPECT_EQ(rt::StringToUtf8(self->AddressText), "10.0.0.77");
    EXPECT_TRUE(NetEvents::OnWebResult.is_null_ref()) << "the listener goes with its reply";
}

// A reply can be as long as the web side makes it: the log keeps its first line, cut short.
TEST_F(SelfUser, TheAddressReplyIsLoggedAsOneShortLine)
{
    // The first line is 347 bytes long and the whole reply 347 + 13 + 20000 = 20360, so the
    // expected log line ends in "(20360 bytes)": the count is of the full reply, not of the part
    // that is kept.
    const std::string first = R"({"status":0,"message":"10.0.0.78","padding":")" + std::string(300, 'p') + "\"}";
    const std::string reply = first + "\nsecond line\n" + std::string(20000, 'x');
    web.SetFailure(gs::web::kAddressQueryPath, gs::WebAnswer{200, reply});
    bridges.engine.logs.clear();
    rt::Ref<SelfUserInfo> self = rt::New<SelfUserInfo>();
    ASSERT_TRUE(Frames([&] { return rt::StringToUtf8(self->AddressText) != ""; }));
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> g(bridges.engine.lock);
        for (const std::string& line : bridges.engine.logs)
            if (line.rfind("address reply ", 0) == 0)
                lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "address reply " + first.substr(0, WebRequestRunner::kReplyLogBytes) + " ... (" +
                            std::to_string(reply.size()) + " bytes)");
}

TEST_F(SelfUser, AScorePushStoresEveryAmountWithItsSign)
{
    rt::Ref<CMD_GP_UserScore> push = rt::New<CMD_GP_UserScore>();
    // The push carries its amounts by position: P0 to P4 land in Score, BankScore, Balance, Level
    // and Experience. P2 and P4 both hold -1 to show the difference: Balance wraps to 2^32 - 1 =
    // 4294967295, Experience stays -1.
    push->ValueP0 = -5;
    push->ValueP1 = 700;
    push->ValueP2 = -1;  // the balance is unsigned
    push->ValueP3 = 9;
    push->ValueP4 = -1;
    const int refreshes = bridges.screens.scoreRefreshes;
    data->OnUserScore(push);
    EXPECT_EQ(data->SelfUser->Score, -5);
    EXPECT_EQ(data->SelfUser->BankScore, 700);
    EXPECT_EQ(data->SelfUser->Balance, 4294967295u);
    EXPECT_EQ(data->SelfUser->Level, 9);
    EXPECT_EQ(data->SelfUser->Experience, -1);
    EXPECT_EQ(bridges.screens.scoreRefreshes, refreshes + 1);
}

TEST_F(SelfUser, AWebRefreshStoresTheAmountsOfItsFirstEntry)
{
    // The amounts come as JSON strings and have to be turned into numbers. The second entry is all
    // ones, so reading the last entry instead of the first would be caught.
    web.SetFailure(GameData::kSelfUserPath,
                   gs::WebAnswer{200, R"({"status":0,"message":"ok","data":[{"score":"-7","balance":"300","level":"4","experience":"-1"},)"
                                      R"({"score":"1","balance":"1","level":"1","experience":"1"}]})"});
    data->SelfUser->WebKey = S("webkey");
    const int refreshes = bridges.screens.scoreRefreshes;
    data->RefreshSelfUser();
    ASSERT_EQ(bridges.screens.waitingShown.size(), 1u);
    EXPECT_EQ(bridges.screens.waitingShown[0], 10.0f);
    // Score leaving 11 marks the reply as handled. The other fields are checked with no further
    // wait, so they must be stored by the end of the same frame.
    ASSERT_TRUE(Frames([&] { return data->SelfUser->Score != 11; }));
    EXPECT_EQ(data->SelfUser->Score, -7);
    EXPECT_EQ(data->SelfUser->Balance, 300u);
    EXPECT_EQ(data->SelfUser->Level, 4);
    // Unlike the push, where -1 stays -1, the web's text "-1" ends up as 2^32 - 1: it is taken as
    // an unsigned 32-bit value before it reaches the wider field.
    EXPECT_EQ(data->SelfUser->Experience, 4294967295LL);
    EXPECT_EQ(bridges.screens.hideWaiting, 1);
    EXPECT_EQ(bridges.screens.scoreRefreshes, refreshes + 1);
    const std::vector<std::string> targets = web.Targets();
    ASSERT_FALSE(targets.empty());
    EXPECT_NE(targets.back().find("userid=1000"), std::string::npos) << targets.back();
    EXPECT_NE(targets.back().find("key=webkey"), std::string::npos) << targets.back();
}

TEST_F(SelfUser, ARefreshThatCannotBeUsedChangesNothing)
{
    const struct
    {
        const char* name;
        gs::WebAnswer answer;
        const char* box;  // the service's message shown, or null
        const char* log;  // a log line that names the fault, or null
    } cases[] = {
        {"refused", {200, R"({"status":2,"message":"Try later","data":[]})"}, "Try later", nullptr},
        {"empty data", {200, R"({"status":0,"message":"ok","data":[]})"}, nullptr, "self user reply unreadable"},
        {"a member that is not a number", {200, R"({"status":0,"data":[{"score":"x","balance":"1","level":"1","experience":"1"}]})"}, nullptr, "self user reply unreadable"},
        {"a member missing", {200, R"({"status":0,"data":[{"score":"5","balance":"1","level":"1"}]})"}, nullptr, "self user reply unreadable"},
        {"not JSON", {200, "<html></html>"}, nullptr, "self user reply unreadable"},
        {"server error", {500, "{}"}, nullptr, "self user refresh failed"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        web.SetFailure(GameData::kSelfUserPath, c.answer);
        bridges.screens.boxes.clear();
        bridges.engine.logs.clear();
        const int hides = bridges.screens.hideWaiting;
        const int refreshes = bridges.screens.scoreRefreshes;
        data->RefreshSelfUser();
        // The wait closes after a failed refresh as well, and that is the sign common to these
        // cases, so the checks below run once the reply has been dealt with.
        ASSERT_TRUE(Frames([&] { return bridges.screens.hideWaiting == hides + 1; }));
        // In the case with a member missing the score 5 is readable, yet Score must still be 11:
        // no amount may be stored until all four have been read.
        ExpectUnchanged();
        EXPECT_EQ(bridges.screens.scoreRefreshes, refreshes);
        if (c.box)
        {
            ASSERT_EQ(bridges.screens.boxes.size(), 1u);
            EXPECT_EQ(bridges.screens.boxes[0], c.box);
        }
        else
            EXPECT_TRUE(bridges.screens.boxes.empty());
        if (c.log)
            EXPECT_TRUE(Contains(bridges.engine.logs, c.log));
        // A listener left over would still be there to hear the next round's reply.
        EXPECT_TRUE(NetEvents::OnWebResult.is_null_ref());
    }
}

TEST(RoomUsersAndPlayers, CountsGoToTheLog)
{
    Bridges bridges;
    rt::Ref<CMD_GR_UserStatus> status = rt::New<CMD_GR_UserStatus>();
    status->UserId = 7;
    status->ChairId = 2;
    rt::Ref<GamePlayer> player = rt::New<GamePlayer>(status);
    player->WordValue = 513;
    rt::Ref<RoomUserList> users = rt::New<RoomUserList>();
    // One Add files the player both by seat and by id, so LogCounts reports 1 for each.
    users->Add(player);
    users->LogCounts();
    rt::Ref<PlayerDirectory> players = rt::New<PlayerDirectory>();
    players->Add(player);
    EXPECT_EQ(players->get_Count(), 1);
    players->LogAll();
    // The log is compared whole, so the order of the calls above matters and an extra line fails
    // the test.
    const std::vector<std::string> expected = {"room users by seat 1", "room users by id 1", "known players 1", "player 7",
                                               "player word 513"};
    EXPECT_EQ(bridges.engine.logs, expected);
}

// The digest the room logon and the table carry: the typed password's while the session has one
// (also once it was changed), else the one the account logon sent - a launch link's logon keeps no
// password.
TEST_F(SelfUser, TheSessionDigestIsThePasswordsOrTheLogonsOwn)
{
    const std::string typed = rt::StringToUtf8(GameUtil::Md5Hex(S("secret")));
    const std::string link = "0123456789abcdef0123456789abcdef";
    const struct
    {
        const char* what;
        const char* password;
        const char* logonDigest;
        std::string digest;
    } cases[] = {
        {"typed logon", "secret", nullptr, typed},
        {"typed logon, digest kept", "secret", "ffffffffffffffffffffffffffffffff", typed},
        {"launch link", nullptr, link.c_str(), link},
        {"launch link, empty password", "", link.c_str(), link},
        {"password changed after a link's logon", "secret", link.c_str(), typed},
        {"no logon", nullptr, nullptr, rt::StringToUtf8(GameUtil::Md5Hex(S("")))},
    };
    for (const auto& c : cases)
    {
        rt::Ref<SelfUserInfo> self = rt::New<SelfUserInfo>();
        // A null password and an empty one count alike: with a logon digest at hand, both yield
        // that digest. The password is preferred when both are set, and with neither the result is
        // the digest of an empty text, not an empty digest.
        self->Password = c.password ? S(c.password) : nullptr;
        self->LogonDigest = c.logonDigest ? S(c.logonDigest) : nullptr;
        EXPECT_EQ(rt::StringToUtf8(self->SessionDigest()), c.digest) << c.what;
    }
}
}  // namespace
