#!/usr/bin/env bash
# Builds mbedTLS, libdeflate and, for the Windows targets, zlib (Linux uses the system's zlib1g-dev) into
# .deps/install/<target>: linux, win32 (the shipped build) and win64 (the build whose tests run
# under Wine). A target is rebuilt only when its stamp (the resolved versions and this script)
# changes. Each prefix gets a versions.env that CMake turns into CORVANE_DEPS_VERSIONS.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/deps.env"
deps=${CORVANE_DEPS_DIR:-$root/.deps}
"$root/scripts/fetch-sources.sh"
mbedtls_version=$(sed -n 's/^mbedtls=//p' "$deps/src/versions.env")
zlib_version=$(sed -n 's/^zlib=//p' "$deps/src/versions.env")
libdeflate_version=$(sed -n 's/^libdeflate=//p' "$deps/src/versions.env")
# Linux links the system's zlib.
system_zlib_version=$(dpkg-query -W -f='${Version}' zlib1g-dev)
dpkg --compare-versions "$system_zlib_version" ge "1:$ZLIB_MINIMUM" ||
  { echo "build-deps.sh: zlib1g-dev $system_zlib_version is older than $ZLIB_MINIMUM" >&2; exit 1; }
# The launcher's GCM files go into mbedTLS's build (see configure_mbedtls), so they are part of it.
gcm_files=("$root"/net/mbedtls/gcm_alt.h "$root"/net/mbedtls/gcm_portable.h "$root"/net/mbedtls/gcm_portable.c)
script_hash=$(cat "$0" "$root/scripts/deps.env" "${gcm_files[@]}" | sha256sum | cut -c1-16)

# TLS 1.2 is the only protocol the client speaks; 3.6 enables 1.3 by default, which nginx would
# negotiate and which would need PSA initialisation in every thread.
configure_mbedtls() {
  local cfg=$deps/src/mbedtls/include/mbedtls/mbedtls_config.h
  # AES-NI with carry-less multiply (mbedTLS's own AES and GCM on x86) is compiled into every
  # target: intrinsics with per-function targets on 32-bit x86, assembly on x86-64 (which needs
  # MBEDTLS_HAVE_ASM); mbedTLS checks the processor at run time. Both are on by default; make sure
  # they stay on.
  sed -i -E 's@^//(#define (MBEDTLS_HAVE_ASM|MBEDTLS_AESNI_C))$@\1@' "$cfg"
  # AES-GCM comes from the launcher (net/gcm.cpp: several blocks per step on AES-NI and carry-less
  # multiply): MBEDTLS_GCM_ALT with the launcher's context layout, and mbedTLS's own gcm.c compiled
  # once more under other names (net/mbedtls/gcm_portable.c), which the launcher falls back to.
  local src=$deps/src/mbedtls
  sed -i -E 's@^//(#define MBEDTLS_GCM_ALT)$@\1@' "$cfg"
  grep -qE '^#define MBEDTLS_GCM_ALT$' "$cfg" ||
    { echo "build-deps.sh: MBEDTLS_GCM_ALT could not be switched on in $cfg" >&2; exit 1; }
  cp "$root/net/mbedtls/gcm_alt.h" "$root/net/mbedtls/gcm_portable.h" "$src/include/mbedtls/"
  cp "$root/net/mbedtls/gcm_portable.c" "$src/library/"
  grep -qE '^ +gcm_portable\.c$' "$src/library/CMakeLists.txt" ||
    sed -i -E 's@^( +)gcm\.c$@&\n\1gcm_portable.c@' "$src/library/CMakeLists.txt"
  grep -qE '^ +gcm_portable\.c$' "$src/library/CMakeLists.txt" ||
    { echo "build-deps.sh: gcm_portable.c could not be added to mbedTLS's library" >&2; exit 1; }
  grep -q '^//corvane$' "$cfg" && return
  sed -i -E \
    -e 's@^#define (MBEDTLS_SSL_PROTO_TLS1_3|MBEDTLS_SSL_TLS1_3_COMPATIBILITY_MODE|MBEDTLS_SSL_EARLY_DATA)$@//&@' \
    "$cfg"
  grep -qE '^#define MBEDTLS_SSL_PROTO_TLS1_3$' "$cfg" &&
    { echo "build-deps.sh: TLS 1.3 is still on in $cfg" >&2; exit 1; }
  echo '//corvane' >> "$cfg"
}

build_target() { # linux | win32 | win64
  local t=$1 prefix=$deps/install/$1 zlib=$zlib_version
  [ "$t" = linux ] && zlib=$system_zlib_version
  local versions="mbedtls=$mbedtls_version"$'\n'"zlib=$zlib"$'\n'"libdeflate=$libdeflate_version"
  local stamp_text="$versions script=$script_hash"
  if [ -f "$prefix/.stamp" ] && [ "$(cat "$prefix/.stamp")" = "$stamp_text" ]; then
    return
  fi
  echo "building dependencies for $t"
  rm -rf "$prefix" "$deps/build/$t"
  local toolchain=() cross=
  case $t in
    win32) cross=i686-w64-mingw32 ;;
    win64) cross=x86_64-w64-mingw32 ;;
  esac
  [ -n "$cross" ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-${cross%%-*}.cmake")
  cmake -S "$deps/src/mbedtls" -B "$deps/build/$t/mbedtls" -G Ninja "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DENABLE_TESTING=OFF -DENABLE_PROGRAMS=OFF -DUSE_SHARED_MBEDTLS_LIBRARY=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DMBEDTLS_FATAL_WARNINGS=OFF > /dev/null
  cmake --build "$deps/build/$t/mbedtls" --target install > /dev/null
  # libdeflate: the static library with raw DEFLATE and gzip, both ways (the launcher inflates
  # chunks and small files whole, the publisher compresses them); no zlib wrapper, no programs.
  cmake -S "$deps/src/libdeflate" -B "$deps/build/$t/libdeflate" -G Ninja "${toolchain[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
    -DLIBDEFLATE_BUILD_STATIC_LIB=ON -DLIBDEFLATE_BUILD_SHARED_LIB=OFF -DLIBDEFLATE_BUILD_GZIP=OFF \
    -DLIBDEFLATE_ZLIB_SUPPORT=OFF -DLIBDEFLATE_GZIP_SUPPORT=ON \
    -DLIBDEFLATE_COMPRESSION_SUPPORT=ON -DLIBDEFLATE_DECOMPRESSION_SUPPORT=ON \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON > /dev/null
  cmake --build "$deps/build/$t/libdeflate" --target install > /dev/null
  if [ -n "$cross" ]; then
    local zb=$deps/build/$t/zlib
    rm -rf "$zb" && cp -r "$deps/src/zlib" "$zb"
    (cd "$zb" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
        inffast inflate inftrees trees uncompr zutil; do
      "$cross-gcc-posix" -O2 -c "$c.c" -o "$c.o"
    done && "$cross-ar" rcs libz.a ./*.o)
    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$zb/zlib.h" "$zb/zconf.h" "$prefix/include/"
    cp "$zb/libz.a" "$prefix/lib/"
  fi
  echo "$versions" > "$prefix/versions.env"
  echo "$stamp_text" > "$prefix/.stamp"
}

configure_mbedtls
for t in "${@:-linux win32 win64}"; do
  for one in $t; do build_target "$one"; done
done
