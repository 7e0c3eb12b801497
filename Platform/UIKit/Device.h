#pragma once
// Device: what the system says about the machine, from uname(2), sysconf(3) and
// /etc/machine-id, and the device orientation (which headless nobody turns: it stays
// Unknown unless a test or the desktop window sets it).
//
// Any thread for the queries; they ask the system on every call (the shell keeps its own
// first answers). Answers the system cannot give are empty (std::nullopt), never made up.

#include <optional>
#include <string>

struct DeviceInfo
{
    std::optional<std::string> name;          // the host name
    std::optional<std::string> systemName;    // "Linux"
    std::optional<std::string> systemVersion; // the kernel release, e.g. "6.1.0-13-amd64"
    std::optional<std::string> model;         // the machine hardware name, e.g. "x86_64"
};

DeviceInfo QueryDeviceInfo();

// The version of the platform interfaces this stand-in offers, for code that decides what
// it may use by "system version at least x.y" (the kernel release says nothing about that).
// Every interface version the shell asks about is offered.
inline constexpr const char* kPlatformInterfaceVersion = "9.1";

// Processors online (sysconf); at least 1.
int DeviceProcessorsOnline();

// A UUID text (8-4-4-4-12 upper-case hex) that stays the same for this application on this
// machine: derived from the machine id and the application folder name, so two
// applications do not see the same value and the machine id itself is not handed out.
// Empty when the machine has no id.
std::optional<std::string> DeviceIdentifierForVendor();

enum class DeviceOrientation : int
{
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
    FaceUp = 5,
    FaceDown = 6,
};

// Posted through the default notification centre when the orientation changes while
// notifications are being generated.
extern const char* const kDeviceOrientationDidChangeNotification;

DeviceOrientation CurrentDeviceOrientation();
void BeginGeneratingDeviceOrientationNotifications();
void EndGeneratingDeviceOrientationNotifications();
bool GeneratingDeviceOrientationNotifications();
// The source of orientation changes (tests, the desktop window).
void SetDeviceOrientation(DeviceOrientation orientation);
