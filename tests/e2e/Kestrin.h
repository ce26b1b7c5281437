// The program under test with the handles of its window: the starting point of every scenario.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/InProcessProbe.h"
#include "driver/MessageDialog.h"
#include "driver/Program.h"
#include "driver/RemoteListView.h"

namespace kestrin::e2e {

// How long one scan of the large fixture tree may take on a busy machine.
inline constexpr Millis kScanPatience{180000};

// The fixture folders made on the Linux side, as the program sees them.
std::wstring FixturePath(const std::wstring& relative = L"");

// The screen's pixels per inch, and how far a scaled length may lie from the exact product.
int ScreenDpi();
double ScaleTolerance();

// What a person sees of one control.
struct ControlLook {
  int id;
  std::wstring text;
  bool enabled;
  bool visible;
  friend bool operator==(const ControlLook&, const ControlLook&) = default;
};

// What a person sees of the whole window: every control, the rows and which rows are selected.
struct WindowLook {
  std::vector<ControlLook> controls;
  std::vector<LRESULT> checks;  // the three check boxes
  std::vector<std::vector<std::wstring>> rows;
  std::vector<int> selected;
  friend bool operator==(const WindowLook&, const WindowLook&) = default;
};

// A message box as a person saw it before answering it.
struct ShownBox {
  std::wstring title;
  std::wstring message;
  std::vector<std::wstring> buttons;
  StandardIcon icon;
};

class Kestrin {
 public:
  Kestrin();

  Program& program() { return program_; }
  HWND main() const { return program_.main(); }
  HWND control(int id) const { return program_.control(id); }
  RemoteListView list() const;
  InProcessProbe& probe() { return probe_; }
  DWORD processId() const { return program_.processId(); }

  std::wstring Folder() const;
  void SetFolder(const std::wstring& folder);
  bool IsChecked(int checkBoxId) const;
  void SetChecked(int checkBoxId, bool checked);

  // Clicks the button and waits until its handler has returned. The first message box that the
  // handler shows meanwhile is read, answered with the button `answer` (its first button when
  // empty), and given back; any later one is answered with its first button.
  std::optional<ShownBox> Click(int buttonId, const std::wstring& answer = L"", Millis patience = kScanPatience);
  // Every box that the last Click met, in order.
  const std::vector<ShownBox>& ShownBoxes() const { return shownBoxes_; }

  // Types the folder and clicks "Begin Search"; gives back the box that the scan showed, if any.
  std::optional<ShownBox> Scan(const std::wstring& folder);

  WindowLook Look() const;

  // The status line: the rows listed and selected, and what the last command did.
  std::wstring RowCountText() const;
  std::wstring OutcomeText() const;

 private:
  Program program_;
  InProcessProbe probe_;
  std::vector<ShownBox> shownBoxes_;
};

// A count as the window writes it, its digits in groups of three: "10,000".
std::wstring Grouped(std::size_t count);

// Several lines of a readable description, for failure messages.
std::string Describe(const WindowLook& look);
std::string Describe(const std::vector<std::vector<std::wstring>>& rows);

}  // namespace kestrin::e2e
