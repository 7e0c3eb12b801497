// The avatar cache against the loopback server's plaza: pictures read from the device, downloads
// over a connection of their own (one at a time, closed after each picture), and the downloads it
// ends without writing anything.
#include "Tests/Game/App/ServicesSupport.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Classes/Olvex/System/PlayerPrefs.h"
#include "Game/App/AvatarCache.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tools/GameServer/ByteImage.h"

using namespace services_test;

namespace {

enum class Serve
{
    Whole,        // the picture in 1024-byte chunks
    HugeTotal,    // one chunk declaring 600 KiB
    PastTotal,    // a chunk longer than the total it declares
    Silent,       // no answer at all
};

gs::Bytes Picture(size_t size, uint8_t seed)
{
    gs::Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 31 + seed);
    return bytes;
}

gs::Bytes Chunk(uint32_t total, uint32_t length, const gs::Bytes& data)
{
    gs::ByteWriter w(1036);
    w.U32(0, total);
    w.U32(4, length);
    w.Raw(12, data.data(), std::min<size_t>(data.size(), 1024));
    return w.Take();
}

class Avatars : public Services
{
protected:
    FileTestFolder folder;
    UserDefaults store{folder / "Defaults"};
    rt::Handle<AvatarCache> cache;
    std::map<uint32_t, gs::Bytes> pictures;
    std::map<uint32_t, Serve> serving;
    static inline std::vector<std::pair<uint32_t, std::string>> ready;

    void SetUp() override
    {
        Services::SetUp();
        RegisterPlayerPrefsInternalCalls();
        SetPlayerPrefsStore(&store);
        AvatarCache::instance = nullptr;
        AvatarCache::pendingUserIds = nullptr;
        CreateServices({AvatarCache::StaticClass()});
        cache = AvatarCache::get_Instance();
        ASSERT_TRUE(cache.get());
        cache->dataPath = S(folder.Path().c_str());
        ready.clear();
        NetEvents::AddAvatarReady(rt::MakeDelegate<void(uint32_t, rt::Ref<rt::String>)>(
            [](uint32_t user, rt::Ref<rt::String> path) { ready.push_back({user, rt::StringToUtf8(path.get())}); }));
        server.SetResponder(gs::Role::Plaza, 104, 141, [this](gs::Reply& r, const gs::ReceivedFrame& f) {
            const uint32_t user = gs::ByteReader(f.payload).U32(0);
            switch (serving.count(user) ? serving[user] : Serve::Whole)
            {
            case Serve::Whole:
                for (gs::Bytes& chunk : gs::BuildFaceChunks(pictures[user]))
                    r.Send(104, 141, std::move(chunk));
                break;
            case Serve::HugeTotal:
                r.Send(104, 141, Chunk(600 * 1024, 1024, Picture(1024, 1)));
                break;
            case Serve::PastTotal:
                r.Send(104, 141, Chunk(100, 200, Picture(200, 2)));
                break;
            case Serve::Silent:
                break;
            }
        });
    }
    void TearDown() override
    {
        AvatarCache::instance = nullptr;
        AvatarCache::pendingUserIds = nullptr;
        SetPlayerPrefsStore(nullptr);
        Services::TearDown();
    }
    std::string FileOf(uint32_t user) { return rt::StringToUtf8(cache->PathFor(user).get()); }
    bool HasFile(uint32_t user) { return std::ifstream(FileOf(user)).good(); }
    gs::Bytes Read(uint32_t user)
    {
        std::ifstream in(FileOf(user), std::ios::binary);
        return gs::Bytes(std::istreambuf_iterator<char>(in), {});
    }
    size_t OpenPlazaConnections()
    {
        size_t n = 0;
        for (const gs::ConnectionInfo& c : server.Connections())
            n += c.open && c.port == server.PlazaPort();
        return n;
    }
    size_t Requests(uint32_t user)
    {
        size_t n = 0;
        for (const gs::ReceivedFrame& f : server.Frames())
            n += f.main == 104 && f.sub == 141 && gs::ByteReader(f.payload).U32(0) == user;
        return n;
    }
};

