#include "Tests/Game/UIToolkit/Interaction/TriggerTestSupport.h"

#include "Platform/Ravlet/Register.h"

OLX_REGISTER_NAMED(toolkit_test::MessageProbe, "MessageProbe", "Tests", "Assembly - Game.dll")
{
    c.method("OnHover", &toolkit_test::MessageProbe::OnHover);
    c.method("OnPress", &toolkit_test::MessageProbe::OnPress);
    c.method("OnSelect", &toolkit_test::MessageProbe::OnSelect);
    c.method("OnClick", &toolkit_test::MessageProbe::OnClick);
    c.method("OnDrag", &toolkit_test::MessageProbe::OnDrag);
    c.method("OnDrop", &toolkit_test::MessageProbe::OnDrop);
    c.method("OnScroll", &toolkit_test::MessageProbe::OnScroll);
    c.method("OnConfirm", &toolkit_test::MessageProbe::OnConfirm);
    c.method("Ping", &toolkit_test::MessageProbe::Ping);
    c.method("Done", &toolkit_test::MessageProbe::Done);
}
