#pragma once
// Reading an argument table by the library's lower-case keys, with the exact-type rule: a value
// read as a float, flag or vector must be a box of exactly that type (InvalidCastException
// otherwise, NullReferenceException for a null value).
#include "Game/Tween/HashTween.h"
#include "Game/Tween/TweenKeys.h"
#include "Platform/Ravlet/Box.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace TweenTable
{
// The managed text of a key. Keys are looked up many times a frame by every running tween, so
// each text is made once and kept (main thread only, like the whole library).
rt::Ref<rt::Object> Key(const char* text);
inline bool IsExactly(rt::Object* value, const rt::ClassRecord* klass)
{
    return value != nullptr && value->klass_ == klass;
}
inline bool Has(Hashtable* table, const char* key)
{
    return table->ContainsKey(Key(key));
}
inline rt::Object* Get(Hashtable* table, const char* key)
{
    return table->get_Item(Key(key)).get();
}
template <class V>
V Exact(rt::Object* value)
{
    if (value == nullptr)
        rt::ThrowNullReference();
    if (value->klass_ != rt::ClassOf<V>())
        rt::ThrowInvalidCast(value->klass_, rt::ClassOf<V>());
    V v;
    std::memcpy(&v, rt::UnboxAddress(value), sizeof v);
    return v;
}
// An engine object whose run-time class is exactly T (a subclass does not do).
template <class T>
T* ExactObject(rt::Object* value)
{
    if (value == nullptr)
        rt::ThrowNullReference();
    if (value->klass_ != rt::ClassOf<T>())
        rt::ThrowInvalidCast(value->klass_, rt::ClassOf<T>());
    return static_cast<T*>(value);
}
template <class V>
V Read(Hashtable* table, const char* key, V fallback)
{
    return Has(table, key) ? Exact<V>(Get(table, key)) : fallback;
}
inline rt::Ref<rt::String> ReadText(Hashtable* table, const char* key)
{
    return rt::Ref<rt::String>(rt::Cast<rt::String>(Get(table, key)));
}
// Turns the transform to look at the table's `faceTarget` (exactly a Transform, or exactly a
// Vector3 point; anything else turns nothing), with `upAxis` or the default up.
inline void LookAtFaceTarget(OlvexEngine::Transform* t, Hashtable* table)
{
    using OlvexEngine::Transform;
    using OlvexEngine::Vector3;
    const Vector3 up = Has(table, TweenKeys::kUpAxis) ? Exact<Vector3>(Get(table, TweenKeys::kUpAxis))
                                                      : HashTweenDefaults::upAxis;
    rt::Object* face = Get(table, TweenKeys::kFaceTarget);
    if (IsExactly(face, rt::ClassOf<Transform>()))
        t->LookAt(rt::Ref<Transform>(static_cast<Transform*>(face)), up);
    else if (IsExactly(face, rt::ClassOf<Vector3>()))
        t->LookAt(Exact<Vector3>(face), up);
}

// `faceAxis` naming one axis key keeps only that axis of `turned`, the others back at `start`;
// any other text keeps all three.
inline void KeepFaceAxis(const std::string& axis, OlvexEngine::Vector3& turned, OlvexEngine::Vector3 start)
{
    if (axis == TweenKeys::kAxisX)
        turned.y = start.y, turned.z = start.z;
    else if (axis == TweenKeys::kAxisY)
        turned.x = start.x, turned.z = start.z;
    else if (axis == TweenKeys::kAxisZ)
        turned.x = start.x, turned.y = start.y;
}

// The convenience forms' table: key, value, key, value ... in the order given.
inline rt::Ref<Hashtable> Pairs(std::initializer_list<std::pair<const char*, rt::Ref<rt::Object>>> entries)
{
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> pairs(rt::NewArray<rt::Ref<rt::Object>>(int32_t(2 * entries.size())));
    int32_t i = 0;
    for (const auto& [key, value] : entries)
    {
        (*pairs)[i++] = Key(key);
        (*pairs)[i++] = value;
    }
    return HashTween::BuildArgs(pairs);
}
template <class V>
rt::Ref<rt::Object> Boxed(V value)
{
    return rt::Ref<rt::Object>(rt::BoxValue(value));
}
// {key: value, duration: seconds}.
template <class V>
rt::Ref<Hashtable> ValueAndDuration(const char* key, V value, float seconds)
{
    return Pairs({{key, Boxed(value)}, {TweenKeys::kDuration, Boxed(seconds)}});
}
// {loudness, playbackRate, duration}, the sound forms' table.
inline rt::Ref<Hashtable> SoundArgs(float loudness, float playbackRate, float seconds)
{
    return Pairs({{TweenKeys::kLoudness, Boxed(loudness)},
                  {TweenKeys::kPlaybackRate, Boxed(playbackRate)},
                  {TweenKeys::kDuration, Boxed(seconds)}});
}
} // namespace TweenTable
