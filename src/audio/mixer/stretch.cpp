// The time-stretch filter: lengthens or shortens a sound without changing
// its pitch by repeating or dropping whole pieces of it at the splice points
// stored with the sample, cross-fading across each splice.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/mixer/mix_internal.h"
#include "audio/snd_internal.h"

namespace {

constexpr int kHeader = 6;

struct Stretch : MixFilter {
  const uint8_t *table;
  uint32_t count, at;
  int32_t player;
  float r, e;
  int32_t n, h;
  int64_t left;  // frames the data still covers
  bool ended;
  float *in;  // 2N frames of input waiting
  int32_t inn;
  float *outbuf;  // 2N frames built
  int32_t outready, outpos;
};

void Release(MixFilter *f) {
  Stretch &s = *static_cast<Stretch *>(f);
  MIXI_free(s.in);
  MIXI_free(s.outbuf);
}

void Consume(Stretch &s, int32_t k) {
  std::memmove(s.in, s.in + k, sizeof(float) * size_t(s.inn - k));
  s.inn -= k;
}

// Tops the input up to want frames: 1 when it holds them, 0 when a packet
// source has nothing yet, -1 when the source ended first.
int TopUp(Stretch &s, int32_t want, float *scratch) {
  while (s.inn < want && !s.ended) {
    const int32_t got = s.next->process(s.next, want - s.inn, s.in + s.inn, scratch);
    if (got < 0) {
      s.ended = true;
      break;
    }
    if (got == 0) return 0;
    s.inn += got;
  }
  return s.inn >= want ? 1 : -1;
}

// Builds the next piece of output; 0 when it must wait for input.
int Build(Stretch &s, float *scratch) {
  const int32_t n = s.n;
  const int32_t l = s.h + s.table[s.at];
  const MixSplice d = FILTERI_splice(n, l, s.r, s.e);
  const int32_t want = d.segments == 2 ? 2 * n : d.out > n ? n + l : n;
  const int got = TopUp(s, want, scratch);
  if (got == 0) return 0;
  if (got < 0) {
    // Too little sound left to splice: the rest plays as it is.
    s.left = 0;
    return 1;
  }
  float *o = s.outbuf;
  const float *x = s.in;
  const float step = 1.0f / float(n);
  if (d.segments == 2) {
    for (int32_t j = 0; j < n; ++j) {
      const float w = float(j) * step;
      o[j] = (1.0f - w) * x[j] + w * x[j + l];
    }
    for (int32_t j = n; j < 2 * n - l; ++j) o[j] = x[j + l];
  } else if (d.out > n) {
    std::memcpy(o, x, sizeof(float) * size_t(l));
    for (int32_t j = 0; j < n; ++j) {
      const float w = float(j) * step;
      o[l + j] = (1.0f - w) * x[l + j] + w * x[j];
    }
  } else {
    std::memcpy(o, x, sizeof(float) * size_t(n));
  }
  const int32_t used = d.segments * n;
  Consume(s, used);
  s.outready = d.out;
  s.outpos = 0;
  s.e = d.error;
  s.at += uint32_t(d.segments);
  s.left -= used;
  return 1;
}

}  // namespace

MixSplice FILTERI_splice(int32_t n, int32_t l, float r, float error) {
  const float fn = float(n), keep = fn + error - fn * r;
  if (r >= 1.0f) {
    const float repeat = fn + float(l) + error - fn * r;
    if (std::fabs(keep) >= std::fabs(repeat)) return {n + l, 1, repeat};
    return {n, 1, keep};
  }
  const float drop = 2.0f * fn - float(l) + error - 2.0f * fn * r;
  if (std::fabs(keep) >= std::fabs(drop)) return {2 * n - l, 2, drop};
  return {n, 1, keep};
}

int32_t FILTERI_timestretch(MixFilter *f, int32_t frames, float *out, float *scratch) {
  Stretch &s = *static_cast<Stretch *>(f);
  int32_t done = 0;
  bool waiting = false;
  while (done < frames) {
    if (s.outpos < s.outready) {
      const int32_t k = std::min(frames - done, s.outready - s.outpos);
      std::memcpy(out + done, s.outbuf + s.outpos, sizeof(float) * size_t(k));
      s.outpos += k;
      done += k;
      continue;
    }
    // Splice while the data covers the sound and the table lasts, ...
    const bool covered = s.left > 0 && s.at < s.count;
    if (covered) {
      if (!Build(s, scratch)) {
        waiting = true;
        break;
      }
      continue;
    }
    // ... then pass the rest through, first what is held.
    if (s.inn > 0) {
      const int32_t k = std::min(frames - done, s.inn);
      std::memcpy(out + done, s.in, sizeof(float) * size_t(k));
      Consume(s, k);
      done += k;
      continue;
    }
    if (s.ended) break;
    const int32_t got = s.next->process(s.next, frames - done, out + done, scratch);
    if (got < 0) {
      s.ended = true;
      break;
    }
    if (got == 0) {
      waiting = true;
      break;
    }
    done += got;
  }
  if (done == 0) return s.ended && !waiting ? -1 : 0;
  if (done < frames) std::memset(out + done, 0, sizeof(float) * size_t(frames - done));
  return frames;
}

MixFilter *FILTERI_timestretchinit(int32_t player, const uint8_t *stretch, uint32_t bytes, float factor) {
  // Stretch data no writer makes (another version, segments of no frames,
  // a splice past its segment, a table shorter than the frames it covers)
  // is not used: the sound plays unstretched.
  if (!stretch || bytes < kHeader || stretch[0] != 0 || stretch[1] == 0) return nullptr;
  const int32_t h = stretch[1], n = 2 * h;
  const uint32_t frames = uint32_t(stretch[2]) | uint32_t(stretch[3]) << 8 | uint32_t(stretch[4]) << 16 |
                          uint32_t(stretch[5]) << 24;
  const uint32_t count = bytes - kHeader;
  const uint64_t segments = (uint64_t(frames) + uint64_t(n) - 1) / uint64_t(n);
  if (segments > count) return nullptr;
  for (uint64_t i = 0; i < segments; ++i)
    if (stretch[kHeader + i] > h) return nullptr;
  auto *s = static_cast<Stretch *>(MIXI_newfilter(sizeof(Stretch), 3));
  if (!s) return nullptr;
  s->process = FILTERI_timestretch;
  s->release = Release;
  s->table = stretch + kHeader;
  s->count = uint32_t(segments);
  s->player = player;
  s->r = std::clamp(factor, 0.5f, 2.0f);
  s->n = n;
  s->h = h;
  s->left = frames;
  s->in = static_cast<float *>(MIXI_alloc(uint32_t(sizeof(float) * size_t(2 * n))));
  s->outbuf = static_cast<float *>(MIXI_alloc(uint32_t(sizeof(float) * size_t(2 * n))));
  if (!s->in || !s->outbuf) {
    MIXI_freefilter(s);
    return nullptr;
  }
  return s;
}

uint32_t FILTERI_timestretchbytes() {
  // The longest segment the data can give: H = 255, N = 510 frames.
  const uint32_t buffer = uint32_t(sizeof(float)) * 2 * 2 * 255;
  return MIXI_allocbytes(sizeof(Stretch)) + 2 * MIXI_allocbytes(buffer);
}
