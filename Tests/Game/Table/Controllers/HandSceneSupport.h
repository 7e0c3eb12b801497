#pragma once
// A table scene with what the own hand and the offers need on top of the seats: the hand card
// prefab, the columns root with eight tagged columns, the two new-card columns and the hand parent;
// a meld row (a grid) under every seat object and the meld stack prefab; the upgrade popup, the
// claim popups, the hand-choice panel and its group as prefabs; the overlay root; the sent records
// with their payloads; and the voices' roll fixed by the test.
#include "Game/Screens/Table/ChoicePanels.h"
#include "Game/Screens/Table/ClaimPrompts.h"
#include "Game/Table/HandCardView.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"

#include <deque>
#include <tuple>

namespace table_controller_test
{
namespace C = ContentNames;
using Record = table_widgets_test::SentFrame; // main, sub, payload

class HandScene : public TableScene
{
protected:
    void SetUp() override
    {
        TableScene::SetUp();
        WildClaimSlots::Reset();
        WildClaimSlots::WildCardsInHand = nullptr;
        TableController::RollSource = rt::MakeDelegate<int32_t(int32_t, int32_t)>([](int32_t, int32_t) {
            if (Rolls().empty())
                return 100;
            const int32_t r = Rolls().front();
            Rolls().pop_front();
            return r;
        });
        Rolls().clear();

        GO card = Prefab(C::kHandCardPrefab, "HandCard");
        rt::Ref<HandCardView> view = AddScript<HandCardView>(card);
        view->faceObject = SpriteChild("Face", card);
        handCardPrefab = card;

        AddScript<MeldRowView>(Prefab(C::kMeldRowPrefab, "Meld"));

        OptionsPopupOn(Prefab(C::kClaimOptionsPrefab, "Options"), "Entries");
        GO option = Prefab(C::kClaimOptionPrefab, "Option");
        AddScript<ClaimOptionButton>(option);
        SpriteChild(C::kClaimOptionLabel, option);

        GO confirm = Prefab(C::kClaimConfirmPrefab, "Confirm");
        rt::Ref<ClaimConfirmPrompt> prompt = AddScript<ClaimConfirmPrompt>(confirm);
        prompt->confirmButton = MakeChild("Yes", confirm);
        prompt->declineButton = MakeChild("No", confirm);

        GO claim = Prefab(C::kClaimPopupPrefab, "Claim");
        rt::Ref<TableChoicePopup> popup = AddScript<TableChoicePopup>(claim);
        popup->confirmButton = MakeChild("Yes", claim);
        popup->declineButton = MakeChild("No", claim);
        popup->cardContainer = MakeChild("Cards", claim);
        popup->claimedCardObject = MakeChild("Claimed", claim);
        rt::Ref<CardView> claimed = AddScript<CardView>(popup->claimedCardObject);
        claimed->faceObject = SpriteChild("Face", popup->claimedCardObject);
        claimed->secondFaceObject = SpriteChild("SecondFace", popup->claimedCardObject);
        popup->numberLabelA = MakeChild("NumberA", claim);
        AddScript<UILabel>(popup->numberLabelA);
        popup->numberLabelB = MakeChild("NumberB", claim);
        AddScript<UILabel>(popup->numberLabelB);

        GO choice = Prefab(C::kChoicePanelPrefab, "Choice");
        rt::Ref<CardGroupChoicePanel> choices = AddScript<CardGroupChoicePanel>(choice);
        choices->container = MakeChild("Groups", choice);
        choices->declineButton = MakeChild("Decline", choice);
        GO group = Prefab(C::kChoiceGroupPrefab, "Group");
        AddScript<ClaimOptionButton>(group);
        SpriteChild(C::kChoiceBadge, group);
    }
    void TearDown() override
    {
        TableController::RollSource = nullptr;
        WildClaimSlots::Reset();
        WildClaimSlots::WildCardsInHand = nullptr;
        TableScene::TearDown();
    }

    static std::deque<int32_t>& Rolls()
    {
        static std::deque<int32_t> rolls;
        return rolls;
    }

