// The end-to-end tests' entry point.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "Kestrin.h"

int main(int argc, char** argv) {
  // The driver reads and sets the program's window positions in real pixels; a driver that is not
  // DPI aware would see them scaled to 96 dpi.
  SetProcessDPIAware();
  testing::InitGoogleTest(&argc, argv);

  // The run script sets the screen's pixels per inch; the tests compare with what it set.
  if (const char* wanted = std::getenv("KESTRIN_E2E_DPI")) {
    const int dpi = kestrin::e2e::ScreenDpi();
    if (dpi != std::atoi(wanted)) {
      std::fprintf(stderr, "The screen has %d dpi instead of %s: the Wine setting did not take effect.\n", dpi, wanted);
      return 1;
    }
  }
  return RUN_ALL_TESTS();
}
