# Sourced by the build scripts: compiles go through ccache when it is
# installed, so that build trees of the same flags, a fresh checkout and a
# rebuild after a small change reuse what was compiled before.
compiler_launcher=()
if command -v ccache >/dev/null; then
  compiler_launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
