#pragma once
// Tweens on engine game objects with the clock in the test's hands: every Frame() advances the
// time manager (the script Time) and the delayed calls (coroutine waits) by 1/32 s, then runs the
// script updates, fixed updates and late updates and the end-of-frame destroys.
#include "Game/Tween/HashTween.h"
#include "Game/Tween/TweenKeys.h"
#include "Platform/Ravlet/Box.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/EngineApiClasses.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Tests/Runtime/EngineAPI/Objects/FrameClockTestSupport.h"

#include <initializer_list>

namespace tween_test
{
using namespace OlvexEngine;
using ObjectArray = rt::Array<rt::Ref<rt::Object>>;
using GO = rt::Ref<OlvexEngine::GameObject>;

inline rt::Ref<rt::Object> S(const char* text)
{
    return rt::Ref<rt::Object>(rt::NewStringUtf8(text));
}
template <class V>
rt::Ref<rt::Object> B(V value)
{
    return rt::Ref<rt::Object>(rt::BoxValue(value));
}
inline rt::Ref<ObjectArray> Pairs(std::initializer_list<rt::Ref<rt::Object>> items)
{
    rt::Ref<ObjectArray> array = rt::NewArray<rt::Ref<rt::Object>>(int32_t(items.size()));
    int32_t i = 0;
    for (const rt::Ref<rt::Object>& item : items)
        (*array)[i++] = item;
    return array;
}
inline rt::Ref<Hashtable> Args(std::initializer_list<rt::Ref<rt::Object>> items)
{
    return HashTween::BuildArgs(Pairs(items));
}

class TweenWorld : public FrameClockTest
{
protected:
    void SetUp() override
    {
        EnsureScriptingEngine();
        // The engine image as the client links it, so exceptions are reported through its own
        // helpers (a test program otherwise links only the classes its code reaches).
        PublishEngineApiClasses();
        RegisterApplicationInternalCalls();
        RegisterMathInternalCalls();
        EngineObjectTest::SetUp();
        StartFrameClock();
        HashTween::Registry()->Clear();
    }
    void TearDown() override
    {
        HashTween::Registry()->Clear();
        EngineObjectTest::TearDown();
        StopFrameClock();
    }
    // A launch of the cleaned table on the object, as the entry points do; the component it added.
    static rt::Ref<HashTween> Launch(const GO& go, rt::Ref<Hashtable> args, const char* kind, const char* mode)
    {
        rt::Ref<Hashtable> clean = HashTween::NormalizeArgs(args);
        clean->set_Item(S(TweenKeys::kKind), S(kind));
        clean->set_Item(S(TweenKeys::kMode), S(mode));
        HashTween::AttachTween(go, clean);
        rt::Ref<rt::Array<rt::Ref<HashTween>>> all = go->GetComponents<HashTween>();
        return all->Length() == 0 ? rt::Ref<HashTween>() : (*all)[all->Length() - 1];
    }
    static int32_t Count(const GO& go) { return go->GetComponents<HashTween>()->Length(); }
};
} // namespace tween_test
