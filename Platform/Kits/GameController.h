#pragma once
// Game controllers as the shell polls them: a list of connected gamepads, each with the
// buttons and sticks of the extended profile (two sticks, shoulders, triggers) or the basic
// one (d-pad, shoulders, four face buttons), and a pause button delivered as an event.
//
// GameControllerSource is the interface; SdlGameControllerSource serves it from SDL2's
// game-controller API. With no source (or no controller) joysticks stay off.
// Threads: main thread only.

#include <cstdint>
#include <vector>

struct GamepadButton
{
    bool pressed = false;
    float value = 0.0f; // 0 to 1
};

struct GamepadState
{
    bool extended = false;
    // Stick and d-pad values from -1 to 1, y up.
    float leftX = 0.0f, leftY = 0.0f, rightX = 0.0f, rightY = 0.0f, dpadX = 0.0f, dpadY = 0.0f;
    GamepadButton dpadUp, dpadRight, dpadDown, dpadLeft;
    GamepadButton leftShoulder, rightShoulder, leftTrigger, rightTrigger;
    GamepadButton y, b, a, x;
};

class GameControllerSource
{
public:
    using PauseHandler = void (*)(int controllerIndex);
    virtual ~GameControllerSource() = default;
    virtual int ControllerCount() const = 0;
    // False for an index that is not connected.
    virtual bool State(int index, GamepadState& out) const = 0;
    virtual bool HasPauseHandler(int index) const = 0;
    // Called with the controller's current index each time its pause button is pressed.
    virtual void SetPauseHandler(int index, PauseHandler handler) = 0;
};

// SDL2 game controllers. The SDL game-controller subsystem must be initialised by the caller;
// controllers are opened as SDL reports them. HandleEvent takes the events of a window's event
// loop; without one, PumpControllerEvents reads only the controller events from SDL's queue.
union SDL_Event;
class SdlGameControllerSource : public GameControllerSource
{
public:
    SdlGameControllerSource();
    ~SdlGameControllerSource() override;
    SdlGameControllerSource(const SdlGameControllerSource&) = delete;
    SdlGameControllerSource& operator=(const SdlGameControllerSource&) = delete;

    void HandleEvent(const SDL_Event& event);
    void PumpControllerEvents();

    int ControllerCount() const override { return static_cast<int>(m_Controllers.size()); }
    bool State(int index, GamepadState& out) const override;
    bool HasPauseHandler(int index) const override;
    void SetPauseHandler(int index, PauseHandler handler) override;

private:
    struct Controller
    {
        void* handle;       // SDL_GameController
        int32_t instanceId; // SDL joystick instance id
        PauseHandler pause;
    };
    void Open(int deviceIndex);
    void Close(int32_t instanceId);
    int IndexOf(int32_t instanceId) const;

    std::vector<Controller> m_Controllers;
};
