// Sound streams and the packet player: the packet ring, the stream table,
// request states, header changes and chunks no writer makes, played
// through the output driver on the null backend.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

#include "audio/output/snd_packet_player.h"
#include "movie/mad_encoder.h"
#include "snd_output_fixture.h"
#include "sys/cora/cora_mem.h"
#include "sys/cora/cora_thread.h"
#include "sys/filesys/filesys.h"

namespace {

constexpr uint32_t kEnd = 0x6C454353;  // "SCEl"

void Append(std::vector<uint8_t> &to, const std::vector<uint8_t> &c) { to.insert(to.end(), c.begin(), c.end()); }

std::vector<uint8_t> Chunk(const char tag[4], const std::vector<uint8_t> &payload) {
  std::vector<uint8_t> c(tag, tag + 4);
  const auto size = uint32_t(payload.size() + 8);
  for (int i = 0; i < 4; ++i) c.push_back(uint8_t(size >> (8 * i)));
  Append(c, payload);
  return c;
}

void Put32(std::vector<uint8_t> &p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p.push_back(uint8_t(v >> (8 * i)));
}

// A tone's sound track as the data tool writes it: header, data chunks of
// per samples, end.
std::vector<uint8_t> Track(double hz, int chunks, int per, uint32_t rate = 22050) {
  std::vector<uint8_t> t = SoundHeaderChunk(rate, uint32_t(chunks * per));
  for (int k = 0; k < chunks; ++k) {
    std::vector<int16_t> s(static_cast<size_t>(per));
    for (int i = 0; i < per; ++i) s[size_t(i)] = int16_t(6000 * std::sin(2 * M_PI * hz * (k * per + i) / rate));
    Append(t, SoundChunk(s));
  }
  Append(t, SoundEndChunk());
  return t;
}

class SndStreams : public SndOutputTest {
 protected:
  static void StartOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    THREAD_init(0);
    MEM_init(48u << 20);
    FILESYS_init(10, 10, 10);
  }
  void SetUp() override {
    StartOnce();
    SndOutputTest::SetUp();
  }
  void TearDown() override {
    for (int i = 0; i < kSndMaxStreams; ++i) SNDSTRMI_destroy(i);
    for (auto &s : sources_) STREAM_destroy(s.handle);
    SndOutputTest::TearDown();
  }

  struct Source {
    std::vector<uint64_t> memory;
    STREAM handle = nullptr, tap = nullptr;
    std::vector<uint8_t> bytes;
  };

  // A source stream reading bytes from memory; its tap and request id.
  std::pair<STREAM, uint32_t> Feed(std::vector<uint8_t> bytes) {
    Source &s = sources_.emplace_back();
    s.bytes = std::move(bytes);
    const int32_t size = STREAM_memsize(4, 1, 1) + STREAM_MINRING + 65536;
    s.memory.assign(size_t(size) / 8 + 1, 0);
    s.handle = STREAM_create(4, 1, 1, s.memory.data(), size);
    STREAM_setfilter(s.handle, 1, 0, 0, 1);
    s.tap = STREAM_taphandle(s.handle, 1);
    const uint32_t request = STREAM_queuemem(s.handle, s.bytes.data(), int32_t(s.bytes.size()), kEnd);
    return {s.tap, request};
  }

  int32_t Make(STREAM tap, int32_t requests = 4, int32_t packets = 30) {
    memory_.emplace_back(size_t(SNDSTRMI_memsize(requests, packets)));
    return SNDSTRMI_create(nullptr, requests, packets, memory_.back().data(), int32_t(memory_.back().size()), tap);
  }

  static int32_t State(int32_t request) {
    int32_t s[4];
    EXPECT_EQ(SNDSTRMI_requeststatus(request, s), 0);
    return s[0];
  }

