#pragma once
// TQDBPageObjectPool: memory for objects of one size (the process's TQDBPage objects) in
// the large slabs of the page slab reserve, apart from the heap. A transaction keeps
// every page it adds until its commit, and a cache keeps the pages it read: on the heap
// their objects, a quarter of a small page's frame, grew it by tens of megabytes in
// between the short-lived blocks of the same work (a value's stream buffers), so that
// each of those blocks came from memory the system had just handed out, faulted in and
// zeroed one system page at a time, and the objects of a closed cache left holes the
// heap could not give back. Here they fill slabs that the system maps a huge page at a
// time, an object given back serves the next one, and a slab whose objects have all
// been given back returns to the reserve, unless it is the pool's last one.
//
// Objects are aligned for any field. Safe to use from any thread. Under
// AddressSanitizer an object is poisoned while the pool holds it.

#include <cstddef>
#include <mutex>

namespace qdb {

class TQDBPageObjectPool {
public:
  explicit TQDBPageObjectPool(std::size_t ObjectBytes);
  TQDBPageObjectPool(const TQDBPageObjectPool&) = delete;
  TQDBPageObjectPool& operator=(const TQDBPageObjectPool&) = delete;
  // Every object must have been given back.
  ~TQDBPageObjectPool();

  std::size_t ObjectBytes() const { return FObjectBytes; }
  // Memory for one object; std::bad_alloc when the system has no memory for a slab.
  void* Take();
  // Memory Take handed out.
  void Give(void* Object);

  std::size_t ObjectsInUse() const;
  // The slabs the pool holds.
  std::size_t Slabs() const;
  // How many objects one slab holds.
  std::size_t ObjectsPerSlab() const;

private:
  struct TSlab;

  TSlab* SlabOf(void* Object) const;
  TSlab* AddSlab();
  void LinkWithRoom(TSlab& Slab);
  void UnlinkWithRoom(TSlab& Slab);
  bool IsFull(const TSlab& Slab) const;

  const std::size_t FObjectBytes;
  mutable std::mutex FMutex;
  // Slabs with room for another object, linked through their heads.
  TSlab* FWithRoom = nullptr;
  std::size_t FSlabs = 0;
  std::size_t FObjectsInUse = 0;
};

}  // namespace qdb
