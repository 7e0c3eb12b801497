/*
 * Feeds motion sensors, game controllers and location reports into the engine's input state.
 * Motion and controller data come from sources set from outside and are read by ShellUpdateMotion
 * and ShellUpdateJoysticks; accelerometer samples and pause presses arrive through callbacks, and
 * location and heading through the LocationService functions. Sensor vectors pass through
 * OrientVector with the shared content orientation, so that they match the picture as it is
 * turned. Without a source, sensors are not started and controllers are skipped.
 */
#include "Classes/Input/Sensors.h"

#include "Classes/Input/TouchInput.h"
#include "Platform/Kits/GameController.h"
#include "Runtime/Startup/InputManager.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// Sine and cosine of 45 degrees, the half angle of a quarter turn, as quaternions are built from
// half angles.
constexpr float kR = 0.70710677f;
// The content orientation as a rotation, indexed by orientation 1 to 4.
constexpr float kOrientationQuaternions[5][4] = {
    {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, kR, -kR},
    {0.0f, 0.0f, -kR, -kR},
};
constexpr int kPauseFlagCount = 4;

int s_ContentOrientation = 1;
MotionSensorSource* s_Motion = nullptr;
// Tells the first ShellStartSensors after a stop from repeated ones, and gates the reading in
// ShellUpdateMotion.
bool s_MotionManagerCreated = false;
bool s_GyroscopeSupport = false;
float s_GyroscopeInterval = 0.0f;
GameControllerSource* s_Controllers = nullptr;
// Flipped by TogglePause, then reported and cleared by ShellUpdateJoysticks.
bool s_PauseFlags[kPauseFlagCount] = {};
int s_LocationStatus = kLocationServiceStopped;
int s_HeadingStatus = kLocationServiceStopped;

void AccelerometerHandler(float x, float y, float z, double timestamp)
{
    // Only x and y turn with the content; z is perpendicular to the screen and stays.
    OrientVector(s_ContentOrientation, x, y);
    AddAccelerationSample(x, y, z, timestamp);
}

void TogglePause(int index)
{
    // Only four controllers have a pause flag; a fifth one's pause is not reported.
    if (index >= 0 && index < kPauseFlagCount)
        s_PauseFlags[index] = !s_PauseFlags[index];
}

void SetJoystickAxis(int joystick, int axis, float value)
{
    if (InputManager* input = InputManagerInstance())
        input->SetJoystickAxisValue(joystick, axis, value);
}

void SetKeyByName(const char* name, bool pressed)
{
    InputManager* input = InputManagerInstance();
    const int code = KeyNameToCode(name);
    // Code 0 stands for a name without a key, and such a press is dropped.
    if (input != nullptr && code != 0)
        input->SetKeyState(code, pressed);
}

void Orient3(float v[3])
{
    OrientVector(s_ContentOrientation, v[0], v[1]);
}
} // namespace

int ShellContentOrientation() { return s_ContentOrientation; }
void ShellSetContentOrientation(int orientation) { s_ContentOrientation = orientation; }

void OrientVector(int orientation, float& x, float& y)
{
    // Both inputs are copied first, since x is overwritten before y is worked out. For (1, 2),
    // orientation 2 gives (-1, -2), 3 gives (-2, 1) and 4 gives (2, -1); other values leave the
    // vector alone.
    const float ox = x, oy = y;
    switch (orientation)
    {
    case 2: x = -ox, y = -oy; break;
    case 3: x = -oy, y = ox; break;
    case 4: x = oy, y = -ox; break;
    default: break;
    }
}

// ================================================================ motion

void ShellSetMotionSensorSource(MotionSensorSource* source) { s_Motion = source; }
void ShellSetGyroscopeSupport(bool enabled) { s_GyroscopeSupport = enabled; }
bool ShellGyroscopeSupport() { return s_GyroscopeSupport; }

