/*
 * Puts a card code onto a card object's two face sprites, runs its optional entry effect, and
 * holds helpers for building cards, tween arguments and action words. ShowCard asks HandCardView
 * for the look of a code and copies it into the fields; Start leads to PlayEntryEffect, which
 * builds its tween arguments with TableTweenArgs. MakeTableCard creates a card under a parent but
 * shows no code, so its caller must still call ShowCard, and SetDepth where the depth matters.
 */
#include "Game/Screens/Table/CardView.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/Screens/Table/TableViewSupport.h"
#include "Game/Tween/TweenKeys.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <cstdio>

OLX_REGISTER(CardView, "", rt::kGameImageName)
{
    c.field("code", &CardView::code, rt::Public);
    c.field("valueIndex", &CardView::valueIndex, rt::Public);
    c.field("suit", &CardView::suit, rt::Public);
    c.field("depth", &CardView::depth, rt::Public);
    c.field("spriteName", &CardView::spriteName, rt::Public);
    c.field("entryEffect", &CardView::entryEffect, rt::Public);
    c.field("faceObject", &CardView::faceObject, rt::Public);
    c.field("secondFaceObject", &CardView::secondFaceObject, rt::Public);
    c.field("description", &CardView::description, rt::Public);
    c.method("Start", &CardView::Start);
    c.method("ShowCard", &CardView::ShowCard);
    c.method("SetDepth", &CardView::SetDepth);
    c.method("SetEntryEffect", &CardView::SetEntryEffect);
}

void CardView::ShowCard(int32_t cardCode)
{
    const CardLook look = HandCardView::ShowOnFaces(cardCode, faceObject, secondFaceObject);
    code = cardCode;
    valueIndex = look.valueIndex;
    suit = look.suit;
    spriteName = look.spriteName;
    // description is stored last, so if the second face or its sprite is missing here, the
    // exception leaves the other fields describing the new card and description the previous one.
    secondFaceObject->GetComponent<UIAtlasSprite>()->SetSpriteName(spriteName);
    description = look.description;
}

void CardView::SetDepth(int32_t value)
{
    depth = value;
    faceObject->GetComponent<UIAtlasSprite>()->SetDepth(value);
    secondFaceObject->GetComponent<UIAtlasSprite>()->SetDepth(value);
}

void CardView::LogRotation()
{
    auto line = [](const char* prefix, OlvexEngine::Quaternion q) {
        // snprintf cuts the line at 159 characters plus the terminator, so a long prefix cannot
        // overrun the buffer. The numbers are raw quaternion components, not degrees.
        char text[160];
        std::snprintf(text, sizeof text, "%s(%.4f, %.4f, %.4f, %.4f)", prefix, double(q.x), double(q.y), double(q.z),
                      double(q.w));
        GameLog::Log(ScreenText(text));
    };
    rt::Ref<OlvexEngine::Transform> t = get_transform();
    line(ContentNames::kCardRotationLogPrefixes[0], t->get_rotation());
    line(ContentNames::kCardRotationLogPrefixes[1], t->get_localRotation());
}

void CardView::PlayEntryEffect()
{
    if (entryEffect != kSpinEffect)
        return;
    rt::Ref<OlvexEngine::GameObject> self = get_gameObject();
    // Both tweens start together on the same object: the growth is over after 1 s while the
    // rotation runs on to 2 s. 810 degrees is 2 * 360 + 90, the same orientation as a quarter
    // turn.
    HashTween::TweenRotationTo(self, TableTweenArgs({{TweenKeys::kAxisZ, TableBoxed(kSpinDegrees)},
                                                     {TweenKeys::kDuration, TableBoxed(kSpinSeconds)}}));
    HashTween::TweenScaleTo(self, TableTweenArgs({{TweenKeys::kAxisX, TableBoxed(1.0f)},
                                                  {TweenKeys::kAxisY, TableBoxed(1.0f)},
                                                  {TweenKeys::kDuration, TableBoxed(kGrowSeconds)}}));
}

rt::Ref<Hashtable> TableTweenArgs(std::initializer_list<std::pair<const char*, rt::Ref<rt::Object>>> items)
{
    // Flattens the items into key, value, key, value: the three items of the scale tween fill six
    // slots.
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> pairs = rt::NewArray<rt::Ref<rt::Object>>(int32_t(items.size() * 2));
    int32_t i = 0;
    for (const auto& [key, value] : items)
    {
        (*pairs)[i++] = rt::Ref<rt::Object>(ScreenText(key));
        (*pairs)[i++] = value;
    }
    return HashTween::BuildArgs(pairs);
}

void ShowActionWord(rt::Ref<OlvexEngine::GameObject> plate, int32_t kind, int32_t depth)
{
    const char* key = ContentNames::ActionWordKey(kind);
    rt::Ref<OlvexEngine::Transform> child =
        key != nullptr && TableObjectAlive(plate.get()) ? plate->get_transform()->Find(ScreenText(ContentNames::kActionWordChild)) : nullptr;
    rt::Ref<UILabel> label = TableObjectAlive(child.get()) ? child->get_gameObject()->GetComponent<UILabel>() : nullptr;
    // A kind without a key, a dead plate, or a missing child or label ends here with nothing
    // changed.
    if (!TableObjectAlive(label.get()))
        return;
    label->SetText(GameUtil::LocalText(key));
    label->SetDepth(depth);
}

rt::Ref<CardView> MakeTableCard(rt::Ref<OlvexEngine::GameObject> parent, OlvexEngine::Vector3 position)
{
    rt::Ref<OlvexEngine::GameObject> prefab =
        OlvexEngine::Resources::Load<OlvexEngine::GameObject>(ScreenText(ContentNames::kCardPrefab));
    rt::Ref<OlvexEngine::GameObject> card = UITools::InstantiateUnder(parent, prefab);
    // Set after the card is under its parent, so the position counts from the parent's origin.
    card->get_transform()->set_localPosition(position);
    return card->GetComponent<CardView>();
}
