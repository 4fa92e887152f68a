// The frame and the heap: creation, options, the fatal path and the lock.
#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include <unistd.h>

#include "audio/mixer/mix.h"
#include "snd_fixture.h"

namespace {

using ::testing::ExitedWithCode;

// ---- heap -------------------------------------------------------------------------------

class SndHeap : public ::testing::Test {
 protected:
  // The allocator runs here on its own, over a small block instead of a created library, so each
  // test can work out addresses and room to the byte. The report hook is set by hand because no
  // options call does it, and the death tests match its text on stderr.
  void SetUp() override {
    gSnd.opts.report = ReportToStderr;
    SNDMEMI_init(block_.data(), uint32_t(block_.size()));
  }
  alignas(8) std::array<uint8_t, 1000> block_{};
};

TEST_F(SndHeap, FirstFitReusesAFreedLowBlockAndRoundsToFour) {
  auto *a = static_cast<uint8_t *>(SNDMEMI_alloc(100));
  EXPECT_EQ(a, block_.data() + kSndHeapHeader);
  // Two more blocks sit above the first, so freeing it leaves a gap of 100 bytes low in the heap
  // with free space at the top as well. Reusing the gap then shows that the search starts from the
  // bottom.
  SNDMEMI_alloc(100);
  SNDMEMI_alloc(100);
  SNDMEMI_free(a);
  EXPECT_EQ(SNDMEMI_alloc(40), a);
  // 1 byte takes 4: the next block starts 4 bytes on, in the rest of the gap.
  EXPECT_EQ(SNDMEMI_alloc(1), a + 40);
  // The blocks lie end to end at offsets 0, 40 and 44 from the first address, so no descriptor is
  // stored between them; descriptors are counted apart from the data.
  EXPECT_EQ(SNDMEMI_alloc(1), a + 44);
}

TEST_F(SndHeap, AnExactFitAtTheEndPassesAndAByteMoreAborts) {
  SNDMEMI_alloc(100);
  const uint32_t room = SNDMEMI_room();
  // 1000 - 24 header - 8 the next descriptor - 8 the first - 100.
  EXPECT_EQ(room, 1000u - 24 - 8 - 8 - 100);
  // The statement runs in a child process, so the parent's heap keeps its 860 bytes of room. If
  // the allocation returned, the exit with 0 would fail the expectation. The request of 861 is
  // rounded up to 864 before it is reported.
  EXPECT_EXIT(
      {
        SNDMEMI_alloc(room + 1);
        std::exit(0);
      },
      ExitedWithCode(1), "SNDMEMI_alloc - 864 REQUESTED, 860 AVAILABLE");
  // What the library can do without it asks for without the abort.
  EXPECT_EQ(SNDMEMI_tryalloc(room + 1), nullptr);
  // A refused request must leave the heap as it was, so the exact fit on the next line still
  // succeeds.
  EXPECT_EQ(SNDMEMI_room(), room);
  EXPECT_NE(SNDMEMI_alloc(room), nullptr);
  // Now 24 + 2 * 8 + 960 bytes fill the block exactly. Holding back 8 more for a next descriptor
  // would give -8, so the room has to stop at 0 and not wrap round as an unsigned number.
  EXPECT_EQ(SNDMEMI_room(), 0u);
}

TEST_F(SndHeap, PeakUseCountsTheDescriptors) {
  SNDMEMI_alloc(100);
  // 100 bytes of data and 8 of descriptor below the 32 held back: 140 of 1000.
  EXPECT_EQ(SNDMEMI_peakpercent(), 14);
}

TEST_F(SndHeap, FreeingAnAddressNotAllocatedAborts) {
  // The address tried lies inside a live block; only the exact start that the allocator handed out
  // is accepted.
  auto *a = static_cast<uint8_t *>(SNDMEMI_alloc(16));
  EXPECT_EXIT(
      {
        SNDMEMI_free(a + 4);
        std::exit(0);
      },
      ExitedWithCode(1), "SNDMEMI_free - INVALID ADDRESS, NOT ALLOCATED");
}

// ---- service clients --------------------------------------------------------------------

std::string gRuns;
// Each client appends its own letter, so the string records both who ran and in what order.
void ClientA() { gRuns += 'a'; }
void ClientB() { gRuns += 'b'; }
void ClientC() { gRuns += 'c'; }

TEST(SndServer, ClientsRunInOrderAndRemovalKeepsTheOrder) {
  gSnd.opts.report = ReportToStderr;
  gRuns.clear();
  iSNDserveraddclient(ClientA);
  iSNDserveraddclient(ClientB);
  iSNDserveraddclient(ClientC);
  iSNDserverrun();
  iSNDserverremoveclient(ClientB);
  iSNDserverrun();
  // The first run gives "abc" and the second, without the middle client, "ac".
  EXPECT_EQ(gRuns, "abcac");
  EXPECT_EXIT(iSNDserverremoveclient(ClientB), ExitedWithCode(1), "COULDN'T FIND SERVER");
  // The client list is global, so the test takes out the two it still has there.
  iSNDserverremoveclient(ClientA);
  iSNDserverremoveclient(ClientC);
}

// ---- frame ------------------------------------------------------------------------------

using SndFrame = SndTest;

TEST_F(SndFrame, CreatingTwiceChangesNothing) {
  SndVoice *voices = gSnd.voices;
  // This vector dies at the end of the test body, before TearDown destroys the library, so a
  // second create must not move anything into it.
  std::vector<uint8_t> other(256000);
  EXPECT_EQ(SNDSYS_create(other.data(), int32_t(other.size())), 0);
  EXPECT_EQ(gSnd.voices, voices);
  EXPECT_EQ(gSnd.nvoices, 24);
}

TEST_F(SndFrame, OptionsCannotChangeUnderARunningSystem) {
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.mixrate = 44100;
  o.voices = 8;
  // The call answers 0 even though the rate and voice count are ignored, so a caller has to read
  // the options back to learn what is in force. The report hook is different: tests below replace
  // it on a running library.
  EXPECT_EQ(SNDSYS_setopts(&o), 0);
  SNDSYS_getopts(&o);
  EXPECT_EQ(o.mixrate, 22050);
  EXPECT_EQ(o.voices, 24);
}

TEST_F(SndFrame, OptionsAreClampedBeforeCreation) {
  // The limits are applied to what setopts stores, and a running library would ignore the new rate
  // and voices, so it is destroyed first.
  SNDSYS_destroy();
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  EXPECT_EQ(o.bankhandles, 16);
  EXPECT_EQ(o.serviceperiod, 10);
  EXPECT_EQ(o.minrate, 11025);
  EXPECT_EQ(o.maxrate, 44100);
  EXPECT_EQ(o.maxvoices, 64);
  EXPECT_EQ(o.panangles[1][0], 16384);
  EXPECT_EQ(o.panangles[1][1], 49152);
  EXPECT_EQ(o.surroundangles[3][3], 60074);
  // No 3-D hardware: stereo at most, no surround, no EAX.
  EXPECT_EQ(o.maxchannels, 2);
  o.mixrate = 96;
  o.serviceperiod = 0;
  o.channels = 4;
  o.voices = 200;
  o.useds3d = 1;
  SNDSYS_setopts(&o);
  SNDSYS_getopts(&o);
  EXPECT_EQ(o.mixrate, 11025);
  EXPECT_EQ(o.serviceperiod, 1);
  EXPECT_EQ(o.channels, 2);
  EXPECT_EQ(o.voices, 64);
  EXPECT_EQ(o.useds3d, 0);
  // The clamped values would otherwise carry over into the create below, with 64 voices on a heap
  // meant for 24.
  o.voices = 24;
  o.mixrate = 22050;
  SNDSYS_setopts(&o);
  ASSERT_EQ(SNDSYS_create(heap_.data(), int32_t(heap_.size())), 0);
}

// Plays the longest stretched loop on every voice, each through all the
// filters a voice can have; the handles.
std::vector<int32_t> FillEveryVoice(int32_t bank, int32_t patch) {
  std::vector<int32_t> handles;
  for (int i = 0; i < gSnd.nvoices; ++i) {
    SNDPLAYOPTS o = StretchedOpts();
    o.pitchmult = 5000;
    o.lowpass = 4000;
    o.highpass = 300;
    // A refused play puts its negative code in the list in place of a handle, so the caller checks
    // each entry.
    handles.push_back(SNDplay(bank, patch, &o));
  }
  return handles;
}

TEST_F(SndFrame, TheAdvisedHeapPlaysEveryVoiceAtItsLongestAndAShortHeapIsRefused) {
  SNDSYS_destroy();
  for (const uint8_t voices : {24, 64}) {
    SCOPED_TRACE(int(voices));
    SNDSYSOPTS o;
    SNDSYS_getopts(&o);
    o.voices = voices;
    SNDSYS_setopts(&o);
    // The advised size is asked for after setopts because it has to suit the voice count just set.
    std::vector<uint8_t> advised(static_cast<size_t>(SNDSYS_calcmemsize()));
    ASSERT_EQ(SNDSYS_create(advised.data(), int32_t(advised.size())), 0);
    ASSERT_EQ(SNDfxinitbus(0, 100, 2, -1, -1), 0);
    // A loaded bank takes nothing of the heap: every byte is the voices'.
    std::vector<uint8_t> image = LongestStretchedLoopBank();
    int32_t bank = -1;
    ASSERT_EQ(SNDbankadd(&bank, image.data(), uint32_t(image.size())), 8);
    for (const int32_t h : FillEveryVoice(bank, 0)) {
      ASSERT_GE(h, 0);
      // The low six bits of a handle are the voice's index, enough for the maximum of 64 voices.
      EXPECT_TRUE(MIX_isstretched(h & 63)) << h;
    }
    SNDREC_run(30);
    for (int i = 0; i < gSnd.nvoices; ++i) EXPECT_EQ(gSnd.voices[i].state, 1) << i;
    SNDfxinitbus(0, 0, 0, -1, -1);
    // The library works in the heap and the bank image, both of which go out of scope at the end
    // of this pass, so it must be destroyed first.
    SNDSYS_destroy();
  }
  // Too small for the tables and the mixer's work areas: a code, nothing
  // made, and the next create on a heap that holds them works.
  std::vector<uint8_t> small(20000);
  EXPECT_EQ(SNDSYS_create(small.data(), int32_t(small.size())), SND_ERR_NOROOM);
  EXPECT_FALSE(gSnd.created);
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  // The loop left the voice count at 64; it goes back to 24 before creating on the fixture's heap.
  o.voices = 24;
  SNDSYS_setopts(&o);
  ASSERT_EQ(SNDSYS_create(heap_.data(), int32_t(heap_.size())), 0);
}

TEST_F(SndFrame, AFullHeapPlaysAVoiceUnstretchedThenRefusesItWithoutLosingAVoice) {
  const int32_t bank = MadeBank(1);
  // The patch bytes are kept by the fixture because the library goes on using them until it is
  // destroyed.
  std::vector<uint8_t> &patch = Keep(LongestStretchedLoop());
  int32_t n = -1;
  ASSERT_EQ(SNDbankaddpat(bank, &n, patch.data(), uint32_t(patch.size())), 8);
  SNDPLAYOPTS o = StretchedOpts();
  const int32_t roomy = SNDplay(bank, n, &o);
  ASSERT_GE(roomy, 0);
  EXPECT_TRUE(MIX_isstretched(roomy & 63));
  // Room for a decoder but not for the stretch's buffers, then none.
  void *most = SNDMEMI_alloc(SNDMEMI_room() - 2000);
  // About 2000 bytes are left. The same options are passed as before, so losing the stretch is the
  // library's own choice, and the caller still gets a valid handle.
  const int32_t plain = SNDplay(bank, n, &o);
  ASSERT_GE(plain, 0);
  EXPECT_FALSE(MIX_isstretched(plain & 63));
  void *rest = SNDMEMI_alloc(SNDMEMI_room());
  EXPECT_EQ(SNDplay(bank, n, &o), SND_ERR_NOROOM);
  int playing = 0;
  for (int i = 0; i < gSnd.nvoices; ++i) playing += gSnd.voices[i].state != 0;
  EXPECT_EQ(playing, 2) << "the refused sound gave its voice back";
  SNDREC_run(20);
  // The sounds loop, so neither can have ended by itself; a done answer would mean the refused
  // play had disturbed one of them.
  EXPECT_EQ(SNDisdone(roomy), 0);
  EXPECT_EQ(SNDisdone(plain), 0);
  // Both sounds are stopped and both filler blocks freed, so the last play finds as much room as
  // the first did.
  SNDstop(roomy);
  SNDstop(plain);
  SNDMEMI_free(rest);
  SNDMEMI_free(most);
  // Once there is room again, stretched as before.
  const int32_t again = SNDplay(bank, n, &o);
  ASSERT_GE(again, 0);
  EXPECT_TRUE(MIX_isstretched(again & 63));
}

TEST_F(SndFrame, InitModeWordsPickChannelsAndRate) {
  // The word -1 has every bit set, and read as flags it would give mono at 44,100 Hz. Expecting
  // stereo at 22,050 shows that it is handled apart, as a request for the defaults.
  const struct {
    int32_t mode;
    int channels;
    int rate;
  } cases[] = {
      {-1, 2, 22050},
      {0x4 | 0x8 | 0x800, 1, 22050},  // mono wins
      {0x8 | 0x2000 | 0x200, 2, 44100},  // the highest rate bit wins
      {0x8 | 0x400, 2, 16000},
  };
  for (const auto &c : cases) {
    SNDSYS_destroy();
    ASSERT_EQ(SNDinit(c.mode), 0) << c.mode;
    EXPECT_EQ(gSnd.current.channels, c.channels) << c.mode;
    EXPECT_EQ(gSnd.current.mixrate, c.rate) << c.mode;
    // The library's own block of 204,800 bytes holds the two tables and
    // the mixer's work areas.
    const uint32_t tables = uint32_t(((sizeof(SndVoice) * 24 + 7) & ~size_t(7)) + ((sizeof(SndBankHandle) * 16 + 7) & ~size_t(7)));
    int blocks = 0;
    const uint32_t mixer = MIX_heapbytes(&blocks);
    EXPECT_GT(mixer, 2u * 18384);
    // The 32 is the 24-byte header and the descriptor held back for a next block. Each of the two
    // tables, rounded up to 8 bytes, and each mixer block costs 8 more for its own descriptor.
    EXPECT_EQ(SNDMEMI_room(), 204800 - 32 - uint32_t(2 + blocks) * 8 - tables - mixer) << c.mode;
  }
  SNDSYS_destroy();
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  // The last case left the rate at 16,000 Hz, so channels and rate are set back before creating
  // again.
  o.channels = 2;
  o.mixrate = 22050;
  SNDSYS_setopts(&o);
  ASSERT_EQ(SNDSYS_create(heap_.data(), int32_t(heap_.size())), 0);
}

TEST_F(SndFrame, BadInitModeWordsAreFatal) {
  SNDSYS_destroy();
  // Each bad word aborts in a child process, so the parent still has no library and can create one
  // at the end.
  EXPECT_EXIT(SNDinit(0x800), ExitedWithCode(1), "SNDinit - mode BIT/CHANNEL FORMAT IS INVALID OR MISSING");
  EXPECT_EXIT(SNDinit(0x8), ExitedWithCode(1), "SNDinit - mode RATE FLAG IS MISSING");
  EXPECT_EXIT(SNDinit(0x8 | 0x800 | 0x20000), ExitedWithCode(1), "SNDinit - mode 3D FLAG IS INVALID");
  ASSERT_EQ(SNDSYS_create(heap_.data(), int32_t(heap_.size())), 0);
}

TEST_F(SndFrame, WithoutADriverNothingStarts) {
  SNDSYS_destroy();
  SNDREC_install(false);
  EXPECT_EQ(SNDSYS_create(heap_.data(), int32_t(heap_.size())), SND_ERR_NOTCREATED);
  EXPECT_EQ(SNDSYS_destroy(), SND_ERR_NOTCREATED);
  // A call without a library returns a code and does not abort, unlike a bad argument to a running
  // one.
  EXPECT_EQ(SNDvol(0, 10), SND_ERR_NOTCREATED);
  SNDREC_install(true);
  ASSERT_EQ(SNDSYS_create(heap_.data(), int32_t(heap_.size())), 0);
}

TEST_F(SndFrame, DestroyReportsThePeakAndFreesItsTables) {
  // A successful destroy returns the peak heap use in percent; a second one has nothing to measure
  // and returns an error code.
  const int32_t peak = SNDSYS_destroy();
  // The voice and bank tables, the mixer's work areas and their
  // descriptors: under a fifth of the game's heap.
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 20);
  EXPECT_EQ(SNDSYS_destroy(), SND_ERR_NOTCREATED);
  ASSERT_EQ(SNDSYS_create(heap_.data(), int32_t(heap_.size())), 0);
}

