#pragma once
// The one place that turns (user id, face id) into a picture file on the device: it remembers
// which version of each user's picture it holds (a preference keyed by the user id's decimal
// text), keeps the pictures as files under the persistent data path, downloads a missing or
// outdated one from the game server over a second, short-lived connection, and announces a ready
// picture on NetEvents' AvatarReady slot.
//
// Downloads run one at a time, in request order (a user asked for twice is fetched twice). The
// download connection has its own receive store and state sink: its frames still pass the message
// router (104/141 reaches OnDownloadFace), but its bytes never mix with the main connection's and
// its failures are not the game's. A picture is written only when it arrived whole; a declared
// total above kMaxPictureBytes, a chunk past the declared total, kChunkTimeoutMillis without a
// chunk, or a failed connection ends that download: nothing is written, the connection closes and
// the next user is served. The connection closes after every picture.
// Threads: main thread (the frame step, the listener, the coroutine); the download connection's
// workers only append to its store and note its state code.
#include "Game/Net/NetEvents.h"
#include "Game/Net/NetTcpClient.h"
#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class AvatarCache : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AvatarCache, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<ByteArray> receiveBuffer;
    int32_t receivedBytes;
    int32_t expectedBytes;
    bool receiving;
    bool requestInFlight;
    uint32_t currentUserId;
    rt::Ref<rt::String> dataPath;
    rt::Ref<NetTcpClient> downloadClient;
    int64_t lastProgressMillis;  // when the request went out or the last chunk came
    rt::Ref<DownloadFaceHandler> listener;

    static inline rt::Ref<AvatarCache> instance;
    static inline rt::Ref<sys::List<uint32_t>> pendingUserIds;
    static rt::Ref<AvatarCache> get_Instance() { return instance; }

    void Awake();
    void Start();
    void Update();
    void OnDestroy();

    void Request(uint32_t userId, int32_t faceId);
    void OnDownloadFace(rt::Ref<CMD_GP_DownloadFaceSuccess> chunk);
    // Loads the picture file into the target's texture widget; started by the caller's component.
    static rt::Enumerator LoadImageRoutine(rt::Ref<rt::String> path, rt::Ref<OlvexEngine::GameObject> target);
    // dataPath + separator + the user id + the file ending; every reader builds it this way.
    rt::Ref<rt::String> PathFor(uint32_t userId);
    // dataPath + separator + the picked-photo name: where the shell's photo message leaves a photo.
    rt::Ref<rt::String> PickedPhotoPath();

    // Configuration.
    static inline const char* kSeparator = "/";
    static inline const char* kFileEnding = "_face.png";
    static inline const char* kLocalFilePrefix = "file://";
    static constexpr int32_t kMaxPictureBytes = 512 * 1024;
    static constexpr int64_t kChunkTimeoutMillis = 10000;
    static constexpr uint16_t kMain = 104;
    static constexpr uint16_t kSub = 141;

private:
    void StartNext();
    // Ends the current download without writing anything; the next user comes next frame.
    void Abandon(const char* reason);
    void Finish();
    static rt::Ref<sys::List<uint32_t>> Pending();
};
