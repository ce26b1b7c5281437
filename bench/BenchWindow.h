// The program's main window, made and shown as the program makes it, for the benchmarks that time
// its commands.
#pragma once

#include <windows.h>

#include "app/Kestrin01.h"
#include "ui/Application.h"

namespace kestrin::bench {

// Shown, with its first messages handled; owned by `application`.
inline TfrmKestrin& ShowMainWindow(ui::Application& application) {
  application.setTitle(L"Kestrin");
  TfrmKestrin* form = nullptr;
  application.createForm(form);
  form->show(SW_SHOWNORMAL);
  application.processMessages();
  return *form;
}

}  // namespace kestrin::bench
