// Table B's seat scores (105): a floating score on every seat whose score changed (an earlier one
// goes first) and the gain effect on the seats that gained. Table C's auto-play mark (130): the
// own auto-play panel shows exactly when the mark names the own seat.
#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableFrameFamily.h"
#include "Game/Table/TableLife.h"

namespace
{
namespace C = ContentNames;
using OlvexEngine::GameObject;
}  // namespace

void TableController::HandleFrame105(rt::Ref<ByteArray> payload)
{
    rt::Ref<table_b::Frame105Record> record = table_frames::Decode<table_b::Frame105Record>(payload);
    for (int32_t seat = 0; seat < Policy().seats; ++seat)
    {
        const int64_t change = table_names::Get<"scoreChanges">(record, seat);
        if (change == 0)
            continue;
        rt::Ref<GameObject> seatObject =
            GameObject::Find(table_life::Text(kSeatPrefix + std::to_string(ViewPosition(seat))));
        if (!Alive(seatObject))
            continue;
        if (rt::Ref<GameObject> earlier = table_life::ChildOrNull(seatObject, kScorePopupName))
        {
            UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(earlier.get()));
            OlvexEngine::Resources::UnloadUnusedAssets();
        }
        rt::Ref<GameObject> popup = UITools::InstantiateUnder(seatObject, table_life::PrefabOrNull(C::kFloatingScorePrefab));
        popup->set_name(table_life::Text(kScorePopupName));
        popup->get_transform()->set_localScale(OlvexEngine::Vector3(kScorePopupScale, kScorePopupScale, 1.0f));
        SeatWidgets().ShowFloatingScore(popup.get(), int32_t(change));
        if (change > 0)
            if (rt::Ref<GameObject> effect = table_life::PrefabOrNull(C::kScoreGainPrefab))
                UITools::InstantiateUnder(seatObject, effect)->set_name(table_life::Text(kScoreGainName));
    }
}

void TableController::HandleFrame130(rt::Ref<ByteArray> payload)
{
    rt::Ref<table_c::Frame130Record> record = table_frames::Decode<table_c::Frame130Record>(payload);
    autoPlayPanel->SetActive(int32_t(table_names::Get<"seat">(record)) == OwnSeat());
}
