#pragma once
// A hand table with what a game's frames need on top: the round label, the played-card root with
// one anchor per view position (at distinct places), the current-card area and the discard row;
// and the frames' payloads as the server writes them, in the controller's own record family.
#include "Game/Table/TableFrameFamily.h"
#include "Tests/Game/Table/Controllers/HandSceneSupport.h"

namespace table_controller_test
{
class PlayScene : public HandScene
{
protected:
    rt::Ref<TableController> BuildPlayTable(const ControllerKind& kind)
    {
        rt::Ref<TableController> table = BuildHandTable(kind);
        table->roundLabelObject = MakeChild("Round", m_Root);
        AddScript<UILabel>(table->roundLabelObject);
        table->playedCardRoot = MakeChild("Played", m_Root);
        for (int32_t p = 1; p <= kind.seats; ++p)
            MakeChild((TableController::kSeatAnchorPrefix + std::to_string(p)).c_str(), table->playedCardRoot)
                ->get_transform()
                ->set_localPosition(AnchorAt(p));
        table->tableCardRootA = MakeChild("Current", m_Root);
        table->tableCardRootA->get_transform()->set_localPosition(kCurrentAt);
        table->tableCardRootB = MakeChild("Discards", m_Root);
        AddScript<DiscardPileView>(table->tableCardRootB);
        Frame();
        return table;
    }
    void Leave(const ControllerKind& kind)
    {
        for (const char* name : {"Round", "Played", "Current", "Discards"})
            if (GO go = Find(name))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(go.get()));
        HandScene::Leave(kind);
    }

    static OlvexEngine::Vector3 AnchorAt(int32_t position)
    {
        return OlvexEngine::Vector3(-200.0f + 100.0f * float(position), 150.0f - 20.0f * float(position), 0.0f);
    }
    static constexpr OlvexEngine::Vector3 kCurrentAt{10.0f, 40.0f, 0.0f};

    // A game start (98 when `opening`, else 99) as the controller's family writes it.
    static rt::Ref<ByteArray> StartFrame(char letter, bool opening, int64_t round, int32_t current, int32_t flags,
                                         int32_t banker, const std::vector<int>& cards)
    {
        rt::Ref<ByteArray> payload;
        table_frames::WithFamily(letter, [&](auto family) {
            using F = decltype(family);
            if (opening)
                payload = FillStart(rt::Ref<typename F::Frame98>(rt::New<typename F::Frame98>()), round, current, flags, banker, cards);
            else
                payload = FillStart(rt::Ref<typename F::Frame99>(rt::New<typename F::Frame99>()), round, current, flags, banker, cards);
        });
        return payload;
    }
    template <class R>
    static rt::Ref<ByteArray> FillStart(rt::Ref<R> record, int64_t round, int32_t current, int32_t flags,
                                        int32_t banker, const std::vector<int>& cards)
    {
        table_names::Set<"roundValue">(record, round);
        table_names::Set<"currentSeat">(record, current);
        table_names::Set<"actionFlags">(record, flags);
        table_names::Set<"bankerSeat">(record, banker);
        rt::Ref<ByteArray> bytes = table_names::Bytes<"cards">(record);
        int32_t i = 0;
        for (int code : cards)
            (*bytes)[i++] = uint8_t(code);
        return record->Serialize();
    }
    // The offer frame at its family's full size.
    static rt::Ref<ByteArray> OfferFrame(char letter, int32_t seat, int32_t flags, int32_t card)
    {
        rt::Ref<ByteArray> payload;
        table_frames::WithFamily(letter, [&](auto family) {
            using R = typename decltype(family)::Frame103;
            rt::Ref<R> record = rt::New<R>();
            table_names::Set<"seat">(record, seat);
            table_names::Set<"actionFlags">(record, flags);
            table_names::Set<"card">(record, card);
            payload = record->Serialize();
        });
        return payload;
    }
    static rt::Ref<ByteArray> PlayedFrame(int32_t seat, int32_t card)
    {
        return Bytes({seat & 0xFF, seat >> 8, card});
    }

    // The table cards under a parent, as (code, x, y).
    struct Placed
    {
        int32_t code;
        float x;
        float y;
        bool operator==(const Placed&) const = default;
    };
    static std::vector<Placed> CardsUnder(const GO& parent)
    {
        std::vector<Placed> cards;
        rt::Ref<OlvexEngine::Transform> t = parent->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            GO card = t->GetChild(i)->get_gameObject();
            const OlvexEngine::Vector3 at = card->get_transform()->get_localPosition();
            cards.push_back({card->GetComponent<CardView>()->GetCode(), at.x, at.y});
        }
        return cards;
    }
    // The name of the controller's claim popup (B's is its confirm prompt).
    static const char* ClaimName(const ControllerKind& kind)
    {
        return kind.letter == 'B' ? TableController::kClaimPopupNameB : TableController::kClaimPopupName;
    }
    static GO FlyingCard() { return Find(TableController::kTableCardName); }
};
} // namespace table_controller_test
