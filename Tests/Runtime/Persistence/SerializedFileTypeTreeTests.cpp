/*
 * Checks files that carry type trees: that the trees come back unchanged, that they let a file
 * from another engine version open, and that old files get their script references from object
 * data. Two helpers work as a pair, one building the tree of a behaviour and the other the bytes
 * that fit it, so a change to the fields of one needs the same change in the other. Versions from
 * 11 on store the script list, older ones make the reader find it through the tree, and both ways
 * must end in the same result.
 */
#include "Tests/Runtime/Persistence/SerializedFileTestSupport.h"
#include "Tests/Services/LogCapture.h"

namespace
{
// A behaviour's stored layout: an int, a byte that aligns, then the script reference.
void BuildBehaviourTree(TypeTree& tree, int32_t firstFieldSize)
{
    tree.Reset();
    tree.SetTypeName(tree.Root(), "ScriptBehaviour");
    tree.SetName(tree.Root(), "Base");
    // The root has no fixed size of its own, which -1 expresses. Passing -1 as firstFieldSize does
    // the same to the first field and leaves the position of m_Script unknown.
    tree.Node(0).m_ByteSize = -1;
    const struct
    {
        const char* type;
        const char* name;
        int32_t size;
        uint32_t meta;
    } fields[] = {{"int", "m_Enabled", firstFieldSize, 0}, {"UInt8", "m_Flag", 1, kAlignBytesFlag},
                  {"PPtr<ScriptAsset>", "m_Script", 8, 0}, {"float", "m_After", 4, 0}};
    // Children are added in the order of the data, so the root is node 0 and m_Script is node 3,
    // which a later check relies on.
    for (const auto& field : fields)
    {
        TypeTreeIterator node = tree.AddChildNode(tree.Root());
        tree.SetTypeName(node, field.type);
        tree.SetName(node, field.name);
        tree.Node(node.Index()).m_ByteSize = field.size;
        tree.Node(node.Index()).m_MetaFlag = field.meta;
    }
}

// Behaviour bytes: int, byte, 3 pad, file id, path id, float; in the file's byte order.
std::vector<uint8_t> BehaviourData(bool big, int32_t fileID, int32_t pathID)
{
    // The result is 20 bytes long: the int at 0, the byte at 4 with its padding up to 8, the file
    // id at 8, the path id at 12 and the float at 16.
    std::vector<uint8_t> bytes;
    const auto put = [&](uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(big ? value >> (24 - 8 * i) : value >> (8 * i)));
    };
    put(1);
    bytes.insert(bytes.end(), {1, 0, 0, 0});
    put(uint32_t(fileID));
    put(uint32_t(pathID));
    put(0);
    return bytes;
}
} // namespace

