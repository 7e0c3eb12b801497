/*
 * Checks how the persistent manager maps path and local id pairs to instance ids, opens and closes
 * the files behind them, and orders ids for loading. Tests on the fixture start with an empty
 * manager, so exact ids and indices can be expected from the order of calls. Test files are built
 * as byte layouts, published in the memory file system and usually opened on demand when a listing
 * or an object query needs them. Names, remaps, forgotten objects and outside streams are state of
 * that one manager, so the order of calls inside a test matters. Failures are mostly read back
 * from captured log text or from the load error message.
 */
#include "Runtime/Persistence/LoadOperations.h"
#include "Tests/Runtime/Persistence/PersistentManagerTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <algorithm>

namespace
{
bool Contains(const std::vector<int64_t>& ids, int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }
} // namespace

// --- Paths and ids -----------------------------------------------------------------------------

TEST_F(PersistentManagerTest, PathsDifferingOnlyInCaseShareOneIndexAndKeepTheFirstSpelling)
{
    // The second argument decides what happens to an unknown path: true registers it, false only
    // looks it up. All three spellings must reach the entry made here, and later ones must not
    // replace its stored text.
    const int first = pm().InsertPathName("Assets/Level0", true);
    EXPECT_EQ(pm().InsertPathName("assets/LEVEL0", true), first);
    EXPECT_EQ(pm().InsertPathName(std::string("ASSETS/level0"), false), first);
    EXPECT_EQ(pm().PathIDToPathName(first), "Assets/Level0");

    // A failed lookup must not use up an index, which is why the insertion after it still gets
    // first + 1.
    EXPECT_EQ(pm().InsertPathName("Assets/Level1", false), -1);
    const int second = pm().InsertPathName("Assets/Level1", true);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(pm().PathIDToPathName(second), "Assets/Level1");
    // An index past the last registered path answers an empty string.
    EXPECT_EQ(pm().PathIDToPathName(second + 1), "");
}

TEST_F(PersistentManagerTest, FileIDsGetEvenIDsFromTwoAndReservingLowIDsSkipsToTenThousandTwo)
{
    // Ids are handed out on first request, two apart and across all files: a/1 gets 2, a/7 gets 4,
    // b/1 gets 6. The repeated request for A/1 in between finds its old id and does not advance
    // the counter.
    EXPECT_EQ(pm().GetInstanceIDFromPathAndFileID("a", 1), 2);
    EXPECT_EQ(pm().GetInstanceIDFromPathAndFileID("a", 7), 4);
    EXPECT_EQ(pm().GetInstanceIDFromPathAndFileID("A", 1), 2) << "same file, same object";
    EXPECT_EQ(pm().GetInstanceIDFromPathAndFileID("b", 1), 6);

    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(pm().InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier.fileIndex, pm().InsertPathName("a", false));
    EXPECT_EQ(identifier.localIdentifier, 7);
    // 8 is the next id to be handed out, so it maps to nothing yet. The failed lookup also
    // overwrites the identifier, which still held the result for id 4, with file index -1.
    EXPECT_FALSE(pm().InstanceIDToSerializedObjectIdentifier(8, identifier));
    EXPECT_EQ(identifier.fileIndex, -1);

    // The last id given was 6, so the next would have been 8. The reservation moves the counter
    // up, and the pair asked for next gets 10002.
    pm().ReserveLowInstanceIDs();
    EXPECT_EQ(pm().GetInstanceIDFromPathAndFileID("b", 2), 10002);
    // Id 0 asks for a fresh runtime id. Those run downwards through the negative numbers and
    // honour the same reservation, so they cannot meet the positive ids of objects in files.
    Object* runtime = CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_LE(runtime->GetInstanceID(), -10002);
    DestroyObjectNow(runtime);

    // A second reservation leaves ids above the floor alone.
    pm().ReserveLowInstanceIDs();
    EXPECT_EQ(pm().GetInstanceIDFromPathAndFileID("b", 3), 10004);
}

TEST_F(PersistentManagerTest, LocalIdentifiersTranslateOnlyWhileAFileIsBeingRead)
{
    pm().GetInstanceIDFromPathAndFileID("a", 1);
    // Taken before the translations so that the last check can show they did not hand out an id as
    // a side effect.
    const InstanceID highest = pm().GetHighestInstanceID();
    EXPECT_EQ(pm().LocalIdentifierToInstanceID({0, 0}), 0);
    EXPECT_EQ(pm().LocalIdentifierToInstanceID({0, 5}), 0) << "no file is being read";
    EXPECT_EQ(pm().GetHighestInstanceID(), highest) << "nothing was created";
}

