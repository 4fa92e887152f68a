// Picture tests: write what a page shows as a PNG (8-bit RGB, through
// libpng), read a reviewed reference back and compare the two by PSNR.
//
// A picture test keeps its reference beside the test source. When the
// reference is missing, or QRL_UPDATE_REFERENCES is set, the comparison
// writes the picture as the new reference and fails, so that someone looks at
// it before it is committed. A failed comparison leaves the picture it got in
// the test's temporary folder.
#pragma once

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width x height x 3, rows top to bottom
};

// 16-bit 5-6-5 pixels, `pitch` pixels apart from row to row, widened with the
// top bits repeated (0x1F -> 0xFF).
inline RgbImage RgbFrom565(const uint16_t *pixels, int width, int height, int pitch) {
  RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  uint8_t *out = image.rgb.data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint16_t p = pixels[static_cast<size_t>(y) * pitch + x];
      const uint8_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
      *out++ = static_cast<uint8_t>(r << 3 | r >> 2);
      *out++ = static_cast<uint8_t>(g << 2 | g >> 4);
      *out++ = static_cast<uint8_t>(b << 3 | b >> 2);
    }
  return image;
}

inline bool WritePng(const std::string &path, const RgbImage &image) {
  if (image.width <= 0 || image.height <= 0 || image.rgb.size() != size_t(image.width) * image.height * 3)
    return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), image.width * 3, nullptr) != 0;
}

// False (and an empty image) when the file is missing or not a PNG.
inline bool ReadPng(const std::string &path, RgbImage &image) {
  image = {};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&png);
    return false;
  }
  image = {static_cast<int>(png.width), static_cast<int>(png.height), std::move(rgb)};
  return true;
}

// Peak signal-to-noise ratio over the three channels, in dB; infinity for
// equal pictures and 0 for pictures of different sizes.
inline double Psnr(const RgbImage &a, const RgbImage &b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0.0;
  double sum = 0.0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  if (sum == 0.0) return std::numeric_limits<double>::infinity();
  const double mse = sum / static_cast<double>(a.rgb.size());
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

struct PictureMatch {
  bool matched = false;
  double psnr = 0.0;
  std::string message;  // why it did not match
};

// Compares a picture with its reviewed reference at `minPsnr` dB or better.
inline PictureMatch MatchReference(const RgbImage &actual, const std::string &referencePath, double minPsnr,
                                   const std::string &failedName) {
  PictureMatch result;
  RgbImage reference;
  const char *update = std::getenv("QRL_UPDATE_REFERENCES");
  if ((update && *update && std::string(update) != "0") || !ReadPng(referencePath, reference)) {
    WritePng(referencePath, actual);
    result.message = "no reviewed reference: wrote " + referencePath + ": look at it before committing it";
    return result;
  }
  result.psnr = Psnr(actual, reference);
  result.matched = result.psnr >= minPsnr;
  if (!result.matched) {
    // By its name in the test's own temporary folder, whatever folder the
    // caller named: a run leaves nothing outside its build tree.
    const std::string failedPath = (std::filesystem::temp_directory_path() /
                                    std::filesystem::path(failedName).filename()).string();
    WritePng(failedPath, actual);
    char text[64];
    std::snprintf(text, sizeof text, "%.2f dB", result.psnr);
    result.message = std::string("PSNR ") + text + " against " + referencePath + "; the picture is in " + failedPath;
  }
  return result;
}

}  // namespace testsupport
