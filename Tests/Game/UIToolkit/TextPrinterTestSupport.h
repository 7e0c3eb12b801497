#pragma once
// The text printer's tests: engine fonts through the managed Font API, with the printer's shared
// settings put back to their start values before every test. Two kinds of font:
// - a grid font: a static engine font whose glyph records the test writes (every printable ASCII
//   character 10 pixels wide, drawn from x 1 to 9 and 12 pixels down from the pen; the space 6
//   wide), so widths and positions are exact numbers;
// - installed fonts (DejaVu Sans, WenQuanYi Micro Hei) rasterised by the engine.
// Static fonts log that sizes are ignored; the fixture keeps those lines from the output.

#include "Game/UIToolkit/Core/UITextLayout.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace toolkit_test
{
using P = UITextLayout;
using FontRef = rt::Ref<OlvexEngine::Font>;

inline constexpr float kGridAdvance = 10.0f;
inline constexpr float kGridSpace = 6.0f;
inline constexpr float kGridLeft = 1.0f;
inline constexpr float kGridRight = 9.0f;
inline constexpr float kGridDepth = 12.0f;

// The fonts, made once per process and kept: engine objects every test may share.
FontRef GridFont();
FontRef DejaVuFont();
FontRef WenQuanYiFont();
// The engine's text classes and calls, ready for fonts to rasterise.
void PrepareTextEngine();
// The start values of every printer setting, as a label that set nothing would print with.
void ResetPrinterSettings();

class TextPrinterTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static void ResetSettings() { ResetPrinterSettings(); }
    static FontRef DejaVu() { return DejaVuFont(); }
    static FontRef WenQuanYi() { return WenQuanYiFont(); }
    // Selects the font and applies the settings.
    void Use(const FontRef& font);

    static rt::Ref<rt::String> T(const char16_t* text) { return rt::NewString(text); }
    static std::u16string Chars(const rt::Ref<rt::String>& text)
    {
        return text ? std::u16string(text->Chars(), size_t(text->Length())) : u"<null>";
    }

    std::unique_ptr<LogCapture> m_Log;
};
} // namespace toolkit_test
