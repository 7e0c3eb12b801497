/*
 * Turns raw key, mouse and joystick state into named axis values. The setters record the state,
 * ProcessInput merges the joysticks and updates each InputAxis, GetAxis picks the strongest axis
 * of a name, and EndFrame clears what lasts one frame. ProcessInput therefore has to run after the
 * state is set and before EndFrame. The key name table is built on first use and serves both the
 * lookups and the default axes, which the constructor and ResetToDefaults add.
 */
#include "Runtime/Startup/InputManager.h"

#include "Runtime/Serialize/ConvertingRead.h"

#include "Services/Utility/Hashes.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// ================================================================ key names

namespace
{
struct KeyNames
{
    std::string byCode[kKeyCodeCount];
    std::unordered_map<std::string, int> byName;
};
KeyNames* s_KeyNames = nullptr;

// Names consecutive codes from first on: starting at 8, "backspace" gets 8 and "tab" gets 9.
// Nothing checks the end, so the list must fit below kKeyCodeCount.
void NameRange(KeyNames& names, int first, std::initializer_list<const char*> list)
{
    int code = first;
    for (const char* name : list)
        names.byCode[code++] = name;
}

KeyNames* BuildKeyNames()
{
    KeyNames* names = new KeyNames();
    std::string* byCode = names->byCode;
    NameRange(*names, 8, {"backspace", "tab"});
    byCode[12] = "clear";
    byCode[13] = "return";
    byCode[19] = "pause";
    byCode[27] = "escape";
    byCode[32] = "space";
    // These codes are the characters themselves, so 48 is named "0". Code 37 gets no name.
    for (int code = 33; code <= 64; ++code)
        if (code != 37)
            byCode[code] = std::string(1, static_cast<char>(code));
    for (int code = 91; code <= 96; ++code)
        byCode[code] = std::string(1, static_cast<char>(code));
    // Letters are named in lower case only; codes 65 to 90 stay empty, so a lookup of "A" finds
    // nothing.
    for (int code = 97; code <= 122; ++code)
        byCode[code] = std::string(1, static_cast<char>(code));
    byCode[127] = "delete";
    for (int i = 0; i <= 95; ++i)
        byCode[160 + i] = "world " + std::to_string(i);
    for (int i = 0; i <= 9; ++i)
        byCode[256 + i] = "[" + std::to_string(i) + "]";
    // Runs from 266 for "[.]" to 281 for "page down", directly below "f1" at 282.
    NameRange(*names, 266, {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals", "up", "down", "right", "left",
                            "insert", "home", "end", "page up", "page down"});
    for (int i = 1; i <= 15; ++i)
        byCode[281 + i] = "f" + std::to_string(i);
    NameRange(*names, 300, {"numlock", "caps lock", "scroll lock", "right shift", "left shift", "right ctrl",
                            "left ctrl", "right alt", "left alt", "right cmd", "left cmd", "left super",
                            "right super", "alt gr", "compose", "help", "print screen", "sys req", "break", "menu",
                            "power", "euro", "undo"});
    for (int i = 0; i < kMouseButtonCount; ++i)
        byCode[kFirstMouseButtonKey + i] = "mouse " + std::to_string(i);
    for (int button = 0; button < 20; ++button)
        byCode[330 + button] = "joystick button " + std::to_string(button);
    // Each joystick has a block of 20 codes: button 3 of joystick 2 is 350 + 20 + 3 = 373, and the
    // last code is 569.
    for (int joystick = 1; joystick <= 11; ++joystick)
        for (int button = 0; button < 20; ++button)
            byCode[350 + 20 * (joystick - 1) + button] =
                "joystick " + std::to_string(joystick) + " button " + std::to_string(button);

    // Built last, from the finished names. Codes without a name are left out, and emplace keeps
    // the lowest code if a name occurs twice.
    for (int code = 0; code < kKeyCodeCount; ++code)
        if (!byCode[code].empty())
            names->byName.emplace(byCode[code], code);
    return names;
}

const KeyNames& GetKeyNames()
{
    // Class initialization builds the table; a lookup before it builds it too rather than fail.
    if (s_KeyNames == nullptr)
        s_KeyNames = BuildKeyNames();
    return *s_KeyNames;
}
} // namespace

