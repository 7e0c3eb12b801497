#pragma once
// One card face on a table: a card lying on the table, one a seat just played, or a small card of a
// row. It shows the card of a code the same way a hand card does (CardFace, the atlas of the
// current card-face style loaded on every call), on its face sprite and its second face sprite.
// With entry effect 1 set before it starts, the card spins to 810 degrees in 2 s and grows to scale
// 1 in 1 s when it starts; the effect is decided then and never again.
// Failures: ShowCard and SetDepth need both face objects and their sprites; a missing one raises
// NullReferenceException after the steps before it have taken effect.
// Threads: main thread only.
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

class CardView : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(CardView, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kSpinEffect = 1;
    static constexpr float kSpinDegrees = 810.0f;
    static constexpr float kSpinSeconds = 2.0f;
    static constexpr float kGrowSeconds = 1.0f;

    int32_t code;
    int32_t valueIndex;
    int32_t suit;
    int32_t depth;
    rt::Ref<rt::String> spriteName;
    int32_t entryEffect;
    rt::Ref<OlvexEngine::GameObject> faceObject;
    rt::Ref<OlvexEngine::GameObject> secondFaceObject;
    rt::Ref<rt::String> description;

    void ShowCard(int32_t cardCode);
    int32_t GetCode() const { return code; }
    int32_t GetDepth() const { return depth; }
    // Stores the depth and sets it on the face sprite, then on the second face sprite.
    void SetDepth(int32_t value);
    int32_t GetEntryEffect() const { return entryEffect; }
    void SetEntryEffect(int32_t mode) { entryEffect = mode; }
    // Two log lines: the card's world rotation, then its local rotation.
    void LogRotation();

    void Start() { PlayEntryEffect(); }
    void PlayEntryEffect();
};