  // Services and plays about 10 ms at a time until done, at most seconds.
  bool Run(const std::function<bool()> &done, double seconds = 5.0) {
    for (int i = 0; i < int(seconds * 100); ++i) {
      if (done()) return true;
      SNDSTRMI_service();
      Step(224);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }

  std::list<Source> sources_;
  std::list<std::vector<uint8_t>> memory_;
};

TEST_F(SndStreams, ThirtyPacketsTakeTwentyNine) {
  std::vector<uint8_t> memory(size_t(96 + 24 * 30));
  const int32_t id = SNDPKTPLAY_create(nullptr, nullptr, memory.data(), int32_t(memory.size()));
  ASSERT_GE(id, 0);
  SNDPLAYOPTS o;
  SNDdefaultplayopts(&o);
  ASSERT_GE(SNDPKTPLAY_start(id, {22050, 1, 8}, SNDSTREAMHEADER{0, 0, 127, 64, 0, 0, 1, {}, {}, {}}, o), 0);
  std::vector<uint8_t> data(64);
  SNDPACKET p{16, {data.data()}};
  for (int i = 0; i < 29; ++i) ASSERT_GE(SNDPKTPLAY_submit(id, p), 0) << i;
  EXPECT_EQ(SNDPKTPLAY_submitspace(id), 0);
  EXPECT_EQ(SNDPKTPLAY_submit(id, p), SND_ERR_QUEUEFULL);
  EXPECT_EQ(SNDPKTPLAY_framesoutstanding(id), 29 * 16);
  SNDPKTPLAY_destroy(id);
}

TEST_F(SndStreams, TheSeventeenthStreamIsRefused) {
  const STREAM tap = Feed({}).first;
  for (int i = 0; i < 16; ++i) ASSERT_EQ(Make(tap, 1, 8), i);
  EXPECT_EQ(Make(tap, 1, 8), SND_ERR_NOROOM);
  SNDSTRMI_destroy(3);
  EXPECT_EQ(Make(tap, 1, 8), 3) << "a freed slot is taken again";
}

TEST_F(SndStreams, ARequestWaitsThenPlaysItsToneThenFinishes) {
  const auto [tap, source] = Feed(Track(440, 20, 1470));
  const int32_t s = Make(tap);
  const int32_t r = SNDSTRMI_queue(s, 0, nullptr, source, 2);
  ASSERT_GE(r, 0);
  EXPECT_EQ(r & 0xFF, s);
  EXPECT_EQ(State(r), 0) << "no data yet";
  ASSERT_TRUE(Run([&] { return State(r) == 2; }));
  int32_t status[4];
  ASSERT_TRUE(Run([&] {
    SNDSTRMI_requeststatus(r, status);
    return status[1] >= 500;
  }));
  EXPECT_EQ(status[0], 2);
  EXPECT_NEAR(status[1] + status[2], 20 * 1470 * 1000 / 22050, 2) << "played and left make the whole";
  ASSERT_TRUE(Run([&] { return State(r) == 3; }));
  EXPECT_EQ(SNDSTRMI_requeststatus(-1, status), SND_ERR_BADHANDLE);
  EXPECT_EQ(SNDSTRMI_requeststatus(r + 256 * 5, status), 0);
  EXPECT_EQ(status[0], 3) << "never queued reads finished";
}

TEST_F(SndStreams, AStreamOfItsOwnReadsMemoryAndFilesAfterPreBuffering) {
  const int32_t requests = 3, packets = 30;
  std::vector<uint8_t> memory(size_t(SNDSTRM_calcmemsizewithstream(requests, packets)) + 65536);
  const int32_t s = SNDSTRM_create(nullptr, requests, packets, memory.data(), int32_t(memory.size()));
  ASSERT_GE(s, 0);
  const std::vector<uint8_t> track = Track(440, 10, 1470);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("qrl_stream_" + std::to_string(::getpid()) + ".snd");
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char *>(track.data()), std::streamsize(track.size()));
  const int32_t a = SNDSTRM_queuemem(s, 0, track.data(), uint32_t(track.size()));
  // The file waits for 300 ms of its sound read ahead.
  const int32_t b = SNDSTRM_queuefile(s, 300, file.string().c_str());
  const int32_t c = SNDSTRM_queuemem(s, 0, track.data(), uint32_t(track.size()));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  ASSERT_GE(c, 0);
  EXPECT_EQ(SNDSTRM_queuemem(s, 0, track.data(), uint32_t(track.size())), SND_ERR_QUEUEFULL);
  ASSERT_TRUE(Run([&] { return State(a) == 2; }));
  ASSERT_TRUE(Run([&] { return State(b) == 2; }));
  EXPECT_EQ(State(a), 3);
  ASSERT_TRUE(Run([&] { return State(c) == 3; }));
  EXPECT_EQ(SNDSTRM_stop(s), 0);
  EXPECT_EQ(SNDSTRMI_destroy(s), 0);  // before its memory goes
  std::filesystem::remove(file);
}

