// The UI frame of many labels, headless: every label gets a new text each frame (6 to 8
// characters, half Latin in DejaVu Sans and half Chinese in WenQuanYi Micro Hei, 24 px, from a
// fixed list picked with a seeded generator), is laid out and refills its glyph quads, as a panel's
// rebuild asks it to. The baseline is the text printer alone laying out and printing the same texts
// with the same settings. Reported: the ratio per frame (target 2 or less), and per-frame CPU time
// counters (median and 99th percentile, milliseconds) for 100, 1,000 and 5,000 labels.
// Not measured here: the panel's draw-call refill and glyph-cache misses per frame.

#include "bench/Ratios.h"
#include <benchmark/benchmark.h>

#include "Game/UIToolkit/UILabel.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/EngineApiClasses.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/EngineObjectCalls.h"
#include "Runtime/EngineAPI/EngineObjects.h"
#include "Runtime/Rendering/CameraInternalCalls.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternalCalls.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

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
    std::vector<int32_t> picks; // seeded text choices, one per label and frame step

    World()
    {
        StartScriptingWithoutPlayer([] {
            PublishRenderingClasses();
            PublishTextClasses();
        });
        RegisterObjectInternalCalls();
        RegisterTransformInternalCalls();
        RegisterApplicationInternalCalls();
        RegisterMathInternalCalls();
        RegisterTextInternalCalls();
        RegisterCameraInternalCalls(); // the colour space
        GetGraphicsCaps().maxTextureSize = 4096;
        InstallScriptingManager({"OlvexEngine.dll", "Assembly - Game.dll"});

        static LabelArray* labelRoot = nullptr;
        static TextArray* latinRoot = nullptr;
        static TextArray* chineseRoot = nullptr;
        static rt::Ref<OlvexEngine::Font> fontRoots[2];
        rt::RegisterStaticRoot(&labelRoot, sizeof(labelRoot));
        rt::RegisterStaticRoot(&latinRoot, sizeof(latinRoot));
        rt::RegisterStaticRoot(&chineseRoot, sizeof(chineseRoot));
        rt::RegisterStaticRoot(&fontRoots, sizeof(fontRoots));
        fontRoots[0] = OlvexEngine::Font::CreateDynamicFontFromSystemFont(rt::NewStringUtf8("DejaVu Sans"), kFontSize);
        fontRoots[1] =
            OlvexEngine::Font::CreateDynamicFontFromSystemFont(rt::NewStringUtf8("WenQuanYi Micro Hei"), kFontSize);
        latinRoot = rt::NewArray<rt::Ref<rt::String>>(int32_t(std::size(kLatin)));
        for (int32_t i = 0; i < latinRoot->Length(); ++i)
            (*latinRoot)[i] = rt::NewString(kLatin[i]);
        chineseRoot = rt::NewArray<rt::Ref<rt::String>>(int32_t(std::size(kChinese)));
        for (int32_t i = 0; i < chineseRoot->Length(); ++i)
            (*chineseRoot)[i] = rt::NewString(kChinese[i]);

        labelRoot = rt::NewArray<rt::Ref<UILabel>>(kMaxLabels);
        for (int32_t i = 0; i < kMaxLabels; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(rt::NewStringUtf8("label"));
            rt::Ref<UILabel> label = go->AddComponent<UILabel>();
            label->Start();
            label->SetWidth(200);
            label->SetHeight(40);
            label->SetFontSize(kFontSize);
            label->SetEngineFont(fontRoots[i & 1]);
            (*labelRoot)[i] = label;
        }
        labels = &labelRoot;
        latin = &latinRoot;
        chinese = &chineseRoot;
        fonts[0] = &fontRoots[0];
        fonts[1] = &fontRoots[1];

        std::mt19937 random(20261216);
        std::uniform_int_distribution<int32_t> pick(0, 1 << 20);
        picks.resize(kMaxLabels + kTexts);
        for (int32_t& p : picks)
            p = pick(random);
    }

    rt::String* TextFor(int32_t label, int32_t frame) const
    {
        TextArray* list = (label & 1) == 0 ? *latin : *chinese;
        const int32_t p = picks[size_t((label + frame) % int32_t(picks.size()))];
        return (*list)[p % list->Length()].get();
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

// Per-frame times of the last run, reported as median and 99th percentile.
void ReportFrames(benchmark::State& state, std::vector<double>& ms)
{
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
}

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void LabelFrame(benchmark::State& state)
{
    World& world = TheWorld();
    LabelArray* labels = *world.labels;
    const int32_t count = int32_t(state.range(0));
    std::vector<double> ms;
    int32_t frame = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        ++frame;
        for (int32_t i = 0; i < count; ++i)
        {
            UILabel* label = (*labels)[i].get();
            label->SetText(rt::Ref<rt::String>(world.TextFor(i, frame)));
            label->geometry->Clear();
            label->FillGeometry(label->geometry->vertices.get(), label->geometry->uvs.get(),
                                label->geometry->colors.get());
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ReportFrames(state, ms);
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
    std::vector<double> ms;
    int32_t frame = 0;
    rt::Ref<rt::String> wrapped;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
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
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    ReportFrames(state, ms);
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
