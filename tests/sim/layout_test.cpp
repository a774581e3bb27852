// The stand-in's rooms and which way they depend (docs/simulator-core.md): every file of sim/ includes files of
// its own room and of the rooms below it only, and no two modules (a header with its source) of sim/ include each
// other, directly or round a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each room with the rooms it may use.
const std::map<std::string, std::set<std::string>> kMayUse = {
    {"files", {}},
    {"physics", {}},
    {"navigation", {}},
    {"links", {"physics"}},
    {"visual", {"files"}},
    {"platform", {"files", "visual"}},
    {"vessel", {"files", "physics", "navigation", "links", "visual", "platform"}},
    {"scenario", {"files", "physics", "navigation", "links", "visual", "platform", "vessel"}},
    {"script", {"files", "physics", "navigation", "links", "visual", "platform", "vessel"}},
    {"world", {"files", "physics", "navigation", "links", "visual", "platform", "vessel", "scenario", "script"}},
};

struct Include {
  std::string from, to;  // modules: "sim/<room>/<name>" without extension
};

std::string Room(const std::string &module) { return module.substr(4, module.find('/', 4) - 4); }

std::vector<Include> SimIncludes() {
  const fs::path src = KQ2_SOURCE_DIR;
  std::vector<Include> out;
  for (const auto &e : fs::recursive_directory_iterator(src / "sim")) {
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string module = fs::relative(e.path(), src).replace_extension().generic_string();
    std::ifstream in(e.path());
    for (std::string line; std::getline(in, line);) {
      const std::string mark = "#include \"sim/";
      if (line.rfind(mark, 0) != 0) continue;
      const std::string target = line.substr(mark.size() - 4, line.find('"', mark.size()) - (mark.size() - 4));
      const std::string to = fs::path(target).replace_extension().generic_string();
      if (to != module) out.push_back({module, to});
    }
  }
  return out;
}

TEST(Layout, EveryRoomUsesOnlyTheRoomsBelowIt) {
  const std::vector<Include> includes = SimIncludes();
  ASSERT_GT(includes.size(), 100u) << "the sources of sim/ were not found under " << KQ2_SOURCE_DIR;
  for (const Include &i : includes) {
    const std::string from = Room(i.from), to = Room(i.to);
    ASSERT_TRUE(kMayUse.count(from)) << i.from << " is in a room the map does not know";
    if (from != to) {
      EXPECT_TRUE(kMayUse.at(from).count(to)) << i.from << " includes " << i.to << ", a room above";
    }
  }
}

TEST(Layout, NoModulesIncludeEachOther) {
  std::map<std::string, std::set<std::string>> uses;
  for (const Include &i : SimIncludes()) uses[i.from].insert(i.to);
  // Depth-first search; a module met again while it is on the path closes a circle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string &)> visit = [&](const std::string &m) {
    state[m] = 1;
    path.push_back(m);
    for (const std::string &n : uses[m]) {
      if (state[n] == 1) {
        std::string circle;
        for (auto it = std::find(path.begin(), path.end(), n); it != path.end(); ++it) circle += *it + " -> ";
        ADD_FAILURE() << "modules include each other: " << circle << n;
      } else if (state[n] == 0) {
        visit(n);
      }
    }
    path.pop_back();
    state[m] = 2;
  };
  for (const auto &[m, _] : uses) {
    if (state[m] == 0) visit(m);
  }
}

}  // namespace
