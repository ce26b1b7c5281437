// The probe library's way into the program under test, and its server there. The driver installs
// the library's hook procedure as a message hook on the program's window thread; Wine loads a
// hook's library into the hooked thread's process when the hook is first called there. The first
// call starts a thread of the library's own, which answers the driver's requests for as long as
// the program runs. (CreateRemoteThread, the usual way in, can block for good under Wine, and then
// every later call for that program blocks too.)
#include <windows.h>

#include <atomic>
#include <memory>

#include "bindings/win32/Win32Handle.h"
#include "probe/ProbeChannel.h"
#include "probe/ProbeRoutines.h"

namespace kestrin::e2e {
namespace {

void Answer(ProbeExchange& exchange) {
  switch (exchange.routine) {
    case ProbeRoutine::kMenu:
      ProbeMenu(exchange.record.menu);
      break;
    case ProbeRoutine::kFont:
      ProbeFont(exchange.record.font);
      break;
    case ProbeRoutine::kIcon:
      ProbeIcon(exchange.record.icon);
      break;
    case ProbeRoutine::kCursor:
      ProbeCursor(exchange.record.cursor);
      break;
    case ProbeRoutine::kDrop:
      ProbeDrop(exchange.record.drop);
      break;
  }
}

DWORD WINAPI Serve(void* param) {
  const std::unique_ptr<ProbeChannel> channel(static_cast<ProbeChannel*>(param));
  while (WaitForSingleObject(channel->requestReady(), INFINITE) == WAIT_OBJECT_0) {
    ProbeExchange& exchange = channel->exchange();
    const uint32_t asked = exchange.asked;
    Answer(exchange);
    exchange.answered = asked;
    SetEvent(channel->answerReady());
  }
  return 0;
}

// Starts the server thread on the channel that the driver made for this program.
void StartServing() {
  // The server runs on after the driver has removed the hook, and Windows unloads a hook's library
  // from the processes it was loaded into when the hook is removed (Wine 8 leaves it loaded, but
  // need not): the library stays loaded for good.
  HMODULE self = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                          reinterpret_cast<const wchar_t*>(&StartServing), &self)) {
    return;
  }
  auto channel = std::make_unique<ProbeChannel>(ProbeChannel::Open(GetCurrentProcessId()));
  if (!*channel) return;
  const win32::ObjectHandle thread(CreateThread(nullptr, 0, Serve, channel.get(), 0, nullptr));
  if (!thread) return;
  SetEvent(channel->serving());
  channel.release();  // the server thread owns it now
}

}  // namespace
}  // namespace kestrin::e2e

// A WH_GETMESSAGE hook procedure; it starts the server at its first call in the program.
extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wparam, LPARAM lparam) {
  static std::atomic<bool> started{false};
  if (!started.exchange(true)) kestrin::e2e::StartServing();
  return CallNextHookEx(nullptr, code, wparam, lparam);
}
