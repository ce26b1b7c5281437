/*
 * A thread copies the rectangle into a bitmap again and again, compares each copy with the one
 * before and notes the time when they differ. The vector and the counters are plain members
 * written by that thread, so stop() must come before they are read.
 */
#include "ScreenWatch.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace kestrin::bench {

ScreenWatch::ScreenWatch(RECT onScreen) : rect_(onScreen) {
  changes_.reserve(100000);
  thread_ = std::thread([this] { run(); });
}

ScreenWatch::~ScreenWatch() { stop(); }

void ScreenWatch::stop() {
  stopping_ = true;
  // The join makes the thread's figures visible here; a second call, as from the destructor, finds
  // nothing to join.
  if (thread_.joinable()) thread_.join();
}

ScreenWatch::Still ScreenWatch::longestStill(Clock::time_point from, Clock::time_point to) const {
  Still longest{from, from};
  Clock::time_point last = from;
  const auto consider = [&](Clock::time_point seen) {
    if (seen - last > longest.end - longest.start) longest = {last, seen};
    last = seen;
  };
  for (const Clock::time_point seen : changes_) {
    if (seen >= from && seen <= to) consider(seen);
  }
  // The stretch after the last change counts too: with changes at 30 and 80 between 0 and 100, the
  // gaps are 30, 50 and 20, and 30 to 80 is returned.
  consider(to);
  return longest;
}

void ScreenWatch::run() {
  const int width = rect_.right - rect_.left;
  const int height = rect_.bottom - rect_.top;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC screen = GetDC(nullptr);
  const HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  std::vector<std::uint8_t> previous(bytes);
  const Clock::time_point first = Clock::now();
  Clock::time_point last = first;
  while (!stopping_) {
    BitBlt(memory, 0, 0, width, height, screen, rect_.left, rect_.top, SRCCOPY);
    // GDI may batch the copy; it must be finished before the bits are read directly.
    GdiFlush();
    last = Clock::now();
    // The first look has only zeros to compare with, so it is no change.
    if (looks_ > 0 && std::memcmp(previous.data(), bits, bytes) != 0) changes_.push_back(last);
    std::memcpy(previous.data(), bits, bytes);
    ++looks_;
    // Every look reads the rectangle from the X server: looking without a pause would take the
    // server from the program that is being watched.
    Sleep(4);
  }
  lookSeconds_ = std::chrono::duration<double>(last - first).count();
  // A bitmap still selected into a device context cannot be deleted.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

}  // namespace kestrin::bench
