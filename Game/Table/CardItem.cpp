/*
 * Keeps a hand card's data and its sprite in step, and orders card objects by value. SetCard
 * derives the fields from the code through CardFace, and SortCards later reads the stored
 * valueIndex through CardValueComparer, so a card needs its SetCard call before it is sorted.
 */
#include "Game/Table/CardItem.h"

#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Platform/Ravlet/Register.h"

using OlvexEngine::GameObject;

OLX_REGISTER(CardItem, "", "Assembly - Game.dll")
{
    c.field("code", &CardItem::code, rt::Public);
    c.field("valueIndex", &CardItem::valueIndex, rt::Public);
    c.field("suit", &CardItem::suit, rt::Public);
    c.field("depth", &CardItem::depth, rt::Public);
    c.field("spriteName", &CardItem::spriteName, rt::Public);
    c.method("SetCard", &CardItem::SetCard);
    c.method("SetDepth", &CardItem::SetDepth);
}
OLX_DEFINE_CLASS(CardValueComparer, "", "Assembly - Game.dll");

void CardItem::SetCard(int32_t cardCode)
{
    code = cardCode;
    // Worked out once under the current game kind; a later change of kind shows only after another
    // SetCard. Without a rule set this raises, while SpriteName would answer an empty text.
    valueIndex = CardFace::ValueIndex(cardCode);
    suit = CardFace::SuitOf(cardCode);
    spriteName = CardFace::SpriteName(cardCode);
    if (rt::Ref<UIAtlasSprite> face = get_gameObject()->GetComponent<UIAtlasSprite>())
        face->SetSpriteName(spriteName);
}

void CardItem::SetDepth(int32_t value)
{
    depth = value;
    if (rt::Ref<UIAtlasSprite> face = get_gameObject()->GetComponent<UIAtlasSprite>())
        face->SetDepth(value);
}

int32_t CardValueComparer::Compare(rt::Ref<rt::Object> a, rt::Ref<rt::Object> b)
{
    rt::Ref<GameObject> left = rt::As<GameObject>(a.get());
    rt::Ref<GameObject> right = rt::As<GameObject>(b.get());
    const int32_t x = left->GetComponent<CardItem>()->valueIndex;
    const int32_t y = right->GetComponent<CardItem>()->valueIndex;
    return x < y ? -1 : (x > y ? 1 : 0);
}

void CardFace::SortCards(rt::Ref<sys::Collections::ArrayList> list)
{
    rt::Ref<CardValueComparer> comparer = rt::New<CardValueComparer>();
    // Sort wants a less-than test, so equal cards must give false in both directions.
    list->Sort([&](const rt::Ref<rt::Object>& a, const rt::Ref<rt::Object>& b) { return comparer->Compare(a, b) < 0; });
}