TEST_F(PersistentManagerTest, WrittenReferencesNameTheWriteFileItsExternalsOrANewExternal)
{
    // The one external listed here fixes the numbering checked below: 0 is the written file
    // itself, 1 is "shared", and the first file added while writing becomes 2.
    SerializedFileLayout written = LayoutOf({{1, kClassID_GameObject}});
    written.externals = {ExternalTo("mem:/shared")};
    const std::string writtenPath = PublishLayout("written", written);
    const std::string sharedPath = PublishLayout("shared", LayoutOf({{3, kClassID_GameObject}}));
    const std::string otherPath = PublishLayout("other", LayoutOf({{9, kClassID_GameObject}}));
    std::vector<int64_t> ids;
    pm().GetAllFileIDs(writtenPath, ids); // opens it and maps its externals

    const InstanceID own = pm().GetInstanceIDFromPathAndFileID(writtenPath, 1);
    const InstanceID shared = pm().GetInstanceIDFromPathAndFileID(sharedPath, 3);
    const InstanceID other = pm().GetInstanceIDFromPathAndFileID(otherPath, 9);

    // Without a write file there is nothing to number references against, so even a known id
    // translates to the null reference.
    EXPECT_EQ(pm().InstanceIDToLocalIdentifier(own).m_PathID, 0) << "no write file yet";
    pm().SetActiveWriteFileIndex(pm().InsertPathName(writtenPath, false));
    const struct
    {
        const char* what;
        InstanceID id;
        int32_t fileID;
        int64_t pathID;
    } cases[] = {
        {"object of the written file", own, 0, 1},
        {"object of a file it references", shared, 1, 3},
        {"object of a new file", other, 2, 9},
        {"the new file again", other, 2, 9},
        {"null", 0, 0, 0},
        {"id of no file", 12345678, 0, 0},
    };
    // The order of the cases matters. The first reference to "other" appends it as external 2, and
    // the next case must find that entry again instead of appending a third. Null and unmapped ids
    // both give 0/0.
    for (const auto& c : cases)
    {
        const LocalSerializedObjectIdentifier local = pm().InstanceIDToLocalIdentifier(c.id);
        EXPECT_EQ(local.m_FileID, c.fileID) << c.what;
        EXPECT_EQ(local.m_PathID, c.pathID) << c.what;
    }
    // The write file is state of the manager, so it is set back to none before the fixture
    // destroys the manager.
    pm().SetActiveWriteFileIndex(-1);
}

// --- Files -------------------------------------------------------------------------------------

TEST_F(PersistentManagerTest, FileIDsListProducibleObjectsAndForgettingWithStreamEntryRemovesThem)
{
    // Texture2D has no factory in this build: it is not listed.
    const std::string path = PublishLayout(
        "level", LayoutOf({{1, kClassID_GameObject}, {2, kClassID_Transform}, {5, kClassID_Texture2D}}));
    // The two lists run in parallel: entry i of one belongs to entry i of the other. An object
    // left out, here local id 5, is missing from both.
    std::vector<int64_t> ids;
    std::vector<int> classes;
    pm().GetAllFileIDsAndClassIDs(path, ids, classes);
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(classes, (std::vector<int>{kClassID_GameObject, kClassID_Transform}));

    const InstanceID go = pm().GetInstanceIDFromPathAndFileID(path, 1);
    const InstanceID transform = pm().GetInstanceIDFromPathAndFileID(path, 2);
    EXPECT_TRUE(pm().IsObjectAvailable(go));
    EXPECT_EQ(pm().GetSerializedClassID(transform), kClassID_Transform);
    EXPECT_FALSE(pm().IsObjectAvailable(pm().GetInstanceIDFromPathAndFileID(path, 3))) << "not in the file";

    // Mode 0 drops only the id: the object stays in its file under a new id.
    pm().ForgetObject(transform, kForgetFileMappingOnly);
    EXPECT_FALSE(pm().IsObjectAvailable(transform));
    EXPECT_EQ(pm().GetSerializedClassID(transform), -1);
    ids.clear();
    pm().GetAllFileIDs(path, ids);
    EXPECT_TRUE(Contains(ids, 2));
    // The pair path/2 lost its mapping, so this request creates a new one, and the untouched entry
    // in the file makes the object available again.
    EXPECT_TRUE(pm().IsObjectAvailable(pm().GetInstanceIDFromPathAndFileID(path, 2)));

    // Mode 1 also marks it destroyed in its file: it is gone for good while the file is open.
    pm().ForgetObject(go, kForgetWithStreamEntry);
    EXPECT_FALSE(pm().IsObjectAvailable(go));
    ids.clear();
    pm().GetAllFileIDs(path, ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{2}));
    // Asking for path/1 still works, but the entry in the open file is marked destroyed, so a new
    // mapping does not bring the object back.
    EXPECT_FALSE(pm().IsObjectAvailable(pm().GetInstanceIDFromPathAndFileID(path, 1)));
}

