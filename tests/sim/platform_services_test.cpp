// The module registry, the stand-in sound add-on and graphics client, GDI, and
// the small host routines of the stand-in platform.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/platform.h"

namespace {

// One call of the platform's on_event hook. Tests tell the events apart by kind, such as "sound"
// or "log", and rely on their order of arrival.
struct Event {
  std::string kind, text;
};

// A platform made current, with its events and its clock in the test's hands.
class PlatformServices : public ::testing::Test {
 protected:
  // The fixture holds no platform until a test calls this, so it comes first in a test or its
  // SetUp. Both hooks capture this: events are appended to events_, and the clock reads now_ at
  // each call. The platform must also be made current, because free functions such as
  // GetModuleHandleA and CreateFontA take no platform argument.
  void Make(bool graphics_client, bool sound) {
    platform_ = std::make_unique<sim::Platform>("/nonexistent-root", graphics_client, sound);
    platform_->on_event = [this](std::string kind, std::string text) { events_.push_back({kind, text}); };
    platform_->clock = [this] { return now_; };
    sim::SetCurrentPlatform(platform_.get());
  }
  // Members are destroyed in reverse order of declaration, so events_ would go before platform_,
  // whose on_event hook writes to it. Resetting here ends the platform while everything its hooks
  // refer to still exists.
  void TearDown() override { platform_.reset(); }

  std::unique_ptr<sim::Platform> platform_;
  std::vector<Event> events_;
  // Moves only when a test assigns it, so the ends of waves can be checked at exact times.
  double now_ = 0.0;  // [s]
};

// ---------------------------------------------------------------------------
// Module registry and graphics client
// ---------------------------------------------------------------------------
TEST_F(PlatformServices, ModulesPresentAsTheFlagsSay) {
  struct Case {
    bool graphics, sound;
  };
  // The four combinations show that neither flag affects the other's module. Make replaces the
  // platform on each pass.
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(testing::Message() << "graphics " << c.graphics << " sound " << c.sound);
    Make(c.graphics, c.sound);
    EXPECT_EQ(GetModuleHandleA("D3D9Client.dll") != nullptr, c.graphics);
    EXPECT_EQ(GetModuleHandleA("OrbiterSound.dll") != nullptr, c.sound);
    // A longer name that starts like a present module must not match, whatever the flags say.
    EXPECT_EQ(GetModuleHandleA("D3D9ClientDebug.dll"), nullptr);
    EXPECT_EQ(GetModuleHandleA("D3D11Client.dll"), nullptr);
  }
}

TEST_F(PlatformServices, GraphicsClientExportsItsFourCharacterId) {
  Make(true, false);
  HMODULE client = GetModuleHandleA("D3D9Client.dll");
  ASSERT_NE(client, nullptr);
  // GetProcAddress returns an untyped function pointer, so this cast has to state the export's
  // real signature; nothing checks it.
  auto id = reinterpret_cast<DWORD (*)()>(GetProcAddress(client, "gcClientID"));
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id(), 0x44334439u);                              // 'D' '3' 'D' '9', first character in the top byte
  EXPECT_EQ(GetProcAddress(client, "gcclientid"), nullptr);  // export names keep their case
  // An absent export gives null even though the module itself is loaded.
  EXPECT_EQ(GetProcAddress(client, "gcGetSurfaceAttribs"), nullptr);
}

TEST_F(PlatformServices, ModuleNamesMatchAsWindowsMatchesThem) {
  Make(false, true);
  HMODULE sound = GetModuleHandleA("OrbiterSound.dll");
  ASSERT_NE(sound, nullptr);
  // Three spellings reach the same handle: letter case is ignored, a missing extension counts as
  // .dll, and a directory in front is dropped.
  for (const char *name : {"orbitersound.DLL", "OrbiterSound", "Modules\\Plugin\\OrbiterSound.dll"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(GetModuleHandleA(name), sound);
  }
  // An extension that is given has to fit: .so is not exchanged for .dll.
  EXPECT_EQ(GetModuleHandleA("OrbiterSound.so"), nullptr);
  EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "GetVesselSoundID3"), nullptr);
  // The address of a local variable serves as a handle the registry never gave out. It must be
  // answered with null and not be read as a module.
  int not_a_module = 0;
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&not_a_module), "GetVesselSoundID3"), nullptr);
  // On Windows an ordinal travels as a small integer in place of the name pointer. It has to be
  // recognised before the name is read, since address 1 holds no string.
  EXPECT_EQ(GetProcAddress(sound, reinterpret_cast<LPCSTR>(1)), nullptr);  // an ordinal, which we do not export
  // Five GetModuleHandleA calls with a name: the first one, the three spellings and
  // OrbiterSound.so. A failed lookup counts too, while GetProcAddress adds none.
  EXPECT_EQ(platform_->modules().Lookups().size(), 5u);                    // the null name is no lookup
}

