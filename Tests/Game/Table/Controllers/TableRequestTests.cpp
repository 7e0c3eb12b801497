// The table's requests as the loopback server receives them, byte for byte: a card play (and one
// that cannot be made), the frame info request and its digest against the logons', the empty
// answers of both phases, C's auto-play switch and the connection probe; then the own clock's
// automatic play from the hand columns, B's time-out count and the count of flagged cards.
#include "Game/App/GameFlowController.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/HandCardView.h"
#include "Tests/Game/Table/Controllers/TableLoopback.h"

#include <string>

namespace table_controller_test
{
namespace
{
using TableRequests = TableOnLoopback;

// Calls the controllers' requests directly and compares the payloads that reach the loopback
// server, field by field where text is packed in them. Most tests go through several controllers,
// with a new server and table for each pass, since the letters differ in payload size, counting
// and the way they send. Received runs frames until enough payloads have come, so queued sends go
// out while it waits. The tests of the flagged cards and of the players at the start need no
// server and look at the table's own dictionaries.
std::string TextAt(const Bytes& payload, size_t at, size_t width)
{
    std::string text;
    for (size_t i = at; i < at + width && i < payload.size() && payload[i] != 0; ++i)
        text += char(payload[i]);
    return text;
}

TEST_F(TableRequests, ACardPlayIsOneByteAndACodeOutsideAByteSendsAndRaisesNothing)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        ASSERT_TRUE(Connect());
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        // The button is shown first, so that its being hidden at C can only come from the play.
        table->playButton->SetActive(true);
        EXPECT_NO_THROW(table->SendPlayCard(300));
        EXPECT_NO_THROW(table->SendPlayCard(-1));
        table->SendPlayCard(0x23);
        // The valid card is sent last. Had 300 or -1 gone out, its frame would have been queued
        // ahead of 0x23 and would make the count wrong.
        const std::vector<Bytes> plays = Received(400, 1);
        ASSERT_EQ(plays.size(), 1u) << "only the card that fits a byte goes out";
        EXPECT_EQ(plays[0], (Bytes{0x23}));
        EXPECT_EQ(table->playButton->get_activeSelf(), kind.letter != 'C') << "C hides its play button";
        Leave(kind);
        m_Server->Stop();
    }
}

// The digest the account logon sent, as the room logon and the frame info request carry it: after
// a typed logon (the login keeps the password) and after a launch link's (nothing of it is kept).
TEST_F(TableRequests, TheFrameInfoRequestCarriesTheDeviceAndTheDigestOfTheAccountLogon)
{
    // The two rows differ in what is left after the logon: a password from which the digest can be
    // made again, or no password at all, so that the digest has to be kept from the logon itself.
    const struct
    {
        const char* name;
        const char* password;  // what the own user keeps; null after a link's logon
        const char* digest;    // what the logon sends
    } logons[] = {
        {"typed", "secret", nullptr},
        {"launch link", nullptr, "0123456789abcdef0123456789abcdef"},
    };
    for (const auto& logon : logons)
    {
        SCOPED_TRACE(logon.name);
        ASSERT_TRUE(Connect());
        rt::Ref<SelfUserInfo> self = data.get()->SelfUser;
        self->Password = logon.password ? S(logon.password) : nullptr;
        // The digest of the previous pass is cleared, so it cannot stand in for the one this logon
        // sends.
        self->LogonDigest = nullptr;
        rt::Ref<rt::String> sent = logon.digest ? S(logon.digest) : GameUtil::Md5Hex(S(logon.password));
        // The account logon comes first because the room logon and the table's request must carry
        // the digest it sent. After a launch link there is no other source for it.
        NetProtocol::SendAccountLogon(S("player"), sent);
        rt::Ref<GameKindEntry> kindEntry = rt::New<GameKindEntry>();
        kindEntry->Version = 7;
        data.get()->KindVersions->set_Item(333, kindEntry);
        net.get()->Send(201, 102, GameFlowController::BuildRoomLogon(333), true);

        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kControllers[0]);  // Start sends it: the table is idle
        const std::vector<Bytes> accounts = Received(101, 101);
        const std::vector<Bytes> rooms = Received(201, 102);
        const std::vector<Bytes> infos = Received(401, 1);
        ASSERT_EQ(accounts.size(), 1u);
        ASSERT_EQ(rooms.size(), 1u);
        ASSERT_EQ(infos.size(), 1u);
        const Bytes& info = infos[0];
        // One leading byte and two text fields of 33 bytes make 67. The device id takes bytes 1 to
        // 33 and the digest bytes 34 to 66.
        ASSERT_EQ(info.size(), 67u);
        EXPECT_EQ(info[0], 0);
        EXPECT_EQ(TextAt(info, 1, 33), Screens().GetDeviceId());
        EXPECT_EQ(info[33], 0) << "the device id's field ends with a zero";
        const std::string digest = TextAt(info, 34, 33);
        // The 32 characters fill the field up to its last byte, 66, which has to be the closing
        // zero.
        EXPECT_EQ(digest.size(), 32u);
        EXPECT_EQ(info[66], 0);
        EXPECT_EQ(digest, U(sent));
        // The same digest sits at a different offset in each message: 36 in the account logon, 12
        // in the room logon and 34 in the frame info request.
        EXPECT_EQ(TextAt(accounts[0], 36, 33), digest);
        EXPECT_EQ(TextAt(rooms[0], 12, 33), digest);
        EXPECT_EQ(Logged(digest) + LoggedLines(digest), 0) << "no log line carries the digest";

        // A game runs: no frame info request.
        for (int32_t status : {101, 102})
        {
            table->gameStatus = status;
            // Both the direct call and the reset of the table are tried in each status, as either
            // could send the request.
            table->SendGameInfo();
            table->ResetTable();
        }
        // Asking for two payloads makes Received wait to its limit, which gives a wrongly sent
        // second request time to arrive.
        EXPECT_EQ(Received(401, 1, 2).size(), 1u);
        Leave(kControllers[0]);
        m_Server->Stop();
    }
}

