// Reads arbitrary bytes into script objects with every read kind of the script-field serializer.
#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/Scripting/ManagedFieldSerialization.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Tools/FuzzReplay/SeedFile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Fuzz
{
using namespace OlvexEngine;
template <class T>
using Ref = rt::Ref<T>;

// A nested value class that holds an array of its own type, so its declaration sets no limit on
// the nesting.
class Part : public rt::Object
{
    OLX_CLASS(Part, rt::Object)
public:
    int16_t small;
    Ref<rt::String> label;
    Ref<rt::Array<Ref<Part>>> children;
};

// The object each read fills; its fields mix plain values, strings, engine structs, an engine
// object reference, nested Parts, arrays and a list.
class Target : public OlvexEngine::Object
{
    OLX_CLASS(Target, OlvexEngine::Object)
public:
    bool flag;
    char16_t letter;
    int64_t big;
    Ref<rt::String> text;
    Vector3 position;
    Matrix4x4 matrix;
    Color32 packed;
    LayerMask layers;
    Ref<OlvexEngine::Object> reference;
    Ref<Part> part;
    Ref<rt::Array<uint8_t>> bytes;
    Ref<rt::Array<Ref<rt::String>>> texts;
    Ref<sys::List<Vector3>> path;
    Ref<rt::Array<Ref<Part>>> parts;
    Ref<OlvexEngine::AnimationCurve> curve;
    Ref<OlvexEngine::GUIStyle> style;
    Ref<rt::Array<Ref<OlvexEngine::RectOffset>>> offsets;
};

// The assembly name has to match the one Start passes to InstallScriptingManager. Part, a plain
// rt::Object, is marked serializable, which Target is not.
OLX_REGISTER_NAMED(Part, "Part", "Fuzz", "Assembly - Fuzz.dll")
{
    c.serializable();
    c.field("small", &Part::small).field("label", &Part::label).field("children", &Part::children);
}
OLX_REGISTER_NAMED(Target, "Target", "Fuzz", "Assembly - Fuzz.dll")
{
    c.field("flag", &Target::flag).field("letter", &Target::letter).field("big", &Target::big);
    c.field("text", &Target::text).field("position", &Target::position).field("matrix", &Target::matrix);
    c.field("packed", &Target::packed).field("layers", &Target::layers).field("reference", &Target::reference);
    c.field("part", &Target::part).field("bytes", &Target::bytes).field("texts", &Target::texts);
    c.field("path", &Target::path).field("parts", &Target::parts).field("curve", &Target::curve);
    c.field("style", &Target::style).field("offsets", &Target::offsets);
}

int Silent(int, const char*, va_list)
{
    return 0;
}

// Must run before any object is made. The print hook goes in first, so messages from the later
// startup steps reach it too.
void Start()
{
    SetConsolePrintHook(&Silent);
    StartScriptingWithoutPlayer();
    RegisterPrimitiveConverters();
    InstallScriptingManager({"OlvexEngine.dll", "Assembly - Fuzz.dll"});
}

rt::Object* NewTarget()
{
    rt::Object* object = ScriptApi::NewObject(Target::StaticClass());
    ScriptApi::RunDefaultConstructorLogged(object);
    return object;
}

// Serves the direct and swapped readers, which are given no type tree. The converting reader is
// driven separately, because it must be bound to a tree and enter the root field before the fields
// are read.
template <class S>
void Read(const dynamic_array<uint8_t>& bytes, rt::Object* object, S& reader)
{
    MemoryCacheReader source(bytes);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    SerializeManagedFields(reader, object, Target::StaticClass(), nullptr);
    reader.GetCachedReader().End();
}

// A seed: the scramble byte, then what the direct writer gives for the object.
bool WriteSeed(const std::string& path, uint8_t scramble, rt::Object* object)
{
    dynamic_array<uint8_t> written(kMemSerialization);
    {
        // The block ends the writer and its sink before the bytes are copied into the seed; a
        // write that does not complete leaves no seed file.
        MemoryCacheWriter sink(written);
        DirectWriteSerializer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        SerializeManagedFields(writer, object, Target::StaticClass(), nullptr);
        if (!writer.GetCachedWriter().CompleteWriting())
            return false;
    }
    // LLVMFuzzerTestOneInput takes this byte off again as the scramble, so the object's data
    // starts at index 1.
    std::vector<uint8_t> seed(1, scramble);
    seed.insert(seed.end(), written.begin(), written.end());
    return WriteSeedFile(path, seed);
}
} // namespace Fuzz

