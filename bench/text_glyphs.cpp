// Glyphs of a dynamic font at 24 px (WenQuanYi Micro Hei) on the OpenGL ES device on Mesa:
// (a) cold: 3,000 distinct glyphs (GB2312 hanzi decoded from code page 936 with iconv, plus ASCII)
//     rasterised and packed into the atlas, against FT_Load_Glyph + FT_Render_Glyph of the same
//     glyphs and face; the ratio is printed (both less the empty loop).
// (b) warm: 100,000 seeded mixed strings laid out wrapped at 200 px with every glyph cached;
//     glyphs per second is the items-per-second counter.

#include "Platform/CoreText/FontService.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Services/Utility/StartupShutdown.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontEngine.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "bench/Ratios.h"

#include <iconv.h>

#include <random>
#include <string>
#include <vector>

namespace
{
// Times glyph rasterising and text layout over one shared Setup, which brings up the engine and
// device, gathers the glyph list, opens the font both as an engine Font and as a bare FreeType
// face, and generates the strings. The Font's atlas is state that two runs share: ColdGlyphs
// empties it before each pass and WarmLayout fills it before its loop, so neither depends on which
// ran first. FreeTypeRender goes through the face alone.
constexpr int kSize = 24;
constexpr int kStrings = 100000;

// The first `count` GB2312 level-1 hanzi (rows 0xB0-0xD7), decoded from code page 936.
std::vector<uint16_t> Hanzi(int count)
{
    std::vector<uint16_t> out;
    // UTF-16LE names the byte order, so iconv writes no byte order mark and the low byte comes
    // first.
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    // Both loops test the size, so the walk stops at exactly count. 40 rows of 94 columns offer at
    // most 3,760 codes; the 2,906 that Setup asks for end in row 0xCE.
    for (int row = 0xB0; row <= 0xD7 && static_cast<int>(out.size()) < count; ++row)
        for (int column = 0xA1; column <= 0xFE && static_cast<int>(out.size()) < count; ++column)
        {
            char in[2] = {static_cast<char>(row), static_cast<char>(column)};
            char unit[4] = {};
            char* inPtr = in;
            char* outPtr = unit;
            size_t inLeft = 2, outLeft = 4;
            // A code that iconv cannot convert is skipped. outLeft falling from 4 to 2 means
            // exactly one 16-bit unit came out: B0 A1 gives the bytes 4A 55, joined as 0x554A.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == 2)
                out.push_back(static_cast<uint16_t>(static_cast<uint8_t>(unit[0]) | (static_cast<uint8_t>(unit[1]) << 8)));
        }
    iconv_close(cd);
    return out;
}

struct Setup
{
    Setup()
    {
        RunStartupHooks();
        PublishRenderingClasses();
        PublishTextClasses();
        RegisterEngineClassCallbacks();
        BuildClassDerivationTable();
        CreateMessageRegistry();
        RunClassInitializeCallbacks();
        RunClassPostInitializeCallbacks();
        BuildMessageHandlerTable();
        SetShellRenderingApiQuery([] { return 3; });
        RegisterGlesDeviceFactory();
        InitializeGfxDevice();
        GetGraphicsCaps().maxTextureSize = 4096;

        // 33 to 126 is 94 printable characters, which leaves 2,906 hanzi for a list of 3,000.
        // Space is left out and mixed into the strings below.
        for (uint16_t c = 33; c < 127; ++c)
            glyphs.push_back(c);
        const std::vector<uint16_t> hanzi = Hanzi(3000 - static_cast<int>(glyphs.size()));
        glyphs.insert(glyphs.end(), hanzi.begin(), hanzi.end());
        font = CreateDynamicFont({"WenQuanYi Micro Hei"}, kSize);

        const CoreText::OSFontDescription d = CoreText::FindOSFont("WenQuanYi Micro Hei", false, false);
        FT_New_Face(GetFreeTypeLibrary(), d.filePath.c_str(), 0, &face);
        // FreeType takes the size in 1/64 point, and at 72 dpi a point is a pixel: 24 * 64 = 1536
        // gives 24 px. Width 0 means the same as the height.
        FT_Set_Char_Size(face, 0, kSize * 64, 72, 72);

        // The fixed seed repeats the same strings on each run with the same standard library.
        // Lengths are 8 to 40 inclusive, and about one character in six is a space.
        std::mt19937 random(20261216);
        std::uniform_int_distribution<int> pick(0, static_cast<int>(glyphs.size()) - 1), length(8, 40), space(0, 5);
        for (int i = 0; i < kStrings; ++i)
        {
            std::vector<uint16_t> text;
            for (int n = length(random); n > 0; --n)
                text.push_back(space(random) == 0 ? uint16_t(' ') : glyphs[pick(random)]);
            glyphCount += text.size();
            strings.push_back(std::move(text));
        }
    }

    std::vector<uint16_t> glyphs;
    Font* font = nullptr;
    FT_Face face = nullptr;
    std::vector<std::vector<uint16_t>> strings;
    size_t glyphCount = 0;
};

// Built on the first call. The benchmarks call it ahead of their timed loops, so construction is
// not measured.
Setup& Shared()
{
    static Setup s_Setup;
    return s_Setup;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.font);
}

void ColdGlyphs(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Emptied off the clock, so each pass has to rasterise and pack the whole list again.
        s.font->ResetAtlas();
        state.ResumeTiming();
        s.font->PrepareCharactersForText(s.glyphs.data(), static_cast<int>(s.glyphs.size()), 0, 0, 0, {});
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.glyphs.size()));
}

void FreeTypeRender(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
    {
        // The same timer pause as the atlas run, so its cost is in both.
        state.PauseTiming();
        state.ResumeTiming();
        for (uint16_t c : s.glyphs)
        {
            // Each load reuses the face's glyph slot, so a bitmap lasts only until the next glyph
            // is loaded; nothing is packed here.
            FT_Load_Glyph(s.face, FT_Get_Char_Index(s.face, c), FT_LOAD_NO_HINTING);
            FT_Render_Glyph(s.face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(s.face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.glyphs.size()));
}

void WarmLayout(benchmark::State& state)
{
    Setup& s = Shared();
    s.font->PrepareCharactersForText(s.glyphs.data(), static_cast<int>(s.glyphs.size()), 0, 0, 0, {});
    std::vector<UIVertex> vertices;
    TextMeshSettings settings;
    settings.widthLimit = 200.0f;
    settings.pixelCorrect = true;
    for (auto _ : state)
        for (const std::vector<uint16_t>& text : s.strings)
        {
            // Four vertices per character and four spare: 40 characters need 164. The vector keeps
            // its capacity between strings, so it stops allocating once the longest has been
            // through.
            vertices.resize(4 * text.size() + 4);
            TextMeshGenerator generator(text.data(), static_cast<int>(text.size()), *s.font, settings, vertices);
            generator.Setup();
            benchmark::DoNotOptimize(generator.Generate());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.glyphCount));
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(ColdGlyphs)->Unit(benchmark::kMillisecond);
BENCHMARK(FreeTypeRender)->Unit(benchmark::kMillisecond);
BENCHMARK(WarmLayout)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / baseline",
                                {{"3,000 cold glyphs at 24 px: atlas request / FT_Load_Glyph + FT_Render_Glyph",
                                  "ColdGlyphs", "FreeTypeRender"}});
}
