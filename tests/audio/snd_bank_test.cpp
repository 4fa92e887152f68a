// Banks and patches: the tag reader, checking images, the handle table and
// playing patches' timbres.
#include <gmock/gmock.h>

#include <cstring>
#include <functional>

#include "snd_fixture.h"

namespace {

// ---- tags -------------------------------------------------------------------------------

TEST(SndTags, LengthsValuesAndMarkers) {
  // The reader's return code steers the loops below: above 0 for an item, 0 once the 255 tag ends
  // the stream, -1 when the bytes run out inside an item. A length byte of 255 means that the real
  // length follows in four bytes, high byte first, so 0,0,0,3 is 3. Values are also high byte
  // first and are sign-extended from their own width: FF 00 01 becomes 0xFFFF0001, which is
  // -65535.
  const uint8_t stream[] = {
      252,                                 // filler
      21, 255, 0, 0, 0, 3, 0xFF, 0x00, 0x01,  // a 4-byte length of 3: -65535
      5, 1, 200,                           // one byte, signed: -56
      6, 2, 0x80, 0x00,                    // two bytes: -32768
      7, 4, 0x80, 0, 0, 0,                 // four bytes
      8, 0,                                // no bytes: 0
      9, 6, 1, 2, 3, 4, 5, 6,              // a block: no value, its address
      253, 254, 255};
  const uint8_t *p = stream, *end = stream + sizeof stream;
  SndTag t;
  std::vector<std::pair<int, int32_t>> got;
  std::vector<uint32_t> lengths;
  while (iSNDgettag(&p, end, &t) > 0) {
    got.emplace_back(t.tag, t.value);
    lengths.push_back(t.length);
  }
  // The closing 255 is consumed too, so the reader stops just past it and not on it.
  EXPECT_EQ(p, end);
  EXPECT_THAT(got, ::testing::ElementsAre(std::pair{252, 0}, std::pair{21, -65535}, std::pair{5, -56},
                                          std::pair{6, -32768}, std::pair{7, INT32_MIN}, std::pair{8, 0},
                                          std::pair{9, 0}, std::pair{253, 0}, std::pair{254, 0}));
  // Item 6 is tag 9. Its six bytes are too many for a value, so the value reads 0 and only the
  // length shows that the block was seen.
  EXPECT_EQ(lengths[6], 6u);
  // Any item cut short by the end is refused.
  for (const size_t cut : {size_t(2), size_t(5), size_t(8), size_t(11), size_t(32)}) {
    // The stream has 36 bytes, and the cuts fall at different places: 2 leaves tag 21 without a
    // length, 5 stops inside its four-byte length, 8 leaves one of its three value bytes, 11
    // leaves tag 5 without a length, and 32 drops the last byte of the six-byte block.
    const uint8_t *q = stream;
    int r = 1;
    while (r > 0) r = iSNDgettag(&q, stream + cut, &t);
    EXPECT_EQ(r, -1) << cut;
  }
}

// ---- corrupt images ---------------------------------------------------------------------

std::vector<uint8_t> Pcm16(const std::vector<int16_t> &s) {
  // Samples go in low byte first, unlike tag values, which are high byte first.
  std::vector<uint8_t> b;
  for (int16_t v : s) {
    b.push_back(uint8_t(uint16_t(v)));
    b.push_back(uint8_t(uint16_t(v) >> 8));
  }
  return b;
}

// Each segment takes eight bytes, the ticks and then the level, both as 32-bit numbers with the
// low byte first. Levels are not checked here, so a case can ask for one that is out of range.
std::vector<uint8_t> Envelope(std::initializer_list<std::pair<int32_t, int32_t>> segments) {
  std::vector<uint8_t> b;
  for (auto [ticks, level] : segments)
    for (int32_t v : {ticks, level})
      for (int s = 0; s < 32; s += 8) b.push_back(uint8_t(uint32_t(v) >> s));
  return b;
}

// What an edit gets to work with: the assembler, and the numbers Blob gave for the three blobs,
// which Offset and Pointer take to refer to them.
struct Parts {
  BankAssembler a;
  int data, env, adpcm;
};

// A bank of one patch: a 280-sample clip with a two-segment envelope; the
// edit changes the tags before the sample's, or the sample's own.
std::vector<uint8_t> OnePatchBank(const std::function<void(Parts &)> &timbre = {},
                                  const std::function<void(Parts &)> &sample = {},
                                  std::vector<uint8_t> env = Envelope({{10, 127}, {10, 0}})) {
  Parts p;
  std::vector<int16_t> tone = SoundSource("tone");
  tone.resize(280);
  p.data = p.a.Blob(Pcm16(tone));
  p.env = p.a.Blob(std::move(env));
  std::vector<uint8_t> blocks = AdpcmEncode(tone.data(), tone.size());
  // The damaged ADPCM blob is in every image built here, but only a sample tagged as
  // representation 10 that points at it makes the fault count.
  blocks[15] = 0x5C;  // filter 5: no writer makes it
  p.adpcm = p.a.Blob(blocks);
  p.a.BeginPatch();
  // Two segments, to match the default envelope. A case with another count or a shorter envelope
  // breaks this agreement.
  p.a.Param(9, 2);
  // An edit replaces the default tags of its place and does not add to them: a timbre edit that
  // still wants the envelope must write tag 25 itself, and a sample edit must write the
  // representation and the data offset.
  if (timbre) timbre(p);
  if (!timbre) p.a.Pointer(25, p.env);
  p.a.Marker(253);
  p.a.Param(128, 1);
  p.a.Param(130, 1);
  p.a.Param(133, 280);
  // The sample edit runs after tags 128, 130 and 133 are written, so an edit that writes one of
  // them again relies on the later value counting.
  if (sample) sample(p);
  if (!sample) {
    p.a.Param(160, 8);
    p.a.Offset(136, p.data);
  }
  p.a.EndPatch();
  return p.a.Bank(1);
}

// The same two tags that OnePatchBank writes when it has no sample edit. Edits call it so that the
// rest of their sample stays sound and the refusal can come only from the tag they changed.
void Pcm16Sample(Parts &p) {
  p.a.Param(160, 8);
  p.a.Offset(136, p.data);
}

// The name labels a failed check and also becomes the file name, bad_<name>.bnk, when the corpus
// is written out.
struct Corrupt {
  const char *name;
  std::vector<uint8_t> bytes;
};

std::vector<Corrupt> CorruptBanks() {
  std::vector<Corrupt> c;
  const std::vector<uint8_t> good = OnePatchBank();
  // Works on a fresh copy of the good image each time, so faults never add up from one case to the
  // next.
  auto edited = [&](const char *name, const std::function<void(std::vector<uint8_t> &)> &edit) {
    std::vector<uint8_t> b = good;
    edit(b);
    c.push_back({name, b});
  };
  edited("truncated_data", [](auto &b) { b.resize(b.size() / 2); });
  edited("truncated_tags", [](auto &b) { b.resize(40); });
  // Six bytes hold the magic and the version but end before the entry count at byte 6.
  edited("truncated_header", [](auto &b) { b.resize(6); });
  edited("bad_magic", [](auto &b) { b[3] = 'x'; });
  edited("bad_version", [](auto &b) { b[4] = 3; });
  // The low byte of the entry count goes from 1 to 255. At 4 bytes an entry after the 20-byte
  // header, the table alone would take 20 + 4 * 255 = 1040 bytes.
  edited("entries_past_end", [](auto &b) { b[6] = 0xFF; });
  // Byte 22 is the third byte of the only table entry, which fills bytes 20 to 23. The patch
  // itself starts at byte 24, where the next two edits strike.
  edited("entry_outside", [](auto &b) { b[22] = 0x10; });
  edited("patch_id", [](auto &b) { b[24 + 1] = 'X'; });
  edited("patch_platform", [](auto &b) { b[24 + 2] = 1; });
  // Param writes the number as it is, where Pointer would work out one that reaches the blob.
  c.push_back({"pointer_outside", OnePatchBank([](Parts &p) { p.a.Param(25, 0x7FFFF); })});
  c.push_back({"pointer_before", OnePatchBank([](Parts &p) { p.a.Param(25, -100000); })});
  // Tag 21 with the long length form and a length of 0x7FFFFFFF. The check has to compare it with
  // the bytes left, since adding it to a position could overflow.
  c.push_back({"tag_past_end", OnePatchBank([](Parts &p) {
                 for (uint8_t byte : {21, 255, 0x7F, 0xFF, 0xFF, 0xFF}) p.a.Marker(byte);
               })});
  c.push_back({"data_past_end", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(160, 8);
                 p.a.Offset(136, p.data, 100000);
               })});
  c.push_back({"data_offset_negative", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(160, 8);
                 p.a.Param(136, -4);
               })});
  c.push_back({"five_channels", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(130, 5);
                 Pcm16Sample(p);
               })});
  c.push_back({"envelope_level_300", OnePatchBank({}, {}, Envelope({{10, 127}, {10, 300}}))});
  // 200 segments of 8 bytes would need 1600 bytes, but the envelope blob has 16.
  c.push_back({"envelope_short", OnePatchBank([](Parts &p) {
                 p.a.Param(9, 200);
                 p.a.Pointer(25, p.env);
               })});
  c.push_back({"rate_zero", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(132, 0);
                 Pcm16Sample(p);
               })});
  // The loop end names the last sample played, so in a clip of 280 samples 279 is the highest
  // allowed and 280 is one too far.
  c.push_back({"loop_past_end", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(134, 0);
                 p.a.Param(135, 280);
                 Pcm16Sample(p);
               })});
  // Both ends lie inside the clip; only their order is wrong.
  c.push_back({"loop_backwards", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(134, 200);
                 p.a.Param(135, 100);
                 Pcm16Sample(p);
               })});
  c.push_back({"bad_representation", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(160, 5);
                 p.a.Offset(136, p.data);
               })});
  c.push_back({"bad_version_tag", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(128, 2);
                 Pcm16Sample(p);
               })});
  // The tags are all in order here. Only a check that reads the ADPCM blocks themselves can refuse
  // this one.
  c.push_back({"adpcm_filter_5", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(160, 10);
                 p.a.Offset(136, p.adpcm);
               })});
  // The envelope pointer is repeated because this edit replaces the default one. Without it the
  // image would have a second fault.
  c.push_back({"sequence_without_length", OnePatchBank([](Parts &p) {
                 p.a.Pointer(25, p.env);
                 p.a.Pointer(29, p.env);
               })});
  c.push_back({"stereo_over_the_tags", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(128, 0);
                 p.a.Param(130, 2);
                 p.a.Param(133, 20);  // small enough to fit: only the overlap is wrong
                 p.a.Param(136, 20);
               })});
  c.push_back({"second_block_over_the_tags", OnePatchBank({}, [](Parts &p) {
                 // A sound first block, then one that splitting would write over the tags.
                 Pcm16Sample(p);
                 // Marker 253 opens another sample after a complete one, so checking must go on
                 // past the first.
                 p.a.Marker(253);
                 p.a.Param(130, 2);
                 p.a.Param(133, 20);
                 p.a.Param(136, 20);
               })});
  c.push_back({"three_d_without_slot", OnePatchBank({}, [](Parts &p) {
                 p.a.Param(146, 2);
                 Pcm16Sample(p);
               })});
  return c;
}

