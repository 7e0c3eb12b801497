#pragma once
// One card of the own hand on screen: a draggable toolkit item that knows its card code, value
// index, suit and sprite name, shows the face on the object's atlas sprite, and remembers the place
// it returns to after a drag. `CardValueComparer` orders card objects by the value index of their
// CardItem (CardFace::SortCards).
// Threads: main thread only.
#include <cstdint>

#include "Game/UIToolkit/Interaction/UIDragDrop.h"

class CardItem : public UIDraggableItem
{
    OLX_CLASS(CardItem, UIDraggableItem)

public:
    int32_t code;
    int32_t valueIndex;
    int32_t suit;
    int32_t depth;
    rt::Ref<rt::String> spriteName;
    OlvexEngine::Vector3 restPosition;

    // Stores the code with its value index, suit and sprite name (through the current rules) and
    // shows the sprite on the object's atlas sprite, when it has one.
    void SetCard(int32_t cardCode);
    int32_t Code() const { return code; }
    int32_t ValueIndex() const { return valueIndex; }
    void SetHomePosition(OlvexEngine::Vector3 position) { restPosition = position; }
    void SetDepth(int32_t value);
};

// Compares two card objects by their CardItem's value index (-1, 0 or 1). Anything that is not a
// game object with a CardItem raises NullReferenceException.
class CardValueComparer : public rt::Object
{
    OLX_CLASS(CardValueComparer, rt::Object)

public:
    int32_t Compare(rt::Ref<rt::Object> a, rt::Ref<rt::Object> b);
};
