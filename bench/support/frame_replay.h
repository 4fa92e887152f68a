// The like-for-like peer of a frame through the renderer module: every call
// the program makes to the module while it draws some frames is recorded
// (state changes, texture binds and uploads, clears, draws, read-backs) and
// played back through Mesa's llvmpipe in the same order, so both draw the
// same work: the same textures bound in the same order, the same blending,
// depth, cull and fog states, the same clears, and the same rectangles read
// back. Textures the program uploaded before the recording are shadowed from
// the moment the module starts, and given to GL before the timing; uploads
// inside a frame are played back inside it, in their own pixel format.
// The playback is as lean as a GL program of its own would be: the vertices
// sit in client arrays in GL's layout, made before the timing, and a
// texture's filter is set only when it changes.
// Include only where QRL_BENCH_LLVMPIPE is set.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "gfx/drovak/drovak.h"
#include "llvmpipe.h"

namespace benchsupport {

class FrameRecorder {
 public:
  // Frame times in seconds, and their median and 90th percentile.
  struct Spread {
    double median = 0, p90 = 0, worst = 0;
  };
  static Spread SpreadOf(std::vector<double> t) {
    Spread s;
    if (t.empty()) return s;
    std::sort(t.begin(), t.end());
    s.median = t[t.size() / 2];
    s.p90 = t[std::min(t.size() - 1, t.size() * 9 / 10)];
    s.worst = t.back();
    return s;
  }

  static FrameRecorder &The() {
    static FrameRecorder recorder;
    return recorder;
  }

  // Call right after the module's init: from then on its textures are
  // shadowed (size, format, last upload, palette).
  void ShadowTextures() {
    if (passOn_.talloc) return;
    passOn_ = DROVAK;
    DROVAK.talloc = [](int32_t w, int32_t h, int32_t format, int32_t flags, int32_t extra) -> uint32_t {
      const uint32_t handle = The().passOn_.talloc(w, h, format, flags, extra);
      if (handle) The().textures_[handle] = Shadow{w, h, format, {}, false, {}};
      return handle;
    };
    DROVAK.tfree = [](uint32_t handle) {
      The().textures_.erase(handle);
      The().unshadowed_.erase(handle);
      The().passOn_.tfree(handle);
    };
    DROVAK.tupdate = Shadowing;
  }

  // For the timed frames of a benchmark that plays nothing back: uploads
  // go to the module without a copy (a copy of each would be timed with the
  // frame), and the textures they fill are known to be unshadowed until
  // their next upload after Resume. A recording that binds one before
  // uploading it counts it (StaleBinds): its playback would not draw the
  // same work.
  void Pause() {
    if (!passOn_.tupdate) return;
    DROVAK.tupdate = [](uint32_t handle, const void *pixels, const uint32_t *palette) -> int32_t {
      const int32_t ok = The().passOn_.tupdate(handle, pixels, palette);
      if (ok && handle == 0) The().NoteUpload(handle, pixels, palette);
      if (ok && handle != 0) The().unshadowed_.insert(handle);
      return ok;
    };
  }
  void Resume() {
    if (passOn_.tupdate) DROVAK.tupdate = Shadowing;
  }
  size_t StaleBinds() const { return staleBinds_; }