TEST_F(PersistentManagerTest, ForgettingALoadedObjectOutsideAnyFileChangesNothing)
{
    const std::string path = PublishLayout("level", LayoutOf({{1, kClassID_GameObject}}));
    const InstanceID id = pm().GetInstanceIDFromPathAndFileID(path, 1);
    // A live object under that id that was not marked persistent.
    Object* live = CreateObjectOfClass(kClassID_GameObject, id, kMemBaseObject, kCreateObjectDefault);
    ASSERT_FALSE(live->IsPersistent());
    // The persistent bit of the live object decides here. As it is clear, the call returns with
    // both the mapping and the file entry intact, even in the mode that would otherwise mark the
    // entry destroyed.
    pm().ForgetObject(id, kForgetWithStreamEntry);
    EXPECT_TRUE(pm().IsObjectAvailable(id));

    // Once persistent, forgetting clears the bit and the mapping.
    live->SetIsPersistent(true);
    pm().ForgetObject(id, kForgetWithStreamEntry);
    EXPECT_FALSE(live->IsPersistent());
    EXPECT_FALSE(pm().IsObjectAvailable(id));
    // Forgetting cuts the tie to the file but does not destroy the object, so the test has to.
    DestroyObjectNow(live);
}

TEST_F(PersistentManagerTest, LoadErrorMessagesTellNewerVersionsFromBrokenAndMissingFiles)
{
    std::vector<uint8_t> newer = WriteSerializedFile(LayoutOf({{1, kClassID_GameObject}}));
    // Puts 16 in the version field at byte 8, one above the version 15 the layout helper writes.
    // The rest of the file stays valid, so the version alone causes the failure.
    PutBE(newer, 8, 16);
    std::vector<uint8_t> broken = WriteSerializedFile(LayoutOf({{1, kClassID_GameObject}}));
    // Overwrites the start of the header, so the file fails for a reason other than its version
    // and gets the general message.
    PutBE(broken, 0, 0xFFFFFFFFu);
    const std::string newerPath = Publish("newer", newer);
    const std::string brokenPath = Publish("broken", broken);
    const std::string goodPath = PublishLayout("good", LayoutOf({{1, kClassID_GameObject}}));
    const std::string missingPath = "mem:/missing";

    const struct
    {
        std::string path;
        std::string message;
    } cases[] = {
        {newerPath, "Failed to load 'mem:/newer' because its serialized file version is higher than what this version "
                    "of Olvex supports."},
        {brokenPath, "Unknown error occurred while loading 'mem:/broken'."},
        {goodPath, ""},
        {missingPath, ""},
    };
    // Asked first, the message opens the file itself; asked after a listing, it tells the same.
    for (const auto& c : cases)
    {
        // A missing file gives the same empty message as a good one, so the message alone does not
        // prove that a load worked. The stream check below tells them apart: only the good file
        // stays loaded.
        EXPECT_EQ(pm().GetLoadErrorMessage(c.path), c.message) << c.path;
        EXPECT_EQ(pm().IsStreamLoaded(c.path), c.path == goodPath) << c.path;
        std::vector<int64_t> ids;
        pm().GetAllFileIDs(c.path, ids);
        EXPECT_EQ(ids.empty(), c.path != goodPath) << c.path;
        EXPECT_EQ(pm().GetLoadErrorMessage(c.path), c.message) << c.path;
    }
}