TEST_F(TableRequests, EmptyAnswersAreTwoZeroBytesOrFiveAtC)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        ASSERT_TRUE(Connect());
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        table->SendEmptyOpeningAnswer();
        table->SendEmptyPlayAnswer();
        // The parentheses matter: they make a number of zero bytes, where braces would make a list
        // of two bytes, such as 5 and 0.
        const Bytes empty(kind.letter == 'C' ? 5 : 2, 0);
        const std::vector<Bytes> opening = Received(400, 2);
        const std::vector<Bytes> play = Received(400, 3);
        ASSERT_EQ(opening.size(), 1u);
        ASSERT_EQ(play.size(), 1u);
        EXPECT_EQ(opening[0], empty);
        EXPECT_EQ(play[0], empty);
        // Only B counts them as the own seat's time-outs: the second switches auto-play on.
        EXPECT_EQ(table->timeoutCount, kind.letter == 'B' ? 2 : 0);
        EXPECT_EQ(table->autoPlay, kind.letter == 'B');
        EXPECT_EQ(table->autoPlayPanel->get_activeSelf(), kind.letter == 'B');
        Leave(kind);
        m_Server->Stop();
    }
}

TEST_F(TableRequests, CsAutoPlaySwitchNamesTheOwnSeat)
{
    ASSERT_TRUE(Connect());
    // The own user sits at chair 2 and not 0, so the seat in the payload cannot be mistaken for
    // empty bytes. It goes out as 02 00, low byte first, followed by 1 for on or 0 for off.
    Seat(2, 1000, 2, true);
    rt::Ref<TableController> table = Build(kControllers[2]);
    table->SendAutoPlay(true);
    table->SendAutoPlay(false);
    const std::vector<Bytes> sent = Received(400, 4, 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (Bytes{0x02, 0x00, 0x01}));
    EXPECT_EQ(sent[1], (Bytes{0x02, 0x00, 0x00}));
}

TEST_F(TableRequests, AsConnectionProbeIsWrittenAtOnceTheOthersQueueIt)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        ASSERT_TRUE(Connect());
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        // Whatever building the table queued is dropped, so the count after the probe is the
        // probe's own.
        NetSendQueue::Clear();
        // With a count of 0, Received returns at once with what has already arrived and runs no
        // frame.
        const size_t before = Received(201, 200, 0).size();
        table->ConfirmLeave();
        // The queue has to be checked before the next Received, whose frames would send the
        // waiting probe and hide the difference between A and the others.
        EXPECT_EQ(NetSendQueue::get_Count(), kind.letter == 'A' ? 0 : 1);
        EXPECT_EQ(Received(201, 200, before + 1).size(), before + 1);
        Leave(kind);
        m_Server->Stop();
    }
}

