// libFuzzer target: a font file of any content checked as the font package
// loads one and, when usable, selected and drawn (every character, a
// word-wrapped box, measures) into windows of 8, 16 and 32 bits. Seeds (the
// data tool's fonts) are in fuzz/corpus/fonts.
#include <cstdint>
#include <cstring>
#include <string>

#include "gfx/cora/window.h"
#include "gfx/font/fnp.h"
#include "gfx/font/font.h"
#include "sys/cora/cora_error.h"
#include "sys/cora/cora_mem.h"
#include "sys/jw/jw_mem.h"

namespace {

void Quiet(const char *, ...) {}

struct Scene {
  JW_GraphicsWorld worlds[3]{};
  std::string text;
  Scene() {
    if (!MEM_pools[0]) MEM_init(64u << 20);
    const int depths[3] = {8, 16, 32};
    for (int i = 0; i < 3; ++i) {
      worlds[i].window = WINDOW_make(96, 40, depths[i], 0);
      worlds[i].bounds = {0, 0, 96, 40};
    }
    for (int c = 1; c < 256; ++c) text += char(c);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Scene scene;
  ERROR_hook = Quiet;
  if (size == 0 || size > (1u << 20)) return 0;
  if (!FONT_check(data, size)) return 0;
  JW_Handle font = JW_MemNewHandle(uint32_t(size), 0);
  if (font == 0) return 0;
  std::memcpy(JW_MemLockHandle(font), data, size);
  JW_MemUnlockHandle(font);
  for (JW_GraphicsWorld &world : scene.worlds) {
    FnpSetFont(font, &world, kFnpCentre, 0xFFFFFFFFu, 0, 0, 1, 0xFF000000u);
    FnpDrawText(48, 20, scene.text.c_str());
    const JW_Rect box{2, 2, 90, 38};
    FnpDrawTextBox(0, "The wind drops at dusk; the green runs fast.", &box, 0);
    FnpTextWidth(scene.text.c_str(), int32_t(scene.text.size()));
    JW_Rect r;
    FnpTextRect(4, 4, "Par 4", &r, 0, 0);
  }
  FnpFreeFont(&font);
  return 0;
}
