#pragma once
// Named instance methods of the view-controller classes, looked up by name at run time: each
// class has a record (its name, its superclass's record and the methods it defines itself, each
// with its type encoding), so the shell can add a method to a class or replace one the class
// defines, and the interface turns below call whatever the class answers then. The base
// record (`ViewControllerClass()`, "UIViewController") defines the turn methods; they do
// nothing here, as nothing below the view controllers takes part in a turn on this platform.
// Main thread only.

#include "Platform/UIKit/Screen.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

class ViewController;

// The linear part and offset of a 2D affine transform: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};

// What an interface turn hands the size-transition method: the turn to come, and the blocks
// to run with it and once it is done. The turn itself runs them (`Finish`) after the views
// turned; blocks added while finishing run too.
class TransitionCoordinator
{
public:
    TransitionCoordinator(AffineTransform targetTransform, int fromOrientation, int toOrientation)
        : m_Target(targetTransform), m_From(fromOrientation), m_To(toOrientation)
    {
    }
    const AffineTransform& TargetTransform() const { return m_Target; }
    // The interface orientations the turn goes from and to (1..4).
    int FromOrientation() const { return m_From; }
    int ToOrientation() const { return m_To; }
    void AnimateAlongside(std::function<void()> animation, std::function<void()> completion);
    void Finish();

private:
    AffineTransform m_Target;
    int m_From;
    int m_To;
    std::vector<std::function<void()>> m_Animations;
    std::vector<std::function<void()>> m_Completions;
};

// The arguments of the turn methods: the orientation (the one to come for the will-rotate
// method, the one left for the did-rotate method), the duration, the new size and the
// coordinator (null when there is none).
struct InstanceMethodArguments
{
    int orientation = 0;
    double duration = 0.0;
    Size size;
    TransitionCoordinator* coordinator = nullptr;
};
using InstanceMethodImp = void (*)(ViewController& self, const InstanceMethodArguments& arguments);

inline constexpr const char* kWillRotateSelector = "willRotateToInterfaceOrientation:duration:";
inline constexpr const char* kDidRotateSelector = "didRotateFromInterfaceOrientation:";
inline constexpr const char* kWillTransitionToSizeSelector = "viewWillTransitionToSize:withTransitionCoordinator:";

struct InstanceMethod
{
    std::string typeEncoding;
    InstanceMethodImp implementation = nullptr;
};

class ControllerClass
{
public:
    ControllerClass(std::string name, const ControllerClass* superclass) : m_Name(std::move(name)), m_Superclass(superclass) {}
    ControllerClass(const ControllerClass&) = delete;
    ControllerClass& operator=(const ControllerClass&) = delete;

    const std::string& Name() const { return m_Name; }
    const ControllerClass* Superclass() const { return m_Superclass; }
    // The method the class answers for the selector: its own, else its nearest superclass's.
    const InstanceMethod* FindInstanceMethod(const std::string& selector) const;
    // Only among the methods the class defines itself.
    const InstanceMethod* OwnInstanceMethod(const std::string& selector) const;
    // Adds the method; false, changing nothing, when the class defines the selector itself.
    bool AddMethod(const std::string& selector, InstanceMethodImp implementation, std::string typeEncoding);
    // Replaces the implementation the class defines itself, keeping its encoding; false when it
    // defines none.
    bool ReplaceMethod(const std::string& selector, InstanceMethodImp implementation);

private:
    std::string m_Name;
    const ControllerClass* m_Superclass;
    std::map<std::string, InstanceMethod> m_Methods;
};

// Calls the method the object's class answers; false when it answers none.
bool SendInstanceMethod(ViewController& self, const std::string& selector, const InstanceMethodArguments& arguments);
// Calls the implementation a given class answers (a subclass's method calling its superclass's).
bool SendInstanceMethodOf(const ControllerClass& record, ViewController& self, const std::string& selector,
                          const InstanceMethodArguments& arguments);

// One turn of the interface under the controller, from one orientation to another by the target
// transform: the controller's size-transition method with the new size, then `turnViews`, then
// the coordinator's blocks.
void SendInterfaceTurn(ViewController& controller, const AffineTransform& target, int from, int to, Size size,
                       const std::function<void()>& turnViews);
