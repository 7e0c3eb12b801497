/*
 * Gives the button its fixed look and turns a touch that ends on it into one call of its action.
 */
#include "Classes/Olvex/TitledButton.h"

TitledButton::TitledButton(Rect frame) : View(frame)
{
    SetBackgroundColor(ViewColor{0.25f, 0.25f, 0.28f, 1.0f});
    m_Title.color = ViewColor{1.0f, 1.0f, 1.0f, 1.0f};
    m_Title.alignment = TextAlignment::kCenter;
    m_Title.centeredVertically = true;
}

void TitledButton::TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    // Touch-up inside: the ending touch must still be over the button.
    for (Touch* touch : touches)
    {
        const Point at = touch->LocationInView(this);
        // The right and bottom edges are outside: at width 320, 319.5 hits and 320 misses.
        if (at.x >= 0 && at.y >= 0 && at.x < Frame().size.width && at.y < Frame().size.height)
        {
            if (m_Action)
                m_Action();
            return;
        }
    }
    View::TouchesEnded(touches, event);
}