// The seed corpus: a default object and one with every kind of field filled, each read directly
// and under two scrambles of its type tree.
extern "C" int OlvexFuzzWriteSeeds(const char* folder)
{
    using namespace Fuzz;
    Start();
    Target* filled = rt::CastObject<Target>(NewTarget());
    filled->flag = true;
    filled->letter = u'\u4E2D';
    // Needs more than 32 bits, so both halves of the field carry data.
    filled->big = -0x123456789LL;
    filled->text = rt::NewStringUtf8("seed text");
    filled->position = Vector3(1.0f, -2.0f, 0.5f);
    filled->packed = Color32(1, 2, 3, 4);
    filled->bytes = rt::NewArray<uint8_t>(3);
    filled->texts = rt::NewArray<Ref<rt::String>>(2);
    (*filled->texts)[0] = rt::NewStringUtf8("one");
    (*filled->texts)[1] = rt::NewStringUtf8("");
    Part* part = rt::CastObject<Part>(ScriptApi::NewObject(Part::StaticClass()));
    part->small = -7;
    part->label = rt::NewStringUtf8("part");
    filled->part = part;
    filled->parts = rt::NewArray<Ref<Part>>(1);
    (*filled->parts)[0] = part;
    // A scramble of 0 still edits the tree, since a data byte of 0 then gives choice 0. The same
    // byte gives 33 under 0x21 (33 % 11 = 0, byte size 1), 90 under 0x5A (remainder 2, align flag
    // flipped) and 196 under 0xC4 (remainder 9, no edit).
    const struct { const char* name; uint8_t scramble; rt::Object* object; } seeds[] = {
        {"default-direct", 0x00, NewTarget()}, {"default-scrambled", 0x5A, NewTarget()},
        {"filled-direct", 0x00, filled},       {"filled-scrambled-1", 0x21, filled},
        {"filled-scrambled-2", 0xC4, filled},
    };
    for (const auto& seed : seeds)
        if (!WriteSeed(std::string(folder) + "/" + seed.name, seed.scramble, seed.object))
            return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The static's initializer runs the startup on the first input only; later inputs share that
    // runtime.
    static const bool started = (Fuzz::Start(), true);
    (void)started;
    // An empty input has no scramble byte, and size is a divisor below.
    if (size == 0)
        return 0;
    const uint8_t scramble = data[0];
    dynamic_array<uint8_t> bytes(kMemSerialization);
    bytes.assign(data + 1, data + size);

    // One object takes all three reads, so the second and third start from whatever the one before
    // left in its fields.
    rt::Object* object = Fuzz::NewTarget();
    {
        DirectReadSerializer reader(0);
        Fuzz::Read(bytes, object, reader);
    }
    {
        SwappedReadSerializer reader(0);
        Fuzz::Read(bytes, object, reader);
    }

    // Described from the live object, the tree starts out as Target's own layout; the edits below
    // make it differ.
    TypeTree tree;
    {
        TypeTreeSerializer describe(tree, 0, nullptr, 0);
        describe.BeginField("Base", "Target", nullptr, 0);
        SerializeManagedFields(describe, object, Fuzz::Target::StaticClass(), nullptr);
        describe.EndField();
    }
    // The input's bytes, taken in turn, choose what happens to each node.
    for (int i = 1; i < tree.NodeCount(); ++i)
    {
        // The loop skips node 0, the root, so BeginField below can still ask for it by the names
        // given above. Where i is a multiple of size, data[0] ^ scramble is 0, so a one-byte input
        // sets the byte size of each node below the root to -1.
        const uint8_t choice = static_cast<uint8_t>(data[static_cast<size_t>(i) % size] ^ scramble);
        TypeTreeNode& node = tree.Node(i);
        switch (choice % 11)
        {
        // The high four bits give sizes from -1 to 14: choice 0xB0 = 176 is a multiple of 11 and
        // gives 10.
        case 0: node.m_ByteSize = static_cast<int32_t>(choice >> 4) - 1; break;
        case 1: tree.SetTypeName(TypeTreeIterator(&tree, i), "int"); break;
        case 2: node.m_MetaFlag ^= kAlignBytesFlag; break;
        case 3: tree.SetName(TypeTreeIterator(&tree, i), "data"); break;
        case 4: tree.SetTypeName(TypeTreeIterator(&tree, i), "vector"); break;
        default: break;
        }
    }
    ConvertingReadSerializer reader;
    // Bound after the edits, so the reader gets the altered layout while the input bytes stay as
    // they were.
    reader.Bind(tree.Root(), 0, bytes.size(), 0);
    MemoryCacheReader source(bytes);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    // EndField pairs with a root that was found; without one no field is read, and End below runs
    // either way.
    if (reader.BeginField("Base", "Target", nullptr, false) != kFieldAbsent)
    {
        SerializeManagedFields(reader, object, Fuzz::Target::StaticClass(), nullptr);
        reader.EndField();
    }
    reader.GetCachedReader().End();
    return 0;
}