TEST_F(SndFrame, AFatalErrorReleasesTheLockEntirelyAndExitsWithOne) {
  // The statement starts a thread, so the child runs the test program afresh instead of going on
  // from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SNDSYSOPTS o;
        SNDSYS_getopts(&o);
        o.report = [](const char *text) {
          // Another thread must get the lock while the report runs.
          auto done = std::make_shared<std::promise<void>>();
          // The detached thread can outlast the five-second wait, so it shares ownership of the
          // promise; one on the stack could be gone when the thread sets it.
          std::future<void> got = done->get_future();
          // The lock is taken twice before the abort, so giving back just one level would still
          // keep this thread out. The bounded wait then prints "held" where an endless one would
          // hang.
          std::thread([done] {
            SNDSERVER_lock();
            SNDSERVER_unlock();
            done->set_value();
          }).detach();
          std::fprintf(stderr, "%s|%s", text,
                       got.wait_for(std::chrono::seconds(5)) == std::future_status::ready ? "free" : "held");
        };
        SNDSYS_setopts(&o);
        SNDSERVER_lock();
        SNDSERVER_lock();
        SND_ABORT("TEST - NESTED %i.\n", 2);
      },
      ExitedWithCode(1), "TEST - NESTED 2.\nFILE .*snd_frame_test.cpp LINE [0-9]+\n\\|free");
}

