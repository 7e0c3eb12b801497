#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/Recipes/PeerScene.h"
#include "Tools/DataWriter/Recipes/StartRigs.h"
#include "Tools/DataWriter/Recipes/StartSlider.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Persistence/DataFileManifest.h"
#include "Services/Files/FileSystem.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace
{
DataWriterOptions& Options()
{
    static DataWriterOptions options;
    return options;
}

std::vector<DataFileRecipe>& Recipes()
{
    static std::vector<DataFileRecipe> recipes;
    return recipes;
}

const DataFileRecipe* FindRecipe(const char* fileName)
{
    for (const DataFileRecipe& recipe : Recipes())
        if (std::strcmp(recipe.fileName, fileName) == 0)
            return &recipe;
    return nullptr;
}

// The filled builders in fill order: a file that refers to another fills it first, so dropping
// them from the back lets every file go before the files it points into.
struct Filled
{
    std::string fileName;
    std::unique_ptr<ObjectFileBuilder> builder;
    bool failed = false;
};
std::vector<Filled>& FilledFiles()
{
    static std::vector<Filled> filled;
    return filled;
}

void DropFilledFiles()
{
    std::vector<Filled>& filled = FilledFiles();
    while (!filled.empty())
        filled.pop_back();
}

int Usage()
{
    std::fprintf(stderr, "usage: olvex_datawriter <data folder> [--start-slider] [--start-rigs] [--peer-scene] [file name...]\n       olvex_datawriter --list\n");
    return 2;
}

bool WritePlainFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        *error = "the file could not be written";
    return static_cast<bool>(out);
}

bool WriteRecipe(const DataFileRecipe& recipe, const std::string& folder)
{
    std::string error;
    const std::string path = folder + "/" + recipe.fileName;
    bool written = false;
    if (recipe.bytes != nullptr)
    {
        std::vector<uint8_t> bytes;
        written = recipe.bytes(&bytes, &error) && WritePlainFile(path, bytes, &error);
    }
    else if (ObjectFileBuilder* builder = FilledDataFile(recipe.fileName, &error))
        written = builder->BuildToFile(path, &error);
    if (!written)
    {
        std::fprintf(stderr, "olvex_datawriter: %s: %s\n", recipe.fileName, error.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}
} // namespace

DataFileRecipeRegistration::DataFileRecipeRegistration(const DataFileRecipe& recipe)
{
    for (DataFileRecipe& known : Recipes())
        if (std::strcmp(known.fileName, recipe.fileName) == 0)
        {
            known = recipe;
            return;
        }
    Recipes().push_back(recipe);
}

ObjectFileBuilder* FilledDataFile(const char* fileName, std::string* error)
{
    for (Filled& filled : FilledFiles())
        if (filled.fileName == fileName)
        {
            if (filled.failed)
                *error = std::string("the recipe of ") + fileName + " failed";
            return filled.failed ? nullptr : filled.builder.get();
        }
    const DataFileRecipe* recipe = FindRecipe(fileName);
    if (recipe == nullptr || recipe->fill == nullptr)
    {
        *error = std::string("no recipe makes the serialized file ") + fileName;
        return nullptr;
    }
    // Entered before it fills: a file its fill asks for may ask for it in turn and gets it as far
    // as it is made (mainData's scripts are there before its scene asks for the fonts).
    FilledFiles().push_back(
        Filled{fileName, std::make_unique<ObjectFileBuilder>(recipe->version, recipe->bigEndian, recipe->typeTrees)});
    ObjectFileBuilder* builder = FilledFiles().back().builder.get();
    const bool filled = recipe->fill(*builder, error);
    for (Filled& entry : FilledFiles())
        if (entry.fileName == fileName)
            entry.failed = !filled;
    if (!filled)
    {
        if (error->empty())
            *error = std::string("the recipe of ") + fileName + " failed";
        return nullptr;
    }
    return builder;
}

const std::vector<DataFileRecipe>& DataFileRecipes()
{
    return Recipes();
}

void StartDataWriterFiles()
{
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry();
}

const DataWriterOptions& WriterOptions()
{
    return Options();
}

int RunDataWriter(int argc, const char* const* argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0)
    {
        for (const DataFileRecipe& recipe : Recipes())
            std::printf("%s\n", recipe.fileName);
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-')
        return Usage();
    const std::string folder = argv[1];
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
    {
        std::fprintf(stderr, "olvex_datawriter: '%s' is not a folder\n", folder.c_str());
        return 1;
    }
    std::vector<const char*> names;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], kStartSliderOption) == 0)
            Options().startSlider = true;
        else if (std::strcmp(argv[i], kStartRigsOption) == 0)
            Options().startRigs = true;
        else if (std::strcmp(argv[i], kPeerSceneOption) == 0)
            Options().peerScene = true;
        else
            names.push_back(argv[i]);
    }
    bool ok = true;
    for (const char* name : names)
    {
        if (FindRecipe(name) == nullptr)
        {
            std::fprintf(stderr, "olvex_datawriter: no recipe writes '%s'\n", name);
            ok = false;
        }
    }
    // Every file is made before any is written: a file may add to another's tables (the resources
    // file fills mainData's path table), whichever of them is asked for. mainData comes first: it
    // holds the scripts every other file's behaviours name.
    std::vector<const DataFileRecipe*> order;
    if (const DataFileRecipe* mainData = FindRecipe("mainData"))
        order.push_back(mainData);
    for (const DataFileRecipe& recipe : Recipes())
        order.push_back(&recipe);
    auto wanted = [&](const DataFileRecipe& recipe) {
        bool named = names.empty();
        for (const char* name : names)
            named = named || std::strcmp(recipe.fileName, name) == 0;
        return named;
    };
    // A file that is not asked for and cannot be made is not written and fails nothing; what it
    // would have added elsewhere is missing there, which that file's own checks say.
    for (const DataFileRecipe* entry : order)
    {
        std::string error;
        if (entry->fill != nullptr && FilledDataFile(entry->fileName, &error) == nullptr && wanted(*entry))
            std::fprintf(stderr, "olvex_datawriter: %s: %s\n", entry->fileName, error.c_str());
    }
    std::vector<std::string> written;
    for (const DataFileRecipe& recipe : Recipes())
        if (wanted(recipe))
        {
            if (WriteRecipe(recipe, folder))
                written.push_back(recipe.fileName);
            else
                ok = false;
        }
    // The client compares every file with this list at start-up; a run asked for some files keeps
    // the folder's other files listed as they were.
    std::string error;
    if (!UpdateDataFileManifest(folder, written, &error))
    {
        std::fprintf(stderr, "olvex_datawriter: %s: %s\n", kDataFileManifestName, error.c_str());
        ok = false;
    }
    DropFilledFiles();
    return ok ? 0 : 1;
}
