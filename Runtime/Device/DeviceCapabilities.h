#pragma once
// DeviceCapabilities: the one process-wide record of what the graphics hardware and
// driver support. Constructed before start-up with the values below, filled in by the
// back end's survey when the device is created; a value a back end leaves alone keeps
// its default. Main thread only (the survey and every reader run there).

#include <cstdint>
#include <string>

struct DeviceCapabilities
{
    DeviceCapabilities();
    ~DeviceCapabilities() = default;

    // The only members that own memory.
    std::string deviceName;
    std::string vendorName;
    std::string driverName;
    std::string apiVersionText;
    std::string extensionText;

    // Plain values: zeroed as a whole first, then the defaults below are set.
    int shaderLevel;
    int vertexLightCount;
    float videoMemoryMB;
    int maxAnisotropy;
    int textureUnitCount;
    int textureImageUnitCount;
    int textureCoordCount;
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderTargetSize;
    int maxSimultaneousRenderTargets;
    // Support flags that start set; the back ends clear what they lack.
    uint8_t supportFlags[22];
    uint8_t extraSupportFlags[7];
    // Per-format answers; 0xFF means not yet surveyed.
    uint8_t formatTable[188];
    int driverVersionMajor;
    int driverVersionMinor;
};

// The record of this process.
DeviceCapabilities& GetDeviceCapabilities();
