#pragma once
// Labels on engine game objects with fonts that really print: the sprite world (test clock,
// preferences, textures, materials, atlases, colour space) plus the engine's text classes; the printer's settings start clean in every test.
// Static fonts log that sizes are ignored; the fixture keeps those lines from the output.
#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Tests/Game/UIToolkit/TextPrinterTestSupport.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include <memory>

namespace toolkit_test
{
struct LabelSetup
{
    FontRef font;
    const char16_t* text = u"";
    int32_t width = 100;
    int32_t height = 100;
    int32_t fontSize = 16;
    int32_t pivot = UIWidgetBase::TopLeft;
    int32_t overflow = UILabel::ShrinkContent;
    GO parent;
};

class LabelWorld : public SpriteWorld
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A started, left-aligned label with the given settings, laid out.
    rt::Ref<UILabel> MakeLabel(const LabelSetup& setup) { return MakeLabelOf<UILabel>(setup); }
    template <class L>
    rt::Ref<L> MakeLabelOf(const LabelSetup& setup)
    {
        rt::Ref<L> label = AddScript<L>(setup.parent ? MakeChild("label", setup.parent) : MakeObject("label"));
        Frame(); // starts it
        Configure(label.get(), setup);
        return label;
    }
    void Configure(UILabel* label, const LabelSetup& setup);
    // A dynamic kit font over the engine font.
    rt::Ref<UIFont> DynamicFont(const FontRef& font);
    static rt::Ref<rt::String> T(const char16_t* text) { return rt::NewString(text); }

    std::unique_ptr<LogCapture> m_Log;
};

// The three lists a widget fills, made empty.
inline bool Same(OlvexEngine::Color32 a, OlvexEngine::Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

struct Buffers
{
    rt::Ref<FastList<OlvexEngine::Vector3>> verts = FastList<OlvexEngine::Vector3>::Make();
    rt::Ref<FastList<OlvexEngine::Vector2>> uvs = FastList<OlvexEngine::Vector2>::Make();
    rt::Ref<FastList<OlvexEngine::Color32>> cols = FastList<OlvexEngine::Color32>::Make();

    void Fill(UILabel* label) { label->FillGeometry(verts.get(), uvs.get(), cols.get()); }
    int32_t Count() const { return verts->Count(); }
};
} // namespace toolkit_test
