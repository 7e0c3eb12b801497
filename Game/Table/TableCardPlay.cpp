// Played cards: the card-played frame takes an own card out of the hand, stops another seat's
// clock, flies the card from the seat's anchor to the current-card area (the cards there move to
// the discard row first) and speaks its name. Also the own play clock's expiry, which plays a card
// for the player, and the play request.
#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/Net/NetManager.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"
#include "Game/Tween/HashTween.h"
#include "Game/Tween/TweenKeys.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/Exception.h"

namespace
{
using OlvexEngine::GameObject;
using table_frames::LiveObject;
using table_frames::FrameText;

// The hand column of that number, or null.
rt::Ref<GameObject> PlayColumn(int32_t number)
{
    // A column that is missing or already destroyed comes back as null, which FindPlayedHandCard
    // treats as a column to skip.
    rt::Ref<GameObject> column = GameObject::Find(FrameText(TableController::kColumnPrefix + std::to_string(number)));
    return LiveObject(column.get()) ? column : nullptr;
}

// Raises when the object carries no live HandCardView, so whatever sits directly below a hand
// column has to be a card.
int32_t HandCardCode(const rt::Ref<GameObject>& card)
{
    rt::Ref<HandCardView> view = card->GetComponent<HandCardView>();
    if (!LiveObject(view.get()))
        rt::ThrowNullReference();
    return view->GetCode();
}

template <class V>
rt::Ref<rt::Object> FlightValue(V value)
{
    // The tween takes its arguments as an array of objects, so numbers, flags and vectors have to
    // be boxed first.
    return rt::Ref<rt::Object>(rt::BoxValue(value));
}
}  // namespace

void TableController::HandleFrame101(rt::Ref<ByteArray> payload)
{
    int32_t seat = 0, code = 0;
    // The policy letter picks the table family, and each family decodes the frame into its own
    // record type. The lambda reads the fields by name, so a family's Frame101 must have a "seat"
    // and a "card".
    table_frames::WithFamily(Policy().letter, [&](auto family) {
        auto played = table_frames::Decode<typename decltype(family)::Frame101>(payload);
        seat = int32_t(table_names::Get<"seat">(played));
        code = int32_t(table_names::Get<"card">(played));
    });
    const PlayPolicy& play = Policy().play;
    const int32_t own = OwnSeat();
    auto broadcastOwnPlay = [&]() {
        // Seat positions count from 1 while seatViews counts from 0, hence the minus one below.
        const int32_t position = rules->SeatPosition(own, own);
        UITools::BroadcastToAll(FrameText(kGameStartMessage), rt::Ref<rt::Object>((*seatViews)[position - 1].get()));
    };
    if (seat != own)
        StopSeatCountdown(seat);
    else
    {
        // The turn is closed before the hand is searched, so a card that cannot be found still
        // leaves no open turn or pending action behind.
        ownTurn = false;
        SetTurnHint(true);
        pendingActionFlags = 0;
        pendingActionCard = 0;
        rt::Ref<GameObject> card = FindPlayedHandCard(code);
        // List, object and count change together and only for a card that was found; otherwise the
        // hand's bookkeeping stays as it was.
        if (card)
        {
            handCards->Remove(card);
            RemoveHandCard(card);
            UncountCard(code);
        }
        // B tells the scene last, and shows no flight for a card the hand did not hold.
        if (!play.ownPlayNeedsCard)
            broadcastOwnPlay();
        if (card || !play.ownPlayNeedsCard)
        {
            FlyPlayedCard(seat, code);
            PlayCardVoice(CardFace::ValueIndex(code), seat);
        }
        if (play.ownPlayNeedsCard)
            broadcastOwnPlay();
        // Leaves before the shared lines below, which would fly and speak the own card a second
        // time.
        return;
    }
    FlyPlayedCard(seat, code);
    PlayCardVoice(CardFace::ValueIndex(code), seat);
}

rt::Ref<OlvexEngine::GameObject> TableController::FindPlayedHandCard(int32_t code)
{
    // The selected card wins over other copies of the same code, so the copy the player picked is
    // the one that goes. The selection is dropped only on a match; a different code leaves it
    // standing.
    if (LiveObject(selectedCard.get()) && HandCardCode(selectedCard) == code)
    {
        rt::Ref<GameObject> card = selectedCard;
        selectedCard = nullptr;
        return card;
    }
    const PlayPolicy& play = Policy().play;
    // Columns are searched from the highest number down: with copies in columns 2 and 5, the one
    // in 5 is taken.
    for (int32_t number = play.playColumns; number >= 1; --number)
    {
        rt::Ref<GameObject> column = PlayColumn(number);
        if (!column)
            continue;
        rt::Ref<OlvexEngine::Transform> t = column->get_transform();
        rt::Ref<GameObject> found;
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            rt::Ref<OlvexEngine::Transform> child = t->GetChild(i);
            if (!LiveObject(child.get()) || HandCardCode(child->get_gameObject()) != code)
                continue;
            found = child->get_gameObject();
            // Without the break a later match overwrites an earlier one: copies at children 0 and
            // 2 give child 2, while stopping here gives child 0.
            if (!play.lastMatchInColumn)
                break;
        }
        if (found)
            return found;
    }
    return nullptr;
}

