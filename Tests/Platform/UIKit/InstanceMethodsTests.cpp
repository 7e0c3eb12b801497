#include "Platform/UIKit/InstanceMethods.h"
#include "Platform/UIKit/View.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A controller class that answers only the older rotate methods, and one that answers the size
// transition itself, both recording what a turn called.
ControllerClass& OlderTurnClass()
{
    static ControllerClass record("OlderTurnController", &ViewControllerClass());
    return record;
}
ControllerClass& SizeTurnClass()
{
    static ControllerClass record("SizeTurnController", &ViewControllerClass());
    return record;
}
struct TurnRecorder : ViewController
{
    explicit TurnRecorder(ControllerClass& record) : m_Record(record) {}
    ControllerClass& Class() const override { return m_Record; }
    ControllerClass& m_Record;
    std::string heard;
};
TurnRecorder& Recorder(ViewController& self) { return static_cast<TurnRecorder&>(self); }
void RecordWillRotate(ViewController& self, const InstanceMethodArguments& a)
{
    Recorder(self).heard += "will-rotate:" + std::to_string(a.orientation) + " ";
}
void RecordDidRotate(ViewController& self, const InstanceMethodArguments& a)
{
    Recorder(self).heard += "did-rotate:" + std::to_string(a.orientation) + " ";
}
void RecordSizeTransition(ViewController& self, const InstanceMethodArguments& a)
{
    Recorder(self).heard += "transition:" + std::to_string(static_cast<int>(a.size.width)) + " ";
    a.coordinator->AnimateAlongside([&self] { Recorder(self).heard += "alongside "; },
                                    [&self] { Recorder(self).heard += "completed "; });
}
} // namespace

// A turn sends the size transition to the controller, turns the views and then finishes the
// coordinator; a class answering only the older rotate methods hears the turn through the base
// class's transition (will-rotate to the new orientation before, did-rotate from the old one after).
TEST(InstanceMethods, AnInterfaceTurnCallsWhatTheControllersClassAnswers)
{
    OlderTurnClass().AddMethod(kWillRotateSelector, &RecordWillRotate, "v@:qd");
    OlderTurnClass().AddMethod(kDidRotateSelector, &RecordDidRotate, "v@:q");
    SizeTurnClass().AddMethod(kWillTransitionToSizeSelector, &RecordSizeTransition, "v@:{CGSize=dd}@");
    struct Case
    {
        ControllerClass* record;
        std::string heard;
    };
    const Case cases[] = {
        {&OlderTurnClass(), "will-rotate:3 views did-rotate:1 "},
        {&SizeTurnClass(), "transition:568 views alongside completed "},
        {&ViewControllerClass(), "views "},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.record->Name());
        TurnRecorder controller(*c.record);
        SendInterfaceTurn(controller, AffineTransform{0, 1, -1, 0, 0, 0}, 1, 3, Size{568, 320},
                          [&] { controller.heard += "views "; });
        EXPECT_EQ(controller.heard, c.heard);
    }
}

// A class answers its own methods before its superclass's; adding over its own is refused and
// replacing keeps the encoding.
TEST(InstanceMethods, AClassAnswersItsOwnMethodBeforeItsSuperclasss)
{
    ControllerClass middle("Middle", &ViewControllerClass());
    ControllerClass leaf("Leaf", &middle);
    EXPECT_EQ(leaf.FindInstanceMethod(kDidRotateSelector), ViewControllerClass().OwnInstanceMethod(kDidRotateSelector));
    EXPECT_EQ(leaf.FindInstanceMethod("noSuchMethod"), nullptr);
    ASSERT_TRUE(middle.AddMethod(kDidRotateSelector, &RecordDidRotate, "v@:q"));
    EXPECT_EQ(leaf.FindInstanceMethod(kDidRotateSelector)->implementation, &RecordDidRotate);
    EXPECT_FALSE(middle.AddMethod(kDidRotateSelector, &RecordWillRotate, "other"));
    EXPECT_FALSE(leaf.ReplaceMethod(kDidRotateSelector, &RecordWillRotate)) << "the leaf defines none itself";
    ASSERT_TRUE(middle.ReplaceMethod(kDidRotateSelector, &RecordWillRotate));
    EXPECT_EQ(middle.OwnInstanceMethod(kDidRotateSelector)->implementation, &RecordWillRotate);
    EXPECT_EQ(middle.OwnInstanceMethod(kDidRotateSelector)->typeEncoding, "v@:q");
}