class TypeTreeFile : public SerializedFileTest, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(TypeTreeFile, StoredTreesOpenWhateverTheEngineVersionAndOldFilesFindTheirScripts)
{
    const uint32_t version = GetParam();
    TypeTree tree;
    BuildBehaviourTree(tree, 4);
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        SerializedFileLayout layout;
        layout.version = version;
        layout.bigEndian = big;
        layout.engineVersion = "9.9.9"; // another engine: trees make the file readable anyway
        layout.typeTrees = true;
        WrittenType type;
        type.classID = 114;
        // The type refers to the tree by pointer, so the tree must live until the file has been
        // written.
        type.tree = &tree;
        layout.types = {type};
        // Objects 3 and 6 name the same script, so three objects must give two script types. The
        // path id -2 is stored in 32 bits and has to keep its sign when it is widened.
        layout.objects = {MakeObject(3, 114, BehaviourData(big, 0, 77)), MakeObject(4, 114, BehaviourData(big, 1, -2)),
                          MakeObject(6, 114, BehaviourData(big, 0, 77))};
        if (version >= 11)
        {
            // The list and indices written here are what the reader must work out by itself for
            // older versions, so the checks below need no distinction by version.
            layout.scriptTypes = {{0, 77}, {1, -2}};
            layout.objects[0].scriptTypeIndex = 0;
            layout.objects[1].scriptTypeIndex = 1;
            layout.objects[2].scriptTypeIndex = 0;
            // File index 1 in the second reference means this external.
            layout.externals.resize(1);
            layout.externals[0].path = "other";
        }
        else
        {
            layout.externals.resize(version >= 5 ? 1 : 0);
            if (!layout.externals.empty())
                layout.externals[0].path = "other";
        }
        std::string error;
        const std::vector<uint8_t> bytes = WriteSerializedFile(layout, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        LogCapture log;
        ASSERT_EQ(0, Open(bytes)) << log.All();
        EXPECT_TRUE(file->HasTypeTrees());
        ASSERT_EQ(1u, file->Types().count(114));
        const TypeTree* stored = file->Types().at(114).typeTree.get();
        ASSERT_NE(nullptr, stored);
        // The tree is compared as a whole, and one name is then looked up through its string
        // offset to show that the loaded strings can be reached as well.
        EXPECT_EQ(tree.NodeCount(), stored->NodeCount());
        EXPECT_TRUE(CompareTypeTrees(tree.Root(), stored->Root()));
        EXPECT_STREQ("m_Script", stored->GetString(stored->Node(3).m_NameStrOffset));

        // Old files list no script types: they are read out of each behaviour, once each.
        ASSERT_EQ(2u, file->ScriptTypes().size());
        EXPECT_EQ(0, file->ScriptTypes()[0].localFileIndex);
        EXPECT_EQ(77, file->ScriptTypes()[0].pathID);
        EXPECT_EQ(1, file->ScriptTypes()[1].localFileIndex);
        EXPECT_EQ(-2, file->ScriptTypes()[1].pathID);
        // Indices follow the first appearance of a script: object 3 creates entry 0, object 4
        // creates entry 1, and object 6 reuses entry 0.
        EXPECT_EQ(0, file->Find(3)->scriptTypeIndex);
        EXPECT_EQ(1, file->Find(4)->scriptTypeIndex);
        EXPECT_EQ(0, file->Find(6)->scriptTypeIndex);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, TypeTreeFile, ::testing::Values(5u, 8u, 10u, 11u, 14u, 15u));

// The reader finds m_Script by adding up the sizes of the fields before it, which works only if
// all of them are fixed.
TEST_F(SerializedFileTest, ScriptExtractionNeedsFixedSizesBeforeTheScriptField)
{
    TypeTree variable;
    BuildBehaviourTree(variable, -1);
    TypeTree fixed;
    BuildBehaviourTree(fixed, 4);
    struct Case
    {
        const char* name;
        const TypeTree* tree;
        std::vector<uint8_t> data;
        bool opens;
    };
    // The reference lies at bytes 8 to 15, so an object needs at least 16 bytes; the last case has
    // 10 and ends inside the file id.
    const Case cases[] = {
        {"fixed sizes", &fixed, BehaviourData(false, 0, 5), true},
        {"variable size before m_Script", &variable, BehaviourData(false, 0, 5), false},
        {"object too short for the reference", &fixed, {1, 0, 0, 0, 1, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileLayout layout;
        // Version 10 stores no script list, which forces the extraction.
        layout.version = 10;
        layout.typeTrees = true;
        WrittenType type;
        type.classID = 114;
        type.tree = c.tree;
        layout.types = {type};
        layout.objects = {MakeObject(1, 114, c.data)};
        LogCapture log;
        EXPECT_EQ(c.opens ? 0 : -1, Open(WriteSerializedFile(layout)));
        // The message must appear exactly when opening fails, so a refusal for another reason does
        // not pass.
        EXPECT_EQ(!c.opens, log.All().find("Script extraction failure") != std::string::npos) << log.All();
    }
}

// A node may have 5000 children and no more, so the test uses the last accepted count and the
// first refused one. The layout has no objects, which leaves the tree as the only possible cause
// of a refusal.
TEST_F(SerializedFileTest, RecursiveTreeChildLimit)
{
    for (int children : {5000, 5001})
    {
        SCOPED_TRACE(children);
        TypeTree tree;
        tree.SetTypeName(tree.Root(), "Wide");
        tree.SetName(tree.Root(), "Base");
        for (int i = 0; i < children; ++i)
        {
            TypeTreeIterator node = tree.AddChildNode(tree.Root());
            tree.SetTypeName(node, "int");
            tree.SetName(node, "m");
            tree.Node(node.Index()).m_ByteSize = 4;
        }
        SerializedFileLayout layout;
        layout.version = 8; // the recursive stored form
        layout.typeTrees = true;
        WrittenType type;
        type.classID = 1;
        type.tree = &tree;
        layout.types = {type};
        LogCapture log;
        const int result = Open(WriteSerializedFile(layout));
        if (children <= 5000)
            EXPECT_EQ(0, result) << log.All();
        else
        {
            EXPECT_EQ(-1, result);
            EXPECT_NE(std::string::npos, log.All().find("Fatal error while reading file. Header is invalid!"));
        }
    }
}
