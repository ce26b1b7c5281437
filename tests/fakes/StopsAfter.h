// A command's progress that asks it to stop once it has been told of `limit` entries done: how the
// tests stop a fix, a delete or an undo after entry k.
#pragma once

#include <cstddef>

#include "lib/CommandProgress.h"

namespace kestrin::testing {

class StopsAfter final : public CommandProgress {
 public:
  explicit StopsAfter(std::size_t limit) : limit_(limit) {}
  bool stopRequested() override { return done_ >= limit_; }
  void entryDone(std::size_t done, std::size_t) override { done_ = done; }

 private:
  std::size_t limit_;
  std::size_t done_ = 0;
};

}  // namespace kestrin::testing
