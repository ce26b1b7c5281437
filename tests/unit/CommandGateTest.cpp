// The gate of the window's commands: a command started during another (by a click the command's own
// message pump handles) starts nothing, the handlers that must wait do, the stop belongs to the
// command that runs, and every way out of a command leaves the gate open.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/CommandGate.h"

namespace kestrin::ui {
namespace {

TEST(CommandGate, ACommandStartedDuringAnotherStartsNothing) {
  CommandGate gate;
  std::vector<std::string> ran;
  // What a fix button and a scan button would be given.
  const auto fix = gate.starting([&] { ran.push_back("fix"); });
  const auto scan = gate.starting([&] {
    ran.push_back("scan");
    // The scan pumps the window's messages: a queued click on Fix, a second on the scan's own
    // button, and a key that starts an undo arrive while it runs.
    fix();
    EXPECT_FALSE(gate.run([&] { ran.push_back("undo"); }));
    ran.push_back("scan ends");
  });
  scan();
  EXPECT_EQ(ran, (std::vector<std::string>{"scan", "scan ends"}));
  // Once it has ended, the next command starts.
  fix();
  EXPECT_EQ(ran.back(), "fix");
}

TEST(CommandGate, HandlersThatWaitForTheGateDoNothingDuringACommand) {
  CommandGate gate;
  int sorted = 0;
  const auto sort = gate.whenIdle([&](int column) { sorted += column; });
  const auto tip = gate.whenIdle([](std::size_t row, std::size_t column) { return std::to_string(row * 10 + column); });
  const auto key = gate.whenIdle([](wchar_t& typed) {
    typed = 0;
    return true;
  });
  wchar_t typed = L'a';
  gate.run([&] {
    EXPECT_TRUE(gate.busy());
    sort(3);
    EXPECT_EQ(tip(std::size_t{4}, std::size_t{2}), "") << "no tip while the list may be changing";
    EXPECT_FALSE(key(typed)) << "a key is not taken during a command";
  });
  EXPECT_EQ(sorted, 0);
  EXPECT_EQ(typed, L'a');

  EXPECT_FALSE(gate.busy());
  sort(3);
  EXPECT_EQ(sorted, 3);
  EXPECT_EQ(tip(std::size_t{4}, std::size_t{2}), "42");
  EXPECT_TRUE(key(typed));
  EXPECT_EQ(typed, 0) << "the handler gets the caller's own argument";
}

TEST(CommandGate, AStopBelongsToTheCommandThatRuns) {
  CommandGate gate;
  // Cancel pressed while nothing runs is not kept for the next command.
  EXPECT_FALSE(gate.requestStop());
  gate.run([&] { EXPECT_FALSE(gate.stopRequested()); });

  gate.run([&] {
    EXPECT_TRUE(gate.requestStop());
    EXPECT_TRUE(gate.stopRequested());
    // The stage after a stopped one (the scan after a stopped undo) starts unstopped.
    gate.forgetStop();
    EXPECT_FALSE(gate.stopRequested());
    EXPECT_TRUE(gate.requestStop());
  });
  EXPECT_FALSE(gate.stopRequested());
  gate.run([&] { EXPECT_FALSE(gate.stopRequested()) << "a new command starts unstopped"; });
}

TEST(CommandGate, EveryWayOutOfACommandOpensTheGate) {
  CommandGate gate;
  std::vector<bool> busyAfter;
  gate.afterCommand = [&] { busyAfter.push_back(gate.busy()); };
  gate.run([] {});
  EXPECT_EQ(busyAfter, std::vector<bool>{false}) << "the controls follow once the gate is open";

  EXPECT_THROW(gate.run([] { throw std::runtime_error("out of memory"); }), std::runtime_error);
  EXPECT_FALSE(gate.busy());
  bool ran = false;
  EXPECT_TRUE(gate.run([&] { ran = true; }));
  EXPECT_TRUE(ran) << "a command that failed does not shut the gate";
}

}  // namespace
}  // namespace kestrin::ui
