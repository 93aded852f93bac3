#!/usr/bin/env bash
# Builds the libraries that the Windows form needs, for Windows, with the
# mingw-w64 toolchain: PCRE2, Brotli, zlib, libpng and libidn2 (with the parts
# of libunistring that it bundles) from Debian's own source packages,
# GoogleTest from Debian's googletest sources (/usr/src/googletest), and the
# header-only nlohmann-json copied from /usr/include. Debian ships no mingw
# builds of these.
#
#   scripts/windows-deps.sh [folder]
#
# Everything lands under <folder>/prefix (include/, lib/). The folder is kept
# outside the source tree, by default in the user's cache, so that fresh
# checkouts on the same machine share it; a stamp that names the versions
# makes a run with the same versions do nothing.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
deps=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/sorn/windows-deps}
deps=$(mkdir -p "$deps" && cd "$deps" && pwd)
prefix=$deps/prefix
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
jobs=$(nproc)

# Runs a step with its output in a log, shown only when the step fails.
logged() {
  local log=$1
  shift
  "$@" > "$log" 2>&1 || { tail -n 40 "$log"; return 1; }
}

# Source packages come from the main suites only: the security pocket's
# sources are not always at hand, and the main suites' are.
apt_dir=$deps/apt
apt_options=(-o "Dir::Etc::sourcelist=$apt_dir/deb-src.sources" -o Dir::Etc::sourceparts=/dev/null
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")

fetch_source_lists() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache"
  awk 'BEGIN { RS = ""; ORS = "\n\n" } !/debian-security/' /etc/apt/sources.list.d/debian.sources |
    sed 's/^Types: deb$/Types: deb-src/' > "$apt_dir/deb-src.sources"
  logged "$apt_dir/update.log" apt-get -q "${apt_options[@]}" update
}

# The version the source lists offer for a source package.
source_version() {
  apt-cache "${apt_options[@]}" showsrc "$1" | awk '/^Version:/ { print $2; exit }'
}

# Unpacks source package $1 at version $2 into $deps/src/$1 (with Debian's
# patches applied) unless it is there already. The tree's name leaves out
# the version's epoch: make cannot take a colon in a path.
unpack_source() {
  local name=$1 version=$2 tree=$deps/src/$1-${2#*:}
  [[ -d $tree ]] && return 0
  mkdir -p "$deps/downloads" "$deps/src"
  (cd "$deps/downloads" && logged "$deps/downloads/$name.log" \
    apt-get -q -o APT::Sandbox::User=root "${apt_options[@]}" source --download-only "$name=$version")
  (cd "$deps/src" && dpkg-source --no-check -x "$deps/downloads/${name}_${version#*:}.dsc" "$tree" > /dev/null)
}

cross_configure() {
  local source=$1 build=$2
  shift 2
  logged "$build.configure.log" cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@"
}

cross_build() {
  cross_configure "$@"
  logged "$2.build.log" cmake --build "$2" -j "$jobs"
  logged "$2.install.log" cmake --install "$2"
}

googletest_version=$(dpkg-query -W -f='${Version}' googletest)
nlohmann_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)

fetch_source_lists
pcre2_version=$(source_version pcre2)
brotli_version=$(source_version brotli)
libidn2_version=$(source_version libidn2)
zlib_version=$(source_version zlib)
libpng_version=$(source_version libpng1.6)
stamp="pcre2 $pcre2_version, brotli $brotli_version, libidn2 $libidn2_version"
stamp+=", zlib $zlib_version, libpng $libpng_version"
stamp+=", googletest $googletest_version, nlohmann-json $nlohmann_version"
if [[ -f $prefix/stamp && $(cat "$prefix/stamp") == "$stamp" ]]; then
  exit 0
fi
echo "Building for Windows: $stamp"
rm -rf "$prefix" "$deps/build"
mkdir -p "$prefix/include" "$deps/build"

unpack_source pcre2 "$pcre2_version"
cross_build "$deps/src/pcre2-$pcre2_version" "$deps/build/pcre2" \
  -DPCRE2_BUILD_PCRE2_8=ON -DPCRE2_BUILD_PCRE2_16=OFF -DPCRE2_BUILD_PCRE2_32=OFF \
  -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF -DPCRE2_SUPPORT_LIBBZ2=OFF \
  -DPCRE2_SUPPORT_LIBZ=OFF -DPCRE2_SUPPORT_LIBEDIT=OFF -DPCRE2_SUPPORT_LIBREADLINE=OFF

unpack_source brotli "$brotli_version"
# Only the decoder: the encoder runs on the build machine, in the native build.
brotli_source=$deps/src/brotli-$brotli_version
cross_configure "$brotli_source" "$deps/build/brotli" -DBROTLI_DISABLE_TESTS=ON
logged "$deps/build/brotli.build.log" cmake --build "$deps/build/brotli" -j "$jobs" --target brotlidec-static
mkdir -p "$prefix/lib" "$prefix/include/brotli"
cp "$deps/build/brotli/libbrotlidec-static.a" "$deps/build/brotli/libbrotlicommon-static.a" "$prefix/lib/"
cp "$brotli_source"/c/include/brotli/{decode,port,types}.h "$prefix/include/brotli/"

unpack_source zlib "$zlib_version"
# Only the static library.
zlib_source=$deps/src/zlib-${zlib_version#*:}
cross_configure "$zlib_source" "$deps/build/zlib"
logged "$deps/build/zlib.build.log" cmake --build "$deps/build/zlib" -j "$jobs" --target zlibstatic
mkdir -p "$prefix/lib"
cp "$deps/build/zlib/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib_source/zlib.h" "$deps/build/zlib/zconf.h" "$prefix/include/"

unpack_source libpng1.6 "$libpng_version"
# Static only, linked against the zlib above.
cross_build "$deps/src/libpng1.6-$libpng_version" "$deps/build/libpng" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"

unpack_source libidn2 "$libidn2_version"
# Autotools: only the library and what it is made of, no programs, documents
# or translations.
idn2_build=$deps/build/libidn2
mkdir -p "$idn2_build"
(cd "$idn2_build" && logged "$idn2_build.configure.log" "$deps/src/libidn2-$libidn2_version/configure" \
  --host=x86_64-w64-mingw32 CC=x86_64-w64-mingw32-gcc-posix --disable-shared --enable-static \
  --with-included-libunistring --disable-doc --disable-nls --without-libiconv-prefix)
for part in gl unistring lib; do
  logged "$idn2_build.$part.log" make -C "$idn2_build/$part" -j "$jobs"
done
cp "$idn2_build/lib/.libs/libidn2.a" "$prefix/lib/"
cp "$idn2_build/lib/idn2.h" "$prefix/include/"

cross_build /usr/src/googletest "$deps/build/googletest"

cp -r /usr/include/nlohmann "$prefix/include/"

echo "$stamp" > "$prefix/stamp"
