#include "driver/Program.h"

#include <stdexcept>

#include "driver/Text.h"
#include "driver/Wait.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

// Under load (a build running beside the tests), Wine's CreateProcessW has failed now and then with
// ERROR_INTERNAL_ERROR (1359) within milliseconds, while the same call succeeds a moment later:
// Wine gives that error when the new process ends before its start-up is done, which is Wine's
// trouble and not the program's. That error is tried again until the patience runs out; any other
// error is final.
PROCESS_INFORMATION StartProcess(const std::wstring& executable) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  DWORD error = ERROR_SUCCESS;
  WaitFor([&] {
    std::wstring commandLine = L"\"" + executable + L"\"";
    if (CreateProcessW(executable.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &info)) {
      error = ERROR_SUCCESS;
      return true;
    }
    error = GetLastError();
    return error != ERROR_INTERNAL_ERROR;
  });
  if (error != ERROR_SUCCESS) {
    throw std::runtime_error("cannot start " + Narrow(executable) + ", error " + std::to_string(error));
  }
  return info;
}

}  // namespace

Program::Program(const std::wstring& executable, const wchar_t* mainClass) {
  const PROCESS_INFORMATION info = StartProcess(executable);
  win32::ObjectHandle thread(info.hThread);
  process_.reset(info.hProcess);
  processId_ = info.dwProcessId;

  WaitForInputIdle(process_.get(), static_cast<DWORD>(kPatience.count()));
  HWND found = nullptr;
  const bool shown = WaitFor([&] {
    if (HasEnded()) return true;
    const std::vector<HWND> windows = TopLevelWindowsOf(processId_, mainClass);
    if (!windows.empty()) found = windows.front();
    return found != nullptr;
  });
  if (!shown || found == nullptr) {
    throw std::runtime_error("the program showed no window of class " + Narrow(mainClass) +
                             (HasEnded() ? " and ended with code " + std::to_string(ExitCode()) : ""));
  }
  main_ = found;
  // A window is visible from ShowWindow on, which start-up may call before its message loop runs;
  // the first message answered shows that the loop runs and the window takes input.
  SendOrThrow(main_, WM_NULL);
}

Program::~Program() {
  if (HasEnded()) return;
  if (!Close()) {
    TerminateProcess(process_.get(), 1);
    WaitForSingleObject(process_.get(), static_cast<DWORD>(kPatience.count()));
  }
}

HWND Program::control(int id) const {
  // The busy panel's label lies on the panel, so the grandchildren count too.
  for (HWND control : DescendantsOf(main_)) {
    if (GetDlgCtrlID(control) == id) return control;
  }
  throw std::runtime_error("the window has no control with id " + std::to_string(id));
}

bool Program::Close() {
  PostMessageW(main_, WM_CLOSE, 0, 0);
  return WaitFor([&] { return HasEnded(); });
}

bool Program::HasEnded() const { return WaitForSingleObject(process_.get(), 0) == WAIT_OBJECT_0; }

DWORD Program::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

}  // namespace kestrin::e2e
