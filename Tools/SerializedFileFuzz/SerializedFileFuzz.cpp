// Opens arbitrary bytes as a serialized file, little- and big-endian preset alike, and reads
// every object it lists into an object with one field of each stored form.
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/StartupShutdown.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/FuzzReplay/SeedFile.h"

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
    FuzzObject(int label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    // The answer comes from a field, so one class can stand in for whatever type an entry claims.
    // The field must be set before the object is written or read.
    int ClassIDOfInstance() const override { return classID; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The order of these calls is the stored layout. Seeds are written and inputs are read
        // through this one function, so moving a field changes both, and seeds written earlier no
        // longer match.
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(scale, "m_Scale");
        transfer.Transfer(flag, "m_Flag");
        // The padding belongs to the layout: after the flag the stream need not sit on a boundary.
        transfer.Align();
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(names, "m_Names");
        transfer.Transfer(reference, "m_Reference");
        transfer.Transfer(wide, "m_Wide");
    }

    // Not transferred: it says which type the object poses as and is set by the code that makes
    // the object.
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

namespace
{
MemoryFileSystem* Start()
{
    // The initializer of a static local runs once per process, so later inputs reuse the same
    // engine state and the same memory file system.
    static MemoryFileSystem* memory = [] {
        // Set before the start-up calls, so that what they print is silenced too.
        SetConsolePrintHook(&Silent);
        RunStartupHooks();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        RegisterPrimitiveConverters();
        CreateAsyncReadManager();
        CreateFileSystemRegistry();
        return FileSystemRegistryInstance().AcquireMemoryFileSystem();
    }();
    return memory;
}
} // namespace

// The seed corpus: two objects of the target's own layout, one referring to the other, written
// by the data writer in every format version and byte order it supports, with and without trees.
extern "C" int OlvexFuzzWriteSeeds(const char* folder)
{
    // Called for its set-up alone; the seeds go out through WriteSeedFile.
    Start();
    const auto make = [] {
        FuzzObject* object = static_cast<FuzzObject*>(ProduceObject<FuzzObject>(kMemBaseObject, kCreateObjectDefault));
        object->classID = kClassID_TextAsset;
        // The object needs an instance ID because the reference between the two seeds is set by
        // that ID.
        Object::AssignNewInstanceID(object);
        return object;
    };
    FuzzObject& first = *make();
    FuzzObject& second = *make();
    // The values are chosen to show mistakes in width, sign and byte order: -40000 does not fit 16
    // bits, 0x7FFFFFFF is the largest int32_t, 0.125 and 1.5 are exact in binary, and one of the
    // names is empty.
    first.count = -40000;
    first.scale = 0.125f;
    first.flag = true;
    first.name = "first";
    first.values = {1, -2, 0x7FFFFFFF};
    first.names = {"a", ""};
    first.reference.SetInstanceID(second.GetInstanceID());
    first.wide = 1.5;
    second.name = "second";
    int written = 0;
    // Six versions, two byte orders and two tree settings give at most 24 files, named like
    // "v5-little-plain" or "v15-big-trees".
    for (uint32_t version : {5u, 8u, 10u, 11u, 14u, 15u})
        for (bool bigEndian : {false, true})
            for (bool trees : {false, true})
            {
                ObjectFileBuilder builder(version, bigEndian, trees);
                builder.AddObject(first, 1);
                builder.AddObject(second, 2);
                std::string error;
                const std::vector<uint8_t> image = builder.Build(&error);
                if (image.empty())
                    continue; // a layout this version cannot express
                const std::string path = std::string(folder) + "/v" + std::to_string(version) +
                                         (bigEndian ? "-big" : "-little") + (trees ? "-trees" : "-plain");
                if (!WriteSeedFile(path, image))
                    return 1;
                ++written;
            }
    DestroyObjectNow(&first);
    DestroyObjectNow(&second);
    // Skipped layouts are no failure by themselves, but a run that wrote nothing answers 1.
    return written > 0 ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileSystem* memory = Start();
    // The fuzzer's bytes must not be changed, so the file gets a block of its own of exactly the
    // input's size, which lets a memory checker notice a read past the end. One byte is asked for
    // on empty input because malloc(0) may answer null.
    void* copy = malloc(size == 0 ? 1 : size);
    if (size != 0)
        memcpy(copy, data, size);
    if (!memory->AddFileFromMemory("mem:/fuzz", copy, size, true))
        return 0;
    // Each input is read twice, as the preset may decide how the same bytes are understood.
    for (uint32_t options : {0u, uint32_t(kSerializedBigEndian)})
    {
        // A new file object for each pass keeps what the first parse left behind out of the
        // second. It is released below whether or not Init succeeded.
        SerializedAssetFile* file = new SerializedAssetFile();
        if (file->Init("mem:/fuzz", 7168, options) == 0)
        {
            for (const SerializedObjectEntry& entry : file->Objects())
            {
                int classID = 0;
                ScriptTypeReference script;
                int label = 0;
                file->GetProduceData(entry.pathID, &classID, &script, &label);
                // Made anew for each entry, so no field keeps a value from the object read before.
                FuzzObject object;
                object.classID = entry.typeID; // lets the stored tree be compared with ours
                const TypeTree* tree = nullptr;
                bool converted = false;
                // The result is dropped: a refused object is a fine outcome, and the loop goes on
                // to the next entry.
                file->ReadObject(entry.pathID, 1, true, &tree, &converted, object);
            }
        }
        file->Release();
    }
    return 0;
}
