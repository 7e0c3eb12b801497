#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

namespace toolkit_test
{
namespace
{
// Font objects and their atlas textures must be known before the test programme's engine starts.
const bool s_TextPublished = (PublishRenderingClasses(), PublishTextClasses(), true);

FontRef s_Grid;
FontRef s_DejaVu;
FontRef s_WenQuanYi;

FontRef MakeGridFont()
{
    FontRef font = rt::New<OlvexEngine::Font>(rt::NewStringUtf8("Grid"));
    constexpr int32_t kFirst = ' ';
    constexpr int32_t kLast = '~';
    rt::Ref<rt::Array<OlvexEngine::CharacterInfo>> records = rt::NewArray<OlvexEngine::CharacterInfo>(kLast - kFirst + 1);
    for (int32_t code = kFirst; code <= kLast; ++code)
    {
        OlvexEngine::CharacterInfo& info = (*records)[code - kFirst];
        info.index = code;
        info.width = code == ' ' ? kGridSpace : kGridAdvance;
        info.vert = OlvexEngine::Rect(kGridLeft, 0.0f, kGridRight - kGridLeft, -kGridDepth);
        // Each glyph its own cell of a 128-wide strip, so texture coordinates tell glyphs apart.
        info.uv = OlvexEngine::Rect(float(code) / 128.0f, 0.25f, 1.0f / 128.0f, 0.5f);
    }
    font->set_characterInfo(records);
    return font;
}
} // namespace

void PrepareTextEngine()
{
    RegisterTextInternalCalls();
    // The printer stamps its glyph cache with the frame count.
    RegisterApplicationInternalCalls();
    GetGraphicsCaps().maxTextureSize = 4096;
}

void TextPrinterTest::SetUp()
{
    EnsureScriptingEngine();
    PrepareTextEngine();
    m_Log = std::make_unique<LogCapture>();
    ResetSettings();
}

void TextPrinterTest::TearDown()
{
    ResetSettings();
    m_Log.reset();
}

void ResetPrinterSettings()
{
    P::bitmapFont = nullptr;
    P::engineFont = nullptr;
    P::fontSize = 16;
    P::fontScale = 1.0f;
    P::pixelScale = 1.0f;
    P::fontStyle = 0;
    P::alignment = P::AlignLeft;
    P::tint = OlvexEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    P::boxWidth = 1000000;
    P::boxHeight = 1000000;
    P::wrapWidth = 1000000;
    P::wrapHeight = 1000000;
    P::lineLimit = 0;
    P::useGradient = false;
    P::gradientBottomColor = OlvexEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    P::gradientTopColor = OlvexEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    P::parseMarkup = false;
    P::charSpacing = 0.0f;
    P::lineSpacing = 0.0f;
    P::premultiplyAlpha = false;
    P::symbolMode = 0;
    P::ApplySettings();
}

FontRef GridFont()
{
    if (!s_Grid)
        s_Grid = MakeGridFont();
    return s_Grid;
}

FontRef DejaVuFont()
{
    if (!s_DejaVu)
        s_DejaVu = OlvexEngine::Font::CreateDynamicFontFromSystemFont(rt::NewStringUtf8("DejaVu Sans"), 16);
    return s_DejaVu;
}

FontRef WenQuanYiFont()
{
    if (!s_WenQuanYi)
        s_WenQuanYi = OlvexEngine::Font::CreateDynamicFontFromSystemFont(rt::NewStringUtf8("WenQuanYi Micro Hei"), 16);
    return s_WenQuanYi;
}

void TextPrinterTest::Use(const FontRef& font)
{
    P::engineFont = font;
    P::ApplySettings();
}
} // namespace toolkit_test
