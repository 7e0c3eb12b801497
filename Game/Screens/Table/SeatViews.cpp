/*
 * Draws the small per-seat views from values the table controllers push in. Cards for the discard
 * pile and the open melds are built as children of the view's own object, and the pile takes its
 * empty and full-row decisions from the child count instead of a counter of its own. The pile
 * listens for frame 106 from Start to OnDestroy and clears itself on it. The claim picture and the
 * info bar change over time, through a delayed call by name and a tween.
 */
#include "Game/Screens/Table/SeatViews.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Table/TableViewSupport.h"
#include "Game/Table/CardFace.h"
#include "Game/Tween/TweenKeys.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <cstdio>
#include <string>

using OlvexEngine::GameObject;
using OlvexEngine::Vector3;

OLX_REGISTER(DiscardPileView, "", rt::kGameImageName)
{
    c.ctor(&DiscardPileView::ctor);
    c.field("nextX", &DiscardPileView::nextX, rt::Public);
    c.field("rowY", &DiscardPileView::rowY, rt::Public);
    c.method("Start", &DiscardPileView::Start);
    c.method("OnDestroy", &DiscardPileView::OnDestroy);
}
OLX_REGISTER(SeatCounterLabel, "", rt::kGameImageName)
{
    c.field("label", &SeatCounterLabel::label, rt::Public);
    c.method("Start", &SeatCounterLabel::Start);
}
OLX_REGISTER(ClaimAnnouncement, "", rt::kGameImageName)
{
    c.field("sprite", &ClaimAnnouncement::sprite, rt::Public);
    c.field("word", &ClaimAnnouncement::word, rt::Public);
    // Show schedules this method through kHideMethod, so the registered name has to match that
    // constant.
    c.method("Hide", &ClaimAnnouncement::Hide);
}
OLX_REGISTER(MeldRowView, "", rt::kGameImageName)
{
    c.field("kindBits", &MeldRowView::kindBits, rt::Public);
    c.field("cardCode", &MeldRowView::cardCode, rt::Public);
}
OLX_REGISTER(RoomInfoBar, "", rt::kGameImageName)
{
    c.field("countersLabel", &RoomInfoBar::countersLabel, rt::Public);
    c.field("toggleButton", &RoomInfoBar::toggleButton, rt::Public);
    c.field("slidOut", &RoomInfoBar::slidOut, rt::Public);
    c.method("Start", &RoomInfoBar::Start);
}

// ---- DiscardPileView

void DiscardPileView::Start()
{
    // Taken before any row break lowers rowY, so AddCard can return to it when the pile is empty.
    firstRowY = rowY;
    GameEvents::AddFrame106(rt::Bind(this, &DiscardPileView::OnFrame106));
}

void DiscardPileView::OnDestroy()
{
    // Undoes the subscription made in Start, so the event does not keep calling a view that is
    // gone.
    GameEvents::RemoveFrame106(rt::Bind(this, &DiscardPileView::OnFrame106));
}

void DiscardPileView::AddCard(int32_t code)
{
    // An empty pile begins a round: its first card at the first row, however the last round's
    // cards went (the game's end keeps the row, the table's reset only destroys the cards), so a
    // second round's rows lie where the first's did rather than below them.
    if (get_transform()->get_childCount() == 0)
    {
        nextX = kFirstX;
        rowY = firstRowY;
    }
    // Created at the origin; its place, scale and turn in the pile are set below, once the face is
    // shown.
    rt::Ref<CardView> card = MakeTableCard(get_gameObject(), Vector3(0.0f, 0.0f, 0.0f));
    card->ShowCard(code);
    rt::Ref<OlvexEngine::Transform> t = card->get_transform();
    t->set_localPosition(Vector3(nextX, rowY, 0.0f));
    t->set_localScale(Vector3(0.5f, 0.5f, 1.0f));
    // About 90 degrees around z: an exact quarter turn has 0.7071 in both places.
    t->set_localRotation(OlvexEngine::Quaternion(0.0f, 0.0f, 0.7f, 0.7f));
    nextX += kStepX;
    // The count already includes the card just added. The tenth card lies at x 77 + 9 * 30 = 347,
    // then the position moves to x 77, 40 lower, for the eleventh.
    if (get_transform()->get_childCount() % kRowLength == 0)
    {
        rowY -= kRowStep;
        nextX = kFirstX;
    }
}

