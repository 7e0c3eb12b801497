#pragma once
// Every prefab of the screens the data holds (the card tables' own aside), each placed alone at the UI
// root's centre as the panel manager places it and checked by the kit's layout check once drawn:
// shared by the programs that check them on each landscape screen (the engine starts once per
// process, so each screen is a program of its own).
#include "Game/Content/ContentNames.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace playthrough
{
namespace screen_prefabs
{
namespace C = ContentNames;
using GO = rt::Ref<OlvexEngine::GameObject>;

// The screens' prefabs: the panel manager's, the login's forms, the lobby's, the rooms', the web
// screens', the shop's, the account's, the lobby's account panels with their rows, the services',
// and the panels a table opens over itself (the player information, the prop shop and its buy
// dialog, the reward).
inline std::vector<std::string> ScreenPrefabs()
{
    std::vector<std::string> paths = {C::kStartupFailurePrefab, C::kUpdatePromptPrefab,  C::kUpdatePromptOptionalPrefab,
                                      C::kRegisterPrefab,       C::kIdentityRegisterPrefab, C::kPasswordResetPrefab,
                                      C::kPhoneResetPrefab,     C::kAccountMenuPrefab,     C::kTwoInputFormPrefab,
                                      C::kMailRowPrefab,        C::kRankingRowPrefab,      C::kFeedbackQuestionRowPrefab,
                                      C::kFeedbackAnswerRowPrefab, C::kTaskRowPrefab,      C::kResultItemPrefab,
                                      C::kResultDetailPrefab,   C::kResultDetailRowPrefab, C::kBankEntriesPrefab,
                                      C::kPlayerInfoPrefab,     C::kPropShopPrefab,        C::kPropBuyPrefab,
                                      C::kRewardPopupPrefab};
    paths.insert(paths.end(), std::begin(C::kCorePrefabs), std::end(C::kCorePrefabs));
    paths.insert(paths.end(), std::begin(C::kServicePrefabs), std::end(C::kServicePrefabs));
    paths.insert(paths.end(), std::begin(C::kLobbyPrefabs), std::end(C::kLobbyPrefabs));
    paths.insert(paths.end(), std::begin(C::kRoomPrefabs), std::end(C::kRoomPrefabs));
    paths.insert(paths.end(), std::begin(C::kWebPrefabs), std::end(C::kWebPrefabs));
    paths.insert(paths.end(), std::begin(C::kShopPrefabs), std::end(C::kShopPrefabs));
    paths.insert(paths.end(), std::begin(C::kAccountPrefabs), std::end(C::kAccountPrefabs));
    paths.insert(paths.end(), std::begin(C::kBankEntryPanels), std::end(C::kBankEntryPanels));
    return paths;
}

// Once the start-up is done, its own screens put aside: only the UI camera and the panel manager
// stay under the UI root.
inline void ThenPutStartupScreensAside(ClientRun& run)
{
    ThenStartupDone(run);
    run.Then("put the start-up screens aside", [](ClientRun&) {
        rt::Ref<OlvexEngine::Transform> root = NamedObject(C::kUIRoot)->get_transform();
        for (int32_t i = root->get_childCount() - 1; i >= 0; --i)
        {
            GO child = root->GetChild(i)->get_gameObject();
            const std::string name = rt::StringToUtf8(child->get_name().get());
            if (name != C::kUICamera && name != C::kPanelManagerObject)
                child->SetActive(false);
        }
        return true;
    });
}

// The run's steps: each prefab placed under the UI root, drawn, checked into `faults` by its path,
// and taken away with whatever its behaviours opened beside it (a box).
inline void AddPrefabChecks(ClientRun& run, std::map<std::string, std::vector<std::string>>* faults)
{
    for (const std::string& path : ScreenPrefabs())
    {
        auto before = std::make_shared<int32_t>(0);
        run.Then("place " + path, [path, before](ClientRun&) {
            rt::Ref<OlvexEngine::Object> prefab =
                OlvexEngine::Resources::Load(rt::NewStringUtf8(path), OlvexEngine::TypeOf<OlvexEngine::GameObject>());
            GO root = NamedObject(C::kUIRoot);
            *before = root->get_transform()->get_childCount();
            UITools::InstantiateUnder(root, GO(rt::As<OlvexEngine::GameObject>(prefab.get())));
            return true;
        });
        // It starts in the next frame and is drawn in the one after.
        for (int refresh = 0; refresh < 3; ++refresh)
            run.Then("draw " + path, [](ClientRun&) { return true; });
        run.Then("check " + path, [path, before, faults](ClientRun&) {
            (*faults)[path] = LayoutFaults();
            rt::Ref<OlvexEngine::Transform> root = NamedObject(C::kUIRoot)->get_transform();
            for (int32_t i = root->get_childCount() - 1; i >= *before; --i)
                OlvexEngine::Object::DestroyImmediate(
                    rt::Ref<OlvexEngine::Object>(root->GetChild(i)->get_gameObject().get()), false);
            return true;
        });
    }
}

// Every prefab was checked and passed.
inline void ExpectEveryPrefabPassed(const std::map<std::string, std::vector<std::string>>& faults)
{
    const std::vector<std::string> paths = ScreenPrefabs();
    EXPECT_GT(paths.size(), 80u);
    for (const std::string& path : paths)
    {
        ASSERT_EQ(faults.count(path), 1u) << path << " not checked";
        for (const std::string& fault : faults.at(path))
            ADD_FAILURE() << path << ": " << fault;
    }
}
} // namespace screen_prefabs
} // namespace playthrough
