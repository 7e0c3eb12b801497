/*
 * Checks the managed collections from two sides: through their own C++ methods, and through the
 * class records and interface methods that the engine looks up by name. Each test builds fresh
 * collections, so nothing carries over between tests, but inside a test the steps build on one
 * another and their order matters. Contents are mostly read back with range-for, which puts the
 * enumerators under test as well. Expected errors run inside RaisedBy, which turns a managed
 * exception into its class name, or into an empty string when nothing was raised.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Corlib/System/ObjectCollections.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Invoke.h"
#include "Tests/Platform/Corlib/ManagedTestUtil.h"

using namespace corlib_test;
using rt::Ref;
using sys::Dictionary;
using sys::List;

namespace {

template <class T>
std::vector<T> Items(const List<T>& list) {
  // Copies by enumerating instead of reading _items, so the result leaves out the spare capacity
  // behind the last element.
  std::vector<T> out;
  for (T v : list) out.push_back(v);
  return out;
}

TEST(List, ExposesItemsArraySizeAndVersion) {
  Ref<List<int32_t>> list = rt::New<List<int32_t>>(8);
  for (int v : {10, 20, 30}) list->Add(v);
  // The constructor argument is a capacity, not a count: eight slots exist while _size counts only
  // the three added elements. An array of another length ends the test here, before Items()[2] is
  // read.
  ASSERT_EQ(list->_items->Length(), 8);
  EXPECT_EQ(list->_size, 3);
  EXPECT_EQ(list->_items->Items()[2], 30);

  const rt::ClassRecord* k = list->klass_;
  EXPECT_STREQ(k->name, "List`1");
  EXPECT_EQ(k->GenericArgument(0), rt::ClassOf<int32_t>());
  // The next check indexes fields by position, so a shorter list has to end the test here.
  ASSERT_GE(k->fields.size(), 2u);
  EXPECT_STREQ(k->fields[1]->name, "_items");
  // The recorded offset counts bytes from the start of the managed object, so it must equal the
  // distance from the object's address to its _size member.
  EXPECT_EQ(k->FindField("_size")->offset, int32_t(reinterpret_cast<char*>(&list->_size) - reinterpret_cast<char*>(list.get())));

  // Every change adds one to the version.
  struct Step {
    const char* name;
    std::function<void()> change;
  } steps[] = {
      {"Add", [&] { list->Add(40); }},
      {"Insert", [&] { list->Insert(0, 5); }},
      {"set_Item", [&] { list->set_Item(1, 11); }},
      {"RemoveAt", [&] { list->RemoveAt(0); }},
      {"Remove", [&] { list->Remove(40); }},
      {"Reverse", [&] { list->Reverse(); }},
      {"Sort", [&] { list->Sort(); }},
      {"Clear", [&] { list->Clear(); }},
  };
  // The steps run in table order on one list: Remove(40) finds its element only because Add put it
  // there, and RemoveAt(0) drops the 5 that Insert placed. After Sort the list is 11, 20, 30,
  // which Clear then empties.
  for (const Step& s : steps) {
    // Comparing with the value just before the change needs no knowledge of the starting version,
    // and it catches an operation that counts twice, such as one built on another.
    const int32_t before = list->_version;
    s.change();
    EXPECT_EQ(list->_version, before + 1) << s.name;
  }
}

TEST(List, EnumeratingAChangedListRaises) {
  Ref<List<int32_t>> list = rt::New<List<int32_t>>();
  for (int v : {1, 2, 3}) list->Add(v);
  // Add itself succeeds inside the loop; the error comes when the enumerator next moves on and
  // finds the list changed. That is why 99 is in the list afterwards although the loop was cut
  // short.
  EXPECT_EQ(RaisedBy([&] {
              for (int32_t v : *list)
                if (v == 2) list->Add(99);
            }),
            "System.InvalidOperationException");
  // Changing the last element's successor after the loop is fine; an unchanged loop sees everything.
  EXPECT_EQ(Items(*list), (std::vector<int32_t>{1, 2, 3, 99}));
}

TEST(List, OperationsAndRangeErrors) {
  Ref<List<Ref<rt::String>>> list = rt::New<List<Ref<rt::String>>>();
  for (const char* s : {"b", "d"}) list->Add(S(s));
  // From b, d the two inserts give a, b, d and then a, b, c, d; index 2 refers to the list as it
  // stands after the first insert.
  list->Insert(0, S("a"));
  list->Insert(2, S("c"));
  EXPECT_EQ(list->get_Count(), 4);
  EXPECT_EQ(list->IndexOf(S("c")), 2);  // by content, not identity
  EXPECT_TRUE(list->Contains(S("d")));
  EXPECT_FALSE(list->Remove(S("zz")));
  Ref<List<Ref<rt::String>>> mid = list->GetRange(1, 2);
  EXPECT_EQ(U8(mid->get_Item(0)) + U8(mid->get_Item(1)), "bc");
  // Source and target are the same list, so its four elements must be taken as they were before
  // the gap opens: a, then abcd, then the old tail bcd. RemoveRange(1, 4) below cuts exactly that
  // copy out again.
  list->InsertRange(1, list);  // inserting itself
  std::string all;
  for (auto s : *list) all += U8(s);
  EXPECT_EQ(all, "aabcdbcd");
  list->RemoveRange(1, 4);
  all.clear();
  for (auto s : *list) all += U8(s);
  EXPECT_EQ(all, "abcd");
  // Index 4 is just past the four remaining elements and held a "d" before the removal. A
  // reference left there would keep the string reachable for the collector.
  EXPECT_TRUE(list->_items->Items()[list->_size].is_null_ref());  // removed slots let go of their objects
  list->Add(S("B"));
  list->Add(nullptr);
  list->Sort();  // invariant order: null first, letters before case, lower case first
  all.clear();
  // The null element prints as ~ so that its place in the order shows.
  for (auto s : *list) all += s ? U8(s) : "~";
  EXPECT_EQ(all, "~abBcd");

  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"get -1", [&] { list->get_Item(-1); }},
      {"get Count", [&] { list->get_Item(list->get_Count()); }},
      {"set past end", [&] { list->set_Item(9, S("x")); }},
      {"insert past end", [&] { list->Insert(9, S("x")); }},
      {"remove range", [&] { list->RemoveRange(2, 5); }},
      {"capacity below count", [&] { list->set_Capacity(1); }},
      {"negative capacity", [] { rt::New<List<int32_t>>(-1); }},
  };
  // The list holds six elements by now, so index 6 is the first invalid one, and RemoveRange(2, 5)
  // would have to end at 7.
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), "System.ArgumentOutOfRangeException") << c.name;
}

template <class K, class V>
std::vector<K> Keys(const Dictionary<K, V>& d) {
  std::vector<K> out;
  for (auto kv : d) out.push_back(kv.key);
  return out;
}

TEST(Dictionary, EnumeratesInInsertionOrder) {
  Ref<Dictionary<int32_t, int32_t>> d = rt::New<Dictionary<int32_t, int32_t>>();
  // Keys whose hash order differs from insertion order, through several resizes.
  std::vector<int32_t> expected;
  for (int32_t i = 0; i < 200; ++i) {
    // 7919 shares no factor with 1000, so the 200 keys are distinct: -500, 419, 338 and so on.
    // They stay within -500 to 499, which lets the later keys from 10000 up be added without a
    // duplicate.
    const int32_t key = (i * 7919) % 1000 - 500;
    d->Add(key, i);
    expected.push_back(key);
  }
  EXPECT_EQ(Keys(*d), expected);

  // Removing keeps the others' order, a re-added key goes last, replacing keeps the place.
  for (int32_t i = 0; i < 200; i += 3) d->Remove(expected[i]);
  // Models the expected order: 133 keys are left once every third one, from i = 0 to 198, is gone.
  std::vector<int32_t> left;
  for (int32_t i = 0; i < 200; ++i)
    if (i % 3 != 0) left.push_back(expected[i]);
  // Add works here only because this key was removed above (i = 0); adding a present key raises.
  // The entry must land at the end even though the removals left holes before it.
  d->Add(expected[0], -1);
  left.push_back(expected[0]);
  // left[5] is the key added at i = 8, which is -148. The model stays as it is, since only the
  // value changes.
  d->set_Item(left[5], 12345);
  EXPECT_EQ(Keys(*d), left);
  EXPECT_EQ(d->get_Item(left[5]), 12345);
  // Growing again squeezes the holes out without reordering.
  for (int32_t i = 0; i < 300; ++i) {
    d->Add(10000 + i, i);
    left.push_back(10000 + i);
  }
  EXPECT_EQ(Keys(*d), left);
  // 133 survivors, one re-added key and 300 new ones make 434.
  EXPECT_EQ(d->get_Count(), int32_t(left.size()));
}

TEST(Dictionary, LookupsAndErrors) {
  Ref<Dictionary<Ref<rt::String>, int32_t>> d = rt::New<Dictionary<Ref<rt::String>, int32_t>>();
  d->Add(S("one"), 1);
  d->set_Item(S("two"), 2);
  // Starts at -1 so that both later values prove a write: 2 on a hit, and 0 on a miss, where the
  // output is reset instead of left alone.
  int32_t v = -1;
  EXPECT_TRUE(d->TryGetValue(S("two"), v));  // a different string object with the same text
  EXPECT_EQ(v, 2);
  EXPECT_FALSE(d->TryGetValue(S("three"), v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(d->ContainsValue(1));
  EXPECT_FALSE(d->Remove(S("three")));
  EXPECT_EQ(RaisedBy([&] { d->get_Item(S("three")); }), "System.Collections.Generic.KeyNotFoundException");
  EXPECT_EQ(RaisedBy([&] { d->Add(S("one"), 5); }), "System.ArgumentException");
  EXPECT_EQ(RaisedBy([&] { d->Add(nullptr, 5); }), "System.ArgumentNullException");
  // Replacing the value of an existing key counts as a change too, although no entry is added, so
  // the loop fails when it moves on after the first set_Item.
  EXPECT_EQ(RaisedBy([&] {
              for (auto kv : *d) d->set_Item(kv.key, 7);
            }),
            "System.InvalidOperationException");
  d->Clear();
  EXPECT_EQ(d->get_Count(), 0);
  EXPECT_TRUE(Keys(*d).empty());
}

TEST(Dictionary, EntriesSurviveCollections) {
  Ref<Dictionary<Ref<rt::String>, Ref<rt::String>>> d = rt::New<Dictionary<Ref<rt::String>, Ref<rt::String>>>();
  // Once each Add returns, no Ref in the test holds these strings. They survive only if the
  // collector follows the references inside the dictionary's entries.
  for (int i = 0; i < 500; ++i) d->Add(S(("k" + std::to_string(i)).c_str()), S(("v" + std::to_string(i)).c_str()));
  rt::CollectGarbage();
  rt::NewArray<uint8_t>(1 << 20);  // reuse freed memory, if anything was wrongly freed
  rt::CollectGarbage();
  // The lookups use newly made key strings, so a hit depends on the text of the stored keys being
  // intact as well as that of the values.
  for (int i = 0; i < 500; i += 37)
    EXPECT_EQ(U8(d->get_Item(S(("k" + std::to_string(i)).c_str()))), "v" + std::to_string(i));
}

TEST(Hashtable, InsertionOrderAndValueKeys) {
  Ref<sys::Collections::Hashtable> h = rt::New<sys::Collections::Hashtable>();
  const int32_t keys[] = {42, 7, 1000, -3};
  for (int32_t k : keys) h->Add(rt::BoxValue(k), S(std::to_string(k).c_str()));
  h->set_Item(S("name"), S("x"));
  std::vector<std::string> order;
  // The cast relies on every value put in above being a string; a null value would print as
  // <null>.
  for (auto e : *h) order.push_back(U8(e.Value.get() ? static_cast<rt::String*>(e.Value.get()) : nullptr));
  EXPECT_EQ(order, (std::vector<std::string>{"42", "7", "1000", "-3", "x"}));
  // A fresh box of the same value finds the entry; a missing key answers null.
  EXPECT_EQ(U8(static_cast<rt::String*>(h->get_Item(rt::BoxValue(int32_t(1000))).get())), "1000");
  EXPECT_TRUE(h->get_Item(rt::BoxValue(int32_t(5))).is_null_ref());
  EXPECT_FALSE(h->ContainsKey(rt::BoxValue(int64_t(42))));  // another value type is another key
  h->Remove(rt::BoxValue(int32_t(7)));
  h->Remove(rt::BoxValue(int32_t(8)));  // missing: no error
  // Five entries minus the 7; removing the absent 8 changes nothing.
  EXPECT_EQ(h->get_Count(), 4);
}

// The engine knows the collections by their interfaces: it finds IList, IDictionary and
// IDisposable by name and calls an interface's method on whatever object implements it.
TEST(CollectionInterfaces, TheObjectCollectionsAnswerThroughTheirInterfacesByName) {
  const rt::ClassRecord* list = rt::ClassByName(rt::CoreImage(), "System.Collections", "IList");
  const rt::ClassRecord* dictionary = rt::ClassByName(rt::CoreImage(), "System.Collections", "IDictionary");
  const rt::ClassRecord* disposable = rt::ClassByName(rt::CoreImage(), "System", "IDisposable");
  ASSERT_NE(list, nullptr);
  ASSERT_NE(dictionary, nullptr);
  ASSERT_NE(disposable, nullptr);
  EXPECT_NE(disposable->FindMethod("Dispose", 0), nullptr);
  // IsSubclassOf answers for interfaces as well as base classes. The negative check of Hashtable
  // against IList shows that it does not simply accept any interface.
  EXPECT_TRUE(sys::Collections::ArrayList::StaticClass()->IsSubclassOf(list));
  EXPECT_TRUE(sys::Collections::Hashtable::StaticClass()->IsSubclassOf(dictionary));
  EXPECT_FALSE(sys::Collections::Hashtable::StaticClass()->IsSubclassOf(list));

  // One call by name per interface member: (interface, method, arguments, target, expected result).
  Ref<sys::Collections::ArrayList> items = rt::New<sys::Collections::ArrayList>();
  items->Add(S("a"));
  items->Add(S("b"));
  Ref<sys::Collections::Hashtable> table = rt::New<sys::Collections::Hashtable>();
  table->Add(S("k"), S("v"));
  rt::Object* key = S("k").get();
  rt::Object* absent = S("absent").get();
  rt::Object* second = S("b").get();
  // Passed by address below: a value-type argument reaches InvokeMethod as a pointer to the value,
  // while an object argument is the object pointer itself.
  int32_t one = 1;
  struct Case {
    const rt::ClassRecord* klass;
    const char* method;
    rt::Object* target;
    void* argument;  // one argument or none
    std::string expected;
  };
  const Case cases[] = {
      {list, "get_Count", items.get(), nullptr, "2"},
      {list, "IndexOf", items.get(), second, "1"},
      {list, "get_Item", items.get(), &one, "b"},
      {list, "Contains", items.get(), absent, "False"},
      {dictionary, "get_Count", table.get(), nullptr, "1"},
      {dictionary, "Contains", table.get(), key, "True"},
      {dictionary, "get_Item", table.get(), key, "v"},
      {dictionary, "get_Item", table.get(), absent, "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.klass->name) + "." + c.method);
    // The record comes from the interface and not from the target's class, so the invocation has
    // to find the target's own implementation. The lookup takes the argument count along with the
    // name.
    const rt::MethodRecord* method = c.klass->FindMethod(c.method, c.argument != nullptr ? 1 : 0);
    ASSERT_NE(method, nullptr);
    void* args[] = {c.argument};
    sys::Exception* raised = nullptr;
    rt::Object* result = rt::InvokeMethod(method, c.target, args, &raised);
    ASSERT_EQ(raised, nullptr);
    // Numbers and booleans come back boxed and are unwrapped according to their exact class. A
    // null result, or one of a class not handled here, keeps the text <null>.
    std::string text = "<null>";
    if (result != nullptr && result->klass_ == rt::String::StaticClass())
      text = U8(static_cast<rt::String*>(result));
    else if (result != nullptr && result->klass_ == rt::ClassOf<int32_t>())
      text = std::to_string(*static_cast<int32_t*>(rt::UnboxAddress(result)));
    else if (result != nullptr && result->klass_ == rt::ClassOf<bool>())
      text = *static_cast<bool*>(rt::UnboxAddress(result)) ? "True" : "False";
    EXPECT_EQ(text, c.expected);
  }
  // Clear through the interfaces empties both.
  sys::Exception* raised = nullptr;
  // Clear has no parameters, so the argument array may be null.
  rt::InvokeMethod(list->FindMethod("Clear", 0), items.get(), nullptr, &raised);
  rt::InvokeMethod(dictionary->FindMethod("Clear", 0), table.get(), nullptr, &raised);
  EXPECT_EQ(raised, nullptr);
  EXPECT_EQ(items->get_Count(), 0);
  EXPECT_EQ(table->get_Count(), 0);
}

TEST(StackQueue, OrderAndEmptyErrors) {
  Ref<sys::Stack<int32_t>> s = rt::New<sys::Stack<int32_t>>();
  Ref<sys::Queue<int32_t>> q = rt::New<sys::Queue<int32_t>>();
  for (int32_t i = 1; i <= 6; ++i) {
    s->Push(i);
    q->Enqueue(i);
  }
  EXPECT_EQ(s->Pop(), 6);
  EXPECT_EQ(q->Dequeue(), 1);
  q->Enqueue(7);  // wraps around the ring
  std::vector<int32_t> so, qo;
  // Enumerating a stack starts at the top, with the element Pop would give next; a queue starts
  // with its oldest element.
  for (int32_t v : *s) so.push_back(v);
  for (int32_t v : *q) qo.push_back(v);
  EXPECT_EQ(so, (std::vector<int32_t>{5, 4, 3, 2, 1}));
  EXPECT_EQ(qo, (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
  // ToArray keeps the order of enumeration: the top of the stack comes first, the newest queue
  // element last.
  EXPECT_EQ(s->ToArray()->Items()[0], 5);
  EXPECT_EQ(q->ToArray()->Items()[5], 7);
  s->Clear();
  q->Clear();
  EXPECT_EQ(RaisedBy([&] { s->Pop(); }), "System.InvalidOperationException");
  EXPECT_EQ(RaisedBy([&] { q->Peek(); }), "System.InvalidOperationException");
  Ref<sys::Collections::Stack> objects = rt::New<sys::Collections::Stack>();
  objects->Push(S("a"));
  // The class is not generic, so its name carries no arity suffix like the one in List`1.
  EXPECT_EQ(objects->klass_->FullName(), "System.Collections.Stack");
  EXPECT_TRUE(objects->Contains(S("a")));
}

}  // namespace