TEST_F(Avatars, AKnownVersionOnTheDeviceIsReadyAtOnce)
{
    struct Case
    {
        const char* name;
        int stored;  // -1: no preference
        bool file;
        int32_t faceId;
        bool atOnce;
    };
    const Case cases[] = {
        {"same version, file there", 7, true, 7, true},
        {"no preference, face 0, file there", -1, true, 0, true},
        {"same version, file gone", 7, false, 7, false},
        {"older version", 7, true, 8, false},
    };
    uint32_t user = 3000;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++user;
        if (c.stored >= 0)
            PlayerPrefsSetInt(std::to_string(user), c.stored);
        if (c.file)
            folder.Write(std::to_string(user) + AvatarCache::kFileEnding, "old picture");
        ready.clear();
        cache->Request(user, c.faceId);
        EXPECT_EQ(ready.size(), c.atOnce ? 1u : 0u);
        if (c.atOnce)
            EXPECT_EQ(ready[0], std::make_pair(user, FileOf(user)));
        EXPECT_EQ(AvatarCache::pendingUserIds->Contains(user), !c.atOnce);
        // A queued user's version is the one asked for; a ready one's stays as it was.
        EXPECT_EQ(PlayerPrefsGetInt(std::to_string(user), -1), c.atOnce ? c.stored : c.faceId);
    }
    EXPECT_TRUE(server.Connections().empty()) << "nothing was downloaded yet";
}

TEST_F(Avatars, APictureIsDownloadedByteIdenticalOnItsOwnConnection)
{
    pictures[1000] = Picture(1024, 9);
    ConnectTo(server.PlazaPort());  // the game's own connection stays as it is
    cache->Request(1000, 7);
    EXPECT_TRUE(ready.empty());
    ASSERT_TRUE(Frames([&] { return !ready.empty(); }));
    EXPECT_EQ(ready, (std::vector<std::pair<uint32_t, std::string>>{{1000, FileOf(1000)}}));
    EXPECT_EQ(Read(1000), pictures[1000]);
    EXPECT_EQ(bridges.screens.transferModes, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Requests(1000), 1u);
    EXPECT_TRUE(Sent(104, 141).empty()) << "not on the game's connection";
    EXPECT_TRUE(Eventually([&] { return OpenPlazaConnections() == 1; })) << "the download connection closed";
    EXPECT_TRUE(manager->IsConnected());
    EXPECT_EQ(NetManager::PendingState, kStateNothingPending);

    // Now on the device: asked again, it is ready without a connection.
    ready.clear();
    cache->Request(1000, 7);
    EXPECT_EQ(ready.size(), 1u);
}

// A downloaded picture, read back from the device, becomes the texture of the face widget: the
// texture has the size of the PNG the server sent (a picture read from another file, or not
// decoded, has another size or none).
TEST_F(Avatars, AStoredPictureBecomesTheFacePicture)
{
    constexpr int width = 3, height = 5;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 17);
    const gs::Bytes encoded = toolkit_test::EncodePngImage(rgba, width, height);
    ASSERT_FALSE(encoded.empty());
    pictures[1000] = encoded;

    cache->Request(1000, 4);
    ASSERT_TRUE(Frames([&] { return !ready.empty(); }));
    ASSERT_EQ(Read(1000), encoded);

    RegisterTextureInternalCalls();
    OlvexEngine::GameObject* face = SceneObject("Face");
    OlvexEngine::GameObject* other = SceneObject("Other");
    cache->StartCoroutine(AvatarCache::LoadImageRoutine(cache->PathFor(1000), face));
    ASSERT_TRUE(Frames([&] { return widgets.textures.count(face) != 0; }));
    OlvexEngine::Texture2D* texture = widgets.textures[face].get();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->get_width(), width);
    EXPECT_EQ(texture->get_height(), height);
    EXPECT_EQ(widgets.textures.count(other), 0u);
}

