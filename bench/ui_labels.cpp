// The UI frame of many labels, headless: 100, 1,000 or 5,000 labels under one panel, every label
// given a new text each frame (6 to 8 characters, half Latin in DejaVu Sans and half Chinese in
// WenQuanYi Micro Hei, 24 px, from a fixed list picked with a seeded generator), then the panel
// pass lays them out, refills their glyph quads and the panel's draw calls. The Latin labels lie
// below the Chinese ones, so the panel batches one draw call per font whatever the count. The
// baseline is the text printer alone laying out and printing the same texts with the same
// settings. Reported: the ratio per frame (target 2 or less), per-frame CPU time counters (median
// and 99th percentile, milliseconds), glyph-cache misses per frame (new glyph records of the two
// fonts; 0 once warm) and the draw calls of the panel.

#include "bench/Ratios.h"
#include "bench/UiWorld.h"

#include "Game/UIToolkit/Widgets/UILabel.h"

#include <random>

namespace
{
constexpr int32_t kMaxLabels = 5000;
constexpr int32_t kTexts = 64;
constexpr int32_t kFontSize = 24;

const char16_t* const kLatin[] = {u"Banker", u"Ready!", u"Winner", u"Player7", u"Table12", u"Round 3", u"Bonus x2",
                                  u"Pass", u"Double", u"Lobby", u"Friends", u"Coins 99"};
const char16_t* const kChinese[] = {u"\u5F00\u59CB\u6E38\u620F\u5427\u5427", u"\u606D\u559C\u4F60\u8D62\u4E86\u5927\u5956",
                                    u"\u8BF7\u7A0D\u5019\u518D\u8BD5\u8BD5", u"\u73A9\u5BB6\u5DF2\u7ECF\u51C6\u5907\u597D",
                                    u"\u4ECA\u5929\u7B7E\u5230\u6709\u5956\u52B1", u"\u623F\u95F4\u5DF2\u6EE1\u8BF7\u6362",
                                    u"\u91D1\u5E01\u4E0D\u8DB3\u5145\u503C"};

using LabelArray = rt::Array<rt::Ref<UILabel>>;
using TextArray = rt::Array<rt::Ref<rt::String>>;

struct World
{
    // Registered static roots hold the managed arrays.
    LabelArray** labels = nullptr;
    TextArray** latin = nullptr;
    TextArray** chinese = nullptr;
    rt::Ref<OlvexEngine::Font>* fonts[2] = {};
    rt::Ref<UIPanel>* panel = nullptr;
    std::vector<int32_t> picks; // seeded text choices, one per label and frame step

    World()
    {
        bench::UiWorld::Get();
        static LabelArray* labelRoot = nullptr;
        static TextArray* latinRoot = nullptr;
        static TextArray* chineseRoot = nullptr;
        static rt::Ref<OlvexEngine::Font> fontRoots[2];
        static rt::Ref<UIPanel> panelRoot;
        rt::RegisterStaticRoot(&labelRoot, sizeof(labelRoot));
        rt::RegisterStaticRoot(&latinRoot, sizeof(latinRoot));
        rt::RegisterStaticRoot(&chineseRoot, sizeof(chineseRoot));
        rt::RegisterStaticRoot(&fontRoots, sizeof(fontRoots));
        rt::RegisterStaticRoot(&panelRoot, sizeof(panelRoot));
        fontRoots[0] = OlvexEngine::Font::CreateDynamicFontFromSystemFont(rt::NewStringUtf8("DejaVu Sans"), kFontSize);
        fontRoots[1] =
            OlvexEngine::Font::CreateDynamicFontFromSystemFont(rt::NewStringUtf8("WenQuanYi Micro Hei"), kFontSize);
        latinRoot = rt::NewArray<rt::Ref<rt::String>>(int32_t(std::size(kLatin)));
        for (int32_t i = 0; i < latinRoot->Length(); ++i)
            (*latinRoot)[i] = rt::NewString(kLatin[i]);
        chineseRoot = rt::NewArray<rt::Ref<rt::String>>(int32_t(std::size(kChinese)));
        for (int32_t i = 0; i < chineseRoot->Length(); ++i)
            (*chineseRoot)[i] = rt::NewString(kChinese[i]);
        labels = &labelRoot;
        latin = &latinRoot;
        chinese = &chineseRoot;
        fonts[0] = &fontRoots[0];
        fonts[1] = &fontRoots[1];
        panel = &panelRoot;

        std::mt19937 random(20261216);
        std::uniform_int_distribution<int32_t> pick(0, 1 << 20);
        picks.resize(kMaxLabels + kTexts);
        for (int32_t& p : picks)
            p = pick(random);
    }

