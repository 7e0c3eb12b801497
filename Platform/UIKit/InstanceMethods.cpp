/*
 * Resolves a method by its selector along a chain of class records and calls it on a controller. A
 * send starts at the record of the object's class, or at one the caller names, and climbs the
 * superclasses until a record defines the selector. An interface turn builds a coordinator, passes
 * it to the size-transition method, turns the views and then runs the blocks that method left in
 * the coordinator.
 */
#include "Platform/UIKit/InstanceMethods.h"

#include "Platform/UIKit/View.h"

void TransitionCoordinator::AnimateAlongside(std::function<void()> animation, std::function<void()> completion)
{
    // Empty functions are dropped here because Finish calls every stored block, and calling an
    // empty std::function throws.
    if (animation)
        m_Animations.push_back(std::move(animation));
    if (completion)
        m_Completions.push_back(std::move(completion));
}

void TransitionCoordinator::Finish()
{
    // Indexed: a block may add others, which run in this pass too.
    for (size_t i = 0; i < m_Animations.size(); ++i)
        m_Animations[i]();
    for (size_t i = 0; i < m_Completions.size(); ++i)
        m_Completions[i]();
    // Emptied so that a second Finish does not run the same blocks again.
    m_Animations.clear();
    m_Completions.clear();
}

const InstanceMethod* ControllerClass::OwnInstanceMethod(const std::string& selector) const
{
    auto found = m_Methods.find(selector);
    // The pointer leads into the map, whose nodes stay put when other selectors are added, and a
    // later ReplaceMethod shows through it.
    return found != m_Methods.end() ? &found->second : nullptr;
}

const InstanceMethod* ControllerClass::FindInstanceMethod(const std::string& selector) const
{
    for (const ControllerClass* record = this; record != nullptr; record = record->m_Superclass)
        if (const InstanceMethod* method = record->OwnInstanceMethod(selector))
            return method;
    return nullptr;
}

bool ControllerClass::AddMethod(const std::string& selector, InstanceMethodImp implementation, std::string typeEncoding)
{
    return m_Methods.emplace(selector, InstanceMethod{std::move(typeEncoding), implementation}).second;
}

bool ControllerClass::ReplaceMethod(const std::string& selector, InstanceMethodImp implementation)
{
    auto found = m_Methods.find(selector);
    // An inherited method is not found here; overriding one takes AddMethod on this class.
    if (found == m_Methods.end())
        return false;
    found->second.implementation = implementation;
    return true;
}

bool SendInstanceMethodOf(const ControllerClass& record, ViewController& self, const std::string& selector,
                          const InstanceMethodArguments& arguments)
{
    const InstanceMethod* method = record.FindInstanceMethod(selector);
    // A record found with a null implementation ends the search, so the send fails even if a
    // superclass has a callable one.
    if (method == nullptr || method->implementation == nullptr)
        return false;
    method->implementation(self, arguments);
    return true;
}

bool SendInstanceMethod(ViewController& self, const std::string& selector, const InstanceMethodArguments& arguments)
{
    return SendInstanceMethodOf(self.Class(), self, selector, arguments);
}

void SendInterfaceTurn(ViewController& controller, const AffineTransform& target, int from, int to, Size size,
                       const std::function<void()>& turnViews)
{
    // Lives only for this call, so a method must not keep the pointer it receives in the
    // arguments.
    TransitionCoordinator coordinator(target, from, to);
    InstanceMethodArguments arguments;
    arguments.size = size;
    arguments.coordinator = &coordinator;
    // The answer is ignored: the views turn even when no class in the chain defines the method.
    SendInstanceMethod(controller, kWillTransitionToSizeSelector, arguments);
    if (turnViews)
        turnViews();
    coordinator.Finish();
}
