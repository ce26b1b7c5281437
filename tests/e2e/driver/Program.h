// The program under test, started as a person starts it and closed at the end of each test.
#pragma once

#include <windows.h>

#include <string>

#include "bindings/win32/Win32Handle.h"

namespace kestrin::e2e {

class Program {
 public:
  // Starts the executable and waits until its main window (class `mainClass`) is visible.
  // Throws std::runtime_error when it does not start or shows no window in time.
  Program(const std::wstring& executable, const wchar_t* mainClass);
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  // Closes the program; ends it by force if it does not close.
  ~Program();

  HWND main() const { return main_; }
  // The control with this identifier, placed on the window or inside one of its controls; throws
  // when the window has none.
  HWND control(int id) const;
  HANDLE process() const { return process_.get(); }
  DWORD processId() const { return processId_; }

  // Asks the main window to close and waits for the process to end; true when it ended in time.
  bool Close();
  bool HasEnded() const;
  DWORD ExitCode() const;

 private:
  win32::ObjectHandle process_;
  DWORD processId_ = 0;
  HWND main_ = nullptr;
};

}  // namespace kestrin::e2e
