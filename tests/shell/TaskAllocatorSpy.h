// Watches the COM task allocator, which is the shell's allocator: which blocks are freed, and how
// many are allocated and freed, while the spy is registered.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <objidl.h>

#include <map>
#include <mutex>

// COM objects are released through Release and never deleted through an interface pointer, so
// the interfaces' lack of a virtual destructor is no hazard here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace kestrin::shell::test {

class TaskAllocatorSpy final : public IMallocSpy {
 public:
  // Registers the spy for the process; throws std::runtime_error when it cannot.
  TaskAllocatorSpy();
  TaskAllocatorSpy(const TaskAllocatorSpy&) = delete;
  TaskAllocatorSpy& operator=(const TaskAllocatorSpy&) = delete;
  virtual ~TaskAllocatorSpy();

  // Counts the frees of a block that is allocated now, from now on: a freed block's address
  // comes back for later blocks.
  void Track(const void* block);
  // How often a tracked block was freed since it was tracked.
  int TimesFreed(const void* block) const;
  // Blocks allocated minus blocks freed since the spy was registered.
  long Outstanding() const;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T size) override { return size; }
  void* STDMETHODCALLTYPE PostAlloc(void* block) override;
  void* STDMETHODCALLTYPE PreFree(void* block, BOOL) override;
  void STDMETHODCALLTYPE PostFree(BOOL) override {}
  SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T size, void** newBlock, BOOL) override;
  void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override;
  void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
  SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T size, BOOL) override { return size; }
  void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
  int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int answer) override { return answer; }
  void STDMETHODCALLTYPE PreHeapMinimize() override {}
  void STDMETHODCALLTYPE PostHeapMinimize() override {}

 private:
  mutable std::mutex mutex_;
  std::map<const void*, int> tracked_;  // block, times freed
  long allocated_ = 0;
  long freedCount_ = 0;
};

}  // namespace kestrin::shell::test

#pragma GCC diagnostic pop
