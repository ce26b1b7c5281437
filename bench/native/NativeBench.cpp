// The native scan and fix side by side with the least any program can do for them, in one run.
//
//   kestrin_native_bench [--scale S] [--rounds N] [--work DIR]
//
// The scan: a tree of about 200,000 entries times S (default 1; 0.1 for a quick run), made once in
// DIR (default $TMPDIR/kestrin-native-bench) and kept, one file in fifty dated 1975. Each round
// times, in an order that turns over from round to round: the scan core (ScanFolder over the POSIX
// binding) with one folder read at a time and with the volume's default; the bare loop (each
// folder opened and read, each entry's statx, the birth time asked for, nothing else); and
// `find DIR -printf` printing each entry's three times and path to /dev/null.
//
// The fix: 10,000 files times S in ten folders, each dated 1975 and named with a character Windows
// does not allow, made anew for each side of each round. The fix (the command kestrinc --fix runs,
// its journal included, after a scan that is not timed) against its bare calls: each entry opened
// by name in its folder's descriptor without following a link, its device and inode compared with
// the listing's, its times set through that descriptor (futimens) and its name changed by
// renameat2(RENAME_NOREPLACE); and against the same calls with the least a journal adds to them,
// a line for each change and one flushed write for each of the fix's batches (the floor); and
// against the binding's own calls that act only through confirmed descriptors, with the same floor
// (what the command adds of its own).
//
// Prints each round, the medians and their ratios against the goals, and beside the scan's the
// ratios of each side's processor time. Linux only (statx, renameat2, GNU find); build it
// optimized: tools/build.sh posix kestrin_native_bench.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/PosixBenchTree.h"
#include "bindings/posix/Descriptor.h"
#include "bindings/posix/PosixErrors.h"
#include "bindings/posix/PosixFileSystem.h"
#include "bindings/posix/PosixNames.h"
#include "lib/ExtendedPath.h"
#include "repair/Commands.h"
#include "scan/FolderScan.h"

extern char** environ;

namespace {

using namespace kestrin::bench;
using kestrin::posix::Descriptor;

struct Settings {
  double scale = 1.0;
  int rounds = 5;
  std::string work;
};

// 1975-06-01, which every rule lists.
constexpr struct timespec kOld[2] = {{170'812'800, 0}, {170'812'800, 0}};

// The scan's tree: at scale 1, 1 + 10 + 200 + 2,000 = 2,211 folders and 198,990 files.
constexpr TreeShape kScanShape{10, 20, 10, 90, 50};

// --- The scan's sides.

std::size_t ScanRows(const std::string& root, std::uint32_t reads) {
  kestrin::posix::PosixFileSystem fs;
  kestrin::ScanOptions options;
  options.readsInFlight = reads;
  kestrin::ResultTable table;
  kestrin::ScanObserver quiet;
  kestrin::ScanFolder(fs, kestrin::posix::PathFromBytes(root), options, table, quiet);
  return table.size();
}

// The least a scan can do: the folder opened without following a link, its entries read, each
// one's statx (the times with the birth time, as the binding asks), its folders walked after it.
long BareWalk(int parent, const char* name) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return 0;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return 0;
  }
  long entries = 0;
  std::vector<std::string> folders;
  while (const dirent* entry = readdir(dir)) {
    const char* n = entry->d_name;
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    struct statx st;
    if (statx(fd, n, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) continue;
    ++entries;
    if (S_ISDIR(st.stx_mode)) folders.emplace_back(n);
  }
  for (const std::string& folder : folders) entries += BareWalk(fd, folder.c_str());
  closedir(dir);
  return entries;
}

