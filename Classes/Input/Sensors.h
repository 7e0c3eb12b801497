#pragma once
// The shell's sensors and controllers: motion readings and controller state, turned into the
// orientation of the game's content, handed to the engine's input each frame.
//
// Threads: main thread, except the accelerometer handler, which runs on the sensor source's
// thread and only files samples.
// Failures: missing hardware and missing controllers are skipped silently.

class GameControllerSource;

// What the motion hardware offers. The default has none (a desktop); sources with hardware
// override what they have.
class MotionSensorSource
{
public:
    using AccelerometerHandler = void (*)(float x, float y, float z, double timestamp);
    struct DeviceMotion
    {
        float rotationRate[3] = {};
        float userAcceleration[3] = {};
        float gravity[3] = {};
        float attitude[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    };
    virtual ~MotionSensorSource() = default;
    virtual bool AccelerometerAvailable() const { return false; }
    // Calls the handler with every sample (in g), on the source's own thread.
    virtual void StartAccelerometer(float /*intervalSeconds*/, AccelerometerHandler) {}
    virtual void StopAccelerometer() {}
    virtual bool GyroscopeAvailable() const { return false; }
    virtual bool DeviceMotionAvailable() const { return false; }
    virtual void StartGyroscope(float /*intervalSeconds*/) {}
    virtual void StartDeviceMotion(float /*intervalSeconds*/) {}
    virtual void StopGyroscopeAndDeviceMotion() {}
    // False when no reading exists (not started, or nothing measured yet).
    virtual bool LatestRotationRate(float /*out*/[3]) const { return false; }
    virtual bool LatestDeviceMotion(DeviceMotion&) const { return false; }
};

// The orientation of the game's content (1 portrait, 2 upside down, 3 and 4 landscape), as the
// view stores it after each layout.
int ShellContentOrientation();
void ShellSetContentOrientation(int orientation);
// The vector rule: (x, y) turned into the content orientation; z never changes.
void OrientVector(int orientation, float& x, float& y);

// Sensors. The source is borrowed (null: no motion hardware); gyroscope support is off in
// this system, so only the accelerometer ever starts, and only on the first start.
void ShellSetMotionSensorSource(MotionSensorSource* source);
void ShellSetGyroscopeSupport(bool enabled);
bool ShellGyroscopeSupport();
void ShellStartSensors();
void ShellStopSensors();
// Every running frame: rotation rates, gravity, user acceleration and attitude to the engine.
void ShellUpdateMotion();

// Controllers. The source is borrowed (null: joysticks off).
void ShellSetGameControllerSource(GameControllerSource* source);
void ShellUpdateJoysticks();
void ShellSetJoystickKey(int joystick, int button, bool pressed);

// Location reports (nothing here starts location updates; a test or a future source feeds them).
enum LocationStatus
{
    kLocationServiceStopped = 0,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};
struct LocationReport
{
    double timestamp; // seconds since 1970
    float latitude, longitude, altitude, horizontalAccuracy, verticalAccuracy;
};
struct HeadingReport
{
    float magneticHeading, trueHeading, x, y, z;
    double timestamp; // seconds since 1970
};
void LocationServiceDidUpdateLocation(const LocationReport& last);
void LocationServiceDidUpdateHeading(const HeadingReport& heading);
void LocationServiceDidFail();
int GetLocationServiceStatus();
int GetHeadingServiceStatus();

// Back to the state at process start (tests).
void ResetShellSensors();
