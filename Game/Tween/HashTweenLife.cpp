// The tween's life cycle: wake, wait, start (conflicts, targets), step, complete, repeat, callbacks
// and disposal, all inside the engine's script messages and coroutines of the component.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenTable.h"
#include "Platform/Corlib/System/Strings.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/YieldInstructions.h"

using namespace OlvexEngine;
using namespace TweenTable;

namespace
{
// A null string matches no text, so a tween whose `kind` was not set takes none of the branches
// chosen by kind.
bool IsText(const char* a, const rt::Ref<rt::String>& b)
{
    return b && rt::StringToUtf8(b.get()) == a;
}
// The value's own equality: numbers and vectors by value, texts by characters, objects by identity.
bool ValuesEqual(rt::Object* a, rt::Object* b)
{
    // The pointer test comes first so that two nulls count as equal, while a null `a` against a
    // value gives false without a call through null.
    return a == b || (a != nullptr && a->Equals(b));
}
// The method names the pause operation stops and the life cycle starts.
constexpr const char* kWaitStartDelay = "WaitStartDelay";
constexpr const char* kRestartAfterDelay = "RestartAfterDelay";
} // namespace

void HashTween::Awake()
{
    cachedTransform = get_transform();
    ReadArguments();
    lastRealTime = Time::get_realtimeSinceStartup();
}

// On this path `resumeStart` is false, so the nested coroutine merely waits and the run begins
// here, once. With no delay the run begins without yielding.
rt::Enumerator HashTween::Start()
{
    if (startDelay > 0.0f)
        co_yield StartCoroutine(rt::NewStringUtf8(kWaitStartDelay));
    BeginRun();
}

// An enable that does not follow a pause changes nothing. Elapsed time and progress are left as
// they were, so a paused run goes on from where it stopped.
void HashTween::OnEnable()
{
    if (!isPaused)
        return;
    isPaused = false;
    if (startDelay > 0.0f)
    {
        // No `Start` coroutine waits on this delay, so the flag tells `WaitStartDelay` to begin
        // the run itself when the wait ends.
        resumeStart = true;
        ResumeStartDelay();
    }
}

void HashTween::ResumeStartDelay()
{
    StartCoroutine(rt::NewStringUtf8(kWaitStartDelay));
}

rt::Enumerator HashTween::WaitStartDelay()
{
    delayStartedAt = Time::get_time();
    co_yield rt::New<WaitForSeconds>(startDelay);
    if (resumeStart)
    {
        resumeStart = false;
        BeginRun();
    }
}

// The wait between repeats. `isRestart` must be set before `BeginRun`, which then skips the
// conflict check and target preparation and keeps the targets of the first run.
rt::Enumerator HashTween::RestartAfterDelay()
{
    if (startDelay > 0.0f)
    {
        delayStartedAt = Time::get_time();
        co_yield rt::New<WaitForSeconds>(startDelay);
    }
    isRestart = true;
    BeginRun();
}

void HashTween::BeginRun()
{
    SendCallback(TweenKeys::kOnBegin);
    if (!isRestart)
    {
        ResolveConflicts();
        PrepareTargets();
    }
    // Stepped aside or refused by its preparer: it goes at the end of the frame without a step.
    if (isRetired)
        return;
    if (IsText(TweenKeys::kKindPlayOnce, kind))
        boundSource->PlayOneShot(boundSource->get_clip(), 1.0f);
    // Opens the gate for the frame messages. It also makes this tween visible to the conflict
    // check of later ones, and as it is still false during this tween's own check, the walk there
    // passes over itself.
    isRunning = true;
}

void HashTween::Update()
{
    if (!isRunning || usesPhysics)
        return;
    // A step applies the current progress and then advances it, so the value that crosses the end
    // is left to `CompleteRun`. With a duration of 1 and frames of 0.4, the steps apply 0, 0.4 and
    // 0.8; progress is then 1.2, and the next frame applies exactly 1.
    if (isReversed ? progress > 0.0f : progress < 1.0f)
        StepRun();
    else
        CompleteRun();
}

void HashTween::FixedUpdate()
{
    if (!isRunning || !usesPhysics)
        return;
    if (isReversed ? progress > 0.0f : progress < 1.0f)
        StepRun();
    else
        CompleteRun();
}

// Moves, jitters and jolts that face a target keep turning toward it after the frame's steps.
void HashTween::LateUpdate()
{
    if (!isRunning || !Has(arguments.get(), TweenKeys::kFaceTarget))
        return;
    if (IsText(TweenKeys::kKindTravel, kind) || IsText(TweenKeys::kKindJitter, kind) || IsText(TweenKeys::kKindJolt, kind))
        StepLook(get_gameObject(), arguments);
}

void HashTween::StepRun()
{
    apply->Invoke();
    SendCallback(TweenKeys::kOnStep);
    AdvanceProgress();
}

