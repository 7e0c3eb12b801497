#pragma once
// One card of the own hand on screen: a draggable toolkit item that knows its card code, value
// index, suit and sprite name and shows the face on the sprite of its face object (the second face
// object only follows the atlas). A click raises GameEvents::OnTableObject with the card's object;
// the end of a drag raises GameEvents::OnTableObjectPair with (the group it was lifted from, the
// group it lies in now), whatever it was dropped on. The table controller keeps the selection and
// shows or hides the card's selection mark. `CardValueComparer` orders card objects by the value
// index of their HandCardView (CardFace::SortCards).
// Failures: without its face object or the sprite on it ShowCard and SetDepth raise
// NullReferenceException after the steps before have taken effect.
// Threads: main thread only.
#include <cstdint>

#include "Game/UIToolkit/Interaction/Scrolling/UIDragDrop.h"

class UISpriteAtlas;

// What showing a card stores, the same for every card view.
struct CardLook
{
    int32_t valueIndex = 0;
    int32_t suit = 0;
    rt::Ref<rt::String> spriteName;
    rt::Ref<rt::String> description;
};

class HandCardView : public UIDraggableItem
{
    OLX_CLASS(HandCardView, UIDraggableItem)

public:
    rt::Ref<GameObject> faceObject;
    rt::Ref<GameObject> secondFaceObject;
    int32_t code;
    int32_t valueIndex;
    int32_t suit;
    int32_t depth;
    rt::Ref<rt::String> spriteName;
    rt::Ref<rt::String> description;
    OlvexEngine::Vector3 restPosition;
    rt::Ref<GameObject> dragStartParent;

    // Loads the atlas of the current card-face style (again on every call), puts it on the face and
    // on the second face when that one is active by itself, stores the code with its value index,
    // suit, sprite name and description, and shows the sprite on the face only.
    void ShowCard(int32_t cardCode);
    int32_t GetCode() const { return code; }
    int32_t GetValueIndex() const { return valueIndex; }
    int32_t GetSuit() const { return suit; }
    rt::Ref<rt::String> GetSpriteName() const { return spriteName; }
    int32_t GetDepth() const { return depth; }
    // Stores the depth and sets it on the face sprite only.
    void SetDepth(int32_t value);
    void SetHomePosition(OlvexEngine::Vector3 position) { restPosition = position; }
    OlvexEngine::Vector3 GetHomePosition() const { return restPosition; }
    // A copy of the selection-mark prefab under the card, its sprite one above the card's depth.
    void ShowSelectionMarker();
    // Destroys the mark when the card has one; unused assets are unloaded in every case.
    void HideSelectionMarker();
    void OnClick();

    void Start() override;
    void Update() override;
    void OnItemLifted() override;
    void OnItemReleased(rt::Ref<GameObject> surface) override;

    // The atlas of the current card-face style, or null when it is not loaded.
    static rt::Ref<UISpriteAtlas> CurrentCardAtlas();
    // The shared steps of showing a card: the atlas on the face and on the second face when that
    // one is active by itself, the card's look, and its sprite on the face.
    static CardLook ShowOnFaces(int32_t code, rt::Ref<GameObject> face, rt::Ref<GameObject> second);
    // The sprite of a code (CardFace::SpriteName); a code that is not the empty card 0 and names no
    // sprite is logged, and shows the empty sprite.
    static rt::Ref<rt::String> CardSprite(int32_t code);
    // The diagnostic text of a shown card, the same for every card view.
    static rt::Ref<rt::String> Describe(int32_t code, int32_t valueIndex, int32_t suit, rt::Ref<rt::String> sprite);
};

// Compares two card objects by their HandCardView's value index (-1, 0 or 1). Anything that is not
// a game object with a HandCardView raises NullReferenceException.
class CardValueComparer : public rt::Object
{
    OLX_CLASS(CardValueComparer, rt::Object)

public:
    int32_t Compare(rt::Ref<rt::Object> a, rt::Ref<rt::Object> b);
};