TEST_F(PersistentManagerTest, BuiltinResourceFilesOpenWithTheirOwnOptionThroughARemap)
{
    // A version-5 file stores no engine version: only built-in resource files accept that.
    SerializedFileLayout old = LayoutOf({{1, kClassID_GameObject}});
    old.version = 5;
    old.engineVersion.clear();
    const std::string file = PublishLayout("builtin", old);
    // Two names lead to the same bytes, so the different results below come from the name asked
    // for, not from the file. Remap names ignore case, which is why the third call meets an
    // existing entry.
    pm().SetPathRemap("Library/Olvex Default Resources", file);
    pm().SetPathRemap("plain name", file);
    pm().SetPathRemap("PLAIN NAME", "mem:/elsewhere"); // an existing entry is kept

    std::vector<int64_t> ids;
    pm().GetAllFileIDs("library/olvex default resources", ids);
    EXPECT_EQ(ids, (std::vector<int64_t>{1}));
    ids.clear();
    LogCapture log;
    pm().GetAllFileIDs("plain name", ids);
    EXPECT_TRUE(ids.empty());
    // The log names the file the remap led to, while the load error message names the path the
    // caller used.
    EXPECT_NE(log.All().find("Invalid serialized file version. File: \"mem:/builtin\""), std::string::npos);
    EXPECT_EQ(pm().GetLoadErrorMessage("plain name"), "Unknown error occurred while loading 'plain name'.");

    // Removing the remap sends the path to the file systems, where it does not exist.
    pm().SetPathRemap("Plain Name", "");
    pm().SetPathRemap("plain name 2", file);
    // Setting a remap does not open the file behind it.
    EXPECT_FALSE(pm().IsStreamLoaded("plain name 2"));
}

TEST_F(PersistentManagerTest, ExternalStreamsLoadOnceAndUnloadByName)
{
    const std::string file = PublishLayout("bundle-file", LayoutOf({{4, kClassID_GameObject}}));
    LogCapture log;
    // A failed load leaves the name free, so the same name can be loaded from a real file right
    // after. It also logs nothing, as the empty log check below confirms.
    EXPECT_FALSE(pm().LoadExternalStream("CAB-1/level", "mem:/absent", kSerializedFileOption));
    EXPECT_FALSE(pm().IsStreamLoaded("CAB-1/level"));
    ASSERT_TRUE(pm().LoadExternalStream("CAB-1/level", file, kSerializedFileOption));
    EXPECT_TRUE(pm().IsStreamLoaded("cab-1/LEVEL"));
    EXPECT_TRUE(pm().IsExternalStream("CAB-1/level"));
    EXPECT_FALSE(pm().IsExternalStream("cab-1/level")) << "names of outside streams match byte for byte";
    EXPECT_TRUE(log.All().empty());

    // The refused second load leaves the first stream in place, and its object 4 can still be
    // found afterwards.
    EXPECT_FALSE(pm().LoadExternalStream("CAB-1/level", file, kSerializedFileOption));
    EXPECT_NE(log.All().find("Tryng to load a stream which is already loaded."), std::string::npos);

    EXPECT_TRUE(pm().IsObjectAvailable(pm().GetInstanceIDFromPathAndFileID("CAB-1/level", 4)));
    pm().UnloadStream("CAB-1/level", true);
    EXPECT_FALSE(pm().IsStreamLoaded("CAB-1/level"));
    EXPECT_FALSE(pm().IsExternalStream("CAB-1/level"));
}

TEST_F(PersistentManagerTest, UnloadUnusedStreamsKeepsOutsideStreamsAndStreamsWithDestroyedObjects)
{
    const std::string plain = PublishLayout("plain", LayoutOf({{1, kClassID_GameObject}}));
    const std::string withDestroyed = PublishLayout("destroyed", LayoutOf({{1, kClassID_GameObject}}));
    const std::string outside = PublishLayout("outside", LayoutOf({{1, kClassID_GameObject}}));
    std::vector<int64_t> ids;
    pm().GetAllFileIDs(plain, ids);
    // The destroyed mark is kept with the open stream. Closing that stream would lose the mark and
    // the object would come back from the file, so the unload below has to spare it.
    pm().ForgetObject(pm().GetInstanceIDFromPathAndFileID(withDestroyed, 1), kForgetWithStreamEntry);
    pm().GetAllFileIDs(withDestroyed, ids);
    ASSERT_TRUE(pm().LoadExternalStream("bundle/outside", outside, kSerializedFileOption));

    LogCapture log;
    pm().UnloadUnusedStreams();
    // Three streams are open at this point and only "plain" may go, which gives 1 unloaded and 2
    // left. The comparison is exact, so any other log line fails it too.
    EXPECT_EQ(log.All(), "Unloading 1 Unused Serialized files (Serialized files now loaded: 2)\n");
    EXPECT_FALSE(pm().IsStreamLoaded(plain));
    EXPECT_TRUE(pm().IsStreamLoaded(withDestroyed));
    EXPECT_TRUE(pm().IsStreamLoaded("bundle/outside"));

    // The destroyed object stays unreadable, and a closed file opens again on demand.
    EXPECT_FALSE(pm().IsObjectAvailable(pm().GetInstanceIDFromPathAndFileID(withDestroyed, 1)));
    EXPECT_TRUE(pm().IsObjectAvailable(pm().GetInstanceIDFromPathAndFileID(plain, 1)));
}

