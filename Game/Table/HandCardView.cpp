/*
 * Turns a card code into the picture and stored values of one hand card, and turns the player's
 * drags and clicks on it into table events. ShowCard goes through ShowOnFaces, which sets up the
 * face and hands back a CardLook that the card then keeps. Later steps lean on what earlier ones
 * stored: the selection mark takes its depth from SetDepth, a release reports the group noted at
 * the lift, and sorting compares the value index from the last ShowCard. A card therefore has to
 * be shown before it is sorted or marked.
 */
#include "Game/Table/HandCardView.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameEvents.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <string>

using OlvexEngine::GameObject;

OLX_REGISTER(HandCardView, "", rt::kGameImageName)
{
    c.field("faceObject", &HandCardView::faceObject, rt::Public);
    c.field("secondFaceObject", &HandCardView::secondFaceObject, rt::Public);
    c.field("code", &HandCardView::code, rt::Public);
    c.field("valueIndex", &HandCardView::valueIndex, rt::Public);
    c.field("suit", &HandCardView::suit, rt::Public);
    c.field("depth", &HandCardView::depth, rt::Public);
    c.field("spriteName", &HandCardView::spriteName, rt::Public);
    c.field("description", &HandCardView::description, rt::Public);
    c.method("ShowCard", &HandCardView::ShowCard);
    c.method("SetDepth", &HandCardView::SetDepth);
    c.method("ShowSelectionMarker", &HandCardView::ShowSelectionMarker);
    c.method("HideSelectionMarker", &HandCardView::HideSelectionMarker);
    c.method("OnClick", &HandCardView::OnClick);
}
OLX_DEFINE_CLASS(CardValueComparer, "", rt::kGameImageName);

rt::Ref<UISpriteAtlas> HandCardView::CurrentCardAtlas()
{
    // The style is read at each call, so a changed style reaches a card only when that card is
    // shown again.
    return OlvexEngine::Resources::Load<UISpriteAtlas>(
        rt::NewStringUtf8(ContentNames::CardAtlasResource(GameGlobals::CardFaceStyle)));
}

rt::Ref<rt::String> HandCardView::CardSprite(int32_t cardCode)
{
    rt::Ref<rt::String> name = CardFace::SpriteName(cardCode);
    // Code 0 has no sprite by design, so it skips the warning. An empty name is still returned, so
    // the caller sets it and the previous card's sprite name does not stay on the face.
    if (cardCode != 0 && name->Length() == 0)
        OlvexEngine::Debug::LogWarning(rt::Ref<rt::Object>(
            rt::NewStringUtf8(std::string(ContentNames::kNoCardSpriteLine) + std::to_string(cardCode))));
    return name;
}

rt::Ref<rt::String> HandCardView::Describe(int32_t cardCode, int32_t index, int32_t cardSuit, rt::Ref<rt::String> sprite)
{
    const auto& labels = ContentNames::kCardDescriptionLabels;
    // Each label precedes its number, and the sprite name comes last. A null sprite adds no text
    // instead of being converted.
    return rt::NewStringUtf8(std::string(labels[0]) + std::to_string(cardCode) + labels[1] + std::to_string(index) +
                             labels[2] + std::to_string(cardSuit) + labels[3] +
                             (sprite ? rt::StringToUtf8(sprite.get()) : std::string()));
}

CardLook HandCardView::ShowOnFaces(int32_t cardCode, rt::Ref<GameObject> face, rt::Ref<GameObject> second)
{
    rt::Ref<UISpriteAtlas> atlas = CurrentCardAtlas();
    rt::Ref<UIAtlasSprite> faceSprite = face->GetComponent<UIAtlasSprite>();
    faceSprite->SetAtlas(atlas);
    // activeSelf ignores inactive parents. A second face that is inactive now keeps its old atlas,
    // so after switching it on the card must be shown again.
    if (OlvexEngine::Object::op_Implicit(second.get()) && second->get_activeSelf())
        second->GetComponent<UIAtlasSprite>()->SetAtlas(atlas);
    CardLook look;
    look.valueIndex = CardFace::ValueIndex(cardCode);
    look.suit = CardFace::SuitOf(cardCode);
    look.spriteName = CardSprite(cardCode);
    faceSprite->SetSpriteName(look.spriteName);
    look.description = Describe(cardCode, look.valueIndex, look.suit, look.spriteName);
    return look;
}

