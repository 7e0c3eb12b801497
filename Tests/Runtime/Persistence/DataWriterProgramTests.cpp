// The data writer program's entry point: recipes in, files in the data folder out.

#include "Runtime/Persistence/DataFileManifest.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/AsyncReadManager.h"
#include "Tests/Runtime/Persistence/SampleObject.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tools/DataWriter/DataFileRecipes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Adds a sample holding the values the first test reads back. The recipe succeeds when the builder
// answers the same id it was asked for, 5, since the test looks the object up under that id.
bool FillSampleFile(ObjectFileBuilder& builder, std::string*)
{
    SampleObject* sample = NewSample();
    sample->count = 1234;
    sample->values = {9};
    return builder.AddOwnedObject(sample, 5) == 5;
}
// Reports a reason and adds no object, so the run has to end with a failure code and without a
// file.
bool FailingRecipe(ObjectFileBuilder&, std::string* error)
{
    *error = "nothing to write";
    return false;
}
// Registered during static initialisation, so both recipes can be found by name when a test calls
// RunDataWriter.
const DataFileRecipeRegistration s_Sample(DataFileRecipe{"testSample", 15, true, true, &FillSampleFile});
const DataFileRecipeRegistration s_Failing(DataFileRecipe{"testFailing", 15, false, false, &FailingRecipe});

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

TEST(DataWriterProgram, WritesTheNamedRecipesIntoTheFolder)
{
    FileTestFolder folder;
    // The program name takes the first place, as in a real argv, so the count of 3 stands for one
    // folder and one recipe.
    const char* args[] = {"olvex_datawriter", folder.Path().c_str(), "testSample"};
    ASSERT_EQ(RunDataWriter(3, args), 0);

    // The read manager exists before the file is opened and is destroyed after the file is
    // released.
    CreateAsyncReadManager();
    SerializedAssetFile* file = new SerializedAssetFile();
    ASSERT_EQ(file->Init(folder / "testSample", 7168, 0), 0);
    EXPECT_TRUE(file->IsBigEndian());
    EXPECT_TRUE(file->HasTypeTrees());
    SampleHandle read = MakeSample();
    const TypeTree* tree = nullptr;
    bool converted = true;
    file->ReadObject(5, 1, false, &tree, &converted, *read);
    EXPECT_EQ(read->count, 1234);
    EXPECT_EQ(read->values, (std::vector<int32_t>{9}));
    file->Release();
    DestroyAsyncReadManager();
    // The run named testSample alone, so the other registered recipe must not have left a file.
    EXPECT_FALSE(Exists(folder / "testFailing"));

    // The file is in the folder's list of data files with the length and sum it has.
    DataFileManifest list;
    bool missing = false;
    std::string problem;
    ASSERT_TRUE(ReadDataFileManifest(folder.Path(), &list, &missing, &problem)) << problem;
    ASSERT_EQ(list.entries.size(), 1u);
    // Length and sum are worked out again from the file on disk and then compared with the
    // manifest entry.
    uint64_t length = 0, sum = 0;
    ASSERT_TRUE(SumDataFile(folder / "testSample", &length, &sum));
    EXPECT_EQ(list.entries[0].name, "testSample");
    EXPECT_EQ(list.entries[0].length, length);
    EXPECT_EQ(list.entries[0].sum, sum);
}

TEST(DataWriterProgram, FailuresAnswerANonZeroExitCode)
{
    FileTestFolder folder;
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
    };
    // Running without a folder gives 2; an absent folder, an unknown recipe and a failing recipe
    // give 1.
    const Case cases[] = {
        {{}, 2},
        {{folder / "absent"}, 1},
        {{folder.Path(), "noSuchFile"}, 1},
        {{folder.Path(), "testFailing"}, 1},
    };
    for (const Case& c : cases)
    {
        // The program name is added here, so the empty case still passes an argc of 1. The
        // pointers borrow the strings in c.args, which outlive the call.
        std::vector<const char*> argv{"olvex_datawriter"};
        for (const std::string& arg : c.args)
            argv.push_back(arg.c_str());
        EXPECT_EQ(RunDataWriter(static_cast<int>(argv.size()), argv.data()), c.exitCode) << argv.size();
    }
    EXPECT_FALSE(Exists(folder / "testFailing"));
}
} // namespace
