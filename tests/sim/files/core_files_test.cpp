// Files as modules see them: oapiOpenFile under the root folders, oapiReadItem_int, and the scenario-block
// reader oapiReadScenario_nextline.
#include <cstring>

#include "sim/files/files.h"
#include "tests/sim/core_test_support.h"

namespace {

using coretest::TempRoot;

// One config text and what looking up the label "Crew" in it must give.
struct ItemCase {
  const char *what;
  const char *text;  // the file
  bool found;
  int value;  // expected when found; the untouched start value (-77) otherwise
};

// A line with the right label decides the lookup even when its value is unusable: with "Crew ="
// first, the 6 on the next line is never reached.
const ItemCase kItemCases[] = {
    {"plain", "Crew = 2\n", true, 2},
    {"label in any case", "cREW=3\n", true, 3},
    {"blanks and comment", "   Crew   =   4   ; four seats\n", true, 4},
    {"commented out", "; Crew = 5\n", false, -77},
    {"negative", "Crew = -3\n", true, -3},
    {"digits then text, as %d reads it", "Crew = 12abc\n", true, 12},
    {"a decimal, as %d reads it", "Crew = 1.5\n", true, 1},
    {"no number", "Crew = many\n", false, -77},
    {"empty value ends the search", "Crew =\nCrew = 6\n", false, -77},
    {"the first line wins", "Crew = 1\nCrew = 2\n", true, 1},
    {"the whole label must match", "CrewCount = 3\nCrew = 2\n", true, 2},
    {"no '=' is no item", "Crew 2\n", false, -77},
    {"nothing after END_PARSE", "Size = 1\nEND_PARSE\nCrew = 2\n", false, -77},
    {"too large for an int", "Crew = 99999999999\n", false, -77},
    {"CR LF line ends", "Size = 4\r\nCrew = 8\r\n", true, 8},
    {"missing", "Size = 4\n", false, -77},
};

TEST(CoreFiles, ReadItemIntFollowsTheConfigLookupRules) {
  TempRoot root;
  // The oapi calls take no world argument, yet their messages land in this world's log, so it has
  // to exist before the first of them.
  sim::World world(root.Config());
  for (const ItemCase &c : kItemCases) {
    SCOPED_TRACE(c.what);
    // Each case overwrites the same file, which the previous round has already closed.
    root.Write("Config/item.cfg", c.text);
    FILEHANDLE f = oapiOpenFile("item.cfg", FILE_IN_ZEROONFAIL, CONFIG);
    ASSERT_NE(f, nullptr);
    // No case text contains -77, so finding it afterwards proves that a failed lookup left the
    // caller's variable alone.
    int value = -77;
    EXPECT_EQ(oapiReadItem_int(f, const_cast<char *>("Crew"), value), c.found);
    EXPECT_EQ(value, c.value);
    // Every call searches from the top again, so asking twice gives the same answer.
    int again = -77;
    EXPECT_EQ(oapiReadItem_int(f, const_cast<char *>("Crew"), again), c.found);
    EXPECT_EQ(again, c.value);
    oapiCloseFile(f, FILE_IN_ZEROONFAIL);
  }
}

TEST(CoreFiles, OpenFileFindsFilesUnderTheirRootFolders) {
  TempRoot root;
  // This file really exists, so the null handles expected for the two paths that climb to it with
  // ".." cannot come from a missing file.
  root.Write("Orbiter.cfg", "VCMfdSize = 512\n");
  root.Write("Config/Sub/deep.cfg", "Depth = 3\n");
  root.Write("Scenarios/x.scn", "Depth = 4\n");
  root.Write("Meshes/m.msh", "Depth = 5\n");
  sim::World world(root.Config());
  struct Case {
    const char *name;
    PathRoot root;
    // Each file holds a different depth, so the value read also tells which file was opened.
    int depth;  // 0: not found
  } cases[] = {
      {"Config/Sub/deep.cfg", ROOT, 3}, {"Sub/deep.cfg", CONFIG, 3}, {"Sub\\deep.cfg", CONFIG, 3},
      {"x.scn", SCENARIOS, 4},          {"m.msh", MESHES, 5},        {"deep.cfg", CONFIG, 0},
      {"../Orbiter.cfg", CONFIG, 0},    {"/etc/hostname", ROOT, 0},  {"Config/../Orbiter.cfg", ROOT, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FILEHANDLE f = oapiOpenFile(c.name, FILE_IN_ZEROONFAIL, c.root);
    // This mode returns null on failure, so these cases end here, before the handle is used.
    if (!c.depth) {
      EXPECT_EQ(f, nullptr);
      continue;
    }
    ASSERT_NE(f, nullptr);
    int depth = 0;
    EXPECT_TRUE(oapiReadItem_int(f, const_cast<char *>("Depth"), depth));
    EXPECT_EQ(depth, c.depth);
    oapiCloseFile(f, FILE_IN_ZEROONFAIL);
  }
  // A null handle alone would look the same for a missing file; the log line shows that the name
  // itself was refused.
  EXPECT_TRUE(coretest::LogHas(world, "refused file name \"../Orbiter.cfg\""));

  // FILE_IN gives a handle even for a file that is not there; it reads as empty.
  FILEHANDLE missing = oapiOpenFile("nothing.cfg", FILE_IN, CONFIG);
  ASSERT_NE(missing, nullptr);
  int v = -1;
  EXPECT_FALSE(oapiReadItem_int(missing, const_cast<char *>("Depth"), v));
  EXPECT_EQ(v, -1);
  oapiCloseFile(missing, FILE_IN);
  // A closed handle is no file any more.
  EXPECT_FALSE(oapiReadItem_int(missing, const_cast<char *>("Depth"), v));
  // The closed handle has to be recognised and reported, not read as an empty file like the open
  // one above.
  EXPECT_TRUE(coretest::LogHas(world, "oapiReadItem_int: not an open file"));
}

TEST(CoreFiles, WrittenScenarioLinesHaveTheirLayout) {
  TempRoot root;
  sim::World world(root.Config());
  FILEHANDLE f = oapiOpenFile("out.scn", FILE_OUT, SCENARIOS);
  ASSERT_NE(f, nullptr);
  oapiWriteScenario_string(f, const_cast<char *>("RING"), const_cast<char *>("1 0.5000"));
  // The text is checked only after the close, because a module's file reaches its target then and
  // not at each write.
  oapiCloseFile(f, FILE_OUT);
  std::ifstream in(root.path() / "Scenarios/out.scn");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "  RING 1 0.5000\n");
}

TEST(CoreFiles, ScenarioLinesStopAtTheEndOfTheirBlock) {
  auto block = sim::File::Block(
      {{10, "  RPOS 1 2 3  ; where"}, {11, ""}, {12, "\tMVRT 0.25\t"}, {13, "end"}, {14, "Next:vessel"}}, "test.scn");
  std::vector<std::string> lines;
  while (char *line = block->NextLine()) lines.push_back(line);
  // Comments and outer blanks or tabs are cut. The empty line comes back as an empty string, not
  // null, so the loop goes on to MVRT; "end" matches in lower case.
  EXPECT_EQ(lines, (std::vector<std::string>{"RPOS 1 2 3", "", "MVRT 0.25"}));
  // The count stands on the end line, 13, which was consumed though not handed out.
  EXPECT_EQ(block->line_number(), 13);
  // Past END the block stays ended: the next vessel's lines are never handed out.
  EXPECT_EQ(block->NextLine(), nullptr);

  // A block without an end line finishes when its lines run out.
  auto unended = sim::File::Block({{1, "A 1"}}, "test.scn");
  EXPECT_STREQ(unended->NextLine(), "A 1");
  EXPECT_EQ(unended->NextLine(), nullptr);
}

}  // namespace
