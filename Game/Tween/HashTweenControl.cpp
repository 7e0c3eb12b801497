// Pausing, resuming, stopping and counting tweens by object, kind filter or name, or all of them.
// Object forms work on the object's components; the "all" forms find the objects through the
// registry. A record whose object has been destroyed (a card removed mid-tween) is dropped by the
// "all" forms instead of failing them, so one lost object cannot wedge every later call.
#include "Game/Tween/HashTween.h"

#include "Game/Tween/TweenKeys.h"
#include "Game/Tween/TweenTable.h"
#include "Platform/Corlib/System/Strings.h"
#include "Runtime/EngineAPI/System/Application.h"

using namespace OlvexEngine;
using namespace TweenTable;

namespace
{
using GameObjectRef = rt::Ref<GameObject>;
using Components = rt::Ref<rt::Array<rt::Ref<HashTween>>>;

// The records' objects in registry order, dropping the records of destroyed objects.
rt::Ref<rt::Array<GameObjectRef>> LiveTargets()
{
    HashTween::TweenList* list = HashTween::Registry();
    // The walk runs backwards because RemoveAt(i) shifts every later record down by one. Going
    // forwards would skip the record after each one dropped.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
    {
        rt::Object* target = Get(list->get_Item(i).get(), TweenKeys::kTarget);
        // The engine's own bool conversion is asked here, because the reference held in a record
        // can outlive the object it points to.
        if (!Object::op_Implicit(rt::Cast<GameObject>(target)))
            list->RemoveAt(i);
    }
    // Sized after the pruning, so there is one slot per surviving record. An object with two
    // records appears twice. The array is separate from the registry, so callers can stop tweens
    // while they walk it.
    rt::Ref<rt::Array<GameObjectRef>> targets(rt::NewArray<GameObjectRef>(list->get_Count()));
    for (int32_t i = 0; i < list->get_Count(); ++i)
        (*targets)[i] = GameObjectRef(rt::Cast<GameObject>(Get(list->get_Item(i).get(), TweenKeys::kTarget)));
    return targets;
}

// The object, then (when asked) every object below it, each after its parent.
template <class Visit>
void ForSubtree(const GameObjectRef& go, bool children, Visit visit)
{
    // The object is visited before its transform is read, so a null object is reported by the
    // visitor's own check in ForMatching.
    visit(go);
    if (!children)
        return;
    rt::Ref<Transform> t = go->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        ForSubtree(t->GetChild(i)->get_gameObject(), true, visit);
}

// Runs act on each HashTween component of one object that passes the filter. A null kindFilter
// means "no filter" and lets every tween through, which is why the public filter forms reject null
// before they get here.
template <class Act>
void ForMatching(const GameObjectRef& go, const rt::Ref<rt::String>& kindFilter, Act act)
{
    if (!go)
        rt::ThrowNullReference();
    // The components are gathered into an array before act first runs, so the loop does not depend
    // on what act does to a tween.
    Components all = go->GetComponents<HashTween>();
    for (rt::Ref<HashTween>& tween : *all)
        if (!kindFilter.is_null_ref() ? HashTween::MatchesKind(tween->kind, tween->mode, kindFilter) : true)
            act(tween.get());
}
} // namespace

// Case-insensitive prefix test on kind followed directly by mode. With kind "move" and mode "to"
// the joined text is "moveto": the filters "Move" and "MOVETO" match, while "to" and "movetox" do
// not. A zero-length filter matches every tween.
bool HashTween::MatchesKind(rt::Ref<rt::String> kind, rt::Ref<rt::String> mode, rt::Ref<rt::String> kindFilter)
{
    if (!kindFilter)
        rt::ThrowNullReference();
    // A null kind or mode counts as empty text, but a null filter throws.
    const std::u16string joined = std::u16string(kind ? kind->View() : std::u16string_view()) +
                                  std::u16string(mode ? mode->View() : std::u16string_view());
    const int32_t length = kindFilter->Length();
    if (int32_t(joined.size()) < length)
        return false;
    rt::Ref<rt::String> head(rt::NewString(std::u16string_view(joined).substr(0, size_t(length))));
    return sys::Str::Equals(sys::Str::ToLower(head), sys::Str::ToLower(kindFilter));
}

// Only re-enables the component. The isPaused flag that Pause sets is not cleared in this method,
// and a tween that was never paused is simply enabled again.
void HashTween::Resume()
{
    set_enabled(true);
}

void HashTween::Pause()
{
    // Pausing twice without a resume subtracts the wait again: the game's timings rely on it.
    if (startDelay > 0.0f)
    {
        // Keeps only the unserved part of the delay. With startDelay 3, delayStartedAt 10 and the
        // clock at 11, 2 seconds remain. delayStartedAt is not moved, so a second pause at 11
        // leaves 1.
        startDelay -= Time::get_time() - delayStartedAt;
        // The wait is stopped by name, so this text must stay equal to the coroutine's name.
        StopCoroutine(rt::NewStringUtf8("WaitStartDelay"));
    }
    // Set before the component is disabled, so code that reacts to the disabling already sees the
    // flag.
    isPaused = true;
    set_enabled(false);
}

