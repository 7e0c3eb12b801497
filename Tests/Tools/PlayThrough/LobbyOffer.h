#pragma once
// Steps of the lobby's member-card offer shared by the play-throughs that take it: the own balance
// set once the lobby's score answer is in (the answer would overwrite it), and a finger on the
// lobby's Offer button up to the offer's question, whose text is kept, confirmed.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <memory>
#include <string>

namespace playthrough
{
inline void ThenBalanceAfterScore(ClientRun& run, uint32_t balance)
{
    run.Then("the lobby's score", [balance, from = std::make_shared<double>(-1.0)](ClientRun& r) {
        if (r.ServerReceived(110, 140) == 0)
            return false;
        if (*from < 0)
            *from = r.Now();
        if (r.Now() - *from < 0.5)
            return false;
        GameData::get_Instance()->get_SelfUser()->Balance = balance;
        return true;
    }, 5.0);
}

inline void ThenConfirmOffer(ClientRun& run, std::string* question)
{
    namespace C = ContentNames;
    run.ThenTap(C::kLobbyButtons[2]);
    run.ThenWaitForObject(C::InstanceName(C::kConfirmBoxName), 5.0);
    run.Then("the offer's question", [question](ClientRun&) {
        *question = BoxText(C::kConfirmBoxName);
        return true;
    });
    run.ThenTap(C::kBoxOkButton);
}
} // namespace playthrough
