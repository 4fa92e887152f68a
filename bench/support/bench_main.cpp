// The entry of every benchmark program without one of its own.
#include "bench_main.h"

int main(int argc, char **argv) { return benchsupport::RunBenchmarks(argc, argv); }
