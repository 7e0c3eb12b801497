#pragma once
// The player-info panel of a table. A tap on a seat's avatar (`SeatAvatarButton`) opens
// `PlayerInfoPanel` for the player on that chair (an empty chair opens nothing): the player's
// name, number, score, a second value and built-in face, and the own prop counts. A tap on a prop
// throws it at the shown player (a gift request) when connected, then closes the panel; a prop
// with none left offers the shop instead. Nobody throws props at themselves: showing the own user
// switches the prop buttons' colliders off. `UpdateUserValue` keeps the per-user number map fresh
// from user-info payloads, short ones padded.
// A seated player with an uploaded face (id 7 or more) shows the avatar cache's picture of that
// user when the device holds it; otherwise the avatar stays as it is (the panel downloads nothing).
// On start the panel asks the web service whether to offer the get-props button.
// Failures: a missing game data or panel manager raises NullReferenceException; not connected,
// a throw sends nothing and still closes the panel; a failed web check changes nothing.
// Threads: main thread only.

#include "Game/Content/ContentNames.h"
#include "Game/Net/NetEvents.h"
#include "Platform/Corlib/System/Encoding.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class GamePlayer;
class RoomUserList;
class UILabel;
class UITextureWidget;

class PlayerInfoPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PlayerInfoPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kButtonNames[5] = {"PropThrow1001", "PropThrow1002", "PropThrow1003",
                                                 "PropThrow1004", "PropThrow1005"};
    static inline const char* kCountPrefix = "x";
    // The built-in faces the data holds: gender 1 takes the first set's prefix.
    static inline const char* kFacePrefixFirst = ContentNames::kFaceSetPrefixes[1];
    static inline const char* kFacePrefixSecond = ContentNames::kFaceSetPrefixes[0];
    static inline const char* kFaceFolder = ContentNames::kFaceFolder;
    static inline const char* kPanelPrefab = ContentNames::kPlayerInfoPrefab;
    static inline const char* kShopPrefab = ContentNames::kPropShopPrefab;
    static inline const char* kHornPrefab = "prefabs/table/horn";
    static inline const char* kNoneLeftOffer = "No props left. Get some now?";
    static inline const char* kNoneLeft = "No props left.";
    static inline const char* kShopLine = "player info: to the shop";
    // Built-in faces are numbered 0 to 6; a larger face id is an uploaded picture.
    static constexpr int32_t kBuiltInFaces = 7;

    rt::Ref<UITextureWidget> avatar;
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> propButtons;
    rt::Ref<OlvexEngine::GameObject> getPropsButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<UILabel> nameLabel;
    rt::Ref<UILabel> scoreLabel;
    rt::Ref<UILabel> secondLabel;
    rt::Ref<UILabel> numberLabel;
    rt::Ref<rt::Array<rt::Ref<UILabel>>> countLabels;
    int32_t targetUserId;
    rt::Ref<RoomUserList> users;

    static inline rt::Ref<PlayerInfoPanel> Instance;
    static rt::Ref<PlayerInfoPanel> get_Instance();

    void Awake();
    void OnDestroy();
    void Start();
    void ShowPlayer(rt::Ref<GamePlayer> player);
    void OnPropClick(rt::Ref<OlvexEngine::GameObject> clicked);
    bool HasProps(rt::Ref<rt::String> countText);
    void UseProp(int32_t kind);
    void OpenShop();
    void Close();
    static void UpdateUserValue(rt::Ref<sys::ByteArray> payload);
    // The web check's answer: a code other than 1 hides the get-props button for the process
    // (GameGlobals::GetPropsHidden); an answer that is not JSON with a code changes nothing.
    void OnWebResult(rt::Ref<rt::String> text);
    static inline const char* kWebCodeKey = "code";
    // The check: the web base, this path, and the own account, a fixed kind and the session text.
    static inline const char* kWebCheckPath = "/api/propcheck";
    static inline const char* kWebAccountKey = "account";
    static inline const char* kWebKindKey = "kind";
    static inline const char* kWebKindValue = "props";
    static inline const char* kWebSessionKey = "session";
    // Asks the web service whether to offer the get-props button; the answer comes to OnWebResult.
    void SendWebCheck();
    rt::Ref<WebResultHandler> webListener;
    // The face image's name: the prefix by gender, then the face id (1 for an uploaded picture).
    static std::string FaceImageName(int32_t faceId, int32_t gender);

private:
    void OnCloseClick(rt::Ref<OlvexEngine::GameObject>) { Close(); }
    void OnShopClick(rt::Ref<OlvexEngine::GameObject>) { OpenShop(); }
};

class SeatAvatarButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SeatAvatarButton, OlvexEngine::ScriptBehaviour)
public:
    // While a popup of this name is up, avatars do not open the panel.
    static inline const char* kBlockingPopup = "TablePopup";

    rt::Ref<OlvexEngine::GameObject> avatarButton;
    int32_t chairId;
    int32_t seatNumber;
    rt::Ref<RoomUserList> users;

    void Start();
    void OnAvatarClick(rt::Ref<OlvexEngine::GameObject>);
    static void OpenPlayerInfo(rt::Ref<GamePlayer> player);
};
