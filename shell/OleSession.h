// OLE initialised on this thread for the lifetime of the object (the folder picker and the shell
// commands need it); released once, on every way out.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <ole2.h>

namespace kestrin::shell {

class OleSession {
 public:
  OleSession() : initialized_(SUCCEEDED(OleInitialize(nullptr))) {}
  OleSession(const OleSession&) = delete;
  OleSession& operator=(const OleSession&) = delete;
  ~OleSession() {
    if (initialized_) OleUninitialize();
  }

 private:
  bool initialized_;
};

}  // namespace kestrin::shell