void DiscardPileView::Clear()
{
    rt::Ref<OlvexEngine::Transform> t = get_transform();
    // The shown cards go with the game: the next one must not be drawn over them.
    for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
        UITools::DestroyObjectSafe(t->GetChild(i)->get_gameObject());
    // Comes after the destroy loop, so that assets only those cards used can be released.
    OlvexEngine::Resources::UnloadUnusedAssets();
    // rowY is left alone here; AddCard restores it with the first card of an empty pile.
    nextX = kFirstX;
}

rt::Ref<rt::String> DiscardPileView::RotationText(rt::Ref<GameObject> card)
{
    // Reads the local rotation, the same value AddCard sets, and prints its parts with four
    // decimals.
    const OlvexEngine::Quaternion q = card->get_transform()->get_localRotation();
    char text[160];
    std::snprintf(text, sizeof text, "%s(%.4f, %.4f, %.4f, %.4f)", kRotationPrefix, double(q.x), double(q.y),
                  double(q.z), double(q.w));
    return ScreenText(text);
}

// ---- SeatCounterLabel

void SeatCounterLabel::Start()
{
    // Replaces whatever the field held with the child's label, so SetValue needs Start to have
    // run.
    label = get_transform()->FindChild(ScreenText(kLabelChild))->get_gameObject()->GetComponent<UILabel>();
}

void SeatCounterLabel::SetValue(int32_t value)
{
    label->SetText(ScreenText(std::to_string(value)));
}

// ---- ClaimAnnouncement

rt::Ref<rt::String> ClaimAnnouncement::SpriteForKind(int32_t kind)
{
    // Only listed kinds give a name, built from the prefix and the decimal kind; the null result
    // tells Show to leave the picture alone.
    for (int32_t known : UIAssetNames::kActionKinds)
        if (known == kind)
            return ScreenText(UIAssetNames::kActionPrefix + std::to_string(kind));
    return nullptr;
}

void ClaimAnnouncement::Show(int32_t kind)
{
    if (kind == 0 || !TableObjectAlive(sprite.get()))
        return;
    // A kind without a picture of its own keeps the sprite set before, yet the announcement still
    // appears.
    if (rt::Ref<rt::String> name = SpriteForKind(kind))
        sprite->SetSpriteName(name);
    // The word is optional: with no key for the kind or no word label, its text stays as it was.
    if (const char* key = ContentNames::ActionWordKey(kind); key != nullptr && TableObjectAlive(word.get()))
        word->SetText(GameUtil::LocalText(key));
    get_gameObject()->SetActive(true);
    Invoke(ScreenText(kHideMethod), kShowSeconds);
}

void ClaimAnnouncement::Hide()
{
    get_gameObject()->SetActive(false);
}

// ---- MeldRowView

int32_t MeldRowView::MeldSize(int32_t kind)
{
    // Larger melds are tested first, so a kind with several bits set takes the biggest size: 0x01
    // | 0x02 gives 4, and adding 0x20 gives 5.
    if (kind & (0x04 | 0x20))
        return 5;
    if (kind & (0x02 | 0x10))
        return 4;
    if (kind & 0x01)
        return 3;
    return 0;
}

