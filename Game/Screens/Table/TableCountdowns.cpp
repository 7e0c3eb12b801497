/*
 * Runs the table's small clocks, mostly on the engine's repeating calls by method name. The turn
 * clock and the ring share a pattern: Begin stores the new values and starts a tick stream only if
 * none is running, Tick counts down and sounds the warning, and the callback is invoked only when
 * the time runs out, not by Stop. Game events can end a clock early; the turn clock hears them
 * while enabled, the ring from Start until it is destroyed. The ready countdown records its
 * completion in GameGlobals, so later starts skip it. The dots label alone counts frames instead
 * of seconds.
 */
#include "Game/Screens/Table/TableCountdowns.h"

#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/Screens/Table/TableViewSupport.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <cmath>
#include <string>

OLX_REGISTER(TurnCountdown, "", rt::kGameImageName)
{
    c.ctor(&TurnCountdown::ctor);
    c.field("labelObject", &TurnCountdown::labelObject, rt::Public);
    c.field("remaining", &TurnCountdown::remaining, rt::Public);
    c.field("warnAt", &TurnCountdown::warnAt, rt::Public);
    c.field("warningSound", &TurnCountdown::warningSound, rt::Public);
    c.field("hideWhenDone", &TurnCountdown::hideWhenDone, rt::Public);
    c.field("ownSeat", &TurnCountdown::ownSeat, rt::Public);
    // InvokeRepeating and CancelInvoke refer to this name through kTickMethod, so both have to
    // match.
    c.method("Tick", &TurnCountdown::Tick);
    c.method("OnEnable", &TurnCountdown::OnEnable);
    c.method("OnDisable", &TurnCountdown::OnDisable);
}
OLX_REGISTER(CountdownRing, "", rt::kGameImageName)
{
    c.field("segment1", &CountdownRing::segment1, rt::Public);
    c.field("segment2", &CountdownRing::segment2, rt::Public);
    c.field("segment3", &CountdownRing::segment3, rt::Public);
    c.field("segment4", &CountdownRing::segment4, rt::Public);
    c.field("secondsLabel", &CountdownRing::secondsLabel, rt::Public);
    c.method("Start", &CountdownRing::Start);
    c.method("OnDestroy", &CountdownRing::OnDestroy);
    c.method("Tick", &CountdownRing::Tick);
    c.method("Warn", &CountdownRing::Warn);
}
OLX_REGISTER(ReadyCountdown, "", rt::kGameImageName)
{
    c.ctor(&ReadyCountdown::ctor);
    c.field("countingSprite", &ReadyCountdown::countingSprite, rt::Public);
    c.field("label", &ReadyCountdown::label, rt::Public);
    c.field("startCount", &ReadyCountdown::startCount, rt::Public);
    c.method("Start", &ReadyCountdown::Start);
    c.method("Tick", &ReadyCountdown::Tick);
}
OLX_REGISTER(WaitingDotsLabel, "", rt::kGameImageName)
{
    c.field("label", &WaitingDotsLabel::label, rt::Public);
    c.method("Update", &WaitingDotsLabel::Update);
}

// ---- TurnCountdown

void TurnCountdown::ctor()
{
    // With this default, a Stop before the first Begin still hides the clock.
    hideWhenDone = true;
}

void TurnCountdown::Begin(int32_t seconds, rt::Ref<CountdownCallback> whenDone, int32_t warnFrom,
                          rt::Ref<rt::String> sound, bool hide)
{
    // Tick subtracts before it shows, and its first call comes at once. Begin(10) therefore shows
    // 9 immediately and reaches 0, and the callback, 9 seconds later.
    remaining = seconds;
    callback = whenDone;
    warnAt = warnFrom;
    warningSound = sound;
    hideWhenDone = hide;
    rt::Ref<OlvexEngine::GameObject> self = get_gameObject();
    // Activating the object also runs OnEnable, which subscribes the clock to the game events.
    if (!self->get_activeSelf())
        self->SetActive(true);
    // A running clock takes the new values on its next tick; a second stream would double its pace.
    if (IsInvoking(ScreenText(kTickMethod)))
        return;
    InvokeRepeating(ScreenText(kTickMethod), 0.0f, 1.0f);
}

void TurnCountdown::Stop()
{
    if (IsInvoking(ScreenText(kTickMethod)))
        CancelInvoke(ScreenText(kTickMethod));
    // Hides even when no tick was running, so Stop can also put away an idle clock.
    if (hideWhenDone)
        get_gameObject()->SetActive(false);
}

