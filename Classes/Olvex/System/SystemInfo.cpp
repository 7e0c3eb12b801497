/*
 * Answers questions about the device and keeps the answers in g_Kept, and also works out rendering
 * sizes and passes URLs to the application. The derived answers form a chain: density comes from
 * the generation, the generation from the model text, and the model from the device query. Each
 * link is filled on demand, so no start-up call is needed, but a kept link does not notice a later
 * change in the one before it.
 */
#include "Classes/Olvex/System/SystemInfo.h"

#include "Classes/Input/Sensors.h"

#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Device.h"
#include "Services/Logging/Logging.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace
{
// Kept answers. The texts are made once and never freed: callers hold the pointers for the
// life of the process.
struct KeptAnswers
{
    const char* vendor = nullptr;
    const char* name = nullptr;
    const char* systemName = nullptr;
    const char* systemVersion = nullptr;
    const char* model = nullptr;
    // Zero here and in generation, and a negative dpi, mean "not known yet"; the queries below
    // test for exactly these values before asking again.
    int processors = 0;
    int generation = 0;
    float dpi = -1.0f;
};
KeptAnswers g_Kept;

// The kept text, or the query's answer kept now when there is one.
template <class Query>
const char* KeptText(const char*& slot, Query query)
{
    // An empty optional leaves the slot null, so the query runs again next time. An answer that is
    // present but empty is kept, unlike a missing one.
    if (slot == nullptr)
        if (const std::optional<std::string> answer = query())
            slot = strdup(answer->c_str());
    return slot;
}

// One row of the model table: the model text (the whole text when exact, else its start), the
// range of the number after a prefix row's text, and the generation. Rows are tried in order.
struct GenerationRow
{
    const char* text;
    bool exact;
    // Both ends are inclusive, and exact rows ignore them.
    int minNumber;
    int maxNumber;
    int generation;
};

// The int limits stand for an open end, so a row using both accepts whatever number follows its
// text.
constexpr int kLow = INT_MIN;
constexpr int kAny = INT_MAX;
// Order matters: the bare family names come last and catch models that no earlier row took. Placed
// first, "iPad" would claim every iPad model. Rows sharing a text split it by number, as
// "iPhone5,2" gives 13 and "iPhone5,3" gives 17.
constexpr GenerationRow kGenerationRows[] = {
    {"iPhone2,1", true, kLow, kAny, 3},   {"iPhone3,", false, kLow, kAny, 8},   {"iPhone4,", false, kLow, kAny, 11},
    {"iPhone5,", false, kLow, 2, 13},      {"iPhone5,", false, 3, kAny, 17},  {"iPhone6,", false, kLow, kAny, 18},
    {"iPhone7,2", false, kLow, kAny, 21},  {"iPhone7,1", false, kLow, kAny, 22}, {"iPhone8,1", false, kLow, kAny, 25},
    {"iPhone8,2", false, kLow, kAny, 26},  {"iPod4,1", true, kLow, kAny, 9},     {"iPod5,", false, kLow, kAny, 14},
    {"iPad2,", false, kLow, 4, 10},        {"iPad2,", false, 5, kAny, 15},    {"iPad3,", false, kLow, 3, 12},
    {"iPad3,", false, 4, kAny, 16},     {"iPad4,", false, kLow, 3, 19},       {"iPad4,", false, 4, 6, 20},
    {"iPad4,", false, 7, kAny, 23},     {"iPad5,", false, 3, kAny, 24},    {"iPad6,", false, 7, 8, 27},
    {"iPad6,", false, 3, 4, 28},        {"iPhone", false, kLow, kAny, 10001}, {"iPad", false, kLow, kAny, 10002},
    {"iPod", false, kLow, kAny, 10003},
};
} // namespace

int DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return 0;
    for (const GenerationRow& row : kGenerationRows)
    {
        const size_t length = std::strlen(row.text);
        if (row.exact ? std::strcmp(model, row.text) != 0 : std::strncmp(model, row.text, length) != 0)
            continue;
        // The decimal number right after the text ("iPad4,7" after "iPad4," gives 7).
        const int number = std::atoi(model + length);
        // A number outside the range moves on to later rows instead of ending the search.
        // "iPad5,1" matches the text "iPad5,", but 1 is below 3, so it reaches the "iPad" row,
        // where atoi reads 5 and the open range gives 10002. Text without digits reads as 0, which
        // an open range also accepts.
        if (row.exact || (number >= row.minNumber && number <= row.maxNumber))
            return row.generation;
    }
    return 0;
}

