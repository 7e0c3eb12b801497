#pragma once
// InputManager: which keys (keyboard keys, mouse buttons and joystick buttons are all keys) are
// held, went down or went up this frame; mouse position and movement; the axis values of up to
// eleven joysticks; and the named virtual axes that turn all of these into smoothed values
// between -1 and 1.
//
// The platform feeds it between frames (SetKeyState, SetJoystickAxisValue, the mouse setters);
// the player loop calls ProcessInput once per frame before the fixed steps and EndFrame at the
// end of the frame; scripts read keys and GetAxis in between.
//
// Key codes: 0 to 569, 0 meaning none; names map to codes through one fixed table
// (KeyNameToCode, KeyCodeToName). Stored axes name their buttons, never their codes.
//
// Owns: its axes and input state; the process-wide key-name map (built by InitializeClass,
// freed by CleanupClass). Threads: main thread only.
// Failures: unknown names give key code 0 (never held); out-of-range keys, joystick rows and
// axes are ignored by the setters and read as released or 0.
//
// Serialized form: InputManager (class version 2) is "m_Axes", a vector of "InputAxis" (class
// version 3): "m_Name", "descriptiveName", "descriptiveNegativeName", then the four buttons as key
// names ("negativeButton", "positiveButton", "altNegativeButton", "altPositiveButton"),
// "gravity", "dead", "sensitivity", "snap", "invert" (aligned), "type", "axis", "joyNum".

#include "Runtime/Objects/Managers/GameManager.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kKeyCodeCount = 570;
constexpr int kFirstMouseButtonKey = 323;
constexpr int kMouseButtonCount = 7;
constexpr int kJoystickRows = 12; // row 0: every joystick combined; rows 1 to 11: joysticks 1 to 11
constexpr int kJoystickAxes = 20;

// The code of a key name: 0 for the empty name and for names not in the table.
int KeyNameToCode(const std::string& name);
// The name of a key code: "" outside 0..569 and for codes without a name.
std::string KeyCodeToName(int code);

class InputManager;

enum InputAxisType : int32_t
{
    kAxisKeyOrMouseButton = 0,
    kAxisMouseMovement = 1,
    kAxisJoystick = 2,
};

class InputAxis
{
public:
    InputAxis() = default;
    explicit InputAxis(const std::string& name) { SetName(name); }
    virtual ~InputAxis() = default;
    InputAxis(const InputAxis&) = default;
    InputAxis& operator=(const InputAxis&) = default;

    // One frame of the axis against the manager's state; deltaTime is the frame's game delta.
    virtual void Update(const InputManager& input, float deltaTime);

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    uint32_t GetNameHash() const { return m_NameHash; }

    static const char* GetTypeString() { return "InputAxis"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name");
        m_NameHash = HashName(m_Name);
        transfer.Transfer(descriptiveName, "descriptiveName");
        transfer.Transfer(descriptiveNegativeName, "descriptiveNegativeName");
        TransferButton(transfer, negativeButton, "negativeButton");
        TransferButton(transfer, positiveButton, "positiveButton");
        TransferButton(transfer, altNegativeButton, "altNegativeButton");
        TransferButton(transfer, altPositiveButton, "altPositiveButton");
        transfer.Transfer(gravity, "gravity");
        transfer.Transfer(dead, "dead");
        transfer.Transfer(sensitivity, "sensitivity", 0x800);
        transfer.Transfer(snap, "snap");
        transfer.Transfer(invert, "invert");
        transfer.Align();
        transfer.Transfer(type, "type", 0x800);
        transfer.Transfer(axis, "axis");
        transfer.Transfer(joyNum, "joyNum");
    }

    std::string descriptiveName;
    std::string descriptiveNegativeName;
    int32_t positiveButton = 0;
    int32_t negativeButton = 0;
    int32_t altPositiveButton = 0;
    int32_t altNegativeButton = 0;
    int32_t joyNum = 0;
    int32_t type = kAxisKeyOrMouseButton;
    float value = 0.0f;
    float rawValue = 0.0f;
    int32_t axis = 0;
    float gravity = 0.0f;
    float dead = 0.001f;
    float sensitivity = 0.1f;
    bool snap = false;
    bool invert = false;

private:
    static uint32_t HashName(const std::string& name);

    // Buttons are stored as key names; a name the data lacks leaves the code as it was.
    template <class TransferFunction>
    static void TransferButton(TransferFunction& transfer, int32_t& code, const char* name)
    {
        const std::string before = KeyCodeToName(code);
        std::string stored = before;
        transfer.Transfer(stored, name, 0x800);
        if (transfer.IsReading() && stored != before)
            code = KeyNameToCode(stored);
    }

    std::string m_Name;
    uint32_t m_NameHash = HashName(std::string());
};