using SndBank = SndTest;

// A removed bank leaves its slot in the table with a null image, so nbanks alone does not tell how
// many are loaded.
int BanksInUse() {
  int n = 0;
  for (int i = 0; i < gSnd.nbanks; ++i) n += gSnd.banks[i].image != nullptr;
  return n;
}

TEST_F(SndBank, TheSoundPatchOfEachCorruptionLoads) {
  // The cases differ from a sound bank by their one fault only.
  std::vector<uint8_t> &good = Keep(OnePatchBank());
  int32_t h = -1;
  EXPECT_EQ(SNDbankadd(&h, good.data(), uint32_t(good.size())), 8);
  SNDPLAYOPTS o = Opts();
  EXPECT_GE(SNDplay(h, 0, &o), 0);
  // The sound twin of stereo_over_the_tags: 140 frames of two channels use exactly the 280 samples
  // of the blob, and the offset points at the data and not at the tags.
  std::vector<uint8_t> &stereo = Keep(OnePatchBank({}, [](Parts &p) {
    p.a.Param(128, 0);
    p.a.Param(130, 2);
    p.a.Param(133, 140);
    p.a.Offset(136, p.data);
  }));
  EXPECT_EQ(SNDbankadd(&h, stereo.data(), uint32_t(stereo.size())), 8);
}

