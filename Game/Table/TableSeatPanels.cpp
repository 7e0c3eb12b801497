// The seat panels - name, badge, face and score of each seated player, with the seat's ready clock -
// and the table's small status widgets: the round label, the ready button and menu while idle,
// table A's match information, the downloaded avatars and the rebuild of every seat.
#include <string>

#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableLife.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

namespace
{
namespace C = ContentNames;

// The table's two face sets: the first for gender 1, the second for every other value.
constexpr int32_t kSeatFaceSets[2] = {1, 0};
constexpr int32_t kLastBuiltInFace = 6;

rt::Ref<UILabel> PanelLabel(const rt::Ref<OlvexEngine::GameObject>& panel, const char* child)
{
    rt::Ref<UILabel> label = table_life::ChildOf(panel, child)->GetComponent<UILabel>();
    if (!Alive(label))
        rt::ThrowNullReference();
    return label;
}

// The built-in face of that number, or the cleared picture when the resource is missing or is
// not a texture.
void ShowBuiltInFace(const rt::Ref<OlvexEngine::GameObject>& face, int32_t faceId, int32_t gender)
{
    const std::string path = C::FacePath(kSeatFaceSets[gender == 1 ? 0 : 1], faceId);
    rt::Ref<OlvexEngine::Texture2D> loaded =
        OlvexEngine::Resources::Load<OlvexEngine::Texture2D>(table_life::Text(path));
    Widgets().SetWidgetTexture(face.get(), loaded.get());
}
}  // namespace

void TableController::ShowSeatPlayer(int32_t seat)
{
    const TableLifePolicy& life = LifePolicyOf(Policy().letter);
    try
    {
        const int32_t position = ViewPosition(seat);
        rt::Ref<GameObject> panel = table_life::ChildOf(SeatObjectAt(position, false), kPanelChild);
        panel->SetActive(true);
        if (life.seatPanelLogs)
            Engine().Log(kSeatPanelLogPrefix + std::to_string(seat));
        if (seat == OwnSeat())
        {
            StartSeatCountdown(seat, life.seatPanelClockSeconds, rt::Bind(this, &TableController::OnReadyClockExpired));
        }
        else
        {
            table_life::ChildOf(panel, kReadyMarkChild)->SetActive(false);
            StartSeatCountdown(seat, life.seatPanelClockSeconds, nullptr);
        }

        rt::Ref<GamePlayer> entry;
        if (!roomUsers->BySeat->TryGetValue(uint16_t(seat), entry))
            return;
        NoteAvatarPlayer(position, entry);
        if (entry->FlagB != 0)
            table_life::ChildOf(panel, kBadgeMarkChild)->SetActive(true);
        rt::Ref<GamePlayer> player = GameData::get_Instance()->get_Players()->Find(entry->UserId);
        if (!player && life.seatPanelStopsWithoutPlayer)
            return;

        PanelLabel(panel, kNameLabelChild)->SetText(GameUtil::BytesToText(entry->Name));
        rt::Ref<GameObject> avatar = table_life::ChildOf(panel, kAvatarChild);
        SeatWidgets().SetSeatAvatar(avatar.get(), seat, position);
        if (rt::Ref<GameObject> face = table_life::ChildOrNull(avatar, kFaceChild))
        {
            if (entry->WordValue <= kLastBuiltInFace)
                ShowBuiltInFace(face, entry->WordValue, entry->FlagA);
            else
            {
                // The picture comes with the cache's ready event; until then the face keeps its own.
                rt::Ref<AvatarCache> cache = AvatarCache::get_Instance();
                if (!Alive(cache))
                    rt::ThrowNullReference();
                cache->Request(entry->UserId, entry->WordValue);
            }
        }
        if (!player)
            rt::ThrowNullReference();
        PanelLabel(panel, kScoreLabelChild)->SetText(GameUtil::MoneyText(player->Score));
    }
    catch (rt::ManagedThrow&)
    {
        if (life.seatPanelPassesFailures)
            throw;
    }
}

void TableController::NoteAvatarPlayer(int32_t position, rt::Ref<GamePlayer> player)
{
    if (position == kAvatarAView)
        playerInfoA = player;
    else if (position == kAvatarBView)
        playerInfoB = player;
}

void TableController::SetRoundLabel(int32_t value)
{
    rt::Ref<UILabel> label = roundLabelObject->GetComponent<UILabel>();
    if (!Alive(label))
        rt::ThrowNullReference();
    label->SetText(table_life::Text(std::to_string(value) + kRoundSuffix));
}

void TableController::HideReadyButton()
{
    readyButton->SetActive(false);
}

void TableController::ShowIdleControls()
{
    if (gameStatus == 0)
    {
        readyButton->SetActive(true);
        menuPanel->SetActive(false);
    }
    if (LifePolicyOf(Policy().letter).idleRefreshesMatchInfo)
        UpdateMatchInfo();
}

void TableController::UpdateMatchInfo()
{
    // Without the game flow (a scene loaded on its own) the table is not in match mode.
    rt::Ref<GameFlowController> flow = GameFlowController::get_Instance();
    if (!flow || flow->EntryServerType != 4)
        return;
    if (!Alive(matchInfoObject))
        rt::ThrowNullReference();
    SeatWidgets().ShowMatchCounters(matchInfoObject.get(), flow->get_MatchRounds(), flow->get_MatchRound());
}

void TableController::HandleAvatarReady(uint32_t userId, rt::Ref<rt::String> path)
{
    LoadSeatAvatar(userId, path);
}

void TableController::LoadSeatAvatar(uint32_t userId, rt::Ref<rt::String> path)
{
    rt::Ref<RoomUserList> users = GameData::get_Instance()->get_RoomUsers();
    rt::Ref<GamePlayer> player = users->ByUser->get_Item(userId);
    const int32_t position = rules->SeatPosition(users->OwnChair, player->ChairId);
    rt::Ref<GameObject> seatObject = SeatObjectAt(position, false);
    Engine().Log(kAvatarLogPrefix + std::to_string(position));
    rt::Ref<GameObject> target =
        table_life::ChildOf(table_life::ChildOf(table_life::ChildOf(seatObject, kPanelChild), kAvatarChild), kFaceChild);
    StartCoroutine(AvatarCache::LoadImageRoutine(path, target));
}

void TableController::RebuildSeats()
{
    const int32_t seats = Policy().seats;
    for (int32_t s = 0; s < seats; ++s)
        ClearSeat(s);
    UITools::BroadcastToAll(table_life::Text(kGameStartMessage));
    if (!roomUsers)
        rt::ThrowNullReference();
    if (!roomUsers->BySeat)
        return;
    // A copy of the seats: a panel may change the room's list while the rebuild walks it.
    rt::Ref<sys::List<uint16_t>> keys = rt::New<sys::List<uint16_t>>();
    for (const auto& entry : *roomUsers->BySeat)
        keys->Add(entry.key);
    const bool marks = LifePolicyOf(Policy().letter).rebuildShowsReadyMarks;
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        const int32_t s = keys->get_Item(i);
        ShowSeatPlayer(s);
        if (!marks)
            continue;
        rt::Ref<GamePlayer> player;
        if (!roomUsers->BySeat->TryGetValue(uint16_t(s), player))
            continue;
        if (player->Status == kStatusReady)
            ShowReadyMark(s);
        else if (player->Status == kStatusPlaying)
            ResetSeat(s);
    }
}
