#pragma once
// What the device says about itself, and the application's small local files.
//
// `DeviceInfo` (static): the device model, name, unique identifier and operating system, read once
// by Collect (the bootstrap, and a ComponentInstaller when its scene starts); null before that. The
// unique identifier is the device id every logon request carries. The data path is the engine's
// data path with a fixed suffix. PlatformName names the platform the engine reports.
//
// `LocalFileStore`: the first line of a file of the streaming-assets folder (null when there is no
// such file), text and byte writers there, and the first line of a file of the persistent folder
// (null when it cannot be opened). File names are the game's own fixed names, never outside input.
//
// `ComponentInstaller`: collects the device information when it starts and, on request, adds the
// network manager to its own game object once.
//
// Failures: a text writer that cannot open its file raises SystemException; the byte writer logs
// its failure to the game log instead. Threads: main thread; files are read and written at once.

#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

struct DeviceInfo
{
    static inline rt::Ref<rt::String> DataPath;
    static inline rt::Ref<rt::String> DeviceModel;
    static inline rt::Ref<rt::String> DeviceName;
    static inline rt::Ref<rt::String> DeviceId;
    static inline rt::Ref<rt::String> OperatingSystem;

    static inline const char* kDataPathSuffix = "/Olvex";
    static inline const char* kIosName = "iOS";
    static inline const char* kAndroidName = "Android";
    static inline const char* kOtherName = "Desktop";
    // The engine's platform numbers of the iPhone player and Android.
    static constexpr int32_t kIPhonePlatform = 8;
    static constexpr int32_t kAndroidPlatform = 11;

    static void Collect();
    static rt::Ref<rt::String> PlatformName();
    static rt::Ref<rt::String> PlatformNameOf(int32_t platform);
    static rt::Ref<rt::String> GetDeviceId() { return DeviceId; }
    static rt::Ref<rt::String> GetDeviceName() { return DeviceName; }
    static rt::Ref<rt::String> GetOperatingSystem() { return OperatingSystem; }
    // The engine's data path and the suffix (made on first use: the engine answers only once it runs).
    static rt::Ref<rt::String> GetDataPath();
};

class LocalFileStore : public rt::Object
{
    OLX_CLASS(LocalFileStore, rt::Object)
public:
    rt::Ref<rt::String> baseFolder;

    static inline rt::Ref<LocalFileStore> Instance;
    static inline const char* kStreamingSeparator = "/";
    static inline const char* kBaseSeparator = "/";
    static inline const char* kBytesFailedPrefix = "local file write failed: ";

    static rt::Ref<LocalFileStore> get_Instance();
    static rt::Ref<rt::String> ReadStreamingLine(rt::Ref<rt::String> name);
    static void WriteStreamingText(rt::Ref<rt::String> name, rt::Ref<rt::String> line, bool overwrite);
    static void WriteStreamingBytes(rt::Ref<rt::String> name, rt::Ref<rt::Array<uint8_t>> data, bool overwrite);
    rt::Ref<rt::String> ReadLine(rt::Ref<rt::String> name);
};

class ComponentInstaller : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ComponentInstaller, OlvexEngine::ScriptBehaviour)
public:
    static constexpr int32_t kNothing = 0;
    static constexpr int32_t kAddComponent = 1;
    static constexpr int32_t kLogOnly = 2;
    static inline const char* kAddLine = "installing the network manager";
    static inline const char* kLogLine = "component installer asked to log";

    int32_t requestCode;

    void Start();
    void Update();
    void Request(int32_t code) { requestCode = code; }
};