TEST_F(SndStreams, AnIdenticalHeaderKeepsTheVoiceANewOneWaitsForTheOutstandingFrames) {
  std::vector<uint8_t> bytes = Track(440, 6, 1470);
  bytes.resize(bytes.size() - 8);  // the end comes after the second header
  Append(bytes, Track(440, 6, 1470));
  const auto [tap, source] = Feed(bytes);
  const int32_t s = Make(tap);
  const int32_t r = SNDSTRMI_queue(s, 0, nullptr, source, 2);
  ASSERT_TRUE(Run([&] { return State(r) == 2; }));
  const int32_t voice = SNDSTRMI_voice(s);
  ASSERT_GE(voice, 0);
  ASSERT_TRUE(Run([&] { return State(r) == 3; }));
  EXPECT_EQ(SNDSTRMI_voice(s), voice) << "the same sound goes on on the same voice";

  // Now a second sound at another rate: its header waits for the first.
  std::vector<uint8_t> two = Track(440, 6, 1470);
  two.resize(two.size() - 8);
  Append(two, Track(660, 6, 1100, 16000));
  const auto [tap2, source2] = Feed(two);
  const int32_t s2 = Make(tap2);
  const int32_t r2 = SNDSTRMI_queue(s2, 0, nullptr, source2, 2);
  ASSERT_TRUE(Run([&] { return State(r2) == 2; }));
  const int32_t first = SNDSTRMI_voice(s2);
  const int32_t player = SNDSTRMI_player(s2);
  bool sawOutstanding = false;
  ASSERT_TRUE(Run([&] {
    if (SNDSTRMI_voice(s2) == first) {
      SNDSERVER_lock();
      sawOutstanding |= SNDPKTPLAY_framesoutstanding(player) > 0;
      SNDSERVER_unlock();
    }
    return SNDSTRMI_voice(s2) != first;
  }));
  EXPECT_TRUE(sawOutstanding) << "the restart waited for queued frames";
  ASSERT_TRUE(Run([&] { return State(r2) == 3; }));
}

