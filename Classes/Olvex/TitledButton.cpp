#include "Classes/Olvex/TitledButton.h"

void TitledButton::TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    // Touch-up inside: the ending touch must still be over the button.
    for (Touch* touch : touches)
    {
        const Point at = touch->LocationInView(this);
        if (at.x >= 0 && at.y >= 0 && at.x < Frame().size.width && at.y < Frame().size.height)
        {
            if (m_Action)
                m_Action();
            return;
        }
    }
    View::TouchesEnded(touches, event);
}
