#pragma once
// The text tests' world: the object model started once with the rendering and text classes (the
// Font class's set-up creates the FreeType library), a recording device that keeps every region
// upload, a frame clock the test sets, and fonts destroyed when the test ends.

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Text/Font.h"
#include "Tests/Runtime/Device/RecordingGfxDevice.h"

#include <string>
#include <vector>

void EnsureTextWorld();

// The screen the GUI element tests lay out on.
class Screen1024x768 : public ScreenManager
{
public:
    int Width() const override { return 1024; }
    int Height() const override { return 768; }
};

struct RecordedRegion
{
    TextureID id;
    int x, y, width, height, format;
    std::vector<uint8_t> bytes;
};

class RegionRecordingDevice : public RecordingGfxDevice
{
public:
    void UploadTexture2DRegion(TextureID id, const uint8_t* data, size_t size, int mip, int x, int y, int width,
                               int height, int format, int colorSpace) override;
    std::vector<RecordedRegion> regions;
};

// One test's device, capabilities, frame clock and fonts.
class TextTestScope
{
public:
    explicit TextTestScope(int maxTextureSize = 4096);
    ~TextTestScope();
    // A dynamic font over the installed families, destroyed with the scope.
    Font* DynamicFont(const std::vector<std::string>& names, int size);
    // A static font whose glyphs 'A'-'Z', 'a'-'z', '0'-'9' and space are all `advance` wide and
    // `height` tall (and the hyphen); line spacing lineSpacing; destroyed with the scope.
    Font* StaticFont(float advance, float height, float lineSpacing);
    Font* Track(Font* font);
    void SetFrame(int frame);

    RegionRecordingDevice device;

private:
    std::vector<InstanceID> m_Objects;
};

// The bytes of an installed font file.
std::vector<char> ReadFontFile(const std::string& path);
inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kDejaVuSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// The font engine started again over the given font folders (empty OS font map, nothing
// scanned), and over all installed fonts when the scope ends. No font may hold faces meanwhile.
inline const std::vector<std::string> kAllFolders = {"/usr/share/fonts"};
struct FontTablesScope
{
    explicit FontTablesScope(const std::vector<std::string>& folders);
    ~FontTablesScope();
};
