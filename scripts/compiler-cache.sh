# Sourced by the build scripts: compile through ccache when it is installed, keyed on paths
# relative to the checkout, so that another clone or worktree of the same sources (CI's fresh
# clone among them) reuses what was compiled before. Sets compiler_cache_options for cmake.
compiler_cache_options=()
if command -v ccache >/dev/null 2>&1 && [[ "${DORVANE_NO_CCACHE:-}" != 1 ]]; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
  compiler_cache_options=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
