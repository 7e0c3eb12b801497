/*
 * Wraps each serializer kind in one call, so that a test can turn a script object into bytes,
 * bytes back into an object, or a class into a type tree. All the helpers go through
 * SerializeManagedFields with the object's own runtime class and differ in the serializer they
 * prepare first. The converting read also needs a tree, made by DescribeManagedFields from the
 * class that wrote the bytes.
 */
#include "Tests/Runtime/Scripting/Fields/FieldTestSupport.h"

#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <sstream>

// Allocation and construction are separate steps in the runtime; without the second, the object's
// default constructor would not have run.
rt::Object* NewScriptObject(ScriptClass klass)
{
    rt::Object* object = ScriptApi::NewObject(klass);
    ScriptApi::RunDefaultConstructorLogged(object);
    return object;
}

Bytes WriteManagedFields(rt::Object* instance, uint32_t options)
{
    dynamic_array<uint8_t> written(kMemSerialization);
    {
        MemoryCacheWriter sink(written);
        DirectWriteSerializer writer(options);
        writer.GetCachedWriter().InitWrite(sink);
        SerializeManagedFields(writer, instance, ScriptApi::ObjectClass(instance), nullptr);
        // Completing the write comes before the bytes are copied out, and the block ends the
        // writer and its sink first.
        EXPECT_TRUE(writer.GetCachedWriter().CompleteWriting());
    }
    return Bytes(written.begin(), written.end());
}

size_t ReadManagedFields(const Bytes& bytes, rt::Object* instance, bool swapped, uint32_t options)
{
    dynamic_array<uint8_t> held(kMemSerialization);
    held.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(held);
    // The two readers are different types, so a generic lambda runs the same steps on either. Its
    // result is the position at which reading ended.
    const auto run = [&](auto& reader) {
        reader.GetCachedReader().Init(&source, 0, held.size());
        SerializeManagedFields(reader, instance, ScriptApi::ObjectClass(instance), nullptr);
        return reader.GetCachedReader().End();
    };
    if (swapped)
    {
        SwappedReadSerializer reader(options);
        return run(reader);
    }
    DirectReadSerializer reader(options);
    return run(reader);
}

void DescribeManagedFields(rt::Object* instance, TypeTree& tree)
{
    // Clears what an earlier call left, so a tree can be used again.
    tree.Reset();
    TypeTreeSerializer serializer(tree, 0, nullptr, 0);
    const ScriptClass klass = ScriptApi::ObjectClass(instance);
    // The root's name and type must match those that ConvertManagedFields asks for.
    serializer.BeginField("Base", ScriptApi::ClassName(klass), nullptr, 0);
    SerializeManagedFields(serializer, instance, klass, nullptr);
    serializer.EndField();
}

void ConvertManagedFields(const TypeTree& stored, const Bytes& bytes, rt::Object* instance, uint32_t options)
{
    dynamic_array<uint8_t> held(kMemSerialization);
    held.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(held);
    ConvertingReadSerializer reader;
    reader.Bind(stored.Root(), 0, held.size(), options);
    reader.GetCachedReader().Init(&source, 0, held.size());
    const ScriptClass klass = ScriptApi::ObjectClass(instance);
    // When the stored root does not match, the instance is left as it was and no error is
    // returned.
    if (reader.BeginField("Base", ScriptApi::ClassName(klass), nullptr, false) == kFieldAbsent)
        return;
    SerializeManagedFields(reader, instance, klass, nullptr);
    reader.EndField();
    reader.GetCachedReader().End();
}

TypeTreeIterator NodeAt(const TypeTree& tree, const char* path)
{
    return tree.Root().FindChildByPath(path);
}

std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(child.GetName());
    return names;
}

// The test framework builds a new fixture for every test, so this runs many times in one process.
// The count check keeps the converters from being registered twice.
ScriptFieldTest::ScriptFieldTest()
{
    // Persistent manager start-up registers the converters; these tests run without one.
    if (PrimitiveConverterCount() == 0)
        RegisterPrimitiveConverters();
    // The engine values behind curves and gradients come from their natives, as in the client.
    RegisterMathInternalCalls();
    // Styles and offsets keep their values in records their natives make.
    RegisterGUIStyleRecordInternalCalls();
}