  // Records every call until Stop; EndFrame marks where each frame ends.
  void Start() {
    commands_.clear();
    vertices_.clear();
    uploads_.clear();
    rects_.clear();
    recording_ = true;
    startTextures_ = textures_;
    startPalette_ = palette_;
    startUnshadowed_ = unshadowed_;
    staleBinds_ = 0;
    DROVAK.setstate = [](int32_t state, intptr_t value) -> intptr_t {
      if (state == DROVAK_STATE_TEXTURE) The().NoteBind(static_cast<uint32_t>(value));
      The().Add({kState, state, value});
      return The().passOn_.setstate(state, value);
    };
    DROVAK.settexture = [](uint32_t handle) -> int32_t {
      The().NoteBind(handle);
      The().Add({kState, DROVAK_STATE_TEXTURE, static_cast<intptr_t>(handle)});
      return The().passOn_.settexture(handle);
    };
    DROVAK.clearwindow = [] {
      The().Add({kClear});
      The().passOn_.clearwindow();
    };
    DROVAK.window = [](int32_t number) -> int32_t {
      The().Add({kWindow, number});
      return The().passOn_.window(number);
    };
    DROVAK.drawtri = [](const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c) -> int32_t {
      The().AddTriangles({a, b, c});
      return The().passOn_.drawtri(a, b, c);
    };
    DROVAK.drawquad = [](const DROVAK_vertex *a, const DROVAK_vertex *b, const DROVAK_vertex *c,
                         const DROVAK_vertex *d) -> int32_t {
      The().AddTriangles({a, b, c, a, c, d});
      return The().passOn_.drawquad(a, b, c, d);
    };
    DROVAK.drawquadmesh = [](int32_t count, const DROVAK_vertex *v, const uint32_t *idx) -> int32_t {
      std::vector<const DROVAK_vertex *> t;
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t *q = idx + 4 * i;
        t.insert(t.end(), {v + q[0], v + q[1], v + q[2], v + q[0], v + q[2], v + q[3]});
      }
      The().AddTriangles(t);
      return The().passOn_.drawquadmesh(count, v, idx);
    };
    DROVAK.drawtrimesh = [](int32_t count, const DROVAK_vertex *v, const uint32_t *idx) -> int32_t {
      std::vector<const DROVAK_vertex *> t;
      for (int32_t i = 0; i < 3 * count; ++i) t.push_back(v + idx[i]);
      The().AddTriangles(t);
      return The().passOn_.drawtrimesh(count, v, idx);
    };
    DROVAK.drawtrifan = [](int32_t count, const DROVAK_vertex *v, const uint32_t *idx) -> int32_t {
      std::vector<const DROVAK_vertex *> t;
      for (int32_t i = 0; i < count; ++i) t.insert(t.end(), {v + idx[0], v + idx[i + 1], v + idx[i + 2]});
      The().AddTriangles(t);
      return The().passOn_.drawtrifan(count, v, idx);
    };
    DROVAK.drawtristrip = [](int32_t count, const DROVAK_vertex *v, const uint32_t *idx) -> int32_t {
      std::vector<const DROVAK_vertex *> t;
      for (int32_t i = 0; i + 2 < count; ++i) t.insert(t.end(), {v + idx[i], v + idx[i + 1], v + idx[i + 2]});
      The().AddTriangles(t);
      return The().passOn_.drawtristrip(count, v, idx);
    };
    DROVAK.drawline = [](const DROVAK_vertex *a, const DROVAK_vertex *b) -> int32_t {
      The().Add({kLines, 0, 0, static_cast<uint32_t>(The().vertices_.size()), 2});
      The().vertices_.insert(The().vertices_.end(), {*a, *b});
      return The().passOn_.drawline(a, b);
    };
    DROVAK.clip = [](int32_t left, int32_t top, int32_t right, int32_t bottom) -> int32_t {
      The().Add({kClip, 0, 0, static_cast<uint32_t>(The().rects_.size()), 1});
      The().rects_.push_back({left, top, right - left, bottom - top});
      return The().passOn_.clip ? The().passOn_.clip(left, top, right, bottom) : 0;
    };
    DROVAK.readrect = [](int32_t x, int32_t y, int32_t w, int32_t h, void *to) -> int32_t {
      The().Add({kRead, 0, 0, static_cast<uint32_t>(The().rects_.size()), 1});
      The().rects_.push_back({x, y, w, h});
      return The().passOn_.readrect(x, y, w, h, to);
    };
  }
  void EndFrame() { Add({kEndFrame}); }
  void Stop() {
    recording_ = false;
    DROVAK.setstate = passOn_.setstate, DROVAK.settexture = passOn_.settexture;
    DROVAK.clearwindow = passOn_.clearwindow, DROVAK.window = passOn_.window;
    DROVAK.drawtri = passOn_.drawtri, DROVAK.drawquad = passOn_.drawquad;
    DROVAK.drawquadmesh = passOn_.drawquadmesh, DROVAK.drawtrimesh = passOn_.drawtrimesh;
    DROVAK.drawtrifan = passOn_.drawtrifan, DROVAK.drawtristrip = passOn_.drawtristrip;
    DROVAK.drawline = passOn_.drawline, DROVAK.readrect = passOn_.readrect;
    DROVAK.clip = passOn_.clip;
  }
  size_t Frames() const { return static_cast<size_t>(std::count_if(commands_.begin(), commands_.end(),
                                                                     [](const Command &c) { return c.op == kEndFrame; })); }
  size_t Triangles() const {
    size_t n = 0;
    for (const Command &c : commands_) n += c.op == kTriangles ? c.count / 3 : 0;
    return n;
  }

