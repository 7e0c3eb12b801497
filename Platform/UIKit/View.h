#pragma once
// View, Window and ViewController: the thin object tree the shell builds its interface
// from. The tree keeps frames, order, visibility, who receives touches and what a view shows
// (its background colour, alpha and text); the shell draws what is visible over the game's
// frame (Classes/Screen/ShellViewDrawing.h).
//
// Main thread only. A view owns nothing: the creator keeps each object alive at least as
// long as it is in a tree (a destroyed view leaves its superview and drops its subviews).

#include "Platform/UIKit/InstanceMethods.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/Touch.h"

#include <string>
#include <vector>

// A colour with straight (not premultiplied) alpha, each part 0..1. The default is clear.
struct ViewColor
{
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    bool operator==(const ViewColor&) const = default;
};

enum class TextAlignment
{
    kLeft,
    kCenter,
};

// The text a view shows inside its bounds: lines break at spaces (or anywhere in a word wider
// than the view), lines past the bounds' bottom are not shown.
struct ViewText
{
    std::string text; // UTF-8
    ViewColor color{0.0f, 0.0f, 0.0f, 1.0f};
    float pointSize = 17.0f;
    TextAlignment alignment = TextAlignment::kLeft;
    bool centeredVertically = false;
};

class View
{
public:
    explicit View(Rect frame = Rect{}) : m_Frame(frame) {}
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect Frame() const { return m_Frame; }
    void SetFrame(Rect frame) { m_Frame = frame; }
    Rect Bounds() const { return Rect{Point{}, m_Frame.size}; }
    bool Hidden() const { return m_Hidden; }
    void SetHidden(bool hidden) { m_Hidden = hidden; }
    bool UserInteractionEnabled() const { return m_UserInteractionEnabled; }
    void SetUserInteractionEnabled(bool enabled) { m_UserInteractionEnabled = enabled; }
    float ContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(float scale) { m_ContentScale = scale; }
    ViewColor BackgroundColor() const { return m_BackgroundColor; }
    void SetBackgroundColor(ViewColor color) { m_BackgroundColor = color; }
    // 0..1, multiplied into the view's and its subviews' drawing; 0 shows nothing of them.
    float Alpha() const { return m_Alpha; }
    void SetAlpha(float alpha) { m_Alpha = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha); }
    // The text the view shows over its background; none by default.
    virtual const ViewText* DrawnText() const { return nullptr; }

    View* Superview() const { return m_Superview; }
    const std::vector<View*>& Subviews() const { return m_Subviews; }
    // Moves the view from its old superview to the front of this one's subviews. Adding a
    // view to itself or to one of its own subviews is refused (false).
    bool AddSubview(View* view);
    void RemoveFromSuperview();
    bool IsDescendantOf(const View* other) const;

    // The point, given in this view's coordinates, in the other's (null: the window's root).
    Point ConvertPoint(Point point, const View* to) const;
    // The deepest visible, interacting view at the point (this view's coordinates), or null.
    View* HitTest(Point point);

    // Whether changes of views animate (process-wide, on by default). Nothing animates here; the
    // shell turns them off while the interface turns when the game's settings ask for it.
    static bool AnimationsEnabled();
    static void SetAnimationsEnabled(bool enabled);

    // Touch delivery; the default passes the touches up to the superview.
    virtual void TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event);
    virtual void TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event);
    virtual void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event);
    virtual void TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event);

private:
    Point OriginInRoot() const;

    Rect m_Frame;
    bool m_Hidden = false;
    bool m_UserInteractionEnabled = true;
    float m_ContentScale = 1.0f;
    ViewColor m_BackgroundColor;
    float m_Alpha = 1.0f;
    View* m_Superview = nullptr;
    std::vector<View*> m_Subviews;
};

// A view that shows text. It takes no touches (they reach the view under it).
class Label : public View
{
public:
    explicit Label(Rect frame = Rect{}) : View(frame) { SetUserInteractionEnabled(false); }
    const std::string& Text() const { return m_Text.text; }
    void SetText(std::string text) { m_Text.text = std::move(text); }
    void SetTextColor(ViewColor color) { m_Text.color = color; }
    void SetPointSize(float size) { m_Text.pointSize = size; }
    void SetAlignment(TextAlignment alignment) { m_Text.alignment = alignment; }
    const ViewText* DrawnText() const override { return &m_Text; }

private:
    ViewText m_Text;
};

class ViewController
{
public:
    virtual ~ViewController() = default;
    View* GetView() const { return m_View; }
    void SetView(View* view) { m_View = view; }
    // The window tells a controller when it becomes or stops being its root: the leaving one's
    // will-disappear and the coming one's will-appear before the views change, their did-calls
    // after.
    virtual void ViewWillAppear() {}
    virtual void ViewDidAppear() {}
    virtual void ViewWillDisappear() {}
    virtual void ViewDidDisappear() {}
    // The status bar a root controller asks for (style 0 default, 1 light content).
    virtual bool PrefersStatusBarHidden() const { return false; }
    virtual int PreferredStatusBarStyle() const { return 0; }
    // The interface orientations it allows, bit 1 << o for orientation o: by default every one
    // but upside down, as on a phone.
    virtual int SupportedInterfaceOrientations() const { return (1 << 1) | (1 << 3) | (1 << 4); }
    // The record of its class, whose methods the interface turns call (InstanceMethods.h).
    virtual ControllerClass& Class() const;

private:
    View* m_View = nullptr;
};

// The record of the base view controller: the turn methods, which do nothing here.
ControllerClass& ViewControllerClass();

class Window : public View
{
public:
    explicit Window(Rect frame) : View(frame) {}

    // Installs the controller's view as the window's only content; a controller other than the
    // current root is told of the change (see ViewController).
    void SetRootViewController(ViewController* controller);
    ViewController* RootViewController() const { return m_RootController; }
    void MakeKeyAndVisible();
    bool IsKeyWindow() const;
    static Window* KeyWindow();

    ~Window() override;

private:
    ViewController* m_RootController = nullptr;
};
