# Phase "build": the packages and dependencies, every target with warnings as errors, and the
# checks that need only the built files: what the shipped Windows programs are, what they import
# and carry, and the layer check's own test. The other phases use what this one built.

step "packages"
./scripts/install-packages.sh || die "package installation failed"
step "dependencies"
dep_targets=(linux win32)
[ -n "$twin" ] && dep_targets+=(win64)
./scripts/build-deps.sh "${dep_targets[@]}" || die "dependency build failed"
./scripts/fetch-qemu.sh || die "the i386 emulator could not be fetched"
# Scripts started below (run.sh, run-win32.sh) keep the versions resolved here.
export CORVANE_DEPS_RESOLVED=1

ci=(-DCORVANE_WERROR=ON)
step "build: linux (sanitizers)"
configure "$build/linux-asan" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON "${ci[@]}" -DCORVANE_DEPS_PREFIX="$deps/install/linux"
build_dir "$build/linux-asan"
step "build: linux (thread sanitizer, test program)"
configure "$build/linux-tsan" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_TSAN=ON "${ci[@]}" -DCORVANE_DEPS_PREFIX="$deps/install/linux"
build_dir "$build/linux-tsan" corvane_tests
step "build: linux (release, tools and benchmarks)"
configure "$build/linux" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON "${ci[@]}" -DCORVANE_DEPS_PREFIX="$deps/install/linux"
build_dir "$build/linux"
step "build: windows 32-bit (shipped)"
configure "$build/win32" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" "${ci[@]}" -DCORVANE_DEPS_PREFIX="$deps/install/win32" \
  -DCORVANE_TEST_AUTHORITY_DER="$test_authority" -DCORVANE_TEST_RELEASE_KEY_FILE="$test_release_key"
build_dir "$build/win32"
if [ -n "$twin" ]; then
  step "build: windows 64-bit (twin under 64-bit Wine)"
  configure "$build/win64" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" "${ci[@]}" -DCORVANE_DEPS_PREFIX="$deps/install/win64"
  build_dir "$build/win64"
fi
step "build: fuzzer"
configure "$build/fuzz" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_DEPS_PREFIX="$deps/install/linux"
build_dir "$build/fuzz"

# A PE32 i386 program that needs no DLL outside Windows; prints why not.
shipped_program_ok() { # exe
  local foreign
  if ! file "$1" | grep -q 'PE32 executable.*Intel 80386'; then
    echo "$1 is not a PE32 i386 executable"; return 1
  fi
  foreign=$(i686-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { print $3 }' |
    grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|comctl32|ws2_32|bcrypt|opengl32|msvcrt|ole32|ntdll|comdlg32)\.dll$' || true)
  [ -z "$foreign" ] || { echo "$1 needs DLLs outside Windows: $foreign"; return 1; }
}
step "shipped windows programs are PE32 i386 executables"
shipped=$(find "$build/win32" -name '*.exe' -not -path '*/CMakeFiles/*' | sort)
for exe in corvane.exe corvane-publish.exe corvane_tests.exe; do
  grep -q "/$exe\$" <<< "$shipped" || tally fail "$exe was not built"
done
for exe in $shipped; do
  tally check shipped_program_ok "$exe"
done
echo "checked:" $(for exe in $shipped; do basename "$exe"; done)

# The launcher players run: a 32-bit GUI program under 1.75 MB (it carries the TLS client, the
# release signature check and the chunk patcher besides the window).
launcher_is_small_gui() {
  if ! file "$launcher_exe" | grep -q 'PE32 executable (GUI) Intel 80386'; then
    echo "$launcher_exe is not a 32-bit GUI executable"; return 1
  elif [ "$(stat -c %s "$launcher_exe")" -ge 1835008 ]; then
    echo "$launcher_exe is $(stat -c %s "$launcher_exe") bytes, not under 1.75 MB"; return 1
  fi
}
step "shipped launcher is a GUI program under 1.75 MB"
tally check launcher_is_small_gui

# Chosen at run time by the processor check, so the instructions must be in the 32-bit program.
# objdump names carry-less multiplies by their halves (pclmullqlqdq, pclmulhqhqdq, ...).
carries_fast_code() {
  local code
  code=$(i686-w64-mingw32-objdump -d "$build/win32/tools/corvane.exe" | grep -oE 'sha256rnds2|aesenc|pclmul[lh]?q?[lh]?q?dq' |
    sed -E 's/^pclmul.*/pclmulqdq/' | sort -u | tr '\n' ' ')
  [ "$code" = "aesenc pclmulqdq sha256rnds2 " ] || { echo "corvane.exe has only: $code"; return 1; }
}
step "shipped build carries the SHA, AES and carry-less multiply code"
tally check carries_fast_code

# Wine has functions of later Windows versions while it reports 7: every function a shipped
# program imports must be on the list reviewed for Windows 7.
step "shipped windows programs import only functions reviewed for Windows 7"
script_run imports 120 python3 tests/check_imports.py tests/windows_imports \
  "$launcher_exe" "$build/win32/tools/corvane.exe" "$build/win32/tools/corvane-publish.exe"

step "layers: the include check refuses a backwards include"
tally check timed 600 "$logs/layers.log" tests/layers/check_layers_test.sh || cat "$logs/layers.log"
