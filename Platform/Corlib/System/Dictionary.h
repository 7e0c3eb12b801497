#pragma once
// System.Collections.Generic.Dictionary<K,V> (and the storage of Hashtable).
//
// Enumeration follows insertion order, always: the game's results and hand
// columns are built by iterating dictionaries, and address-based hash codes
// must never change what they see. Entries are appended; a removed entry
// leaves a hole that enumeration skips and that is never reused, and the
// holes are squeezed out when the entry arrays grow. Replacing a value keeps
// the key's place.
//
// Storage (all managed arrays, zero-filled so "0" means empty):
//   _buckets[b]      1 + index of the first entry of bucket b, or 0
//   _links[2i]       hash code of entry i (non-negative), -1 for a hole
//   _links[2i + 1]   1 + index of the next entry in the bucket, or 0
//   _keys[i], _values[i]
// Errors: null keys raise ArgumentNullException, a duplicate Add
// ArgumentException, a missing key in get_Item KeyNotFoundException; a
// change during iteration InvalidOperationException.
// Threads: one thread at a time.
#include "Platform/Corlib/System/List.h"

namespace sys {

template <class K, class V>
struct KeyValuePair {
  K key;
  V value;
  K get_Key() const { return key; }
  V get_Value() const { return value; }
};

template <class K, class V>
class Dictionary : public rt::Object {
  OLX_CLASS(Dictionary, rt::Object)

 public:
  using Eq = corlib::DefaultEquality<K>;

  rt::Ref<rt::Array<int32_t>> _buckets;
  rt::Ref<rt::Array<int32_t>> _links;
  rt::Ref<rt::Array<K>> _keys;
  rt::Ref<rt::Array<V>> _values;
  int32_t _used;   // entries appended so far, holes included
  int32_t _holes;  // removed entries not yet squeezed out
  int32_t _version;

  void ctor() {}
  void ctor(int32_t capacity) {
    if (capacity < 0) corlib::ThrowArgumentOutOfRange("capacity");
    if (capacity > 0) Resize(capacity);
  }

  int32_t get_Count() const { return _used - _holes; }

  V get_Item(const K& key) const {
    const int32_t i = Find(key);
    if (i < 0) corlib::ThrowKeyNotFound();
    return _values->Items()[i];
  }
  void set_Item(const K& key, V value) { Insert(key, value, false); }
  void Add(const K& key, V value) { Insert(key, value, true); }
  bool TryGetValue(const K& key, V& value) const {
    const int32_t i = Find(key);
    value = i < 0 ? V{} : _values->Items()[i];
    return i >= 0;
  }
  bool ContainsKey(const K& key) const { return Find(key) >= 0; }
  bool ContainsValue(const V& value) const {
    for (int32_t i = 0; i < _used; ++i)
      if (Live(i) && corlib::DefaultEquality<V>::Equal(_values->Items()[i], value)) return true;
    return false;
  }
  bool Remove(const K& key) {
    if (Eq::IsNull(key)) corlib::ThrowArgumentNull("key");
    if (!_buckets) return false;
    const int32_t h = HashOf(key);
    int32_t* link = &_buckets->Items()[h % _buckets->Length()];
    while (*link != 0) {
      const int32_t i = *link - 1;
      int32_t* entry = &_links->Items()[2 * i];
      if (entry[0] == h && Eq::Equal(_keys->Items()[i], key)) {
        *link = entry[1];
        entry[0] = -1;
        entry[1] = 0;
        _keys->Items()[i] = K{};
        _values->Items()[i] = V{};
        ++_holes;
        ++_version;
        return true;
      }
      link = &entry[1];
    }
    return false;
  }
  void Clear() {
    if (_used == 0) return;
    std::fill(_buckets->begin(), _buckets->end(), 0);
    std::fill(_links->begin(), _links->end(), 0);
    std::fill(_keys->begin(), _keys->end(), K{});
    std::fill(_values->begin(), _values->end(), V{});
    _used = 0;
    _holes = 0;
    ++_version;
  }

  // Snapshots in enumeration order.
  rt::Ref<List<K>> get_Keys() const {
    rt::Ref<List<K>> out = rt::New<List<K>>(get_Count());
    for (int32_t i = 0; i < _used; ++i)
      if (Live(i)) out->Add(_keys->Items()[i]);
    return out;
  }
  rt::Ref<List<V>> get_Values() const {
    rt::Ref<List<V>> out = rt::New<List<V>>(get_Count());
    for (int32_t i = 0; i < _used; ++i)
      if (Live(i)) out->Add(_values->Items()[i]);
    return out;
  }

