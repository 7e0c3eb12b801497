// The seats' melds on the table: one meld stack per meld in the seat's meld row (a grid), a
// four-card meld upgraded to five in place, and the own seat's melds kept by value index.
#include "Game/Table/TableController.h"

#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/Table/CardFace.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/UILayouts.h"
#include "Platform/Ravlet/Exception.h"
#include "Runtime/EngineAPI/WebRequests.h"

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

void TableController::PlaceMeld(int32_t seat, int32_t kind, int32_t card, int32_t flaggedCount)
{
    const int32_t position = rules->SeatPosition(OwnSeat(), seat);
    rt::Ref<GameObject> seatsRoot = GameObject::Find(rt::NewStringUtf8(kSeatsRoot));
    rt::Ref<GameObject> row = MeldChild(MeldChild(seatsRoot, kSeatPrefix + std::to_string(position)), kMeldRowChild);
    const int32_t value = CardFace::ValueIndex(card);

    bool upgraded = false;
    rt::Ref<OlvexEngine::Transform> t = row->get_transform();
    for (int32_t i = 0; i < t->get_childCount() && !upgraded; ++i)
    {
        rt::Ref<GameObject> meld = t->GetChild(i)->get_gameObject();
        SeatWidgetLink& widgets = SeatWidgets();
        if ((kind & 0x20) == 0 || (widgets.MeldKind(meld.get()) & 0x02) == 0 ||
            CardFace::ValueIndex(widgets.MeldCard(meld.get())) != value)
            continue;
        // The four-card meld of this value becomes the five-card one where it lies.
        widgets.ShowMeld(meld.get(), kind, card, flaggedCount);
        upgraded = true;
    }
    if (!upgraded)
    {
        rt::Ref<GameObject> prefab = rt::As<GameObject>(
            OlvexEngine::Resources::Load(rt::NewStringUtf8(ContentNames::kMeldRowPrefab), OlvexEngine::TypeOf<GameObject>())
                .get());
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
