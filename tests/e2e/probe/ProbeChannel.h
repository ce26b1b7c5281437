// How the test driver and the probe library inside the program under test talk: one shared record
// in a named file mapping, a named event for "a request is ready", one for "its answer is ready"
// and one that says the probe serves. The names carry the program's process id, so each program
// has a channel of its own; one driver at a time talks to a program.
#pragma once

#include <windows.h>

#include <cstdint>

#include "bindings/win32/Win32Handle.h"
#include "probe/ProbeRequests.h"

namespace kestrin::e2e {

enum class ProbeRoutine : int32_t { kMenu, kFont, kIcon, kCursor, kDrop };

union ProbeRecord {
  MenuProbeRequest menu;
  FontProbeRequest font;
  IconProbeRequest icon;
  CursorProbeRequest cursor;
  DropProbeRequest drop;
};

// The shared record. Each request has a number of its own, so an answer that comes after the
// driver gave up on its request is not taken for the answer to a later one.
struct ProbeExchange {
  uint32_t asked;        // by the driver: the number of the request in `record`
  uint32_t answered;     // by the probe: the number of the request it answered last
  ProbeRoutine routine;  // by the driver
  ProbeRecord record;    // the request, then its answer
};

class ProbeChannel {
 public:
  // Makes the channel of the program with this process id, or opens it when it is there already;
  // on the driver's side. Check the result with operator bool (GetLastError tells why not).
  static ProbeChannel Make(DWORD programId);
  // Opens the channel that the driver made; on the program's side.
  static ProbeChannel Open(DWORD programId);

  ProbeChannel() = default;
  explicit operator bool() const { return exchange_ && requestReady_ && answerReady_ && serving_; }

  ProbeExchange& exchange() const { return *static_cast<ProbeExchange*>(exchange_.get()); }
  // Auto-reset events: each wakes one wait.
  HANDLE requestReady() const { return requestReady_.get(); }
  HANDLE answerReady() const { return answerReady_.get(); }
  // Set for good once a thread in the program serves the channel.
  HANDLE serving() const { return serving_.get(); }

 private:
  using MappedView = win32::UniqueObject<void*, win32::detail::Null<void*>, UnmapViewOfFile>;

  win32::ObjectHandle mapping_;
  MappedView exchange_;
  win32::ObjectHandle requestReady_;
  win32::ObjectHandle answerReady_;
  win32::ObjectHandle serving_;
};

}  // namespace kestrin::e2e