void TurnCountdown::Tick()
{
    remaining -= 1;
    rt::Ref<UILabel> label =
        OlvexEngine::Object::op_Implicit(labelObject.get()) ? labelObject->GetComponent<UILabel>() : nullptr;
    // Without a label the clock gives up: the tick ends, the object stays as it is and the
    // callback is not invoked.
    if (!OlvexEngine::Object::op_Implicit(label.get()))
    {
        CancelInvoke(ScreenText(kTickMethod));
        OlvexEngine::Debug::LogError(rt::Ref<rt::Object>(ScreenText(kNoLabelLine)));
        return;
    }
    label->SetText(ScreenText(std::to_string(remaining)));
    // Runs on each tick, so warnAt 3 sounds at 3, 2, 1 and 0. A warnAt of 0 turns the warning off.
    if (warnAt > 0 && warningSound && warnAt >= remaining)
        if (rt::Ref<GameSoundPlayer> player = GameSoundPlayer::Instance; OlvexEngine::Object::op_Implicit(player.get()))
            player->PlayEffect(warningSound);
    if (remaining > 0)
        return;
    // The order matters: the tick is cancelled and the object hidden before the callback runs. A
    // callback that calls Begin again thus finds no running stream, starts a fresh one and is not
    // hidden afterwards.
    CancelInvoke(ScreenText(kTickMethod));
    if (hideWhenDone)
        get_gameObject()->SetActive(false);
    if (callback)
        callback->Invoke();
}

void TurnCountdown::OnTableRequest(int32_t, int32_t)
{
    if (ownSeat)
        Stop();
}

void TurnCountdown::OnEnable()
{
    // Tied to enabling, so a hidden clock hears no events and showing it again does not subscribe
    // it twice. OnDisable has to mirror this list.
    GameEvents::AddTableRequest(rt::Bind(this, &TurnCountdown::OnTableRequest));
    GameEvents::AddFrame106(rt::Bind(this, &TurnCountdown::OnFrame106));
    GameEvents::AddPopupClosed(rt::Bind(this, &TurnCountdown::OnPopupClosed));
}

void TurnCountdown::OnDisable()
{
    GameEvents::RemoveTableRequest(rt::Bind(this, &TurnCountdown::OnTableRequest));
    GameEvents::RemoveFrame106(rt::Bind(this, &TurnCountdown::OnFrame106));
    GameEvents::RemovePopupClosed(rt::Bind(this, &TurnCountdown::OnPopupClosed));
}

// ---- CountdownRing

void CountdownRing::Start()
{
    for (UIAtlasSprite* segment : {segment1.get(), segment2.get(), segment3.get(), segment4.get()})
        if (TableObjectAlive(segment))
            segment->SetFillAmount(1.0f);
    // Subscribed until destruction, so events also reach a ring that is hidden or idle; Stop
    // returns early in that case.
    GameEvents::AddTableRequest(rt::Bind(this, &CountdownRing::OnTableRequest));
    GameEvents::AddFrame106(rt::Bind(this, &CountdownRing::OnFrame106));
    GameEvents::AddPopupClosed(rt::Bind(this, &CountdownRing::OnPopupClosed));
}

void CountdownRing::OnDestroy()
{
    GameEvents::RemoveTableRequest(rt::Bind(this, &CountdownRing::OnTableRequest));
    GameEvents::RemoveFrame106(rt::Bind(this, &CountdownRing::OnFrame106));
    GameEvents::RemovePopupClosed(rt::Bind(this, &CountdownRing::OnPopupClosed));
}

void CountdownRing::Begin(int32_t seconds, rt::Ref<CountdownCallback> whenDone, int32_t warnFrom,
                          rt::Ref<rt::String> sound)
{
    total = float(seconds);
    remaining = total;
    for (const rt::Ref<UIAtlasSprite>& segment : {segment1, segment2, segment3, segment4})
    {
        segment->SetFillAmount(1.0f);
        segment->get_gameObject()->SetActive(true);
    }
    quarter = total * 0.25f;
    // The share of a segment lost per tick. For 20 seconds a quarter is 5 seconds or 100 ticks, so
    // the step is 0.01 and a segment empties just as its quarter ends. With 0 seconds Tick
    // finishes before it drains anything.
    fillStep = 1.0f / (quarter / kTickSeconds);
    warnAt = warnFrom;
    warningSound = sound;
    onFinished = whenDone;
    // No real count is negative, so this forces the first ShowSeconds to write the label.
    shownSeconds = -1;
    ShowSeconds(remaining);
    get_gameObject()->SetActive(true);
    // One tick stream only: a second one would drain the ring twice as fast.
    if (!IsInvoking(ScreenText(kTickMethod)))
        InvokeRepeating(ScreenText(kTickMethod), 0.0f, kTickSeconds);
}

void CountdownRing::Stop()
{
    if (!IsInvoking(ScreenText(kTickMethod)))
        return;
    CancelInvoke(ScreenText(kTickMethod));
    // The warning repeats on its own stream and would go on sounding if only the tick were
    // cancelled.
    CancelInvoke(ScreenText(kWarnMethod));
    get_gameObject()->SetActive(false);
}