// `find ROOT -printf` with the last access, last write and birth time and the path of every
// entry, written to /dev/null; whether it ran and ended well.
bool RunFind(const std::string& root) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {"find", root.c_str(), "-printf", "%A@ %T@ %B@ %p\\n", nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "find", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The processor time (user and system) this process and the children it waited for have used.
double ProcessorSeconds() {
  const auto seconds = [](const struct timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
  };
  struct rusage self, children;
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

// A side's wall time, and into `processor` its processor time: on a machine shared with other
// work a side's wall time also holds its waits for a processor, which its processor time does not.
template <class Fn>
double TimeSide(Fn&& fn, double& processor) {
  const double before = ProcessorSeconds();
  const double wall = Seconds(std::forward<Fn>(fn));
  processor = ProcessorSeconds() - before;
  return wall;
}

// --- The fix's sides.

constexpr int kFixFolders = 10;

void RemoveTree(const std::string& root) {
  const std::string command = "rm -rf '" + root + "'";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", root.c_str());
}

// Ten folders of old files named "q?N.jpg", which the fix re-dates and renames to "q_N.jpg".
bool MakeFixTree(const std::string& root, int files) {
  RemoveTree(root);
  if (mkdir(root.c_str(), 0755) != 0) return false;
  for (int f = 0; f < kFixFolders; ++f) {
    const std::string folder = root + "/d" + std::to_string(f);
    if (mkdir(folder.c_str(), 0755) != 0) return false;
    for (int i = f; i < files; i += kFixFolders) {
      const std::string file = folder + "/q?" + std::to_string(i) + ".jpg";
      const Descriptor fd(open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
      if (!fd || futimens(fd.get(), kOld) != 0) return false;
    }
  }
  return true;
}

// The fix as kestrinc --fix runs it, after a scan that is not timed: its seconds, and how many
// rows it fixed.
double TimeFix(const std::string& root, const std::string& journal, std::size_t& fixed) {
  kestrin::posix::PosixFileSystem fs;
  kestrin::posix::PosixSystemMessages messages;
  kestrin::ResultTable table;
  kestrin::ScanObserver quiet;
  kestrin::ScanFolder(fs, kestrin::posix::PathFromBytes(root), kestrin::ScanOptions{}, table, quiet);
  std::vector<std::size_t> all(table.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  unlink(journal.c_str());
  kestrin::FixReport report;
  const double seconds = Seconds([&] {
    report = kestrin::RunFixCommand(fs, messages, table, all, kestrin::FixOptions{},
                                    kestrin::JournalPlace{kestrin::posix::PathFromBytes(journal)});
  });
  fixed = report.done.size();
  return seconds;
}

struct Listed {
  std::string name;
  dev_t device;
  ino_t inode;
};

// The fix's batches: 1, 2, 4, ... rows, then 256 at a time.
constexpr std::size_t kFirstBatch = 1;
constexpr std::size_t kLastBatch = 256;

// The bare calls of the same fix through confirmed descriptors, after a listing that is not
// timed (the scan's part): its seconds, and how many entries it changed. With `journal`, also the
// least a fix that keeps a journal must add: a line for each change, the lines of a batch (as the
// fix makes its batches) written out and flushed before the batch's changes are made.
double TimeBareFix(const std::string& root, const std::string* journal, std::size_t& changed) {
  std::vector<std::vector<Listed>> folders(kFixFolders);
  for (int f = 0; f < kFixFolders; ++f) {
    const std::string folder = root + "/d" + std::to_string(f);
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] == '.') continue;
      struct stat st;
      if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        folders[static_cast<std::size_t>(f)].push_back({entry->d_name, st.st_dev, st.st_ino});
      }
    }
    closedir(dir);
  }
  changed = 0;
  if (journal) unlink(journal->c_str());
  return Seconds([&] {
    Descriptor record;
    if (journal) record = Descriptor(open(journal->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    std::vector<Descriptor> parents;
    std::vector<std::pair<int, const Listed*>> entries;
    for (int f = 0; f < kFixFolders; ++f) {
      const std::string folder = root + "/d" + std::to_string(f);
      parents.emplace_back(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!parents.back()) continue;
      for (const Listed& listed : folders[static_cast<std::size_t>(f)])
        entries.emplace_back(parents.back().get(), &listed);
    }
    std::string lines;
    for (std::size_t at = 0, batch = kFirstBatch; at < entries.size();
         at += batch, batch = std::min(batch * 2, kLastBatch)) {
      const std::size_t end = std::min(at + batch, entries.size());
      if (record) {
        for (std::size_t i = at; i < end; ++i) {
          const std::string& name = entries[i].second->name;
          lines += "times " + name + "\r\nrename " + name + "\r\n";
        }
        if (write(record.get(), lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()) ||
            fsync(record.get()) != 0) {
          return;
        }
        lines.clear();
      }
      for (std::size_t i = at; i < end; ++i) {
        const auto& [parent, listed] = entries[i];
        const Descriptor fd(openat(parent, listed->name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!fd || fstat(fd.get(), &st) != 0 || st.st_dev != listed->device || st.st_ino != listed->inode) continue;
        const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
        if (futimens(fd.get(), now) != 0) continue;
        std::string name = listed->name;
        name[1] = '_';
        if (renameat2(parent, listed->name.c_str(), parent, name.c_str(), RENAME_NOREPLACE) == 0) ++changed;
      }
    }
  });
}

// The binding's calls for the same fix through confirmed descriptors, as the command makes them
// and nothing of the command (no table, rules or journal records), after a listing that is not
// timed: each entry opened for its times and its rename (the binding confirms what it opened), its
// final path read (which tells a link on the way), its times read, written and read back, its
// final path read again and its rename; and the journal's floor, one flushed write a batch. Its seconds, and how many
// entries it changed.
double TimeConfirmedFix(const std::string& root, const std::string& journal, std::size_t& changed) {
  struct Entry {
    kestrin::WideString folder;  // extended-length form, ending in a backslash
    kestrin::WideString name;
  };
  std::vector<Entry> entries;
  for (int f = 0; f < kFixFolders; ++f) {
    const std::string folder = root + "/d" + std::to_string(f);
    const kestrin::WideString core = kestrin::ExtendedLengthPath(kestrin::posix::PathFromBytes(folder)) + u"\\";
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') entries.push_back({core, kestrin::posix::NameFromBytes(entry->d_name)});
    }
    closedir(dir);
  }
  changed = 0;
  unlink(journal.c_str());
  kestrin::posix::PosixFileSystem fs;
  // 2020-01-01, a time every rule takes.
  constexpr kestrin::FileTime kValid{132'223'104'000'000'000};
  return Seconds([&] {
    const Descriptor record(open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    std::string lines;
    std::vector<kestrin::Opened<kestrin::OpenedEntry>> opened;
    for (std::size_t at = 0, batch = kFirstBatch; at < entries.size();
         at += batch, batch = std::min(batch * 2, kLastBatch)) {
      const std::size_t end = std::min(at + batch, entries.size());
      opened.clear();
      for (std::size_t i = at; i < end; ++i) {
        opened.push_back(fs.openEntry(entries[i].folder + entries[i].name, kestrin::EntryAccess::TimesAndChange));
        kestrin::FileTime c, a, w;
        if (!opened.back() || !opened.back()->finalPath() || !opened.back()->getTimes(c, a, w)) continue;
        lines += "times " + std::to_string(w.value) + "\r\nrename\r\n";
      }
      if (write(record.get(), lines.data(), lines.size()) != static_cast<ssize_t>(lines.size()) ||
          fsync(record.get()) != 0) {
        return;
      }
      lines.clear();
      for (std::size_t i = at; i < end; ++i) {
        kestrin::Opened<kestrin::OpenedEntry>& entry = opened[i - at];
        kestrin::FileTime c, a, w;
        if (!entry || !entry->setTimes(kestrin::FileTime{}, kValid, kValid) || !entry->getTimes(c, a, w)) continue;
        kestrin::WideString name = entries[i].name;
        name[1] = u'_';
        if (entry->finalPath() && entry->renameTo(entries[i].folder + name)) ++changed;
        entry.object.reset();
      }
    }
  });
}

bool ReadOptions(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 == argc) return false;
    const char* value = argv[++i];
    if (arg == "--scale") {
      settings.scale = std::strtod(value, nullptr);
    } else if (arg == "--rounds") {
      settings.rounds = std::atoi(value);
    } else if (arg == "--work") {
      settings.work = value;
    } else {
      return false;
    }
  }
  return settings.scale > 0 && settings.rounds >= 1;
}

// Runs `sides` in the order that round `round` takes: forwards, then backwards, in turn.
void InTurn(int round, const std::vector<std::function<void()>>& sides) {
  for (std::size_t i = 0; i < sides.size(); ++i) sides[round % 2 == 0 ? i : sides.size() - 1 - i]();
}

void Ratio(const char* what, double ours, double theirs, double goal) {
  const double ratio = ours / theirs;
  std::printf("  %-34s %.3f  (goal at most %.1f: %s)\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ReadOptions(argc, argv, settings)) {
    std::fprintf(stderr, "usage: kestrin_native_bench [--scale S] [--rounds N] [--work DIR]\n");
    return 2;
  }
  if (settings.work.empty()) {
    const char* temp = std::getenv("TMPDIR");
    settings.work = std::string(temp && *temp ? temp : "/tmp") + "/kestrin-native-bench";
  }
  mkdir(settings.work.c_str(), 0755);
  const int tops = std::max(1, static_cast<int>(10 * settings.scale + 0.5));
  const std::string tree = settings.work + "/scan-" + std::to_string(tops);
  TreeShape shape = kScanShape;
  shape.tops = tops;
  const long entries = shape.folders() - 1 + shape.fileCount();
  if (!MakeTreeOnce(tree, shape)) {
    std::fprintf(stderr, "cannot make the tree in %s: %s\n", tree.c_str(), std::strerror(errno));
    return 1;
  }

  // --- The scan.
  std::printf("scan of %ld entries, %d rounds: kestrin 1 read, kestrin default reads, bare loop, find\n", entries,
              settings.rounds);
  const std::size_t expectedRows = ScanRows(tree, 1);  // also the warm-up: the tree in the page cache
  const long walked = BareWalk(AT_FDCWD, tree.c_str());
  RunFind(tree);
  std::vector<double> one, chosen, bare, find;
  std::vector<double> oneCpu, chosenCpu, bareCpu, findCpu;
  bool agree = walked == entries;
  for (int round = 0; round < settings.rounds; ++round) {
    double t1 = 0, tDefault = 0, tBare = 0, tFind = 0;
    double c1 = 0, cDefault = 0, cBare = 0, cFind = 0;
    InTurn(round, {
                      [&] { t1 = TimeSide([&] { agree &= ScanRows(tree, 1) == expectedRows; }, c1); },
                      [&] {
                        tDefault = TimeSide(
                            [&] { agree &= ScanRows(tree, kestrin::kReadsForTheVolume) == expectedRows; }, cDefault);
                      },
                      [&] { tBare = TimeSide([&] { agree &= BareWalk(AT_FDCWD, tree.c_str()) == entries; }, cBare); },
                      [&] { tFind = TimeSide([&] { agree &= RunFind(tree); }, cFind); },
                  });
    one.push_back(t1);
    chosen.push_back(tDefault);
    bare.push_back(tBare);
    find.push_back(tFind);
    oneCpu.push_back(c1);
    chosenCpu.push_back(cDefault);
    bareCpu.push_back(cBare);
    findCpu.push_back(cFind);
    std::printf(
        "round %d: kestrin 1 %.3f s, default %.3f s, bare %.3f s, find %.3f s; processor time %.3f, %.3f, %.3f, "
        "%.3f s\n",
        round + 1, t1, tDefault, tBare, tFind, c1, cDefault, cBare, cFind);
    std::fflush(stdout);
  }

  // --- The fix.
  const int fixFiles = std::max(kFixFolders, static_cast<int>(10'000 * settings.scale + 0.5));
  const std::string fixTree = settings.work + "/fix";
  const std::string bareTree = settings.work + "/fix-bare";
  const std::string journal = settings.work + "/fix-journal.txt";
  const std::string bareJournal = settings.work + "/fix-bare-journal.txt";
  std::printf(
      "\nfix of %d entries (times and name), %d rounds: kestrin fix, bare calls, bare calls with one flushed "
      "journal write a batch (the floor)\n",
      fixFiles, settings.rounds);
  std::vector<double> fix, bareFix, journaledFix, confirmedFix;
  for (int round = 0; round < settings.rounds; ++round) {
    const std::string journaledTree = bareTree + "-journaled";
    const std::string confirmedTree = bareTree + "-confirmed";
    if (!MakeFixTree(fixTree, fixFiles) || !MakeFixTree(bareTree, fixFiles) || !MakeFixTree(journaledTree, fixFiles) ||
        !MakeFixTree(confirmedTree, fixFiles)) {
      std::fprintf(stderr, "cannot make the fix's trees in %s: %s\n", settings.work.c_str(), std::strerror(errno));
      return 1;
    }
    sync();  // the files made are not written out during the timed part
    double tFix = 0, tBare = 0, tJournaled = 0, tConfirmed = 0;
    std::size_t fixed = 0, changed = 0, journaled = 0, confirmed = 0;
    InTurn(round, {
                      [&] { tFix = TimeFix(fixTree, journal, fixed); },
                      [&] { tBare = TimeBareFix(bareTree, nullptr, changed); },
                      [&] { tJournaled = TimeBareFix(journaledTree, &bareJournal, journaled); },
                      [&] { tConfirmed = TimeConfirmedFix(confirmedTree, bareJournal + "-confirmed", confirmed); },
                  });
    RemoveTree(journaledTree);
    RemoveTree(confirmedTree);
    unlink((bareJournal + "-confirmed").c_str());
    const auto whole = static_cast<std::size_t>(fixFiles);
    agree &= fixed == whole && changed == whole && journaled == whole && confirmed == whole;
    fix.push_back(tFix);
    bareFix.push_back(tBare);
    journaledFix.push_back(tJournaled);
    confirmedFix.push_back(tConfirmed);
    std::printf(
        "round %d: kestrin fix %.3f s (%zu fixed), bare %.3f s (%zu changed), with a journal %.3f s, confirmed calls "
        "with a journal %.3f s\n",
        round + 1, tFix, fixed, tBare, changed, tJournaled, tConfirmed);
    std::fflush(stdout);
  }
  RemoveTree(fixTree);
  RemoveTree(bareTree);
  unlink(journal.c_str());
  unlink(bareJournal.c_str());

  std::printf(
      "\nmedians: kestrin 1 %.3f s, default %.3f s, bare %.3f s, find %.3f s; fix %.3f s, bare %.3f s, with a "
      "journal %.3f s, confirmed calls with a journal %.3f s\n",
      Median(one), Median(chosen), Median(bare), Median(find), Median(fix), Median(bareFix), Median(journaledFix),
      Median(confirmedFix));
  std::printf("every side did the whole work: %s\n", agree ? "yes" : "NO");
  Ratio("scan (1 read) / bare loop", Median(one), Median(bare), 1.2);
  Ratio("scan (default reads) / bare loop", Median(chosen), Median(bare), 1.2);
  Ratio("scan (1 read) / find", Median(one), Median(find), 1.0);
  Ratio("scan (default reads) / find", Median(chosen), Median(find), 1.0);
  // Not goals: the same sides by their processor time, which the machine's other work does not
  // lengthen (the default's includes its read-ahead thread's).
  std::printf("  %-34s %.3f\n", "processor: scan (1 read) / bare", Median(oneCpu) / Median(bareCpu));
  std::printf("  %-34s %.3f\n", "processor: scan (default) / bare", Median(chosenCpu) / Median(bareCpu));
  std::printf("  %-34s %.3f\n", "processor: scan (1 read) / find", Median(oneCpu) / Median(findCpu));
  Ratio("fix / bare confirmed calls", Median(fix), Median(bareFix), 1.2);
  // The goal again, against the least a fix that keeps its journal's promise can do: the bare calls
  // and one flushed write for each batch of changes.
  Ratio("fix / bare calls with a journal", Median(fix), Median(journaledFix), 1.2);
  // The goal against the calls the binding makes to act only through confirmed descriptors, with the
  // journal's floor: what the command adds of its own.
  Ratio("fix / confirmed calls, journaled", Median(fix), Median(confirmedFix), 1.2);
  std::printf("  %-34s %.3f\n", "confirmed / bare, both journaled", Median(confirmedFix) / Median(journaledFix));
  return agree ? 0 : 1;
}
