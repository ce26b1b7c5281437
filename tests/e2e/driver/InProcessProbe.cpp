#include "driver/InProcessProbe.h"

#include <chrono>
#include <cstring>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bindings/win32/Win32Handle.h"
#include "driver/Text.h"
#include "driver/Wait.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

using LibraryHandle = win32::UniqueObject<HMODULE, win32::detail::Null<HMODULE>, FreeLibrary>;
using HookHandle = win32::UniqueObject<HHOOK, win32::detail::Null<HHOOK>, UnhookWindowsHookEx>;

// Waits for `event` within the patience; throws when the process ends first or the time is out.
void AwaitStart(HANDLE event, HANDLE process) {
  const HANDLE waits[] = {event, process};
  switch (WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(kPatience.count()))) {
    case WAIT_OBJECT_0:
      return;
    case WAIT_OBJECT_0 + 1:
      throw std::runtime_error("the program ended before the probe started in it");
    default:
      throw std::runtime_error("the probe did not start in the program in time");
  }
}

// Loads the probe library into the program through a message hook on the thread of its windows,
// and waits until the hook's first call there has started the probe's server (see
// probe/ProbeServer.cpp). A hook rather than CreateRemoteThread: under Wine that call has been seen
// to block for good (at the window's start under load, with a message box on screen), and every
// later one for that program with it. The hook is removed once the server runs.
void StartProbe(HANDLE process, const std::wstring& library, HANDLE serving) {
  const std::vector<HWND> windows = TopLevelWindowsOf(GetProcessId(process), {});
  if (windows.empty()) throw std::runtime_error("the program has no window to load the probe through");
  const HWND window = windows.front();
  const LibraryHandle local(LoadLibraryW(library.c_str()));
  if (!local) throw std::runtime_error("cannot load " + Narrow(library));
  const auto hook = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(local.get(), "ProbeHook")));
  if (hook == nullptr) throw std::runtime_error("the probe library has no ProbeHook");
  const HookHandle installed(
      SetWindowsHookExW(WH_GETMESSAGE, hook, local.get(), GetWindowThreadProcessId(window, nullptr)));
  if (!installed) throw std::runtime_error("SetWindowsHookEx failed, error " + std::to_string(GetLastError()));
  // A message to fetch, so that the hook is called even when the program is idle.
  PostMessageW(window, WM_NULL, 0, 0);
  AwaitStart(serving, process);
}

}  // namespace

InProcessProbe::InProcessProbe(HANDLE process, std::wstring library)
    : process_(process), library_(std::move(library)) {}

InProcessProbe::~InProcessProbe() = default;

void InProcessProbe::Connect() {
  if (channel_) return;
  ProbeChannel channel = ProbeChannel::Make(GetProcessId(process_));
  if (!channel) throw std::runtime_error("cannot make the probe's channel, error " + std::to_string(GetLastError()));
  // A probe that an earlier driver started in the program serves still.
  if (WaitForSingleObject(channel.serving(), 0) != WAIT_OBJECT_0) StartProbe(process_, library_, channel.serving());
  channel_ = std::move(channel);
}

bool InProcessProbe::AwaitAnswer(uint32_t asked) {
  const ProbeExchange& exchange = channel_.exchange();
  const HANDLE waits[] = {channel_.answerReady(), process_};
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (exchange.answered != asked) {
    const auto left = std::chrono::duration_cast<Millis>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The event may also be left set by the late answer to a request given up on: check the number.
    if (WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(left.count())) == WAIT_OBJECT_0 + 1) {
      throw std::runtime_error("the program ended before the probe answered");
    }
  }
  return true;
}

void InProcessProbe::Run(ProbeRoutine routine, void* request, size_t size) {
  Connect();
  ProbeExchange& exchange = channel_.exchange();
  if (size > sizeof exchange.record) throw std::logic_error("a probe request larger than the shared record");
  if (!AwaitAnswer(exchange.asked)) throw std::runtime_error("the probe has not answered an earlier request");
  exchange.routine = routine;
  std::memcpy(&exchange.record, request, size);
  const uint32_t asked = exchange.asked + 1;
  exchange.asked = asked;
  SetEvent(channel_.requestReady());
  if (!AwaitAnswer(asked)) throw std::runtime_error("the probe did not answer in time");
  std::memcpy(request, &exchange.record, size);
}

void InProcessProbe::DropPath(HWND window, const std::wstring& path) {
  auto request = std::make_unique<DropProbeRequest>();
  request->window = window;
  if (path.size() >= MAX_PATH) throw std::runtime_error("a dropped path is shorter than MAX_PATH");
  wmemcpy(request->path, path.c_str(), path.size() + 1);
  Run(ProbeRoutine::kDrop, request.get(), sizeof *request);
  if (!request->posted) throw std::runtime_error("the drop could not be posted");
}

std::vector<ProbedMenuItem> InProcessProbe::MenuItems(HMENU menu) {
  auto request = std::make_unique<MenuProbeRequest>();
  request->menu = menu;
  Run(ProbeRoutine::kMenu, request.get(), sizeof *request);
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
  Run(ProbeRoutine::kFont, &request, sizeof request);
  if (!request.hasFont) throw std::runtime_error("the window has no font of its own");
  return ProbedFont{request.font.lfFaceName, request.font.lfHeight, request.font.lfWeight};
}

StandardIcon InProcessProbe::IconOf(HWND iconControl) {
  IconProbeRequest request{};
  request.control = iconControl;
  Run(ProbeRoutine::kIcon, &request, sizeof request);
  return request.icon;
}

StandardCursor InProcessProbe::CursorOf(HWND window) {
  CursorProbeRequest request{};
  request.window = window;
  Run(ProbeRoutine::kCursor, &request, sizeof request);
  if (request.cursor == StandardCursor::kNone) throw std::runtime_error("the window did not say which cursor it shows");
  return request.cursor;
}

}  // namespace kestrin::e2e
