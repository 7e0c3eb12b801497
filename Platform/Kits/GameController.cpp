/*
 * Keeps a list of open SDL controllers and answers polls for their state by position in that list.
 * PumpControllerEvents drains SDL's controller events into HandleEvent, which opens and closes
 * entries and fires a pause handler on the start button. State reads sticks and buttons straight
 * from SDL, so it relies on events having been pumped for fresh values.
 */
#include "Platform/Kits/GameController.h"

#include <SDL.h>

#include <algorithm>

namespace
{
// Trigger travel past which the trigger counts as pressed.
constexpr float kTriggerPressedValue = 0.5f;

float AxisValue(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    const int raw = SDL_GameControllerGetAxis(controller, axis);
    // SDL axes run from -32768 to 32767, so the lowest value divides to about -1.00003; the clamp
    // brings it back to -1.
    return std::clamp(static_cast<float>(raw) / 32767.0f, -1.0f, 1.0f);
}

GamepadButton Button(SDL_GameController* controller, SDL_GameControllerButton button)
{
    const bool down = SDL_GameControllerGetButton(controller, button) != 0;
    return GamepadButton{down, down ? 1.0f : 0.0f};
}

GamepadButton Trigger(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    const float value = std::max(0.0f, AxisValue(controller, axis));
    // The comparison is strict: raw 16383 gives 0.49998 and is not pressed, raw 16384 gives
    // 0.50002 and is.
    return GamepadButton{value > kTriggerPressedValue, value};
}
} // namespace

SdlGameControllerSource::SdlGameControllerSource()
{
    // Controllers already connected are reported as added events too, but only once SDL's
    // queue is read; opening them here makes them count from the first poll.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_IsGameController(i))
            Open(i);
}

SdlGameControllerSource::~SdlGameControllerSource()
{
    for (Controller& controller : m_Controllers)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller.handle));
}

void SdlGameControllerSource::Open(int deviceIndex)
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    // A controller opened by the constructor is also reported by a queued added event; the
    // instance id check keeps it from being listed twice.
    if (id < 0 || IndexOf(id) >= 0)
        return;
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (handle != nullptr)
        m_Controllers.push_back(Controller{handle, id, nullptr});
}

void SdlGameControllerSource::Close(int32_t instanceId)
{
    const int index = IndexOf(instanceId);
    if (index < 0)
        return;
    SDL_GameControllerClose(static_cast<SDL_GameController*>(m_Controllers[static_cast<size_t>(index)].handle));
    // Later entries move down one place, each keeping its handler: with three controllers,
    // removing index 0 turns index 1 into 0. An index held by a caller may then mean another
    // controller.
    m_Controllers.erase(m_Controllers.begin() + index);
}

int SdlGameControllerSource::IndexOf(int32_t instanceId) const
{
    for (size_t i = 0; i < m_Controllers.size(); ++i)
        if (m_Controllers[i].instanceId == instanceId)
            return static_cast<int>(i);
    return -1;
}

void SdlGameControllerSource::HandleEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    // SDL puts a device index in this event's which, but an instance id in the removed and button
    // events, hence the different lookups.
    case SDL_CONTROLLERDEVICEADDED: Open(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: Close(event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN:
        if (event.cbutton.button == SDL_CONTROLLER_BUTTON_START)
        {
            const int index = IndexOf(event.cbutton.which);
            if (index >= 0 && m_Controllers[static_cast<size_t>(index)].pause != nullptr)
                m_Controllers[static_cast<size_t>(index)].pause(index);
        }
        break;
    default: break;
    }
}

void SdlGameControllerSource::PumpControllerEvents()
{
    SDL_PumpEvents();
    SDL_Event events[32];
    int count = 0;
    // Takes up to 32 events a round until none are left. The type range leaves other events, such
    // as keyboard input, in the queue for their own reader.
    while ((count = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERSENSORUPDATE)) > 0)
        for (int i = 0; i < count; ++i)
            HandleEvent(events[i]);
}

bool SdlGameControllerSource::State(int index, GamepadState& out) const
{
    if (index < 0 || index >= ControllerCount())
        return false;
    auto* c = static_cast<SDL_GameController*>(m_Controllers[static_cast<size_t>(index)].handle);
    // Resets whatever the caller passed in; on a bad index the function has already returned and
    // out is untouched.
    out = GamepadState{};
    // A mapping with a right stick is the extended profile; anything less is the basic one.
    out.extended = SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_RIGHTX) == SDL_TRUE;
    out.leftX = AxisValue(c, SDL_CONTROLLER_AXIS_LEFTX);
    // SDL's stick Y grows downwards, so it is negated to make up positive, matching dpadY.
    out.leftY = -AxisValue(c, SDL_CONTROLLER_AXIS_LEFTY);
    out.rightX = AxisValue(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out.rightY = -AxisValue(c, SDL_CONTROLLER_AXIS_RIGHTY);
    out.dpadUp = Button(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
    out.dpadRight = Button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    out.dpadDown = Button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    out.dpadLeft = Button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    // Right alone gives 1, left alone -1, and both together cancel to 0.
    out.dpadX = out.dpadRight.value - out.dpadLeft.value;
    out.dpadY = out.dpadUp.value - out.dpadDown.value;
    out.leftShoulder = Button(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    out.rightShoulder = Button(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    out.leftTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    out.rightTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    out.y = Button(c, SDL_CONTROLLER_BUTTON_Y);
    out.b = Button(c, SDL_CONTROLLER_BUTTON_B);
    out.a = Button(c, SDL_CONTROLLER_BUTTON_A);
    out.x = Button(c, SDL_CONTROLLER_BUTTON_X);
    return true;
}

bool SdlGameControllerSource::HasPauseHandler(int index) const
{
    return index >= 0 && index < ControllerCount() && m_Controllers[static_cast<size_t>(index)].pause != nullptr;
}

void SdlGameControllerSource::SetPauseHandler(int index, PauseHandler handler)
{
    if (index >= 0 && index < ControllerCount())
        m_Controllers[static_cast<size_t>(index)].pause = handler;
}
