/*
 * Supplies out-of-line throw helpers for the collection types and registers the non-generic
 * collections, together with IDisposable, under their managed names. Each registration body ties a
 * managed member name to a C++ member pointer, so editing a string changes the registered name
 * while C++ callers are unaffected. The bodies hold no collection logic.
 */
#include "Platform/Corlib/System/List.h"
#include "Platform/Corlib/System/StackQueue.h"

namespace corlib {

// Raised by enumerators such as Dictionary's Iterator, whose loop test compares the version saved
// at its start with the current one.
void ThrowCollectionModified() {
  ThrowInvalidOperation("Collection was modified; enumeration operation may not execute.");
}

}  // namespace corlib

#include "Platform/Corlib/System/ObjectCollections.h"

namespace corlib {

// The argument is the complete exception message, passed on as it stands, not a parameter name.
void ThrowEmpty(const char* what) { ThrowInvalidOperation(what); }

}  // namespace corlib

namespace sys {

OLX_REGISTER_NAMED(IDisposable, "IDisposable", "System", rt::kCoreImageName) {
  c.method("Dispose", &IDisposable::Dispose);
}

}  // namespace sys

namespace sys::Collections {

OLX_REGISTER_NAMED(IList, "IList", "System.Collections", rt::kCoreImageName) {
  c.property("Count", &IList::get_Count);
  // Item is registered with a getter and a setter, whereas Count has a getter alone.
  c.property("Item", &IList::get_Item, &IList::set_Item);
  c.method("Insert", &IList::Insert);
  c.method("RemoveAt", &IList::RemoveAt);
  c.method("IndexOf", &IList::IndexOf);
  c.method("Contains", &IList::Contains);
  c.method("Clear", &IList::Clear);
}
OLX_REGISTER_NAMED(IDictionary, "IDictionary", "System.Collections", rt::kCoreImageName) {
  c.property("Count", &IDictionary::get_Count);
  c.property("Item", &IDictionary::get_Item, &IDictionary::set_Item);
  c.method("Add", &IDictionary::Add);
  c.method("Contains", &IDictionary::Contains);
  c.method("Remove", &IDictionary::Remove);
  c.method("Clear", &IDictionary::Clear);
}
OLX_REGISTER_NAMED(Hashtable, "Hashtable", "System.Collections", rt::kCoreImageName) {
  c.implements<IDictionary>();
  // The managed name is "table", without the underscore of the C++ member.
  c.field("table", &Hashtable::table_, rt::Private);
  c.ctor(&Hashtable::ctor);
  c.property("Count", &Hashtable::get_Count);
  c.property("Item", &Hashtable::get_Item, &Hashtable::set_Item);
  c.method("Add", &Hashtable::Add);
  c.method("ContainsKey", &Hashtable::ContainsKey);
  c.method("Remove", &Hashtable::Remove);
}
OLX_REGISTER_NAMED(ArrayList, "ArrayList", "System.Collections", rt::kCoreImageName) {
  c.implements<IList>();
  // rt::overload spells out the signature, as the address of an overloaded method is ambiguous
  // without it.
  c.ctor(rt::overload<void()>(&ArrayList::ctor));
  c.method("Add", &ArrayList::Add);
  c.property("Count", rt::overload<int32_t()>(&ArrayList::get_Count));
}
OLX_REGISTER_NAMED(Stack, "Stack", "System.Collections", rt::kCoreImageName) {
  c.ctor(&Stack::ctor);
  c.method("Push", &Stack::Push);
  c.method("Pop", &Stack::Pop);
  c.property("Count", &Stack::get_Count);
}
OLX_REGISTER_NAMED(Queue, "Queue", "System.Collections", rt::kCoreImageName) {
  c.ctor(&Queue::ctor);
  c.method("Enqueue", &Queue::Enqueue);
  c.method("Dequeue", &Queue::Dequeue);
  c.property("Count", &Queue::get_Count);
}

}  // namespace sys::Collections