class InputManager : public GlobalGameManager
{
public:
    static constexpr int kClassID = kClassID_InputManager;
    static constexpr int kKeyWords = (kKeyCodeCount + 31) / 32;

    InputManager(int memoryLabel, ObjectCreationMode mode);

    void CheckConsistency() override { ResetInputState(); }
    void ResetToDefaults() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "InputManager"; }
    OLVEX_DECLARE_SERIALIZE

    static void InitializeClass();
    static void CleanupClass();

    // The per-frame axis update, with the time manager's active delta.
    void ProcessInput();
    // Forgets this frame's key transitions, mouse movement and typed text.
    void EndFrame();
    // Forgets all input: key sets, axis values, joystick values and mouse movement.
    void ResetInputState();

    // The value of largest magnitude among the axes of that name (the earliest on a tie); 0 when
    // no axis has the name.
    float GetAxis(const std::string& name) const;
    std::vector<InputAxis>& GetAxes() { return m_Axes; }
    const std::vector<InputAxis>& GetAxes() const { return m_Axes; }

    void SetKeyState(int key, bool down);
    // Held now or went down since the last end of frame (a tap between two frames counts).
    bool GetKey(int key) const { return TestKey(m_KeysHeld, key) || TestKey(m_KeysDown, key); }
    bool GetKeyDown(int key) const { return TestKey(m_KeysDown, key); }
    bool GetKeyUp(int key) const { return TestKey(m_KeysUp, key); }

    void SetJoystickAxisValue(int row, int axis, float value);
    float GetJoystickAxisValue(int row, int axis) const;

    // Mouse movement of this frame: axis 0 x, 1 y, 3 the fourth axis, anything else the wheel.
    void SetMouseDelta(int axis, float value) { this->*MouseDeltaMember(axis) = value; }
    float GetMouseDelta(int axis) const { return this->*MouseDeltaMember(axis); }
    // Screen pixels, origin at the bottom left.
    void SetMousePosition(float x, float y)
    {
        m_MousePosition[0] = x;
        m_MousePosition[1] = y;
    }
    float GetMousePositionX() const { return m_MousePosition[0]; }
    float GetMousePositionY() const { return m_MousePosition[1]; }

    const std::string& GetInputString() const { return m_InputString; }
    const std::string& GetCompositionString() const { return m_CompositionString; }
    void SetCompositionCursorPosition(float x, float y)
    {
        m_CompositionCursorPosition[0] = x;
        m_CompositionCursorPosition[1] = y;
    }
    void SetIMECompositionMode(int32_t mode) { m_IMECompositionMode = mode; }
    int32_t GetIMECompositionMode() const { return m_IMECompositionMode; }

    void RequestQuit() { m_QuitRequested = true; }
    bool IsQuitRequested() const { return m_QuitRequested; }
    // A script that answers "OnApplicationQuit" by cancelling keeps the player running.
    void CancelQuit() { m_QuitRequested = false; }
    bool GetSimulateMouseWithTouches() const { return m_SimulateMouseWithTouches; }
    void SetSimulateMouseWithTouches(bool simulate) { m_SimulateMouseWithTouches = simulate; }

    // The interface axes ("Submit", "Submit", "Cancel") that data of version 1 lacks.
    static void AppendInterfaceAxes(std::vector<InputAxis>& axes);

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Axes, "m_Axes", 0x800);
        if constexpr (requires { transfer.IsStoredVersionAtMost(1); })
            if (transfer.IsStoredVersionAtMost(1))
                AppendInterfaceAxes(m_Axes);
    }

private:
    static bool TestKey(const uint32_t (&set)[kKeyWords], int key)
    {
        return key > 0 && key < kKeyCodeCount && (set[key / 32] & (1u << (key % 32))) != 0;
    }
    static float InputManager::*MouseDeltaMember(int axis);

    std::vector<InputAxis> m_Axes;
    uint32_t m_KeysHeld[kKeyWords] = {};
    uint32_t m_KeysDown[kKeyWords] = {};
    uint32_t m_KeysUp[kKeyWords] = {};
    float m_MouseDeltaX = 0.0f;
    float m_MouseDeltaY = 0.0f;
    float m_MouseAxis3Delta = 0.0f;
    float m_ScrollWheelDelta = 0.0f;
    float m_MousePosition[2] = {0.0f, 0.0f};
    float m_JoystickAxes[kJoystickRows][kJoystickAxes] = {};
    std::string m_InputString;
    std::string m_CompositionString;
    float m_CompositionCursorPosition[2] = {0.0f, 0.0f};
    int32_t m_IMECompositionMode = 0;
    bool m_QuitRequested = false;
    bool m_SimulateMouseWithTouches = true;
};

// The manager in its slot of the manager table; null before the global managers load.
InputManager* InputManagerInstance();