TEST_F(SndBank, CorruptImagesAreRefusedAndLeftAsTheyWere) {
  for (const Corrupt &c : CorruptBanks()) {
    std::vector<uint8_t> image = c.bytes;
    // 77 is a marker value: a refused load must not write the handle.
    int32_t h = 77;
    EXPECT_EQ(SNDbankadd(&h, image.data(), uint32_t(image.size())), SND_ERR_BADHANDLE) << c.name;
    EXPECT_EQ(h, 77) << c.name;
    EXPECT_EQ(image, c.bytes) << c.name;
    // A handle left in use here would also point into an image that dies at the end of this pass.
    EXPECT_EQ(BanksInUse(), 0) << c.name;
  }
  // Writes the cases out as files under the bad_ prefix, by which the next test picks its files.
  if (const char *dir = std::getenv("QRL_WRITE_BANK_CORPUS"))
    for (const Corrupt &c : CorruptBanks())
      std::ofstream(std::filesystem::path(dir) / (std::string("bad_") + c.name + ".bnk"), std::ios::binary)
          .write(reinterpret_cast<const char *>(c.bytes.data()), std::streamsize(c.bytes.size()));
}

TEST_F(SndBank, TheCorruptCorpusIsRefused) {
  // Banks, and patch files for a made bank.
  const int32_t made = MadeBank(4);
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(QRL_SOURCE_DIR) / "fuzz" / "corpus" / "bank")) {
    // Other files in the folder may well be valid, so only those with the prefix must be refused.
    if (entry.path().filename().string().rfind("bad_", 0) != 0) continue;
    const std::vector<uint8_t> bytes = ReadBytes(entry.path());
    std::vector<uint8_t> image = bytes;
    int32_t h = -1;
    if (entry.path().extension() == ".pat") {
      EXPECT_EQ(SNDbankaddpat(made, &h, image.data(), uint32_t(image.size())), SND_ERR_BADHANDLE) << entry.path();
    } else {
      EXPECT_EQ(SNDbankadd(&h, image.data(), uint32_t(image.size())), SND_ERR_BADHANDLE) << entry.path();
    }
    EXPECT_EQ(image, bytes) << entry.path();
    ++files;
  }
  // Without a lower bound, an empty folder would pass the test unseen.
  EXPECT_GE(files, 20);
  EXPECT_EQ(BanksInUse(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(gSnd.banks[made].patches[i], nullptr);
}

TEST_F(SndBank, CorruptPatchFilesAreRefusedAndTheEntryStaysFree) {
  const int32_t bank = MadeBank(4);
  ASSERT_GE(bank, 0);
  std::vector<uint8_t> &chime = Keep(SoundFileBytes("chime.pat"));
  ASSERT_FALSE(chime.empty());
  int32_t n = -1;
  // Only the last two bytes are missing, so the header and the start of the patch are still whole;
  // the second cut leaves just 60 bytes.
  std::vector<uint8_t> cut(chime.begin(), chime.begin() + std::ptrdiff_t(chime.size() - 2));
  EXPECT_EQ(SNDbankaddpat(bank, &n, cut.data(), uint32_t(cut.size())), SND_ERR_BADHANDLE);
  cut.resize(60);
  EXPECT_EQ(SNDbankaddpat(bank, &n, cut.data(), uint32_t(cut.size())), SND_ERR_BADHANDLE);
  std::vector<uint8_t> stranger = chime;
  stranger[0] = 'Q';
  EXPECT_EQ(SNDbankaddpat(bank, &n, stranger.data(), uint32_t(stranger.size())), SND_ERR_BADHANDLE);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(SNDbankaddpat(bank, &n, chime.data(), uint32_t(chime.size())), 8);
  // Entry 0 shows that none of the failed attempts used up an entry.
  EXPECT_EQ(n, 0);
}

// ---- loading and playing ----------------------------------------------------------------

TEST_F(SndBank, EveryTestPatchPlays) {
  const int32_t bank = LoadTestBank();
  ASSERT_GE(bank, 0);
  for (int patch = 0; patch < kTestPatches; ++patch) {
    SNDPLAYOPTS o = Opts();
    const int32_t h = SNDplay(bank, patch, &o);
    EXPECT_GE(h, 0) << patch;
    // SNDplay writes the patch and the bank it played back into the options.
    EXPECT_EQ(o.patnum, patch);
    EXPECT_EQ(o.bankhandle, bank);
    // The low six bits of a handle are its voice number, which is also the channel the recorder is
    // asked for.
    EXPECT_TRUE(SNDREC_channel(h & 63).active) << patch;
    // Frees the voices before the next patch, so that the loop doesn't run short of them.
    SNDstop(h);
  }
  SNDPLAYOPTS o = Opts();
  EXPECT_EQ(SNDplay(bank, kTestPatches, &o), SND_ERR_BADHANDLE);  // the empty entry
  EXPECT_EQ(SNDplay(bank, kTestPatches + 1, &o), SND_ERR_BADHANDLE);
  EXPECT_EQ(SNDplay(bank + 1, 0, &o), SND_ERR_BADHANDLE);
}

TEST_F(SndBank, ThePatchFilesPlayFromAMadeBank) {
  // A 20-byte header and one 4-byte entry for each patch: 20 + 4 * 1000 = 4020.
  EXPECT_EQ(SNDbankcalcmemsize(1000), 4020);
  EXPECT_EQ(SNDbankcalcmemsize(0), SND_ERR_BADHANDLE);
  const int32_t bank = MadeBank(1000);
  ASSERT_GE(bank, 0);
  // After the magic come three 16-bit numbers, low byte first: version 4, 0x03E8 = 1000 entries
  // and 0x0FB4 = 4020 bytes. This has to come before the next Keep, while the bank's memory is
  // still the last one kept.
  EXPECT_EQ(std::memcmp(kept_.back().data(), "BNKl\x04\x00\xE8\x03\xB4\x0F", 10), 0);
  std::vector<uint8_t> &chime = Keep(SoundFileBytes("chime.pat")), &flutter = Keep(SoundFileBytes("flutter.pat"));
  int32_t a = -1, b = -1;
  ASSERT_EQ(SNDbankaddpat(bank, &a, chime.data(), uint32_t(chime.size())), 8);
  ASSERT_EQ(SNDbankaddpat(bank, &b, flutter.data(), uint32_t(flutter.size())), 8);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, b, &o);
  ASSERT_GE(h, 0);
  // A removed patch stops its voices, and its entry is the next one used.
  EXPECT_EQ(SNDbankremovepat(bank, b), 0);
  EXPECT_EQ(SNDisdone(h), 1);
  EXPECT_EQ(SNDplay(bank, b, &o), SND_ERR_BADHANDLE);
  EXPECT_EQ(SNDbankremovepat(bank, b), SND_ERR_BADHANDLE);
  int32_t c = -1;
  ASSERT_EQ(SNDbankaddpat(bank, &c, flutter.data(), uint32_t(flutter.size())), 8);
  EXPECT_EQ(c, 1);
  // A full bank answers -9.
  const int32_t one = MadeBank(1);
  EXPECT_EQ(SNDbankaddpat(one, &c, chime.data(), uint32_t(chime.size())), 8);
  EXPECT_EQ(SNDbankaddpat(one, &c, chime.data(), uint32_t(chime.size())), SND_ERR_NOROOM);
  EXPECT_EQ(SNDbankremove(bank, 0), 0);
  EXPECT_EQ(SNDbankremove(bank, 0), SND_ERR_BADHANDLE);
  EXPECT_EQ(SNDbankaddpat(bank, &c, chime.data(), uint32_t(chime.size())), SND_ERR_BADHANDLE);
}

