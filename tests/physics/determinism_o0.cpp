// The drive of determinism_test.cpp, built at -O0 together with the course
// code (see CMakeLists.txt), so the recorded hash is checked against an
// unoptimised build as well.
#include "determinism_test.cpp"
