#pragma once
// System.Collections.Generic.List<T>: a growable array whose storage the
// engine reads directly. Fields in declaration order: the shared empty array
// (static), `_items` (the element array; its length is the capacity), `_size`
// and `_version`, which every change bumps. Iterating (range-for) after a
// change raises InvalidOperationException, like the class library's enumerator.
// Bad indices raise ArgumentOutOfRangeException.
// Threads: one thread at a time, as in the class library.
#include <algorithm>
#include <cstring>

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Corlib/System/ObjectEquality.h"
#include "Platform/Corlib/Text/StringOps.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Collector.h"

namespace corlib {
[[noreturn]] void ThrowCollectionModified();
}

namespace sys {

template <class T>
class List : public rt::Object {
  OLX_CLASS(List, rt::Object)

 public:
  using Items = rt::Array<T>;

  static inline rt::Ref<Items> emptyArray_;
  rt::Ref<Items> _items;
  int32_t _size;
  int32_t _version;

  void ctor() { _items = EmptyArray(); }
  void ctor(int32_t capacity) {
    if (capacity < 0) corlib::ThrowArgumentOutOfRange("capacity");
    _items = capacity == 0 ? EmptyArray() : rt::Ref<Items>(rt::NewArray<T>(capacity));
  }

  int32_t get_Count() const { return _size; }
  int32_t get_Capacity() const { return _items->Length(); }
  void set_Capacity(int32_t value) {
    if (value < _size) corlib::ThrowArgumentOutOfRange("value");
    if (value == _items->Length()) return;
    rt::Ref<Items> grown = value == 0 ? EmptyArray() : rt::Ref<Items>(rt::NewArray<T>(value));
    std::copy(_items->Items(), _items->Items() + _size, grown->Items());
    _items = grown;
  }

  T get_Item(int32_t index) const {
    if (uint32_t(index) >= uint32_t(_size)) corlib::ThrowArgumentOutOfRange("index");
    return _items->Items()[index];
  }
  void set_Item(int32_t index, T value) {
    if (uint32_t(index) >= uint32_t(_size)) corlib::ThrowArgumentOutOfRange("index");
    _items->Items()[index] = value;
    ++_version;
  }