TEST_F(TableRequests, TheOwnClockPlaysTheFirstCardOfTheHighestFilledColumn)
{
    // The columns are given by number, each with its cards in child order. In the first row column
    // 5 goes before column 2, and its first card 0x15 is played, not 0x05. Rows without columns
    // expect no play.
    const struct
    {
        char letter;
        std::vector<std::pair<int32_t, std::vector<int32_t>>> columns;
        std::vector<Bytes> plays;
    } cases[] = {
        {'A', {{2, {0x02}}, {5, {0x15, 0x05}}}, {{0x15}}},
        {'D', {{2, {0x02}}, {5, {0x15, 0x05}}}, {{0x15}}},
        {'B', {{2, {0x02}}, {3, {0x03, 0x04}}}, {{0x03}}},
        {'A', {}, {}},
        {'B', {}, {}},
        // C may not play the wild card: its column is passed over, also inside a column.
        {'C', {{2, {0x02}}, {5, {0x31, 0x31}}}, {{0x02}}},
        {'C', {{2, {0x02}}, {5, {0x31, 0x06}}}, {{0x06}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.letter) + " with " + std::to_string(c.columns.size()) + " columns");
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        ASSERT_TRUE(Connect());
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        GO hand = MakeChild("Hand", controllerObject.ref());
        bool ok = true;
        for (const auto& [number, codes] : c.columns)
        {
            // The column's number is part of the object's name, so the objects have to be named
            // with the controller's own prefix to be found.
            GO column = MakeChild((TableController::kColumnPrefix + std::to_string(number)).c_str(), hand);
            for (int32_t code : codes)
            {
                GO card = MakeChild("Card", column);
                rt::Ref<HandCardView> view = AddScript<HandCardView>(card);
                ok = ok && view;
                view->code = code;
            }
        }
        ASSERT_TRUE(ok);
        table->OnOwnCountdownExpired();
        // One payload more than expected is asked for, so the wait runs to its limit and a second
        // play, or one from an empty hand, would be seen.
        EXPECT_EQ(Received(400, 1, c.plays.size() + 1), c.plays);
        EXPECT_EQ(table->timeoutCount, c.letter == 'B' ? 1 : 0) << "B counts the time-out, played or not";
        Leave(kind);
        m_Server->Stop();
    }
}

TEST_F(TableRequests, FlaggedCardsAreCountedByValueAndUncountedToNone)
{
    Seat(0, 1000, 2, true);
    rt::Ref<TableController> table = Build(kControllers[3]);
    const int32_t flagged = 0x13;
    // The dictionary is keyed by the value index and not by the card code, so the test works out
    // the key with the same function.
    const int32_t index = CardFace::ValueIndex(flagged);
    table->CountFlaggedCard(0x03);  // not flagged
    table->CountFlaggedCard(0x23);  // the second set
    table->CountFlaggedCard(0);
    EXPECT_EQ(table->faceCounts->get_Count(), 0);
    table->CountFlaggedCard(flagged);
    ASSERT_TRUE(table->faceCounts->ContainsKey(index));
    EXPECT_EQ(table->faceCounts->get_Item(index), 1);
    // Taking off a card that was not counted adds no entry and leaves the other count alone.
    table->UncountCard(0x14);  // never counted
    EXPECT_EQ(table->faceCounts->get_Count(), 1);
    table->UncountCard(flagged);
    // The entry goes away when its count drops from 1 to none and does not stay behind as 0. After
    // two counts, one removal leaves 1.
    EXPECT_FALSE(table->faceCounts->ContainsKey(index));
    table->CountFlaggedCard(flagged);
    table->CountFlaggedCard(flagged);
    table->UncountCard(flagged);
    EXPECT_EQ(table->faceCounts->get_Item(index), 1);
}
TEST_F(TableRequests, ThePlayersAtTheStartAreKeptAndAFewAtASchedulesTheRefresh)
{
    // The refresh depends on the number of entries, not of seated players. Two players and a stale
    // entry for chair 2 make three entries, so A schedules nothing, while two entries alone do
    // schedule it. D does not schedule it even with two.
    const struct
    {
        char letter;
        int players;
        bool stale;      // an entry of a seat no longer taken is there before
        bool scheduled;  // A: two entries or fewer
    } cases[] = {{'A', 2, false, true}, {'A', 3, false, false}, {'A', 2, true, false}, {'D', 2, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(1, c.letter) + " with " + std::to_string(c.players));
        const ControllerKind& kind = kControllers[c.letter - 'A'];
        for (int chair = 0; chair < c.players; ++chair)
            Seat(chair, 1000 + chair, 2, chair == 0);
        rt::Ref<TableController> table = Build(kind);
        // Chair 0 already has a name before the call, to show that a taken seat's entry is
        // overwritten.
        table->playersAtStart->Add(0, S("earlier"));
        if (c.stale)
            table->playersAtStart->Add(2, S("gone"));
        table->RecordPlayersAtStart();
        EXPECT_EQ(U(table->playersAtStart->get_Item(0)), "P1000") << "a seat's name is replaced";
        EXPECT_EQ(U(table->playersAtStart->get_Item(1)), "P1001");
        if (c.stale)
            EXPECT_EQ(U(table->playersAtStart->get_Item(2)), "gone") << "an empty seat's entry stays";
        EXPECT_EQ(table->IsInvoking(S(TableController::kFewPlayersMethod)), c.scheduled);
        Leave(kind);
    }
}
} // namespace
} // namespace table_controller_test
