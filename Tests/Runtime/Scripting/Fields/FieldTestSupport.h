#pragma once
// Helpers of the script-field tests: a script object's managed fields written, read, described
// and converted on their own (no native fields around them), byte fixtures packed by hand in
// either byte order, and a fixture with the scripting manager and a captured log.

#include "Runtime/Scripting/ManagedFieldSerialization.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// A new instance with its parameterless constructor run.
rt::Object* NewScriptObject(ScriptClass klass);
template <class W>
W* NewWrapper()
{
    return rt::CastObject<W>(NewScriptObject(W::StaticClass()));
}
// A managed array holding the values.
template <class T>
rt::Ref<rt::Array<T>> MakeArray(std::initializer_list<T> values)
{
    rt::Ref<rt::Array<T>> array = rt::NewArray<T>(static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& value : values)
        (*array)[i++] = value;
    return array;
}

Bytes WriteManagedFields(rt::Object* instance, uint32_t options = 0);
// Reads from the start of the bytes; answers the position reached.
size_t ReadManagedFields(const Bytes& bytes, rt::Object* instance, bool swapped = false, uint32_t options = 0);
// The nodes of the fields under a root "Base" typed with the class name.
void DescribeManagedFields(rt::Object* instance, TypeTree& tree);
// The converting read of bytes laid out as `stored` says.
void ConvertManagedFields(const TypeTree& stored, const Bytes& bytes, rt::Object* instance, uint32_t options = 0);

// The node at a dotted path of field names below the root, or a null iterator.
TypeTreeIterator NodeAt(const TypeTree& tree, const char* path);
std::vector<std::string> ChildNames(TypeTreeIterator node);

// Values packed one by one in the chosen byte order, independently of the engine's writer.
class BytePacker
{
public:
    explicit BytePacker(bool bigEndian) : m_Big(bigEndian) {}
    template <class T>
    BytePacker& Put(T value)
    {
        uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes.push_back(raw[m_Big ? sizeof(T) - 1 - i : i]);
        return *this;
    }
    BytePacker& Raw(std::initializer_list<uint8_t> raw)
    {
        bytes.insert(bytes.end(), raw);
        return *this;
    }
    BytePacker& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    Bytes bytes;

private:
    bool m_Big;
};

class ScriptFieldTest : public ::testing::Test
{
protected:
    ScriptFieldTest();

    EntryLog m_Startup; // the stand-in engine image lacks most built-in types
    ScopedScriptingManager m_Manager;
};

template <class T>
T& FieldOf(rt::Object* object, const char* name)
{
    ScriptField field = ScriptApi::FieldByName(ScriptApi::ObjectClass(object), name);
    EXPECT_NE(field, nullptr) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(object) + ScriptApi::FieldOffset(field));
}
