// The own picture's upload against the loopback game server (its pieces, their pace, the face id
// moving on once the server took them) and the two transfer bars on the test's clock, with the
// avatar cache's calls reaching the download bar through the screen bridge.
#include "Tests/Game/Screens/Lobby/LobbyWorld.h"

namespace lobby_test
{
namespace
{
class AvatarTransfer : public LobbyWorld
{
protected:
    // The upload pieces the server received: (payload length, size field, last flag, first flag).
    struct Piece
    {
        size_t length;
        uint16_t size;
        uint8_t last, first;
        int64_t at;
        bool operator==(const Piece& o) const
        {
            return length == o.length && size == o.size && last == o.last && first == o.first;
        }
    };
    std::vector<Piece> Pieces()
    {
        std::vector<Piece> out;
        for (const gs::ReceivedFrame& f : server->Frames())
            if (f.main == 104 && f.sub == 140 && f.payload.size() >= 8)
                out.push_back({f.payload.size(), uint16_t(f.payload[4] | f.payload[5] << 8), f.payload[6],
                               f.payload[7], f.arrivalMs});
        return out;
    }
    static rt::Ref<ByteArray> Picture(int32_t size)
    {
        rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(size);
        for (int32_t i = 0; i < size; ++i)
            (*bytes)[i] = uint8_t(i * 13 + 1);
        return bytes;
    }
    // A bar with its widget, container and label; `Start` is not needed.
    template <class Bar>
    rt::Ref<Bar> MakeBar(const char* name)
    {
        GO go = MakeChild(name, m_Root);
        rt::Ref<Bar> bar = AddScript<Bar>(go);
        bar->container = MakeChild("Container", go);
        bar->container->SetActive(false);
        bar->barWidget = MakeChild(ContentNames::kBarFill, bar->container);
        AddScript<UIAtlasSprite>(bar->barWidget);
        bar->percentLabel = LabelChild(ContentNames::kBarPercent, bar->container);
        return bar;
    }
    static void Steps(const rt::Ref<AvatarTransferBar>& bar, int steps)
    {
        for (int i = 0; i < steps; ++i)
            bar->Step();
    }
    std::string Percent(const rt::Ref<AvatarTransferBar>& bar)
    {
        return U(bar->percentLabel->GetComponent<UILabel>()->GetText());
    }
};

// Pieces of 2048 bytes; the last one sent as 8 + its size bytes unless it is whole.
TEST_F(AvatarTransfer, APictureGoesOutInPiecesOf2048Bytes)
{
    struct Case
    {
        int32_t bytes;
        std::vector<Piece> pieces;
    };
    const Case cases[] = {
        {0, {{8, 0, 1, 1}}},
        {2048, {{2056, 2048, 1, 1}}},
        {2049, {{2056, 2048, 0, 1}, {9, 1, 1, 0}}},
        {4096, {{2056, 2048, 0, 1}, {2056, 2048, 0, 0}, {8, 0, 1, 0}}},
    };
    ASSERT_TRUE(LogOn());
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    size_t seen = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        home->UploadAvatarBytes(Picture(c.bytes));
        ASSERT_TRUE(Until([&] { return Pieces().size() >= seen + c.pieces.size() && !home->sending; }));
        const std::vector<Piece> all = Pieces();
        EXPECT_EQ(std::vector<Piece>(all.begin() + seen, all.end()), c.pieces);
        seen = all.size();
    }
    EXPECT_EQ(server->Violations(), std::vector<std::string>{}) << "the server took every piece as it came";
}

// At most one piece a frame and at least 0.3 s of frame time between two, also when the frames
// are uneven; the upload bar runs while they go and finishes after the last.
TEST_F(AvatarTransfer, PiecesKeepTheirPace)
{
    rt::Ref<AvatarUploadBar> bar = MakeBar<AvatarUploadBar>("UploadBar");
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    NetSendQueue::Clear();
    home->UploadAvatarBytes(Picture(5 * 2048));
    std::vector<double> sentAt;
    double now = 0;
    for (double frame : {0.29, 0.29, 0.29, 0.05, 0.31, 0.5, 0.2, 0.2, 0.4, 0.29, 0.02})
    {
        const int before = int(sentAt.size());
        home->SendDuePiece(float(frame));
        now += frame;
        for (rt::Ref<ByteArray> f = NetSendQueue::Dequeue(); f; f = NetSendQueue::Dequeue())
            sentAt.push_back(now);
        EXPECT_LE(int(sentAt.size()) - before, 1) << "one piece a frame at most";
        if (home->sending)
            EXPECT_EQ(bar->state, sentAt.empty() ? int32_t(AvatarTransferBar::kIdle) : int32_t(AvatarTransferBar::kRunning));
    }
    ASSERT_EQ(sentAt.size(), 6u);
    for (size_t i = 1; i < sentAt.size(); ++i)
        EXPECT_GE(sentAt[i] - sentAt[i - 1], 0.3 - 1e-6) << "piece " << i;
    EXPECT_FALSE(home->sending);
    EXPECT_EQ(bar->state, AvatarTransferBar::kFinishing);
}

// The server's word that it took the picture moves the face id to the next custom version, tells
// the server and keeps the version as the preference.
TEST_F(AvatarTransfer, ATakenPictureMovesTheFaceIdOn)
{
    struct Case
    {
        int32_t from, to;
    };
    data->SelfUser->Password = S("any");
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    for (const Case& c : {Case{6, 10}, Case{9, 10}, Case{19, 20}, Case{20, 10}, Case{0, 10}})
    {
        SCOPED_TRACE(c.from);
        data->SelfUser->FaceId = c.from;
        NetSendQueue::Clear();
        rt::Ref<CMD_GP_UploadFaceResult> result = rt::New<CMD_GP_UploadFaceResult>();
        result->Deserialize(NetMessageRouter::PadBytes(toolkit_test::Bytes(std::string(132, '\0') + "\x01"), 133));
        NetEvents::RaiseUploadFace(result);
        EXPECT_EQ(data->SelfUser->FaceId, c.to);
        EXPECT_EQ(toolkit_test::Prefs()[ContentNames::kPrefFaceVersion], std::to_string(c.to));
        rt::Ref<ByteArray> sent = NetSendQueue::Dequeue();
        ASSERT_TRUE(sent);
        const uint8_t* b = sent->Items();
        EXPECT_EQ((b[4] | b[5] << 8), 104);
        EXPECT_EQ((b[6] | b[7] << 8), 145);
        EXPECT_EQ(int32_t(b[8 + 134] | b[8 + 135] << 8), c.to) << "the new face id in the personal data";
    }
    // A refused upload changes nothing.
    data->SelfUser->FaceId = 11;
    NetSendQueue::Clear();
    rt::Ref<CMD_GP_UploadFaceResult> refused = rt::New<CMD_GP_UploadFaceResult>();
    refused->Deserialize(NetMessageRouter::PadBytes(toolkit_test::Bytes("no"), 133));
    NetEvents::RaiseUploadFace(refused);
    EXPECT_EQ(data->SelfUser->FaceId, 11);
    EXPECT_FALSE(NetSendQueue::Dequeue());
}

// The whole road through the server: its 104/142 after the last piece moves the face id on.
TEST_F(AvatarTransfer, TheServersAnswerToTheLastPieceMovesTheFaceIdOn)
{
    ASSERT_TRUE(LogOn());
    data->SelfUser->FaceId = 3;
    rt::Ref<LobbyHomePanel> home = MakeHome();
    Frame();
    home->UploadAvatarBytes(Picture(3000));
    ASSERT_TRUE(ServerGot(104, 145));
    EXPECT_EQ(data->SelfUser->FaceId, 10);
}

// The bars' steps: the download bar climbs 5 a step to 150 and stays; finishing from 150 hides it
// on the next step, from 0 after eight; the upload bar stops at 280.
TEST_F(AvatarTransfer, TheBarsStepTowardsTheirEnds)
{
    rt::Ref<AvatarDownloadBar> down = MakeBar<AvatarDownloadBar>("DownloadBar");
    rt::Ref<AvatarUploadBar> up = MakeBar<AvatarUploadBar>("UploadBar");
    EXPECT_EQ(down->state, AvatarTransferBar::kIdle);
    Steps(down, 5);
    EXPECT_EQ(down->length, 0) << "idle: nothing moves";

    down->SetState(AvatarTransferBar::kRunning);
    EXPECT_TRUE(down->container->get_activeSelf());
    Steps(down, 29);
    EXPECT_EQ(down->length, 145);
    Steps(down, 1);
    EXPECT_EQ(down->length, 150);
    EXPECT_EQ(Percent(down), "93%");
    Steps(down, 10);
    EXPECT_EQ(down->length, 150);

    down->SetState(AvatarTransferBar::kFinishing);
    Steps(down, 1);
    EXPECT_EQ(down->length, 0);
    EXPECT_FALSE(down->container->get_activeSelf());
    EXPECT_EQ(down->state, AvatarTransferBar::kIdle);
    EXPECT_EQ(Percent(down), "0%");

    down->SetState(AvatarTransferBar::kFinishing);
    Steps(down, 7);
    EXPECT_EQ(down->length, 140);
    EXPECT_TRUE(down->container->get_activeSelf());
    Steps(down, 1);
    EXPECT_EQ(down->length, 0);
    EXPECT_FALSE(down->container->get_activeSelf());

    up->SetState(AvatarTransferBar::kRunning);
    Steps(up, 55);
    EXPECT_EQ(up->length, 275);
    Steps(up, 1);
    EXPECT_EQ(up->length, 280);
    Steps(up, 3);
    EXPECT_EQ(up->length, 280);
}

// Steps are due every 0.1 s of frame time; a slow frame does one step and carries the rest.
TEST_F(AvatarTransfer, ASlowFrameDoesOneStepAndCarriesTheRest)
{
    // The frame time scripts see is held at a third of a second unless the time manager allows more.
    m_Time->SetMaximumDeltaTime(1.0f);
    rt::Ref<AvatarDownloadBar> down = MakeBar<AvatarDownloadBar>("DownloadBar");
    down->SetState(AvatarTransferBar::kRunning);
    Frame();
    const int32_t first = down->length;
    down->accumulator = 0.0f;
    Frame(0.35);
    EXPECT_EQ(down->length, first + 5) << down->accumulator;
    EXPECT_NEAR(down->accumulator, 0.05, 1e-4);
    Frame(0.04);
    EXPECT_EQ(down->length, first + 5);
    Frame(0.02);
    EXPECT_EQ(down->length, first + 10);
}

// The avatar cache's calls go to the download bar through the screen bridge; with no bar they
// change nothing (and nothing fails).
TEST_F(AvatarTransfer, TheCachesCallsReachTheDownloadBarWhenThereIsOne)
{
    Screens().SetTransferBar(0);
    rt::Ref<AvatarDownloadBar> down = MakeBar<AvatarDownloadBar>("DownloadBar");
    Screens().SetTransferBar(0);
    EXPECT_EQ(down->state, AvatarTransferBar::kRunning);
    EXPECT_TRUE(down->container->get_activeSelf());
    Screens().SetTransferBar(1);
    EXPECT_EQ(down->state, AvatarTransferBar::kFinishing);
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(down->get_gameObject().get()));
    Screens().SetTransferBar(0);
    EXPECT_FALSE(AvatarDownloadBar::get_Instance());
}
} // namespace
} // namespace lobby_test
