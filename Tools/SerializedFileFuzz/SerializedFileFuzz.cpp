// Opens arbitrary bytes as a serialized file, little- and big-endian preset alike.
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Files/MemoryFileSystem.h"
#include "Runtime/Services/Logging/Logging.h"

#include <cstdlib>
#include <cstring>

namespace
{
int Silent(int, const char*, va_list) { return 0; }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileSystem* memory = [] {
        SetConsolePrintHook(&Silent);
        CreateFileSystemRegistry();
        return FileSystemRegistryInstance().AcquireMemoryFileSystem();
    }();
    void* copy = malloc(size == 0 ? 1 : size);
    if (size != 0)
        memcpy(copy, data, size);
    if (!memory->AddFileFromMemory("mem:/fuzz", copy, size, true))
        return 0;
    for (uint32_t options : {0u, uint32_t(kSerializedBigEndian)})
    {
        SerializedAssetFile* file = new SerializedAssetFile();
        if (file->Init("mem:/fuzz", 7168, options) == 0)
        {
            for (const SerializedObjectEntry& entry : file->Objects())
            {
                int classID = 0;
                ScriptTypeReference script;
                int label = 0;
                file->GetProduceData(entry.pathID, &classID, &script, &label);
            }
        }
        file->Release();
    }
    return 0;
}
