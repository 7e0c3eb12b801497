#pragma once
// The non-generic collections of System.Collections: Hashtable (insertion
// ordered, like Dictionary), ArrayList, Stack and Queue of objects.
// Hashtable's indexer answers null for a missing key instead of raising.
// Threads: one thread at a time.
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/StackQueue.h"

namespace sys::Collections {

using ObjectRef = rt::Ref<rt::Object>;

struct DictionaryEntry {
  ObjectRef Key;
  ObjectRef Value;
};

class Hashtable : public rt::Object {
  OLX_CLASS(Hashtable, rt::Object)

 public:
  using Table = Dictionary<ObjectRef, ObjectRef>;
  rt::Ref<Table> table_;

  void ctor() { table_ = rt::New<Table>(); }
  int32_t get_Count() { return table_->get_Count(); }
  ObjectRef get_Item(ObjectRef key) {
    ObjectRef value;
    table_->TryGetValue(key, value);
    return value;
  }
  void set_Item(ObjectRef key, ObjectRef value) { table_->set_Item(key, value); }
  void Add(ObjectRef key, ObjectRef value) { table_->Add(key, value); }
  bool ContainsKey(ObjectRef key) { return table_->ContainsKey(key); }
  bool Contains(ObjectRef key) { return table_->ContainsKey(key); }
  bool ContainsValue(ObjectRef value) { return table_->ContainsValue(value); }
  void Remove(ObjectRef key) { table_->Remove(key); }
  void Clear() { table_->Clear(); }
  rt::Ref<List<ObjectRef>> get_Keys() { return table_->get_Keys(); }
  rt::Ref<List<ObjectRef>> get_Values() { return table_->get_Values(); }

  struct Iterator {
    Table::Iterator it;
    DictionaryEntry operator*() const {
      auto kv = *it;
      return {kv.key, kv.value};
    }
    Iterator& operator++() {
      ++it;
      return *this;
    }
    bool operator!=(const Iterator& e) const { return it != e.it; }
  };
  Iterator begin() const { return {table_->begin()}; }
  Iterator end() const { return {table_->end()}; }
};

class ArrayList : public List<ObjectRef> {
  OLX_CLASS(ArrayList, List<ObjectRef>)
};

class Stack : public sys::Stack<ObjectRef> {
  OLX_CLASS(Stack, sys::Stack<ObjectRef>)
};

class Queue : public sys::Queue<ObjectRef> {
  OLX_CLASS(Queue, sys::Queue<ObjectRef>)
};

}  // namespace sys::Collections
