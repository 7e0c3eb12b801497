#pragma once
// The client's whole data folder as the data writer program writes it, made once per test program
// in a temporary folder that goes when the program ends. The tests read it back through the
// persistent manager, as the client reads it.
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Services/Files/FileSystem.h"
#include "Tools/DataWriter/WriterKit.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace toolkit_test
{
inline std::filesystem::path DataFolderPath()
{
    return std::filesystem::temp_directory_path() / ("olvex-toolkit-data-" + std::to_string(getpid()));
}

// Removes the folder when the programme ends.
struct DataFolderCleanup : ::testing::Environment
{
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(DataFolderPath(), ignored);
    }
};
inline ::testing::Environment* const s_DataFolderCleanup = ::testing::AddGlobalTestEnvironment(new DataFolderCleanup);

// Written once for the programme: every file the writer makes. Under ctest it was written once
// for every program that reads it, and it is only read.
inline const std::string& DataFolder()
{
    static const std::string folder = [] {
        if (const char* shared = std::getenv("OLVEX_WRITTEN_DATA"))
        {
            if (!std::filesystem::is_regular_file(std::filesystem::path(shared) / "level0"))
                ADD_FAILURE() << "no data was written in " << shared << " (its WrittenData test failed?)";
            return std::string(shared);
        }
        const std::filesystem::path dir = DataFolderPath();
        std::filesystem::create_directories(dir);
        const std::string log = (dir / "writer.log").string();
        const std::string command =
            std::string("'") + OLVEX_DATAWRITER_PROGRAM + "' '" + dir.string() + "' >'" + log + "' 2>&1";
        if (std::system(command.c_str()) != 0)
        {
            std::ifstream text(log);
            std::stringstream out;
            out << text.rdbuf();
            ADD_FAILURE() << "the data writer failed:\n" << out.str();
        }
        return dir.string();
    }();
    return folder;
}
// Files name each other by their names in the data folder, as the client, which runs in it, reads
// them: a test reads the data there too, by file name, for the scope of one of these.
class InDataFolder
{
public:
    InDataFolder() : m_Previous(FileSystemRegistry::SetCurrentDirectory(DataFolder())) {}
    ~InDataFolder() { FileSystemRegistry::SetCurrentDirectory(m_Previous); }

private:
    std::string m_Previous;
};

// Reads the data's scripts (they live in one file, which the client reads before any scene), so
// behaviours of any file read afterwards find their scripts. Their ids join `loaded`.
inline void LoadDataScripts(std::vector<InstanceID>& loaded)
{
    const std::string path = kDataScriptsFile;
    std::vector<int64_t> ids;
    std::vector<int> classes;
    GetPersistentManager().GetAllFileIDsAndClassIDs(path, ids, classes);
    for (size_t i = 0; i < ids.size(); ++i)
        if (classes[i] == kClassID_ScriptAsset)
        {
            const InstanceID id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, ids[i]);
            loaded.push_back(id);
            EXPECT_NE(static_cast<Object*>(PPtr<Object>(id)), nullptr) << ids[i];
        }
}
// Destroys every object read from the data's serialized files, the ones read as dependencies of
// others included, so the next test's persistent manager hands out ids no live object holds.
inline void DestroyLoadedDataObjects()
{
    for (const auto& entry : std::filesystem::directory_iterator(DataFolder()))
    {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "writer.log" || entry.path().extension() == ".resS")
            continue;
        std::vector<int64_t> ids;
        std::vector<int> classes;
        GetPersistentManager().GetAllFileIDsAndClassIDs(name, ids, classes);
        for (int64_t fileID : ids)
            if (Object* object = FindLoadedObject(GetPersistentManager().GetInstanceIDFromPathAndFileID(name, fileID)))
                DestroyObjectNow(object);
    }
}
} // namespace toolkit_test
