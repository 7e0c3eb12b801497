#pragma once
// The password panels of the table list: `TablePasswordPanel` asks for the password of a locked
// table and sends the seat request with it; `PrivateTablePanel` hands its password to the table
// list, which opens the first table without players with it. `InstanceMarker` only marks that it
// exists (the last one woken). An empty password sends nothing and says so; a password longer
// than the record's 33 bytes in code page 936 is cut there.
// Threads: main thread only.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UIInput;

class TablePasswordPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TablePasswordPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kEnterPassword = "Enter the table's password.";
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<OlvexEngine::GameObject> confirmButton;
    rt::Ref<UIInput> passwordInput;
    uint16_t tableNumber;
    int32_t seat;

    static inline rt::Ref<TablePasswordPanel> Instance;
    static rt::Ref<TablePasswordPanel> get_Instance();
    void Awake();
    void Start();
    void Setup(int32_t table, int32_t chair);
    void Confirm(rt::Ref<OlvexEngine::GameObject> clicked);
    void Close(rt::Ref<OlvexEngine::GameObject> clicked);
};

class PrivateTablePanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PrivateTablePanel, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<OlvexEngine::GameObject> confirmButton;
    rt::Ref<UIInput> passwordInput;

    void Start();
    void Confirm(rt::Ref<OlvexEngine::GameObject> clicked);
    void Close(rt::Ref<OlvexEngine::GameObject> clicked);
};

class InstanceMarker : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(InstanceMarker, OlvexEngine::ScriptBehaviour)
public:
    static inline rt::Ref<InstanceMarker> Instance;
    static rt::Ref<InstanceMarker> get_Instance() { return Instance; }
    void Awake() { Instance = this; }
};
