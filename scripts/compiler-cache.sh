# Sourced by the build scripts: ccache settings that let a clone in another folder (CI's fresh
# clone, a second checkout) reuse what an earlier build compiled. Paths below the checkout are
# hashed relative to it and the working directory is not hashed, so the object files of two
# clones match; precompiled headers need the pch_defines and time_macros sloppiness to be cached.
root="${root:?}"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros"
export CCACHE_MAXSIZE="${NOVA_CCACHE_MAXSIZE:-8G}"