void HandCardView::ShowCard(int32_t cardCode)
{
    // The fields are written only after this returns. If it raises, they still describe the
    // previous card, even if the face already has the new atlas.
    const CardLook look = ShowOnFaces(cardCode, faceObject, secondFaceObject);
    code = cardCode;
    valueIndex = look.valueIndex;
    suit = look.suit;
    spriteName = look.spriteName;
    description = look.description;
}

void HandCardView::SetDepth(int32_t value)
{
    depth = value;
    faceObject->GetComponent<UIAtlasSprite>()->SetDepth(value);
}

void HandCardView::ShowSelectionMarker()
{
    rt::Ref<GameObject> prefab =
        OlvexEngine::Resources::Load<GameObject>(rt::NewStringUtf8(ContentNames::kSelectionMarkPrefab));
    rt::Ref<GameObject> mark = UITools::InstantiateUnder(get_gameObject(), prefab);
    mark->set_name(rt::NewStringUtf8(ContentNames::kSelectionMarkName));
    // The depth is taken once, here. With depth 10 the mark gets 11, and a later SetDepth(20)
    // leaves the mark at 11 until it is shown anew.
    mark->GetComponent<UIAtlasSprite>()->SetDepth(depth + 1);
}

void HandCardView::HideSelectionMarker()
{
    // The name given in ShowSelectionMarker is the only link to the mark. One call removes one
    // mark, so shows and hides must be paired.
    rt::Ref<OlvexEngine::Transform> mark = get_transform()->FindChild(rt::NewStringUtf8(ContentNames::kSelectionMarkName));
    if (OlvexEngine::Object::op_Implicit(mark.get()))
        UITools::DestroyObjectSafe(mark->get_gameObject());
    OlvexEngine::Resources::UnloadUnusedAssets();
}

void HandCardView::OnClick()
{
    GameEvents::RaiseTableObject(TableSceneObject(get_gameObject()));
}

void HandCardView::Start()
{
    UIDraggableItem::Start();
    // The position is local to the parent the card has at this moment; moving to another group
    // does not update it.
    restPosition = get_transform()->get_localPosition();
}

void HandCardView::Update()
{
    UIDraggableItem::Update();
}

void HandCardView::OnItemLifted()
{
    UIDraggableItem::OnItemLifted();
    // The group it came from, not the surface that carries it while it moves.
    dragStartParent = OlvexEngine::Object::op_Implicit(homeParent.get()) ? homeParent->get_gameObject() : nullptr;
}

void HandCardView::OnItemReleased(rt::Ref<GameObject> surface)
{
    // Only a hand column adopts the card. This happens before the base class handles the release,
    // and the parent is read after it, so the event names the group the card really ended in.
    if (OlvexEngine::Object::op_Implicit(surface.get()) &&
        rt::StringToUtf8(surface->get_tag().get()) == ContentNames::kHandColumnTag)
        get_transform()->set_parent(surface->get_transform());
    UIDraggableItem::OnItemReleased(surface);
    rt::Ref<OlvexEngine::Transform> parent = get_transform()->get_parent();
    GameEvents::RaiseTableObjectPair(TableSceneObject(dragStartParent),
                                     TableSceneObject(OlvexEngine::Object::op_Implicit(parent.get()) ? parent->get_gameObject() : nullptr));
}

int32_t CardValueComparer::Compare(rt::Ref<rt::Object> a, rt::Ref<rt::Object> b)
{
    rt::Ref<GameObject> left = rt::As<GameObject>(a.get());
    rt::Ref<GameObject> right = rt::As<GameObject>(b.get());
    const int32_t x = left->GetComponent<HandCardView>()->valueIndex;
    const int32_t y = right->GetComponent<HandCardView>()->valueIndex;
    // Suits play no part: indices 3 and 5 give -1, and two cards of the same value give 0.
    return x < y ? -1 : (x > y ? 1 : 0);
}

void CardFace::SortCards(rt::Ref<sys::Collections::ArrayList> list)
{
    rt::Ref<CardValueComparer> comparer = rt::New<CardValueComparer>();
    // Sort needs a strict "comes before" test. Equal values compare as 0, so neither counts as
    // before the other.
    list->Sort([&](const rt::Ref<rt::Object>& a, const rt::Ref<rt::Object>& b) { return comparer->Compare(a, b) < 0; });
}
