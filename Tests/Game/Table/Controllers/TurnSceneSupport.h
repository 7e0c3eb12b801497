#pragma once
// A play table for the snapshot and the frames of a running game: records of the controller's own
// family filled by the test and written as the server writes them, the game option, the hint's
// text, the seat rows' melds and the own clock's rhythm.
#include "Game/Table/CardFace.h"
#include "Tests/Game/Table/Controllers/PlaySceneSupport.h"

#include <type_traits>

namespace table_controller_test
{
namespace names = table_names;

// Which record of a family a payload is.
struct SnapshotIdleOf { template <class F> using Of = typename F::SnapshotIdle; };
struct SnapshotOpeningOf { template <class F> using Of = typename F::SnapshotOpening; };
struct SnapshotPlayOf { template <class F> using Of = typename F::SnapshotPlay; };
struct Frame102Of { template <class F> using Of = typename F::Frame102; };
struct Frame104Of { template <class F> using Of = typename F::Frame104; };
struct Frame112Of { template <class F> using Of = typename F::Frame112; };
struct Frame124Of { template <class F> using Of = typename F::Frame124; };
struct Frame160Of { template <class F> using Of = typename F::Frame160; };

class TurnScene : public PlayScene
{
protected:
    // The record `Pick` of the controller's family, filled by `fill` (a generic callable taking the
    // record), as the server sends it.
    template <class Pick, class Fill>
    static rt::Ref<ByteArray> Payload(char letter, Fill&& fill)
    {
        rt::Ref<ByteArray> payload;
        table_frames::WithFamily(letter, [&](auto family) {
            using R = typename Pick::template Of<decltype(family)>;
            rt::Ref<R> record = rt::New<R>();
            fill(record);
            payload = record->Serialize();
        });
        return payload;
    }
    template <class Pick>
    static int32_t SizeOf(char letter)
    {
        int32_t size = 0;
        table_frames::WithFamily(letter, [&](auto family) {
            size = Pick::template Of<decltype(family)>::GetSize();
        });
        return size;
    }
    static void PutBytes(const rt::Ref<ByteArray>& field, std::initializer_list<std::pair<int, int>> at)
    {
        for (const auto& [index, value] : at)
            (*field)[index] = uint8_t(value);
    }

public:
    // A whole record of realistic content: the own seat (chair 0) holds cards and is offered
    // something, seat 1 acts and banks, the wall holds cards.
    template <class Pick>
    static rt::Ref<ByteArray> PayloadFor(char letter)
    {
        return Payload<Pick>(letter, [](auto r) {
            if constexpr (std::is_same_v<Pick, SnapshotIdleOf>)
            {
                names::Set<"roundValue">(r, 9);
                names::Set<"bankerSeat">(r, 1);
            }
            else if constexpr (std::is_same_v<Pick, SnapshotOpeningOf> || std::is_same_v<Pick, SnapshotPlayOf>)
            {
                names::Set<"roundValue">(r, 9);
                names::Set<"bankerSeat">(r, 1);
                names::Set<"actingSeat">(r, 0);
                names::Set<"remainingCards">(r, 40);
                PutBytes(names::Bytes<"ownHand">(r), {{0, 0x03}, {1, 0x05}, {2, 0x05}, {3, 0x07}});
                PutBytes(names::Bytes<"valueListB">(r), {{0, 3}});
                PutBytes(names::Bytes<"valueListA">(r), {{0, 5}});
                if constexpr (std::is_same_v<Pick, SnapshotOpeningOf>)
                    names::Set<"actionFlags">(r, 0x90);
                else
                {
                    names::Set<"actionFlags">(r, 0x02);
                    names::Set<"pendingCard">(r, 0x05);
                    names::Set<"currentCardSeat">(r, 1);
                    names::Set<"currentCard">(r, 0x06);
                    PutBytes(names::Bytes<"discards">(r), {{0, 0x04}, {34, 0x08}, {69, 0x09}});
                    auto meld = names::Block<"melds">(r, 8);
                    names::Set<"kind">(meld, 0x02);
                    names::Set<"card">(meld, 0x05);
                    names::Set<"flaggedCount">(meld, 1);
                }
            }
            else if constexpr (std::is_same_v<Pick, Frame102Of> || std::is_same_v<Pick, Frame112Of>)
            {
                names::Set<"count">(r, 2);
                PutBytes(names::Bytes<"cards">(r), {{0, 0x06}, {1, 0x05}});
                if constexpr (std::is_same_v<Pick, Frame102Of>)
                    names::Set<"actionFlags">(r, 0x10);
            }
            else if constexpr (std::is_same_v<Pick, Frame104Of>)
            {
                names::Set<"seat">(r, 1);
                names::Set<"actionFlags">(r, 0x23);
                names::Set<"card">(r, 0x05);
                names::Set<"flaggedCount">(r, 1);
            }
            else if constexpr (std::is_same_v<Pick, Frame124Of>)
            {
                names::Set<"actingSeat">(r, 1);
                names::Set<"actionFlags">(r, 0x10);
                names::Set<"card">(r, 0x05);
                names::Set<"nextSeat">(r, 0);
                names::Set<"nextFlags">(r, 0x10);
            }
            else
                PutBytes(names::Bytes<"seatValues">(r), {{0, 1}, {1, 2}, {2, 3}});
        });
    }

protected:
    static void RaiseOption(int32_t status)
    {
        rt::Ref<CMD_GF_Option> option = rt::New<CMD_GF_Option>();
        option->Value = status;
        option->Flag = false;
        NetEvents::RaiseOption(option);
    }

    static std::string HintText(const rt::Ref<TableController>& table)
    {
        return U(table->turnHintObject->GetComponent<UILabel>()->GetText());
    }
    static std::string LabelText(const GO& go) { return U(go->GetComponent<UILabel>()->GetText()); }
    static GO MeldRowAt(int32_t position) { return Child(SeatObject(position), TableController::kMeldRowChild); }
    static int32_t MeldsAt(int32_t position) { return MeldRowAt(position)->get_transform()->get_childCount(); }
    static std::vector<int32_t> Values(const rt::Ref<TableController::IntList>& list)
    {
        std::vector<int32_t> values;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            values.push_back(list->get_Item(i));
        return values;
    }
    static int32_t ClockSeconds(const ControllerKind& kind) { return kind.letter == 'B' ? 17 : 22; }

    // Whether the own clock plays a card when it runs out and not before: the frames the table
    // sends from just before the clock's end to just after it.
    std::vector<Record> OwnClockRunsOut(const ControllerKind& kind)
    {
        Records();
        Run(ClockSeconds(kind) - 2);
        std::vector<Record> early = Records();
        EXPECT_TRUE(early.empty()) << "not before the clock runs out";
        Run(2.5);
        return Records();
    }
};
} // namespace table_controller_test