TEST_F(SndFrame, WithoutAHookTheReportGoesToStandardOutput) {
  // Death tests read only stderr, so the child points standard output at it before the abort;
  // otherwise the default report could not be matched.
  EXPECT_EXIT(
      {
        SNDSYSOPTS o;
        SNDSYS_getopts(&o);
        o.report = nullptr;
        SNDSYS_setopts(&o);
        ::dup2(2, 1);
        SNDvol(0, 300);
      },
      ExitedWithCode(1), "\\*\\*\\* SND LIBRARY ABORTED \\*\\*\\* SNDvol - vol OF 300 IS OUT OR RANGE");
}

TEST_F(SndFrame, DestroyAfterAnAbortAnswersZero) {
  // The abort ends the process through a normal exit, which runs this handler. Destroying the
  // library there must answer 0, neither a peak nor an error code.
  EXPECT_EXIT(
      {
        std::atexit([] { std::fprintf(stderr, "destroy %d\n", int(SNDSYS_destroy())); });
        SNDvol(0, 128);
      },
      ExitedWithCode(1), "destroy 0");
}

TEST_F(SndFrame, BadArgumentsAreFatal) {
  const int32_t bank = LoadTestBank();
  ASSERT_GE(bank, 0);
  const struct {
    // The lambdas capture nothing, so they convert to plain function pointers, and the bank handle
    // reaches them as the argument.
    void (*call)(int32_t bank);
    const char *message;
  } cases[] = {
      {[](int32_t) { SNDvol(0, 128); }, "SNDvol - vol OF 128 IS OUT OR RANGE"},
      {[](int32_t) { SNDpan(0, -1); }, "SNDpan - pan OF -1 OUT OF RANGE"},
      {[](int32_t) { SNDpitchbend(0, 200); }, "SNDpitchbend - BEND OF 200 OUT OR RANGE"},
      {[](int32_t) { SNDautovol(0, 5, -2); }, "SNDautovol - targetvol OF -2 OUT OF RANGE"},
      {[](int32_t b) {
         int32_t n;
         uint8_t patch[8] = {0x50, 0x54, 0, 0, 255};
         SNDbankaddpat(b, &n, patch, sizeof patch);
       },
       "SNDbankaddpat - DO NOT ADD PATCHES TO LOADED SOUND BANK"},
      {[](int32_t b) { SNDbankremovepat(b, 0); }, "SNDbankremovepat - DO NOT REMOVE PATCHES FROM LOADED SOUND BANK"},
      {[](int32_t b) { SNDplay(b, 0, nullptr); }, "SNDplay - PLAYOPTS POINTER WAS NULL"},
      {[](int32_t b) {
         SNDPLAYOPTS o;
         SNDdefaultplayopts(&o);
         SNDplay(b, -1, &o);
       },
       "PATNUM OF -1 IS NOT VALID"},
      {[](int32_t b) {
         SNDPLAYOPTS o;
         SNDdefaultplayopts(&o);
         // The key is reported as a signed byte: 200 - 256 = -56, the number in the expected
         // message.
         o.keynum = 200;
         SNDplay(b, 0, &o);
       },
       "SNDBANKI_playpatch - KEYNUM OF -56 OUT OF RANGE"},
      {[](int32_t b) {
         SNDPLAYOPTS o;
         SNDdefaultplayopts(&o);
         o.pan = 128;
         SNDplay(b, 0, &o);
       },
       "SNDBANKI_playtimbre - PAN OF 128 OUT OF RANGE"},
      {[](int32_t) { SNDbankcreate(0, nullptr); }, "SNDbankcreate - PATCH COUNT OF 0"},
      {[](int32_t) {
         SNDPLAYOPTS o;
         SNDdefaultplayopts(&o);
         o.use3d = 1;
         o.elevation = 20000;
         iSNDcheckplayopts(&o);
       },
       "iSNDcheckplayopts - ELEVATION OF 20000 OUT OF RANGE"},
      {[](int32_t) {
         uint8_t data[4] = {};
         SNDDRV_deinterleave(data, 2, 8);
       },
       "SNDDRV_deinterleave - UNSUPPORTED SAMPLE FORMAT"},
  };
  // Every call aborts in its own child, so one library and one loaded bank serve all the cases.
  for (const auto &c : cases) EXPECT_EXIT(c.call(bank), ExitedWithCode(1), c.message) << c.message;
}

TEST(SndFrameLock, CallsWhileSurfacesAreLockedAreFatal) {
  SNDREC_install(true);
  SNDSYSOPTS o;
  SNDSYS_getopts(&o);
  o.issurfacelocked = [] { return 1; };
  SNDSYS_setopts(&o);
  std::vector<uint8_t> heap(64000);
  // Creation and the option calls below succeed while the hook reports locked surfaces; the volume
  // call is the one that aborts.
  ASSERT_EQ(SNDSYS_create(heap.data(), int32_t(heap.size())), 0);
  EXPECT_EXIT(SNDvol(0, 1), ExitedWithCode(1), "DO NOT MAKE CALLS TO THE AUDIO LIBRARY WHILE DIRECTDRAW SURFACES");
  SNDSYS_getopts(&o);
  o.issurfacelocked = NotLocked;
  SNDSYS_setopts(&o);
  // The heap is local to this test, so the library is destroyed here, before the vector goes.
  SNDSYS_destroy();
  SNDREC_install(false);
}

}  // namespace
