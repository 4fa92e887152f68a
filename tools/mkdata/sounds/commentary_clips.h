// The announcer's sample clips: one short chord per clip file, each with
// its own notes so that a recording tells the clips apart.
#pragma once

#include <string>
#include <vector>

struct CommentaryClip {
  std::string folder;  // under the program folder, "|" between components
  std::string name;    // the file's name without ".bnk"
};
// Every clip the data tool writes, the course folders' hole clips included.
std::vector<CommentaryClip> CommentaryClips();
// The chord's root in Hz for a clip (by its name, case ignored); the other
// notes are 5/4 and 3/2 of it.
double CommentaryChordRoot(const std::string &name);
inline constexpr int kCommentaryClipRate = 22050;
inline constexpr int kCommentaryClipSamples = 28 * 250;  // about 0.32 s
inline constexpr double kCommentaryClipLevel = 4000.0;  // each note's peak
