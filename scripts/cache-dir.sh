#!/usr/bin/env sh
# Where builds keep what outlives a build folder (the cross-built poppler):
# $FOLIOSTAMP_CACHE, else ~/.cache/foliostamp. Prints the folder.
dir="${FOLIOSTAMP_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/foliostamp}"
mkdir -p "$dir" && cd "$dir" && pwd
