/*
 * Creates or opens the named mapping and the three events through which two processes exchange
 * requests. Both sides derive the names from the same process id, which is how they meet. Make has
 * to run before Open can succeed. Any handle that cannot be had stays empty, which makes the
 * channel test false.
 */
#include "probe/ProbeChannel.h"

#include <cwchar>
#include <iterator>
#include <string>

namespace kestrin::e2e {
namespace {

std::wstring ProbeObjectName(DWORD programId, const wchar_t* part) {
  wchar_t name[64];
  // Process id 1234 and part "request" give "Local\KestrinE2eProbe.1234.request"; the prefix keeps
  // the name within the logon session.
  std::swprintf(name, std::size(name), L"Local\\KestrinE2eProbe.%lu.%ls", static_cast<unsigned long>(programId), part);
  return name;
}

}  // namespace

ProbeChannel ProbeChannel::Make(DWORD programId) {
  ProbeChannel channel;
  // Backed by the paging file, so a new mapping starts zeroed, both request numbers included.
  channel.mapping_.reset(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(ProbeExchange),
                                            ProbeObjectName(programId, L"exchange").c_str()));
  if (!channel.mapping_) return channel;
  channel.exchange_.reset(MapViewOfFile(channel.mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProbeExchange)));
  channel.requestReady_.reset(CreateEventW(nullptr, FALSE, FALSE, ProbeObjectName(programId, L"request").c_str()));
  channel.answerReady_.reset(CreateEventW(nullptr, FALSE, FALSE, ProbeObjectName(programId, L"answer").c_str()));
  // Manual-reset, unlike the two above: once set it stays set for later waits.
  channel.serving_.reset(CreateEventW(nullptr, TRUE, FALSE, ProbeObjectName(programId, L"serving").c_str()));
  return channel;
}

ProbeChannel ProbeChannel::Open(DWORD programId) {
  ProbeChannel channel;
  channel.mapping_.reset(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, ProbeObjectName(programId, L"exchange").c_str()));
  if (!channel.mapping_) return channel;
  channel.exchange_.reset(MapViewOfFile(channel.mapping_.get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ProbeExchange)));
  // Enough to wait for an event and to set it.
  const DWORD access = SYNCHRONIZE | EVENT_MODIFY_STATE;
  channel.requestReady_.reset(OpenEventW(access, FALSE, ProbeObjectName(programId, L"request").c_str()));
  channel.answerReady_.reset(OpenEventW(access, FALSE, ProbeObjectName(programId, L"answer").c_str()));
  channel.serving_.reset(OpenEventW(access, FALSE, ProbeObjectName(programId, L"serving").c_str()));
  return channel;
}

}  // namespace kestrin::e2e
