#!/usr/bin/env bash
# Installs what the project needs, builds every target and runs every test: the Linux tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the Windows tests under Wine, and the JSON
# fuzzer for a bounded time. Exits non-zero on any failure and ends with "N passed, N failed".
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
build=${CORVANE_BUILD_DIR:-$root/build}
deps=${CORVANE_DEPS_DIR:-$root/.deps}
logs=$build/logs
fuzz_seconds=${CORVANE_FUZZ_SECONDS:-20}

step() { printf '== %s\n' "$*"; }
die() { printf 'test.sh: %s\n' "$*" >&2; exit 1; }

step "packages"
./scripts/install-packages.sh || die "package installation failed"
step "dependencies"
./scripts/build-deps.sh || die "dependency build failed"
mkdir -p "$logs"

configure() { # dir, extra cmake arguments...
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" > "$logs/configure-$(basename "$dir").log" 2>&1 ||
      { cat "$logs/configure-$(basename "$dir").log"; die "configure of $dir failed"; }
  fi
}
build_dir() { # dir
  cmake --build "$1" > "$logs/build-$(basename "$1").log" 2>&1 ||
    { grep -E 'error|FAILED' "$logs/build-$(basename "$1").log" | head -40; die "build of $1 failed"; }
}

step "build: linux (sanitizers)"
configure "$build/linux-asan" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_DEPS_PREFIX="$deps/install/linux"
build_dir "$build/linux-asan"
step "build: linux (release, tools and benchmarks)"
configure "$build/linux" -DCMAKE_BUILD_TYPE=Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON -DCORVANE_DEPS_PREFIX="$deps/install/linux"
build_dir "$build/linux"
step "build: windows 32-bit (shipped)"
configure "$build/win32" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCORVANE_DEPS_PREFIX="$deps/install/win32"
build_dir "$build/win32"
step "build: windows 64-bit (tests under Wine)"
configure "$build/win64" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" -DCORVANE_DEPS_PREFIX="$deps/install/win64"
build_dir "$build/win64"
step "build: fuzzer"
configure "$build/fuzz" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
build_dir "$build/fuzz"

passed=0
failed=0
count() { # log: adds the log's gtest totals; a run that crashed counts one failure
  local log=$1 rc=$2 p f
  p=$(grep -oE '^\[  PASSED  \] [0-9]+ test' "$log" | grep -oE '[0-9]+' | tail -n 1)
  f=$(grep -oE '^ ?[0-9]+ FAILED TESTS?' "$log" | grep -oE '[0-9]+' | tail -n 1)
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  if [ "$rc" -ne 0 ] && [ -z "$f" ]; then failed=$((failed + 1)); fi
}

step "shipped build is one 32-bit executable"
for exe in "$build"/win32/tests/corvane_tests.exe "$build"/win32/tools/corvane-publish.exe; do
  if ! file "$exe" | grep -q 'PE32 executable.*Intel 80386'; then
    echo "$exe is not a PE32 i386 executable"; failed=$((failed + 1))
  fi
  foreign=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print $3 }' |
    grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|comctl32|ws2_32|bcrypt|opengl32|msvcrt|ole32|ntdll|comdlg32)\.dll$' || true)
  if [ -n "$foreign" ]; then echo "$exe needs DLLs outside Windows: $foreign"; failed=$((failed + 1)); fi
done

# The launcher players run: a 32-bit GUI program under 1.5 MB that needs only Windows' own DLLs.
step "shipped launcher"
launcher_exe=$build/win32/platform/win32/corvane-launcher.exe
if ! file "$launcher_exe" | grep -q 'PE32 executable (GUI) Intel 80386'; then
  echo "$launcher_exe is not a 32-bit GUI executable"; failed=$((failed + 1))
elif [ "$(stat -c %s "$launcher_exe")" -ge 1572864 ]; then
  echo "$launcher_exe is $(stat -c %s "$launcher_exe") bytes, not under 1.5 MB"; failed=$((failed + 1))
else
  foreign=$(i686-w64-mingw32-objdump -p "$launcher_exe" | awk '/DLL Name:/ { print $3 }' |
    grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|comctl32|ws2_32|bcrypt|opengl32|msvcrt)\.dll$' || true)
  if [ -n "$foreign" ]; then echo "$launcher_exe needs other DLLs: $foreign"; failed=$((failed + 1)); else passed=$((passed + 1)); fi
fi

# Servers the tests talk to (nginx, scripted fault servers) are started here, once for both test
# programs, and stopped on every exit path.
if [ -f tests/servers/start.sh ]; then
  step "test servers"
  source tests/servers/start.sh || die "test servers did not start"
  trap 'stop_test_servers' EXIT
fi

