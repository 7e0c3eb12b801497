// A play-through of the real client following a whole round at table B (kind 10), the eight-chair
// table where four play from hands of five and four cards, so the wall lasts long: the bots' pause
// is shorter than at the other tables. As TableTurnsRound.h describes it.
#include "Tests/Tools/PlayThrough/TableTurnsRound.h"

namespace playthrough::table_turns
{
namespace
{
// B's wall count after the deal counts the players the table knows when the round starts. Bots the
// server seats as the table gets ready reach the table only one status a frame, after the deal:
// the other three players sit at the table from the room logon on.
void ThreeOthersSeated(gs::ScriptConfig& config)
{
    for (gs::ScriptRoom& room : config.rooms)
        if (room.kindId == 10)
            for (uint16_t chair = 2; chair <= 3; ++chair)
            {
                gs::RoomUser other = room.others.front();
                other.userId += chair;
                other.chair = chair;
                other.name += std::to_string(chair);
                room.others.push_back(other);
            }
}
} // namespace

const TurnsKind& PlayedKind()
{
    static const TurnsKind kind{'B', 10, C::kTableSceneB, false, 93, 700, ThreeOthersSeated, {}};
    return kind;
}
} // namespace playthrough::table_turns