    // A new panel with `count` labels under it (the previous panel and its labels switched off).
    void Populate(int32_t count)
    {
        *panel = bench::UiWorld::Get().NewPanelRoot("labels");
        *labels = rt::NewArray<rt::Ref<UILabel>>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8("label"));
            go->get_transform()->set_parent((*panel)->get_transform());
            go->get_transform()->set_localPosition(
                OlvexEngine::Vector3(float((i % 32) * 32 - 512), float((i / 32) % 24 * 32 - 384), 0.0f));
            rt::Ref<UILabel> label = go->AddComponent<UILabel>();
            label->SetWidth(200);
            label->SetHeight(40);
            label->SetFontSize(kFontSize);
            label->SetEngineFont(*fonts[i & 1]);
            label->SetDepth((i & 1) * kMaxLabels + i); // one run of each font: one draw call each
            label->SetText(rt::Ref<rt::String>(TextFor(i, 0)));
            label->Start();
            (**labels)[i] = label;
        }
    }

    // New glyph records of both fonts since the last call: the glyph-cache misses.
    int64_t GlyphMisses()
    {
        int64_t misses = 0;
        for (int f = 0; f < 2; ++f)
        {
            const ::Font* font = static_cast<const ::Font*>((*fonts[f])->GetCachedPtr());
            const size_t now = font->m_CharacterRects.size();
            misses += int64_t(now >= knownGlyphs[f] ? now - knownGlyphs[f] : now); // a rebuilt atlas starts over
            knownGlyphs[f] = now;
        }
        return misses;
    }

    rt::String* TextFor(int32_t label, int32_t frame) const
    {
        TextArray* list = (label & 1) == 0 ? *latin : *chinese;
        const int32_t p = picks[size_t((label + frame) % int32_t(picks.size()))];
        return (*list)[p % list->Length()].get();
    }

    size_t knownGlyphs[2] = {};
};

World& TheWorld()
{
    static World world;
    return world;
}

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void LabelFrame(benchmark::State& state)
{
    World& world = TheWorld();
    const int32_t count = int32_t(state.range(0));
    world.Populate(count);
    bench::UiWorld& ui = bench::UiWorld::Get();
    ui.NextFrame();
    UIPanel::UpdateAllPanels(); // the labels join the panel and the draw calls are made
    world.GlyphMisses(); // the glyphs of the start texts are not this run's frames
    LabelArray* labels = *world.labels;
    bench::FrameTimes times;
    int64_t misses = 0, lastMisses = 0;
    int32_t frame = 0;
    for (auto _ : state)
    {
        ui.NextFrame();
        times.Start();
        ++frame;
        for (int32_t i = 0; i < count; ++i)
            (*labels)[i]->SetText(rt::Ref<rt::String>(world.TextFor(i, frame)));
        UIPanel::UpdateAllPanels();
        times.Stop();
        lastMisses = world.GlyphMisses();
        misses += lastMisses;
    }
    times.Report(state);
    state.counters["glyph_misses"] = benchmark::Counter(double(misses), benchmark::Counter::kAvgIterations);
    state.counters["last_frame_misses"] = double(lastMisses);
    UIPanel* panel = world.panel->get();
    state.counters["draw_calls"] = double(panel->drawCallList->count);
    int32_t triangles = 0; // two per glyph drawn; a draw call over the vertex limit draws none
    for (int32_t i = 0; i < panel->drawCallList->count; ++i)
        triangles += (*panel->drawCallList->buffer)[i]->GetTriangleCount();
    state.counters["triangles"] = double(triangles);
}

void PrinterFrame(benchmark::State& state)
{
    using P = UITextLayout;
    World& world = TheWorld();
    const int32_t count = int32_t(state.range(0));
    static rt::Ref<UITextLayout::VertexList> verts;
    static rt::Ref<UITextLayout::TexCoordList> uvs;
    static rt::Ref<UITextLayout::ColorList> cols;
    static bool rooted = (rt::RegisterStaticRoot(&verts, sizeof(verts)), rt::RegisterStaticRoot(&uvs, sizeof(uvs)),
                          rt::RegisterStaticRoot(&cols, sizeof(cols)), true);
    (void)rooted;
    verts = UITextLayout::VertexList::Make();
    uvs = UITextLayout::TexCoordList::Make();
    cols = UITextLayout::ColorList::Make();
    bench::FrameTimes times;
    int32_t frame = 0;
    rt::Ref<rt::String> wrapped;
    for (auto _ : state)
    {
        times.Start();
        ++frame;
        for (int32_t i = 0; i < count; ++i)
        {
            P::engineFont = *world.fonts[i & 1];
            P::fontSize = kFontSize;
            P::boxWidth = 200;
            P::boxHeight = 40;
            P::wrapWidth = 200;
            P::wrapHeight = 40;
            P::parseMarkup = true;
            P::alignment = P::AlignCenter;
            P::ApplySettings(true);
            P::BreakLines(world.TextFor(i, frame), wrapped, true);
            benchmark::DoNotOptimize(P::MeasureText(wrapped.get()));
            verts->Clear();
            uvs->Clear();
            cols->Clear();
            P::BuildTextMesh(wrapped.get(), verts.get(), uvs.get(), cols.get());
        }
        P::engineFont = nullptr;
        times.Stop();
    }
    times.Report(state);
}
} // namespace

BENCHMARK(Empty)->Unit(benchmark::kMillisecond); // the same unit as the frames, for the ratios
BENCHMARK(LabelFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(PrinterFrame)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "label frame / printer alone",
                                {{"100 labels", "LabelFrame/100", "PrinterFrame/100"},
                                 {"1,000 labels", "LabelFrame/1000", "PrinterFrame/1000"},
                                 {"5,000 labels", "LabelFrame/5000", "PrinterFrame/5000"}});
}