step "tests: linux"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/linux-asan/tests/corvane_tests" --gtest_color=no > "$logs/tests-linux.log" 2>&1
rc=$?
grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$logs/tests-linux.log" | sort -u | head -40
[ $rc -ne 0 ] && grep -E 'ERROR: |runtime error|Failure' -A5 "$logs/tests-linux.log" | head -60
count "$logs/tests-linux.log" $rc

step "tests: corvane update as a process (linux)"
python3 tests/update_process_test.py "$build/linux-asan/tools/corvane" "$build/linux-asan/tools/corvane-publish" \
  > "$logs/tests-process.log" 2>&1
rc=$?
cat "$logs/tests-process.log"
passed=$((passed + $(grep -c '^ok ' "$logs/tests-process.log")))
failed=$((failed + $(grep -c '^FAILED ' "$logs/tests-process.log")))
if [ $rc -ne 0 ] && ! grep -q '^FAILED ' "$logs/tests-process.log"; then failed=$((failed + 1)); fi

step "tests: windows under wine"
source scripts/wine-env.sh
(cd "$build/win64/tests" && run_wine ./corvane_tests.exe --gtest_color=no) > "$logs/tests-wine.log" 2>&1
rc=$?
grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$logs/tests-wine.log" | sort -u | head -40
[ $rc -ne 0 ] && grep -E 'Failure' -A5 "$logs/tests-wine.log" | head -60
count "$logs/tests-wine.log" $rc

step "layers: the include check refuses a backwards include"
if tests/layers/check_layers_test.sh > "$logs/layers.log" 2>&1; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  cat "$logs/layers.log"
fi

# The registry and the options dialog, on a virtual display at 96 DPI. The Wine server that runs
# the dialog must be one that starts with this display, so the previous one is waited out first.
step "tests: options dialog and registry under wine"
/usr/lib/wine/wineserver64 -w 2>/dev/null
(cd "$build/win64/tests/win32" && xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
  "$WINE64" ./corvane_win32_tests.exe --gtest_color=no) > "$logs/tests-wine-dialog.log" 2>&1
rc=$?
/usr/lib/wine/wineserver64 -w 2>/dev/null
grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$logs/tests-wine-dialog.log" | sort -u | head -40
[ $rc -ne 0 ] && grep -E 'Failure' -A5 "$logs/tests-wine-dialog.log" | head -60
count "$logs/tests-wine-dialog.log" $rc
echo "screenshot of the options dialog: $build/win64/tests/win32/options_dialog.png"
echo "pictures of the launcher at 96 DPI: $build/win64/tests/win32/launcher_*_96.png"

# The launcher again at 120 and 144 DPI (Wine's own setting, read when a Wine starts), and with
# Mesa reporting OpenGL 3.1, which only the Unix environment Wine starts with can ask for.
launcher_wine() { # log name, gtest filter, environment...
  local log=$logs/$1 filter=$2 rc; shift 2
  /usr/lib/wine/wineserver64 -w 2>/dev/null
  (cd "$build/win64/tests/win32" && env "$@" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$WINE64" ./corvane_win32_tests.exe --gtest_color=no --gtest_filter="$filter") > "$log" 2>&1
  rc=$?
  /usr/lib/wine/wineserver64 -w 2>/dev/null
  grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$log" | sort -u | head -20
  [ $rc -ne 0 ] && grep -E 'Failure' -A5 "$log" | head -40
  count "$log" $rc
}
set_wine_dpi() { "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1; }
for dpi in 120 144; do
  step "tests: the launcher at $dpi DPI under wine"
  set_wine_dpi "$dpi"
  launcher_wine "tests-wine-launcher-$dpi.log" 'LauncherTest.FirstStart*:LauncherTest.AFailed*:LauncherTest.Closing*'
done
set_wine_dpi 96
step "tests: the launcher with OpenGL 3.1 under wine"
launcher_wine tests-wine-launcher-gl31.log 'LauncherTest.ADriver*' MESA_GL_VERSION_OVERRIDE=3.1
/usr/lib/wine/wineserver64 -w 2>/dev/null

step "fuzz: json reader for ${fuzz_seconds}s"
mkdir -p "$build/fuzz/corpus-json"
if "$build/fuzz/fuzz/json_fuzz" -max_total_time="$fuzz_seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix="$build/fuzz/" "$build/fuzz/corpus-json" "$root/fuzz/corpus/json" > "$logs/fuzz-json.log" 2>&1; then
  passed=$((passed + 1))
  tail -n 1 "$logs/fuzz-json.log"
else
  failed=$((failed + 1))
  grep -E 'ERROR|SUMMARY|crash|leak' "$logs/fuzz-json.log" | head -20
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
