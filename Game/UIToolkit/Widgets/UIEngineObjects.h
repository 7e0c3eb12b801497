#pragma once
// The kit's liveness test of an engine object: a null reference and an object whose engine side
// was destroyed both answer false, as the engine's own truth test does.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

inline bool Alive(const OlvexEngine::Object* obj)
{
    return OlvexEngine::Object::op_Implicit(obj);
}

template <class T>
inline bool Alive(const rt::Ref<T>& ref)
{
    return Alive(ref.get());
}