  void Add(T item) {
    if (_size == _items->Length()) EnsureCapacity(_size + 1);
    _items->Items()[_size++] = item;
    ++_version;
  }
  void AddRange(rt::Ref<List> other) {
    if (!other) corlib::ThrowArgumentNull("collection");
    InsertRange(_size, other);
  }
  void Insert(int32_t index, T item) {
    if (uint32_t(index) > uint32_t(_size)) corlib::ThrowArgumentOutOfRange("index");
    if (_size == _items->Length()) EnsureCapacity(_size + 1);
    T* a = _items->Items();
    std::move_backward(a + index, a + _size, a + _size + 1);
    a[index] = item;
    ++_size;
    ++_version;
  }
  void InsertRange(int32_t index, rt::Ref<List> other) {
    if (!other) corlib::ThrowArgumentNull("collection");
    if (uint32_t(index) > uint32_t(_size)) corlib::ThrowArgumentOutOfRange("index");
    const int32_t n = other->_size;
    if (n == 0) return;
    // Copy first: `other` may be this list.
    rt::Ref<Items> copy = rt::NewArray<T>(n);
    std::copy(other->_items->Items(), other->_items->Items() + n, copy->Items());
    EnsureCapacity(_size + n);
    T* a = _items->Items();
    std::move_backward(a + index, a + _size, a + _size + n);
    std::copy(copy->Items(), copy->Items() + n, a + index);
    _size += n;
    ++_version;
  }
  bool Remove(T item) {
    const int32_t i = IndexOf(item);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
  }
  void RemoveAt(int32_t index) {
    if (uint32_t(index) >= uint32_t(_size)) corlib::ThrowArgumentOutOfRange("index");
    RemoveRange(index, 1);
  }
  void RemoveRange(int32_t index, int32_t count) {
    if (index < 0 || count < 0 || _size - index < count) corlib::ThrowArgumentOutOfRange("index");
    if (count == 0) return;
    T* a = _items->Items();
    std::move(a + index + count, a + _size, a + index);
    std::fill(a + _size - count, a + _size, T{});  // drop references for the collector
    _size -= count;
    ++_version;
  }
  void Clear() {
    std::fill(_items->Items(), _items->Items() + _size, T{});
    _size = 0;
    ++_version;
  }
  int32_t IndexOf(const T& item) const {
    for (int32_t i = 0; i < _size; ++i)
      if (corlib::DefaultEquality<T>::Equal(_items->Items()[i], item)) return i;
    return -1;
  }
  int32_t LastIndexOf(const T& item) const {
    for (int32_t i = _size - 1; i >= 0; --i)
      if (corlib::DefaultEquality<T>::Equal(_items->Items()[i], item)) return i;
    return -1;
  }
  bool Contains(const T& item) const { return IndexOf(item) >= 0; }
  void Reverse() {
    std::reverse(_items->Items(), _items->Items() + _size);
    ++_version;
  }
  // Unstable, like the class library's sort. `less` is any C++ comparison.
  template <class Less>
  void Sort(Less less) {
    std::sort(_items->Items(), _items->Items() + _size, less);
    ++_version;
  }
  // Values by value; strings by the invariant culture's order, null first.
  void Sort() {
    if constexpr (std::is_same_v<T, rt::Ref<rt::String>>) {
      Sort([](const T& a, const T& b) {
        if (!a || !b) return !a && b;
        return corlib::CompareText(a->View(), b->View(), corlib::Comparison::Culture) < 0;
      });
    } else {
      static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "Sort() without a comparison sorts values and strings");
      Sort([](const T& a, const T& b) { return a < b; });
    }
  }
  rt::Ref<Items> ToArray() const {
    rt::Ref<Items> out = rt::NewArray<T>(_size);
    std::copy(_items->Items(), _items->Items() + _size, out->Items());
    return out;
  }
  rt::Ref<List> GetRange(int32_t index, int32_t count) const {
    if (index < 0 || count < 0 || _size - index < count) corlib::ThrowArgumentOutOfRange("index");
    rt::Ref<List> out = rt::New<List>(count);
    std::copy(_items->Items() + index, _items->Items() + index + count, out->_items->Items());
    out->_size = count;
    return out;
  }
  void TrimExcess() {
    if (_size < int32_t(_items->Length() * 0.9)) set_Capacity(_size);
  }

  // Range-for with the enumerator's modification check.
  class Iterator {
   public:
    Iterator(const List* list, int32_t index) : list_(list), index_(index), version_(list->_version) {}
    T operator*() const { return list_->_items->Items()[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const Iterator& end) const {
      if (version_ != list_->_version) corlib::ThrowCollectionModified();
      return index_ < list_->_size && index_ != end.index_;
    }

   private:
    const List* list_;
    int32_t index_;
    int32_t version_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, INT32_MAX); }

  static rt::Ref<Items> EmptyArray() {
    if (!emptyArray_) emptyArray_ = rt::NewArray<T>(0);
    return emptyArray_;
  }

 private:
  void EnsureCapacity(int32_t minimum) {
    if (_items->Length() >= minimum) return;
    int32_t capacity = _items->Length() == 0 ? 4 : _items->Length() * 2;
    if (capacity < minimum) capacity = minimum;
    set_Capacity(capacity);
  }
};

template <class T>
const rt::ClassRecord* List<T>::StaticClass() {
  static const rt::ClassRecord* record =
      rt::BuildClass<List<T>>("List`1", "System.Collections.Generic", rt::kCoreImageName, [](rt::ClassBuilder<List<T>>& c) {
        c.generic_instance({&rt::ClassOf<T>});
        c.static_field("_emptyArray", &List<T>::emptyArray_, rt::Private);
        c.field("_items", &List<T>::_items, rt::Private);
        c.field("_size", &List<T>::_size, rt::Private);
        c.field("_version", &List<T>::_version, rt::Private);
        c.ctor(rt::overload<void()>(&List<T>::ctor));
        c.method("Add", &List<T>::Add);
        c.method("Clear", &List<T>::Clear);
        c.property("Count", &List<T>::get_Count);
        c.property("Item", &List<T>::get_Item, &List<T>::set_Item);
      });
  return record;
}

}  // namespace sys