TEST_F(Avatars, UsersAreServedOneAtATimeInRequestOrder)
{
    const uint32_t users[] = {1000, 1001, 1002};
    for (uint32_t user : users)
    {
        pictures[user] = Picture(2500 + user, uint8_t(user));
        cache->Request(user, 9);
    }
    size_t mostOpen = 0;
    ASSERT_TRUE(Frames([&] {
        mostOpen = std::max(mostOpen, OpenPlazaConnections());
        return ready.size() == 3;
    }));
    EXPECT_EQ(mostOpen, 1u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ready[i].first, users[i]);
        EXPECT_EQ(Read(users[i]), pictures[users[i]]);
        EXPECT_EQ(Requests(users[i]), 1u);
    }
    EXPECT_TRUE(Eventually([&] { return OpenPlazaConnections() == 0; }));
    EXPECT_EQ(AvatarCache::pendingUserIds->get_Count(), 0);
}

TEST_F(Avatars, ABadDownloadWritesNothingAndTheNextUserIsServed)
{
    const struct
    {
        const char* name;
        Serve serve;
    } cases[] = {
        {"total above 512 KiB", Serve::HugeTotal},
        {"chunk past the total", Serve::PastTotal},
        {"no chunk for 10 s", Serve::Silent},
    };
    uint32_t bad = 4000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++bad;
        serving[bad] = c.serve;
        pictures[1000] = Picture(1500, uint8_t(bad));
        ready.clear();
        cache->Request(bad, 8);
        cache->Request(1000, 8);
        if (c.serve == Serve::Silent)
        {
            ASSERT_TRUE(Frames([&] { return Requests(bad) == 1; }));
            for (int i = 0; i < 20; ++i)
                engine.Frame();
            EXPECT_TRUE(ready.empty()) << "still waiting within 10 s";
            bridges.engine.now += 11;
        }
        ASSERT_TRUE(Frames([&] { return !ready.empty(); }));
        EXPECT_EQ(ready, (std::vector<std::pair<uint32_t, std::string>>{{1000, FileOf(1000)}}));
        EXPECT_FALSE(HasFile(bad));
        EXPECT_EQ(Read(1000), pictures[1000]);
        EXPECT_TRUE(Eventually([&] { return OpenPlazaConnections() == 0; }));
        std::remove(FileOf(1000).c_str());
    }
}

TEST_F(Avatars, AFailedConnectIsTheDownloadsOwnAndEndsIt)
{
    ASSERT_TRUE(server.SetRefuse(server.PlazaPort(), true));
    cache->Request(1000, 5);
    for (int i = 0; i < 5; ++i)
        engine.Frame();
    EXPECT_EQ(AvatarCache::pendingUserIds->get_Count(), 0) << "given up";
    EXPECT_FALSE(cache->requestInFlight);
    EXPECT_EQ(NetManager::PendingState, kStateNothingPending) << "the game's connection heard nothing of it";
    EXPECT_FALSE(HasFile(1000));
}

TEST_F(Avatars, TheRequestOnTheWire)
{
    // A bare listener in place of the game server: the exact bytes of the request frame.
    const int listener = SilentGameServer();
    ASSERT_GE(listener, 0);

    cache->Request(1000, 3);
    engine.Frame();
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    std::vector<uint8_t> bytes(12);
    size_t got = 0;
    while (got < bytes.size())
    {
        const ssize_t n = recv(peer, bytes.data() + got, bytes.size() - got, 0);
        ASSERT_GT(n, 0);
        got += size_t(n);
    }
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x0C, 0x00, 0x20, 0x41, 0x68, 0x00, 0x8D, 0x00, 0xE8, 0x03, 0x00, 0x00}));
    close(peer);
    close(listener);
}

}  // namespace