// Supplies an address to register and compare. The tests never call it, so its signature does not
// matter.
int Answer() { return 42; }

TEST_F(PlatformServices, TestsRegisterAndUnloadModulesOfTheirOwn) {
  // With both flags off the registry starts empty, which the check of Loaded() at the end depends
  // on.
  Make(false, false);
  auto &modules = platform_->modules();
  // A client without gcClientID, and another client under a later name.
  HMODULE bare = modules.Register("D3D9Client.dll", {});
  // Exports belong to the handle they were registered with: gcClientID is found through d3d11 and
  // not through bare.
  HMODULE d3d11 = modules.Register("D3D11Client.dll", {{"gcClientID", reinterpret_cast<FARPROC>(&Answer)}});
  EXPECT_EQ(GetModuleHandleA("D3D9Client.dll"), bare);
  EXPECT_EQ(GetProcAddress(bare, "gcClientID"), nullptr);
  EXPECT_EQ(GetProcAddress(d3d11, "gcClientID"), reinterpret_cast<FARPROC>(&Answer));

  // Loading again under the same name replaces the module; the old handle finds nothing.
  HMODULE again = modules.Register("d3d11client.dll", {});
  // The names differ in case alone, so this is a replacement, yet it yields a new handle. Were the
  // old handle reused, code holding it could not tell that its module had gone.
  EXPECT_NE(again, d3d11);
  EXPECT_EQ(GetProcAddress(d3d11, "gcClientID"), nullptr);
  // Unregister accepts the name without its extension, as lookups do. The second call finds
  // nothing left and says so.
  EXPECT_TRUE(modules.Unregister("D3D9Client"));
  EXPECT_FALSE(modules.Unregister("D3D9Client"));
  EXPECT_EQ(GetModuleHandleA("D3D9Client.dll"), nullptr);
  // One entry remains for the two registrations of this name, in the spelling of the later one.
  EXPECT_EQ(modules.Loaded(), std::vector<std::string>{"d3d11client.dll"});
}

// ---------------------------------------------------------------------------
// Sound add-on, through its exports as a vessel module binds them
// ---------------------------------------------------------------------------
class PlatformSound : public PlatformServices {
 protected:
  // Runs before each test of this fixture. A fatal failure in here, also one inside Bind, keeps
  // the test body from running, so the bodies may call the pointers without checking them.
  void SetUp() override {
    Make(false, true);
    HMODULE m = GetModuleHandleA("OrbiterSound.dll");
    ASSERT_NE(m, nullptr);
    Bind(m, "GetVesselSoundID3", id_of);
    Bind(m, "ReplaceStockOBSound3", replace);
    Bind(m, "LoadVesselWaveOBSound3", load);
    Bind(m, "SoundOption3", option);
    Bind(m, "PlayVesselWaveOBSound3", play);
    Bind(m, "PlayVesselExclusiveWaveOBSound3", play_exclusive);
    Bind(m, "IsPlayingVesselWave3", is_playing);
    Bind(m, "StopVesselWave3", stop);
  }
  // F is deduced from the member passed in, so the cast takes its signature from the declarations
  // below, and these must agree with the exports. The assertion returns from Bind alone; SetUp
  // goes on and reports each further export that is absent.
  template <typename F>
  void Bind(HMODULE m, const char *name, F &fn) {
    fn = reinterpret_cast<F>(GetProcAddress(m, name));
    ASSERT_NE(fn, nullptr) << name;
  }
  // Drops the other kinds of event, such as log lines, so that counts and indices refer to sounds
  // alone.
  std::vector<std::string> Sounds() const {
    std::vector<std::string> out;
    for (const auto &e : events_)
      if (e.kind == "sound") out.push_back(e.text);
    return out;
  }
  // Reaches the state behind the exports, for what they do not report themselves.
  sim::SoundAddon &addon() { return platform_->sound(); }

