/*
 * Serves player pictures from files in the persistent data directory and fetches the others one at
 * a time over a separate connection. Request answers at once from disk or queues the user id;
 * Update starts the front entry and then dispatches the frames that the connection's callback
 * stores. Picture chunks come back through NetEvents to OnDownloadFace, which gathers them, writes
 * the file and announces it. The requestInFlight flag gates both Update and OnDownloadFace, and a
 * completed or abandoned download ends in Finish.
 */
#include "Game/App/AvatarCache.h"

#include <atomic>
#include <cstring>

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetBuffers.h"
#include "Game/Net/NetFrame.h"
#include "Platform/Corlib/System/FileIO.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

OLX_REGISTER(AvatarCache, "", rt::kGameImageName)
{
    // The engine calls these by name.
    c.method("Awake", &AvatarCache::Awake);
    c.method("Start", &AvatarCache::Start);
    c.method("Update", &AvatarCache::Update);
    c.method("OnDestroy", &AvatarCache::OnDestroy);
    c.method("OnDownloadFace", &AvatarCache::OnDownloadFace);
}

namespace {

// The download connection's bytes and its last failure code (0: none), written by its workers.
NetFrameStore gDownloadStore;
// Atomic because the connection's workers write it while Update reads it on the main thread.
std::atomic<int32_t> gDownloadFailure{0};

rt::Ref<rt::String> KeyFor(uint32_t userId)
{
    return rt::NewStringUtf8(std::to_string(userId));
}

}  // namespace

rt::Ref<sys::List<uint32_t>> AvatarCache::Pending()
{
    // Created on first use, so callers never see a null list.
    if (!pendingUserIds)
        pendingUserIds = rt::New<sys::List<uint32_t>>();
    return pendingUserIds;
}

void AvatarCache::Awake()
{
    // The first component to wake becomes the shared instance; later ones leave it alone.
    if (!instance)
        instance = this;
    // The delegate is kept in a field so that OnDestroy can remove the same one it added.
    listener = rt::Bind(this, &AvatarCache::OnDownloadFace);
    NetEvents::AddDownloadFace(listener.get());
}

void AvatarCache::OnDestroy()
{
    if (listener)
        NetEvents::RemoveDownloadFace(listener.get());
    listener = nullptr;
    if (downloadClient)
        downloadClient->Close();
    downloadClient = nullptr;
}

void AvatarCache::Start()
{
    // PathFor and PickedPhotoPath build on this directory, so their results are usable only after
    // Start.
    dataPath = OlvexEngine::Application::get_persistentDataPath();
}

rt::Ref<rt::String> AvatarCache::PathFor(uint32_t userId)
{
    return rt::NewStringUtf8(rt::StringToUtf8(dataPath.get()) + kSeparator + std::to_string(userId) + kFileEnding);
}

rt::Ref<rt::String> AvatarCache::PickedPhotoPath()
{
    return rt::NewStringUtf8(rt::StringToUtf8(dataPath.get()) + kSeparator + ContentNames::kPickedPhotoFile);
}

void AvatarCache::Request(uint32_t userId, int32_t faceId)
{
    rt::Ref<rt::String> key = KeyFor(userId);
    rt::Ref<rt::String> path = PathFor(userId);
    // A matching id alone does not prove there is a picture, because the id is stored when the
    // download is queued; the file must exist too.
    if (OlvexEngine::PlayerPrefs::GetInt(key) == faceId && sys::File::Exists(path))
    {
        Engine().Log("avatar from the device");
        NetEvents::RaiseAvatarReady(userId, path);
        return;
    }
    OlvexEngine::PlayerPrefs::SetInt(key, faceId);
    Pending()->Add(userId);
}

void AvatarCache::Update()
{
    if (!requestInFlight)
    {
        if (Pending()->get_Count() > 0)
            StartNext();
        return;
    }
    // Chunks pass the router like the main connection's frames; a finished or abandoned download
    // empties the store, which ends the loop.
    while (requestInFlight && gDownloadStore.DispatchNextFrame())
    {
    }
    // A dispatched frame may have finished or abandoned the download, and the checks below must
    // not end it a second time. Running them after the loop also lets chunks that already arrived
    // count before a connection failure does.
    if (!requestInFlight)
        return;
    if (gDownloadFailure.load() != 0)
        Abandon("the download connection failed");
    else if (GameUtil::NowMillis() - lastProgressMillis > kChunkTimeoutMillis)
        Abandon("no picture chunk in time");
}