TEST_F(SndBank, AKeySplitTimbrePlaysOnlyForItsKeys) {
  const int32_t bank = LoadTestBank();
  // Both ends of the range 60 to 72 belong to it, so the keys tried are the two ends and their
  // outer neighbours.
  for (const auto &[key, playable] : {std::pair{60, true}, std::pair{72, true}, std::pair{59, false}, std::pair{73, false}}) {
    SNDPLAYOPTS o = Opts(key);
    const int32_t h = SNDplay(bank, kPatchKeySplit, &o);
    if (playable) {
      EXPECT_GE(h, 0) << key;
    } else {
      // The handle and the patch are good but no timbre takes the key, and that answers
      // SND_ERR_NOROOM and not SND_ERR_BADHANDLE.
      EXPECT_EQ(h, SND_ERR_NOROOM) << key;
    }
  }
}

TEST_F(SndBank, TwoTimbresShareOneHandleAndStopTogether) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchStereo, &o);
  ASSERT_GE(h, 0);
  // A stereo timbre takes two voices. Only its primary carries a handle; the partner has -1, so
  // counting state 1 with a handle gives one for each timbre.
  int channels = 0, primaries = 0;
  for (int i = 0; i < gSnd.nvoices; ++i) {
    channels += SNDREC_channel(i).active;
    primaries += gSnd.voices[i].state == 1 && gSnd.voices[i].handle != -1;
  }
  EXPECT_EQ(channels, 4);  // two stereo timbres
  EXPECT_EQ(primaries, 2);
  EXPECT_EQ(SNDvol(h, 50), h & 63);
  for (int i = 0; i < gSnd.nvoices; ++i)
    if (gSnd.voices[i].state == 1 && gSnd.voices[i].handle != -1) {
      // Volumes are kept with 16 fraction bits. Both primaries must show the change, though only
      // one handle was given.
      EXPECT_EQ(gSnd.voices[i].volume, 50 << 16);
    }
  EXPECT_EQ(SNDstop(h), h & 63);
  for (int i = 0; i < gSnd.nvoices; ++i) {
    EXPECT_FALSE(SNDREC_channel(i).active) << i;
    EXPECT_EQ(gSnd.voices[i].state, 0) << i;
  }
  EXPECT_EQ(SNDisdone(h), 1);
  EXPECT_EQ(SNDstop(h), SND_ERR_BADHANDLE);
}