    // A controller's scene with the hand columns, meld rows and overlay root; the own player sits at
    // chair 0, ready, with two others.
    rt::Ref<TableController> BuildHandTable(const ControllerKind& kind)
    {
        Seat(0, 1000, 3, true);
        Seat(1, 1001, 3);
        Seat(2, 1002, 3);
        rt::Ref<TableController> table = Build(kind);
        GO columns = MakeChild(TableController::kColumnPrefix, m_Root);
        for (int32_t c = 1; c <= 8; ++c)
            Tagged(MakeChild((TableController::kColumnPrefix + std::to_string(c)).c_str(), columns));
        Tagged(MakeChild(TableController::kNewCardColumn, m_Root)); // B's is its third column
        MakeChild(TableController::kHandParent, m_Root);
        for (int32_t p = 1; p <= kind.seats; ++p)
        {
            rt::Ref<UIGridLayout> grid = AddScript<UIGridLayout>(MakeChild(TableController::kMeldRowChild, SeatObject(p)));
            grid->cellSizeX = 50.0f;
        }
        table->overlayRoot = MakeChild("Overlay", m_Root);
        Frame();
        Queued(); // what Start sent
        return table;
    }

    // The scene is left: what the hand table added goes with the seats (a popup left open too).
    void Leave(const ControllerKind& kind)
    {
        for (const char* name : {TableController::kColumnPrefix, TableController::kNewCardColumn,
                                 TableController::kHandParent, "Overlay"})
            if (GO go = Find(name))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(go.get()));
        TableScene::Leave(kind);
    }

    void Tagged(const GO& go) { go->set_tag(S(C::kHandColumnTag)); }
    static GO Column(int32_t c) { return Find(TableController::kColumnPrefix + std::to_string(c)); }

    // The codes of a column's cards, in child order.
    static std::vector<int32_t> CodesIn(const GO& column)
    {
        std::vector<int32_t> codes;
        rt::Ref<OlvexEngine::Transform> t = column->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            codes.push_back(t->GetChild(i)->get_gameObject()->GetComponent<HandCardView>()->GetCode());
        return codes;
    }
    // A column's cards as (y, depth), lowest value index first.
    static std::vector<std::pair<float, int32_t>> Layout(const GO& column)
    {
        std::vector<std::pair<float, int32_t>> placed;
        rt::Ref<OlvexEngine::Transform> t = column->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
        {
            GO card = t->GetChild(i)->get_gameObject();
            placed.emplace_back(card->get_transform()->get_localPosition().y, card->GetComponent<HandCardView>()->GetDepth());
        }
        std::sort(placed.begin(), placed.end());
        return placed;
    }
    static rt::Ref<ByteArray> Bytes(std::initializer_list<int> codes)
    {
        rt::Ref<ByteArray> bytes = rt::NewArray<uint8_t>(int32_t(codes.size()));
        int32_t i = 0;
        for (int code : codes)
            (*bytes)[i++] = uint8_t(code);
        return bytes;
    }

    // The records queued since the last call, with their payloads; the connection probe left out.
    static std::vector<Record> Records()
    {
        std::vector<Record> sent = table_widgets_test::DrainSentFrames();
        std::erase_if(sent, [](const Record& r) { return std::get<0>(r) == 201; });
        return sent;
    }
    // A hand card of that code made straight under the column, as a drop leaves it.
    GO PutCard(const GO& column, int32_t code)
    {
        GO card = UITools::InstantiateUnder(column, handCardPrefab.ref());
        card->GetComponent<HandCardView>()->ShowCard(code);
        return card;
    }

    // A sound player with a clip for every effect the game names, so each played name is heard.
    void HearEveryEffect()
    {
        std::vector<std::string> names = C::EffectSoundNames();
        for (size_t i = 1; i < names.size(); ++i)
        {
            auto* native = static_cast<::AudioClip*>(
                CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            native->SetObjectName(names[i].c_str());
            m_Clips.push_back(native);
            m_Resources->GetContainer().emplace(std::string(C::kSoundFolder) + names[i], PPtr<::Object>(native));
        }
        SoundPlayerWith(names[0].c_str());
        PlayedEffects().clear();
    }

    rt::Handle<OlvexEngine::GameObject> handCardPrefab;
};
} // namespace table_controller_test