  // Gives GL the textures as they were when the recording started; false
  // without a context. Untimed: a card holds its textures before a frame.
  bool PrepareGl(int width, int height) {
    static const uint16_t white[64 * 64] = {};
    if (!StartGl(width, height, white)) return false;
    width_ = width, height_ = height;
    for (auto &[handle, gl] : gl_) glDeleteTextures(1, &gl);
    gl_.clear();
    filterOf_.clear();
    for (const auto &[handle, known] : textures_) {
      // Textures made during the recording start blank, as in the module.
      auto before = startTextures_.find(handle);
      const Shadow &shadow = before != startTextures_.end() ? before->second : Shadow{known.w, known.h, known.format, {}, false, {}};
      GLuint name = 0;
      glGenTextures(1, &name);
      gl_[handle] = name;
      glBindTexture(GL_TEXTURE_2D, name);
      const std::vector<uint32_t> rgba = Expand(shadow, startPalette_);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, shadow.w, shadow.h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   rgba.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      filterOf_[name] = GL_NEAREST;
    }
    // The recorded vertices in clip space (x, y, z scaled by w, so texture
    // coordinates are perspective-correct), as GlVertex hands them over.
    glVertices_.clear();
    glVertices_.reserve(vertices_.size());
    for (const DROVAK_vertex &v : vertices_) {
      const float w = 1.0f / v.rhw;
      glVertices_.push_back({{v.x * w, v.y * w, v.z * w, w},
                             {v.u, v.v},
                             {static_cast<uint8_t>(v.colour >> 16), static_cast<uint8_t>(v.colour >> 8),
                              static_cast<uint8_t>(v.colour), static_cast<uint8_t>(v.colour >> 24)}});
    }
    readBack_.assign(static_cast<size_t>(width) * height, 0);
    return true;
  }