void ShellStartSensors()
{
    if (s_Motion == nullptr)
        return;
    // Remembered before the flag is set. The gyroscope and device motion are started on each call,
    // so support switched on later takes effect on the next one, but the accelerometer starts only
    // once until ShellStopSensors.
    const bool created = !s_MotionManagerCreated;
    s_MotionManagerCreated = true;
    if (s_GyroscopeSupport)
    {
        if (s_Motion->GyroscopeAvailable())
            s_Motion->StartGyroscope(s_GyroscopeInterval);
        if (s_Motion->DeviceMotionAvailable())
            s_Motion->StartDeviceMotion(s_GyroscopeInterval);
    }
    const PlayerSettings* settings = PlayerSettingsInstance();
    const int frequency = settings != nullptr ? settings->accelerometerFrequency : 0;
    // A frequency of 50 gives an interval of 0.02. Zero, also used when there are no settings,
    // leaves the accelerometer off and keeps the division valid.
    if (created && s_Motion->AccelerometerAvailable() && frequency > 0)
        s_Motion->StartAccelerometer(1.0f / static_cast<float>(frequency), &AccelerometerHandler);
}

void ShellStopSensors()
{
    if (s_Motion == nullptr || !s_MotionManagerCreated)
        return;
    s_Motion->StopGyroscopeAndDeviceMotion();
    s_Motion->StopAccelerometer();
    // Lets the next ShellStartSensors start the accelerometer again.
    s_MotionManagerCreated = false;
}

void ShellUpdateMotion()
{
    float gyro[3] = {};
    MotionSensorSource::DeviceMotion motion;
    if (s_Motion != nullptr && s_MotionManagerCreated)
    {
        // A failed read is replaced by zeros, and a failed device motion by its default, so that
        // old or half-written values are not published.
        if (!s_Motion->LatestRotationRate(gyro))
            gyro[0] = gyro[1] = gyro[2] = 0.0f;
        if (!s_Motion->LatestDeviceMotion(motion))
            motion = MotionSensorSource::DeviceMotion{};
    }
    Orient3(gyro);
    SetGyroRotationRate(gyro[0], gyro[1], gyro[2]);
    Orient3(motion.rotationRate);
    SetMotionRotationRate(motion.rotationRate[0], motion.rotationRate[1], motion.rotationRate[2]);
    Orient3(motion.userAcceleration);
    SetMotionUserAcceleration(motion.userAcceleration[0], motion.userAcceleration[1], motion.userAcceleration[2]);
    Orient3(motion.gravity);
    SetMotionGravity(motion.gravity[0], motion.gravity[1], motion.gravity[2]);

    float x = motion.attitude[0], y = motion.attitude[1], z = motion.attitude[2], w = motion.attitude[3];
    const int o = s_ContentOrientation;
    // Orientation 1 needs no turn, and the test also keeps the table index in range.
    if (o >= 2 && o <= 4)
    {
        const float* p = kOrientationQuaternions[o];
        const float px = p[0], py = p[1], pz = p[2], pw = p[3];
        // Quaternion product with the attitude on the left and the orientation on the right; the
        // order matters, as the product does not commute. Each result needs all four old
        // components, hence the temporaries. An attitude of (0, 0, 0, 1) in orientation 2 becomes
        // (0, 0, 1, 0), a half turn about z.
        const float rx = w * px + x * pw + y * pz - z * py;
        const float ry = w * py + y * pw + z * px - x * pz;
        const float rz = w * pz + z * pw + x * py - y * px;
        const float rw = w * pw - x * px - y * py - z * pz;
        x = rx, y = ry, z = rz, w = rw;
    }
    SetMotionAttitude(x, y, z, w);
}

// ================================================================ controllers

void ShellSetGameControllerSource(GameControllerSource* source) { s_Controllers = source; }

void ShellSetJoystickKey(int joystick, int button, bool pressed)
{
    char name[48];
    // Each press is set under two names: joystick 2, button 14 sets "joystick 2 button 14" and
    // "joystick button 14". The buffer holds both even with the longest int values.
    std::snprintf(name, sizeof(name), "joystick %d button %d", joystick, button);
    SetKeyByName(name, pressed);
    std::snprintf(name, sizeof(name), "joystick button %d", button);
    SetKeyByName(name, pressed);
}

