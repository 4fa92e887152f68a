// Command strings to the CD-audio device. This machine has no drive and no
// virtual CD, so every command fails (a non-zero error) and leaves the
// return text empty; a test may answer in its place.
#pragma once

#include <cstddef>

using MciAnswer = int (*)(const char *command, char *ret, size_t retsize);
// 0 on success with the device's text in ret (ret may be null).
int MCI_sendstring(const char *command, char *ret, size_t retsize);
// Null restores the device's own answers.
void MCI_setanswer(MciAnswer answer);
