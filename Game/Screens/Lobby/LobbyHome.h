#pragma once
// The lobby's home panel: what the player sees after logging on. `LobbyHomePanel` (the first live
// one is the instance) shows the own avatar, nickname, score and member badge, plays the lobby
// music, asks once per run for the prop box, the score and the game-server list (returning from a
// table it shows the waiting indicator instead), opens the sign-in panel on the first visit of
// the day, and hooks its action buttons: back, sign-in, quick join, the offer (its top-up opens
// the recharge popup), the prop box (asked for with the score, then opened as a popup) and the
// other groups' screens: mail, settings and rankings as popups (with the shop's window; one popup
// at a time, a second replacing the first), the account, the bank and the tasks as the panel. It
// keeps the prop counts from the prop box, applies confirmed personal data, runs the version check
// the focus handler asks for, on the first entry's room notice logs on to voice or has the voice
// glue join its room, and uploads the own picture in pieces of 2048 bytes, at least
// kPieceInterval seconds apart and at most one a frame, moving the face id to the next custom
// version when the server took it.
//
// Choices: a new upload while pieces of an earlier one still go out restarts with the new
// pieces; a review number text that is not a number is logged and the buttons stay (a missing
// text counts as 0); a picture file that cannot be read shows the default avatar; an offer or
// version reply that is not JSON is logged and changes nothing.
// Failures: a missing button is not hooked; no web runner: no web request; no network manager:
// nothing is connected or sent.
// Threads: main thread only.

#include "Game/Net/AccountRecords.h"
#include "Game/Net/NetEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class SelfUserInfo;
class UILabel;

namespace OlvexEngine
{
class AudioClip;
}

class LobbyHomePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(LobbyHomePanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    // Buttons 1 to 10: sign-in, quick join, offer, then the prop box, shop, bank, mail, tasks,
    // settings and ranking (7, 8 and 10 go in review mode).
    rt::Ref<GameObject> button1, button2, button3, button4, button5, button6, button7, button8, button9, button10;
    rt::Ref<GameObject> avatarObject;
    rt::Ref<GameObject> backButton;
    rt::Ref<GameObject> startObject;
    rt::Ref<UILabel> nicknameLabel;
    rt::Ref<UILabel> scoreLabel;
    rt::Ref<GameObject> memberBadge;
    rt::Ref<OlvexEngine::AudioClip> musicClip;
    rt::Ref<rt::String> offerPriceText;
    rt::Ref<rt::String> offerIdText;
    // The upload: its pieces (null when idle), whether they go out, the next one's index.
    rt::Ref<rt::Array<rt::Ref<FaceUploadRequest>>> pieces;
    bool sending;
    int32_t nextPieceIndex;
    rt::Ref<rt::String> avatarFilePath;
    float pieceInterval;
    float pieceTimer;
    bool firstEntry;

    rt::Ref<UploadFaceHandler> uploadListener;
    rt::Ref<AvatarReadyHandler> avatarListener;
    rt::Ref<ModifyIndividualHandler> individualListener;
    rt::Ref<PropBoxHandler> propBoxListener;
    rt::Ref<RoomNotifyHandler> roomListener;
    rt::Ref<WebResultHandler> webListener;

    static inline rt::Ref<LobbyHomePanel> Instance;
    static rt::Ref<LobbyHomePanel> get_Instance();

    void ctor();
    void Awake();
    void Start();
    void Update();
    void OnDestroy();

    void ShowNickname();
    void RefreshUserInfo();
    // The coins in the new language's number format, in the frame of the switch.
    void OnLanguageChanged();
    void ShowCoins();
    void CheckVersion();
    void OnVersionReply(rt::Ref<rt::String> text);

    // Actions.
    void OnBack(rt::Ref<GameObject> clicked);
    void OnSignIn(rt::Ref<GameObject> clicked);
    // The screens of other groups: the shop's prop box, settings, mail box and ranking as popups;
    // the user information, bank and tasks as the panel.
    static void OpenPropBox(rt::Ref<GameObject> clicked);
    static void OpenUserInfo(rt::Ref<GameObject> clicked);
    static void OpenSettings(rt::Ref<GameObject> clicked);
    static void OpenBank(rt::Ref<GameObject> clicked);
    static void OpenMail(rt::Ref<GameObject> clicked);
    static void OpenTasks(rt::Ref<GameObject> clicked);
    static void OpenRanking(rt::Ref<GameObject> clicked);
    void OnQuickJoin(rt::Ref<GameObject> clicked);
    void OnOffer(rt::Ref<GameObject> clicked);
    void QuickJoin();
    void JoinRandomRoom();
    void QueryOffer();
    void OnOfferReply(rt::Ref<rt::String> text);
    void ConfirmOffer(rt::Ref<GameObject> clicked);
    void OpenShopForOffer(rt::Ref<GameObject> clicked);
    void OnOfferPurchaseReply(rt::Ref<rt::String> text);

    // Network events.
    void OnUploadFaceResult(rt::Ref<CMD_GP_UploadFaceResult> record);
    void OnAvatarReady(uint32_t userId, rt::Ref<rt::String> path);
    void OnModifyIndividualResult(rt::Ref<CMD_GP_ModifyIndividualResult> record);
    void OnPropBox(rt::Ref<CMD_USER_PROP_BOX> record);
    void OnRoomNotify();

    // The picture. OpenPhotoCrop (a message, by name) opens the crop panel on a photo file.
    void OpenPhotoCrop(rt::Ref<rt::String> path);
    void UploadAvatarBytes(rt::Ref<ByteArray> bytes);
    void SendDuePiece(float deltaTime);
    void RefreshAvatarSource();
    void StartAvatarDownload(rt::Ref<rt::String> address);
    void RequestAvatar();
    void DestroyAvatarOverlay();
    rt::Enumerator AvatarDownloadRoutine(rt::Ref<rt::String> address);
    // The file shown on the avatar; the default avatar when it cannot be read as a picture.
    rt::Enumerator ShowAvatarFile(rt::Ref<rt::String> path);
    void ShowDefaultAvatar();
    // The next custom face version after `faceId`: 10 after a built-in face or version 20, else one up.
    static int32_t NextFaceVersion(int32_t faceId);
    // True on the account's first lobby of the device's day (noted then): the sign-in panel opens
    // by itself only there, not at every return to the lobby.
    static bool FirstLobbyToday(const rt::Ref<SelfUserInfo>& self);

    static constexpr int32_t kPieceBytes = 2048;
    static constexpr float kPieceInterval = 0.3f;
    static constexpr int32_t kFirstCustomFace = 7;
    static constexpr int32_t kReturnWaitSeconds = 10;
    static constexpr int32_t kQuickJoinSelector = 4;
    static constexpr int32_t kQuickJoinGame = 1000;
    static constexpr float kDownloadFollowUpSeconds = 10.0f;

    // The offer's web path, keys and actions, the JSON members of its replies and the texts.
    static inline const char* kOfferPath = "/api/offer";
    static inline const char* kAccountKey = "account";
    static inline const char* kActionKey = "action";
    static inline const char* kCredentialKey = "credential";
    static inline const char* kOfferKey = "offer";
    static inline const char* kQueryAction = "query";
    static inline const char* kBuyAction = "buy";
    static inline const char* kPriceMember = "price";
    static inline const char* kOfferMember = "offer";
    // The web side takes the card's price from the balance: the question says so.
    static inline const char* kOfferPrefix = "A member card for ";
    static inline const char* kOfferSuffix = " from your balance. Buy it now?";
    static inline const char* kBalanceTooLow = "Your balance is too low. Top up now?";
    static inline const char* kOfferBought = "The member card is yours.";
    static inline const char* kTitle = "Lobby";
    static inline const char* kCaption = "OK";
    // Why Quick found no game: the server lists no room of the quick game, or lists its rooms
    // and none of them takes quick players.
    static inline const char* kNoQuickGame = "No quick game was found: the server lists no room of it.";
    static inline const char* kNoQuickSeat = "No quick game was found: none of its rooms takes quick players now.";
    // A name change the server took ({0}: the new name).
    static inline const char* kRenamedText = "Your name is now {0}.";

    static inline const char* kModifySeparator = " / ";
    static inline const char* kUploadLogPrefix = "face upload: ";
    static inline const char* kOpenPhotoCropMessage = "OpenPhotoCrop";
};

// The lobby scenes' level label: shows the own user's level in decimal when it starts and is
// redrawn with the score screens after every amount change while it lives (the first live one is
// the instance). Without the own user or its label it draws nothing.
class LevelLabel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(LevelLabel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UILabel> label;

    static inline rt::Ref<LevelLabel> Instance;
    static rt::Ref<LevelLabel> get_Instance();

    void Awake();
    void Start() { Refresh(); }
    void OnDestroy();
    void Refresh();
};
