#include "Tools/DataWriter/DataFileRecipes.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Services/Files/FileSystem.h"
#include "Runtime/Services/Utility/StartupShutdown.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace
{
std::vector<DataFileRecipe>& Recipes()
{
    static std::vector<DataFileRecipe> recipes;
    return recipes;
}

int Usage()
{
    std::fprintf(stderr, "usage: olvex_datawriter <data folder> [file name...]\n       olvex_datawriter --list\n");
    return 2;
}

bool WriteRecipe(const DataFileRecipe& recipe, const std::string& folder)
{
    ObjectFileBuilder builder(recipe.version, recipe.bigEndian, recipe.typeTrees);
    std::string error;
    const std::string path = folder + "/" + recipe.fileName;
    if (recipe.fill == nullptr || !recipe.fill(builder, &error) || !builder.BuildToFile(path, &error))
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

const std::vector<DataFileRecipe>& DataFileRecipes()
{
    return Recipes();
}

void StartDataWriterFiles()
{
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry();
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
    bool ok = true;
    for (int i = 2; i < argc; ++i)
    {
        bool known = false;
        for (const DataFileRecipe& recipe : Recipes())
            known = known || std::strcmp(recipe.fileName, argv[i]) == 0;
        if (!known)
        {
            std::fprintf(stderr, "olvex_datawriter: no recipe writes '%s'\n", argv[i]);
            ok = false;
        }
    }
    for (const DataFileRecipe& recipe : Recipes())
    {
        bool wanted = argc == 2;
        for (int i = 2; i < argc; ++i)
            wanted = wanted || std::strcmp(recipe.fileName, argv[i]) == 0;
        if (wanted && !WriteRecipe(recipe, folder))
            ok = false;
    }
    return ok ? 0 : 1;
}
