// kq2sim as a user runs it, on what it must refuse or survive: each case its command line, the line it answers
// with, its exit status, and that every file it was not meant to write is as it was (content, kind, link
// target). Then two runs saving to one file at once, many times over.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runner.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

// Every entry below a folder as what it is: a file's text, a link's target, a folder, a device, a pipe.
std::map<std::string, std::string> Snapshot(const fs::path &dir) {
  std::map<std::string, std::string> out;
  for (const fs::directory_entry &e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    struct stat st;
    ::lstat(e.path().c_str(), &st);
    if (S_ISLNK(st.st_mode)) {
      out[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      out[name] = "file " + ReadText(e.path());
    } else {
      out[name] = "kind " + std::to_string(st.st_mode & S_IFMT);
    }
  }
  return out;
}

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out, err;
};

struct Launch {
  std::vector<std::string> args;
  rlim_t file_size_limit = RLIM_INFINITY;  // [bytes] a disk that is full past this
  int signal_after_output = 0;             // sent once the flight has started
  bool stdout_reader_gone = false;         // standard output a pipe whose reader has closed it (kq2sim | head)
};

// Until the World of a run with `args` exists (its log is being written beside its target), and so the
// runner's signal handlers too.
void WaitForTheWorld(const std::vector<std::string> &args) {
  const fs::path root = args.at(1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const fs::directory_entry &e : fs::directory_iterator(root)) {
      if (e.path().filename().string().rfind(".kq2sim.log.", 0) == 0) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Runs kq2sim with `args` (--root first); its standard output and error go to files of `dir`.
Outcome Kq2sim(const Launch &l, const fs::path &dir, const std::string &tag) {
  const fs::path out = dir / (tag + ".stdout"), err = dir / (tag + ".stderr");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(o, 1);
    ::dup2(e, 2);
    if (l.stdout_reader_gone) {
      int ends[2];
      if (::pipe(ends) != 0) ::_exit(126);
      ::close(ends[0]);
      ::dup2(ends[1], 1);
    }
    if (l.file_size_limit != RLIM_INFINITY) {
      const struct rlimit lim = {l.file_size_limit, l.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &lim);
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG, as on a full disk
    }
    std::vector<char *> argv{const_cast<char *>(KQ2SIM_EXE)};
    for (const std::string &a : l.args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(KQ2SIM_EXE, argv.data());
    ::_exit(127);
  }
  if (l.signal_after_output) {
    WaitForTheWorld(l.args);
    ::kill(pid, l.signal_after_output);
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  Outcome r;
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = ReadText(out);
  r.err = ReadText(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

// A root folder of the test's own: the built root's folders linked in, with classes of its own beside the
// shipped ones, so that its log and classes are its own.
class Workspace {
 public:
  Workspace() {
    std::string templ = (fs::temp_directory_path() / "kq2_outputs_XXXXXX").string();
    if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    base_ = templ;
    fs::create_directories(root() / "Config/Vessels");
    fs::create_directories(work());
    fs::create_directories(logs());
    const fs::path built = KQ2_ROOT_DIR;
    for (const fs::directory_entry &e : fs::directory_iterator(built)) {
      const std::string name = e.path().filename().string();
      if (name != "Config" && e.path().extension() != ".log" && name[0] != '.') fs::create_symlink(e.path(), root() / name);
    }
    for (const fs::directory_entry &e : fs::directory_iterator(built / "Config")) {
      if (e.path().filename() != "Vessels") fs::create_symlink(e.path(), root() / "Config" / e.path().filename());
    }
    for (const fs::directory_entry &e : fs::directory_iterator(built / "Config/Vessels")) {
      fs::create_symlink(e.path(), root() / "Config/Vessels" / e.path().filename());
    }
    // Plain vessels with a main engine that flings them far beyond where a scenario reaches in a second
    // (`far`), or into numbers that are no numbers within a few seconds (`wild`).
    WriteText(root() / "Config/Vessels/far.cfg", "Mass = 1000\nMaxFuel = 1000\nIsp = 1e308\nMaxMainThrust = 1e308\n");
    WriteText(root() / "Config/Vessels/wild.cfg", "Mass = 1\nMaxFuel = 1\nIsp = 1e308\nMaxMainThrust = 1e308\n");
    fs::copy_file(built / "Scenarios/KQ2/Orbit.scn", work() / "orbit.scn");
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(base_, ec);
  }

  fs::path root() const { return base_ / "root"; }
  fs::path work() const { return base_ / "work"; }  // the scenarios read and the files written
  fs::path logs() const { return base_ / "logs"; }  // the runs' standard output and error

  // "@" stands for the work folder, "%" for the root folder.
  std::string Expand(std::string s) const {
    for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, work().string());
    for (size_t at; (at = s.find('%')) != std::string::npos;) s.replace(at, 1, root().string());
    return s;
  }

 private:
  fs::path base_;
};

std::string Rocket(const char *cls) {
  return std::string("BEGIN_SHIPS\nR1:") + cls +
         "\n  STATUS Orbiting Earth\n  RPOS 7000000 0 0\n  RVEL 0 0 7546\n  PRPLEVEL 0:1\n  THLEVEL 0:1\nEND\nEND_SHIPS\n";
}

struct Case {
  const char *what;
  std::function<void(const Workspace &)> prepare;  // what stands in the work folder before the run
  std::vector<std::string> args;                   // after --root and a default scenario and time
  const char *line;                                // in the standard error, or the output where exit is 0 or a signal
  int exit;
  std::set<std::string> writes;  // the files of the work folder the run may write
  Launch launch = {};
};

void Old(const Workspace &w, const std::string &name) { WriteText(w.work() / name, "the old " + name + "\n"); }

// Runs a case in its workspace: its exit, its line, and every file of the work folder but those it may write
// as it was.
void RunCase(const Case &c, const Workspace &w) {
  if (c.prepare) c.prepare(w);
  const auto before = Snapshot(w.work());
  Launch l = c.launch;
  l.args = {"--root", w.root().string()};
  for (const std::string &a : c.args) l.args.push_back(w.Expand(a));
  // The orbit for a second, unless the case says otherwise.
  for (const char *option : {"--scenario", "--maxsimtime"}) {
    if (std::find(c.args.begin(), c.args.end(), option) != c.args.end()) continue;
    l.args.push_back(option);
    l.args.push_back(option == std::string("--scenario") ? w.Expand("@/orbit.scn") : "1");
  }
  const Outcome r = Kq2sim(l, w.logs(), "run");
  EXPECT_EQ(r.status, c.exit) << r.out << r.err;
  const std::string line = w.Expand(c.line);
  if (line.empty()) {
    EXPECT_EQ(r.err, "");
  } else if (c.exit == 1) {
    // One line per cause on standard error, each from the runner.
    EXPECT_NE(r.err.find("kq2sim: " + line), std::string::npos) << r.err;
  } else {
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out << r.err;
  }
  auto after = Snapshot(w.work());
  for (const std::string &written : c.writes) {
    EXPECT_EQ(after.count(written), 1u) << written << " was not written";
    EXPECT_EQ(after[written].rfind("file ", 0), 0u) << written;
    after.erase(written);
  }
  EXPECT_EQ(after, before);
}

TEST(RunnerOutputs, EveryCaseSaysWhatWentWrongExitsAndLeavesTheOtherFilesAsTheyWere) {
  const Case cases[] = {
      {"--save onto a device node",
       [](const Workspace &w) {
         if (::mknod((w.work() / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
           ::mkfifo((w.work() / "null").c_str(), 0666);  // where no device may be made, a pipe stands in
       },
       {"--save", "@/null"}, "--save @/null: cannot write it: it is a ", 1, {}},
      {"--save onto a symbolic link",
       [](const Workspace &w) {
         Old(w, "victim.scn");
         fs::create_symlink(w.work() / "victim.scn", w.work() / "link.scn");
       },
       {"--save", "@/link.scn"}, "--save @/link.scn: cannot write it: it is a symbolic link, not a regular file", 1,
       {}},
      {"a link planted where a fixed temporary name would be",
       [](const Workspace &w) {
         Old(w, "victim.scn");
         fs::create_symlink(w.work() / "victim.scn", w.work() / "saved.scn.part");
       },
       {"--save", "@/saved.scn"}, "scenario saved to @/saved.scn", 0, {"saved.scn"}},
      {"--telemetry onto a folder", [](const Workspace &w) { fs::create_directory(w.work() / "folder.csv"); },
       {"--telemetry", "@/folder.csv"}, "--telemetry @/folder.csv: cannot write it: it is a folder, not a regular file",
       1, {}},
      {"--save into a folder that is not there", nullptr, {"--save", "@/nonexistent/x.scn"},
       "--save @/nonexistent/x.scn: cannot write it: its folder @/nonexistent does not exist", 1, {}},
      {"--telemetry naming the scenario being read", nullptr, {"--telemetry", "@/orbit.scn"},
       "--telemetry @/orbit.scn: it is the scenario being read", 1, {}},
      {"--telemetry naming the file --save writes", [](const Workspace &w) { Old(w, "same.scn"); },
       {"--save", "@/same.scn", "--telemetry", "@/./same.scn"},
       "--telemetry @/./same.scn: it is the file --save writes", 1, {}},
      {"--plot naming the simulator log", nullptr, {"--plot", "%/kq2sim.log"},
       "--plot %/kq2sim.log: it is the simulator log", 1, {}},
      {"--plot naming a file that is no picture", nullptr, {"--plot", "@/out.txt"},
       "--plot @/out.txt: the plot is a PNG picture; give it a name ending in .png", 1, {}},
      {"a step longer than the flight", nullptr, {"--fixedstep", "50", "--maxsimtime", "1e-12"},
       "--maxsimtime 1e-12 at --fixedstep 50 is no step: the flight would not fly (kq2sim --help lists the options)",
       1, {}},
      {"a step that flings the state into no number", nullptr, {"--fixedstep", "1e200", "--maxsimtime", "1e200"},
       "--fixedstep 1e+200 is longer than a step can be (100 s)", 1, {}},
      {"a step of 1e10 s for 1 s", nullptr, {"--fixedstep", "1e10", "--maxsimtime", "1"},
       "--fixedstep 1e+10 is longer than a step can be", 1, {}},
      {"--hud-at nan", nullptr, {"--hud-at", "nan"}, "--hud-at: wanted a number of seconds, 0 or more, not \"nan\"", 1,
       {}},
      {"--fixedstep in hexadecimal", nullptr, {"--fixedstep", "0x10"},
       "--fixedstep: wanted a number of seconds above 0, not \"0x10\"", 1, {}},
      {"--telemetry-interval in hexadecimal", nullptr, {"--telemetry-interval", "0x1"},
       "--telemetry-interval: wanted a number of seconds, 0 or more, not \"0x1\"", 1, {}},
      {"--maxsimtime inf", nullptr, {"--maxsimtime", "inf"}, "--maxsimtime: wanted a number of seconds, 0 or more", 1,
       {}},
      {"a --key time in hexadecimal", nullptr, {"--key", "0x1:L"}, "--key \"0x1:L\": \"0x1\" is not a time in seconds",
       1, {}},
      {"a dispersed set's size in hexadecimal", nullptr, {"--dispersion", "0x4"},
       "--dispersion: wanted a whole number from 1 to 100000000, not \"0x4\"", 1, {}},
      {"a dispersed set's jobs in hexadecimal", nullptr, {"--dispersion", "2", "--jobs", "0x4"},
       "--jobs: wanted a whole number from 1 to 4096, not \"0x4\"", 1, {}},
      {"--hud-at beyond the largest number", nullptr, {"--hud-at", "1e999"}, "--hud-at: wanted a number of seconds", 1,
       {}},
      {"an empty scenario", [](const Workspace &w) { WriteText(w.work() / "empty.scn", ""); },
       {"--scenario", "@/empty.scn"}, "@/empty.scn: the scenario has no vessel to fly", 1, {}},
      {"a binary scenario",
       [](const Workspace &w) {
         std::string bytes;
         for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 7919) % 256);
         WriteText(w.work() / "binary.scn", bytes);
       },
       {"--scenario", "@/binary.scn"}, "@/binary.scn: the scenario has no vessel to fly", 1, {}},
      {"a state that stops being a number",
       [](const Workspace &w) {
         WriteText(w.work() / "wild.scn", Rocket("wild"));
         Old(w, "old.scn");
       },
       {"--scenario", "@/wild.scn", "--maxsimtime", "10", "--save", "@/old.scn", "--telemetry", "@/wild.csv"},
       "the state of vessel R1 is no number at T+", 1, {"wild.csv"}},
      {"a state a scenario cannot hold",
       [](const Workspace &w) {
         WriteText(w.work() / "far.scn", Rocket("far"));
         Old(w, "old.scn");
       },
       {"--scenario", "@/far.scn", "--save", "@/old.scn"},
       "--save: cannot save scenario @/old.scn: vessel R1 is out of range: its RPOS is", 1, {}},
      {"a disk that is full for the telemetry and the plot",
       [](const Workspace &w) {
         Old(w, "old.csv");
         Old(w, "old.png");
       },
       {"--maxsimtime", "30", "--telemetry", "@/old.csv", "--telemetry-interval", "0", "--plot", "@/old.png", "--save",
        "@/small.scn"},
       "--telemetry: cannot write @/old.csv: File too large\nkq2sim: --plot: cannot write @/old.png: File too large", 1,
       {"small.scn"}, Launch{{}, 16 * 1024, 0}},
      {"SIGTERM during the flight", nullptr,
       {"--maxsimtime", "1e6", "--fixedstep", "0.01", "--save", "@/stopped.scn", "--telemetry", "@/stopped.csv"},
       "The flight was stopped at T+", 128 + SIGTERM, {"stopped.scn", "stopped.csv"}, Launch{{}, RLIM_INFINITY, SIGTERM}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    RunCase(c, w);
  }
}

// The header of a results file, and a row of flight `flight` of a set of `of` whose other fields are given.
const char *const kResultsHeader =
    "seed,flight,entry_latitude_deg,entry_longitude_deg,latitude_deg,longitude_deg,touchdown_speed_mps,"
    "peak_load_g,drogue_altitude_m,mains_altitude_m,flight_time_s,promises_met,unmet,set_flights,mission,"
    "scenario_digest,flight_digest\n";

// The slice of flight 0 of a set of 2 flown from the orbit, its results in @/NAME.
void FlySlice(const Workspace &w, const std::string &name) {
  Launch l{{"--root", w.root().string(), "--scenario", w.Expand("@/orbit.scn"), "--maxsimtime", "1", "--dispersion",
            "2", "--samples", "0:1", "--jobs", "1", "--results", w.Expand("@/" + name)}};
  Kq2sim(l, w.logs(), "slice");
}

TEST(RunnerOutputs, EveryCaseOfADispersedSetSaysWhatWentWrongAndLeavesTheOtherFilesAsTheyWere) {
  const auto fifo = [](const char *name) {
    return [name](const Workspace &w) { ::mkfifo((w.work() / name).c_str(), 0666); };
  };
  const Case cases[] = {
      {"--results naming the scenario",
       nullptr,
       {"--dispersion", "2", "--results", "@/orbit.scn"},
       "--results @/orbit.scn: it is the scenario being read",
       1,
       {}},
      {"--results naming the spreads file",
       [](const Workspace &w) { WriteText(w.work() / "s.cfg", "rate_degps 1\n"); },
       {"--dispersion", "2", "--spreads", "@/s.cfg", "--results", "@/s.cfg"},
       "--results @/s.cfg: it is the spreads file",
       1,
       {}},
      {"--plot naming the file --results writes",
       nullptr,
       {"--dispersion", "2", "--results", "@/r.csv", "--plot", "@/./r.csv"},
       "--plot @/./r.csv: it is the file --results writes",
       1,
       {}},
      {"--plot naming a --merge input",
       [](const Workspace &w) {
         Old(w, "a.csv");
         Old(w, "b.csv");
       },
       {"--merge", "@/a.csv", "@/b.csv", "--plot", "@/a.csv"},
       "--plot @/a.csv: it is a --merge input",
       1,
       {}},
      {"--results onto a named pipe",
       fifo("fifo.csv"),
       {"--dispersion", "2", "--results", "@/fifo.csv"},
       "--results @/fifo.csv: cannot write it: it is a named pipe, not a regular file",
       1,
       {}},
      {"--results onto a symbolic link",
       [](const Workspace &w) {
         Old(w, "victim.csv");
         fs::create_symlink(w.work() / "victim.csv", w.work() / "link.csv");
       },
       {"--dispersion", "2", "--results", "@/link.csv"},
       "--results @/link.csv: cannot write it: it is a symbolic link, not a regular file",
       1,
       {}},
      {"--results into a module of the root",
       nullptr,
       {"--dispersion", "2", "--results", "%/Modules/kq2_capsule.so"},
       "--results %/Modules/kq2_capsule.so: it is inside the root folder's Modules/, whose files the simulator reads",
       1,
       {}},
      {"--view-png of a set",
       nullptr,
       {"--dispersion", "2", "--view-png", "@/v.png"},
       "--view-png is for one flight: not with --dispersion or --merge",
       1,
       {}},
      {"--spreads a named pipe",
       fifo("pipe.cfg"),
       {"--dispersion", "2", "--spreads", "@/pipe.cfg"},
       "--spreads: cannot read @/pipe.cfg: it is not a regular file",
       1,
       {}},
      {"--spreads a folder",
       [](const Workspace &w) { fs::create_directory(w.work() / "folder.cfg"); },
       {"--dispersion", "2", "--spreads", "@/folder.cfg"},
       "--spreads: cannot read @/folder.cfg: it is a folder, not a regular file",
       1,
       {}},
      {"--merge a named pipe",
       fifo("pipe.csv"),
       {"--merge", "@/pipe.csv"},
       "--merge: cannot read @/pipe.csv: it is not a regular file",
       1,
       {}},
      {"--merge a file of the header alone",
       [](const Workspace &w) { WriteText(w.work() / "header.csv", kResultsHeader); },
       {"--merge", "@/header.csv"},
       "--merge: @/header.csv holds no flight",
       1,
       {}},
      {"--merge a latitude no flight gives",
       [](const Workspace &w) {
         WriteText(
             w.work() / "far.csv",
             std::string(kResultsHeader) + "1,0,0,0,1e300,0,5,3,,,100,1,,2,Orbit,0123456789abcdef,0123456789abcdef\n");
       },
       {"--merge", "@/far.csv"},
       "@/far.csv:2: 1e300 is no figure a flight gives (-90 to 90)",
       1,
       {}},
      {"--merge slices of another scenario than --mission",
       [](const Workspace &w) {
         FlySlice(w, "a.csv");
         WriteText(w.work() / "other.scn", ReadText(w.work() / "orbit.scn") + "; another\n");
       },
       {"--merge", "@/a.csv", "--scenario", "@/other.scn"},
       "--merge: the flights are of orbit.scn, not of @/other.scn: give their scenario as --mission",
       1,
       {}},
      {"--merge a set with a flight missing",
       [](const Workspace &w) { FlySlice(w, "a.csv"); },
       {"--merge", "@/a.csv", "--results", "@/merged.csv"},
       "--merge: flights 1 of the set of 2 are missing; the summary is of the 1 merged",
       1,
       {"merged.csv"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    RunCase(c, w);
  }
}

TEST(RunnerOutputs, CasesOfSignalsAndTheRootFolder) {
  const Case cases[] = {
      {"--save naming a module of the root",
       nullptr,
       {"--save", "%/Modules/kq2_capsule.so"},
       "--save %/Modules/kq2_capsule.so: it is inside the root folder's Modules/, whose files the simulator reads",
       1,
       {}},
      {"--telemetry naming a class file",
       nullptr,
       {"--telemetry", "%/Config/Vessels/far.cfg"},
       "--telemetry %/Config/Vessels/far.cfg: it is inside the root folder's Config/",
       1,
       {}},
      {"--plot naming a mesh",
       nullptr,
       {"--plot", "%/Meshes/KQ2/new.msh"},
       "--plot %/Meshes/KQ2/new.msh: it is inside the root folder's Meshes/",
       1,
       {}},
      {"--plot naming a script",
       nullptr,
       {"--plot", "%/Script/KQ2/descent.lua"},
       "--plot %/Script/KQ2/descent.lua: it is inside the root folder's Script/",
       1,
       {}},
      {"--save naming the root's Orbiter.cfg",
       nullptr,
       {"--save", "%/Orbiter.cfg"},
       "--save %/Orbiter.cfg: it is a file of the root folder that the simulator reads",
       1,
       {}},
      {"SIGHUP during the flight",
       nullptr,
       {"--maxsimtime", "1e6", "--fixedstep", "0.01", "--save", "@/stopped.scn", "--telemetry", "@/stopped.csv"},
       "The flight was stopped at T+",
       128 + SIGHUP,
       {"stopped.scn", "stopped.csv"},
       Launch{{}, RLIM_INFINITY, SIGHUP}},
      {"SIGPIPE sent during the flight",
       nullptr,
       {"--maxsimtime", "1e6", "--fixedstep", "0.01", "--save", "@/stopped.scn"},
       "by SIGPIPE",
       128 + SIGPIPE,
       {"stopped.scn"},
       Launch{{}, RLIM_INFINITY, SIGPIPE}},
      {"standard output closed by its reader",
       nullptr,
       {"--maxsimtime", "5", "--save", "@/whole.scn", "--telemetry", "@/whole.csv"},
       "",
       0,
       {"whole.scn", "whole.csv"},
       Launch{{}, RLIM_INFINITY, 0, true}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Workspace w;
    RunCase(c, w);
  }
  // The flight under a closed standard output went to its end.
  Workspace w;
  RunCase(cases[std::size(cases) - 1], w);
  const std::string telemetry = ReadText(w.work() / "whole.csv");
  EXPECT_EQ(telemetry.substr(telemetry.rfind('\n', telemetry.size() - 2) + 1, 5), "5.000");
}

TEST(RunnerOutputs, AStoppedFlightSavesAStateThatLoadsAndASecondSignalEndsItAtOnce) {
  Workspace w;
  Launch l{{"--root", w.root().string(), "--scenario", w.Expand("@/orbit.scn"), "--maxsimtime", "1e6", "--fixedstep",
            "0.01"},
           RLIM_INFINITY,
           SIGINT};
  for (const char *a : {"--save", "@/stopped.scn"}) l.args.push_back(w.Expand(a));
  const Outcome stopped = Kq2sim(l, w.logs(), "stopped");
  EXPECT_EQ(stopped.status, 128 + SIGINT) << stopped.err;
  EXPECT_NE(stopped.out.find("Summary at T+"), std::string::npos);
  Launch again{{"--root", w.root().string(), "--scenario", w.Expand("@/stopped.scn"), "--maxsimtime", "1"}};
  EXPECT_EQ(Kq2sim(again, w.logs(), "again").status, 0);

  // Two signals: the process ends by the signal at once, and the files it was writing (its log, its
  // telemetry) leave nothing behind. A scenario of many vessels keeps it loading long enough for both.
  std::string many = "BEGIN_SHIPS\n";
  for (int i = 0; i < 20000; ++i) {
    many += "P" + std::to_string(i) + ":far\n  STATUS Orbiting Earth\n  RPOS " + std::to_string(7000000 + 10 * i) +
            " 0 0\n  RVEL 0 0 7546\nEND\n";
  }
  WriteText(w.work() / "many.scn", many + "END_SHIPS\n");
  const auto before = Snapshot(w.work());
  const std::vector<std::string> args = {"--root", w.root().string(), "--scenario", w.Expand("@/many.scn"),
                                         "--save", w.Expand("@/twice.scn"), "--telemetry", w.Expand("@/twice.csv")};
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char *> argv{const_cast<char *>(KQ2SIM_EXE)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    ::freopen("/dev/null", "w", stdout);
    ::execv(KQ2SIM_EXE, argv.data());
    ::_exit(127);
  }
  WaitForTheWorld(args);
  ::kill(pid, SIGINT);
  // Two signals sent at once are one: a pending signal is not counted twice.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ::kill(pid, SIGINT);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGINT) << wstatus;
  EXPECT_EQ(Snapshot(w.work()), before);
  for (const fs::directory_entry &e : fs::directory_iterator(w.root())) {
    EXPECT_NE(e.path().filename().string().rfind(".kq2sim.log.", 0), 0u) << e.path();
  }
}

// The processes of process group `group` that are alive (not zombies).
int LiveProcessesOf(pid_t group) {
  int live = 0;
  for (const fs::directory_entry &e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::istringstream stat(ReadText(e.path() / "stat"));
    std::string pid, comm, state;
    long ppid = 0, pgrp = 0;
    std::getline(stat, pid, ' ');
    std::getline(stat, comm, ')');
    stat >> state >> ppid >> pgrp;
    if (pgrp == group && state != "Z") ++live;
  }
  return live;
}

// A dispersed set stopped by a signal, to its process group (Ctrl-C) or to the runner alone: the flights it
// finished are written whole, it says it was stopped, exits 128 + the signal, and leaves no worker behind. A
// second signal ends it at once, its workers with it.
TEST(RunnerOutputs, AStoppedSetWritesTheFlightsItFinishedAndLeavesNoWorker) {
  struct Way {
    const char *what;
    int sig;
    bool group, twice;
  } ways[] = {{"Ctrl-C", SIGINT, true, false},
              {"SIGTERM to the runner", SIGTERM, false, false},
              {"SIGHUP to the runner", SIGHUP, false, false},
              {"SIGPIPE sent to the runner", SIGPIPE, false, false},
              {"two SIGTERMs to the runner", SIGTERM, false, true}};
  for (const Way &way : ways) {
    SCOPED_TRACE(way.what);
    Workspace w;
    const fs::path out = w.logs() / "set.stdout", results = w.work() / "set.csv";
    const std::vector<std::string> args = {"--root",       w.root().string(),
                                           "--scenario",   w.Expand("@/orbit.scn"),
                                           "--maxsimtime", "20",
                                           "--fixedstep",  "0.1",
                                           "--dispersion", "100000",
                                           "--jobs",       "2",
                                           "--results",    results.string()};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setpgid(0, 0);
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      std::vector<char *> argv{const_cast<char *>(KQ2SIM_EXE)};
      for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(KQ2SIM_EXE, argv.data());
      ::_exit(127);
    }
    ::setpgid(pid, pid);
    // Once the workers fly, and a few flights are done.
    for (int i = 0; i < 2000 && ReadText(out).find("Dispersing") == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ::kill(way.group ? -pid : pid, way.sig);
    if (way.twice) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      ::kill(pid, way.sig);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    for (int i = 0; i < 200 && LiveProcessesOf(pid) > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(LiveProcessesOf(pid), 0) << "a worker outlived the set";
    for (const fs::directory_entry &e : fs::directory_iterator(w.work()))
      EXPECT_NE(e.path().filename().string()[0], '.') << e.path() << " was left behind";
    const std::string printed = ReadText(out);
    if (way.twice) {
      EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == way.sig) << wstatus;
      EXPECT_FALSE(fs::exists(results));
      continue;
    }
    ASSERT_TRUE(WIFEXITED(wstatus)) << wstatus;
    EXPECT_EQ(WEXITSTATUS(wstatus), 128 + way.sig) << printed;
    const size_t at = printed.find(std::string("The set was stopped by ") + runner::SignalName(way.sig) + ": ");
    ASSERT_NE(at, std::string::npos) << printed;
    const long flown = std::stol(printed.substr(printed.find(": ", at) + 2));
    EXPECT_GT(flown, 0) << printed;
    // Every row a whole flight of 20 s, one for each flight it says it flew.
    std::istringstream rows(ReadText(results));
    std::string line;
    std::getline(rows, line);
    long n = 0;
    while (std::getline(rows, line)) {
      ++n;
      std::vector<std::string> f;
      std::stringstream fields(line);
      for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
      ASSERT_GT(f.size(), 10u) << line;
      EXPECT_EQ(f[10], "20.00") << line;
    }
    EXPECT_EQ(n, flown);
  }
}

TEST(RunnerOutputs, ARootWhoseLogCannotBeWrittenIsSaid) {
  Workspace w;
  fs::create_directory(w.root() / "kq2sim.log");
  const Outcome r = Kq2sim({{"--root", w.root().string(), "--scenario", w.Expand("@/orbit.scn"), "--maxsimtime", "1"}},
                       w.logs(), "log");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("The simulator log is not written: cannot write " + (w.root() / "kq2sim.log").string() +
                       ": it is a folder, not a regular file"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(fs::is_directory(w.root() / "kq2sim.log"));
}

// Two runs of different lengths save to one file at once: whichever renames last wins, and the file is always
// the whole save of one of them, never a mix; each says it saved only what it did save.
TEST(RunnerOutputs, TwoRunsSavingToOneFileAtOnceLeaveOneWholeSave) {
  Workspace w;
  std::string many = "BEGIN_SHIPS\n";
  for (int i = 0; i < 300; ++i) {
    many += "P" + std::to_string(i) + ":far\n  STATUS Orbiting Earth\n  RPOS " + std::to_string(7000000 + 100 * i) +
            " 0 0\n  RVEL 0 0 7546\nEND\n";
  }
  WriteText(w.work() / "many.scn", many + "END_SHIPS\n");
  const auto args = [&](const char *time, const fs::path &save) {
    return Launch{{"--root", w.root().string(), "--scenario", w.Expand("@/many.scn"), "--maxsimtime", time, "--save",
                   save.string()}};
  };
  std::string alone[2];
  const char *times[2] = {"0.02", "0.04"};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Kq2sim(args(times[i], w.work() / "alone.scn"), w.logs(), "alone").status, 0);
    alone[i] = ReadText(w.work() / "alone.scn");
  }
  ASSERT_NE(alone[0], alone[1]);
  const fs::path shared = w.work() / "shared.scn";
  for (int round = 0; round < 100; ++round) {
    Outcome runs[2];
    std::thread a([&] { runs[0] = Kq2sim(args(times[0], shared), w.logs(), "a"); });
    std::thread b([&] { runs[1] = Kq2sim(args(times[1], shared), w.logs(), "b"); });
    a.join();
    b.join();
    for (const Outcome &r : runs) {
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_NE(r.out.find("scenario saved to " + shared.string()), std::string::npos);
    }
    const std::string text = ReadText(shared);
    ASSERT_TRUE(text == alone[0] || text == alone[1]) << "round " << round;
  }
  // And it loads.
  const Launch reload{{"--root", w.root().string(), "--scenario", shared.string(), "--maxsimtime", "0.02"}};
  EXPECT_EQ(Kq2sim(reload, w.logs(), "reload").status, 0);
  // Nothing is left beside it.
  std::set<std::string> names;
  for (const fs::directory_entry &e : fs::directory_iterator(w.work())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"alone.scn", "many.scn", "orbit.scn", "shared.scn"}));
}

}  // namespace
