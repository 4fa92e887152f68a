// A control that hits inside its rectangle and writes every call it gets into
// one shared log, for the screen and screen manager tests.
#pragma once

#include <string>
#include <vector>

#include "sys/jw/jw_mem.h"
#include "ui/ui_control.h"
#include "ui/ui_screen.h"

namespace uitest {

// The memory manager the control lists come from, started once.
inline void StartMemory() {
  static const bool started = (JW_MemInit(), true);
  (void)started;
}

inline std::vector<std::string> &Log() {
  static std::vector<std::string> log;
  return log;
}

class Probe : public UiControl {
 public:
  Probe(const char *name, int32_t left, int32_t top, int32_t right, int32_t bottom, uint16_t kind = 0,
        uint32_t flags = kUiEnabled | kUiShown)
      : UiControl(flags, 0, kind, 0, nullptr), name_(name) {
    SetRect(left, top, right, bottom);
  }
  ~Probe() override { Add("deleted"); }

  int32_t OnMouseMove(int32_t x, int32_t y, uint32_t) override { return Add("move", Takes(x, y)); }
  int32_t OnMouseDown(int32_t x, int32_t y, uint32_t b) override {
    return Add("down" + (b ? std::to_string(b) : std::string()), Takes(x, y));
  }
  int32_t OnMouseUp(int32_t x, int32_t y, uint32_t b) override {
    return Add("up" + (b ? std::to_string(b) : std::string()), Takes(x, y));
  }
  int32_t OnKeyDown(uint32_t key) override { return Add("key" + std::to_string(key), takeKeys); }
  int32_t OnKeyUp(uint32_t key) override { return Add("keyup" + std::to_string(key), takeKeys); }
  int32_t HitTest(int32_t x, int32_t y, uint32_t) override {
    return x >= rect_.left && x < rect_.right && y >= rect_.top && y < rect_.bottom;
  }
  int32_t Update() override { return Add("update", updateResult); }
  void Activate(uint32_t key) override { Add("activate" + std::to_string(key)); }
  void Draw(int32_t) override { Add("draw"); }
  void Erase(int32_t) override { Add("erase"); }

  // takeMouse: the pointer events are taken (only inside with insideOnly).
  int32_t takeMouse = 0, takeKeys = 0, updateResult = 1;
  bool insideOnly = false;
  std::string name_;

 private:
  int32_t Takes(int32_t x, int32_t y) { return takeMouse && (!insideOnly || HitTest(x, y, 0)); }
  int32_t Add(const std::string &what, int32_t result = 0) {
    Log().push_back(name_ + ":" + what);
    return result;
  }
};

}  // namespace uitest