void HashTween::AdvanceProgress()
{
    const float now = Time::get_realtimeSinceStartup();
    // `elapsed` grows in both directions and only the mapping is turned round: 0.5 of a duration
    // of 2 gives progress 0.25 forward and 0.75 reversed.
    elapsed += realClock ? now - lastRealTime : Time::get_deltaTime();
    progress = isReversed ? 1.0f - elapsed / duration : elapsed / duration;
    lastRealTime = now;
}

void HashTween::CompleteRun()
{
    isRunning = false;
    // Snaps an overshoot to the end it passed: 1.2 becomes 1 and -0.2 becomes 0, so the last apply
    // lands on the exact end value.
    progress = progress > 0.5f ? 1.0f : 0.0f;
    apply->Invoke();
    if (IsText(TweenKeys::kKindNumeric, kind))
        SendCallback(TweenKeys::kOnStep);
    if (repeatMode != int32_t(RepeatMode::None))
        RepeatRun();
    else
        Retire();
    // Sent after each pass, repeats included. After `Retire` it still gets out, because the engine
    // destroys the component at the end of the frame.
    SendCallback(TweenKeys::kOnEnd);
}

void HashTween::RepeatRun()
{
    // Progress stays at the end just reached, which is where the reversed pass starts.
    if (repeatMode == int32_t(RepeatMode::BackAndForth))
    {
        isReversed = !isReversed;
        elapsed = 0.0f;
        StartCoroutine(rt::NewStringUtf8(kRestartAfterDelay));
    }
    else if (repeatMode == int32_t(RepeatMode::Restart))
    {
        elapsed = 0.0f;
        progress = 0.0f;
        // Puts the object back at its start before the delay, so it waits there and not at the
        // end.
        apply->Invoke();
        StartCoroutine(rt::NewStringUtf8(kRestartAfterDelay));
    }
}

void HashTween::SendCallback(const char* key)
{
    Hashtable* table = arguments.get();
    if (!Has(table, key) || Has(table, TweenKeys::kChildTween))
        return;
    // The receiver and the argument are stored under keys built from the callback's own key.
    // Without a receiver entry the message goes to the tween's own object.
    const std::string targetKey = std::string(key) + TweenKeys::kTarget;
    const std::string argumentKey = std::string(key) + TweenKeys::kArgumentSuffix;
    rt::Ref<GameObject> receiver = get_gameObject();
    if (Has(table, targetKey.c_str()))
        receiver = rt::Ref<GameObject>(rt::Cast<GameObject>(Get(table, targetKey.c_str())));
    rt::Object* name = Get(table, key);
    if (name == nullptr || name->klass_ != rt::ClassOf<rt::String>())
    {
        Debug::LogError(rt::Ref<rt::Object>(rt::NewStringUtf8(
            ("Tween callback \"" + std::string(key) + "\" must name a method; the tween stops.").c_str())));
        Object::Destroy(rt::Ref<Object>(this));
        return;
    }
    receiver->SendMessage(rt::Ref<rt::String>(static_cast<rt::String*>(name)),
                          table->get_Item(Key(argumentKey.c_str())), SendMessageOptions::DontRequireReceiver);
}

void HashTween::ResolveConflicts()
{
    rt::Ref<rt::Array<rt::Ref<HashTween>>> tweens = get_gameObject()->GetComponents<HashTween>();
    const rt::Ref<rt::Object> idKey = Key(TweenKeys::kTweenId);
    for (rt::Ref<HashTween>& other : *tweens)
    {
        if (IsText(TweenKeys::kKindNumeric, other->kind))
            return;
        if (!other->isRunning || !sys::Str::Equals(other->kind, kind))
            continue;
        if (!sys::Str::Equals(other->mode, mode))
            return;
        Hashtable* theirs = other->arguments.get();
        // With equal counts, finding each of our keys in the other table proves that both hold the
        // same keys, so a walk in one direction is enough.
        if (theirs->get_Count() != arguments->get_Count())
        {
            other->Retire();
            return;
        }
        for (sys::Collections::DictionaryEntry entry : *arguments)
        {
            // The id must be present in both tables, but its value is not compared, as it names
            // the single tween.
            const bool isId = entry.Key->Equals(idKey.get());
            if (!theirs->ContainsKey(entry.Key) ||
                (!isId && !ValuesEqual(entry.Value.get(), theirs->get_Item(entry.Key).get())))
            {
                other->Retire();
                return;
            }
        }
        // Identical to a running tween, its id apart: this one steps aside.
        Retire();
    }
}

// Destruction waits for the end of the frame, so `isRetired` is what stops `BeginRun` from
// starting the run meanwhile. The registry entry is found by id, and the loop ends right after the
// removal, which shifts the later indices.
void HashTween::Retire()
{
    isRetired = true;
    TweenList* list = Registry();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        rt::Object* id = list->get_Item(i)->get_Item(Key(TweenKeys::kTweenId)).get();
        if (id != nullptr && id->Equals(tweenId.get()))
        {
            list->RemoveAt(i);
            break;
        }
    }
    Object::Destroy(rt::Ref<Object>(this));
}
