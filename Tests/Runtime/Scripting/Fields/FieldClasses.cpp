/*
 * Tells the script runtime about the test classes, enums and value type: each gets a name, the
 * namespace "Fields" and one shared assembly, and each field gets a name and a member pointer.
 * Access, attributes and interfaces are also declared here, because the runtime takes them from
 * these registrations and not from the C++ access of the members. The registered names are the
 * ones that tests use in type tree paths and that stored layouts are matched by. A member added to
 * a class in the header therefore needs a matching field call in this file.
 */
#include "Tests/Runtime/Scripting/Fields/FieldClasses.h"

#include "Platform/Ravlet/Delegate.h"

namespace FieldFixtures
{
// Every registration below uses this one constant, so all the types land in the same assembly.
constexpr const char* kGame = "Assembly - Game.dll";

OLX_REGISTER_ENUM(ShortEnum, "ShortEnum", "Fields", kGame);
OLX_REGISTER_ENUM(IntEnum, "IntEnum", "Fields", kGame);
OLX_REGISTER_ENUM(ByteEnum, "ByteEnum", "Fields", kGame);

OLX_REGISTER_NAMED(Inner, "Inner", "Fields", kGame)
{
    // Inner derives from plain rt::Object, not from a script behaviour, so it is marked
    // serializable explicitly. Holder, the two cycle classes and Waypoint do the same.
    c.serializable();
    c.field("value", &Inner::value).field("label", &Inner::label);
    // With the constructor registered, the runtime can run it on a new Inner, which then starts
    // with value 42 instead of zero.
    c.ctor(&Inner::ctor);
}

OLX_REGISTER_NAMED(ByteArrayScript, "ByteArrayScript", "Fields", kGame) { c.field("bytes", &ByteArrayScript::bytes); }
OLX_REGISTER_NAMED(BoolIntScript, "BoolIntScript", "Fields", kGame)
{
    c.field("flag", &BoolIntScript::flag).field("number", &BoolIntScript::number);
}
OLX_REGISTER_NAMED(CharScript, "CharScript", "Fields", kGame) { c.field("letter", &CharScript::letter); }
OLX_REGISTER_NAMED(StringArrayScript, "StringArrayScript", "Fields", kGame) { c.field("texts", &StringArrayScript::texts); }
OLX_REGISTER_NAMED(ReferenceScript, "ReferenceScript", "Fields", kGame) { c.field("target", &ReferenceScript::target); }
OLX_REGISTER_NAMED(MatrixScript, "MatrixScript", "Fields", kGame) { c.field("matrix", &MatrixScript::matrix); }
OLX_REGISTER_NAMED(NestedScript, "NestedScript", "Fields", kGame) { c.field("inner", &NestedScript::inner); }
OLX_REGISTER_NAMED(ShortListScript, "ShortListScript", "Fields", kGame) { c.field("shorts", &ShortListScript::shorts); }

OLX_REGISTER_NAMED(AllKinds, "AllKinds", "Fields", kGame)
{
    // The calls follow the order of the members in the class, which makes it easy to check that
    // none has been left out.
    c.field("flag", &AllKinds::flag).field("letter", &AllKinds::letter).field("tiny", &AllKinds::tiny);
    c.field("small", &AllKinds::small).field("shortValue", &AllKinds::shortValue);
    c.field("ushortValue", &AllKinds::ushortValue).field("number", &AllKinds::number);
    c.field("unsignedNumber", &AllKinds::unsignedNumber).field("bigNumber", &AllKinds::bigNumber);
    c.field("unsignedBig", &AllKinds::unsignedBig).field("single", &AllKinds::single);
    c.field("precise", &AllKinds::precise).field("text", &AllKinds::text).field("position", &AllKinds::position);
    c.field("offset", &AllKinds::offset).field("tangent", &AllKinds::tangent).field("area", &AllKinds::area);
    c.field("rotation", &AllKinds::rotation).field("matrix", &AllKinds::matrix).field("box", &AllKinds::box);
    c.field("tint", &AllKinds::tint).field("packed", &AllKinds::packed).field("layers", &AllKinds::layers);
    c.field("mode", &AllKinds::mode).field("smallMode", &AllKinds::smallMode).field("target", &AllKinds::target);
    c.field("inner", &AllKinds::inner).field("bytes", &AllKinds::bytes).field("texts", &AllKinds::texts);
    c.field("inners", &AllKinds::inners).field("path", &AllKinds::path).field("numbers", &AllKinds::numbers);
    c.field("targets", &AllKinds::targets);
}

OLX_REGISTER_NAMED(SelectionBase, "SelectionBase", "Fields", kGame) { c.field("baseField", &SelectionBase::baseField); }
OLX_REGISTER_NAMED(Selection, "Selection", "Fields", kGame)
{
    // Private here although the C++ member is public: the flag given at registration is what
    // counts.
    c.field("hidden", &Selection::hidden, rt::Private);
    // The attribute applies to the field registered just before it in the chain. Apart from it,
    // marked is registered exactly like hidden, so the two differ only by SerializeField.
    c.field("marked", &Selection::marked, rt::Private).field_attr<OlvexEngine::SerializeField>();
    // Public on its own would not set this field apart from visible; the InitOnly flag does, and
    // NonSerialized does the same on the next line.
    c.field("readOnly", &Selection::readOnly, rt::Public | rt::InitOnly);
    c.field("notSerialized", &Selection::notSerialized, rt::Public | rt::NonSerialized);
    // This field and callback carry no flags or attributes, so what is decided about them rests on
    // their types, a bare object and a delegate.
    c.field("anything", &Selection::anything);
    c.field("callback", &Selection::callback);
    // The runtime name differs from the member's, since a C++ name cannot hold a dot. The dot is
    // also what separates the steps of a type tree path, as in "offsets.Array.data".
    c.field("a.b", &Selection::dotted);
    c.field("shortEnum", &Selection::shortEnum);
    c.field("visible", &Selection::visible);
    // A static belongs to the class and to no instance, so it is registered through the variable's
    // address and not through a member pointer.
    c.static_field("shared", &Selection::shared);
}
OLX_REGISTER_NAMED(PrivateVariables, "PrivateVariables", "Fields", kGame)
{
    // The attribute sits on the class and covers its private fields; secret itself is registered
    // just like Selection::hidden.
    c.attr<OlvexEngine::SerializePrivateVariables>();
    c.field("secret", &PrivateVariables::secret, rt::Private);
}

OLX_REGISTER_NAMED(CycleA, "CycleA", "Fields", kGame)
{
    // Both classes of the cycle are serializable, so following next leads from one to the other
    // and back, with no end in the types themselves.
    c.serializable();
    c.field("a", &CycleA::a).field("next", &CycleA::next);
}
OLX_REGISTER_NAMED(CycleB, "CycleB", "Fields", kGame)
{
    c.serializable();
    c.field("b", &CycleB::b).field("next", &CycleB::next);
}
OLX_REGISTER_NAMED(CycleScript, "CycleScript", "Fields", kGame) { c.field("start", &CycleScript::start); }

OLX_REGISTER_NAMED(Callbacks, "Callbacks", "Fields", kGame)
{
    // OLX_CLASS names only the base class, so the interface has to be declared here for the
    // runtime to know of it.
    c.implements<OlvexEngine::ISerializationCallbackReceiver>();
    c.field("value", &Callbacks::value);
    // The counters are private and carry no attribute, the same form as Selection::hidden, while
    // value is an ordinary field.
    c.field("before", &Callbacks::before, rt::Private).field("after", &Callbacks::after, rt::Private);
    c.method("OnBeforeSerialize", &Callbacks::OnBeforeSerialize);
    c.method("OnAfterDeserialize", &Callbacks::OnAfterDeserialize);
}

OLX_REGISTER_NAMED(OldLayout, "OldLayout", "Fields", kGame)
{
    c.field("asFloat", &OldLayout::asFloat).field("asBool", &OldLayout::asBool).field("asByte", &OldLayout::asByte);
    c.field("asString", &OldLayout::asString).field("asArray", &OldLayout::asArray);
    c.field("asVector", &OldLayout::asVector).field("oldName", &OldLayout::oldName);
    c.field("asFloats", &OldLayout::asFloats);
}
OLX_REGISTER_NAMED(NewLayout, "NewLayout", "Fields", kGame)
{
    // The names shared with OldLayout must stay the same on both sides, because the name is what
    // joins a stored value to its field; only the types differ.
    c.field("asFloat", &NewLayout::asFloat).field("asBool", &NewLayout::asBool).field("asByte", &NewLayout::asByte);
    c.field("asString", &NewLayout::asString).field("asArray", &NewLayout::asArray);
    // newName and OldLayout's oldName have no partner on the other side, and neither has missing
    // on the next line.
    c.field("asVector", &NewLayout::asVector).field("newName", &NewLayout::newName);
    c.field("asFloats", &NewLayout::asFloats).field("missing", &NewLayout::missing);
}

OLX_REGISTER_NAMED(Holder, "Holder", "Fields", kGame)
{
    c.serializable();
    c.field("held", &Holder::held);
}
OLX_REGISTER_NAMED(RemapScript, "RemapScript", "Fields", kGame)
{
    // The number comes first, so a remap has to pass over a plain value before it reaches any
    // reference.
    c.field("number", &RemapScript::number).field("first", &RemapScript::first).field("holder", &RemapScript::holder);
    c.field("list", &RemapScript::list).field("array", &RemapScript::array);
}
OLX_REGISTER_NAMED(NumbersOnly, "NumbersOnly", "Fields", kGame)
{
    c.field("a", &NumbersOnly::a).field("b", &NumbersOnly::b).field("c", &NumbersOnly::c).field("d", &NumbersOnly::d);
}

OLX_REGISTER_NAMED(SwapScript, "SwapScript", "Fields", kGame)
{
    c.field("flag", &SwapScript::flag).field("number", &SwapScript::number).field("shortValue", &SwapScript::shortValue);
    c.field("big", &SwapScript::big).field("precise", &SwapScript::precise).field("tint", &SwapScript::tint);
    c.field("packed", &SwapScript::packed).field("matrix", &SwapScript::matrix).field("text", &SwapScript::text);
    c.field("shorts", &SwapScript::shorts).field("points", &SwapScript::points).field("inner", &SwapScript::inner);
}

OLX_REGISTER_NAMED(Waypoint, "Waypoint", "Fields", kGame)
{
    // Waypoint is a value type, but it is marked serializable in the same way as the classes.
    c.serializable();
    c.field("id", &Waypoint::id).field("weight", &Waypoint::weight).field("at", &Waypoint::at);
}
OLX_REGISTER_NAMED(Route, "Route", "Fields", kGame) { c.field("start", &Route::start).field("stops", &Route::stops); }

OLX_REGISTER_NAMED(EngineBacked, "EngineBacked", "Fields", kGame)
{
    // Single wrappers come first, then the array and the list of wrappers.
    c.field("curve", &EngineBacked::curve).field("gradient", &EngineBacked::gradient);
    c.field("offset", &EngineBacked::offset).field("style", &EngineBacked::style);
    c.field("offsets", &EngineBacked::offsets).field("styles", &EngineBacked::styles);
}
OLX_REGISTER_NAMED(OffsetOnly, "OffsetOnly", "Fields", kGame) { c.field("offset", &OffsetOnly::offset); }
} // namespace FieldFixtures