// Rebuilds the whole stack on each call. The first `marked` cards show the flagged face and the
// rest of the meld's size the plain one; with marked at or above that size, no plain cards follow.
void MeldRowView::ShowMeld(int32_t kind, int32_t card, int32_t marked)
{
    rt::Ref<OlvexEngine::Transform> t = get_transform();
    // Destroyed at once, so the loop sees each child go.
    while (t->get_childCount() > 0)
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(t->GetChild(0)->get_gameObject().get()));
    OlvexEngine::Resources::UnloadUnusedAssets();
    // Kept so that the seat-widget link can read the shown meld back through MeldKind and
    // MeldCard.
    kindBits = kind;
    cardCode = card;
    const int32_t total = MeldSize(kind);
    // Depth falls by one per card while y grows by 30. With 4 cards and 1 marked, the marked card
    // gets depth 7 at y 0 and the plain ones 6, 5 and 4 at y 30, 60 and 90.
    int32_t depth = total + 3;
    float y = 0.0f;
    // The caller may pass the card flagged or plain; these two lines derive both faces from either
    // form.
    const int32_t markedFace = CardFace::IsFlagged(card) ? card : CardFace::ToFlagged(card);
    const int32_t plainFace = CardFace::IsFlagged(card) ? CardFace::ValueNibble(card) : card;
    for (int32_t i = 0; i < marked; ++i, --depth, y += kStepY)
    {
        rt::Ref<CardView> view = MakeTableCard(get_gameObject(), Vector3(0.0f, y, 1.0f));
        view->secondFaceObject->SetActive(false);
        view->ShowCard(markedFace);
        view->SetDepth(depth);
    }
    // Both y and depth carry on from the first loop, so the plain cards continue the same stack
    // below the marked ones in drawing order.
    for (int32_t j = 0; j < total - marked; ++j, y += kStepY)
    {
        rt::Ref<CardView> view = MakeTableCard(get_gameObject(), Vector3(0.0f, y, 1.0f));
        view->secondFaceObject->SetActive(false);
        view->ShowCard(plainFace);
        view->SetDepth(depth - j);
    }
}

// ---- RoomInfoBar

void RoomInfoBar::Start()
{
    startPosition = get_transform()->get_localPosition();
    if (TableObjectAlive(toggleButton.get()))
        UIInputHook::GetOrAdd(toggleButton)->clickHandler = rt::Bind(this, &RoomInfoBar::OnToggleClick);
}

void RoomInfoBar::ToggleSlide()
{
    static_assert(static_cast<int32_t>(EaseCurve::Linear) == 21, "the bar slides on ease type 21");
    // The target comes from the flag, not from where the bar is: a bar that is out goes to 515,
    // one that is in goes to 422.
    const float x = slidOut ? kInX : kOutX;
    HashTween::TweenPositionTo(get_gameObject(),
                               TableTweenArgs({{TweenKeys::kDuration, TableBoxed(kSlideSeconds)},
                                               {TweenKeys::kLocalSpace, TableBoxed(true)},
                                               {TweenKeys::kGoalPosition, TableBoxed(Vector3(x, 0.0f, 0.0f))},
                                               {TweenKeys::kEasing, TableBoxed(EaseCurve::Linear)}}));
    // Flips when the slide starts rather than when it ends, so a click during the 0.5 s already
    // asks for the opposite end.
    slidOut = !slidOut;
}

void RoomInfoBar::ShowCounters(int32_t rounds, int32_t round)
{
    if (!TableObjectAlive(countersLabel.get()))
        return;
    // The player's language may place the counts elsewhere; a text without them shows as it is.
    std::string text = GameUtil::LocalUtf8(kCountersFormat);
    // Only the first occurrence of each mark is replaced, whichever order the text has them in.
    // With 8 rounds at round 3, "Round {1} / {0}" becomes "Round 3 / 8".
    if (size_t at = text.find("{0}"); at != std::string::npos)
        text.replace(at, 3, std::to_string(rounds));
    if (size_t at = text.find("{1}"); at != std::string::npos)
        text.replace(at, 3, std::to_string(round));
    countersLabel->SetText(ScreenText(text));
}