  // An id from 0, or -1 if there is none to give. The other exports answer 1 for yes or done and 0
  // for no or refused.
  int (*id_of)(void *) = nullptr;
  int (*replace)(int, const char *, int) = nullptr;
  int (*load)(int, int, const char *, int) = nullptr;
  int (*option)(int, int, int) = nullptr;
  // Arguments in order: id, slot, loop, volume, frequency. The exclusive variant takes the same
  // five.
  int (*play)(int, int, int, int, int) = nullptr;
  int (*play_exclusive)(int, int, int, int, int) = nullptr;
  int (*is_playing)(int, int) = nullptr;
  int (*stop)(int, int) = nullptr;
  // More than the 60 ids, so a test can run out of them. Only the addresses are passed on.
  int vessels_[70] = {};  // stand-ins for vessel handles
};

TEST_F(PlatformSound, EachVesselGetsOneOfSixtyIds) {
  // A null handle is refused and uses up no id: the first real vessel below still gets 0.
  EXPECT_EQ(id_of(nullptr), -1);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(id_of(&vessels_[i]), i);
  EXPECT_EQ(id_of(&vessels_[7]), 7);  // asking again gives the same id
  // The 61st vessel finds all ids from 0 to 59 taken.
  EXPECT_EQ(id_of(&vessels_[60]), -1);
  // A vessel that goes frees its id; the next vessel starts with nothing loaded.
  ASSERT_EQ(load(3, 1, "a.wav", 0), 1);
  addon().ForgetVessel(&vessels_[3]);
  // IdOf looks up without assigning. Asking through id_of here would hand the freed id straight
  // back to the same vessel.
  EXPECT_EQ(addon().IdOf(&vessels_[3]), -1);
  // Id 3 is the single free one, so the newcomer must receive it.
  EXPECT_EQ(id_of(&vessels_[61]), 3);
  // Slot 1 of id 3 held a.wav for the old vessel. A result of 1 here would mean the wave was
  // passed on to the new one.
  EXPECT_EQ(play(3, 1, 0, 255, 0), 0);
}