TEST_F(SndStreams, ANextSoundWithNoVoiceLeftStopsItsStreamAndNothingElse) {
  // Every voice but one held by sounds that cannot be stolen.
  std::vector<uint8_t> &image = memory_.emplace_back(LongestStretchedLoopBank(101));
  int32_t bank = -1;
  ASSERT_EQ(SNDbankadd(&bank, image.data(), uint32_t(image.size())), 8);
  std::vector<int32_t> held;
  for (int i = 0; i + 1 < gSnd.nvoices; ++i) {
    SNDPLAYOPTS o;
    SNDdefaultplayopts(&o);
    held.push_back(SNDplay(bank, 0, &o));
    ASSERT_GE(held.back(), 0);
  }
  // A mono sound on the last voice, then a stereo one that needs two.
  std::vector<uint8_t> bytes = Track(440, 6, 1470);
  bytes.resize(bytes.size() - 8);
  std::vector<int16_t> tone(1470 * 4);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(4000 * std::sin(0.1 * double(i / 2)));
  Append(bytes, AdpcmSoundHeaderChunk(22050, 2, 1470 * 2));
  for (int k = 0; k < 2; ++k) Append(bytes, AdpcmSoundChunk(tone, 2, size_t(k) * 1470, 1470));
  Append(bytes, SoundEndChunk());
  const auto fed = Feed(bytes);
  const STREAM tap = fed.first;
  const int32_t s = Make(tap);
  const int32_t r = SNDSTRMI_queue(s, 0, nullptr, fed.second, 2);
  ASSERT_TRUE(Run([&] { return State(r) == 2; }));
  ASSERT_TRUE(Run([&] { return State(r) == 3; }));
  EXPECT_LT(SNDSTRMI_voice(s), 0);
  EXPECT_TRUE(Run([&] { return STREAM_isendofstream(tap) != 0 && STREAM_get(tap) == nullptr; }));
  for (const int32_t h : held) EXPECT_EQ(SNDisdone(h), 0);
  // Another stream plays on the voice the stopped one gave back.
  const auto next = Feed(Track(440, 4, 1470));
  const int32_t s2 = Make(next.first);
  const int32_t r2 = SNDSTRMI_queue(s2, 0, nullptr, next.second, 2);
  EXPECT_TRUE(Run([&] { return State(r2) == 3; }));
}

TEST_F(SndStreams, ACorruptChunkStopsOnlyItsStream) {
  // Each case replaces the second data chunk of a good track.
  const std::vector<uint8_t> good = SoundChunk(std::vector<int16_t>(1470, 100));
  auto data = [](uint32_t frames, uint32_t offset, size_t bytes) {
    std::vector<uint8_t> p;
    Put32(p, frames);
    Put32(p, offset);
    p.resize(p.size() + bytes);
    return Chunk("SCDl", p);
  };
  std::vector<uint8_t> badHeader = SoundHeaderChunk(22050, 100);
  badHeader[8] = 0x51;  // not a patch
  const struct {
    const char *what;
    std::vector<uint8_t> chunk;
  } cases[] = {
      {"short", Chunk("SCDl", {1, 0})},
      {"frames past the end", data(5000, 0, 100)},
      {"offset outside", data(10, 0x7FFFFFF0, 40)},
      {"no room for its offsets", Chunk("SCDl", {8, 0, 0, 0})},
      {"bad header", badHeader},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> broken = SoundHeaderChunk(22050, 1470 * 8);
    Append(broken, good);
    Append(broken, c.chunk);
    for (int i = 0; i < 6; ++i) Append(broken, good);
    Append(broken, SoundEndChunk());
    const auto badFeed = Feed(broken);
    const auto goodFeed = Feed(Track(440, 20, 1470));
    const STREAM badTap = badFeed.first, goodTap = goodFeed.first;
    const uint32_t badSource = badFeed.second, goodSource = goodFeed.second;
    const int32_t bad = Make(badTap), fine = Make(goodTap);
    const int32_t rb = SNDSTRMI_queue(bad, 0, nullptr, badSource, 2);
    const int32_t rg = SNDSTRMI_queue(fine, 0, nullptr, goodSource, 2);
    ASSERT_TRUE(Run([&] { return State(rb) == 3; }));
    EXPECT_EQ(State(rg), 2) << "the other stream plays on";
    // The rest of the broken request passes unread: its source runs dry.
    EXPECT_TRUE(Run([&] { return STREAM_isendofstream(badTap) != 0 && STREAM_get(badTap) == nullptr; }));
    ASSERT_TRUE(Run([&] { return State(rg) == 3; }));
    SNDSTRMI_destroy(bad);
    SNDSTRMI_destroy(fine);
  }
}

