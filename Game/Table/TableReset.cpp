// The table back to its empty state between games (ClearTable), and the reset around it that shows
// the idle controls, rebuilds the seats and, while no game runs, asks the server for the game's
// option and snapshot (ResetTable).
#include <string>

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Table/HandGroups.h"
#include "Game/Table/TableController.h"
#include "Game/Table/TableLife.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

void TableController::ResetTable()
{
    if (LifePolicyOf(Policy().letter).changesTables && !GameGlobals::FixedTable && GameGlobals::ServerType != 4 &&
        GameGlobals::ServerType != 16)
        changeTableButtonB->SetActive(true);
    ClearTable();
    ShowIdleControls();
    RebuildSeats();
    if (gameStatus == 0)
        SendGameInfo();
}

void TableController::ClearTable()
{
    const TableLifePolicy& life = LifePolicyOf(Policy().letter);
    set_remainingCards(rules->get_DeckSize());

    playPhaseFlag = false;
    resultShown = false;
    pendingActionFlags = 0;
    pendingActionCard = 0;
    autoPlay = false;
    timeoutCount = 0;
    changeTableAllowed = false;
    extraCardCount = 0;
    if (Policy().hand.countsWildCards)
        WildClaimSlots::Reset();
    bankerSeat = kNoSeat;

    // Three calls clear every mark: at B the first one hides all eight positions.
    for (int32_t seat = 0; seat < 3; ++seat)
        SetBankerMark(seat, false);
    ResetSeatCounters();

    handCards->Clear();
    faceCounts->Clear();
    intListA->Clear();
    intListB->Clear();
    selectedCard = nullptr;
    ownMelds->Clear();

    readyButton->SetActive(true);
    turnHintObject->SetActive(false);

    rt::Ref<rt::Array<rt::Ref<GameObject>>> columns =
        GameObject::FindGameObjectsWithTag(table_life::Text(ContentNames::kHandColumnTag));
    for (int32_t i = 0; i < columns->Length(); ++i)
        table_life::DestroyChildren((*columns)[i]);
    table_life::DestroyChildren(tableCardRootA);
    table_life::DestroyChildren(tableCardRootB);
    // A played card still on its way is of the table being cleared: left flying, it would land
    // beside the next table's centre card (a snapshot arriving after a play) and double it.
    if (Alive(overlayRoot))
    {
        rt::Ref<OlvexEngine::Transform> overlay = overlayRoot->get_transform();
        for (int32_t i = overlay->get_childCount() - 1; i >= 0; --i)
            if (rt::Ref<GameObject> child = overlay->GetChild(i)->get_gameObject();
                rt::StringToUtf8(child->get_name().get()) == kTableCardName)
                UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(child.get()));
    }

    for (const char* name : {kChoicePanelName, kUpgradePopupName, kClaimPopupName, kClaimPopupNameB, kResultPanelName})
    {
        rt::Ref<GameObject> overlay = GameObject::Find(table_life::Text(name));
        if (Alive(overlay))
            UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(overlay.get()));
    }

    for (int32_t p = 1; p <= Policy().seats; ++p)
    {
        // A seat without its card holder is passed over, the others are still cleared.
        rt::Ref<GameObject> seat = GameObject::Find(table_life::Text(kSeatPrefix + std::to_string(p)));
        if (!Alive(seat))
            continue;
        table_life::DestroyChildren(table_life::ChildOrNull(seat, kCardHolderChild));
        // The round's melds go with it: the next round's melds start the row again.
        table_life::DestroyChildren(table_life::ChildOrNull(seat, kMeldRowChild));
        if (life.clearHidesFinishedMarks)
            if (rt::Ref<GameObject> mark = table_life::ChildOrNull(table_life::ChildOrNull(seat, kPanelChild),
                                                                    kFinishedMarkChild))
                mark->SetActive(false);
    }
    OlvexEngine::Resources::UnloadUnusedAssets();
}
