/*
 * Tests the lifetime and callbacks of AsyncOperation, then how AssetBundleManager turns a scene
 * name into a path. The operation tests use a subclass that counts its destructor runs, and
 * callbacks that count their calls in a log passed as the user pointer. The bundle tests register
 * records under a name and look up both bundles and scenes, including after a removal. The last
 * test sorts archive entries into serialized files and others by their extension.
 */
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include "Runtime/Persistence/AsyncOperation.h"

#include <gtest/gtest.h>

namespace
{
class CountedOperation : public AsyncOperation
{
public:
    explicit CountedOperation(int* deletions) : m_Deletions(deletions) {}
    ~CountedOperation() override { ++*m_Deletions; }
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.0f; }

private:
    // Lives outside the operation so that it can still be read after the last Release has deleted
    // it; it must outlive the operation.
    int* m_Deletions;
};

struct CallbackLog
{
    int completions = 0;
    int cleanups = 0;
    Object* completedWith = nullptr;
};

void Complete(Object* object, void* user)
{
    CallbackLog* log = static_cast<CallbackLog*>(user);
    ++log->completions;
    log->completedWith = object;
}

void Cleanup(void* user)
{
    ++static_cast<CallbackLog*>(user)->cleanups;
}

// The caller owns the object and has to destroy it exactly once.
Object* NewRuntimeObject()
{
    return Object::AssignNewInstanceID(ProduceObject<EditorExtension>(kMemBaseObject, kCreateObjectDefault));
}
} // namespace

TEST(AsyncOperation, LastReleaseDeletesTheOperation)
{
    int deletions = 0;
    // A new operation already holds one reference, so the creator's own Release is the one that
    // deletes it. It must not be touched after that, which is why only the counter is checked at
    // the end.
    CountedOperation* op = new CountedOperation(&deletions);
    EXPECT_EQ(op->GetReferenceCount(), 1);
    op->Retain();
    op->Release(); // 2 -> 1
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(op->GetReferenceCount(), 1);
    op->Release(); // 1 -> 0
    EXPECT_EQ(deletions, 1);
}

TEST(AsyncOperation, CompletionAndCancellationRunAtMostOnce)
{
    struct Case
    {
        const char* name;
        bool destroyObjectFirst;
        bool cancel;
        int completions;
        int cleanups;
    };
    const Case cases[] = {
        {"completion with its object, then the cleanup", false, false, 1, 1},
        {"a destroyed object leaves only the cleanup", true, false, 0, 1},
        {"a cancel runs the cleanup and disarms the completion", false, true, 0, 1},
    };
    for (const Case& c : cases)
    {
        int deletions = 0;
        // On the stack, so it must not be released here: dropping the last reference would delete
        // it.
        CountedOperation op(&deletions);
        Object* object = NewRuntimeObject();
        CallbackLog log;
        op.SetCompletion(&Complete, object, &log, &Cleanup);
        if (c.destroyObjectFirst)
            DestroyObjectNow(object);
        if (c.cancel)
            op.CancelCompletion();
        // Whatever happens first uses up the callbacks, and the remaining calls must do nothing.
        // In the first case the first InvokeCompletion gives 1 completion and 1 cleanup, and the
        // three calls after it add none. In the cancel case the cleanup has already run before
        // this loop.
        for (int call = 0; call < 2; ++call)
        {
            op.InvokeCompletion();
            op.CancelCompletion();
        }
        EXPECT_EQ(log.completions, c.completions) << c.name;
        EXPECT_EQ(log.cleanups, c.cleanups) << c.name;
        if (c.completions != 0)
            EXPECT_EQ(log.completedWith, object) << c.name;
        // The other case has already destroyed its object above; a second destroy would use a
        // dangling pointer.
        if (!c.destroyObjectFirst)
            DestroyObjectNow(object);
    }
}

