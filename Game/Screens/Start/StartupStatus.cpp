/*
 * Answers a login request by writing loginRequestedText into the status label, provided that label
 * is alive; the registration exposes the method to the engine by name.
 */
#include "Game/Screens/Start/StartupStatus.h"

#include "Platform/Ravlet/Register.h"

OLX_REGISTER(StartupStatus, "", rt::kGameImageName)
{
    c.field("statusLabel", &StartupStatus::statusLabel, rt::Public);
    c.field("loginRequestedText", &StartupStatus::loginRequestedText, rt::Public);
    c.method("ShowLoginRequested", &StartupStatus::ShowLoginRequested);
}

void StartupStatus::ShowLoginRequested()
{
    if (OlvexEngine::Object::op_Implicit(statusLabel.get()))
        statusLabel->SetText(loginRequestedText);
}
