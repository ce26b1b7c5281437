// The scan on a slow volume with one folder read at a time and with several in flight, side by
// side in one run, and on the same tree on the local disk.
//
//   kestrin_latency_bench [--scale S] [--rounds N] [--jobs N] [--dir-ms N] [--attr-ms N] [--work DIR]
//
// Builds (once) a tree of about 2,000 folders and 20,000 files times S (default 1; 0.1 for a quick
// run), one file in ten dated 1975, mounts it through latencyfs with a delay on every folder
// listing (default 20 ms) and every attribute read (default 1 ms), and alternates, round after
// round: the scan core (ScanFolder over the POSIX binding) through the mount with one read at a
// time and with --jobs reads in flight (default 8), then on the tree itself with one read at a
// time, with the volume's default (2, the second only while reads are slow) and with 2 asked for
// (read ahead whatever the reads take). Prints each round and the medians' ratios. Runs as root
// (FUSE mounts); unmounts at the end, and on Ctrl+C.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/PosixBenchTree.h"
#include "bindings/posix/PosixFileSystem.h"
#include "bindings/posix/PosixNames.h"
#include "scan/FolderScan.h"
#include "scan/ValidityRules.h"

namespace {

using namespace kestrin::bench;

std::atomic<bool> interrupted{false};

struct Settings {
  double scale = 1.0;
  int rounds = 3;
  std::uint32_t jobs = 8;
  int dirMs = 20;
  int attrMs = 1;
  std::string work;
};

// The tree's shape: at scale 1, 10 + 140 + 1,820 = 1,970 folders (and the root), 19,710 files.
constexpr TreeShape kShape{10, 14, 13, 10, 10};

bool IsFuseMount(const std::string& path) {
  struct statfs st;
  return statfs(path.c_str(), &st) == 0 && static_cast<unsigned long>(st.f_type) == 0x65735546ul;
}

// latencyfs serving `source` at `mount` for as long as it lives.
class LatencyMount {
 public:
  LatencyMount(const std::string& source, const std::string& mount, const Settings& settings) : mount_(mount) {
    mkdir(mount.c_str(), 0755);
    const std::string dirMs = std::to_string(settings.dirMs);
    const std::string attrMs = std::to_string(settings.attrMs);
    pid_ = fork();
    if (pid_ == 0) {
      execl(KESTRIN_LATENCYFS, "latencyfs", source.c_str(), mount.c_str(), "-f", "--dir-ms", dirMs.c_str(), "--attr-ms",
            attrMs.c_str(), static_cast<char*>(nullptr));
      std::perror("latencyfs");
      _exit(127);
    }
    const auto due = Clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && !IsFuseMount(mount) && Clock::now() < due) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mounted_ = IsFuseMount(mount);
  }
  ~LatencyMount() {
    if (pid_ <= 0) return;
    const std::string unmount = "fusermount3 -u '" + mount_ + "'";
    if (std::system(unmount.c_str()) != 0) kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  LatencyMount(const LatencyMount&) = delete;
  LatencyMount& operator=(const LatencyMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string mount_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

class BenchObserver final : public kestrin::ScanObserver {
 public:
  bool stopRequested() override { return interrupted.load(); }
};

struct ScanRun {
  double seconds = 0;
  // The processor time of the whole process, every thread's: on a machine whose load moves the
  // wall clock by a third from one scan to the next, this moves far less.
  double cpuSeconds = 0;
  std::size_t rows = 0;
  kestrin::ScanOutcome outcome = kestrin::ScanOutcome::InvalidFolder;
};

ScanRun Scan(const std::string& folder, std::uint32_t reads) {
  kestrin::posix::PosixFileSystem fs;
  kestrin::ScanOptions options;
  options.readsInFlight = reads;
  kestrin::ResultTable table;
  BenchObserver observer;
  ScanRun run;
  const kestrin::WideString path = kestrin::posix::PathFromBytes(folder);
  const std::clock_t cpuStart = std::clock();
  run.seconds = Seconds([&] { run.outcome = kestrin::ScanFolder(fs, path, options, table, observer); });
  run.cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  run.rows = table.size();
  return run;
}

// The reads in flight a scan of `folder` keeps by default (as kestrinc without --jobs); 0 when
// the folder's volume does not answer.
std::uint32_t DefaultReadsFor(const std::string& folder) {
  kestrin::posix::PosixFileSystem fs;
  const auto facts = kestrin::ProbeVolume(fs, kestrin::posix::PathFromBytes(folder));
  return facts ? kestrin::ReadsInFlightFor(*facts) : 0;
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
    } else if (arg == "--jobs") {
      settings.jobs = static_cast<std::uint32_t>(std::atoi(value));
    } else if (arg == "--dir-ms") {
      settings.dirMs = std::atoi(value);
    } else if (arg == "--attr-ms") {
      settings.attrMs = std::atoi(value);
    } else if (arg == "--work") {
      settings.work = value;
    } else {
      return false;
    }
  }
  return settings.scale > 0 && settings.rounds >= 1 && settings.jobs >= 2 &&
         settings.jobs <= kestrin::kMaxReadsInFlight && settings.dirMs >= 0 && settings.attrMs >= 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ReadOptions(argc, argv, settings)) {
    std::fprintf(stderr,
                 "usage: kestrin_latency_bench [--scale S] [--rounds N] [--jobs N (2 to 64)] [--dir-ms N] "
                 "[--attr-ms N] [--work DIR]\n");
    return 2;
  }
  if (settings.work.empty()) {
    const char* temp = std::getenv("TMPDIR");
    settings.work = std::string(temp && *temp ? temp : "/tmp") + "/kestrin-latency-bench";
  }
  mkdir(settings.work.c_str(), 0755);
  const int tops = std::max(1, static_cast<int>(10 * settings.scale + 0.5));
  const std::string tree = settings.work + "/tree-" + std::to_string(tops);
  TreeShape shape = kShape;
  shape.tops = tops;
  const long folders = shape.folders(), files = shape.fileCount();
  if (!MakeTreeOnce(tree, shape)) {
    std::fprintf(stderr, "cannot make the tree in %s: %s\n", tree.c_str(), std::strerror(errno));
    return 1;
  }
  struct sigaction stop {};
  stop.sa_handler = [](int) { interrupted = true; };
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);

  const std::string mount = settings.work + "/mount";
  LatencyMount latency(tree, mount, settings);
  if (!latency.mounted()) {
    std::fprintf(stderr, "latencyfs (%s) did not mount %s at %s (FUSE needs root)\n", KESTRIN_LATENCYFS, tree.c_str(),
                 mount.c_str());
    return 1;
  }
  std::printf("%ld folders, %ld files; through latencyfs at %d ms a folder listing and %d ms an attribute read\n",
              folders, files, settings.dirMs, settings.attrMs);
  std::printf(
      "%d rounds, each: slow 1, slow %u, local 1, local default, local 2 asked for (medians of 5 local scans a "
      "round)\n",
      settings.rounds, settings.jobs);

  const std::uint32_t localDefault = kestrin::kReadsForTheVolume;
  std::vector<double> slowOne, slowMany, localOne, localDefaults, localTwos;
  std::vector<double> localCpu[3];  // the medians of each round's processor times: one, default, 2
  std::size_t rows = 0;
  bool rowsAgree = true;
  const auto note = [&](const ScanRun& run) {
    if (run.outcome == kestrin::ScanOutcome::Stopped || run.outcome == kestrin::ScanOutcome::InvalidFolder) {
      rowsAgree = false;
    } else if (rows == 0) {
      rows = run.rows;
    } else if (run.rows != rows) {
      rowsAgree = false;
    }
  };
  // A warm-up of the local tree: its entries in the page cache for every round alike.
  Scan(tree, 1);
  for (int round = 0; round < settings.rounds && !interrupted; ++round) {
    const ScanRun one = Scan(mount, 1);
    const ScanRun many = Scan(mount, settings.jobs);
    std::vector<double> roundLocal[3], roundCpu[3];  // one read, the default, 2 asked for
    const std::uint32_t localReads[3] = {1, localDefault, 2};
    for (int i = 0; i < 5; ++i) {
      // Each goes first in turn, so that none always finds another's caches or load.
      for (int k = 0; k < 3; ++k) {
        const int which = (round + i + k) % 3;
        const ScanRun run = Scan(tree, localReads[which]);
        note(run);
        roundLocal[which].push_back(run.seconds);
        roundCpu[which].push_back(run.cpuSeconds);
      }
    }
    note(one);
    note(many);
    slowOne.push_back(one.seconds);
    slowMany.push_back(many.seconds);
    localOne.push_back(Median(roundLocal[0]));
    localDefaults.push_back(Median(roundLocal[1]));
    localTwos.push_back(Median(roundLocal[2]));
    for (int k = 0; k < 3; ++k) localCpu[k].push_back(Median(roundCpu[k]));
    std::printf(
        "round %d: slow 1 %.2f s, slow %u %.2f s (%.2fx); local 1 %.4f s, local default %.4f s (%.3f of 1), local 2 "
        "%.4f s (%.3f of 1)\n",
        round + 1, one.seconds, settings.jobs, many.seconds, one.seconds / many.seconds, localOne.back(),
        localDefaults.back(), localDefaults.back() / localOne.back(), localTwos.back(),
        localTwos.back() / localOne.back());
    std::fflush(stdout);
  }
  if (interrupted || slowOne.empty()) {
    std::printf("stopped\n");
    return 3;
  }
  const double speedUp = Median(slowOne) / Median(slowMany);
  const double localRatio = Median(localDefaults) / Median(localOne);
  std::printf("\n%zu rows in every scan: %s\n", rows, rowsAgree ? "yes" : "NO");
  std::printf("slow volume:  1 read %.2f s, %u in flight %.2f s: %.2f times faster (goal at least 5)\n",
              Median(slowOne), settings.jobs, Median(slowMany), speedUp);
  std::printf("local tree:   1 read %.4f s, default (%u) %.4f s: %.3f of one at a time (goal at most 1.05)\n",
              Median(localOne), DefaultReadsFor(tree), Median(localDefaults), localRatio);
  std::printf("              2 asked for, read ahead whatever the reads take, %.4f s: %.3f of one at a time\n",
              Median(localTwos), Median(localTwos) / Median(localOne));
  std::printf(
      "              processor time of the process: one read %.4f s, default %.4f s (%.3f of one), 2 asked for "
      "%.4f s (%.3f of one)\n",
      Median(localCpu[0]), Median(localCpu[1]), Median(localCpu[1]) / Median(localCpu[0]), Median(localCpu[2]),
      Median(localCpu[2]) / Median(localCpu[0]));
  std::printf("default reads in flight through the mount: %u\n", DefaultReadsFor(mount));
  return rowsAgree ? 0 : 1;
}