TEST(AssetBundleScenePaths, ArchivePrefixByBundlePathForm)
{
    struct Case
    {
        const char* bundlePath;
        const char* scene;
        const char* expected;
    };
    // A bundle path starting with one of the three prefixes names the archive, without its
    // extension: "BuildPlayer-Menu.sharedAssets" gives "archive:/BuildPlayer-Menu/". The file
    // inside is "BuildPlayer-" plus the scene name.
    const Case cases[] = {
        {"CAB-0123", "Menu", "archive:/CAB-0123/BuildPlayer-Menu"},
        {"CustomAssetBundle-77", "Table", "archive:/CustomAssetBundle-77/BuildPlayer-Table"},
        {"BuildPlayer-Menu.sharedAssets", "Menu", "archive:/BuildPlayer-Menu/BuildPlayer-Menu"},
        // The prefixes are case-sensitive: no archive, only the scene's own file name.
        {"cab-0123", "Menu", "BuildPlayer-Menu"},
        {"level3", "Lobby", "BuildPlayer-Lobby"},
    };
    for (const Case& c : cases)
    {
        // The manager is given a pointer to this record, so the record is declared first and
        // outlives it.
        AssetBundleRecord bundle{c.bundlePath, {c.scene}};
        AssetBundleManager manager;
        manager.AddBundle("bundle", &bundle);
        EXPECT_EQ(manager.GetScenePath(c.scene), c.expected) << c.bundlePath;
        EXPECT_EQ(manager.GetScenePath("Elsewhere"), "") << c.bundlePath;
    }
}

TEST(AssetBundleScenePaths, BundlesAreFoundByExactNameAndForgottenOnRemoval)
{
    AssetBundleRecord menu{"CAB-1", {"Menu"}};
    AssetBundleRecord table{"CAB-2", {"Table", "Lobby"}};
    AssetBundleRecord cards{"CAB-3", {}};
    AssetBundleManager manager;
    // Added out of alphabetical order, so the lookups below cannot depend on the order of
    // insertion.
    manager.AddBundle("table", &table);
    manager.AddBundle("menu", &menu);
    manager.AddBundle("cards", &cards);

    for (const char* name : {"cards", "menu", "table"})
    {
        const AssetBundleManager::Entry* entry = manager.FindBundle(name);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_STREQ(entry->name.c_str(), name);
    }
    // A shorter prefix, a different case and a longer name each miss; "Menu" is also a scene name,
    // which FindBundle does not match.
    EXPECT_EQ(manager.FindBundle("men"), nullptr);
    EXPECT_EQ(manager.FindBundle("Menu"), nullptr);
    EXPECT_EQ(manager.FindBundle("tables"), nullptr);
    EXPECT_EQ(manager.GetScenePath("Lobby"), "archive:/CAB-2/BuildPlayer-Lobby");

    // Removing a bundle takes both of its scenes out of the lookup and leaves the other two
    // bundles in place.
    manager.RemoveBundle("table");
    EXPECT_EQ(manager.FindBundle("table"), nullptr);
    EXPECT_EQ(manager.GetScenePath("Lobby"), "");
    EXPECT_EQ(manager.GetScenePath("Menu"), "archive:/CAB-1/BuildPlayer-Menu");
    EXPECT_EQ(manager.BundleCount(), 2u);
}

TEST(AssetBundleScenePaths, SerializedFileEntriesByExtension)
{
    struct Case
    {
        const char* entry;
        bool serialized;
    };
    // A name without an extension counts as serialized, as do .assets and .sharedAssets. Only the
    // last path component matters: the dot in "dir.v2/CAB-9" belongs to the directory, so the
    // entry has no extension.
    const Case cases[] = {
        {"CAB-0123", true},          {"a.assets", true},        {"b.sharedAssets", true},
        {"CAB-0123.resS", false},    {"dir.v2/CAB-9", true},    {"x.resource", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSerializedFileEntry(c.entry), c.serialized) << c.entry;
}
