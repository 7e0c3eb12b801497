#include "Tests/Game/UIToolkit/LabelTestSupport.h"

namespace toolkit_test
{
namespace
{
int32_t ActiveColorSpace()
{
    return LabelWorld::s_ColorSpace;
}
} // namespace

void LabelWorld::SetUp()
{
    ToolkitWorld::SetUp();
    PrepareTextEngine();
    s_ColorSpace = 0;
    RegisterNative("OlvexEngine.QualitySettings::get_activeColorSpace", &ActiveColorSpace);
    m_Log = std::make_unique<LogCapture>();
    ResetPrinterSettings();
}

void LabelWorld::TearDown()
{
    ResetPrinterSettings();
    m_Log.reset();
    ToolkitWorld::TearDown();
}

void LabelWorld::Configure(UILabel* label, const LabelSpec& spec)
{
    label->SetRawPivot(spec.pivot);
    label->SetAlignment(UILabel::Left);
    label->SetOverflowMethod(spec.overflow);
    label->SetWidth(spec.width);
    label->SetHeight(spec.height);
    label->SetFontSize(spec.fontSize);
    label->SetText(T(spec.text));
    if (spec.font)
        label->SetEngineFont(spec.font);
}

rt::Ref<UIFont> LabelWorld::DynamicFont(const FontRef& font)
{
    rt::Ref<UIFont> kit = AddScript<UIFont>(MakeObject("font"));
    kit->SetDynamicFont(font);
    return kit;
}
} // namespace toolkit_test
