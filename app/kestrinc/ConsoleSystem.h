// What the console companion takes from the system it runs on: its binding of the file system and
// of the error texts, how it prints paths, and how it takes them from its arguments. One file of
// each system defines the functions (ConsoleWin32.cpp, ConsolePosix.cpp); main.cpp is the same
// everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileSystem.h"
#include "platform/SystemMessages.h"

namespace kestrinc {

// Standard output and error written byte for byte, whatever the system does to line ends.
void PrepareOutput();

// Writes `utf8` to `stream` (standard output or error). Redirected, the bytes as they are; on a
// Windows console, as the characters they are, which a console that reads bytes through its code
// page would show as others.
void WriteText(std::FILE* stream, const std::string& utf8);

// The system's file system, names judged against the code page `codePage` (the system's own, or
// Windows-1252 where the system has none, when nothing is given); nothing when that code page
// cannot be had.
std::unique_ptr<kestrin::FileSystem> MakeFileSystem(std::optional<std::uint32_t> codePage);
std::unique_ptr<kestrin::SystemMessages> MakeSystemMessages();

// A path argument (the folder, a journal) as the file system takes it: on Windows as given, on
// POSIX the bytes of the argument (one wchar_t each) made absolute and shown as the binding shows
// paths.
kestrin::WideString PathArgument(const std::wstring& argument);

// A path of the file system as the user reads it and types it, in UTF-8 (on POSIX, its bytes).
std::string UserPath(kestrin::WideView path);

// A name (the dry run's new name) as the user reads it, in UTF-8 (on POSIX, its bytes).
std::string UserName(kestrin::WideView name);

// A path for the progress line.
std::wstring ShownPath(kestrin::WideView path);

// The program itself, after the system's entry point has its arguments.
int Main(int argc, wchar_t** argv);

}  // namespace kestrinc
