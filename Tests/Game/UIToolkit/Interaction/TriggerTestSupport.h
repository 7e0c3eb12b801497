#pragma once
// A component that notes the UI messages its object receives, for the drag, relay and key tests:
// "<object> <message>(<argument>)", in order, in one list the test clears.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <string>
#include <vector>

namespace toolkit_test
{
class MessageProbe : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MessageProbe, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    void Note(const std::string& what) { Heard().push_back(U(get_gameObject()->get_name()) + " " + what); }
    static std::string Flag(bool b) { return b ? "(true)" : "(false)"; }
    void OnHover(bool b) { Note("OnHover" + Flag(b)); }
    void OnPress(bool b) { Note("OnPress" + Flag(b)); }
    void OnSelect(bool b) { Note("OnSelect" + Flag(b)); }
    void OnClick() { Note("OnClick"); }
    void OnDrag(OlvexEngine::Vector2 d) { Note("OnDrag(" + std::to_string(int(d.x)) + "," + std::to_string(int(d.y)) + ")"); }
    void OnDrop(rt::Ref<GameObject> g) { Note("OnDrop(" + U(g->get_name()) + ")"); }
    void OnScroll(float v) { Note("OnScroll(" + std::to_string(int(v)) + ")"); }
    void OnConfirm() { Note("OnConfirm"); }
    void Ping(rt::Ref<GameObject> from) { Note("Ping(" + U(from->get_name()) + ")"); }
    void Done() { Note("Done"); }
};
} // namespace toolkit_test
