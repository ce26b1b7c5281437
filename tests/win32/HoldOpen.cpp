// Holds a file open for reading, letting others only read it (and with "delete" also rename or
// delete it), until its standard input closes: another program that has the file open, as a
// viewer has.
//   kestrin_hold_open.exe PATH [delete]     prints "held" once the file is open
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && !(argc == 3 && std::wcscmp(argv[2], L"delete") == 0)) return 2;
  const DWORD share = argc == 3 ? FILE_SHARE_READ | FILE_SHARE_DELETE : FILE_SHARE_READ;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  std::fputs("held\n", stdout);
  std::fflush(stdout);
  char buffer[64];
  while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
  }
  CloseHandle(file);
  return 0;
}