float DeviceDpiForGeneration(int generation)
{
    // The cases are the numbers produced by kGenerationRows, so a generation added there needs a
    // case here or its density stays unknown. The family fallbacks have cases of their own: 10002
    // gives 264.
    switch (generation)
    {
    case 3:
    case 15: return 163.0f;
    case 10: return 132.0f;
    case 12:
    case 16:
    case 19:
    case 24:
    case 27:
    case 10002: return 264.0f;
    case 22:
    case 26: return 401.0f;
    case 8:
    case 9:
    case 11:
    case 13:
    case 14:
    case 17:
    case 18:
    case 20:
    case 21:
    case 23:
    case 25:
    case 28:
    case 10001:
    case 10003: return 326.0f;
    default: return -1.0f;
    }
}

const char* DeviceVendorIdentifier()
{
    return KeptText(g_Kept.vendor, [] { return DeviceIdentifierForVendor(); });
}

const char* DeviceName()
{
    return KeptText(g_Kept.name, [] { return QueryDeviceInfo().name; });
}

const char* DeviceSystemName()
{
    return KeptText(g_Kept.systemName, [] { return QueryDeviceInfo().systemName; });
}

const char* DeviceSystemVersion()
{
    return KeptText(g_Kept.systemVersion, [] { return QueryDeviceInfo().systemVersion; });
}

const char* DeviceModelIdentifier()
{
    return KeptText(g_Kept.model, [] { return QueryDeviceInfo().model; });
}

int DeviceProcessorCount()
{
    if (g_Kept.processors <= 0)
        g_Kept.processors = DeviceProcessorsOnline();
    return g_Kept.processors;
}

int DeviceGeneration()
{
    if (g_Kept.generation == 0)
        g_Kept.generation = DeviceGenerationForModel(DeviceModelIdentifier());
    return g_Kept.generation;
}

float DeviceDpi()
{
    // Walks the whole chain on first use: model "iPad4,7" gives generation 23, which gives 326. An
    // unknown model leaves -1, so the next call tries again.
    if (g_Kept.dpi < 0.0f)
        g_Kept.dpi = DeviceDpiForGeneration(DeviceGeneration());
    return g_Kept.dpi;
}

const char* DeviceUniqueIdentifier()
{
    return DeviceVendorIdentifier();
}

// Settings 3 and 4 scale the given screen, while 5 to 7 are fixed sizes that ignore it. Both
// output pointers are written on every path and must not be null.
void TargetRenderingResolution(int targetResolution, int generation, int screenWidth, int screenHeight, int* width,
                               int* height)
{
    int w = 0;
    int h = 0;
    switch (targetResolution)
    {
    case 3:
    {
        // The casts cut off fractions: at 0.75 a 750 x 1334 screen gives 562 x 1000. Generation 8
        // uses 0.6, so 640 x 960 gives 384 x 576.
        const float scale = generation == 8 ? 0.6f : 0.75f;
        w = static_cast<int>(static_cast<float>(screenWidth) * scale);
        h = static_cast<int>(static_cast<float>(screenHeight) * scale);
        break;
    }
    // Only generation 8 is scaled for this setting; for others both sizes stay 0, the sign for
    // native resolution.
    case 4:
        if (generation == 8)
        {
            w = static_cast<int>(static_cast<float>(screenWidth) * 0.8f);
            h = static_cast<int>(static_cast<float>(screenHeight) * 0.8f);
        }
        break;
    case 5: w = 320; h = 480; break;
    case 6: w = 640; h = 960; break;
    case 7: w = 768; h = 1024; break;
    default: break;
    }
    *width = w;
    *height = h;
}

void ClearStartupFeatureFlags() { ShellSetGyroscopeSupport(false); }

void ShellOpenURL(const char* url)
{
    if (url == nullptr)
        return;
    if (Application* application = Application::Shared())
        application->OpenURL(url);
    else
        OLVEX_WARNING("No application to open a URL with");
}

void ResetShellSystemInfo()
{
    // The old texts may still be held by callers: they are left allocated.
    g_Kept = KeptAnswers{};
}

void SetDeviceModelIdentifierForTesting(const char* model)
{
    // Replaces the model alone. A generation or density already kept still belongs to the old
    // model, so call ResetShellSystemInfo first when those must follow. Null empties the slot, and
    // the next query asks the system.
    g_Kept.model = model != nullptr ? strdup(model) : nullptr;
}