TEST_F(PersistentManagerTest, LoadOrderPutsScriptsFirstThenFileIndexThenLocalID)
{
    // Registering the paths in a loop before anything else fixes their indices in the order file0
    // to file3. file0 and file2 are never published; they only take up an index.
    std::string paths[4];
    for (int i = 0; i < 4; ++i)
        pm().InsertPathName(paths[i] = "mem:/file" + std::to_string(i), true);
    PublishLayout("file1", LayoutOf({{8, kClassID_GameObject}, {2, kClassID_GameObject}}));
    PublishLayout("file3", LayoutOf({{1, kClassID_GameObject}, {6, kClassID_ScriptAsset}}));
    // Requested out of order on purpose: the ids come out as 2, 4, 6 and 8 in this sequence, so a
    // sort by instance id would give a different order from the one expected.
    const InstanceID file3Object = pm().GetInstanceIDFromPathAndFileID(paths[3], 1);
    const InstanceID file1Late = pm().GetInstanceIDFromPathAndFileID(paths[1], 8);
    const InstanceID script = pm().GetInstanceIDFromPathAndFileID(paths[3], 6);
    const InstanceID file1Early = pm().GetInstanceIDFromPathAndFileID(paths[1], 2);

    dynamic_array<InstanceID> ids(kMemTempAlloc);
    for (InstanceID id : {file3Object, file1Late, script, file1Early})
        ids.push_back(id);
    // The script wins although it sits in the last file. The rest follow by file index, then local
    // id: file1/2, file1/8, file3/1.
    SortInstanceIDsForLoading(ids, false);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()),
              (std::vector<InstanceID>{script, file1Early, file1Late, file3Object}));

    // With true, ids that are not scripts are removed from the list itself, not just moved back.
    SortInstanceIDsForLoading(ids, true);
    EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), (std::vector<InstanceID>{script}));
}

