// Script fields whose value lives in a native object behind the managed wrapper: curves,
// gradients, rectangle offsets and GUI styles, in every serializer kind.

#include "Runtime/Serialize/ConvertingRead.h"
#include "Tests/Runtime/Scripting/Fields/FieldClasses.h"
#include "Tests/Runtime/Scripting/Fields/FieldTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace FieldFixtures;

namespace
{
// Keeps each id with its meta flags in call order, and answers with id + 1000, so that a test can
// check both what reached the functor and that its answer was stored back.
struct RecordingFunctor : GenerateIDFunctor
{
    std::vector<std::pair<InstanceID, uint32_t>> seen;
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        seen.push_back({id, metaFlags});
        return id + 1000;
    }
};
} // namespace

// Write, read, write again: equal bytes from the second write cover the fields that are not
// compared one by one.
TEST_F(ScriptFieldTest, EngineBackedValuesRoundTripAndNullWrappersAreWrittenAsDefaults)
{
    rt::Object* source = NewScriptObject(EngineBacked::StaticClass());
    auto* s = rt::CastObject<EngineBacked>(source);
    s->offset = NewWrapper<OlvexEngine::RectOffset>();
    *s->offset->Native() = RectOffset{1, 2, 3, 4};
    // Element 0 stays null and element 1 gets a wrapper, so one array holds both cases.
    s->offsets = rt::NewArray<Ref<OlvexEngine::RectOffset>>(2);
    (*s->offsets)[1] = NewWrapper<OlvexEngine::RectOffset>();
    *(*s->offsets)[1]->Native() = RectOffset{5, 6, 7, 8};
    s->style = NewWrapper<OlvexEngine::GUIStyle>();
    s->style->Native()->m_Name = "button";
    s->style->Native()->m_FontSize = 14;
    s->style->Native()->m_Padding.m_Top = 3;
    s->styles = rt::New<sys::List<Ref<OlvexEngine::GUIStyle>>>();
    // A null style inside a list; after the read the count must still be 1, so a null element may
    // not be dropped.
    s->styles->Add(nullptr);

    const Bytes written = WriteManagedFields(source);
    EXPECT_FALSE(s->curve); // written from a new curve, but never stored
    EXPECT_FALSE(s->gradient);
    // The offsets array: count 2, the null element's zeros, then 5, 6, 7, 8.
    BytePacker offsets(false);
    offsets.Put(int32_t(2));
    for (int32_t v : {0, 0, 0, 0, 5, 6, 7, 8})
        offsets.Put(v);
    // The pattern is nine int32 values, 36 bytes. Searching for it anywhere in the stream keeps
    // the check independent of how many bytes the other fields take.
    EXPECT_NE(std::search(written.begin(), written.end(), offsets.bytes.begin(), offsets.bytes.end()), written.end());

    rt::Object* copy = NewScriptObject(EngineBacked::StaticClass());
    // The returned position must equal the size: a smaller one would mean bytes left unread, a
    // larger one a read past the end.
    EXPECT_EQ(ReadManagedFields(written, copy), written.size());
    auto* d = rt::CastObject<EngineBacked>(copy);
    ASSERT_TRUE(d->curve);
    EXPECT_EQ(d->curve->Native()->GetKeyCount(), 0);
    ASSERT_TRUE(d->offset);
    EXPECT_EQ(*d->offset->Native(), (RectOffset{1, 2, 3, 4}));
    ASSERT_TRUE(d->offsets);
    // The null element was stored as four zeros, with nothing to mark it as null, so it comes back
    // as a wrapper.
    ASSERT_TRUE((*d->offsets)[0]);
    EXPECT_EQ(*(*d->offsets)[1]->Native(), (RectOffset{5, 6, 7, 8}));
    ASSERT_TRUE(d->style);
    EXPECT_EQ(d->style->Native()->m_Name, "button");
    EXPECT_EQ(d->style->Native()->m_FontSize, 14);
    EXPECT_EQ(d->style->Native()->m_Padding.m_Top, 3);
    // The test never sets rich text on the source, so the true here is what a new style starts
    // with.
    EXPECT_TRUE(d->style->Native()->m_RichText);
    ASSERT_TRUE(d->styles);
    EXPECT_EQ(d->styles->get_Count(), 1);
    EXPECT_EQ(WriteManagedFields(copy), written);
    // The converting read of the same layout reads the same values.
    TypeTree tree;
    // The tree comes from the source's own class, so every stored node has a field of the same
    // name and type to go to.
    DescribeManagedFields(source, tree);
    rt::Object* converted = NewScriptObject(EngineBacked::StaticClass());
    ConvertManagedFields(tree, written, converted);
    EXPECT_EQ(WriteManagedFields(converted), written);
}

