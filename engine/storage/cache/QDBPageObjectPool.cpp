#include "engine/storage/cache/QDBPageObjectPool.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "engine/storage/cache/QDBPageSlabReserve.h"
#include "engine/storage/cache/QDBPoolMemory.h"

namespace qdb {

namespace {

constexpr std::size_t kObjectSlabBytes = TQDBPageSlabReserve::kSlabBytes;
// Room for a slab's head before its first object.
constexpr std::size_t kFirstObjectOffset = 64;

}  // namespace

// The head of a slab, at its start; the objects follow. A slab lies on its own size's
// boundary (a huge page's), so an object finds its slab by its address alone.
struct TQDBPageObjectPool::TSlab {
  TSlab* Prev = nullptr;
  TSlab* Next = nullptr;
  // Objects given back, each holding the next one's address.
  void* Free = nullptr;
  // Objects handed out from the start of the slab's room, given back or not.
  std::size_t Carved = 0;
  std::size_t InUse = 0;
  bool WithRoom = false;
};

TQDBPageObjectPool::TQDBPageObjectPool(std::size_t ObjectBytes)
    : FObjectBytes(RoundUpTo(std::max(ObjectBytes, sizeof(void*)), kPoolAlignment)) {
  static_assert(sizeof(TSlab) <= kFirstObjectOffset && kFirstObjectOffset % kPoolAlignment == 0);
}

TQDBPageObjectPool::~TQDBPageObjectPool() {
  while (FWithRoom != nullptr) {
    TSlab* slab = FWithRoom;
    UnlinkWithRoom(*slab);
    UnpoisonPoolMemory(slab, kObjectSlabBytes);
    TQDBPageSlabReserve::Process().Give(reinterpret_cast<std::byte*>(slab));
  }
}

std::size_t TQDBPageObjectPool::ObjectsPerSlab() const { return (kObjectSlabBytes - kFirstObjectOffset) / FObjectBytes; }

bool TQDBPageObjectPool::IsFull(const TSlab& Slab) const {
  return Slab.Free == nullptr && Slab.Carved == ObjectsPerSlab();
}

TQDBPageObjectPool::TSlab* TQDBPageObjectPool::SlabOf(void* Object) const {
  return reinterpret_cast<TSlab*>(reinterpret_cast<std::uintptr_t>(Object) & ~std::uintptr_t(kObjectSlabBytes - 1));
}

void* TQDBPageObjectPool::Take() {
  const std::lock_guard lock(FMutex);
  TSlab* slab = FWithRoom != nullptr ? FWithRoom : AddSlab();
  void* object = slab->Free;
  if (object != nullptr) {
    UnpoisonPoolMemory(object, FObjectBytes);
    slab->Free = *static_cast<void**>(object);
  } else {
    object = reinterpret_cast<std::byte*>(slab) + kFirstObjectOffset + slab->Carved * FObjectBytes;
    ++slab->Carved;
    UnpoisonPoolMemory(object, FObjectBytes);
  }
  ++slab->InUse;
  ++FObjectsInUse;
  if (IsFull(*slab)) UnlinkWithRoom(*slab);
  return object;
}

void TQDBPageObjectPool::Give(void* Object) {
  const std::lock_guard lock(FMutex);
  TSlab* slab = SlabOf(Object);
  *static_cast<void**>(Object) = slab->Free;
  slab->Free = Object;
  PoisonPoolMemory(Object, FObjectBytes);
  --slab->InUse;
  --FObjectsInUse;
  if (!slab->WithRoom) LinkWithRoom(*slab);
  // An emptied slab goes back, but for the last one: a cache that adds and drops a page
  // now and then would otherwise take and give back a slab each time.
  if (slab->InUse == 0 && FSlabs > 1) {
    UnlinkWithRoom(*slab);
    --FSlabs;
    UnpoisonPoolMemory(slab, kObjectSlabBytes);
    TQDBPageSlabReserve::Process().Give(reinterpret_cast<std::byte*>(slab));
  }
}

TQDBPageObjectPool::TSlab* TQDBPageObjectPool::AddSlab() {
  bool fresh = false;
  std::byte* memory = TQDBPageSlabReserve::Process().Take(fresh);
  if (memory == nullptr) throw std::bad_alloc();
  auto* slab = new (memory) TSlab;
  PoisonPoolMemory(memory + kFirstObjectOffset, kObjectSlabBytes - kFirstObjectOffset);
  ++FSlabs;
  LinkWithRoom(*slab);
  return slab;
}

void TQDBPageObjectPool::LinkWithRoom(TSlab& Slab) {
  Slab.Prev = nullptr;
  Slab.Next = FWithRoom;
  if (FWithRoom != nullptr) FWithRoom->Prev = &Slab;
  FWithRoom = &Slab;
  Slab.WithRoom = true;
}

void TQDBPageObjectPool::UnlinkWithRoom(TSlab& Slab) {
  (Slab.Prev != nullptr ? Slab.Prev->Next : FWithRoom) = Slab.Next;
  if (Slab.Next != nullptr) Slab.Next->Prev = Slab.Prev;
  Slab.Prev = Slab.Next = nullptr;
  Slab.WithRoom = false;
}

std::size_t TQDBPageObjectPool::ObjectsInUse() const {
  const std::lock_guard lock(FMutex);
  return FObjectsInUse;
}

std::size_t TQDBPageObjectPool::Slabs() const {
  const std::lock_guard lock(FMutex);
  return FSlabs;
}

}  // namespace qdb
