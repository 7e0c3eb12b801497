#pragma once
// The table's small clocks:
// - `TurnCountdown`, a seat's turn clock: Begin(n, ...) shows n-1 at once and one less every
//   second, plays the warning sound from `warnAt` seconds down, and at zero stops, hides (when
//   asked) and calls back once. Begin on a running clock keeps its one tick stream and counts
//   from the new seconds. Stop ends it without the callback; so does the own player's table
//   request (GameEvents::OnTableRequest), but only on the own seat's clock (`ownSeat`): the table
//   stops the other seats' clocks itself.
// - `CountdownRing`, table B's seat clock: four sprite segments drain one quarter of the time after
//   another (segments 1, 4, 2, 3), 0.05 s per tick whatever the frame time; from `warnAt` seconds
//   left the warning sound repeats every second; at the end it calls back once and hides. Begin on
//   a running ring restarts it on its one tick stream. Stop, the game result, a table request and
//   a closed popup end it without the callback.
// - `ReadyCountdown`, shown once per run on the first table entry: 4, 3, 2, 1 a second apart.
// - `WaitingDotsLabel`, a label that steps through four texts every tenth frame.
// Failures: a clock without its label (object or widget) cancels its tick and logs an error; the
// rest of the table goes on. A missing sound player only skips the sound.
// Threads: main thread only.
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/Net/GameEvents.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

using CountdownCallback = rt::Delegate<void()>;

class TurnCountdown : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TurnCountdown, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kTickMethod = "Tick";
    static inline const char* kNoLabelLine = "turn countdown: no label to show the seconds";

    rt::Ref<OlvexEngine::GameObject> labelObject;
    int32_t remaining;
    int32_t warnAt;
    rt::Ref<rt::String> warningSound;
    bool hideWhenDone;
    rt::Ref<CountdownCallback> callback;
    bool ownSeat;

    void ctor();
    void Begin(int32_t seconds, rt::Ref<CountdownCallback> whenDone, int32_t warnFrom, rt::Ref<rt::String> sound,
               bool hide);
    void Stop();
    void Tick();
    void OnTableRequest(int32_t kind, int32_t value);
    void OnFrame106(rt::Ref<ByteArray>) {}
    void OnPopupClosed() {}
    void OnEnable();
    void OnDisable();
};

class CountdownRing : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(CountdownRing, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kTickMethod = "Tick";
    static inline const char* kWarnMethod = "Warn";
    static constexpr float kTickSeconds = 0.05f;
    static constexpr float kWarnSeconds = 1.0f;

    rt::Ref<UIAtlasSprite> segment1;
    rt::Ref<UIAtlasSprite> segment2;
    rt::Ref<UIAtlasSprite> segment3;
    rt::Ref<UIAtlasSprite> segment4;
    // The whole seconds left, shown over the ring while it runs (none when the prefab has no label).
    rt::Ref<UILabel> secondsLabel;
    int32_t shownSeconds;
    float total;
    float remaining;
    float quarter;
    float fillStep;
    int32_t warnAt;
    rt::Ref<rt::String> warningSound;
    rt::Ref<CountdownCallback> onFinished;

    void Start();
    void OnDestroy();
    void Begin(int32_t seconds, rt::Ref<CountdownCallback> whenDone, int32_t warnFrom, rt::Ref<rt::String> sound);
    void Stop();
    void Tick();
    void Warn();
    void OnTableRequest(int32_t, int32_t) { Stop(); }
    void OnFrame106(rt::Ref<ByteArray>) { Stop(); }
    void OnPopupClosed() { Stop(); }
    // The segment that drains with `left` seconds to go: 1, 4, 2, 3 by quarter; null above the total.
    rt::Ref<UIAtlasSprite> DrainingSegment(float left);

private:
    void ShowSeconds(float left);
};

class ReadyCountdown : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ReadyCountdown, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kTickMethod = "Tick";

    rt::Ref<UIAtlasSprite> countingSprite;
    rt::Ref<UILabel> label;
    int32_t startCount;
    int32_t currentCount;

    void ctor() { startCount = 5; }
    void Start();
    void Begin();
    void Tick();
    void Finish();
};

class WaitingDotsLabel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(WaitingDotsLabel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kTexts[4] = {"", ".", "..", "..."};
    static constexpr int32_t kFramesPerStep = 10;

    rt::Ref<UILabel> label;
    int32_t step;
    int32_t frameCounter;

    void Update();
};