int KeyNameToCode(const std::string& name)
{
    // 0 stands for no key, both for an empty name and for an unknown one.
    if (name.empty())
        return 0;
    const KeyNames& names = GetKeyNames();
    auto found = names.byName.find(name);
    return found == names.byName.end() ? 0 : found->second;
}

std::string KeyCodeToName(int code)
{
    if (code < 0 || code >= kKeyCodeCount)
        return std::string();
    return GetKeyNames().byCode[code];
}

void InputManager::InitializeClass() { GetKeyNames(); }

void InputManager::CleanupClass()
{
    // The pointer is set to null after the delete, so a later lookup builds the table again.
    delete s_KeyNames;
    s_KeyNames = nullptr;
}

// ================================================================ axes

uint32_t InputAxis::HashName(const std::string& name) { return Fnv1aStringHash(name.c_str()); }

// Name and hash are set together because GetAxis compares the hash before the name; a stale hash
// would hide the axis.
void InputAxis::SetName(const std::string& name)
{
    m_Name = name;
    m_NameHash = HashName(name);
}

void InputAxis::Update(const InputManager& input, float deltaTime)
{
    if (invert)
        value = -value; // undo last frame's inversion before moving on from it

    switch (type)
    {
    case kAxisJoystick:
    {
        // Row 0 is the merged row that ProcessInput fills before the axes are updated.
        const float raw = input.GetJoystickAxisValue(joyNum, axis);
        rawValue = raw;
        // Values inside the dead zone give 0 and the rest is rescaled to start from 0 at its edge,
        // so there is no jump. With dead 0.19 and sensitivity 1, a raw 0.1 gives 0 and 0.5 gives
        // 0.31 / 0.81, about 0.38.
        const float v = sensitivity * raw;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (v > -dead && v < dead)
            value = 0.0f;
        else if (v > 0.0f)
            value = (v - dead) / (1.0f - dead);
        else
            value = (v + dead) / (1.0f - dead);
        break;
    }
    case kAxisMouseMovement:
        rawValue = input.GetMouseDelta(axis);
        // Not clamped and not scaled by the frame time, as the delta is already the movement of
        // one frame.
        value = sensitivity * rawValue;
        break;
    case kAxisKeyOrMouseButton:
    {
        const bool positive = input.GetKey(positiveButton) || input.GetKey(altPositiveButton);
        const bool negative = input.GetKey(negativeButton) || input.GetKey(altNegativeButton);
        rawValue = 0.0f;
        // Opposite keys leave value where it was and the raw value at 0. The break leaves only the
        // switch, so the inversion at the end still happens.
        if (positive && negative)
            break;
        if (positive)
        {
            // With snap, a value on the other side drops to 0 in this frame and grows from the
            // next one on.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                // While still on the other side, gravity helps: with both rates 3 and a frame of
                // 0.02 s, -0.5 becomes -0.44 and then -0.38.
                value += deltaTime * sensitivity;
                if (value < 0.0f)
                    value += deltaTime * gravity;
            }
            value = std::min(value, 1.0f);
            rawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= deltaTime * sensitivity;
                if (value > 0.0f)
                    value -= deltaTime * gravity;
            }
            value = std::max(value, -1.0f);
            rawValue = -1.0f;
        }
        else if (gravity != 0.0f)
        {
            // Falls back towards 0 without passing it: 0.05 less 0.06 is held at 0. With gravity 0
            // the value stays.
            if (value > 0.0f)
                value = std::max(value - deltaTime * gravity, 0.0f);
            else if (value < 0.0f)
                value = std::min(value + deltaTime * gravity, 0.0f);
        }
        break;
    }
    default:
        break;
    }

    if (invert)
    {
        // The stored value is the inverted one, which is why the start of the next update turns it
        // back.
        value = -value;
        rawValue = -rawValue;
    }
}

// ================================================================ default axes

