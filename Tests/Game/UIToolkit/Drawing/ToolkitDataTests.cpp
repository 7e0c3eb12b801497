// The game's atlases and toolkit fonts as the data writer program writes them, read back from
// the data folder through the persistent manager, as the client reads them.
#include "Game/UIToolkit/UIAssetNames.h"
#include "Game/UIToolkit/UIFont.h"
#include "Game/UIToolkit/UISpriteAtlas.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Services/Files/AsyncReadManager.h"
#include "Runtime/Text/Font.h"
#include "Tests/Game/UIToolkit/Drawing/DrawingTestSupport.h"
#include "Runtime/Rendering/UIShaderNames.h"
#include "Tools/DataWriter/ToolkitAssets.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace toolkit_test
{
namespace
{
namespace N = UIAssetNames;
namespace fs = std::filesystem;

// Font assets are read too: the text classes must be known before the programme's engine starts.
const bool s_TextPublished = (PublishTextClasses(), true);

fs::path DataFolderPath()
{
    return fs::temp_directory_path() / ("olvex-toolkit-data-" + std::to_string(getpid()));
}

// Removes the folder when the programme ends.
struct DataFolderCleanup : ::testing::Environment
{
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(DataFolderPath(), ignored);
    }
};
::testing::Environment* const s_Cleanup = ::testing::AddGlobalTestEnvironment(new DataFolderCleanup);

// Written once for the programme: the writer draws three atlas sheets and embeds two font files.
const std::string& DataFolder()
{
    static const std::string folder = [] {
        const fs::path dir = DataFolderPath();
        fs::create_directories(dir);
        const std::string log = (dir / "writer.log").string();
        const std::string command = std::string("'") + OLVEX_DATAWRITER_PROGRAM + "' '" + dir.string() +
                                    "' mainData fonts.assets >'" + log + "' 2>&1";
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

std::string NativeName(const OlvexEngine::Object* wrapper)
{
    Object* native = FindLoadedObject(wrapper->GetInstanceID());
    return native != nullptr ? native->GetObjectName() : "<not loaded>";
}

class ToolkitData : public DrawingWorld
{
protected:
    void SetUp() override
    {
        DrawingWorld::SetUp();
        CreateAsyncReadManager();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        for (InstanceID id : m_Loaded)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectNow(object);
        DestroyPersistentManager();
        DrawingWorld::TearDown();
    }

    // The script objects of a data file by object name, loaded with everything they refer to.
    std::map<std::string, ScriptBehaviour*> LoadScriptObjects(const std::string& fileName)
    {
        const std::string path = DataFolder() + "/" + fileName;
        std::vector<int64_t> ids;
        std::vector<int> classes;
        GetPersistentManager().GetAllFileIDsAndClassIDs(path, ids, classes);
        std::map<std::string, ScriptBehaviour*> found;
        for (size_t i = 0; i < ids.size(); ++i)
        {
            const InstanceID id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, ids[i]);
            m_Loaded.push_back(id);
            // Scripts come before their behaviours in the file and are read first, as a load of
            // the whole file awakens them.
            if (classes[i] == kClassID_ScriptAsset)
                EXPECT_NE(static_cast<Object*>(PPtr<Object>(id)), nullptr) << ids[i];
            if (classes[i] != kClassID_ScriptBehaviour)
                continue;
            auto* behaviour = static_cast<ScriptBehaviour*>(static_cast<Object*>(PPtr<Object>(id)));
            if (behaviour != nullptr)
                found[behaviour->GetObjectName()] = behaviour;
        }
        return found;
    }

    static UISpriteAtlas* AtlasOf(ScriptBehaviour* behaviour)
    {
        return behaviour != nullptr ? rt::As<UISpriteAtlas>(behaviour->Instance()) : nullptr;
    }

    std::vector<InstanceID> m_Loaded;
};

TEST(ToolkitSpritePacking, SpritesFitTheSmallestSheetOrAreRefused)
{
    struct Case
    {
        const char* name;
        std::vector<ToolkitSpriteDrawing> sprites;
        bool fits;
        int32_t sheet;
    };
    const Case cases[] = {
        {"one small sprite", {{"a", 10, 10, 0}}, true, 64},
        // 60 + 2 gaps fits 64 exactly; a second one moves to a shelf below.
        {"exact width", {{"a", 60, 30, 0}, {"b", 60, 28, 0}}, true, 64},
        {"one pixel over", {{"a", 61, 10, 0}}, true, 128},
        {"wider than any sheet", {{"a", 4093, 10, 0}}, false, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<PackedSprite> places;
        int32_t sheet = 0;
        EXPECT_EQ(PackToolkitSprites(c.sprites, 2, &places, &sheet), c.fits) << c.name;
        if (!c.fits)
            continue;
        EXPECT_EQ(sheet, c.sheet) << c.name;
        for (size_t i = 0; i < c.sprites.size(); ++i)
        {
            EXPECT_GE(places[i].x, 2) << c.name;
            EXPECT_LE(places[i].x + c.sprites[i].width + 2, sheet) << c.name;
            EXPECT_LE(places[i].y + c.sprites[i].height + 2, sheet) << c.name;
        }
    }
}

TEST_F(ToolkitData, EveryAtlasReadsBackWithItsSpritesByNameInsideItsSheet)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("mainData");
    for (const char* atlasName : {N::kCardAtlasStyle0, N::kCardAtlasStyle1, N::kCommonAtlas})
    {
        SCOPED_TRACE(atlasName);
        UISpriteAtlas* atlas = AtlasOf(objects[atlasName]);
        ASSERT_NE(atlas, nullptr);
        rt::Ref<OlvexEngine::Texture> texture = atlas->GetTexture();
        ASSERT_TRUE(texture);
        const int32_t width = texture->get_width(), height = texture->get_height();
        const std::vector<ToolkitSpriteDrawing> drawn = ToolkitAtlasSprites(atlasName);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(atlas->GetSpriteList()->get_Count(), int32_t(drawn.size()));
        std::vector<UISpriteInfo*> seen;
        for (const ToolkitSpriteDrawing& sprite : drawn)
        {
            rt::Ref<UISpriteInfo> info = atlas->GetSprite(S(sprite.name.c_str()));
            ASSERT_TRUE(info) << sprite.name;
            EXPECT_EQ(U(info->name), sprite.name);
            EXPECT_EQ(info->width, sprite.width) << sprite.name;
            EXPECT_EQ(info->height, sprite.height) << sprite.name;
            EXPECT_EQ(info->borderLeft, sprite.border) << sprite.name;
            EXPECT_EQ(info->borderTop, sprite.border) << sprite.name;
            EXPECT_TRUE(info->x >= 0 && info->y >= 0 && info->x + info->width <= width &&
                        info->y + info->height <= height)
                << sprite.name;
            for (UISpriteInfo* other : seen)
                EXPECT_TRUE(info->x + info->width <= other->x || other->x + other->width <= info->x ||
                            info->y + info->height <= other->y || other->y + other->height <= info->y)
                    << sprite.name << " overlaps " << U(other->name);
            seen.push_back(info.get());
        }
        EXPECT_FALSE(atlas->GetSprite(S("no such sprite")));
    }
}

TEST_F(ToolkitData, CardAtlasesHoldTheSameNamesAndTheGameCountsOfCards)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("mainData");
    UISpriteAtlas* style0 = AtlasOf(objects[N::kCardAtlasStyle0]);
    UISpriteAtlas* style1 = AtlasOf(objects[N::kCardAtlasStyle1]);
    ASSERT_NE(style0, nullptr);
    ASSERT_NE(style1, nullptr);
    EXPECT_NE(style0->GetTexture().get(), style1->GetTexture().get());
    struct Case
    {
        const char* prefix;
        int32_t count;
    };
    for (const Case& c : {Case{N::kCardPrefix, N::kPlainCardCount}, Case{N::kFlaggedCardPrefix, N::kFlaggedCardCount}})
    {
        for (int32_t i = 0; i <= c.count; ++i)
        {
            const std::string name = c.prefix + std::to_string(i);
            const bool exists = i < c.count;
            rt::Ref<UISpriteInfo> a = style0->GetSprite(S(name.c_str()));
            rt::Ref<UISpriteInfo> b = style1->GetSprite(S(name.c_str()));
            EXPECT_EQ(bool(a), exists) << name;
            EXPECT_EQ(bool(b), exists) << name;
        }
    }
    for (int32_t kind : N::kActionKinds)
        EXPECT_TRUE(AtlasOf(objects[N::kCommonAtlas])->GetSprite(S((N::kActionPrefix + std::to_string(kind)).c_str())))
            << kind;
}

TEST_F(ToolkitData, AtlasesDrawWithTheToolkitsDefaultShader)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("mainData");
    UISpriteAtlas* atlas = AtlasOf(objects[N::kCommonAtlas]);
    ASSERT_NE(atlas, nullptr);
    rt::Ref<OlvexEngine::Material> material = atlas->GetSpriteMaterial();
    ASSERT_TRUE(material);
    ASSERT_TRUE(material->get_shader());
    EXPECT_EQ(NativeName(material->get_shader().get()), kUIDefaultShaderName);
    EXPECT_EQ(material->get_mainTexture().get(), atlas->GetTexture().get());
}

TEST_F(ToolkitData, ToolkitFontsReadBackOverTheirDynamicFonts)
{
    std::map<std::string, ScriptBehaviour*> objects = LoadScriptObjects("fonts.assets");
    struct Case
    {
        const char* toolkitName;
        const char* engineFont;
    };
    for (const Case& c : {Case{N::kLatinFont, "DejaVu Sans"}, Case{N::kChineseFont, "WenQuanYi Micro Hei"}})
    {
        SCOPED_TRACE(c.toolkitName);
        ScriptBehaviour* behaviour = objects[c.toolkitName];
        ASSERT_NE(behaviour, nullptr);
        auto* font = rt::As<UIFont>(behaviour->Instance());
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->IsDynamic());
        EXPECT_EQ(font->GetDefaultSize(), N::kDynamicFontSize);
        ASSERT_TRUE(font->GetDynamicFont());
        EXPECT_EQ(NativeName(font->GetDynamicFont().get()), c.engineFont);
    }
}
} // namespace
} // namespace toolkit_test
