#pragma once
// What a thrown prop looks like at a table, in three hand-overs through new objects and the shared
// target position (GameGlobals::PropTargetPosition, written by the table before the throw):
// - `PropFlyEffect` (made at the thrower's avatar) flies the kind's icon to the target: kind 1001
//   on an arc that arrives by a call 1.7 s after launch, the others straight at `moveSpeed`,
//   turning. On arrival it makes the hit animation under the UI root and goes.
// - `PropHitAnimation` plays the kind's frames one per `frameInterval` (a slow engine frame skips
//   time, never images), or for kind 1002 one turning sprite and a burst for 1.0 s; kind 1004
//   shakes the screen while it plays. At its end it makes the floating text and goes.
// - `PropHitLabel` floats the kind's text up from the target and goes 2.0 s later.
// The hit and its text are made at the target, or as near it as keeps them whole on the UI camera's
// screen (the text with room above it for its rise): an avatar near the screen's edge.
// - `ScreenShake` (the one that woke last is the instance) jitters its camera's viewport at most
//   `frequency` times a second by up to `amplitude`, and puts it back to (0, 0, 1, 1) when
//   `remaining` runs out; each shake then lasts 1.0 s again.
// Failures: an unknown kind flies nothing; a missing icon, sprite or label raises
// NullReferenceException in the step that needs it; without a UI root the next stage is made at
// the scene's top.
// Threads: main thread only.

#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"

#include <cstdint>

class UIAtlasSprite;
class UILabel;

// The prop kinds that fly, with their hit frames.
struct PropHitKinds
{
    static constexpr int32_t kFirst = 1001;
    static constexpr int32_t kCount = 4;
    // The slot of a flying kind, or -1.
    static int32_t Slot(int32_t kind) { return kind >= kFirst && kind < kFirst + kCount ? kind - kFirst : -1; }
    // The kind whose frame prefix this is, or 0.
    static int32_t KindOfFrames(const std::string& frameText);
    // The target position the table wrote.
    static OlvexEngine::Vector3 Target();
};

class ScreenShake : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ScreenShake, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kSeconds = 1.0f;
    static constexpr float kFrequency = 20.0f;
    static constexpr float kAmplitude = 0.02f;

    float remaining;
    float frequency;
    float elapsed;
    float amplitude;
    rt::Ref<OlvexEngine::Camera> shakenCamera;
    bool shaking;

    static inline rt::Ref<ScreenShake> instance;
    static rt::Ref<ScreenShake> get_Instance();

    void ctor();
    void Awake();
    void OnDestroy();
    void Start() { ResetShake(); }
    void Update();
    // One engine frame of `deltaTime` seconds.
    void Advance(float deltaTime);
    void StartShake() { shaking = true; }
    void StopShake() { shaking = false; }
    void ResetShake();

private:
    void SetViewport(float x, float y);
};

class PropFlyEffect : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropFlyEffect, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kArcSeconds = 1.7f;
    static constexpr float kArcStep = 0.06f;
    static constexpr float kArcDrop = 2.0f;
    static constexpr float kTurnDegreesPerSecond = 250.0f;

    // Kinds 1001 to 1004, in that order.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>> icons;
    int32_t frameCount;
    rt::Ref<rt::String> frameText;
    bool flying;
    float moveSpeed;

    void ctor() { moveSpeed = 3.6f; }
    void Launch(int32_t kind);
    void Update();
    void Advance(float deltaTime);
    void Arrive();
};

class PropHitAnimation : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropHitAnimation, OlvexEngine::ScriptBehaviour)
public:
    static constexpr float kBurstSeconds = 1.0f;

    rt::Ref<UIAtlasSprite> sprite;
    rt::Ref<OlvexEngine::GameObject> burst;
    int32_t frameCount;
    rt::Ref<rt::String> frameText;
    float frameInterval;
    int32_t frameIndex;
    float elapsed;
    bool active;
    int32_t kind;

    void ctor() { frameInterval = 0.2f; }
    void Setup(rt::Ref<rt::String> text, int32_t count);
    void Start();
    void Update();
    void Advance(float deltaTime);
    void Finish();
};

class PropHitLabel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PropHitLabel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kTexts[4] = {"Splat!", "Cheers!", "Boom!", "Bonk!"};
    static constexpr float kRise = 10.0f;
    static constexpr float kShownSeconds = 2.0f;
    static constexpr float kRiseSpeed = 0.2f; // world units a second, the default of `speed`

    float speed;
    OlvexEngine::Vector3 target;
    rt::Ref<UILabel> label;

    void ctor() { speed = kRiseSpeed; }
    void SetKind(int32_t kind);
    void Start();
    void Update();
    void Advance(float deltaTime);
    void Finish();
};
