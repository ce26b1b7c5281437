// The shell module's tests: on the user-interface thread with OLE, under the application object
// that shows the screen cursor, as in the program.
#include <gtest/gtest.h>
#include <windows.h>

#include "TestSupport.h"
#include "shell/OleSession.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const kestrin::shell::OleSession ole;
  kestrin::ui::Application application;
  kestrin::shell::test::Spy();
  return RUN_ALL_TESTS();
}