// ---- The flight and the discard row

rt::Ref<GameObject> TableController::FindConfiguredChild()
{
    rt::Ref<GameObject> parent = GameObject::Find(FrameText(ContentNames::kConfiguredChildParent));
    if (!LiveObject(parent.get()))
        return nullptr;
    rt::Ref<OlvexEngine::Transform> child =
        parent->get_transform()->Find(FrameText(ContentNames::kConfiguredChild));
    return LiveObject(child.get()) ? child->get_gameObject() : nullptr;
}

void TableController::FlyPlayedCard(int32_t seat, int32_t code)
{
    // Anchors are named by view position, not by seat number, so the seat has to be converted
    // first.
    const int32_t view = ViewPosition(seat);
    rt::Ref<OlvexEngine::Transform> anchor =
        playedCardRoot->get_transform()->Find(FrameText(kSeatAnchorPrefix + std::to_string(view)));
    if (!LiveObject(anchor.get()))
        rt::ThrowNullReference();
    // Start and goal are local positions read under two different parents and used unchanged for a
    // card below overlayRoot, so those parents have to share the same origin and scale.
    const OlvexEngine::Vector3 from = anchor->get_localPosition();
    rt::Ref<OlvexEngine::Transform> current = tableCardRootA->get_transform();
    const OlvexEngine::Vector3 to = current->get_localPosition();
    if (current->get_childCount() > 0)
    {
        // Child 0 is taken until none is left, which relies on DestroyObjectSafe lowering the
        // child count at once. The code has to be read off the card before the card is destroyed.
        while (current->get_childCount() > 0)
        {
            rt::Ref<GameObject> shown = current->GetChild(0)->get_gameObject();
            SeatWidgets().AddDiscard(tableCardRootB.get(), SeatWidgets().TableCardCode(shown.get()));
            UITools::DestroyObjectSafe(shown);
        }
        OlvexEngine::Resources::UnloadUnusedAssets();
    }

    rt::Ref<GameObject> prefab = OlvexEngine::Resources::Load<GameObject>(FrameText(ContentNames::kCardPrefab));
    if (!prefab)
        rt::ThrowNullReference();
    rt::Ref<GameObject> card = UITools::InstantiateUnder(overlayRoot, prefab);
    card->set_name(FrameText(kTableCardName));
    card->get_transform()->set_localPosition(from);
    SeatWidgets().ShowTableCard(card.get(), code, 1);

    // The eight key and value pairs below fill the 16 slots exactly; a ninth pair needs a larger
    // array.
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> args = rt::NewArray<rt::Ref<rt::Object>>(16);
    int32_t i = 0;
    auto put = [&](const char* key, rt::Ref<rt::Object> value) {
        (*args)[i++] = rt::Ref<rt::Object>(FrameText(key).get());
        (*args)[i++] = value;
    };
    put(TweenKeys::kDuration, FlightValue(kFlightSeconds));
    put(TweenKeys::kLocalSpace, FlightValue(true));
    put(TweenKeys::kGoalPosition, FlightValue(to));
    put(TweenKeys::kStartDelay, FlightValue(kFlightDelay));
    put(TweenKeys::kEasing, FlightValue(EaseCurve::Linear));
    // The end callback is given as a method name, a target object and an argument. The name is the
    // same constant under which OnPlayedCardArrived is registered.
    put(TweenKeys::kOnEnd, rt::Ref<rt::Object>(FrameText(kCardArrivedMethod).get()));
    put(TweenKeys::kOnEndTarget, rt::Ref<rt::Object>(get_gameObject().get()));
    put(TweenKeys::kOnEndArgument, rt::Ref<rt::Object>(card.get()));
    HashTween::TweenPositionTo(card, HashTween::BuildArgs(args));
}

void TableController::OnPlayedCardArrived(rt::Ref<rt::Object> card)
{
    rt::Ref<GameObject> object = rt::As<GameObject>(card.get());
    // The card or the area may have been destroyed while the flight was running; then there is
    // nothing to attach.
    if (!LiveObject(object.get()) || !LiveObject(tableCardRootA.get()))
        return;
    // Only now does the card count as a child of the current-card area, which is where the next
    // FlyPlayedCard looks for cards to move to the discard row.
    object->get_transform()->set_parent(tableCardRootA->get_transform());
    UITools::NotifyParentChanged(object);
}

// ---- The own play