void ShellUpdateJoysticks()
{
    if (s_Controllers == nullptr)
        return;
    const int count = s_Controllers->ControllerCount();
    for (int i = 0; i < count; ++i)
    {
        // Controllers count from 0, joysticks in key names and axes from 1.
        const int n = i + 1;
        // Checked on each update, so a controller connected later gets its handler too.
        if (!s_Controllers->HasPauseHandler(i))
            s_Controllers->SetPauseHandler(i, &TogglePause);
        GamepadState pad;
        // The pause flag is not touched on this path and waits for an update in which the state
        // can be read.
        if (!s_Controllers->State(i, pad))
            continue;
        struct Numbered
        {
            int number;
            const GamepadButton* button;
        };
        // The entries point into `pad`, so the list is valid only within this pass of the loop.
        std::vector<Numbered> buttons = {{4, &pad.dpadUp}, {5, &pad.dpadRight}, {6, &pad.dpadDown},
                                         {7, &pad.dpadLeft}, {8, &pad.leftShoulder}, {9, &pad.rightShoulder}};
        if (pad.extended)
        {
            SetJoystickAxis(n, 0, pad.leftX);
            // Vertical axes change sign: a stick value of 1 is reported as -1.
            SetJoystickAxis(n, 1, -pad.leftY);
            SetJoystickAxis(n, 2, pad.rightX);
            SetJoystickAxis(n, 3, -pad.rightY);
            buttons.push_back({10, &pad.leftTrigger});
            buttons.push_back({11, &pad.rightTrigger});
        }
        else
        {
            // A pad that is not extended steers axes 0 and 1 with its directional pad; axes 2 and
            // 3 and buttons 10 and 11 are not written.
            SetJoystickAxis(n, 0, pad.dpadX);
            SetJoystickAxis(n, 1, -pad.dpadY);
        }
        buttons.insert(buttons.end(), {{12, &pad.y}, {13, &pad.b}, {14, &pad.a}, {15, &pad.x}});
        for (const Numbered& entry : buttons)
        {
            ShellSetJoystickKey(n, entry.number, entry.button->pressed);
            // The axis of a button is all or nothing: a trigger pulled to 0.3 gives 1, while the
            // key above follows the button's own pressed flag.
            SetJoystickAxis(n, entry.number, entry.button->value != 0.0f ? 1.0f : 0.0f);
        }
        // A pause press is reported as button 0 held for one frame.
        if (i < kPauseFlagCount)
        {
            ShellSetJoystickKey(n, 0, s_PauseFlags[i]);
            // Cleared once reported, so the next update releases button 0 unless pause was pressed
            // again.
            s_PauseFlags[i] = false;
        }
        else
            ShellSetJoystickKey(n, 0, false);
    }
}

// ================================================================ location

void LocationServiceDidUpdateLocation(const LocationReport& last)
{
    // The status turns to running with the first report, not when the service is started; location
    // and heading are tracked apart, but LocationServiceDidFail marks both.
    s_LocationStatus = kLocationServiceRunning;
    SetLocationSample(last.timestamp, last.latitude, last.longitude, last.altitude, last.horizontalAccuracy,
                      last.verticalAccuracy);
}

void LocationServiceDidUpdateHeading(const HeadingReport& heading)
{
    s_HeadingStatus = kLocationServiceRunning;
    float x = heading.x, y = heading.y;
    OrientVector(s_ContentOrientation, x, y);
    float d = 0.0f;
    switch (s_ContentOrientation)
    {
    case 2: d = -180.0f; break;
    case 3: d = -270.0f; break;
    case 4: d = -90.0f; break;
    default: break;
    }
    // fmod keeps the sign of its argument, so 360 is added before the offset to hold headings from
    // 0 up in the range 0 to 360. A heading of 10 in orientation 3 gives 10 + 360 - 270 = 100; in
    // orientation 1 it gives 370, which wraps to 10.
    const float magnetic = std::fmod(heading.magneticHeading + 360.0f + d, 360.0f);
    const float trueHeading = std::fmod(heading.trueHeading + 360.0f + d, 360.0f);
    SetHeadingSample(magnetic, trueHeading, x, y, heading.z, heading.timestamp);
}

void LocationServiceDidFail() { s_LocationStatus = s_HeadingStatus = kLocationServiceFailed; }
int GetLocationServiceStatus() { return s_LocationStatus; }
int GetHeadingServiceStatus() { return s_HeadingStatus; }

void ResetShellSensors()
{
    // Must come before the source is forgotten: ShellStopSensors returns at once on a null source
    // and the sensors would keep running.
    ShellStopSensors();
    s_Motion = nullptr;
    s_Controllers = nullptr;
    s_ContentOrientation = 1;
    for (bool& flag : s_PauseFlags)
        flag = false;
    s_LocationStatus = s_HeadingStatus = kLocationServiceStopped;
}
