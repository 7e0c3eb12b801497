#include "Tests/Game/UIToolkit/LabelTestSupport.h"

namespace toolkit_test
{
void LabelWorld::SetUp()
{
    SpriteWorld::SetUp();
    PrepareTextEngine();
    m_Log = std::make_unique<LogCapture>();
    ResetPrinterSettings();
}

void LabelWorld::TearDown()
{
    ResetPrinterSettings();
    m_Log.reset();
    SpriteWorld::TearDown();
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