TEST_F(SndStreams, VersionZeroSplitsInterleavedStereo) {
  // Left a constant 4000, right -4000: the split puts each on its side.
  std::vector<uint8_t> header = {0x50, 0x54, 0, 0, 128, 1, 0, 132, 2, 0x56, 0x22, 130, 1, 2, 131, 1, 0, 129, 1, 16,
                                 133, 2, 0x17, 0x70, 255};
  std::vector<uint8_t> bytes = Chunk("SCHl", header);
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> p;
    Put32(p, 1500);
    for (int i = 0; i < 1500; ++i) {
      const int16_t l = 4000, r = -4000;
      p.push_back(uint8_t(l));
      p.push_back(uint8_t(uint16_t(l) >> 8));
      p.push_back(uint8_t(r));
      p.push_back(uint8_t(uint16_t(r) >> 8));
    }
    Append(bytes, Chunk("SCDl", p));
  }
  Append(bytes, SoundEndChunk());
  const auto [tap, source] = Feed(bytes);
  const int32_t s = Make(tap);
  const int32_t r = SNDSTRMI_queue(s, 0, nullptr, source, 2);
  std::vector<int16_t> heard;
  ASSERT_TRUE(Run([&] {
    const std::vector<int16_t> got = AUDIO_takecapture();
    heard.insert(heard.end(), got.begin(), got.end());
    return State(r) == 3;
  }));
  int both = 0;
  for (size_t i = 0; i + 1 < heard.size(); i += 2) both += heard[i] > 3000 && heard[i + 1] < -3000;
  EXPECT_GT(both, 5000) << "the left channel on the left, the right on the right";
}

// Where a tone starts in a capture (interleaved stereo) and the frames it
// sounds for, silences of 32 frames or more left out.
struct Heard {
  size_t first = 0, sounding = 0;
};
Heard Sounding(const std::vector<int16_t> &stereo) {
  Heard h;
  const size_t frames = stereo.size() / 2;
  while (h.first < frames && stereo[2 * h.first] == 0) ++h.first;
  size_t quiet = 0;
  for (size_t i = h.first; i < frames; ++i) {
    if (stereo[2 * i] == 0 && stereo[2 * i + 1] == 0) {
      ++quiet;
      continue;
    }
    if (quiet < 32) h.sounding += quiet;
    quiet = 0;
    ++h.sounding;
  }
  return h;
}

// The error of one side of a capture against the tone it should carry, as
// a fraction of the tone's level: the best scale fitted, at the best start
// within a few frames of first (a tone may begin on a zero sample).
double ToneError(const std::vector<int16_t> &stereo, int side, size_t first, const std::vector<int16_t> &tone) {
  double best = 1.0;
  const size_t frames = stereo.size() / 2;
  for (size_t at = first > 3 ? first - 3 : 0; at <= first + 3 && at < frames; ++at) {
    const size_t n = std::min(tone.size(), frames - at);
    double xy = 0, yy = 0;
    for (size_t i = 0; i < n; ++i) {
      xy += double(stereo[2 * (at + i) + size_t(side)]) * tone[i];
      yy += double(tone[i]) * tone[i];
    }
    if (yy <= 0 || xy == 0) continue;
    const double scale = xy / yy;
    double err = 0;
    for (size_t i = 0; i < n; ++i) {
      const double d = stereo[2 * (at + i) + size_t(side)] - scale * tone[i];
      err += d * d;
    }
    best = std::min(best, std::sqrt(err / yy) / std::abs(scale));
  }
  return best;
}