void HashTween::ResumeTweens(rt::Ref<GameObject> target) { ResumeTweens(target, false); }
void HashTween::ResumeTweens(rt::Ref<GameObject> target, bool children)
{
    ForSubtree(target, children, [](const GameObjectRef& go) { ForMatching(go, nullptr, [](HashTween* t) { t->Resume(); }); });
}
void HashTween::ResumeTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> kindFilter)
{
    ResumeTweens(target, kindFilter, false);
}
void HashTween::ResumeTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> kindFilter, bool children)
{
    // Without this check a null filter would reach ForMatching, be read as "no filter" and resume
    // every tween on the object.
    if (!kindFilter)
        rt::ThrowNullReference();
    ForSubtree(target, children,
               [&](const GameObjectRef& go) { ForMatching(go, kindFilter, [](HashTween* t) { t->Resume(); }); });
}
// Children are not walked here: a child with a tween of its own has its own record and is reached
// through that.
void HashTween::ResumeAllTweens()
{
    rt::Ref<rt::Array<GameObjectRef>> targets = LiveTargets();
    for (GameObjectRef& go : *targets)
        ResumeTweens(go);
}
// The null check on the filter sits in the per-object call, so a null filter throws only when
// there is at least one live target.
void HashTween::ResumeAllTweens(rt::Ref<rt::String> kindFilter)
{
    rt::Ref<rt::Array<GameObjectRef>> targets = LiveTargets();
    for (GameObjectRef& go : *targets)
        ResumeTweens(go, kindFilter);
}

void HashTween::PauseTweens(rt::Ref<GameObject> target) { PauseTweens(target, false); }
void HashTween::PauseTweens(rt::Ref<GameObject> target, bool children)
{
    ForSubtree(target, children, [](const GameObjectRef& go) { ForMatching(go, nullptr, [](HashTween* t) { t->Pause(); }); });
}
void HashTween::PauseTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> kindFilter)
{
    PauseTweens(target, kindFilter, false);
}
void HashTween::PauseTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> kindFilter, bool children)
{
    if (!kindFilter)
        rt::ThrowNullReference();
    ForSubtree(target, children,
               [&](const GameObjectRef& go) { ForMatching(go, kindFilter, [](HashTween* t) { t->Pause(); }); });
}
void HashTween::PauseAllTweens()
{
    rt::Ref<rt::Array<GameObjectRef>> targets = LiveTargets();
    for (GameObjectRef& go : *targets)
        PauseTweens(go);
}
void HashTween::PauseAllTweens(rt::Ref<rt::String> kindFilter)
{
    rt::Ref<rt::Array<GameObjectRef>> targets = LiveTargets();
    for (GameObjectRef& go : *targets)
        PauseTweens(go, kindFilter);
}

// Counts the records as they stand, without the pruning of LiveTargets, so the record of a
// destroyed object counts until an "all" form drops it.
int32_t HashTween::CountTweens()
{
    return Registry()->get_Count();
}
// Works from the kind and mode texts in the records, not from components. MatchesKind does the
// null check, so a null filter throws only if the registry holds a record.
int32_t HashTween::CountTweens(rt::Ref<rt::String> kindFilter)
{
    TweenList* list = Registry();
    int32_t count = 0;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Hashtable* record = list->get_Item(i).get();
        count += MatchesKind(ReadText(record, TweenKeys::kKind), ReadText(record, TweenKeys::kMode), kindFilter);
    }
    return count;
}
// Counts components on the object, whereas the forms without a target count registry records.
int32_t HashTween::CountTweens(rt::Ref<GameObject> target)
{
    if (!target)
        rt::ThrowNullReference();
    return target->GetComponents<HashTween>()->Length();
}
int32_t HashTween::CountTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> kindFilter)
{
    if (!kindFilter)
        rt::ThrowNullReference();
    int32_t count = 0;
    ForMatching(target, kindFilter, [&](HashTween*) { ++count; });
    return count;
}

void HashTween::StopTweens(rt::Ref<GameObject> target) { StopTweens(target, false); }
void HashTween::StopTweens(rt::Ref<GameObject> target, bool children)
{
    ForSubtree(target, children, [](const GameObjectRef& go) { ForMatching(go, nullptr, [](HashTween* t) { t->Retire(); }); });
}
void HashTween::StopTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> kindFilter)
{
    StopTweens(target, kindFilter, false);
}
void HashTween::StopTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> kindFilter, bool children)
{
    if (!kindFilter)
        rt::ThrowNullReference();
    ForSubtree(target, children,
               [&](const GameObjectRef& go) { ForMatching(go, kindFilter, [](HashTween* t) { t->Retire(); }); });
}
// Names are compared whole and without lowercasing, unlike kind filters, which match by prefix and
// ignore case.
void HashTween::StopNamedTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> name)
{
    StopNamedTweens(target, name, false);
}
void HashTween::StopNamedTweens(rt::Ref<GameObject> target, rt::Ref<rt::String> name, bool children)
{
    ForSubtree(target, children, [&](const GameObjectRef& go) {
        ForMatching(go, nullptr, [&](HashTween* t) {
            if (sys::Str::Equals(t->tweenName, name))
                t->Retire();
        });
    });
}
void HashTween::StopNamedTweens(rt::Ref<rt::String> name)
{
    rt::Ref<rt::Array<GameObjectRef>> targets = LiveTargets();
    for (GameObjectRef& go : *targets)
        StopNamedTweens(go, name);
}
void HashTween::StopAllTweens()
{
    rt::Ref<rt::Array<GameObjectRef>> targets = LiveTargets();
    for (GameObjectRef& go : *targets)
        StopTweens(go);
    // Has to come after LiveTargets: the objects to stop are found through the registry, so
    // clearing it first would leave nothing to stop.
    Registry()->Clear();
}
// Unlike the unfiltered form, this one does not clear the registry, because tweens that fail the
// filter go on running and still need their records.
void HashTween::StopAllTweens(rt::Ref<rt::String> kindFilter)
{
    rt::Ref<rt::Array<GameObjectRef>> targets = LiveTargets();
    for (GameObjectRef& go : *targets)
        StopTweens(go, kindFilter);
}
