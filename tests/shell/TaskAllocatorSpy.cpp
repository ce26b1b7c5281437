/*
 * Counts the COM task allocator's traffic. Registration makes the allocator call the Pre and Post
 * hooks around its operations, and the hooks pass blocks and sizes on unchanged. The counters
 * share one mutex, because allocations and frees can come from different threads.
 */
#include "TaskAllocatorSpy.h"

#include <stdexcept>
#include <string>

namespace kestrin::shell::test {

TaskAllocatorSpy::TaskAllocatorSpy() {
  const HRESULT registered = CoRegisterMallocSpy(this);
  if (FAILED(registered)) {
    throw std::runtime_error("CoRegisterMallocSpy failed: " + std::to_string(static_cast<unsigned long>(registered)));
  }
}

// Blocks still out when the spy goes keep it registered until they are freed; the spy object
// must outlive that, so tests keep one for the whole run.
TaskAllocatorSpy::~TaskAllocatorSpy() { CoRevokeMallocSpy(); }

HRESULT TaskAllocatorSpy::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IMallocSpy) {
    *object = static_cast<IMallocSpy*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

void* TaskAllocatorSpy::PostAlloc(void* block) {
  if (block) {
    const std::lock_guard lock(mutex_);
    ++allocated_;
  }
  return block;
}

// Runs before the free. The ignored BOOL says whether the block was allocated under the spy, so
// frees of older blocks count too and Outstanding can fall below zero.
void* TaskAllocatorSpy::PreFree(void* block, BOOL) {
  if (block) {
    const std::lock_guard lock(mutex_);
    // The entry outlives the free, so a second free of the same address gives 2.
    if (const auto found = tracked_.find(block); found != tracked_.end()) ++found->second;
    ++freedCount_;
  }
  return block;
}

SIZE_T TaskAllocatorSpy::PreRealloc(void* block, SIZE_T size, void** newBlock, BOOL) {
  *newBlock = block;
  return size;
}

void* TaskAllocatorSpy::PostRealloc(void* block, BOOL) { return block; }

void TaskAllocatorSpy::Track(const void* block) {
  const std::lock_guard lock(mutex_);
  // Tracking an address again restarts its count at 0.
  tracked_[block] = 0;
}

int TaskAllocatorSpy::TimesFreed(const void* block) const {
  const std::lock_guard lock(mutex_);
  const auto found = tracked_.find(block);
  if (found == tracked_.end()) throw std::logic_error("the block is not tracked");
  return found->second;
}

long TaskAllocatorSpy::Outstanding() const {
  const std::lock_guard lock(mutex_);
  return allocated_ - freedCount_;
}

}  // namespace kestrin::shell::test
