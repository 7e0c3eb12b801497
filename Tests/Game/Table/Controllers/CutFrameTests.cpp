// Frames cut short: the snapshot in each phase, the draws, the operation result, the turn pass
// and the seat counters, fed every length from nothing to the whole record (the play snapshot at
// every field's edges), read their missing bytes as zero and never raise out of the hub.
#include "Tests/Game/Table/Controllers/TurnSceneSupport.h"

#include <iterator>
#include <set>
#include <tuple>

namespace table_controller_test
{
namespace
{
class CutFrames : public TurnScene
{
};

// One frame kind at one controller per test: the cuts of all of them take long under the
// collector's stress, and separate tests spread over the program's shards.
class CutFrameKinds : public TurnScene, public ::testing::WithParamInterface<std::tuple<char, int>>
{
};

struct CutCase
{
    const char* what;
    int32_t status;  // the game status the frame arrives in (the snapshot reads by it)
    rt::Ref<ByteArray> (*frame)(char letter);
    void (*raise)(rt::Ref<ByteArray>);
    std::set<int32_t> (*lengths)(char letter, int32_t size);
};

std::set<int32_t> EveryLength(char, int32_t size)
{
    std::set<int32_t> lengths;
    for (int32_t n = 0; n <= size; ++n)
        lengths.insert(n);
    return lengths;
}

// The play snapshot rebuilds the whole table at every length, which is slow: it is cut where each
// field begins, one byte into it and one byte before it, so every field is read whole, partly
// and not at all (each seat row of discards and of melds is a field of its own here).
std::set<int32_t> FieldEdges(char letter, int32_t size)
{
    std::set<int32_t> lengths = {0, size};
    table_frames::WithFamily(letter, [&](auto family) {
        rt::Ref<typename decltype(family)::SnapshotPlay> record = rt::New<typename decltype(family)::SnapshotPlay>();
        int32_t offset = 0;
        for (const TableField& field : record->Layout())
        {
            const int32_t width = TableFieldWidth(field.kind);
            const bool rows = field.kind == TableFieldKind::Bytes && field.count % TableController::kDiscardRowLength == 0;
            const int32_t step = rows                                     ? TableController::kDiscardRowLength
                                 : field.kind == TableFieldKind::Bytes    ? field.count
                                 : field.kind == TableFieldKind::Entry6   ? width * TableController::kMeldSlots
                                                                          : width;
            for (int32_t at = offset; at < offset + width * field.count; at += step)
                for (const int32_t n : {at - 1, at, at + 1})
                    if (n >= 0 && n <= size)
                        lengths.insert(n);
            offset += width * field.count;
        }
    });
    return lengths;
}

template <class Pick>
rt::Ref<ByteArray> Filled(char letter)
{
    return TurnScene::PayloadFor<Pick>(letter);
}

const CutCase kCutCases[] = {
    {"idle snapshot", 0, &Filled<SnapshotIdleOf>, [](rt::Ref<ByteArray> p) { NetEvents::RaiseServiceRecord(p); }, &EveryLength},
    {"opening snapshot", 101, &Filled<SnapshotOpeningOf>, [](rt::Ref<ByteArray> p) { NetEvents::RaiseServiceRecord(p); }, &EveryLength},
    {"play snapshot", 102, &Filled<SnapshotPlayOf>, [](rt::Ref<ByteArray> p) { NetEvents::RaiseServiceRecord(p); }, &FieldEdges},
    {"turn draw", 102, &Filled<Frame102Of>, [](rt::Ref<ByteArray> p) { GameEvents::RaiseFrame102(p); }, &EveryLength},
    {"draw", 102, &Filled<Frame112Of>, [](rt::Ref<ByteArray> p) { GameEvents::RaiseFrame112(p); }, &EveryLength},
    {"operation result", 102, &Filled<Frame104Of>, [](rt::Ref<ByteArray> p) { GameEvents::RaiseFrame104(p); }, &EveryLength},
    {"turn pass", 101, &Filled<Frame124Of>, [](rt::Ref<ByteArray> p) { GameEvents::RaiseFrame124(p); }, &EveryLength},
    {"seat counters", 102, &Filled<Frame160Of>, [](rt::Ref<ByteArray> p) { GameEvents::RaiseFrame160(p); }, &EveryLength},
};

TEST_P(CutFrameKinds, EveryHandlerReadsACutFrameAsZerosAndNeverRaises)
{
    const ControllerKind& kind = kControllers[std::get<0>(GetParam()) - 'A'];
    const CutCase& c = kCutCases[std::get<1>(GetParam())];
    SCOPED_TRACE(std::string(1, kind.letter) + " " + c.what);
    rt::Ref<TableController> table = BuildPlayTable(kind);
    table->BuildHand(Bytes({0x03, 0x05, 0x05, 0x07}));
    const rt::Ref<ByteArray> whole = c.frame(kind.letter);
    for (const int32_t length : c.lengths(kind.letter, whole->Length()))
    {
        rt::Ref<ByteArray> cut = rt::NewArray<uint8_t>(length);
        for (int32_t i = 0; i < length; ++i)
            (*cut)[i] = (*whole)[i];
        table->gameStatus = c.status;
        ASSERT_EQ(RaisedBy([&] { c.raise(cut); }), Raised{}) << "cut at " << length;
        Frame();
    }
    Leave(kind);
}

INSTANTIATE_TEST_SUITE_P(Controllers, CutFrameKinds,
                         ::testing::Combine(::testing::Values('A', 'B', 'C', 'D'),
                                            ::testing::Range(0, int(std::size(kCutCases)))));

TEST_F(CutFrames, ACutPlaySnapshotReadsTheMissingTailAsZero)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = BuildPlayTable(kind);
        // Cut right after the acting seat (offset 10): no flags, no cards - the own turn.
        rt::Ref<ByteArray> whole = PayloadFor<SnapshotPlayOf>(kind.letter);
        rt::Ref<ByteArray> cut = rt::NewArray<uint8_t>(12);
        for (int32_t i = 0; i < 12; ++i)
            (*cut)[i] = (*whole)[i];
        (*cut)[10] = 0;
        (*cut)[11] = 0;
        RaiseOption(102);
        NetEvents::RaiseServiceRecord(cut);
        EXPECT_TRUE(table->ownTurn);
        EXPECT_EQ(table->handCards->get_Count(), 0);
        EXPECT_EQ(table->remainingCards, 0);
        EXPECT_TRUE(CardsUnder(table->tableCardRootB).empty());
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
