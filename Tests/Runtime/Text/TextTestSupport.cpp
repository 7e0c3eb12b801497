/*
 * Starts the engine's object model once for the whole test process and gives a test its own
 * graphics device, capability values and frame number, undone when the scope ends. Fonts made
 * through the scope are remembered by instance ID with their texture and material, and the
 * destructor destroys them before it unhooks the device. The frame number is a file-level static
 * that the font code reads through a callback, so setting it takes effect without passing it to a
 * font. A second small scope restarts the font engine over other folders and restores the usual
 * ones.
 */
#include "Tests/Runtime/Text/TextTestSupport.h"

#include "Platform/CoreText/FontService.h"
#include "Platform/Ravlet/Collector.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Text/FontEngine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
bool s_Ready = false;
int s_Frame = 1;
int TestFrame() { return s_Frame; }

struct Environment : ::testing::Environment
{
    void SetUp() override { EnsureTextWorld(); }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new Environment);
} // namespace

void EnsureTextWorld()
{
    if (s_Ready)
        return;
    // The flag is raised before the work starts, so a later call returns at once and the start-up
    // steps run a single time.
    s_Ready = true;
    rt::StartRuntime();
    RunStartupHooks();
    PublishRenderingClasses();
    PublishTextClasses();
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
    CreateMessageRegistry();
    RunClassInitializeCallbacks();
    RunClassPostInitializeCallbacks();
    BuildMessageHandlerTable();
    SetFontFrameSourceForTests(&TestFrame);
}

void RegionRecordingDevice::UploadTexture2DRegion(TextureID id, const uint8_t* data, size_t size, int, int x, int y,
                                                  int width, int height, int format, int)
{
    calls.push_back("UploadTexture2DRegion");
    // The bytes are copied into the record, so a test can compare them after the caller has reused
    // or freed its buffer.
    regions.push_back(RecordedRegion{id, x, y, width, height, format, std::vector<uint8_t>(data, data + size)});
}

TextTestScope::TextTestScope(int maxTextureSize)
{
    ResetGraphicsCaps();
    GetGraphicsCaps().maxTextureSize = maxTextureSize;
    GetGraphicsCaps().gles.npotSupport = 2;
    SetCurrentGfxDevice(&device);
    s_Frame = 1;
}

TextTestScope::~TextTestScope()
{
    // Walked newest first: Track lists a font before its texture and material, so the material and
    // texture are destroyed before the font that points to them.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyObjectByInstanceID(*it);
    SetFontChangedCallback(nullptr);
    SetTextureRebuiltCallback(nullptr);
    // The device is a member of this scope, so the global pointer is cleared before the member
    // goes away.
    SetCurrentGfxDevice(nullptr);
    ResetGraphicsCaps();
}

// Records the texture and material the font holds at this moment. One assigned to the font later
// is not in the list unless Track is called again.
Font* TextTestScope::Track(Font* font)
{
    if (font == nullptr)
        return nullptr;
    m_Objects.push_back(font->GetInstanceID());
    if (Texture* texture = font->m_Texture)
        m_Objects.push_back(texture->GetInstanceID());
    if (Material* material = font->m_DefaultMaterial)
        m_Objects.push_back(material->GetInstanceID());
    return font;
}

Font* TextTestScope::DynamicFont(const std::vector<std::string>& names, int size)
{
    return Track(CreateDynamicFont(names, size));
}

Font* TextTestScope::StaticFont(float advance, float height, float lineSpacing)
{
    Font* font = Track(NewEngineObject<Font>(0, kMemFont));
    font->m_LineSpacing = lineSpacing;
    std::string characters = " -0123456789";
    for (char c = 'A'; c <= 'Z'; ++c)
        characters += c;
    for (char c = 'a'; c <= 'z'; ++c)
        characters += c;
    for (char c : characters)
    {
        CharacterInfo info;
        info.index = static_cast<uint8_t>(c);
        // The height goes in negated: advance 8 and height 10 give {0, 0, 8, -10}.
        info.vert = Rectf{0.0f, 0.0f, advance, -height};
        info.uv = Rectf{0.0f, 0.0f, 0.1f, 0.1f};
        info.width = advance;
        font->m_CharacterRects.push_back(info);
    }
    // The rects were pushed straight into the font, so its tables are rebuilt once, after the last
    // of the 64 characters.
    font->RebuildCharacterTables();
    return font;
}

void TextTestScope::SetFrame(int frame) { s_Frame = frame; }

std::vector<char> ReadFontFile(const std::string& path)
{
    // A file that cannot be opened gives an empty vector and no error, so callers have to check
    // the size.
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

namespace
{
void FreshFontTables(const std::vector<std::string>& folders)
{
    // The folders are set before the restart so that the engine comes up with the new list in
    // place.
    CoreText::SetFontFolders(folders);
    CleanupFontEngine();
    InitializeFontEngine();
}
} // namespace

FontTablesScope::FontTablesScope(const std::vector<std::string>& folders) { FreshFontTables(folders); }
FontTablesScope::~FontTablesScope() { FreshFontTables(kAllFolders); }
