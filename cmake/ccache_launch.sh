#!/usr/bin/env bash
# Runs a compile through ccache so that its key names no folder of the
# checkout: paths below the source folder are hashed relative to it
# (CCACHE_BASEDIR), and an argument naming a file below the working folder
# (the build folder) is passed relative to it, which ccache cannot do for the
# arguments it does not parse (those after -Xclang, like the precompiled
# header's). A precompiled header is hashed by its ".sum" file, which the
# build writes from what the header is made of, not where it was made.
# The precompiled header itself is never taken from the cache: it records
# the folder it was made in, and the compiler refuses it once that folder
# is gone, so each tree makes its own (a few seconds, once).
#   ccache_launch.sh SOURCE_DIR CCACHE COMPILER ARGS...
src=$1 ccache=$2
shift 2
for a in "$@"; do
  [ "$a" = c++-header ] && exec "$@"
done
args=()
for a in "$@"; do
  case $a in
    "$PWD"/*) args+=("${a#"$PWD"/}") ;;
    *) args+=("$a") ;;
  esac
done
export CCACHE_BASEDIR=$src CCACHE_PCH_EXTSUM=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
exec "$ccache" "${args[@]}"
