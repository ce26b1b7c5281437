// The program's main window, made and shown as the program makes it, for the benchmarks that time
// its commands.
#pragma once

#include <windows.h>

#include "app/MainWindow.h"
#include "ui/Application.h"

namespace kestrin::bench {

// Shown, with its first messages handled; owned by `application`.
inline MainWindow& ShowMainWindow(ui::Application& application) {
  application.setTitle(L"Kestrin");
  MainWindow* form = nullptr;
  application.createForm(form);
  form->show(SW_SHOWNORMAL);
  application.processMessages();
  return *form;
}

}  // namespace kestrin::bench
