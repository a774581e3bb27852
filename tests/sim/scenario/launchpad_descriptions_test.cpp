// The simulator's Launchpad shows beside a scenario folder the BEGIN_DESC … END_DESC block of its
// Description.txt (else its BEGIN_HYPERDESC block), and beside a scenario file the same block of that file
// (docs/scenarios.md, "What the Launchpad shows"). Every folder and scenario the add-on ships has one, read here
// as the Launchpad reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool StartsWithNoCase(const std::string &line, const std::string &head) {
  if (line.size() < head.size()) return false;
  for (size_t i = 0; i < head.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(head[i])))
      return false;
  }
  return true;
}

struct Shown {
  std::string text;     // lines joined by spaces, an empty line a paragraph break
  bool ended = false;   // an END_ line closed it (else it ran to the end of the file)
  bool cut = false;     // a line longer than the Launchpad reads at once (254 characters)
};

// The first line that begins with BEGIN_<name>, in any letter case, then every line up to one that begins with
// END_<name>.
std::optional<Shown> Block(const fs::path &file, const std::string &name) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  auto it = std::find_if(lines.begin(), lines.end(), [&](auto &l) { return StartsWithNoCase(l, "BEGIN_" + name); });
  if (it == lines.end()) return std::nullopt;
  Shown s;
  for (++it; it != lines.end(); ++it) {
    if (StartsWithNoCase(*it, "END_" + name)) {
      s.ended = true;
      break;
    }
    s.cut = s.cut || it->size() > 254;
    s.text += it->empty() ? "\n" : *it + " ";
  }
  return s;
}

std::optional<Shown> Description(const fs::path &file) {
  auto d = Block(file, "DESC");
  return d ? d : Block(file, "HYPERDESC");
}

TEST(LaunchpadDescriptions, EveryShippedFolderAndScenarioShowsOne) {
  const fs::path top = fs::path(KQ2_SOURCE_DIR) / "assets" / "Scenarios" / "KQ2";
  std::vector<fs::path> files = {top / "Description.txt"};
  for (const auto &e : fs::recursive_directory_iterator(top)) {
    if (e.is_directory()) files.push_back(e.path() / "Description.txt");
    if (e.path().extension() == ".scn") files.push_back(e.path());
  }
  ASSERT_GE(files.size(), 9u) << "two folders and seven scenarios at least";
  for (const fs::path &f : files) {
    SCOPED_TRACE(f.string());
    ASSERT_TRUE(fs::is_regular_file(f)) << "a folder without its Description.txt shows nothing";
    const auto d = Description(f);
    ASSERT_TRUE(d) << "no BEGIN_DESC block: the Launchpad shows nothing";
    EXPECT_TRUE(d->ended) << "the block runs to the end of the file";
    EXPECT_FALSE(d->cut) << "a line the Launchpad reads in two";
    EXPECT_GT(d->text.size(), 80u) << d->text;
  }
}

// The reader itself, on small files: the first block wins, letter case does not matter, an empty line is a
// paragraph break, a file with only a hypertext block shows that.
TEST(LaunchpadDescriptions, TheBlockIsReadAsTheLaunchpadReadsIt) {
  const fs::path f = fs::temp_directory_path() / "kq2_desc_test.txt";
  struct Case {
    const char *text;
    std::optional<std::string> shown;
  } cases[] = {
      {"no block here\n", std::nullopt},
      {"begin_desc\nOne\ntwo\n\nthree\nend_desc\nBEGIN_DESC\nlater\nEND_DESC\n", "One two \nthree "},
      {"BEGIN_HYPERDESC\n<p>x</p>\nEND_HYPERDESC\n", "<p>x</p> "},
      {"BEGIN_DESC\r\nwindows\r\nEND_DESC\r\n", "windows "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::ofstream(f, std::ios::binary) << c.text;
    const auto d = Description(f);
    ASSERT_EQ(d.has_value(), c.shown.has_value());
    if (d) {
      EXPECT_EQ(d->text, *c.shown);
    }
  }
  fs::remove(f);
}

}  // namespace