TEST_F(ScriptFieldTest, EngineBackedTypeTreesUseTheNativeTypesLayouts)
{
    rt::Object* object = NewScriptObject(EngineBacked::StaticClass());
    TypeTree tree;
    DescribeManagedFields(object, tree);
    EXPECT_STREQ(NodeAt(tree, "curve").GetTypeName(), "AnimationCurve");
    EXPECT_STREQ(NodeAt(tree, "gradient").GetTypeName(), "GradientNEW");
    EXPECT_EQ(ChildNames(NodeAt(tree, "offset")), (std::vector<std::string>{"m_Left", "m_Right", "m_Top", "m_Bottom"}));
    EXPECT_STREQ(NodeAt(tree, "offsets.Array.data").GetTypeName(), "RectOffset");
    EXPECT_STREQ(NodeAt(tree, "styles.Array.data").GetTypeName(), "GUIStyle");

    const TypeTreeIterator style = NodeAt(tree, "style");
    ASSERT_STREQ(style.GetTypeName(), "GUIStyle");
    const std::vector<std::string> names = ChildNames(style);
    // The count and the three positions pin the layout together: a field added or removed ahead of
    // index 13 would shift m_Font, and index 25 is the last child.
    ASSERT_EQ(names.size(), 26u);
    EXPECT_EQ(names[1], "m_Normal");
    EXPECT_EQ(names[13], "m_Font");
    EXPECT_EQ(names[25], "m_StretchHeight");
    // Only direct children are visited, so a flag deeper in the tree, like the one on m_Name's
    // Array checked below, does not enter this list.
    std::vector<std::string> marked;
    for (TypeTreeIterator child = style.FirstChild(); !child.IsNull(); child = child.NextSibling())
        if (child.GetNode().m_MetaFlag & kAlignBytesFlag)
            marked.push_back(child.GetName());
    EXPECT_EQ(marked, (std::vector<std::string>{"m_Name", "m_RichText", "m_StretchHeight"}));
    EXPECT_TRUE(NodeAt(tree, "style.m_Name.Array").GetNode().m_MetaFlag & kAlignBytesFlag);
    EXPECT_STREQ(NodeAt(tree, "style.m_Normal.m_Background").GetTypeName(), "PPtr<Texture2D>");
    EXPECT_STREQ(NodeAt(tree, "style.m_Font").GetTypeName(), "PPtr<Font>");
}

TEST_F(ScriptFieldTest, AStyleStoredWithoutRichTextConvertsToRichText)
{
    rt::Object* source = NewScriptObject(EngineBacked::StaticClass());
    auto* s = rt::CastObject<EngineBacked>(source);
    s->style = NewWrapper<OlvexEngine::GUIStyle>();
    s->style->Native()->m_RichText = false;
    s->style->Native()->m_FontSize = 9;
    TypeTree stored;
    DescribeManagedFields(source, stored);
    // Only the node in the tree is renamed; the bytes still hold the false written for it. A true
    // after the read can therefore come only from the new style's default, not from the stored
    // value.
    stored.SetName(NodeAt(stored, "style.m_RichText"), "m_Retired");
    const Bytes bytes = WriteManagedFields(source);

    rt::Object* read = NewScriptObject(EngineBacked::StaticClass());
    ConvertManagedFields(stored, bytes, read);
    auto* r = rt::CastObject<EngineBacked>(read);
    ASSERT_TRUE(r->style);
    EXPECT_TRUE(r->style->Native()->m_RichText);
    // The renamed field must not disturb its neighbours: the font size is still found and read.
    EXPECT_EQ(r->style->Native()->m_FontSize, 9);
}

// The nine are the eight state backgrounds followed by the font.
TEST_F(ScriptFieldTest, AStylesNineReferencesReachTheRemapInOrder)
{
    rt::Object* object = NewScriptObject(EngineBacked::StaticClass());
    auto* s = rt::CastObject<EngineBacked>(object);
    s->style = NewWrapper<OlvexEngine::GUIStyle>();
    GUIStyle& style = *s->style->Native();
    // Consecutive ids, 10, 11 and so on, make each state distinct, so two states visited in the
    // wrong order would fail the comparison.
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        style.m_States[i].m_Background = 10 + i;
    style.m_Font = 99;

    RecordingFunctor functor;
    ReferenceRemapSerializer remap(0, true);
    // The functor has to be set before the fields are serialized, since the remap asks it for each
    // new id during that call.
    remap.SetGenerateIDFunctor(&functor);
    SerializeManagedFields(remap, object, EngineBacked::StaticClass(), nullptr);
    std::vector<std::pair<InstanceID, uint32_t>> expected;
    for (int i = 0; i < GUIStyle::kStateCount; ++i)
        expected.push_back({10 + i, 0x800});
    expected.push_back({99, 0x800});
    EXPECT_EQ(functor.seen, expected);
    // The answers must land in the native style itself: 10 becomes 1010 and 99 becomes 1099.
    EXPECT_EQ(style.m_States[0].m_Background, 1010);
    EXPECT_EQ(style.m_Font, 1099);

    // A rectangle offset holds four integers and no reference, so the remap has no command to run
    // for a class with nothing else in it.
    EXPECT_EQ(CountManagedFieldCommands(OffsetOnly::StaticClass(), kManagedFieldReferenceRemap), 0);
}
