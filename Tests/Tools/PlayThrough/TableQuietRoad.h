#pragma once
// The road to a table of one kind where the loopback server deals a quiet round, shared by the
// programs that follow or tap through one (TableTurnsRound.h, TableTapsRoad.h): a seeded deal that
// runs to its empty wall with nobody winning, melding or declaring (QuietDeck.h), no offers, the
// bots acting on the server's clock; the player logs on, enters the kind's room (table A: through
// the match room) and the table gets ready.
#include "Game/Table/TableController.h"
#include "Tests/Tools/GameServer/QuietDeck.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"

#include <functional>
#include <vector>

namespace playthrough
{
// A deal that runs to its empty wall with nobody winning, melding or declaring, whatever the own
// seat plays (the banker, chair 0, beside the kind's other players: three at B, two elsewhere);
// empty when none was found.
inline olvex::gameserver::ScriptedDeck QuietRound(uint16_t gameKind, uint64_t seed)
{
    olvex::gameserver::test::QuietTable table;
    table.kind = gameKind;
    table.chairs = gameKind == 10 ? std::vector<uint16_t>{0, 1, 2, 3} : std::vector<uint16_t>{0, 1, 2};
    table.seed = seed;
    return olvex::gameserver::test::QuietDeck(table).value_or(olvex::gameserver::ScriptedDeck{});
}

// B's wall count after the deal counts the players the table knows when the round starts. Bots the
// server seats as the table gets ready reach the table only one status a frame, after the deal:
// the other three players sit at the table from the room logon on.
inline void ThreeOthersSeatedAtB(olvex::gameserver::ScriptConfig& config)
{
    for (olvex::gameserver::ScriptRoom& room : config.rooms)
        if (room.kindId == 10)
            for (uint16_t chair = 2; chair <= 3; ++chair)
            {
                olvex::gameserver::RoomUser other = room.others.front();
                other.userId += chair;
                other.chair = chair;
                other.name += std::to_string(chair);
                room.others.push_back(other);
            }
}

// The table and its quiet round.
struct QuietRoad
{
    char letter;
    uint16_t gameKind;
    const char* scene;
    bool matchRoom; // table A: reached through the kind's match room
    uint64_t seed;
    int32_t botPauseMs; // how long each bot waits before it acts (server time)
    // The program's world, when it differs.
    std::function<void(olvex::gameserver::ScriptConfig&)> configure;
};

// The world of the road's round, the logon, the room and the table ready; `keep` gets the table's
// controller once it is up.
inline void ThenAtQuietTable(ClientRun& run, const QuietRoad& road, std::function<void(TableController*)> keep)
{
    run.configure = [road](olvex::gameserver::ScriptConfig& config) {
        config.round.seed = road.seed;
        config.round.deck = QuietRound(road.gameKind, road.seed);
        config.round.offers = false;
        config.round.botPauseMs = road.botPauseMs;
        if (road.matchRoom)
            olvex::gameserver::AddTableARoom(config);
        if (road.configure)
            road.configure(config);
    };
    ThenLogOnToLobby(run);
    ThenEnterRoomOf(run, road.gameKind, road.matchRoom);
    const char letter = road.letter;
    ThenAtTableAndReady(run, road.scene, [letter] { return TableOf(letter).get(); }, std::move(keep));
}
} // namespace playthrough
