#pragma once
// A component that notes the UI messages its object receives, for the drag, relay and key tests:
// "<object> <message>(<argument>)", in order, in one list the test clears; and the interface
// sounds the sound triggers and popup lists play.
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <algorithm>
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

// The interface sounds in the test's ears: the kit's sound state reset (volume 1, no listener or
// clip remembered), a listener on `ears`, every play recorded. Returns a new clip, whose instance
// id joins `made` for the fixture to destroy.
rt::Ref<OlvexEngine::AudioClip> PrepareInterfaceSounds(const GO& ears, std::vector<InstanceID>& made);

// Plays heard during `step`; the same clip is otherwise held back for a tenth of a second.
template <class F>
int PlaysOf(F step)
{
    UITools::lastClip = nullptr;
    SoundCalls().clear();
    step();
    return int(std::count_if(SoundCalls().begin(), SoundCalls().end(),
                             [](const std::string& call) { return call.rfind("play", 0) == 0; }));
}
} // namespace toolkit_test
