// Anchors: which edges of its parent a control keeps its distance to when the parent is resized.
#pragma once

#include <cstdint>

namespace kestrin::ui {

enum Anchor : std::uint8_t {
  kAnchorLeft = 1 << 0,
  kAnchorTop = 1 << 1,
  kAnchorRight = 1 << 2,
  kAnchorBottom = 1 << 3,
};
using Anchors = std::uint8_t;
inline constexpr Anchors kAnchorLeftTop = kAnchorLeft | kAnchorTop;

// A rectangle in design pixels (96 dpi), or in screen pixels once placed.
struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct Extent {
  int width = 0;
  int height = 0;
};

// Where a control designed at `design` in a parent of design client size `designClient` goes in
// a client area of `client` pixels, with design pixels scaled by `scale` (pixels at the target
// DPI for a design value). A control anchored to both sides of an axis stretches along it; one
// anchored to the far side only moves with that side. Distances are scaled from the design, not
// carried from the last size, so rounding never accumulates.
template <class ScaleFn>
Bounds PlaceAnchored(const Bounds& design, Anchors anchors, Extent designClient, Extent client, ScaleFn scale) {
  auto axis = [&](int start, int length, int designSpan, int span, bool nearSide, bool farSide, int& outStart,
                  int& outLength) {
    outStart = scale(start);
    outLength = scale(length);
    if (!farSide) return;
    const int farGap = scale(designSpan - start - length);
    if (nearSide) {
      outLength = span - outStart - farGap;
      if (outLength < 0) outLength = 0;
    } else {
      outStart = span - farGap - outLength;
    }
  };
  Bounds placed;
  axis(design.left, design.width, designClient.width, client.width, (anchors & kAnchorLeft) != 0,
       (anchors & kAnchorRight) != 0, placed.left, placed.width);
  axis(design.top, design.height, designClient.height, client.height, (anchors & kAnchorTop) != 0,
       (anchors & kAnchorBottom) != 0, placed.top, placed.height);
  return placed;
}

}  // namespace kestrin::ui
