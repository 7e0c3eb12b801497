/*
 * Carries the shell's events to the attached plug-in along two paths. Surface rebuilds and
 * resolved frames go through one global pointer, guarded by the delegate's answer mask. Life-cycle
 * notifications go through observers that the base MainDisplayInited registers and the destructor
 * removes. The array delegate sits on both paths and passes a call on to those members that answer
 * it.
 */
#include "Classes/Olvex/Display/RenderPluginDelegate.h"

#include "Classes/Olvex/System/CrashHandler.h"

namespace
{
RenderPluginDelegate* g_RenderDelegate = nullptr;
} // namespace

RenderPluginDelegate::~RenderPluginDelegate()
{
    // The registered callbacks capture this object's address, so they must be gone before it is.
    for (ObserverToken token : m_Observers)
        NotificationCenter::Default().RemoveObserver(token);
}

void RenderPluginDelegate::MainDisplayInited(OlvexDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    AppDelegateListener listener;
    // The mask is read once, here: a call not answered now gets an empty callback, and a later
    // change of Answers does not add it. The method pointer still dispatches virtually, so a
    // subclass's override runs.
    auto hook = [this](Call call, void (RenderPluginDelegate::*method)(const Notification&)) -> NotificationCenter::Callback {
        if (!AnswersCall(call))
            return nullptr;
        return [this, method](const Notification& n) { (this->*method)(n); };
    };
    listener.didFinishLaunching = hook(kDidFinishLaunching, &RenderPluginDelegate::DidFinishLaunching);
    listener.didBecomeActive = hook(kDidBecomeActive, &RenderPluginDelegate::DidBecomeActive);
    listener.willResignActive = hook(kWillResignActive, &RenderPluginDelegate::WillResignActive);
    listener.didEnterBackground = hook(kDidEnterBackground, &RenderPluginDelegate::DidEnterBackground);
    listener.willEnterForeground = hook(kWillEnterForeground, &RenderPluginDelegate::WillEnterForeground);
    listener.willTerminate = hook(kWillTerminate, &RenderPluginDelegate::WillTerminate);
    // Tokens are appended, so each further call would register another set of observers.
    for (ObserverToken token : ShellRegisterAppDelegateListener(listener))
        m_Observers.push_back(token);
}

unsigned RenderPluginArrayDelegate::Answers() const
{
    return kBeforeMainDisplaySurfaceRecreate | kAfterMainDisplaySurfaceRecreate | kFrameResolved | kDidBecomeActive |
           kWillResignActive | kDidEnterBackground | kWillEnterForeground | kWillTerminate;
}

template <class Send>
void RenderPluginArrayDelegate::ForEach(Call call, Send send)
{
    // The local reference keeps this list alive while members run; a list set meanwhile serves
    // from the next call on.
    const std::shared_ptr<Members> members = m_Members;
    // Call 0 stands for a required call and goes to every non-null member. It needs its own test,
    // since a mask ANDed with 0 is 0 and AnswersCall would refuse it.
    for (const std::shared_ptr<RenderPluginDelegate>& member : *members)
        if (member != nullptr && (call == 0 || member->AnswersCall(call)))
            send(*member);
}

void RenderPluginArrayDelegate::MainDisplayInited(OlvexDisplaySurfaceBase* surface)
{
    // The base call registers the array's own observers; without it no notification would reach
    // the forwarding methods below.
    RenderPluginDelegate::MainDisplayInited(surface);
    ForEach(Call(0), [surface](RenderPluginDelegate& d) { d.MainDisplayInited(surface); });
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // Members get the same pointer in list order, so a later one sees what an earlier one changed.
    ForEach(kBeforeMainDisplaySurfaceRecreate, [params](RenderPluginDelegate& d) { d.OnBeforeMainDisplaySurfaceRecreate(params); });
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    ForEach(kAfterMainDisplaySurfaceRecreate, [](RenderPluginDelegate& d) { d.OnAfterMainDisplaySurfaceRecreate(); });
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    ForEach(kFrameResolved, [](RenderPluginDelegate& d) { d.OnFrameResolved(); });
}

void RenderPluginArrayDelegate::DidBecomeActive(const Notification& n)
{
    ForEach(kDidBecomeActive, [&n](RenderPluginDelegate& d) { d.DidBecomeActive(n); });
}

void RenderPluginArrayDelegate::WillResignActive(const Notification& n)
{
    ForEach(kWillResignActive, [&n](RenderPluginDelegate& d) { d.WillResignActive(n); });
}

void RenderPluginArrayDelegate::DidEnterBackground(const Notification& n)
{
    ForEach(kDidEnterBackground, [&n](RenderPluginDelegate& d) { d.DidEnterBackground(n); });
}

void RenderPluginArrayDelegate::WillEnterForeground(const Notification& n)
{
    ForEach(kWillEnterForeground, [&n](RenderPluginDelegate& d) { d.WillEnterForeground(n); });
}

void RenderPluginArrayDelegate::WillTerminate(const Notification& n)
{
    ForEach(kWillTerminate, [&n](RenderPluginDelegate& d) { d.WillTerminate(n); });
}

// Only stores the pointer: MainDisplayInited is left to the caller, and the delegate must stay
// alive until it is replaced or detached.
void SetShellRenderDelegate(RenderPluginDelegate* delegate) { g_RenderDelegate = delegate; }
RenderPluginDelegate* ShellRenderDelegate() { return g_RenderDelegate; }

void ShellRenderDelegateBeforeSurfaceRecreate(RenderingSurfaceParams* params)
{
    if (g_RenderDelegate != nullptr && g_RenderDelegate->AnswersCall(RenderPluginDelegate::kBeforeMainDisplaySurfaceRecreate))
        g_RenderDelegate->OnBeforeMainDisplaySurfaceRecreate(params);
}

void ShellRenderDelegateAfterSurfaceRecreate()
{
    if (g_RenderDelegate != nullptr && g_RenderDelegate->AnswersCall(RenderPluginDelegate::kAfterMainDisplaySurfaceRecreate))
        g_RenderDelegate->OnAfterMainDisplaySurfaceRecreate();
}

void ShellRenderDelegateFrameResolved()
{
    // A delegate answering only kFrameResolved has mask 4: 4 & 4 lets this call through, while 4 &
    // 1 stops the one before a surface rebuild.
    if (g_RenderDelegate != nullptr && g_RenderDelegate->AnswersCall(RenderPluginDelegate::kFrameResolved))
        g_RenderDelegate->OnFrameResolved();
}
