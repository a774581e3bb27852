// The storage of a vessel's records of one kind (thrusters, docks, airfoils ...): the address of a record is
// the handle a module holds, so records never move, and a deleted one stays where it is, marked, so that a
// stale handle is recognised.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace sim {

// Records owned by a vessel, in creation order, in chunks (small ones first, then chunks of 16): a record
// never moves, so its address is its handle, and a vessel's records of one kind lie together in a few blocks.
// T has a `bool deleted`; a record is deleted through Remove, which keeps it where it is.
template <typename T>
class Records {
 public:
  // Every record, deleted ones included, in creation order; elements are T*.
  template <bool kLiveOnly>
  class View {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = T *;
      using difference_type = std::ptrdiff_t;
      using pointer = T **;
      using reference = T *;
      iterator(const Records *r, size_t i) : r_(r), i_(i) {
        if (i_ == 0) Skip();
      }
      T *operator*() const { return r_->chunks_[c_].get() + k_; }
      iterator &operator++() {
        Advance();
        Skip();
        return *this;
      }
      bool operator!=(const iterator &o) const { return i_ != o.i_; }
      bool operator==(const iterator &o) const { return i_ == o.i_; }

     private:
      void Advance() {
        ++i_;
        if (++k_ == ChunkSize(c_)) ++c_, k_ = 0;
      }
      void Skip() {
        if constexpr (kLiveOnly) {
          while (i_ < r_->size_ && (**this)->deleted) Advance();
        }
      }
      const Records *r_;
      size_t i_, c_ = 0, k_ = 0;  // index among all records, its chunk, its place in the chunk
    };
    explicit View(const Records *r) : r_(r) {}
    iterator begin() const { return {r_, 0}; }
    iterator end() const { return {r_, r_->size_}; }
    size_t size() const { return kLiveOnly ? r_->live_ : r_->size_; }
    bool empty() const { return size() == 0; }
    T *operator[](size_t i) const { return kLiveOnly ? r_->At(i) : r_->Slot(i); }

   private:
    const Records *r_;
  };

  Records() = default;
  Records(Records &&) = default;
  Records &operator=(Records &&) = default;

  T *Add(T r) {
    if (size_ == Capacity()) chunks_.push_back(std::make_unique<T[]>(ChunkSize(chunks_.size())));
    T *slot = Slot(size_);
    *slot = std::move(r);
    ++size_;
    ++live_;
    ++changes_;
    return slot;
  }
  void Remove(T &r) {
    if (r.deleted) return;
    r.deleted = true;
    --live_;
    ++changes_;
  }
  // The live record behind a handle, or nullptr.
  T *Find(const void *h) const {
    if (!h) return nullptr;
    const auto p = reinterpret_cast<uintptr_t>(h);
    for (size_t c = 0, first = 0; c < chunks_.size(); first += ChunkSize(c), ++c) {
      const auto base = reinterpret_cast<uintptr_t>(chunks_[c].get());
      const size_t used = std::min(ChunkSize(c), size_ - std::min(size_, first));
      if (p < base || p >= base + used * sizeof(T)) continue;
      if ((p - base) % sizeof(T) != 0) return nullptr;
      T *r = chunks_[c].get() + (p - base) / sizeof(T);
      return r->deleted ? nullptr : r;
    }
    return nullptr;
  }
  View<true> Live() const { return View<true>(this); }
  View<false> All() const { return View<false>(this); }  // deleted ones included
  size_t Count() const { return live_; }
  // The i-th live record, or nullptr.
  T *At(size_t i) const {
    for (T *r : Live()) {
      if (i-- == 0) return r;
    }
    return nullptr;
  }
  // Index among the live records; -1 if not live.
  int IndexOf(const T *p) const {
    int i = 0;
    for (const T *r : Live()) {
      if (r == p) return i;
      ++i;
    }
    return -1;
  }
  // Goes up with every record added or removed.
  unsigned long Changes() const { return changes_; }

 private:
  // Chunks of 1, 3, then 16 records: a kind of which a vessel has one or a few wastes little.
  static constexpr size_t kChunk = 16;
  static size_t ChunkSize(size_t c) { return c == 0 ? 1 : c == 1 ? 3 : kChunk; }
  size_t Capacity() const { return chunks_.size() < 2 ? chunks_.size() : 4 + kChunk * (chunks_.size() - 2); }
  T *Slot(size_t i) const {
    if (i < 4) return i == 0 ? chunks_[0].get() : chunks_[1].get() + (i - 1);
    return chunks_[2 + (i - 4) / kChunk].get() + (i - 4) % kChunk;
  }

  std::vector<std::unique_ptr<T[]>> chunks_;
  size_t size_ = 0;  // records made, deleted ones included
  size_t live_ = 0;
  unsigned long changes_ = 0;
};

}  // namespace sim
