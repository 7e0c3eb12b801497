/*
 * Answers questions about the machine by asking the system on each call, and keeps the device
 * orientation in file-wide state. The orientation half pairs a stored value with a count of Begin
 * calls: SetDeviceOrientation stores a change in either case but posts a notification only while
 * the count is above zero.
 */
#include "Platform/UIKit/Device.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"

#include <cctype>
#include <cstdio>
#include <sys/utsname.h>
#include <unistd.h>

const char* const kDeviceOrientationDidChangeNotification = "DeviceOrientationDidChange";

namespace
{
DeviceOrientation g_Orientation = DeviceOrientation::Unknown;
int g_GeneratingCount = 0;

std::optional<std::string> NonEmpty(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return std::nullopt;
    return std::string(text);
}
} // namespace

DeviceInfo QueryDeviceInfo()
{
    DeviceInfo info;
    struct utsname names;
    if (uname(&names) != 0)
        return info;
    info.name = NonEmpty(names.nodename);
    info.systemName = NonEmpty(names.sysname);
    info.systemVersion = NonEmpty(names.release);
    info.model = NonEmpty(names.machine);
    return info;
}

int DeviceProcessorsOnline()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, which becomes 1 here.
    return count > 0 ? (int)count : 1;
}

std::optional<std::string> DeviceIdentifierForVendor()
{
    FILE* file = fopen("/etc/machine-id", "rb");
    if (file == nullptr)
        return std::nullopt;
    char buffer[64] = {};
    const size_t n = fread(buffer, 1, sizeof(buffer) - 1, file);
    fclose(file);
    std::string id(buffer, n);
    // The file normally ends in a newline; trimming it keeps trailing whitespace out of the hashed
    // seed, where it would alter the identifier.
    while (!id.empty() && isspace((unsigned char)id.back()))
        id.pop_back();
    if (id.empty())
        return std::nullopt;
    const std::string seed = id + "/" + ApplicationFolderName();
    uint64_t high = 0, low = 0;
    SpookyHash128(seed.data(), seed.size(), &high, &low);
    // Mark it as a name-based (version 5 layout), variant 1 UUID so it reads as one.
    high = (high & ~0xf000ull) | 0x5000ull;
    // The top two bits become 10, so the fourth group starts with 8, 9, A or B; a top byte of FF
    // turns into BF.
    low = (low & ~(0xc0ull << 56)) | (0x80ull << 56);
    char text[40];
    snprintf(text, sizeof(text), "%08X-%04X-%04X-%04X-%012llX", (unsigned)(high >> 32), (unsigned)((high >> 16) & 0xffff),
             (unsigned)(high & 0xffff), (unsigned)(low >> 48), (unsigned long long)(low & 0xffffffffffffull));
    return std::string(text);
}

DeviceOrientation CurrentDeviceOrientation()
{
    return g_Orientation;
}

void BeginGeneratingDeviceOrientationNotifications()
{
    ++g_GeneratingCount;
}

void EndGeneratingDeviceOrientationNotifications()
{
    // An End without a Begin is ignored, so the count never goes negative and a later Begin still
    // takes effect.
    if (g_GeneratingCount > 0)
        --g_GeneratingCount;
}

bool GeneratingDeviceOrientationNotifications()
{
    return g_GeneratingCount > 0;
}

void SetDeviceOrientation(DeviceOrientation orientation)
{
    if (orientation == g_Orientation)
        return;
    // Stored before posting, so an observer that asks for the orientation gets the new one.
    g_Orientation = orientation;
    if (g_GeneratingCount > 0)
        NotificationCenter::Default().Post(kDeviceOrientationDidChangeNotification, nullptr);
}