rt::Ref<UIAtlasSprite> CountdownRing::DrainingSegment(float left)
{
    const float q = quarter;
    if (left > total)
        return nullptr;
    // With a total of 20 a quarter is 5: above 15 segment1 drains, above 10 segment4, above 5
    // segment2, and from 5 down segment3. The comparisons are strict, so exactly 15 already
    // belongs to segment4.
    if (left > 3.0f * q)
        return segment1;
    if (left > 2.0f * q)
        return segment4;
    if (left > q)
        return segment2;
    return segment3;
}

void CountdownRing::Tick()
{
    const float r = remaining;
    // Checked before draining, so the ring ends on the tick after the remaining time reached zero.
    if (r <= 0.0f)
    {
        CancelInvoke(ScreenText(kTickMethod));
        CancelInvoke(ScreenText(kWarnMethod));
        if (onFinished)
            onFinished->Invoke();
        get_gameObject()->SetActive(false);
        return;
    }
    if (rt::Ref<UIAtlasSprite> segment = DrainingSegment(r))
        segment->SetFillAmount(segment->GetFillAmount() - fillStep);
    // Ticks come twenty times a second, so the IsInvoking test is what keeps a single warning
    // stream; its first sound comes at once.
    if (warnAt >= 1 && warningSound && r <= float(warnAt) && !IsInvoking(ScreenText(kWarnMethod)))
        InvokeRepeating(ScreenText(kWarnMethod), 0.0f, kWarnSeconds);
    remaining = r - kTickSeconds;
    ShowSeconds(remaining);
}

// Rounds up after taking off a thousandth, because repeated subtraction of 0.05 can leave
// 4.0000005 where 4 is meant, and that should show 4 and not 5. With 0.05 left it shows 1.
void CountdownRing::ShowSeconds(float left)
{
    if (!TableObjectAlive(secondsLabel.get()))
        return;
    // The second under way counts as one left, so the ring shows 1 until it runs out.
    const int32_t seconds = left > 0.0f ? int32_t(std::ceil(left - 1e-3f)) : 0;
    // Many ticks fall within one second; the label is written only when the number changes.
    if (seconds == shownSeconds)
        return;
    shownSeconds = seconds;
    secondsLabel->SetText(ScreenText(std::to_string(seconds)));
}

void CountdownRing::Warn()
{
    if (rt::Ref<GameSoundPlayer> player = GameSoundPlayer::Instance; OlvexEngine::Object::op_Implicit(player.get()))
        player->PlayEffect(warningSound);
}

// ---- ReadyCountdown

void ReadyCountdown::Start()
{
    label->get_gameObject()->SetActive(false);
    label->SetText(ScreenText(std::to_string(currentCount)));
    currentCount = startCount;
    // Once a countdown has finished in this run, the label stays hidden and no tick starts.
    if (GameGlobals::ReadyCountdownShown)
        return;
    Begin();
}

void ReadyCountdown::Begin()
{
    countingSprite->SetSpriteName(ScreenText(UIAssetNames::kCountdownCounting));
    label->get_gameObject()->SetActive(true);
    currentCount = startCount;
    // The first tick comes at once and lowers the count before showing it, so a startCount of 5
    // shows 4, 3, 2, 1 and finishes 4 seconds after the start.
    InvokeRepeating(ScreenText(kTickMethod), 0.0f, 1.0f);
}

void ReadyCountdown::Tick()
{
    GameLog::Log(ScreenText("ready countdown " + std::to_string(currentCount)));
    if (currentCount < 2)
    {
        CancelInvoke(ScreenText(kTickMethod));
        // Set at the end and not at the start, so a countdown cut short by leaving the table runs
        // again next time.
        GameGlobals::ReadyCountdownShown = true;
        Finish();
        return;
    }
    currentCount -= 1;
    label->SetText(ScreenText(std::to_string(currentCount)));
}

void ReadyCountdown::Finish()
{
    countingSprite->SetSpriteName(ScreenText(UIAssetNames::kCountdownFinished));
    label->get_gameObject()->SetActive(false);
    currentCount = startCount;
}

// ---- WaitingDotsLabel

void WaitingDotsLabel::Update()
{
    // Holds the counter from before the increment, so the text changes on frame 0 and, as the
    // counter wraps at 10, every tenth frame after that. The four texts take 40 frames, and the
    // pace follows the frame rate.
    const int32_t shown = frameCounter;
    frameCounter += 1;
    if (shown == 0)
    {
        label->SetText(ScreenText(kTexts[step]));
        step = (step + 1) % 4;
    }
    if (frameCounter == kFramesPerStep)
        frameCounter = 0;
}
