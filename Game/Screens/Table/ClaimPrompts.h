#pragma once
// The prompts through which the player answers a claim offer (main 400):
// - `ClaimOptionsPanel`: one entry per allowed option kind of a card (flag bits 1, 2, 4, 0x20 give
//   kinds 1, 2, 4, 32 with stacks of 2, 3, 4, 5 faces, the held ones marked and on top) and a pass.
// - `ClaimOptionButton`: one entry; its click sends the claim (request kind 2: sub 2, 1: sub 3) and
//   closes the popup that holds it. Table C's game kind (301) sends the five-byte record with the
//   wild value and pair flag from `WildClaimSlots` (Game/Table/HandGroups.h).
// - `ClaimConfirmPrompt`: confirms the fixed claim 128 (mode 101: sub 2, 102: sub 3; game kind 301
//   the five-byte records) or declines.
// Every answer raises GameEvents::OnTableRequest with (kind, card): (0, 0) for a pass or decline,
// (128, 0) for a confirm. Game kinds other than 10, 301, 333 and 3001 make the pass and the
// entries do nothing.
// Failures: a missing object, component or prefab on a path ends the handler with an error before
// anything is sent; a value outside a byte raises OverflowException before the send.
// Threads: main thread only.
#include "Game/Net/GameEvents.h"
#include "Game/Table/HandGroups.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>
#include <initializer_list>

// The steps the claim prompts and the choice panels share.
struct ClaimAnswer
{
    // Game kinds answered with the two-byte records (10, 333, 3001); 301 uses the five-byte ones.
    static bool TwoByteKind(int32_t kind);
    // Main 400, queued: the values a byte each (range-checked) - two in the two-byte record of the
    // sub (2 or 3), five in the five-byte one.
    static void Send(uint16_t sub, std::initializer_list<int32_t> values);
    // Destroys the popup and unloads unused assets.
    static void Close(rt::Ref<OlvexEngine::GameObject> popup);
};

class ClaimOptionsPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ClaimOptionsPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Counts = sys::Dictionary<int32_t, int32_t>;

    rt::Ref<GameObject> passButton;
    rt::Ref<GameObject> headerObject;
    rt::Ref<GameObject> optionsRoot;

    static inline rt::Ref<ClaimOptionsPanel> Instance;
    static rt::Ref<ClaimOptionsPanel> get_Instance() { return Instance; }

    void Awake();
    void Start();
    void ShowOptions(int32_t flags, int32_t card, rt::Ref<Counts> counts);
    void AddOption(int32_t kind, int32_t card, int32_t total, int32_t marked);
    void OnPass();
    void OnPassClick(rt::Ref<GameObject>) { OnPass(); }
    void Close();
    // The label sprite of an option kind, or null for a kind that keeps the prefab's.
    static rt::Ref<rt::String> LabelSpriteForKind(int32_t kind);
};

class ClaimOptionButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ClaimOptionButton, OlvexEngine::ScriptBehaviour)
public:
    int32_t optionKind;
    int32_t cardCode;
    int32_t requestKind;
    int32_t count;

    void Start();
    void OnClick();
    void OnClickHook(rt::Ref<OlvexEngine::GameObject>) { OnClick(); }
    void SendShortClaim();
    void SendLongClaim();

private:
    void ClosePopup();
};

class ClaimConfirmPrompt : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ClaimConfirmPrompt, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kConfirmCode = 128;

    rt::Ref<OlvexEngine::GameObject> confirmButton;
    rt::Ref<OlvexEngine::GameObject> declineButton;
    int32_t requestMode;

    void ctor() { requestMode = 102; }
    void Start();
    void OnConfirm();
    void OnDecline();
    void OnConfirmClick(rt::Ref<OlvexEngine::GameObject>) { OnConfirm(); }
    void OnDeclineClick(rt::Ref<OlvexEngine::GameObject>) { OnDecline(); }
};
