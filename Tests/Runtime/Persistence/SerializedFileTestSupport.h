#pragma once
// Serialized files for tests: written by the data writer (or by hand) and published in
// the memory file system, opened with the reader and released at the end of the scope.

#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Services/Files/MemoryFileSystem.h"
#include "Tools/DataWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

class SerializedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        memory = FileSystemRegistryInstance().AcquireMemoryFileSystem();
        // The reader reads through the asynchronous read manager; one already running stays.
        ownsReadManager = GetAsyncReadManager() == nullptr;
        CreateAsyncReadManager();
    }
    void TearDown() override
    {
        if (file)
            file->Release();
        file = nullptr;
        if (ownsReadManager)
            DestroyAsyncReadManager();
        FilePathEntry entry("mem:/file");
        entry.Delete(false);
        FileSystemRegistryInstance().ReleaseMemoryFileSystem();
    }
    void Publish(const std::vector<uint8_t>& bytes)
    {
        void* copy = malloc(bytes.empty() ? 1 : bytes.size());
        if (!bytes.empty())
            memcpy(copy, bytes.data(), bytes.size());
        ASSERT_TRUE(memory->AddFileFromMemory("mem:/file", copy, bytes.size(), true));
    }
    // Publishes the bytes and opens them with a fresh reader.
    int Open(const std::vector<uint8_t>& bytes, uint32_t options = 0)
    {
        // The old reader closes its handle on the file before the new content replaces it.
        if (file)
            file->Release();
        file = nullptr;
        Publish(bytes);
        file = new SerializedAssetFile();
        return file->Init("mem:/file", 7168, options);
    }
    MemoryFileSystem* memory = nullptr;
    SerializedAssetFile* file = nullptr;
    bool ownsReadManager = false;
};

inline WrittenObject MakeObject(int64_t pathID, uint16_t classID, std::vector<uint8_t> data, int32_t typeID = -1)
{
    WrittenObject object;
    object.pathID = pathID;
    object.classID = classID;
    object.typeID = typeID == -1 ? classID : typeID;
    object.data = std::move(data);
    return object;
}
