#pragma once
// The lobby's buttons that open the account panels: button i of `buttons` opens the panel prefab
// ContentNames::kBankEntryPanels[i] in the panel layer (PanelManager::OpenPanel). A tapped object
// that is not one of them opens nothing.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class BankEntryButtons : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(BankEntryButtons, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    rt::Ref<rt::Array<rt::Ref<GameObject>>> buttons;

    void Start();
    void OnButton(rt::Ref<GameObject> clicked);
};

// Links and registers the account panels' script components (PublishScreenClasses calls it).
void PublishBankScreenClasses();
