#pragma once
// Small views of a seat that the table controllers push state into:
// - `DiscardPileView`: played cards in rows of ten, half size and a quarter turn, 30 apart from
//   x 77; the eleventh starts the next row 40 lower. The end of a game (GameEvents::OnFrame106)
//   destroys every shown card and sends x back to 77 (the row stays).
// - `SeatCounterLabel`: one number beside a seat, on the label of its child `kLabelChild`.
// - `ClaimAnnouncement`: the picture of a seat's claim kind for 3 s (a second Show within them
//   adds a second hide; the first one hides it early).
// - `MeldRowView`: one open meld as a stack of 3, 4 or 5 cards 30 apart, marked faces first and
//   on top.
// - `RoomInfoBar`: a private room's two counters on a bar that slides between x 515 and 422.
// Failures: a missing prefab, label or component ends the call with an error; cards already added
// stay.
// Threads: main thread only.
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/Net/GameEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class DiscardPileView : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(DiscardPileView, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kFirstX = 77.0f;
    static constexpr float kStepX = 30.0f;
    static constexpr float kRowStep = 40.0f;
    static constexpr int32_t kRowLength = 10;
    static inline const char* kRotationPrefix = "discard rotation ";

    float nextX;
    float rowY;
    float firstRowY; // the row the pile started with, where each round's first card lies

    void ctor() { nextX = kFirstX; }
    void Start();
    void OnDestroy();
    void AddCard(int32_t code);
    void Clear();
    void OnFrame106(rt::Ref<ByteArray>) { Clear(); }
    void ResetColumn() { nextX = kFirstX; }
    static rt::Ref<rt::String> RotationText(rt::Ref<OlvexEngine::GameObject> card);
};

class SeatCounterLabel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SeatCounterLabel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kLabelChild = "Count";

    rt::Ref<UILabel> label;

    void Start();
    void SetValue(int32_t value);
};

class ClaimAnnouncement : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ClaimAnnouncement, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kShowSeconds = 3.0f;
    static inline const char* kHideMethod = "Hide";

    rt::Ref<UIAtlasSprite> sprite;
    rt::Ref<UILabel> word; // the kind's words over the sprite

    void Show(int32_t kind);
    void Hide();
    // The announcement sprite of a kind, or null for a kind that has none.
    static rt::Ref<rt::String> SpriteForKind(int32_t kind);
};

class MeldRowView : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MeldRowView, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kStepY = 30.0f;

    int32_t kindBits;
    int32_t cardCode;

    void ShowMeld(int32_t kind, int32_t card, int32_t marked);
    // Cards in a meld of these kind bits: 5, 4, 3 or 0.
    static int32_t MeldSize(int32_t kind);
};

class RoomInfoBar : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(RoomInfoBar, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kOutX = 422.0f;
    static constexpr float kInX = 515.0f;
    static constexpr float kSlideSeconds = 0.5f;
    static inline const char* kCountersFormat = "Round {1} / {0}"; // {0}: the match's rounds, {1}: its round

    rt::Ref<UILabel> countersLabel;
    rt::Ref<OlvexEngine::GameObject> toggleButton;
    bool slidOut;
    OlvexEngine::Vector3 startPosition;

    void Start();
    void ToggleSlide();
    void OnToggleClick(rt::Ref<OlvexEngine::GameObject>) { ToggleSlide(); }
    void ShowCounters(int32_t rounds, int32_t round); // the match's rounds and the one it is at
};
