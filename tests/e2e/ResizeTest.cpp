// Resizing the window: each control keeps its distance to the edges it is anchored to.
#include <gtest/gtest.h>

#include <cmath>

#include "Design.h"
#include "Kestrin.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

// One resize case. The name becomes the suffix of the test's name, so it must be unique and hold
// no spaces; negative changes shrink the window.
struct Growth {
  const char* name;
  int dx, dy;  // change of the client area in pixels
};

// Position and size within the control's parent, in doubles because scaled design values need not
// be whole pixels.
struct Bounds {
  double left, top, width, height;
};

class Resizing : public ::testing::TestWithParam<Growth> {
 protected:
  // Where the control belongs once the client area has grown by `growth`.
  Bounds Expected(const DesignedControl& designed, const Growth& growth) const {
    Bounds bounds{Scaled(designed.left, dpi), Scaled(designed.top, dpi), Scaled(designed.width, dpi),
                  Scaled(designed.height, dpi)};
    // They keep their places on the busy panel.
    if (designed.id == ids::kBusyLabel || designed.id == ids::kCancelButton) return bounds;
    // Anchored on both sides a control stretches, on the right alone it moves, otherwise it stays:
    // with dx 160, left 10 and width 100 become width 260, or left 170.
    if (designed.anchors & kRight) (designed.anchors & kLeft ? bounds.width : bounds.left) += growth.dx;
    if (designed.anchors & kBottom) (designed.anchors & kTop ? bounds.height : bounds.top) += growth.dy;
    return bounds;
  }
  bool Matches(HWND control, const Bounds& expected) const {
    const RECT rect = RectIn(control, GetParent(control));
    return std::abs(rect.left - expected.left) <= tolerance && std::abs(rect.top - expected.top) <= tolerance &&
           std::abs(rect.right - rect.left - expected.width) <= tolerance &&
           std::abs(rect.bottom - rect.top - expected.height) <= tolerance;
  }

  // GoogleTest builds a new fixture for each case, so growths never add up; Expected counts on a
  // window that starts at its designed size.
  Kestrin app;
  const int dpi = ScreenDpi();
  const double tolerance = ScaleTolerance();
};

TEST_P(Resizing, MovesAndStretchesEachControlByItsAnchors) {
  const Growth growth = GetParam();
  const SIZE clientBefore = ClientSize(app.main());
  RECT outer{};
  GetWindowRect(app.main(), &outer);
  // The frame keeps its thickness, so growing the outer size by dx and dy grows the client area by
  // as much.
  SetWindowPos(app.main(), nullptr, 0, 0, outer.right - outer.left + growth.dx, outer.bottom - outer.top + growth.dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitFor([&] {
    const SIZE client = ClientSize(app.main());
    return client.cx == clientBefore.cx + growth.dx && client.cy == clientBefore.cy + growth.dy;
  })) << "the window did not take the new size";

  // The program lays its controls out when it handles the size change.
  WaitFor([&] {
    // This wait's result is ignored: after a timeout the checks below still run and name each
    // control and edge that is off.
    for (const auto& designed : kDesign) {
      if (!Matches(app.control(designed.id), Expected(designed, growth))) return false;
    }
    return true;
  });
  for (const auto& designed : kDesign) {
    SCOPED_TRACE(designed.name);
    HWND control = app.control(designed.id);
    const Bounds expected = Expected(designed, growth);
    const RECT rect = RectIn(control, GetParent(control));
    EXPECT_NEAR(rect.left, expected.left, tolerance);
    EXPECT_NEAR(rect.top, expected.top, tolerance);
    EXPECT_NEAR(rect.right - rect.left, expected.width, tolerance);
    EXPECT_NEAR(rect.bottom - rect.top, expected.height, tolerance);
  }
}

// The cases that change one direction alone show that the other stays put: with WiderOnly, tops
// and heights must not change.
INSTANTIATE_TEST_SUITE_P(Sizes, Resizing,
                         ::testing::Values(Growth{"Larger", 160, 120}, Growth{"Smaller", -150, -100},
                                           Growth{"WiderOnly", 90, 0}, Growth{"TallerOnly", 0, 70}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace kestrin::e2e