TEST_F(PlatformSound, CallsAreCheckedAndRecordedPerVessel) {
  // A single vessel is registered, which makes id 1 within range but unknown in the cases below.
  const int id = id_of(&vessels_[0]);
  ASSERT_EQ(id, 0);
  struct Case {
    const char *what;
    int result, expected;
  };
  // The entries of a braced list are evaluated in order, so the calls run from top to bottom while
  // the array is built. The numbers sit on both sides of each limit: slots 1 and 60 pass while 0
  // and 61 fail, and replacements 10 and 43 pass while 9 and 44 fail.
  const Case cases[] = {
      {"load slot 1", load(id, 1, "Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav", 0), 1},
      {"load slot 60", load(id, 60, "b.wav", 8), 1},
      {"load slot 0", load(id, 0, "b.wav", 0), 0},
      {"load slot 61", load(id, 61, "b.wav", 0), 0},
      {"load without file", load(id, 2, nullptr, 0), 0},
      {"load bad play mode", load(id, 2, "b.wav", 9), 0},
      {"load unknown id", load(1, 2, "b.wav", 0), 0},
      {"load id 60", load(60, 2, "b.wav", 0), 0},
      {"replace 10", replace(id, "Sound\\Vessel\\attsustain.wav", 10), 1},
      {"replace 43", replace(id, "yes", 43), 1},
      {"replace 9", replace(id, "x.wav", 9), 0},
      {"replace 44", replace(id, "x.wav", 44), 0},
      {"option 8", option(id, 8, 0), 1},
      {"option 0", option(id, 0, 0), 0},
      {"option 25", option(id, 25, 1), 0},
      {"play empty slot", play(id, 5, 0, 255, 0), 0},
      {"play slot 61", play(id, 61, 0, 255, 0), 0},
      {"stop empty slot", stop(id, 5), 0},
  };
  for (const Case &c : cases) EXPECT_EQ(c.result, c.expected) << c.what;

  const auto *v = addon().Vessel(id);
  ASSERT_NE(v, nullptr);
  // Slots are indexed by their own number, so slot 60 is slots[60].
  ASSERT_TRUE(v->slots[1]);
  EXPECT_EQ(v->slots[1]->file, "Sound\\_CustomVesselsSounds\\KQ2\\zel_sft_cap.wav");
  EXPECT_EQ(v->slots[60]->extended, 8);
  // Two refused loads were aimed at slot 2 of this vessel, and neither left a trace.
  EXPECT_FALSE(v->slots[2]);
  EXPECT_EQ(v->replaced.at(10), "Sound\\Vessel\\attsustain.wav");
  EXPECT_EQ(v->options.at(8), 0);
  // The refused options 0 and 25 are not stored.
  EXPECT_EQ(v->options.size(), 1u);
  // Loads, replacements, options and refused plays raise no sound event.
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(PlatformSound, AWavePlaysForItsLengthOfSimulationTime) {
  const int id = id_of(&vessels_[0]);
  ASSERT_EQ(load(id, 2, "docking.wav", 0), 1);
  ASSERT_EQ(load(id, 3, "long.wav", 0), 1);
  // The length goes by file name and may be set after the load, as long as it precedes the play.
  addon().SetWaveLength("long.wav", 5.0);
  EXPECT_EQ(is_playing(id, 2), 0);

  // Starting at 10 s and not at 0 shows that a wave's age counts, not the clock's reading.
  now_ = 10.0;
  ASSERT_EQ(play(id, 2, 0, 255, 0), 1);
  ASSERT_EQ(play(id, 3, 0, 128, 22050), 1);
  struct Sample {
    double t;  // [s]
    int slot2, slot3;
  };
  // Default length 2.0 s, long.wav 5.0 s, both from t = 10 s.
  for (Sample s :
       {Sample{10.0, 1, 1}, Sample{11.99, 1, 1}, Sample{12.0, 0, 1}, Sample{14.99, 0, 1}, Sample{15.0, 0, 0}}) {
    // Moving the clock is enough, with no update call between samples. The end is exclusive: 10.0
    // + 2.0 = 12.0 already reads as silent, 11.99 does not.
    now_ = s.t;
    EXPECT_EQ(is_playing(id, 2), s.slot2) << "t " << s.t;
    EXPECT_EQ(is_playing(id, 3), s.slot3) << "t " << s.t;
  }
  // Playing again restarts; a loop lasts until stopped.
  now_ = 20.0;
  ASSERT_EQ(play(id, 2, 1, 255, 0), 1);
  now_ = 1000.0;
  EXPECT_EQ(is_playing(id, 2), 1);
  EXPECT_EQ(stop(id, 2), 1);
  EXPECT_EQ(is_playing(id, 2), 0);

  // Each successful play adds one record; is_playing and stop add none.
  ASSERT_EQ(addon().Plays().size(), 3u);
  const auto &p = addon().Plays()[1];
  EXPECT_DOUBLE_EQ(p.t, 10.0);
  EXPECT_EQ(p.slot, 3);
  EXPECT_EQ(p.volume, 128);
  EXPECT_EQ(p.frequency, 22050);
  EXPECT_FALSE(p.exclusive);
  ASSERT_EQ(Sounds().size(), 3u);
  EXPECT_EQ(Sounds()[0], "play id=0 slot=2 file=docking.wav loop=0 volume=255 frequency=0");
}

TEST_F(PlatformSound, ANewExclusiveWaveReplacesTheExclusiveOneOnly) {
  const int id = id_of(&vessels_[0]);
  const int other = id_of(&vessels_[1]);
  for (int slot : {1, 2, 3}) ASSERT_EQ(load(id, slot, "w.wav", 0), 1);
  ASSERT_EQ(load(other, 1, "w.wav", 0), 1);

  ASSERT_EQ(play(id, 1, 0, 255, 0), 1);
  ASSERT_EQ(play_exclusive(id, 2, 1, 255, 0), 1);  // the loop flag means nothing here
  ASSERT_EQ(play_exclusive(other, 1, 0, 255, 0), 1);
  // Waves begun at 0 last until 2.0, so at 1.0 a silent slot 2 can only have been replaced.
  now_ = 1.0;
  ASSERT_EQ(play_exclusive(id, 3, 0, 255, 0), 1);
  EXPECT_EQ(is_playing(id, 1), 1);  // not exclusive: untouched
  EXPECT_EQ(is_playing(id, 2), 0);  // replaced
  EXPECT_EQ(is_playing(id, 3), 1);
  EXPECT_EQ(is_playing(other, 1), 1);  // another vessel's exclusive wave
  now_ = 3.0;
  EXPECT_EQ(is_playing(id, 3), 0);  // ended after 2.0 s, though asked to loop
  // The slot number stays after its wave has ended, so it does not tell whether anything is
  // playing.
  EXPECT_EQ(addon().Vessel(id)->exclusive_slot, 3);
  ASSERT_EQ(Sounds().size(), 4u);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(Sounds()[1].rfind("play exclusive id=0 slot=2", 0), 0u) << Sounds()[1];
}

// ---------------------------------------------------------------------------
// GDI
// ---------------------------------------------------------------------------
TEST_F(PlatformServices, FontsAreRecordedAndDeletedOnce) {
  Make(false, false);
  HFONT a = CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  // The last five numbers, 2 to 6, all differ, so a value stored in the wrong field shows up.
  HFONT b = CreateFontA(20, 8, 900, 900, 700, 1, 1, 1, 2, 3, 4, 5, 6, "Courier New");
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  auto &gdi = platform_->gdi();
  const auto *fb = gdi.FindFont(b);
  ASSERT_NE(fb, nullptr);
  // Widening to long lets fields of different types be compared in one go. The extra parentheses
  // keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<long>{fb->height, fb->width, fb->escapement, fb->orientation, fb->weight, fb->italic,
                               fb->underline, fb->strike_out, fb->charset, fb->out_precision, fb->clip_precision,
                               fb->quality, fb->pitch_and_family}),
            (std::vector<long>{20, 8, 900, 900, 700, 1, 1, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(fb->face, "Courier New");
  EXPECT_EQ(gdi.FontsAlive().size(), 2u);

  EXPECT_EQ(DeleteObject(a), TRUE);
  EXPECT_EQ(DeleteObject(a), FALSE);
  int not_a_font = 0;
  EXPECT_EQ(DeleteObject(&not_a_font), FALSE);
  EXPECT_EQ(DeleteObject(nullptr), FALSE);
  // The record outlives the font: FindFont still answers, and the refused second deletion was
  // counted too.
  EXPECT_EQ(gdi.FindFont(a)->delete_count, 2);
  EXPECT_EQ(gdi.FindFont(b)->delete_count, 0);
  ASSERT_EQ(gdi.FontsAlive().size(), 1u);
  EXPECT_EQ(gdi.FontsAlive()[0], fb);
}

TEST_F(PlatformServices, TextIsRecordedPerSurfaceWithTheDcState) {
  Make(false, false);
  auto &gdi = platform_->gdi();
  int surface_a = 0, surface_b = 0;
  HFONT font = CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  EXPECT_EQ(gdi.GetDC(nullptr), nullptr);

  HDC dc = gdi.GetDC(&surface_a);
  ASSERT_NE(dc, nullptr);
  // SelectObject returns what it replaces, here the font a new DC starts with.
  HGDIOBJ previous = SelectObject(dc, font);
  EXPECT_EQ(previous, gdi.StockFont());
  // Each setter returns the value before it, so these three calls also check the defaults of a new
  // DC.
  EXPECT_EQ(SetTextColor(dc, 0xD8FFE1), 0u);  // black before
  EXPECT_EQ(SetTextAlign(dc, TA_CENTER), static_cast<UINT>(TA_LEFT | TA_TOP));
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_TRUE(TextOutA(dc, 60, 75, "ORBIT", 5));
  EXPECT_TRUE(TextOutA(dc, 124, 148, "MODEXYZ", 4));  // the count, not the terminator, ends the text
  EXPECT_EQ(SelectObject(dc, previous), font);
  gdi.ReleaseDC(&surface_a, dc);

  // A released DC takes no more drawing.
  EXPECT_FALSE(TextOutA(dc, 0, 0, "late", 4));
  EXPECT_EQ(SelectObject(dc, font), nullptr);

  // A second DC on the same surface, so that LastTextOn has an earlier batch of text to leave out.
  HDC dc2 = gdi.GetDC(&surface_a);
  EXPECT_TRUE(TextOutA(dc2, 1, 2, "next", 4));
  gdi.ReleaseDC(&surface_a, dc2);
  HDC dc3 = gdi.GetDC(&surface_b);
  gdi.ReleaseDC(&surface_b, dc3);
  // Both surfaces' DCs were released, and the refused GetDC on null left nothing open.
  EXPECT_EQ(gdi.OpenDcCount(), 0u);

  // Gathers the text of both DCs in drawing order. The string sent after the release is not among
  // them.
  auto all = gdi.TextOn(&surface_a);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].text, "ORBIT");
  EXPECT_EQ(all[0].x, 60);
  EXPECT_EQ(all[0].y, 75);
  EXPECT_EQ(all[0].colour, 0xD8FFE1u);
  // The font in force at the moment of drawing, although the stock font was selected again before
  // the release.
  EXPECT_EQ(all[0].font, gdi.FindFont(font));
  EXPECT_EQ(all[0].align, static_cast<UINT>(TA_CENTER));
  EXPECT_EQ(all[0].bk_mode, TRANSPARENT);
  EXPECT_EQ(all[1].text, "MODE");
  EXPECT_EQ(all[2].font, gdi.StockFont());  // a new DC starts with the stock font
  // Covers the surface's latest DC alone: one of the three texts.
  auto last = gdi.LastTextOn(&surface_a);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].text, "next");
  EXPECT_TRUE(gdi.TextOn(&surface_b).empty());
  EXPECT_TRUE(gdi.LastTextOn(&surface_b).empty());
}

