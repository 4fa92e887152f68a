// The built-in golfers' swing images: the golfer of golfer_figure.h through
// every frame of a swing, the first view's files ("..b.fsh") seen from
// behind, the second's ("..f.fsh") from the front, one shape file per swing
// and view, in the golfer's own colours.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct GolferRosterTable;

// The shape file of a swing entry: every frame of the swing (the address
// first, the strike on the entry's impact frame, the finish last), or with
// single the address alone. Empty when the entry is empty.
std::vector<uint8_t> SwingImageFile(const GolferRosterTable &table, uint32_t golfer, uint32_t pair,
                                    uint32_t variant, bool single);

// Writes every swing image the table names below a program folder:
// data\golfer, its "PIP" folder and its "SINGLE" folder (both images of
// each pair there, as single frames).
bool WriteSwingImages(const GolferRosterTable &table, const std::filesystem::path &root, std::string &error);
