/*
 * Turns the confirm tap of two password panels into a seat request. A locked table's panel already
 * knows its table and chair from `Setup`, which has to run before `Confirm`, and sends the request
 * itself. The private-table panel knows neither and passes only its text to the live
 * `LobbyController`. Both hook their buttons in `Start` and close through `PanelManager`.
 */
#include "Game/Screens/Rooms/TablePasswords.h"

#include "Game/App/GameData.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Rooms/TableList.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"

namespace
{
// Gives null when the input is unset or destroyed, so a caller has to take null as well as empty
// text.
rt::Ref<rt::String> PasswordText(const rt::Ref<UIInput>& input)
{
    return Alive(input.get()) ? input->get_value() : nullptr;
}

void ClosePasswordPanel(rt::Ref<OlvexEngine::GameObject> panel)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(panel);
}
} // namespace

OLX_REGISTER(TablePasswordPanel, "", rt::kGameImageName)
{
    // `tableNumber` and `seat` are not registered: they come only from `Setup`, at run time.
    c.field("closeButton", &TablePasswordPanel::closeButton, rt::Public);
    c.field("confirmButton", &TablePasswordPanel::confirmButton, rt::Public);
    c.field("passwordInput", &TablePasswordPanel::passwordInput, rt::Public);
    c.method("Awake", &TablePasswordPanel::Awake);
    c.method("Start", &TablePasswordPanel::Start);
}

rt::Ref<TablePasswordPanel> TablePasswordPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

// The first live panel keeps the slot. Nothing clears `Instance` on destruction, so the test is
// for a live object, not for null; a later panel can take over once the old one is gone.
void TablePasswordPanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
}

void TablePasswordPanel::Start()
{
    if (Alive(closeButton.get()))
        UIInputHook::GetOrAdd(closeButton)->clickHandler = rt::Bind(this, &TablePasswordPanel::Close);
    if (Alive(confirmButton.get()))
        UIInputHook::GetOrAdd(confirmButton)->clickHandler = rt::Bind(this, &TablePasswordPanel::Confirm);
}

// The table is the 0-based number, narrowed to 16 bits: 0 to 65535 pass unchanged, while 65536
// would become 0.
void TablePasswordPanel::Setup(int32_t table, int32_t chair)
{
    tableNumber = uint16_t(table);
    seat = chair;
}

void TablePasswordPanel::Confirm(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<rt::String> text = PasswordText(passwordInput);
    // Leaves before the user list is cleared and before anything is sent, so the panel stays open
    // with its table and chair for another try.
    if (sys::Str::IsNullOrEmpty(text))
    {
        if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
            panels->ShowMessageBox(nullptr, ScreenText(kEnterPassword), true, ScreenText(LobbyController::kCaption),
                                   nullptr);
        return;
    }
    // Only the table number goes to the log, not the password.
    LogLine("table password for " + std::to_string(tableNumber));
    // The clearing comes before the request, so it cannot wipe users added after the request went
    // out.
    if (GameData* data = GameData::get_Instance().get())
        if (data->RoomUsers)
            data->RoomUsers->Clear();
    SendTableSeatRequest(tableNumber, seat, text);
}

void TablePasswordPanel::Close(rt::Ref<OlvexEngine::GameObject>)
{
    ClosePasswordPanel(get_gameObject());
}

OLX_REGISTER(PrivateTablePanel, "", rt::kGameImageName)
{
    c.field("closeButton", &PrivateTablePanel::closeButton, rt::Public);
    c.field("confirmButton", &PrivateTablePanel::confirmButton, rt::Public);
    c.field("passwordInput", &PrivateTablePanel::passwordInput, rt::Public);
    c.method("Start", &PrivateTablePanel::Start);
}

void PrivateTablePanel::Start()
{
    if (Alive(closeButton.get()))
        UIInputHook::GetOrAdd(closeButton)->clickHandler = rt::Bind(this, &PrivateTablePanel::Close);
    if (Alive(confirmButton.get()))
        UIInputHook::GetOrAdd(confirmButton)->clickHandler = rt::Bind(this, &PrivateTablePanel::Confirm);
}

// Without a live table list the tap does nothing. A missing input is handed on as null, so
// `CreatePrivateTable` receives null as well as empty text.
void PrivateTablePanel::Confirm(rt::Ref<OlvexEngine::GameObject>)
{
    // The record holds 33 bytes of password; SendTableSeatRequest cuts the text there.
    if (rt::Ref<LobbyController> list = LobbyController::get_Instance())
        list->CreatePrivateTable(PasswordText(passwordInput));
}

void PrivateTablePanel::Close(rt::Ref<OlvexEngine::GameObject>)
{
    ClosePasswordPanel(get_gameObject());
}

OLX_REGISTER(InstanceMarker, "", rt::kGameImageName)
{
    c.method("Awake", &InstanceMarker::Awake);
}