namespace
{
InputAxis KeyAxis(const char* name, const char* positive, const char* negative, const char* altPositive,
                  const char* altNegative)
{
    InputAxis axis(name);
    axis.positiveButton = KeyNameToCode(positive);
    axis.negativeButton = KeyNameToCode(negative);
    axis.altPositiveButton = KeyNameToCode(altPositive);
    axis.altNegativeButton = KeyNameToCode(altNegative);
    // At a rate of 3 per second a held key takes a third of a second to go from 0 to 1.
    axis.gravity = 3.0f;
    axis.sensitivity = 3.0f;
    axis.snap = true;
    return axis;
}

InputAxis ButtonAxis(const char* name, const char* positive, const char* altPositive = "")
{
    InputAxis axis(name);
    axis.positiveButton = KeyNameToCode(positive);
    axis.altPositiveButton = KeyNameToCode(altPositive);
    // So steep that a button acts as a switch: a frame of 0.016 s adds 16, which is clamped to 1.
    axis.gravity = 1000.0f;
    axis.sensitivity = 1000.0f;
    return axis;
}

// Mouse-movement and joystick axes: no buttons, no gravity; the number selects what they read.
InputAxis MovementAxis(const char* name, InputAxisType type, int number)
{
    InputAxis axis(name);
    axis.type = type;
    axis.axis = number;
    axis.dead = type == kAxisJoystick ? 0.19f : 0.0f;
    axis.sensitivity = type == kAxisJoystick ? 1.0f : 0.1f;
    return axis;
}

void AppendDefaultAxes(std::vector<InputAxis>& axes)
{
    axes.push_back(KeyAxis("Horizontal", "right", "left", "d", "a"));
    axes.push_back(KeyAxis("Vertical", "up", "down", "w", "s"));
    axes.push_back(ButtonAxis("Fire1", "left ctrl", "mouse 0"));
    axes.push_back(ButtonAxis("Fire2", "left alt", "mouse 1"));
    axes.push_back(ButtonAxis("Fire3", "left shift", "mouse 2"));
    axes.push_back(ButtonAxis("Jump", "space"));
    axes.push_back(MovementAxis("Mouse X", kAxisMouseMovement, 0));
    axes.push_back(MovementAxis("Mouse Y", kAxisMouseMovement, 1));
    axes.push_back(MovementAxis("Mouse ScrollWheel", kAxisMouseMovement, 2));
    // Shares its name with the key axis above; GetAxis returns whichever is stronger.
    axes.push_back(MovementAxis("Horizontal", kAxisJoystick, 0));
    axes.push_back(MovementAxis("Vertical", kAxisJoystick, 1));
    // Applies to the joystick "Vertical" axis just added, not to the key axis of that name.
    axes.back().invert = true;
    axes.push_back(ButtonAxis("Fire1", "joystick button 0"));
    axes.push_back(ButtonAxis("Fire2", "joystick button 1"));
    axes.push_back(ButtonAxis("Fire3", "joystick button 2"));
    axes.push_back(ButtonAxis("Jump", "joystick button 3"));
    InputManager::AppendInterfaceAxes(axes);
}
} // namespace

void InputManager::AppendInterfaceAxes(std::vector<InputAxis>& axes)
{
    axes.push_back(ButtonAxis("Submit", "return", "joystick button 0"));
    // An axis holds two positive buttons, so further keys for "Submit" need a second axis of the
    // same name.
    axes.push_back(ButtonAxis("Submit", "enter", "space"));
    axes.push_back(ButtonAxis("Cancel", "escape", "joystick button 1"));
}

// ================================================================ manager

InputManager* InputManagerInstance()
{
    constexpr int kInputManagerSlot = 1;
    return static_cast<InputManager*>(GetGameManagerAt(kInputManagerSlot));
}

InputManager::InputManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode)
{
    AppendDefaultAxes(m_Axes);
}

void InputManager::ResetToDefaults()
{
    m_Axes.clear();
    m_CompositionString.clear();
    AppendDefaultAxes(m_Axes);
}

void InputManager::SetKeyState(int key, bool down)
{
    if (key < 0 || key >= kKeyCodeCount)
        return;
    // One bit per key, 32 to a word: key 37 is bit 5 of word 1.
    const uint32_t bit = 1u << (key % 32);
    uint32_t& held = m_KeysHeld[key / 32];
    if (down)
    {
        // Only a change from up to down counts, so a repeated down report does not look like a new
        // press. A press and release within one frame leaves both the down and the up bit set.
        if ((held & bit) == 0)
            m_KeysDown[key / 32] |= bit;
        held |= bit;
    }
    else
    {
        if ((held & bit) != 0)
            m_KeysUp[key / 32] |= bit;
        held &= ~bit;
    }
}

