// A translation unit with nothing in it: for a library folder that has no
// sources yet, and for the target that holds the test programs' shared
// precompiled headers.