TEST_F(SndBank, TheGroupKeepsItsHandleUntilItsLastVoiceEnds) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchStereo, &o);
  const int master = h & 63;
  int other = -1;
  // Looks for the primary of the second timbre: in state 1, with a handle, and not the master
  // whose number is in the handle.
  for (int i = 0; i < gSnd.nvoices; ++i)
    if (i != master && gSnd.voices[i].state == 1 && gSnd.voices[i].handle != -1) other = i;
  ASSERT_GE(other, 0);
  // The master's clip ends first: the handle still answers for the other.
  SNDDRV_channelended(master);
  // State 2 is a voice whose sound has ended but which still holds the handle for its group. It
  // returns to 0, free, only when the other primary ends too.
  EXPECT_EQ(gSnd.voices[master].state, 2);
  EXPECT_EQ(SNDisdone(h), 0);
  SNDDRV_channelended(other);
  EXPECT_EQ(SNDisdone(h), 1);
  EXPECT_EQ(gSnd.voices[master].state, 0);
}

TEST_F(SndBank, AskingForThreeDHardwareWithoutItPlaysThroughTheMixer) {
  const int32_t bank = LoadTestBank();
  SNDPLAYOPTS o = Opts();
  const int32_t h = SNDplay(bank, kPatchPcm8, &o);
  ASSERT_GE(h, 0);
  EXPECT_EQ(gSnd.voices[h & 63].kind, 0);
  EXPECT_TRUE(SNDREC_channel(h & 63).active);
  EXPECT_EQ(SNDREC_channel(h & 63).start.rep, 9);
}

