/*
 * Opens the four decoder libraries at run time and fills a table of function pointers from them,
 * once per process. The first request runs the load inside a static initialiser, and later
 * requests read the same stored result, whether success or failure. Callers go through
 * LoadDecoderLibraries first, since Decoder hands out the table on the assumption that loading
 * worked.
 */
#include "Platform/AVFoundation/DecoderLibraries.h"

#include "Platform/AVFoundation/AVFoundation.h"

#include <dlfcn.h>

#include <cassert>

namespace AVF
{
namespace
{
// Builds the versioned file name from the headers' major version: base "avutil" with a major of 58
// gives "libavutil.so.58". A library of another major could lay out its structs differently from
// those headers.
#define OLVEX_SONAME(base, major) "lib" base ".so." AV_STRINGIFY(major)

// In dependency order, so that each library finds the ones it needs already loaded.
enum Library
{
    Util,
    Scale,
    Codec,
    Format,
    kLibraryCount
};
// Indexed by Library, so the order here must match the enum.
constexpr const char* kSonames[kLibraryCount] = {
    OLVEX_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),
    OLVEX_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),
    OLVEX_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    OLVEX_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};
#undef OLVEX_SONAME

struct Loaded
{
    DecoderLibraries table;
    std::string error; // empty once every function is found
};

Loaded Load()
{
    Loaded loaded;
    void* handles[kLibraryCount] = {};
    for (int library = 0; library < kLibraryCount; ++library)
    {
        // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, instead of at a
        // later call.
        handles[library] = dlopen(kSonames[library], RTLD_NOW | RTLD_LOCAL);
        if (handles[library] == nullptr)
        {
            // dlerror clears its message when read, so it is called once and kept.
            const char* why = dlerror();
            loaded.error = std::string("The video decoder cannot be loaded (") + (why != nullptr ? why : kSonames[library]) + ")";
            return loaded;
        }
    }
// Expands once per listed function; the first one missing ends Load with its name in the error.
#define OLVEX_DECODER_LOOKUP(library, name)                                                                          \
    loaded.table.name = reinterpret_cast<decltype(&::name)>(dlsym(handles[library], #name));                          \
    if (loaded.table.name == nullptr)                                                                                 \
    {                                                                                                                 \
        loaded.error = std::string("The video decoder cannot be loaded (") + kSonames[library] + " has no " #name ")"; \
        return loaded;                                                                                                \
    }
    OLVEX_DECODER_FUNCTIONS(OLVEX_DECODER_LOOKUP)
#undef OLVEX_DECODER_LOOKUP
    return loaded;
}

const Loaded& Once()
{
    // The language runs this initialiser once even when threads race to it, and the others wait
    // for the result.
    static const Loaded loaded = Load();
    return loaded;
}
} // namespace

const DecoderLibraries* LoadDecoderLibraries(std::string* error)
{
    const Loaded& loaded = Once();
    if (!loaded.error.empty())
    {
        if (error != nullptr)
            *error = loaded.error;
        return nullptr;
    }
    return &loaded.table;
}

const DecoderLibraries& Decoder()
{
    const DecoderLibraries* table = LoadDecoderLibraries(nullptr);
    // The assert vanishes in builds with NDEBUG, so a successful load beforehand is a real
    // precondition.
    assert(table != nullptr && "a decoder call before the decoder was loaded");
    return *table;
}

bool DecoderAvailable(std::string* error) { return LoadDecoderLibraries(error) != nullptr; }
} // namespace AVF