  // Plays the recorded frames back through GL once, each frame's time in
  // seconds added to `times`.
  void PlayGl(std::vector<double> &times) {
    using Clock = std::chrono::steady_clock;
    State s;
    ApplyAll(s);
    if (glVertices_.size() != vertices_.size()) return;  // not prepared
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    if (!glVertices_.empty()) {
      constexpr GLsizei kStride = sizeof(GlVertexData);
      glVertexPointer(4, GL_FLOAT, kStride, glVertices_[0].position);
      glTexCoordPointer(2, GL_FLOAT, kStride, glVertices_[0].uv);
      glColorPointer(4, GL_UNSIGNED_BYTE, kStride, glVertices_[0].rgba);
    }
    auto started = Clock::now();
    size_t batchFirst = 0, batchCount = 0;
    auto flushBatch = [&] {
      if (batchCount == 0) return;
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batchFirst), static_cast<GLsizei>(batchCount));
      batchCount = 0;
    };
    for (const Command &c : commands_) {
      if (c.op != kTriangles) flushBatch();
      switch (c.op) {
        case kState: SetState(s, c.a, c.b); break;
        case kWindow: s.window = c.a; break;
        case kClear: glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); break;
        case kTriangles:
          // Draws with no state between them go to GL as one batch.
          if (batchCount != 0 && batchFirst + batchCount == c.first) batchCount += c.count;
          else flushBatch(), batchFirst = c.first, batchCount = c.count;
          break;
        case kLines: glDrawArrays(GL_LINES, static_cast<GLint>(c.first), static_cast<GLsizei>(c.count)); break;
        case kUpload: Upload(uploads_[c.first]); break;
        case kClip: {
          // The module's clip is GL's scissor; an empty one the whole page.
          const Rect &r = rects_[c.first];
          if (r.w <= 0 || r.h <= 0) {
            glDisable(GL_SCISSOR_TEST);
          } else {
            glEnable(GL_SCISSOR_TEST);
            glScissor(r.x, height_ - r.y - r.h, r.w, r.h);
          }
          break;
        }
        case kRead: {
          const Rect &r = rects_[c.first];
          const int x = std::max(r.x, 0), y = std::max(r.y, 0);
          const int w = std::min(r.x + r.w, width_) - x, h = std::min(r.y + r.h, height_) - y;
          if (w <= 0 || h <= 0) break;
          if (s.window == DROVAK_WINDOW_DEPTH)
            glReadPixels(x, height_ - y - h, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, readBack_.data());
          else
            glReadPixels(x, height_ - y - h, w, h, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, readBack_.data());
          break;
        }
        case kEndFrame: {
          glFinish();
          const auto now = Clock::now();
          times.push_back(std::chrono::duration<double>(now - started).count());
          started = now;
          break;
        }
      }
    }
    flushBatch();
    glDisable(GL_SCISSOR_TEST);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }

 private:
  struct GlVertexData {
    GLfloat position[4];
    GLfloat uv[2];
    GLubyte rgba[4];
  };
  enum Op { kState, kWindow, kClear, kTriangles, kLines, kUpload, kRead, kClip, kEndFrame };
  struct Command {
    Op op;
    int32_t a = 0;
    intptr_t b = 0;
    uint32_t first = 0, count = 0;
  };
  struct Shadow {
    int32_t w = 0, h = 0, format = 0;
    std::vector<uint8_t> raw;
    bool ownPalette = false;
    std::vector<uint32_t> palette;
  };
  struct UploadRecord {
    uint32_t handle;
    Shadow texels;
  };
  struct Rect {
    int32_t x, y, w, h;
  };
  struct State {
    uint32_t texture = 0;
    int32_t blend = 0, window = DROVAK_WINDOW_HIDDEN;
    bool filter = false;
  };

  static int BytesPerTexel(int32_t format) {
    return format == DROVAK_TEX_INDEX_8 || format == DROVAK_TEX_ALPHAINTEN_44 ? 1
           : format == DROVAK_TEX_ARGB_8888                                   ? 4
                                                                              : 2;
  }

  void Add(const Command &c) {
    if (recording_) commands_.push_back(c);
  }
  void AddTriangles(std::initializer_list<const DROVAK_vertex *> t) { AddTriangles(std::vector<const DROVAK_vertex *>(t)); }
  void AddTriangles(const std::vector<const DROVAK_vertex *> &t) {
    if (!recording_ || t.empty()) return;
    Add({kTriangles, 0, 0, static_cast<uint32_t>(vertices_.size()), static_cast<uint32_t>(t.size())});
    for (const DROVAK_vertex *v : t) vertices_.push_back(*v);
  }

  static int32_t Shadowing(uint32_t handle, const void *pixels, const uint32_t *palette) {
    const int32_t ok = The().passOn_.tupdate(handle, pixels, palette);
    if (ok) The().NoteUpload(handle, pixels, palette);
    return ok;
  }
  void NoteBind(uint32_t handle) { staleBinds_ += startUnshadowed_.count(handle); }
  void NoteUpload(uint32_t handle, const void *pixels, const uint32_t *palette) {
    if (handle == 0) {
      palette_.assign(palette, palette + 256);
      if (recording_) {
        Add({kUpload, 0, 0, static_cast<uint32_t>(uploads_.size())});
        uploads_.push_back({0, Shadow{0, 0, 0, {}, true, palette_}});
      }
      return;
    }
    auto it = textures_.find(handle);
    if (it == textures_.end() || !pixels) return;
    unshadowed_.erase(handle);
    startUnshadowed_.erase(handle);
    Shadow &t = it->second;
    const auto *from = static_cast<const uint8_t *>(pixels);
    t.raw.assign(from, from + static_cast<size_t>(t.w) * t.h * BytesPerTexel(t.format));
    t.ownPalette = palette != nullptr;
    if (palette) t.palette.assign(palette, palette + 256);
    if (recording_) {
      Add({kUpload, 0, 0, static_cast<uint32_t>(uploads_.size())});
      uploads_.push_back({handle, t});
    }
  }

  // Texels as BGRA 8888, through the texture's or the shared palette.
  static std::vector<uint32_t> Expand(const Shadow &t, const std::vector<uint32_t> &shared) {
    const size_t n = static_cast<size_t>(t.w) * t.h;
    std::vector<uint32_t> out(n, 0xFFFFFFFFu);
    if (t.raw.size() < n * BytesPerTexel(t.format)) return out;
    const std::vector<uint32_t> &pal = t.ownPalette ? t.palette : shared;
    const uint8_t *p = t.raw.data();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t w = BytesPerTexel(t.format) == 2 ? static_cast<uint32_t>(p[2 * i] | (p[2 * i + 1] << 8)) : 0;
      switch (t.format) {
        case DROVAK_TEX_INDEX_8: out[i] = pal.size() == 256 ? pal[p[i]] : 0xFF808080u; break;
        case DROVAK_TEX_ALPHAINDEX_88: out[i] = ((w >> 8) << 24) | ((pal.size() == 256 ? pal[w & 0xFF] : 0) & 0xFFFFFF); break;
        case DROVAK_TEX_ARGB_8888: std::memcpy(&out[i], p + 4 * i, 4); break;
        case DROVAK_TEX_RGB_565: out[i] = 0xFF000000u | ((w >> 11) << 19) | (((w >> 5) & 63) << 10) | ((w & 31) << 3); break;
        case DROVAK_TEX_ARGB_4444:
          out[i] = ((w >> 12) * 17u << 24) | (((w >> 8) & 15) * 17u << 16) | (((w >> 4) & 15) * 17u << 8) | ((w & 15) * 17u);
          break;
        case DROVAK_TEX_ALPHAINTEN_44: out[i] = ((p[i] >> 4) * 17u << 24) | (p[i] & 15) * 0x111111u; break;
        default:  // 1555 and 555
          out[i] = ((w & 0x8000) || t.format == DROVAK_TEX_RGB_555 ? 0xFF000000u : 0u) | (((w >> 10) & 31) << 19) |
                   (((w >> 5) & 31) << 11) | ((w & 31) << 3);
          break;
      }
    }
    return out;
  }

  // An upload inside a frame: 16- and 32-bit texels go to GL in their own
  // format (GL converts them, as the module does); paletted ones through
  // their palette.
  void Upload(const UploadRecord &u) {
    if (u.handle == 0) {
      currentPalette_ = u.texels.palette;
      return;
    }
    auto it = gl_.find(u.handle);
    if (it == gl_.end()) return;
    glBindTexture(GL_TEXTURE_2D, it->second);
    const Shadow &t = u.texels;
    switch (t.format) {
      case DROVAK_TEX_ARGB_1555:
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.w, t.h, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, t.raw.data());
        break;
      case DROVAK_TEX_RGB_565:
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.w, t.h, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, t.raw.data());
        break;
      case DROVAK_TEX_ARGB_4444:
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.w, t.h, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, t.raw.data());
        break;
      case DROVAK_TEX_ARGB_8888:
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.w, t.h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, t.raw.data());
        break;
      default: {
        const std::vector<uint32_t> rgba = Expand(t, currentPalette_);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, t.w, t.h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rgba.data());
        break;
      }
    }
    glBindTexture(GL_TEXTURE_2D, gl_.count(boundHandle_) ? gl_[boundHandle_] : 0);
  }

  void ApplyAll(State &s) {
    currentPalette_ = startPalette_;
    boundHandle_ = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1.0f);
    s = State{};
  }

  void SetState(State &s, int32_t state, intptr_t value) {
    switch (state) {
      case DROVAK_STATE_TEXTURE: {
        boundHandle_ = static_cast<uint32_t>(value);
        auto it = gl_.find(boundHandle_);
        if (it == gl_.end()) {
          glDisable(GL_TEXTURE_2D);
        } else {
          glEnable(GL_TEXTURE_2D);
          glBindTexture(GL_TEXTURE_2D, it->second);
          const GLint f = s.filter ? GL_LINEAR : GL_NEAREST;
          GLint &set = filterOf_[it->second];
          if (set != f) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
            set = f;
          }
        }
        break;
      }
      case DROVAK_STATE_FILTER: s.filter = value != 0; break;
      case DROVAK_STATE_ZWRITE: glDepthMask(value ? GL_TRUE : GL_FALSE); break;
      case DROVAK_STATE_ZTEST: glDepthFunc(value ? GL_LEQUAL : GL_ALWAYS); break;
      case DROVAK_STATE_BLEND:
        // The key: keyed texels are clear, and clear texels are not drawn.
        if (value == DROVAK_BLEND_ALPHA) glEnable(GL_BLEND);
        else glDisable(GL_BLEND);
        if (value == DROVAK_BLEND_OPAQUE) glDisable(GL_ALPHA_TEST);
        else glEnable(GL_ALPHA_TEST);
        break;
      case DROVAK_STATE_CULL:
        if (value == 0) {
          glDisable(GL_CULL_FACE);
        } else {
          glEnable(GL_CULL_FACE);
          glCullFace(value == 1 ? GL_FRONT : GL_BACK);
        }
        break;
      case DROVAK_STATE_FOG:
        if (value) glEnable(GL_FOG);
        else glDisable(GL_FOG);
        break;
      case DROVAK_STATE_FOGCOLOUR: {
        const GLfloat c[4] = {((value >> 16) & 0xFF) / 255.0f, ((value >> 8) & 0xFF) / 255.0f, (value & 0xFF) / 255.0f,
                              1.0f};
        glFogfv(GL_FOG_COLOR, c);
        break;
      }
      default: break;
    }
  }

  DROVAK_entries passOn_{};
  bool recording_ = false;
  std::map<uint32_t, Shadow> textures_, startTextures_;
  std::set<uint32_t> unshadowed_, startUnshadowed_;
  size_t staleBinds_ = 0;
  std::vector<uint32_t> palette_, startPalette_, currentPalette_;
  std::vector<Command> commands_;
  std::vector<DROVAK_vertex> vertices_;
  std::vector<UploadRecord> uploads_;
  std::vector<Rect> rects_;
  std::map<uint32_t, GLuint> gl_;
  std::map<GLuint, GLint> filterOf_;
  std::vector<GlVertexData> glVertices_;
  uint32_t boundHandle_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<uint16_t> readBack_;
};

}  // namespace benchsupport
