// The journal a fix keeps as it goes: each change announced and flushed before it is made, and
// its result after (see JournalRecord.h for the format).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "repair/FixRecorder.h"
#include "repair/JournalRecord.h"

namespace kestrin {

class JournalWriter final : public FixRecorder {
 public:
  // A journal at `path` (a full path) of a fix of `root`, begun at the local time `started`. The
  // file is made, never over an existing one, by the first commit that has a change to announce:
  // a fix that changes nothing leaves no journal. With `numbered`, a name already taken is
  // followed by " (2)", " (3)" and so on before its extension.
  JournalWriter(FileSystem& fs, WideString path, WideView root, const SystemTime& started, bool numbered = false);

  ChangeId intendTimes(WideView path, const EntryIdentity& entry, const StampTriple& before,
                       const StampTriple& after) override;
  ChangeId intendRename(RenameStep step, WideView folder, WideView oldName, WideView newName,
                        const EntryIdentity& entry) override;
  void folderTimes(WideView folder, const StampTriple& times) override;
  void result(ChangeId change, CallResult outcome) override;
  void renamed(ChangeId change, std::uint64_t fileIdAfter) override;
  // The end line goes out with the next commit, where there is a journal to end.
  void ended(bool stopped) override;
  // Once a write or a flush has failed, every later commit fails with its code: what reached the
  // file after it is unknown, and nothing more may be changed on the strength of it.
  CallResult commit() override;

  // How many changes were announced, made or not.
  std::size_t changes() const { return changes_; }
  // Where the journal is, once made.
  std::optional<WideString> madePath() const;
  // The code of the failure that kept the journal's file from being made, when a change was to be
  // announced: then nothing at all was changed. Nothing when the file was made or never needed.
  std::optional<std::uint32_t> notStarted() const { return file_ ? std::nullopt : brokenBy_; }

 private:
  ChangeId add(RecordKind kind, std::vector<std::string> fields);
  CallResult create();

  FileSystem& fs_;
  WideString path_;
  bool numbered_;
  Opened<AppendFile> file_;
  std::string pending_;
  std::uint64_t nextLine_ = 1;
  std::size_t changes_ = 0;
  bool intentPending_ = false;
  std::optional<std::uint32_t> brokenBy_;
};

// The journal's place for a fix begun at the local time `started`: the folder Kestrin\Journal of
// the user's local application data, made when missing, and a name of that time
// ("fix-2026-12-16-134502.txt"). Nothing when the folder is unknown or cannot be made; `error`
// then holds the code.
std::optional<WideString> DefaultJournalPath(FileSystem& fs, const SystemTime& started, std::uint32_t& error);

}  // namespace kestrin
