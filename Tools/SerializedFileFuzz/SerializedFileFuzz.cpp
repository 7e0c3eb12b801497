// Opens arbitrary bytes as a serialized file, little- and big-endian preset alike, and reads
// every object it lists into an object with one field of each stored form.
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Services/Files/AsyncReadManager.h"
#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Files/MemoryFileSystem.h"
#include "Runtime/Services/Logging/Logging.h"
#include "Runtime/Services/Utility/StartupShutdown.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
int Silent(int, const char*, va_list) { return 0; }

class FuzzObject : public EditorExtension
{
public:
    FuzzObject() : EditorExtension(kMemBaseObject, kCreateObjectDefault) {}
    int ClassIDOfInstance() const override { return classID; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(scale, "m_Scale");
        transfer.Transfer(flag, "m_Flag");
        transfer.Align();
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(names, "m_Names");
        transfer.Transfer(reference, "m_Reference");
        transfer.Transfer(wide, "m_Wide");
    }

    int classID = 0;
    int32_t count = 0;
    float scale = 0;
    bool flag = false;
    std::string name;
    std::vector<int32_t> values;
    std::vector<std::string> names;
    PPtr<Object> reference;
    double wide = 0;
};
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(FuzzObject)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFileSystem* memory = [] {
        SetConsolePrintHook(&Silent);
        RunStartupHooks();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        RegisterPrimitiveConverters();
        CreateAsyncReadManager();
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
                FuzzObject object;
                object.classID = entry.typeID; // lets the stored tree be compared with ours
                const TypeTree* tree = nullptr;
                bool converted = false;
                file->ReadObject(entry.pathID, 1, true, &tree, &converted, object);
            }
        }
        file->Release();
    }
    return 0;
}
