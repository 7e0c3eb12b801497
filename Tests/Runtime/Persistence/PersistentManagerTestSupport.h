#pragma once
// A fresh persistent manager per test over files written by the data writer into the memory
// file system ("mem:/<name>").

#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureSerializationRuntime();
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        m_Memory = FileSystemRegistryInstance().AcquireMemoryFileSystem();
        CreateAsyncReadManager(); // the manager's destruction shuts it down again
        CreatePersistentManager();
    }
    void TearDown() override
    {
        DestroyPersistentManager();
        for (const std::string& path : m_Published)
        {
            FilePathEntry entry(path);
            entry.Delete(false);
        }
        FileSystemRegistryInstance().ReleaseMemoryFileSystem();
    }

    // Publishes bytes as "mem:/<name>" and answers that path.
    std::string Publish(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = "mem:/" + name;
        void* copy = malloc(bytes.empty() ? 1 : bytes.size());
        if (!bytes.empty())
            memcpy(copy, bytes.data(), bytes.size());
        EXPECT_TRUE(m_Memory->AddFileFromMemory(path, copy, bytes.size(), true));
        m_Published.push_back(path);
        return path;
    }
    std::string PublishLayout(const std::string& name, const SerializedFileLayout& layout)
    {
        std::string error;
        std::vector<uint8_t> bytes = WriteSerializedFile(layout, &error);
        EXPECT_TRUE(error.empty()) << error;
        return Publish(name, bytes);
    }

    PersistentManager& pm() { return GetPersistentManager(); }

    MemoryFileSystem* m_Memory = nullptr;
    std::vector<std::string> m_Published;
};

// A version-15 layout of this engine version holding the objects {path id, class id} with
// empty data, no type trees.
inline SerializedFileLayout LayoutOf(std::initializer_list<std::pair<int64_t, uint16_t>> objects)
{
    SerializedFileLayout layout;
    layout.engineVersion = kEngineVersionString;
    for (const auto& object : objects)
    {
        WrittenObject written;
        written.pathID = object.first;
        written.classID = object.second;
        written.typeID = object.second;
        layout.objects.push_back(written);
    }
    return layout;
}

inline WrittenExternal ExternalTo(const std::string& path)
{
    WrittenExternal external;
    external.path = path;
    return external;
}
