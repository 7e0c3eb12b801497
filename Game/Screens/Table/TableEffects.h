#pragma once
// Small effects the table scenes put on effect objects. Sprite frames are named by a prefix and
// the frame number in decimal.
// - `SpriteFrameLoop` loops frames [startFrame, endFrame) one per `interval`; a slow engine frame
//   skips time, never frames (at most one frame advances per update).
// - `SpriteFrameOnce` shows nothing for `delay` seconds, then each frame once, and removes its
//   object on the step after the last.
// - `FloatingScore` shows a score change (a gain with the prefix, a loss with its minus sign, each
//   in its own font and colour), floats up, fades out and removes itself.
// - `EffectAutoRemover` removes its object once the watched sprite animation stops playing.
// - `PersistentObject` keeps its object across scene loads.
// Failures: a missing sprite or label raises NullReferenceException in the step that needs it.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIAtlasSprite;
class UILabel;
class UISpriteFrameAnimator;

class SpriteFrameLoop : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SpriteFrameLoop, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UIAtlasSprite> sprite;
    int32_t endFrame;
    rt::Ref<rt::String> prefix;
    int32_t startFrame;
    float interval;
    int32_t currentFrame;
    float elapsed;

    void ctor() { interval = 0.1f; }
    void Start() { currentFrame = startFrame; }
    void Update();
    // One engine frame of `deltaTime` seconds.
    void Advance(float deltaTime);
};

class SpriteFrameOnce : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(SpriteFrameOnce, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> spriteObject;
    int32_t endFrame;
    rt::Ref<rt::String> prefix;
    int32_t startFrame;
    float interval;
    float delay;
    int32_t currentFrame;
    float elapsed;
    float age;

    void ctor() { interval = 0.1f; }
    void Start();
    void Update();
    void Advance(float deltaTime);
};

class FloatingScore : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(FloatingScore, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kGainPrefix = "+";
    static constexpr float kRiseSeconds = 2.0f;
    static constexpr float kFadeSeconds = 1.0f;

    rt::Ref<UILabel> label;
    // A toolkit font or an engine font: engine objects, so the scene's data carries them.
    rt::Ref<OlvexEngine::Object> negativeFont;
    rt::Ref<OlvexEngine::Object> positiveFont;
    OlvexEngine::Color gainColor;
    OlvexEngine::Color lossColor;

    void Show(int32_t value);
    void FadeOut();
    void Remove();
};

class EffectAutoRemover : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(EffectAutoRemover, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UISpriteFrameAnimator> animation;
    void Update();
};

class PersistentObject : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PersistentObject, OlvexEngine::ScriptBehaviour)
public:
    void Awake();
};
