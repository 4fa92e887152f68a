// The movie codec in Release: frames per second decoded at 640 x 480 beside
// libjpeg-turbo decoding the same picture as a JPEG; the frame to 5-6-5
// conversion in Mpixel/s beside memcpy of the frame; and the 8 x 8 inverse
// transform beside libjpeg-turbo's integer transforms (its C entry points,
// the accurate one and the fast AAN one) on the same coefficient blocks.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "gfx/cora/window.h"
#include "gfx/movie/mad.h"
#include "gfx/movie/video_presenter.h"
#include "movie/mad_encoder.h"
#include "movie/sample_media.h"
#include "sys/cora/cora_mem.h"

extern "C" {
void jpeg_idct_islow(j_decompress_ptr, jpeg_component_info *, JCOEFPTR, JSAMPARRAY, JDIMENSION);
void jpeg_idct_ifast(j_decompress_ptr, jpeg_component_info *, JCOEFPTR, JSAMPARRAY, JDIMENSION);
}

namespace {

constexpr int kW = 640, kH = 480, kFrames = 8;

struct Media {
  std::vector<std::vector<uint8_t>> chunks;  // frame chunks, a key frame then predicted ones
  std::vector<uint8_t> jpeg;                 // the first frame as a JPEG
  std::vector<uint32_t> frame;               // the first frame decoded
  Media() {
    if (!MEM_pools[0]) MEM_init(64u << 20);
    MadMovieEncoder encoder(kW, kH, 6);
    for (int i = 0; i < kFrames; ++i)
      chunks.push_back(
          encoder.Frame(RgbToYuv(IntroFrame(i, kW, kH), kW, kH), i == 0 ? kMadKeyId : kMadPredId, (1000u << 16) / 15));
    frame.resize(size_t(kW / 2) * kH);
    MadFrame f;
    MadFrameStart(f, chunks[0].data() + 24, chunks[0].size() - 24, 6, true, kW, kH, frame.data(), nullptr);
    MadDecodeFrame(f);
    // The same picture as a JPEG of comparable quality (4:2:0).
    const std::vector<uint32_t> rgb = IntroFrame(0, kW, kH);
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = kW;
    c.image_height = kH;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 85, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(kW * 3);
    while (c.next_scanline < c.image_height) {
      for (int x = 0; x < kW; ++x) {
        const uint32_t p = rgb[c.next_scanline * kW + x];
        row[x * 3] = uint8_t(p >> 16), row[x * 3 + 1] = uint8_t(p >> 8), row[x * 3 + 2] = uint8_t(p);
      }
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg.assign(out, out + size);
    jpeg_destroy_compress(&c);
    std::free(out);
  }
};
Media &media() {
  static Media m;
  return m;
}

// A decompressor over a JPEG in memory, its header read.
struct JpegReader {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  explicit JpegReader(const std::vector<uint8_t> &jpeg) {
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    jpeg_read_header(&d, TRUE);
  }
  ~JpegReader() { jpeg_destroy_decompress(&d); }
};

void BM_MovieFrames640x480(benchmark::State &state) {
  Media &m = media();
  std::vector<uint32_t> a(m.frame.size()), b(m.frame.size());
  int64_t frames = 0;
  for (auto _ : state) {
    uint32_t *out = a.data(), *ref = b.data();
    for (const auto &chunk : m.chunks) {
      MadFrame f;
      MadFrameStart(f, chunk.data() + 24, chunk.size() - 24, 6, &chunk == &m.chunks[0], kW, kH, out, ref);
      MadDecodeFrame(f);
      std::swap(out, ref);
      ++frames;
    }
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// The peer: libjpeg-turbo decoding the same 640 x 480 picture to RGB565.
void BM_JpegTurboFrames640x480(benchmark::State &state) {
  Media &m = media();
  std::vector<uint8_t> pixels(size_t(kW) * kH * 2);
  int64_t frames = 0;
  for (auto _ : state) {
    JpegReader reader(m.jpeg);
    jpeg_decompress_struct &d = reader.d;
    d.out_color_space = JCS_RGB565;
    d.dither_mode = JDITHER_NONE;
    jpeg_start_decompress(&d);
    while (d.output_scanline < d.output_height) {
      JSAMPROW r = pixels.data() + size_t(d.output_scanline) * kW * 2;
      jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    ++frames;
  }
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

void BM_FrameTo565(benchmark::State &state) {
  Media &m = media();
  WINDOW *w = WINDOW_make(kW, kH, 16, 0);
  WINDOW_set(w);
  int64_t pixels = 0;
  for (auto _ : state) {
    FrameToDisplay(0, 0, m.frame.data(), kW, kH, 0);
    pixels += int64_t(kW) * kH;
  }
  WINDOW_unset();
  WINDOW_destroy(w);
  state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_MemcpyFrame(benchmark::State &state) {
  Media &m = media();
  std::vector<uint8_t> out(m.frame.size() * 4);
  int64_t pixels = 0;
  for (auto _ : state) {
    std::memcpy(out.data(), m.frame.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    pixels += int64_t(kW) * kH;
  }
  state.counters["Mpixel/s"] = benchmark::Counter(double(pixels) / 1e6, benchmark::Counter::kIsRate);
}

// Random sparse blocks, as both transforms take them.
constexpr int kBlocks = 1024;
struct Blocks {
  std::vector<int32_t> ours;  // dequantised, prescale folded in
  std::vector<JCOEF> jpeg;    // quantised levels
  Blocks() : ours(kBlocks * 64), jpeg(kBlocks * 64) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> level(-12, 12), at(0, 63), count(1, 10);
    int32_t q[64];
    MadBuildQ(q, 4, false);
    for (int b = 0; b < kBlocks; ++b) {
      for (int k = count(rng); k > 0; --k) {
        const int i = k == 1 ? 0 : at(rng), l = level(rng);
        ours[b * 64 + i] = l * q[i];
        jpeg[b * 64 + i] = JCOEF(l);
      }
    }
  }
};
Blocks &blocks() {
  static Blocks b;
  return b;
}

void BM_MadInverseDct(benchmark::State &state) {
  Blocks &b = blocks();
  int32_t out[64];
  int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      MadInverseDct(&b.ours[i * 64], out, 8);
      benchmark::DoNotOptimize(out);
    }
    n += kBlocks;
  }
  state.counters["blocks/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

// libjpeg-turbo's transforms need a started decompressor for their range
// table and multiplier tables: the sample JPEG is started with the method.
template <J_DCT_METHOD Method>
void BM_JpegTurboIdct(benchmark::State &state) {
  Blocks &b = blocks();
  JpegReader reader(media().jpeg);
  jpeg_decompress_struct &d = reader.d;
  d.dct_method = Method;
  jpeg_start_decompress(&d);
  JSAMPLE rows[8][8];
  JSAMPROW pointers[8];
  for (int r = 0; r < 8; ++r) pointers[r] = rows[r];
  int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      if (Method == JDCT_IFAST)
        jpeg_idct_ifast(&d, &d.comp_info[0], &b.jpeg[i * 64], pointers, 0);
      else
        jpeg_idct_islow(&d, &d.comp_info[0], &b.jpeg[i * 64], pointers, 0);
      benchmark::DoNotOptimize(rows);
    }
    n += kBlocks;
  }
  jpeg_abort_decompress(&d);
  state.counters["blocks/s"] = benchmark::Counter(double(n), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_MovieFrames640x480);
BENCHMARK(BM_JpegTurboFrames640x480);
BENCHMARK(BM_FrameTo565);
BENCHMARK(BM_MemcpyFrame);
BENCHMARK(BM_MadInverseDct);
BENCHMARK(BM_JpegTurboIdct<JDCT_ISLOW>)->Name("BM_JpegTurboIdctIslow");
BENCHMARK(BM_JpegTurboIdct<JDCT_IFAST>)->Name("BM_JpegTurboIdctIfast");