void InputManager::SetJoystickAxisValue(int row, int axis, float value)
{
    // Out-of-range writes are ignored. A value written to row 0 lasts only until ProcessInput
    // rebuilds that row.
    if (row >= 0 && row < kJoystickRows && axis >= 0 && axis < kJoystickAxes)
        m_JoystickAxes[row][axis] = value;
}

float InputManager::GetJoystickAxisValue(int row, int axis) const
{
    if (row >= 0 && row < kJoystickRows && axis >= 0 && axis < kJoystickAxes)
        return m_JoystickAxes[row][axis];
    return 0.0f;
}

// Returns a pointer to the member, not its value, so the caller applies it to an InputManager.
// Axis 2 and unlisted numbers give the scroll wheel.
float InputManager::*InputManager::MouseDeltaMember(int axis)
{
    switch (axis)
    {
    case 0: return &InputManager::m_MouseDeltaX;
    case 1: return &InputManager::m_MouseDeltaY;
    case 3: return &InputManager::m_MouseAxis3Delta;
    default: return &InputManager::m_ScrollWheelDelta;
    }
}

void InputManager::ProcessInput()
{
    // Row 0 holds, per axis, the value of largest magnitude over every joystick; the lower
    // joystick wins a tie.
    float* combined = m_JoystickAxes[0];
    // Cleared first, so last frame's values do not compete. With 0.4 on joystick 1 and -0.7 on
    // joystick 2 the result is -0.7.
    std::fill(combined, combined + kJoystickAxes, 0.0f);
    for (int row = 1; row < kJoystickRows; ++row)
        for (int axis = 0; axis < kJoystickAxes; ++axis)
            if (std::fabs(m_JoystickAxes[row][axis]) > std::fabs(combined[axis]))
                combined[axis] = m_JoystickAxes[row][axis];

    const TimeManager* time = TimeManagerInstance();
    // Without a time manager no time passes: key axes neither grow nor fall back, though snapping
    // still works.
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (InputAxis& axis : m_Axes)
        axis.Update(*this, deltaTime);
}

void InputManager::EndFrame()
{
    // Held keys, joystick values and axis values are kept for the next frame.
    std::fill(std::begin(m_KeysDown), std::end(m_KeysDown), 0u);
    std::fill(std::begin(m_KeysUp), std::end(m_KeysUp), 0u);
    m_MouseDeltaX = m_MouseDeltaY = m_MouseAxis3Delta = m_ScrollWheelDelta = 0.0f;
    m_InputString.clear();
}

void InputManager::ResetInputState()
{
    for (InputAxis& axis : m_Axes)
        axis.value = axis.rawValue = 0.0f;
    // Held keys are dropped without setting their up bits, so no release is reported for them.
    std::fill(std::begin(m_KeysHeld), std::end(m_KeysHeld), 0u);
    std::fill(std::begin(m_KeysDown), std::end(m_KeysDown), 0u);
    std::fill(std::begin(m_KeysUp), std::end(m_KeysUp), 0u);
    for (float(&row)[kJoystickAxes] : m_JoystickAxes)
        std::fill(std::begin(row), std::end(row), 0.0f);
    m_MouseDeltaX = m_MouseDeltaY = m_MouseAxis3Delta = m_ScrollWheelDelta = 0.0f;
}

float InputManager::GetAxis(const std::string& name) const
{
    const uint32_t hash = Fnv1aStringHash(name.c_str());
    float best = 0.0f;
    // Axes of one name compete by magnitude and keep their sign: 0.3 from keys and -0.8 from a
    // joystick give -0.8. On a tie the earlier axis wins, and an unknown name gives 0. The hash
    // sorts out most axes cheaply; the name comparison guards against equal hashes.
    for (const InputAxis& axis : m_Axes)
        if (axis.GetNameHash() == hash && axis.GetName() == name && std::fabs(axis.value) > std::fabs(best))
            best = axis.value;
    return best;
}

OLVEX_IMPLEMENT_SERIALIZE(InputManager)
