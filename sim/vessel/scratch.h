// Working storage on loan for the bookkeeping that the SDK's calls do inside a step (a docked pair undocked and
// docked again in every frame, a docked vessel's spin set): the storage stays with the pool from call to call,
// so that once it has grown to what the calls need they allocate nothing. Loans nest (a module that docks from
// its dock event, a structure gathered while another is in use), each getting its own object; they end in the
// reverse order of their start, as the scopes that hold them do.
#pragma once

#include <memory>
#include <vector>

namespace sim {

// An object of type T from the pool, with whatever contents its last borrower left in it.
template <class T>
class Scratch {
 public:
  Scratch() {
    Pool &p = ThePool();
    if (p.lent == p.objects.size()) p.objects.push_back(std::make_unique<T>());
    object_ = p.objects[p.lent++].get();
  }
  ~Scratch() { --ThePool().lent; }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;

  T &operator*() const { return *object_; }
  T *operator->() const { return object_; }

 private:
  struct Pool {
    std::vector<std::unique_ptr<T>> objects;
    size_t lent = 0;  // objects[0, lent) are on loan
  };
  static Pool &ThePool() {
    static thread_local Pool pool;
    return pool;
  }

  T *object_;
};

}  // namespace sim
