#pragma once
// The non-generic collections of System.Collections: Hashtable (insertion
// ordered, like Dictionary), ArrayList, Stack and Queue of objects, and the
// interfaces the engine knows them by: IList (ArrayList) and IDictionary
// (Hashtable). System.IDisposable lives here too.
// Hashtable's indexer answers null for a missing key instead of raising.
// Threads: one thread at a time.
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/StackQueue.h"

namespace sys {

// Releases what an object holds before the collector gets to it.
class IDisposable {
  OLX_INTERFACE(IDisposable)
  virtual void Dispose() = 0;
};

}  // namespace sys

namespace sys::Collections {

using ObjectRef = rt::Ref<rt::Object>;

// An indexed list of objects.
class IList {
  OLX_INTERFACE(IList)
  virtual int32_t get_Count() = 0;
  virtual ObjectRef get_Item(int32_t index) = 0;
  virtual void set_Item(int32_t index, ObjectRef value) = 0;
  virtual void Insert(int32_t index, ObjectRef value) = 0;
  virtual void RemoveAt(int32_t index) = 0;
  virtual int32_t IndexOf(ObjectRef value) = 0;
  virtual bool Contains(ObjectRef value) = 0;
  virtual void Clear() = 0;
};

// Values by key; a missing key reads as null.
class IDictionary {
  OLX_INTERFACE(IDictionary)
  virtual int32_t get_Count() = 0;
  virtual ObjectRef get_Item(ObjectRef key) = 0;
  virtual void set_Item(ObjectRef key, ObjectRef value) = 0;
  virtual void Add(ObjectRef key, ObjectRef value) = 0;
  virtual bool Contains(ObjectRef key) = 0;
  virtual void Remove(ObjectRef key) = 0;
  virtual void Clear() = 0;
};

struct DictionaryEntry {
  ObjectRef Key;
  ObjectRef Value;
};

class Hashtable : public rt::Object, public IDictionary {
  OLX_CLASS(Hashtable, rt::Object)

 public:
  using Table = Dictionary<ObjectRef, ObjectRef>;
  rt::Ref<Table> table_;

  void ctor() { table_ = rt::New<Table>(); }
  int32_t get_Count() override { return table_->get_Count(); }
  ObjectRef get_Item(ObjectRef key) override {
    ObjectRef value;
    table_->TryGetValue(key, value);
    return value;
  }
  void set_Item(ObjectRef key, ObjectRef value) override { table_->set_Item(key, value); }
  void Add(ObjectRef key, ObjectRef value) override { table_->Add(key, value); }
  bool ContainsKey(ObjectRef key) { return table_->ContainsKey(key); }
  bool Contains(ObjectRef key) override { return table_->ContainsKey(key); }
  bool ContainsValue(ObjectRef value) { return table_->ContainsValue(value); }
  void Remove(ObjectRef key) override { table_->Remove(key); }
  void Clear() override { table_->Clear(); }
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

class ArrayList : public List<ObjectRef>, public IList {
  OLX_CLASS(ArrayList, List<ObjectRef>)

 public:
  using List::Contains;
  using List::get_Count;
  using List::get_Item;
  using List::IndexOf;
  int32_t get_Count() override { return List::get_Count(); }
  ObjectRef get_Item(int32_t index) override { return List::get_Item(index); }
  void set_Item(int32_t index, ObjectRef value) override { List::set_Item(index, value); }
  void Insert(int32_t index, ObjectRef value) override { List::Insert(index, value); }
  void RemoveAt(int32_t index) override { List::RemoveAt(index); }
  int32_t IndexOf(ObjectRef value) override { return List::IndexOf(value); }
  bool Contains(ObjectRef value) override { return List::Contains(value); }
  void Clear() override { List::Clear(); }
};

class Stack : public sys::Stack<ObjectRef> {
  OLX_CLASS(Stack, sys::Stack<ObjectRef>)
};

class Queue : public sys::Queue<ObjectRef> {
  OLX_CLASS(Queue, sys::Queue<ObjectRef>)
};

}  // namespace sys::Collections
