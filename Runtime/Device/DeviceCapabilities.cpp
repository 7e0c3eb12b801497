#include "Runtime/Device/DeviceCapabilities.h"

#include <cstring>

DeviceCapabilities::DeviceCapabilities()
{
    // Every plain field starts at zero, so the range from the first to the last one is
    // cleared before the fixed defaults are set.
    uint8_t* first = reinterpret_cast<uint8_t*>(&shaderLevel);
    uint8_t* last = reinterpret_cast<uint8_t*>(&driverVersionMinor) + sizeof(driverVersionMinor);
    std::memset(first, 0, static_cast<size_t>(last - first));

    shaderLevel = 20;
    vertexLightCount = 4;
    videoMemoryMB = 16.0f;
    maxAnisotropy = 1;
    textureUnitCount = 8;
    textureImageUnitCount = 1;
    textureCoordCount = 1;
    maxTextureSize = 256;
    maxCubeMapSize = 64;
    maxRenderTargetSize = 128;
    maxSimultaneousRenderTargets = 1;
    std::memset(supportFlags, 1, sizeof(supportFlags));
    std::memset(extraSupportFlags, 1, sizeof(extraSupportFlags));
    std::memset(formatTable, 0xFF, sizeof(formatTable));
    driverVersionMajor = 0;
    driverVersionMinor = 0;
}

namespace
{
DeviceCapabilities gDeviceCapabilities;
}

DeviceCapabilities& GetDeviceCapabilities()
{
    return gDeviceCapabilities;
}
