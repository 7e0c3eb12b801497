// The seats' melds on the table: one meld stack per meld in the seat's meld row (a grid), a
// four-card meld upgraded to five in place, and the own seat's melds kept by value index.
#include "Game/Table/TableController.h"

#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

namespace
{
using OlvexEngine::GameObject;

rt::Ref<GameObject> MeldChild(const rt::Ref<GameObject>& parent, const std::string& name)
{
    if (!OlvexEngine::Object::op_Implicit(parent.get()))
        rt::ThrowNullReference();
    rt::Ref<OlvexEngine::Transform> child = parent->get_transform()->Find(rt::NewStringUtf8(name));
    if (!OlvexEngine::Object::op_Implicit(child.get()))
        rt::ThrowNullReference();
    return child->get_gameObject();
}
}  // namespace

rt::Ref<GameObject> TableController::MeldRow(int32_t seat)
{
    const int32_t position = rules->SeatPosition(OwnSeat(), seat);
    rt::Ref<GameObject> seatsRoot = GameObject::Find(rt::NewStringUtf8(kSeatsRoot));
    return MeldChild(MeldChild(seatsRoot, kSeatPrefix + std::to_string(position)), kMeldRowChild);
}

rt::Ref<GameObject> TableController::UpgradableMeld(int32_t seat, int32_t value)
{
    rt::Ref<OlvexEngine::Transform> t = MeldRow(seat)->get_transform();
    SeatWidgetLink& widgets = SeatWidgets();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        rt::Ref<GameObject> meld = t->GetChild(i)->get_gameObject();
        if ((widgets.MeldKind(meld.get()) & 0x02) != 0 && CardFace::ValueIndex(widgets.MeldCard(meld.get())) == value)
            return meld;
    }
    return nullptr;
}

bool TableController::HoldsFourCardMeld(int32_t value)
{
    rt::Ref<GameObject> meld;
    return ownMelds->TryGetValue(value, meld) && SeatWidgets().MeldKind(meld.get()) == 2;
}

void TableController::PlaceMeld(int32_t seat, int32_t kind, int32_t card, int32_t flaggedCount)
{
    rt::Ref<GameObject> row = MeldRow(seat);
    const int32_t value = CardFace::ValueIndex(card);

    bool upgraded = false;
    if ((kind & 0x20) != 0)
        if (rt::Ref<GameObject> meld = UpgradableMeld(seat, value))
        {
            // The four-card meld of this value becomes the five-card one where it lies.
            SeatWidgets().ShowMeld(meld.get(), kind, card, flaggedCount);
            upgraded = true;
        }
    if (!upgraded)
    {
        rt::Ref<GameObject> prefab =
            OlvexEngine::Resources::Load<GameObject>(rt::NewStringUtf8(ContentNames::kMeldRowPrefab));
        if (!prefab)
            rt::ThrowNullReference();
        rt::Ref<GameObject> meld = UITools::InstantiateUnder(row, prefab);
        meld->get_transform()->set_localScale(OlvexEngine::Vector3(kMeldScale, kMeldScale, 1.0f));
        SeatWidgets().ShowMeld(meld.get(), kind, card, flaggedCount);
        // One entry per value: a second own meld of a value already kept leaves the first.
        if (seat == OwnSeat() && !ownMelds->ContainsKey(value))
            ownMelds->Add(value, meld);
    }
    rt::Ref<UIGridLayout> grid = row->GetComponent<UIGridLayout>();
    if (!OlvexEngine::Object::op_Implicit(grid.get()))
        rt::ThrowNullReference();
    grid->RequestReposition(true);
    grid->Relayout();
}