TEST_F(SndStreams, AdpcmChunksCarryTheirDecodersStartState) {
  // A stereo ADPCM track of the older layout: 440 Hz on the left, 660 Hz
  // on the right, in chunks of 1470 frames (no whole number of blocks), so
  // every chunk starts its decoders from the state it carries.
  constexpr size_t kFrames = 1470 * 12;
  std::vector<int16_t> track(2 * kFrames), left(kFrames), right(kFrames);
  for (size_t i = 0; i < kFrames; ++i) {
    left[i] = int16_t(6000 * std::sin(2 * M_PI * 440 * double(i) / 22050));
    right[i] = int16_t(6000 * std::sin(2 * M_PI * 660 * double(i) / 22050));
    track[2 * i] = left[i];
    track[2 * i + 1] = right[i];
  }
  std::vector<uint8_t> bytes = AdpcmSoundHeaderChunk(22050, 2, uint32_t(kFrames));
  for (size_t at = 0; at < kFrames; at += 1470) Append(bytes, AdpcmSoundChunk(track, 2, at, 1470));
  Append(bytes, SoundEndChunk());
  const auto [tap, source] = Feed(bytes);
  const int32_t s = Make(tap);
  const int32_t r = SNDSTRMI_queue(s, 0, nullptr, source, 2);
  std::vector<int16_t> heard;
  ASSERT_TRUE(Run([&] {
    const std::vector<int16_t> got = AUDIO_takecapture();
    heard.insert(heard.end(), got.begin(), got.end());
    return State(r) == 3;
  }));
  // The last frames were written ahead of the player when the request was
  // done: they are heard after.
  const std::vector<int16_t> tail = Play(0.1);
  heard.insert(heard.end(), tail.begin(), tail.end());
  const Heard h = Sounding(heard);
  EXPECT_NEAR(double(h.sounding), double(kFrames), 28.0) << "every frame of the track, none of the padding";
  // ADPCM keeps each side within 5 % of its tone; a decoder started from
  // the wrong state, or a block read from the wrong place, is far off.
  EXPECT_LT(ToneError(heard, 0, h.first, left), 0.05);
  EXPECT_LT(ToneError(heard, 1, h.first, right), 0.05);
}

TEST_F(SndStreams, TheIntrosAdpcmSoundPlaysItsToneForFourSeconds) {
  const char *program = std::getenv("QRL_PROGRAM_DIR");
  ASSERT_NE(program, nullptr);
  const std::string file = std::string(program) + "/DATA/VIDEO/intro.mad";
  ASSERT_TRUE(std::filesystem::exists(file));
  std::vector<uint8_t> memory(size_t(SNDSTRM_calcmemsizewithstream(1, 30)) + 65536);
  const int32_t s = SNDSTRM_create(nullptr, 1, 30, memory.data(), int32_t(memory.size()));
  ASSERT_GE(s, 0);
  // The movie's pictures pass unread; its sound is the ADPCM stream.
  const int32_t r = SNDSTRM_queuefile(s, 0, file.c_str());
  ASSERT_GE(r, 0);
  std::vector<int16_t> heard;
  ASSERT_TRUE(Run(
      [&] {
        const std::vector<int16_t> got = AUDIO_takecapture();
        heard.insert(heard.end(), got.begin(), got.end());
        return State(r) == 3;
      },
      8.0));
  const std::vector<int16_t> tail = Play(0.1);
  heard.insert(heard.end(), tail.begin(), tail.end());
  const Heard h = Sounding(heard);
  EXPECT_NEAR(double(h.sounding) / 22050, 4.0, 0.005);
  std::vector<int16_t> tone(4 * 22050);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(6000 * std::sin(2 * M_PI * 330 * double(i) / 22050));
  EXPECT_LT(ToneError(heard, 0, h.first, tone), 0.05);
  EXPECT_EQ(SNDSTRMI_destroy(s), 0);
}

TEST(SndDataRate, BytesPerSecondOfEachRepresentation) {
  const struct {
    uint8_t rep;
    int32_t rate;
  } table[] = {{0, 88200}, {8, 88200}, {2, 44100}, {9, 44100}, {3, 23428}, {10, 23428}, {4, 8785}};
  for (const auto &c : table) EXPECT_EQ(SNDPLATFORM_calcdatarate({22050, 2, c.rep}), c.rate) << int(c.rep);
}

}  // namespace