// Named bundles expand the ids of their assets through the assets' preload ranges, and those
// through the bundle's own dependencies; every id reached loads once, in load order.
TEST_F(PersistentManagerTest, LoadOrderExpandsIdsThroughNamedBundlesAndTheirDependencies)
{
    std::string paths[2];
    for (int i = 0; i < 2; ++i)
        pm().InsertPathName(paths[i] = "mem:/bundled" + std::to_string(i), true);
    PublishLayout("bundled0", LayoutOf({{1, kClassID_GameObject}, {2, kClassID_GameObject}, {3, kClassID_GameObject}}));
    PublishLayout("bundled1", LayoutOf({{1, kClassID_GameObject}, {2, kClassID_ScriptAsset}}));
    const InstanceID asset = pm().GetInstanceIDFromPathAndFileID(paths[0], 3);
    const InstanceID first = pm().GetInstanceIDFromPathAndFileID(paths[0], 1);
    const InstanceID shared = pm().GetInstanceIDFromPathAndFileID(paths[1], 1);
    const InstanceID script = pm().GetInstanceIDFromPathAndFileID(paths[1], 2);
    const InstanceID alone = pm().GetInstanceIDFromPathAndFileID(paths[0], 2);

    // "cards" holds the asset, whose range reads the first object and the shared one; "shared",
    // a dependency of "cards", gives the shared object's range: the script (and the shared object
    // again, which loads once).
    AssetBundleRecord cards;
    cards.path = "CAB-cards";
    cards.preloadTable = {first, shared, script};
    // The range 0, 2 covers the first two table entries, first and shared. The script is the third
    // entry and lies outside it, so it can only be reached through the dependency's own range.
    cards.container = {{"deck", asset, 0, 2}};
    cards.dependencies = {"shared"};
    AssetBundleRecord sharedBundle;
    sharedBundle.path = "CAB-shared";
    sharedBundle.preloadTable = {shared, script};
    sharedBundle.container = {{"felt", shared, 0, 2}};
    // The fixture does not reset the bundle manager, so both names are removed again at the end of
    // the test.
    GetAssetBundleManager().AddBundle("cards", &cards);
    GetAssetBundleManager().AddBundle("shared", &sharedBundle);

    struct Case
    {
        const char* what;
        std::vector<std::string> bundles;
        std::vector<InstanceID> in;
        bool scriptsOnly;
        std::vector<InstanceID> out;
    };
    // In the second case asset brings in first and shared, and shared brings in script. Sorted,
    // that is script, then bundled0 with local ids 1, 2 and 3 (first, alone, asset), then shared
    // from bundled1. The ids passed in stay in the result.
    const Case cases[] = {
        {"no bundle named", {}, {asset, alone}, false, {alone, asset}},
        {"through the bundle and its dependency", {"cards"}, {asset, alone}, false, {script, first, alone, asset, shared}},
        {"the dependency's range is the dependency's own", {"shared"}, {shared}, false, {script, shared}},
        {"scripts only", {"cards"}, {asset}, true, {script}},
        {"an unknown bundle expands nothing", {"missing"}, {asset}, false, {asset}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        for (InstanceID id : c.in)
            ids.push_back(id);
        SortInstanceIDsForLoading(c.bundles, c.scriptsOnly, ids);
        EXPECT_EQ(std::vector<InstanceID>(ids.begin(), ids.end()), c.out);
    }
    GetAssetBundleManager().RemoveBundle("cards");
    GetAssetBundleManager().RemoveBundle("shared");
}

TEST_F(PersistentManagerTest, MissingFileLoadFailsWithAMessage)
{
    LogCapture log;
    std::vector<int64_t> locals;
    std::vector<InstanceID> ids;
    LoadProgress progress;
    // The call answers true even though the file is missing, so the outcome has to be read from
    // the log and the empty id list.
    EXPECT_TRUE(pm().LoadFileCompletelyThreaded("mem:/level9", locals, ids, -1, 1, &progress));
    EXPECT_NE(log.All().find("Failed to load 'mem:/level9' because the file does not exist."), std::string::npos);
    EXPECT_TRUE(ids.empty());
    // The reason went to the log only; the load error message stays empty for a file that does not
    // exist.
    EXPECT_EQ(pm().GetLoadErrorMessage("mem:/level9"), "");
}

TEST(LoadProgressStep, AdvancesScaledAndStopsAtTheTotal)
{
    // Starts at a value no step produces, so the first check proves that the step wrote to it.
    std::atomic<float> output{-1.0f};
    LoadProgress progress;
    progress.output = &output;
    progress.Step();
    EXPECT_EQ(output, 1.0f) << "nothing to do counts as done";
    progress.total = 4.0f;
    progress.scale = 0.9f;
    // The step taken with a total of zero did not count, so this is step 1 of 4 and gives 0.9 * 1
    // / 4 = 0.225.
    progress.Step();
    EXPECT_FLOAT_EQ(output, 0.9f / 4.0f);
    // Seven counted steps against a total of 4: done stops at 4, and the output stops at the
    // scale, 0.9, not at 1.
    for (int i = 0; i < 6; ++i)
        progress.Step();
    EXPECT_EQ(progress.done, 4.0f);
    EXPECT_FLOAT_EQ(output, 0.9f);
}

TEST_F(PersistentManagerTest, TakingTheTableLockUnderTheLoadingLockIsReported)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "takes the two locks out of order on purpose, which the thread checker reports too";
#endif
    LogCapture log;
    // The permitted order is table lock first, then loading lock. The log must still be empty
    // after this half, so that the message found later can only come from the second half.
    pm().Lock();
    ASSERT_TRUE(pm().TryLockLoading());
    pm().GetHighestInstanceID(); // table lock again, already held: in order
    pm().UnlockLoading();
    pm().Unlock();
    EXPECT_TRUE(log.All().empty()) << log.All();

    ASSERT_TRUE(pm().TryLockLoading());
    // Only the loading lock is held now, so this call takes the table lock in the wrong order. No
    // second thread is needed: the order itself is reported, and the call still returns.
    pm().GetHighestInstanceID();
    pm().UnlockLoading();
    EXPECT_NE(log.All().find("The persistent manager's table lock was taken under its loading lock"),
              std::string::npos);
}
