#pragma once
// What the table's views share: tween argument tables from key and value pairs, card faces made
// from the card prefab, the action plates' words, and the liveness test of engine objects.
#include "Game/Screens/ScreenSupport.h"
#include "Game/Screens/Table/CardView.h"
#include "Game/Tween/HashTween.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <initializer_list>
#include <utility>

// A tween argument table: each key (a TweenKeys text) with its boxed value.
rt::Ref<Hashtable> TableTweenArgs(std::initializer_list<std::pair<const char*, rt::Ref<rt::Object>>> items);
template <class V>
rt::Ref<rt::Object> TableBoxed(V value)
{
    return rt::Ref<rt::Object>(rt::BoxValue(value));
}

// A copy of the card prefab under `parent`, at the local position, and its card view. Raises
// NullReferenceException when the prefab or its view is missing.
rt::Ref<CardView> MakeTableCard(rt::Ref<OlvexEngine::GameObject> parent, OlvexEngine::Vector3 position);

// An action plate's words (its word child's label, ContentNames::kActionWordChild) for the action
// kind, in the player's language, drawn at `depth` over the plate; a kind without words, or a plate
// without the child, leaves them as they are.
void ShowActionWord(rt::Ref<OlvexEngine::GameObject> plate, int32_t kind, int32_t depth);

inline bool TableObjectAlive(OlvexEngine::Object* object)
{
    return OlvexEngine::Object::op_Implicit(object);
}
