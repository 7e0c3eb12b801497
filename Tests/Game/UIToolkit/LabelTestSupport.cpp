/*
 * Builds the label fixture on top of the sprite world, takes it down in reverse order, and applies
 * a LabelSetup to a label.
 */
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

// Leaves setup.parent unread: MakeLabelOf has already used it to place the object.
void LabelWorld::Configure(UILabel* label, const LabelSetup& setup)
{
    label->SetRawPivot(setup.pivot);
    label->SetAlignment(UILabel::Left);
    label->SetOverflowMethod(setup.overflow);
    label->SetWidth(setup.width);
    label->SetHeight(setup.height);
    label->SetFontSize(setup.fontSize);
    label->SetText(T(setup.text));
    // An unset font leaves the label's current font in place.
    if (setup.font)
        label->SetEngineFont(setup.font);
}

rt::Ref<UIFont> LabelWorld::DynamicFont(const FontRef& font)
{
    rt::Ref<UIFont> kit = AddScript<UIFont>(MakeObject("font"));
    kit->SetDynamicFont(font);
    return kit;
}
} // namespace toolkit_test
