// The built-in golfers' swing images: procedural figures drawn as blocks
// (legs, body, head, and the arms and club swinging round the shoulders),
// one shape file per swing and view, in the golfer's own colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct GolferRosterTable;

// The shape file of a swing entry: every frame of the swing, or with single
// one frame at the top of the swing. Empty when the entry is empty.
std::vector<uint8_t> SwingImageFile(const GolferRosterTable &table, uint32_t golfer, uint32_t pair,
                                    uint32_t variant, bool single);

// Writes every swing image the table names below a program folder:
// data\golfer, its "PIP" folder and its "SINGLE" folder (both images of
// each pair there, as single frames).
bool WriteSwingImages(const GolferRosterTable &table, const std::filesystem::path &root, std::string &error);
