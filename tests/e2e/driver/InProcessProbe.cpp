#include "driver/InProcessProbe.h"

#include <psapi.h>

#include <condition_variable>
#include <cwchar>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "driver/RemoteBuffer.h"
#include "driver/Text.h"
#include "driver/Wait.h"
#include "platform/win32/Win32Handle.h"
#include "probe/ProbeRequests.h"

namespace kestrin::e2e {
namespace {

// CreateRemoteThread, given up after the test's patience. Wine starts the thread through the
// program's own process, and the call has been seen to block for good (with a message box on
// screen, and at the window's start), every later call for that program too: made on a thread of
// its own, such a hang fails one check instead of holding the whole suite until its timeout. A
// call given up on closes its thread's handle if it ever returns.
win32::ObjectHandle CreateRemoteThreadInTime(HANDLE process, LPTHREAD_START_ROUTINE start, void* param) {
  struct Call {
    std::mutex lock;
    std::condition_variable returned;
    bool done = false;
    bool abandoned = false;
    HANDLE thread = nullptr;
    DWORD error = 0;
  };
  auto call = std::make_shared<Call>();
  std::thread([call, process, start, param] {
    const HANDLE thread = CreateRemoteThread(process, nullptr, 0, start, param, 0, nullptr);
    const DWORD error = GetLastError();
    const std::lock_guard<std::mutex> hold(call->lock);
    if (call->abandoned) {
      if (thread != nullptr) CloseHandle(thread);
      return;
    }
    call->thread = thread;
    call->error = error;
    call->done = true;
    call->returned.notify_one();
  }).detach();
  std::unique_lock<std::mutex> hold(call->lock);
  if (!call->returned.wait_for(hold, kPatience, [&] { return call->done; })) {
    call->abandoned = true;
    throw std::runtime_error("CreateRemoteThread did not return in time");
  }
  if (call->thread == nullptr) {
    throw std::runtime_error("CreateRemoteThread failed, error " + std::to_string(call->error));
  }
  return win32::ObjectHandle(call->thread);
}

// Runs `start(param)` on a new thread of the process and waits for it to end.
void RunRemoteThread(HANDLE process, LPTHREAD_START_ROUTINE start, void* param) {
  const win32::ObjectHandle thread = CreateRemoteThreadInTime(process, start, param);
  if (WaitForSingleObject(thread.get(), static_cast<DWORD>(kPatience.count())) != WAIT_OBJECT_0) {
    throw std::runtime_error("the probe thread did not end in time");
  }
}

const wchar_t* BaseName(const wchar_t* path) {
  const wchar_t* slash = std::wcsrchr(path, L'\\');
  return slash != nullptr ? slash + 1 : path;
}

// The load address of a module in the process, by file name; null when it is not loaded.
HMODULE RemoteModule(HANDLE process, const wchar_t* fileName) {
  HMODULE modules[1024];
  DWORD needed = 0;
  if (!EnumProcessModules(process, modules, sizeof modules, &needed)) {
    throw std::runtime_error("EnumProcessModules failed, error " + std::to_string(GetLastError()));
  }
  for (DWORD index = 0; index < needed / sizeof(HMODULE) && index < 1024; ++index) {
    wchar_t name[MAX_PATH] = {};
    if (GetModuleFileNameExW(process, modules[index], name, MAX_PATH) && _wcsicmp(BaseName(name), fileName) == 0) {
      return modules[index];
    }
  }
  return nullptr;
}

// The address in the process of a routine of a module that both processes have loaded.
LPTHREAD_START_ROUTINE RemoteRoutine(HMODULE local, HMODULE remote, const char* routine) {
  const auto address = reinterpret_cast<const char*>(GetProcAddress(local, routine));
  if (address == nullptr) throw std::runtime_error(std::string("no routine ") + routine);
  const auto offset = address - reinterpret_cast<const char*>(local);
  return reinterpret_cast<LPTHREAD_START_ROUTINE>(reinterpret_cast<void*>(reinterpret_cast<char*>(remote) + offset));
}

}  // namespace

InProcessProbe::InProcessProbe(HANDLE process, std::wstring library)
    : process_(process), library_(std::move(library)) {}

InProcessProbe::~InProcessProbe() {
  if (localModule_ != nullptr) FreeLibrary(localModule_);
}

void InProcessProbe::LoadIntoProcess() {
  if (remoteModule_ != nullptr) return;
  localModule_ = LoadLibraryW(library_.c_str());
  if (localModule_ == nullptr) throw std::runtime_error("cannot load " + Narrow(library_));

  HMODULE remoteKernel = RemoteModule(process_, L"kernel32.dll");
  if (remoteKernel == nullptr) throw std::runtime_error("the program has no kernel32");
  RemoteBuffer path(process_, (library_.size() + 1) * sizeof(wchar_t));
  path.Write(library_.c_str(), (library_.size() + 1) * sizeof(wchar_t));
  RunRemoteThread(process_, RemoteRoutine(GetModuleHandleW(L"kernel32.dll"), remoteKernel, "LoadLibraryW"),
                  path.address());

  // The thread's exit code holds only 32 bits of the module handle, so look the module up.
  remoteModule_ = RemoteModule(process_, BaseName(library_.c_str()));
  if (remoteModule_ == nullptr) throw std::runtime_error("the probe library did not load into the program");
}

void InProcessProbe::Run(const char* routine, void* request, size_t size) {
  LoadIntoProcess();
  RemoteBuffer buffer(process_, size);
  buffer.Write(request, size);
  RunRemoteThread(process_, RemoteRoutine(localModule_, remoteModule_, routine), buffer.address());
  buffer.Read(request, size);
}

void InProcessProbe::DropPath(HWND window, const std::wstring& path) {
  auto request = std::make_unique<DropProbeRequest>();
  request->window = window;
  if (path.size() >= MAX_PATH) throw std::runtime_error("a dropped path is shorter than MAX_PATH");
  wmemcpy(request->path, path.c_str(), path.size() + 1);
  Run("ProbeDrop", request.get(), sizeof *request);
  if (!request->posted) throw std::runtime_error("the drop could not be posted");
}

std::vector<ProbedMenuItem> InProcessProbe::MenuItems(HMENU menu) {
  auto request = std::make_unique<MenuProbeRequest>();
  request->menu = menu;
  Run("ProbeMenu", request.get(), sizeof *request);
  if (request->itemCount < 0) throw std::runtime_error("the handle names no menu of the program");
  std::vector<ProbedMenuItem> items;
  for (int32_t index = 0; index < request->itemCount && static_cast<uint32_t>(index) < kMaxProbedItems; ++index) {
    const auto at = static_cast<size_t>(index);
    items.push_back(ProbedMenuItem{request->ids[at], request->texts[at], request->states[at]});
  }
  return items;
}

ProbedFont InProcessProbe::FontOf(HWND window) {
  FontProbeRequest request{};
  request.window = window;
  Run("ProbeFont", &request, sizeof request);
  if (!request.hasFont) throw std::runtime_error("the window has no font of its own");
  return ProbedFont{request.font.lfFaceName, request.font.lfHeight, request.font.lfWeight};
}

StandardIcon InProcessProbe::IconOf(HWND iconControl) {
  IconProbeRequest request{};
  request.control = iconControl;
  Run("ProbeIcon", &request, sizeof request);
  return request.icon;
}

StandardCursor InProcessProbe::CursorOf(HWND window) {
  CursorProbeRequest request{};
  request.window = window;
  Run("ProbeCursor", &request, sizeof request);
  if (request.cursor == StandardCursor::kNone) throw std::runtime_error("the window did not say which cursor it shows");
  return request.cursor;
}

}  // namespace kestrin::e2e
