// The service's notices at the table: a gift flies from the sender's avatar to the receiver's (the
// own stock counts down for an own gift), a bugle's text joins the notice ticker (the own stock
// counts down when the sender is the own account), and a relief offer opens the relief panel.
#include <string>

#include "Game/App/GameData.h"
#include "Game/App/ReliefPanel.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableLife.h"
#include "Platform/Ravlet/Exception.h"

namespace
{
namespace C = ContentNames;
using OlvexEngine::GameObject;

// A fixed text field of the record up to its first zero (the sender pads with zeros).
std::string FieldText(const rt::Ref<rt::String>& field)
{
    if (!field)
        return {};
    const std::u16string_view view = field->View();
    return rt::StringToUtf8(rt::NewString(view.substr(0, view.find(u'\0'))));
}
}  // namespace

rt::Ref<OlvexEngine::GameObject> TableController::SeatAvatarOf(uint32_t userId, rt::Ref<GameObject>* seatObject)
{
    rt::Ref<GamePlayer> player;
    if (!roomUsers->ByUser->TryGetValue(userId, player) || !player)
        return nullptr;
    const int32_t position = ViewPosition(player->ChairId);
    rt::Ref<GameObject> seat = GameObject::Find(table_life::Text(kSeatPrefix + std::to_string(position)));
    rt::Ref<GameObject> avatar = table_life::ChildOrNull(table_life::ChildOrNull(seat, kPanelChild), kAvatarChild);
    if (seatObject)
        *seatObject = seat;
    return avatar;
}

void TableController::HandleGiftNotify(rt::Ref<CMD_GF_GiftNotify> notice)
{
    if (notice->Value0 != 1)
    {
        Screens().ShowMessageBox("", kGiftFailedText, true, kBoxCaption, {});
        return;
    }
    const int32_t slot = int32_t(notice->GiftId) - kFirstGift;
    if (notice->FromUser == GameData::get_Instance()->get_SelfUser()->UserId && slot >= 0 && slot < kGiftKinds)
        GameGlobals::PropCounts[slot] -= 1;

    rt::Ref<GameObject> prefab = table_life::PrefabOrNull(C::kPropFlyPrefab);
    rt::Ref<GameObject> senderSeat;
    rt::Ref<GameObject> from = SeatAvatarOf(notice->FromUser, &senderSeat);
    rt::Ref<GameObject> to = SeatAvatarOf(notice->ToUser, nullptr);
    // A user who is not at the table, or a seat without its avatar, has nowhere to fly from or to.
    if (!from || !to || !prefab)
        return;
    const OlvexEngine::Vector3 target = to->get_transform()->get_position();
    GameGlobals::PropTargetPosition[0] = target.x;
    GameGlobals::PropTargetPosition[1] = target.y;
    GameGlobals::PropTargetPosition[2] = target.z;
    rt::Ref<GameObject> flight = UITools::InstantiateUnder(senderSeat, prefab);
    flight->get_transform()->set_position(from->get_transform()->get_position());
    SeatWidgets().LaunchGift(flight.get(), notice->GiftId);
}

void TableController::HandleBugleProperty(rt::Ref<CMD_GF_BugleProperty> notice)
{
    rt::Ref<rt::String> account = GameData::get_Instance()->get_SelfUser()->Account;
    if (account && FieldText(notice->Account) == FieldText(account))
        GameGlobals::BugleCount -= 1;
    const std::string text = FieldText(notice->Text);
    Engine().Log(kBugleLogPrefix + text);
    Screens().QueueNotice(text);
}

void TableController::HandleLowProInfo(rt::Ref<CMD_GP_LowPro_Info> info)
{
    const ResultPolicy& policy = Policy().result;
    if (policy.reliefKind == 0)
        return;
    if (policy.reliefLogs)
        Engine().Log(kReliefLogText);
    rt::Ref<GameObject> panel;
    if (policy.reliefThroughPanels)
    {
        Screens().OpenPanel(C::kReliefPanelPrefab);
        panel = GameObject::Find(table_life::Text(C::InstanceName(kReliefPanelName)));
    }
    else
    {
        rt::Ref<GameObject> parent = GameObject::Find(table_life::Text(C::kUIRoot));
        rt::Ref<GameObject> prefab = table_life::PrefabOrNull(C::kReliefPanelPrefab);
        if (!Alive(parent) || !prefab)
            rt::ThrowNullReference();
        panel = UITools::InstantiateUnder(parent, prefab);
    }
    if (!Alive(panel))
        rt::ThrowNullReference();
    rt::Ref<ReliefPanel> relief = panel->GetComponent<ReliefPanel>();
    if (!Alive(relief))
        rt::ThrowNullReference();
    // The offer's last number is the wait in seconds (0: no countdown).
    relief->Setup(info->Value1, info->ClaimsLeft, policy.reliefKind);
}