void AvatarCache::StartNext()
{
    Engine().Log("avatar request main 104 sub 141");
    requestInFlight = true;
    receiving = false;
    receivedBytes = 0;
    // The entry is only read here; Finish removes it, so a failed download leaves the queue as
    // well and is not retried by itself.
    currentUserId = Pending()->get_Item(0);
    // Bytes and a failure code left from the previous connection would otherwise be taken for this
    // one's.
    gDownloadStore.Clear();
    gDownloadFailure = 0;
    // Starts the timeout now, so the wait for the first chunk is limited too.
    lastProgressMillis = GameUtil::NowMillis();

    rt::Ref<FaceDownloadRequest> request = rt::New<FaceDownloadRequest>();
    request->UserId = currentUserId;
    rt::Ref<ByteArray> payload = request->Serialize();

    downloadClient = rt::New<NetTcpClient>();
    // Both callbacks are set before Connect so that no early bytes or state change are missed.
    downloadClient->OwnReceive = rt::MakeDelegate<void(rt::Ref<ByteArray>, int32_t)>(
        [](rt::Ref<ByteArray> bytes, int32_t count) { gDownloadStore.Append(bytes, count); });
    downloadClient->OwnState = rt::MakeDelegate<void(int32_t)>([](int32_t code) {
        if (code != kStateConnected)
            gDownloadFailure = code;
    });
    downloadClient->Connect(ServerConfig::get_GameHost(), ServerConfig::get_GamePort());
    if (!downloadClient->CurrentStream())
        return;  // the failure is noted; the next frame ends this download
    downloadClient->Send(BuildRequestFrame(kMain, kSub, payload, payload->Length()));
}

void AvatarCache::OnDownloadFace(rt::Ref<CMD_GP_DownloadFaceSuccess> chunk)
{
    if (!requestInFlight)
        return;  // no download asked for it
    Screens().SetTransferBar(0);
    if (!receiving)
    {
        Engine().Log("avatar size " + std::to_string(chunk->Total));
        // Checked before the cast to a signed size and the allocation, so a huge declared total
        // reaches neither.
        if (chunk->Total > uint32_t(kMaxPictureBytes))
        {
            Abandon("the declared picture is too large");
            return;
        }
        receiving = true;
        expectedBytes = int32_t(chunk->Total);
        receiveBuffer = rt::NewArray<uint8_t>(expectedBytes);
    }
    const uint32_t length = chunk->ChunkLength;
    // The sum is made in 64 bits so it cannot wrap. With a total of 1000 and 600 received, a chunk
    // of 400 completes the picture and one of 401 ends the download.
    if (length > uint32_t(chunk->Data->Length()) || int64_t(receivedBytes) + length > expectedBytes)
    {
        Abandon("a picture chunk runs past the declared total");
        return;
    }
    // Chunks are appended in order of arrival; no offset is read from them.
    std::memcpy(receiveBuffer->Items() + receivedBytes, chunk->Data->Items(), length);
    receivedBytes += int32_t(length);
    lastProgressMillis = GameUtil::NowMillis();
    Engine().Log("avatar received " + std::to_string(receivedBytes));
    if (receivedBytes < expectedBytes)
        return;

    Screens().SetTransferBar(1);
    Engine().Log("avatar complete");
    rt::Ref<rt::String> path = PathFor(currentUserId);
    // Copied because Finish resets currentUserId to 0 before the event is raised.
    const uint32_t userId = currentUserId;
    try
    {
        sys::File::WriteAllBytes(path, receiveBuffer);
    }
    catch (rt::ManagedThrow&)
    {
        Abandon("the picture could not be written");
        return;
    }
    // The state is reset first, so a listener that calls Request from the event finds no download
    // in flight.
    Finish();
    NetEvents::RaiseAvatarReady(userId, path);
}

void AvatarCache::Finish()
{
    if (downloadClient)
        downloadClient->Close();
    downloadClient = nullptr;
    gDownloadStore.Clear();
    receiveBuffer = nullptr;
    receivedBytes = 0;
    expectedBytes = 0;
    receiving = false;
    requestInFlight = false;
    // Removes the first match, which is the entry StartNext took from the front; a duplicate
    // further back stays queued.
    Pending()->Remove(currentUserId);
    currentUserId = 0;
}

// Only logs and cleans up: no AvatarReady is raised, so whoever asked gets no answer for this
// download.
void AvatarCache::Abandon(const char* reason)
{
    Engine().Log(std::string("avatar download ended: ") + reason);
    Finish();
}

rt::Enumerator AvatarCache::LoadImageRoutine(rt::Ref<rt::String> path, rt::Ref<OlvexEngine::GameObject> target)
{
    rt::Ref<OlvexEngine::WWW> request =
        rt::New<OlvexEngine::WWW>(rt::NewStringUtf8(std::string(kLocalFilePrefix) + rt::StringToUtf8(path.get())));
    // Suspends the routine until the load is done; the texture is read only after that.
    co_yield request.get();
    rt::Ref<OlvexEngine::Texture2D> texture = request->get_texture();
    Widgets().SetWidgetTexture(target.get(), texture.get());
    request->Dispose();
}