TEST_F(SndBank, TimbreDefaultsAndThePatchWidePitchOffset) {
  BankAssembler a;
  // 200 bytes are 100 samples of 16 bits, the length each of the three timbres gives in tag 133.
  const int data = a.Blob(std::vector<uint8_t>(200, 0));
  a.BeginPatch();
  a.Marker(253);
  a.Param(130, 1);
  a.Param(133, 100);
  a.Offset(136, data);
  a.Marker(254);
  a.Param(36, 600);  // in the second timbre ...
  a.Marker(253);
  a.Param(133, 100);
  a.Offset(136, data);
  a.Marker(254);
  a.Marker(253);  // ... and still set for the next
  a.Param(133, 100);
  a.Offset(136, data);
  a.EndPatch();
  std::vector<uint8_t> &image = Keep(a.Bank(1));
  int32_t bank = -1;
  ASSERT_EQ(SNDbankadd(&bank, image.data(), uint32_t(image.size())), 8);
  SNDPLAYOPTS o = Opts();
  // Four keys above the default root of 60, at 100 pitch units a key, gives the 400 that the loop
  // below takes as the pitch without an offset.
  o.keynum = 64;
  std::vector<int32_t> offsets;
  // A draw of exactly 0 makes the shifted timbres look like the plain one and leaves the list
  // empty, so the patch is played again, up to 20 times. The loop ends after the first play that
  // shows an offset, so both entries come from the same play.
  for (int tries = 0; tries < 20 && offsets.empty(); ++tries) {
    const int32_t h = SNDplay(bank, 0, &o);
    ASSERT_GE(h, 0);
    int plain = 0;
    for (int i = 0; i < gSnd.nvoices; ++i) {
      const SndVoice &v = gSnd.voices[i];
      // Skips free voices and the partners of stereo timbres.
      if (v.state != 1 || v.handle == -1) continue;
      if (v.basepitch != 400) {
        offsets.push_back(v.basepitch - 400);
        continue;
      }
      ++plain;
      // The defaults: root 60, no fine tune, full timbre volume, centre
      // pan, no bend range, one endless envelope segment at 127.
      EXPECT_EQ(v.timbrevol, 127);
      EXPECT_EQ(v.timbrepan, 64);
      EXPECT_EQ(v.bendrange, 0);
      EXPECT_EQ(v.priority, 0);
      EXPECT_EQ(v.segments, 1);
      EXPECT_EQ(v.envlevel, 127 << 16);
      EXPECT_EQ(v.segticks, INT32_MAX);
      EXPECT_EQ(v.finalvol, 127);
    }
    EXPECT_GE(plain, 1);
    SNDstop(h);
  }
  // One draw for the patch, used by both timbres that ask for it.
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_EQ(offsets[0], offsets[1]);
  // Tag 36 with 600 allows offsets from -600 up to 599.
  EXPECT_GE(offsets[0], -600);
  EXPECT_LT(offsets[0], 600);
}

TEST_F(SndBank, RemovingEveryBankFreesEveryHandle) {
  LoadTestBank();
  MadeBank(10);
  EXPECT_EQ(BanksInUse(), 2);
  // A handle of -1 stands for every bank, loaded or made.
  EXPECT_EQ(SNDbankremove(-1, 0), 0);
  EXPECT_EQ(BanksInUse(), 0);
}

}  // namespace