TEST_F(PlatformServices, DeletingAFontStillSelectedIsLogged) {
  Make(false, false);
  auto &gdi = platform_->gdi();
  int surface = 0;
  HFONT font = CreateFontA(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  HDC dc = gdi.GetDC(&surface);
  SelectObject(dc, font);
  // The deletion succeeds although the DC is open and holds the font; the log line is the sole
  // sign of it.
  EXPECT_EQ(DeleteObject(font), TRUE);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].kind, "log");
  EXPECT_NE(events_[0].text.find("still selected"), std::string::npos);
  EXPECT_EQ(SelectObject(dc, font), nullptr);  // a deleted font cannot be selected again
}

// ---------------------------------------------------------------------------
// Host routines
// ---------------------------------------------------------------------------
TEST(PlatformRoutines, Date2IntGivesYymmdd) {
  // The result is yy * 10000 + mm * 100 + dd: Aug 28 2016 gives 160000 + 800 + 28 = 160828, and
  // Jan 1 2000 gives 0 + 100 + 1 = 101. Text that is no real date in this form gives 0; 1900 was
  // no leap year, so its Feb 29 does not count.
  struct Case {
    const char *date;
    int expected;
  };
  const Case cases[] = {
      {"Aug 28 2016", 160828}, {"Jan  1 2000", 101},    {"Dec 31 1999", 991231},
      {"Feb 29 2016", 160229}, {"Jul 17 2020", 200717}, {"sep 09 2021", 210909},
      {"Feb 29 2015", 0},      {"Feb 29 1900", 0},      {"Apr 31 2016", 0},
      {"Aug 0 2016", 0},       {"Aug 28", 0},           {"August 28 2016", 0},
      {"Aug 28 2016 x", 0},    {"Aug 28 16", 0},        {"", 0},
  };
  // Date2Int takes a plain char pointer. Casting the const away from a literal holds only as long
  // as the routine does not write to its argument.
  for (const Case &c : cases) EXPECT_EQ(Date2Int(const_cast<char *>(c.date)), c.expected) << '"' << c.date << '"';
  EXPECT_EQ(Date2Int(nullptr), 0);
}

TEST(PlatformRoutines, InducedDragIsClSquaredOverPiAE) {
  // Values worked by hand: 0.5^2 / (pi 0.16 0.2) = 0.25 / 0.100531 = 2.486796.
  EXPECT_NEAR(oapiGetInducedDrag(0.5, 0.16, 0.2), 2.486796, 1e-6);
  // Squaring drops the sign of the lift coefficient: 1 / (pi * 1.0 * 2.8) = 0.113682.
  EXPECT_NEAR(oapiGetInducedDrag(-1.0, 1.0, 2.8), 0.113682, 1e-6);
  EXPECT_EQ(oapiGetInducedDrag(0.0, 0.16, 0.2), 0.0);
  // No span: no induced drag rather than an infinite or negative one.
  EXPECT_EQ(oapiGetInducedDrag(0.5, 0.0, 0.2), 0.0);
  EXPECT_EQ(oapiGetInducedDrag(0.5, -1.0, 0.2), 0.0);
}

}  // namespace
