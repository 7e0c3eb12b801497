#pragma once
// Render-plugin delegates: a native plug-in attaches to the shell (OlvexAppController's
// ShouldAttachRenderDelegate hook, then SetShellRenderDelegate) to learn the main display's surface,
// change the parameters of its rebuilds, hear when a frame is resolved and follow the application's
// life cycle. RenderPluginArrayDelegate fans every call out to its members, so that several plug-ins
// can be attached at once.
//
// A delegate answers the optional calls it names in Answers; the shell sends only those. The base
// MainDisplayInited keeps the surface and observes the life-cycle notifications the delegate
// answers, so an array member that keeps it hears each notification twice (directly and through
// the array). The array answers every call but didFinishLaunching and neither hears nor forwards it.
// With no delegate attached the shell's calls do nothing.
// Threads: main thread; OnFrameResolved on the thread that runs the graphics device.

#include "Classes/Olvex/GlesHelper/DisplaySurface.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <memory>
#include <vector>

class RenderPluginDelegate
{
public:
    enum Call : unsigned
    {
        kBeforeMainDisplaySurfaceRecreate = 1u << 0,
        kAfterMainDisplaySurfaceRecreate = 1u << 1,
        kFrameResolved = 1u << 2,
        kDidFinishLaunching = 1u << 3,
        kDidBecomeActive = 1u << 4,
        kWillResignActive = 1u << 5,
        kDidEnterBackground = 1u << 6,
        kWillEnterForeground = 1u << 7,
        kWillTerminate = 1u << 8,
    };

    virtual ~RenderPluginDelegate();
    // The optional calls this delegate answers (a mask of Call).
    virtual unsigned Answers() const { return 0; }
    bool AnswersCall(Call call) const { return (Answers() & call) != 0; }

    // Required: once, when the graphics device is up, right after the delegate is attached.
    virtual void MainDisplayInited(OlvexDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}
    virtual void DidFinishLaunching(const Notification&) {}
    virtual void DidBecomeActive(const Notification&) {}
    virtual void WillResignActive(const Notification&) {}
    virtual void DidEnterBackground(const Notification&) {}
    virtual void WillEnterForeground(const Notification&) {}
    virtual void WillTerminate(const Notification&) {}

    OlvexDisplaySurfaceBase* MainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    OlvexDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
    std::vector<ObserverToken> m_Observers;
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    using Members = std::vector<std::shared_ptr<RenderPluginDelegate>>;
    const Members& DelegateArray() const { return *m_Members; }
    void SetDelegateArray(Members members) { m_Members = std::make_shared<Members>(std::move(members)); }

    unsigned Answers() const override;
    void MainDisplayInited(OlvexDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const Notification& n) override;
    void WillResignActive(const Notification& n) override;
    void DidEnterBackground(const Notification& n) override;
    void WillEnterForeground(const Notification& n) override;
    void WillTerminate(const Notification& n) override;

private:
    template <class Send>
    void ForEach(Call call, Send send);
    // Shared so that a call keeps the array it started with when a member replaces it.
    std::shared_ptr<Members> m_Members = std::make_shared<Members>();
};

// The attached delegate (not owned; null detaches), and the shell's calls into it.
void SetShellRenderDelegate(RenderPluginDelegate* delegate);
RenderPluginDelegate* ShellRenderDelegate();
void ShellRenderDelegateBeforeSurfaceRecreate(RenderingSurfaceParams* params);
void ShellRenderDelegateAfterSurfaceRecreate();
void ShellRenderDelegateFrameResolved();
