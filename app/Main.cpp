// Start-up: OLE for the program's life, the application titled "Kestrin", the main window, and
// the message loop until the window is closed. Nothing is saved.
#include <windows.h>

#include "app/MainWindow.h"
#include "shell/OleSession.h"
#include "ui/Application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
  try {
    const kestrin::shell::OleSession ole;
    kestrin::ui::Application application;
    application.setTitle(L"Kestrin");
    // The main window, owned by the application object.
    kestrin::MainWindow* mainWindow = nullptr;
    application.createForm(mainWindow);
    application.run(showCommand);
    return 0;
  } catch (...) {
    kestrin::ui::ReportUnexpectedFailure(nullptr);
    return 1;
  }
}