  class Iterator {
   public:
    Iterator(const Dictionary* d, int32_t index) : d_(d), index_(index), version_(d->_version) { Skip(); }
    KeyValuePair<K, V> operator*() const { return {d_->_keys->Items()[index_], d_->_values->Items()[index_]}; }
    Iterator& operator++() {
      ++index_;
      Skip();
      return *this;
    }
    bool operator!=(const Iterator&) const {
      if (version_ != d_->_version) corlib::ThrowCollectionModified();
      return index_ < d_->_used;
    }

   private:
    void Skip() {
      while (index_ < d_->_used && !d_->Live(index_)) ++index_;
    }
    const Dictionary* d_;
    int32_t index_;
    int32_t version_;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, _used); }

  // Position of the key's entry, or -1.
  int32_t Find(const K& key) const {
    if (Eq::IsNull(key)) corlib::ThrowArgumentNull("key");
    if (!_buckets) return -1;
    const int32_t h = HashOf(key);
    for (int32_t link = _buckets->Items()[h % _buckets->Length()]; link != 0;) {
      const int32_t i = link - 1;
      const int32_t* entry = &_links->Items()[2 * i];
      if (entry[0] == h && Eq::Equal(_keys->Items()[i], key)) return i;
      link = entry[1];
    }
    return -1;
  }
  bool Live(int32_t i) const { return _links->Items()[2 * i] >= 0; }

 private:
  static int32_t HashOf(const K& key) { return Eq::Hash(key) & 0x7fffffff; }

  void Insert(const K& key, V value, bool add) {
    const int32_t found = Find(key);
    if (found >= 0) {
      if (add) corlib::ThrowArgument("An element with the same key already exists in the dictionary.");
      _values->Items()[found] = value;
      ++_version;
      return;
    }
    if (!_keys || _used == _keys->Length()) Resize(get_Count() < 2 ? 4 : get_Count() * 2);
    const int32_t h = HashOf(key);
    const int32_t i = _used++;
    int32_t& bucket = _buckets->Items()[h % _buckets->Length()];
    _links->Items()[2 * i] = h;
    _links->Items()[2 * i + 1] = bucket;
    bucket = i + 1;
    _keys->Items()[i] = key;
    _values->Items()[i] = value;
    ++_version;
  }

  // New arrays of `capacity` entries holding the live entries in order.
  void Resize(int32_t capacity) {
    if (capacity < get_Count() + 1) capacity = get_Count() + 1;
    rt::Ref<rt::Array<int32_t>> buckets = rt::NewArray<int32_t>(capacity);
    rt::Ref<rt::Array<int32_t>> links = rt::NewArray<int32_t>(2 * capacity);
    rt::Ref<rt::Array<K>> keys = rt::NewArray<K>(capacity);
    rt::Ref<rt::Array<V>> values = rt::NewArray<V>(capacity);
    int32_t n = 0;
    for (int32_t i = 0; i < _used; ++i) {
      if (!Live(i)) continue;
      const int32_t h = _links->Items()[2 * i];
      int32_t& bucket = buckets->Items()[h % capacity];
      links->Items()[2 * n] = h;
      links->Items()[2 * n + 1] = bucket;
      bucket = n + 1;
      keys->Items()[n] = _keys->Items()[i];
      values->Items()[n] = _values->Items()[i];
      ++n;
    }
    _buckets = buckets;
    _links = links;
    _keys = keys;
    _values = values;
    _used = n;
    _holes = 0;
  }
};

template <class K, class V>
const rt::ClassRecord* Dictionary<K, V>::StaticClass() {
  using D = Dictionary<K, V>;
  static const rt::ClassRecord* record = rt::BuildClass<D>(
      "Dictionary`2", "System.Collections.Generic", rt::kCoreImageName, [](rt::ClassBuilder<D>& c) {
        c.generic_instance({&rt::ClassOf<K>, &rt::ClassOf<V>});
        c.field("_buckets", &D::_buckets, rt::Private);
        c.field("_links", &D::_links, rt::Private);
        c.field("_keys", &D::_keys, rt::Private);
        c.field("_values", &D::_values, rt::Private);
        c.field("_used", &D::_used, rt::Private);
        c.field("_holes", &D::_holes, rt::Private);
        c.field("_version", &D::_version, rt::Private);
        c.ctor(rt::overload<void()>(&D::ctor));
        c.property("Count", &D::get_Count);
      });
  return record;
}

}  // namespace sys
