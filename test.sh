#!/usr/bin/env bash
# Installs what the project needs, builds every target and runs every test: the Linux tests under
# AddressSanitizer and UndefinedBehaviorSanitizer and the threaded ones under ThreadSanitizer,
# the shipped 32-bit Windows test program under 32-bit Wine (scripts/run-win32.sh), the demo, and
# the fuzzers of every reader of outside input for a bounded time. Every run has a time limit.
# Exits non-zero on any failure and ends with "N passed, N failed".
# CORVANE_WIN64_TWIN=1 also builds the x86-64 twin and runs its tests under 64-bit Wine, natively:
# a way to tell a fault of the code from one of the emulator.
set -uo pipefail
root=$(cd "$(dirname "$0")" && pwd)
cd "$root"
build=${CORVANE_BUILD_DIR:-$root/build}
deps=${CORVANE_DEPS_DIR:-$root/.deps}
export CORVANE_BUILD_DIR=$build CORVANE_DEPS_DIR=$deps
logs=$build/logs
fuzz_seconds=${CORVANE_FUZZ_SECONDS:-20}
twin=${CORVANE_WIN64_TWIN:-}
dep_targets=(linux win32)
[ -n "$twin" ] && dep_targets+=(win64)
started=$SECONDS

step() { printf '== %s (%ds)\n' "$*" $((SECONDS - started)); }
die() { printf 'test.sh: %s\n' "$*" >&2; exit 1; }

step "packages"
./scripts/install-packages.sh || die "package installation failed"
step "dependencies"
./scripts/build-deps.sh "${dep_targets[@]}" || die "dependency build failed"
./scripts/fetch-qemu.sh || die "the i386 emulator could not be fetched"
# Scripts started below (run.sh, run-win32.sh) keep the versions resolved here.
export CORVANE_DEPS_RESOLVED=1
mkdir -p "$logs"

configure() { # dir, extra cmake arguments... (afresh when a setting differs from the cache, so
  # that what CMake found under an earlier dependency folder is looked up again)
  local dir=$1 arg name value
  shift
  local log=$logs/configure-$(basename "$dir").log
  if [ -f "$dir/build.ninja" ]; then
    for arg in "$@"; do
      name=${arg#-D}; value=${name#*=}; name=${name%%=*}
      grep -qxE "$name(:[A-Z]+)?=$(printf '%s' "$value" | sed 's/[][\.*^$+?(){}|/]/\\&/g')" "$dir/CMakeCache.txt" ||
        { rm -f "$dir/build.ninja" "$dir/CMakeCache.txt"; break; }
    done
  fi
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$root" -B "$dir" -G Ninja "$@" > "$log" 2>&1 ||
      { cat "$log"; rm -f "$dir/build.ninja" "$dir/CMakeCache.txt"; die "configure of $dir failed"; }
  fi
}
build_dir() { # dir [target]
  local log=$logs/build-$(basename "$1").log
  cmake --build "$1" ${2:+--target "$2"} > "$log" 2>&1 ||
    { grep -E 'error|FAILED' "$log" | head -40; die "build of $1 failed"; }
}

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
# The test authority the servers' start makes; only the test launchers, built after it, carry it.
test_authority=${CORVANE_TEST_SERVERS_DIR:-$build/test-servers}/certs/ca.der
configure "$build/win32" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" "${ci[@]}" -DCORVANE_DEPS_PREFIX="$deps/install/win32" \
  -DCORVANE_TEST_AUTHORITY_DER="$test_authority"
build_dir "$build/win32"
if [ -n "$twin" ]; then
  step "build: windows 64-bit (twin under 64-bit Wine)"
  configure "$build/win64" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake" "${ci[@]}" -DCORVANE_DEPS_PREFIX="$deps/install/win64"
  build_dir "$build/win64"
fi
step "build: fuzzer"
configure "$build/fuzz" -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCORVANE_DEPS_PREFIX="$deps/install/linux"
build_dir "$build/fuzz"

passed=0
failed=0
count() { # log rc: adds the log's gtest totals; a run that crashed counts one failure
  local log=$1 rc=$2 p f
  p=$(grep -oE '^\[  PASSED  \] [0-9]+ test' "$log" | grep -oE '[0-9]+' | tail -n 1)
  f=$(grep -oE '^ ?[0-9]+ FAILED TESTS?' "$log" | grep -oE '[0-9]+' | tail -n 1)
  passed=$((passed + ${p:-0}))
  failed=$((failed + ${f:-0}))
  if [ "$rc" -ne 0 ] && [ -z "$f" ]; then failed=$((failed + 1)); fi
}
# Runs a command under a time limit, its output in a log. A run that hangs is stopped, named and
# counted as one failure, so it cannot use up the CI's time.
timed() { # seconds log command...
  local limit=$1 log=$2 rc
  shift 2
  timeout -k 30 "$limit" "$@" > "$log" 2>&1
  rc=$?
  if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    echo "TIMEOUT: $(basename "$log" .log) did not finish within $limit s and was stopped"
  fi
  return $rc
}
# Runs one test program and counts its results.
gtest_run() { # name seconds failure-pattern command...
  local name=$1 limit=$2 pattern=$3 log=$logs/tests-$1.log rc
  shift 3
  timed "$limit" "$log" "$@" --gtest_color=no
  rc=$?
  grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$log" | sort -u | head -40
  [ $rc -ne 0 ] && grep -E "$pattern" -A5 "$log" | head -60
  count "$log" $rc
}

step "shipped windows programs are PE32 i386 executables"
shipped=$(find "$build/win32" -name '*.exe' -not -path '*/CMakeFiles/*' | sort)
for exe in corvane.exe corvane-publish.exe corvane_tests.exe; do
  grep -q "/$exe\$" <<< "$shipped" || { echo "$exe was not built"; failed=$((failed + 1)); }
done
for exe in $shipped; do
  if ! file "$exe" | grep -q 'PE32 executable.*Intel 80386'; then
    echo "$exe is not a PE32 i386 executable"; failed=$((failed + 1)); continue
  fi
  foreign=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ { print $3 }' |
    grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|comctl32|ws2_32|bcrypt|opengl32|msvcrt|ole32|ntdll|comdlg32)\.dll$' || true)
  if [ -n "$foreign" ]; then echo "$exe needs DLLs outside Windows: $foreign"; failed=$((failed + 1)); continue; fi
  passed=$((passed + 1))
done
echo "checked:" $(for exe in $shipped; do basename "$exe"; done)

# The launcher players run: a 32-bit GUI program under 1.5 MB.
step "shipped launcher is a GUI program under 1.5 MB"
launcher_exe=$build/win32/win32ui/corvane-launcher.exe
if ! file "$launcher_exe" | grep -q 'PE32 executable (GUI) Intel 80386'; then
  echo "$launcher_exe is not a 32-bit GUI executable"; failed=$((failed + 1))
elif [ "$(stat -c %s "$launcher_exe")" -ge 1572864 ]; then
  echo "$launcher_exe is $(stat -c %s "$launcher_exe") bytes, not under 1.5 MB"; failed=$((failed + 1))
else
  passed=$((passed + 1))
fi

step "shipped build carries the SHA, AES and carry-less multiply code"
# Chosen at run time by the processor check, so the instructions must be in the 32-bit program.
# objdump names carry-less multiplies by their halves (pclmullqlqdq, pclmulhqhqdq, ...).
code=$(i686-w64-mingw32-objdump -d "$build/win32/tools/corvane.exe" | grep -oE 'sha256rnds2|aesenc|pclmul[lh]?q?[lh]?q?dq' |
  sed -E 's/^pclmul.*/pclmulqdq/' | sort -u | tr '\n' ' ')
if [ "$code" = "aesenc pclmulqdq sha256rnds2 " ]; then passed=$((passed + 1)); else
  echo "corvane.exe has only: $code"; failed=$((failed + 1)); fi

# Servers the tests talk to (nginx, scripted fault servers) are started here, once for every test
# program, and stopped on every exit path with the Wine servers.
cleanup() {
  declare -F stop_test_servers > /dev/null && stop_test_servers
  "$root/scripts/run-win32.sh" --stop
  declare -F stop_wine > /dev/null && stop_wine
}
trap cleanup EXIT
if [ -f tests/servers/start.sh ]; then
  step "test servers"
  source tests/servers/start.sh || die "test servers did not start"
fi
# Every Wine prefix must report Windows 7; the test program checks what the system call says.
export CORVANE_EXPECT_WINDOWS_VERSION=6.1

step "tests: linux (address and undefined-behaviour sanitizers)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
gtest_run linux 900 'ERROR: |runtime error|Failure' "$build/linux-asan/tests/corvane_tests"

# Scripts that print one "ok"/"FAILED" line per check.
script_run() { # name seconds command...
  local name=$1 limit=$2 log=$logs/tests-$1.log rc
  shift 2
  timed "$limit" "$log" "$@"
  rc=$?
  cat "$log"
  passed=$((passed + $(grep -c '^ok ' "$log")))
  failed=$((failed + $(grep -c '^FAILED ' "$log")))
  if [ $rc -ne 0 ] && ! grep -q '^FAILED ' "$log"; then failed=$((failed + 1)); fi
}
# Wine has functions of later Windows versions while it reports 7: every function a shipped
# program imports must be on the list reviewed for Windows 7.
step "shipped windows programs import only functions reviewed for Windows 7"
script_run imports 120 python3 tests/check_imports.py tests/windows_imports \
  "$launcher_exe" "$build/win32/tools/corvane.exe" "$build/win32/tools/corvane-publish.exe"
step "tests: corvane update as a process (linux)"
script_run process 900 python3 tests/update_process_test.py \
  "$build/linux-asan/tools/corvane" "$build/linux-asan/tools/corvane-publish"
step "tests: two updates on one folder (linux)"
script_run same-folder 600 python3 tests/same_folder_test.py \
  "$build/linux-asan/tools/corvane" "$build/linux-asan/tools/corvane-publish"
step "tests: corvane update killed at random moments (linux)"
script_run torture 900 python3 tests/update_torture_test.py --kills "${CORVANE_TORTURE_KILLS:-20}" \
  "$build/linux-asan/tools/corvane" "$build/linux-asan/tools/corvane-publish"
step "tests: a disk that fills up during a download (linux)"
script_run disk-full 600 python3 tests/disk_full_test.py \
  "$build/linux-asan/tools/corvane" "$build/linux-asan/tools/corvane-publish"

step "tests: linux (thread sanitizer, tests that use threads)"
# setarch -R: GCC 12's TSan cannot map its shadow memory on kernels with more address randomness.
export TSAN_OPTIONS=halt_on_error=0:second_deadlock_stack=1:exitcode=66
tsan_suites='StatusBoard*:Log*:*Cache*:Verification*:FileHash*:FileFetch*:TlsConnection*:Connection*:HttpGet*:Publish*:Update*:DownloadWorker*:SelfUpdate*'
gtest_run linux-tsan 900 'WARNING: ThreadSanitizer|Failure' \
  setarch "$(uname -m)" -R "$build/linux-tsan/tests/corvane_tests" --gtest_filter="$tsan_suites"
# A report makes the program exit non-zero, which counts as a failure above.
if grep -q 'WARNING: ThreadSanitizer' "$logs/tests-linux-tsan.log"; then
  echo "ThreadSanitizer reported races (see $logs/tests-linux-tsan.log)"
fi

step "tests: linux with the portable SHA-256 forced"
# The same hashing, download and verification tests on the code that PCs without SHA instructions run.
CORVANE_FORCE_PORTABLE_SHA256=1 gtest_run portable-sha 900 'ERROR: |runtime error|Failure' \
  "$build/linux-asan/tests/corvane_tests" \
  --gtest_filter='Sha256*:*Hash*:*Verif*:*GzipDecoder*:*FileFetch*:*DownloadWorker*:*UpdateSession*'

step "tests: linux with the portable AES-GCM forced"
# The GCM, TLS and HTTP tests on mbedTLS's own GCM, the code PCs without AES and carry-less
# multiply instructions run; the client then offers ChaCha20-Poly1305 first.
CORVANE_FORCE_PORTABLE_GCM=1 gtest_run portable-gcm 900 'ERROR: |runtime error|Failure' \
  "$build/linux-asan/tests/corvane_tests" --gtest_filter='Gcm*:TlsConnection*:HttpGet*'

step "tests: windows 32-bit (shipped build, 32-bit Wine under qemu)"
cd "$build/win32/tests" && gtest_run win32 1800 'Failure' "$root/scripts/run-win32.sh" ./corvane_tests.exe
cd "$root"

step "tests: corvane.exe killed at random moments (windows 32-bit, 32-bit Wine under qemu)"
script_run torture-win32 3600 python3 tests/update_torture_test.py --wine --kills "${CORVANE_WINE_TORTURE_KILLS:-20}" \
  "$build/win32/tools/corvane.exe" "$build/linux/tools/corvane-publish"

step "tests: two corvane.exe updates on one folder (windows 32-bit, 32-bit Wine under qemu)"
script_run same-folder-win32 900 python3 tests/same_folder_test.py --wine \
  "$build/win32/tools/corvane.exe" "$build/linux/tools/corvane-publish"

if [ -n "$twin" ]; then
  step "tests: windows 64-bit twin (64-bit Wine)"
  source scripts/wine-env.sh 64 || die "the 64-bit Wine prefix is not usable"
  cd "$build/win64/tests" && gtest_run win64 900 'Failure' "$wine_loader" ./corvane_tests.exe
  cd "$root"
fi

step "demo"
if timed 600 "$logs/demo.log" ./run.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1)); tail -n 20 "$logs/demo.log"
fi

step "layers: the include check refuses a backwards include"
if timed 600 "$logs/layers.log" tests/layers/check_layers_test.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  cat "$logs/layers.log"
fi

# The registry and the options dialog of the shipped build, on a virtual display at 96 DPI. The
# Wine server that runs the dialog must be one that starts with this display, so the one the
# previous run left is ended first, and this one after.
step "tests: options dialog and registry (windows 32-bit, virtual display)"
./scripts/run-win32.sh --stop
cd "$build/win32/tests/win32" && gtest_run win32-dialog 1200 'Failure' \
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$root/scripts/run-win32.sh" ./corvane_win32_tests.exe
cd "$root"
./scripts/run-win32.sh --stop
echo "screenshot of the options dialog: $build/win32/tests/win32/options_dialog.png"

# The launcher as players meet it, in the shipped 32-bit build under 32-bit Wine with a virtual
# display: every case at 96 DPI, the pictures again at 120 and 144 DPI (Wine's own setting, read
# when its server starts, so the server is ended around each run), and with Mesa reporting OpenGL
# 3.1, which only the Unix environment Wine starts with can ask for. The self-update case needs
# launchers numbered 2 and 3 that trust the servers' test authority, made when the servers started.
step "build: test launchers 2 and 3 (trust the test servers' authority)"
build_dir "$build/win32" corvane-launcher-test2
build_dir "$build/win32" corvane-launcher-test3
step "the shipped launcher does not trust the test authority"
authority_subject="Corvane Test Authority"
if grep -qaF "$authority_subject" "$launcher_exe"; then
  echo "$launcher_exe carries the test authority"; failed=$((failed + 1))
elif ! grep -qaF "$authority_subject" "$build/win32/tests/win32/corvane-launcher-test2.exe"; then
  echo "the test launcher does not carry the test authority: the check above proves nothing"; failed=$((failed + 1))
else
  passed=$((passed + 1))
fi
set_win32_dpi() {
  "$root/scripts/run-win32.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1
  "$root/scripts/run-win32.sh" --stop
}
launcher32_run() { # name seconds filter [environment...]
  local name=$1 limit=$2 filter=$3
  shift 3
  gtest_run "$name" "$limit" 'Failure' env "$@" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$root/scripts/run-win32.sh" ./corvane_launcher_tests.exe --gtest_filter="$filter"
  "$root/scripts/run-win32.sh" --stop
}
# The cases that photograph verifying, up to date, failed and downloading.
launcher_pictures='LauncherTest.AGameCopied*:LauncherTest.FirstStart*:LauncherTest.AFailed*:LauncherTest.Closing*'
cd "$build/win32/tests/win32"
rm -f launcher_*.png  # a picture left by an earlier run must not stand in for a missing one
for dpi in 96 120 144; do
  step "tests: the launcher at $dpi DPI (windows 32-bit, virtual display)"
  set_win32_dpi "$dpi"
  # Every case at 96 DPI; at the others the four that photograph a phase.
  filter='*'
  [ "$dpi" -ne 96 ] && filter=$launcher_pictures
  launcher32_run "launcher32-$dpi" 1500 "$filter" CORVANE_EXPECT_DPI="$dpi"
done
set_win32_dpi 96
step "tests: the launcher with OpenGL 3.1 (windows 32-bit, virtual display)"
launcher32_run launcher32-gl31 900 'LauncherTest.ADriver*' MESA_GL_VERSION_OVERRIDE=3.1 CORVANE_EXPECT_DPI=96
# The 96 DPI pictures of each phase, kept where the next run puts them again.
mkdir -p "$build/pictures"
for phase in verifying downloading uptodate failed; do
  cp "launcher_${phase}_96.png" "$build/pictures/" || { echo "no picture of $phase at 96 DPI"; failed=$((failed + 1)); }
done
cd "$root"
echo "pictures of the launcher at 96 DPI: $build/pictures; every DPI: $build/win32/tests/win32/launcher_*.png"

# The launcher as players meet it, on the 64-bit twin under 64-bit Wine with a virtual display: at
# 96, 120 and 144 DPI (Wine's own setting, read when its server starts) and with Mesa reporting
# OpenGL 3.1, which only the Unix environment Wine starts with can ask for.
if [ -n "$twin" ]; then
  source scripts/wine-env.sh 64 || die "the 64-bit Wine prefix is not usable"
  set_wine_dpi() { run_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1; stop_wine; }
  cd "$build/win64/tests/win32"
  for dpi in 96 120 144; do
    step "tests: the launcher at $dpi DPI (64-bit Wine, virtual display)"
    set_wine_dpi "$dpi"
    filter='*:-LauncherTest.AnOlder*'  # the test launchers are built for the 32-bit run only
    [ "$dpi" -ne 96 ] && filter=$launcher_pictures
    gtest_run "launcher-$dpi" 900 'Failure' xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$wine_loader" ./corvane_launcher_tests.exe --gtest_filter="$filter"
    stop_wine
  done
  set_wine_dpi 96
  step "tests: the launcher with OpenGL 3.1 (64-bit Wine, virtual display)"
  gtest_run launcher-gl31 300 'Failure' env MESA_GL_VERSION_OVERRIDE=3.1 xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$wine_loader" ./corvane_launcher_tests.exe --gtest_filter='LauncherTest.ADriver*'
  stop_wine
  cd "$root"
  echo "pictures of the launcher: $build/win64/tests/win32/launcher_*.png"
fi

# One fuzz target for a bounded time, from its build corpus and the tree's seeds; a finding fails.
fuzz_run() { # target seconds max-len title
  local target=$1 seconds=$2 log=$logs/fuzz-$1.log
  step "fuzz: $4 for ${seconds}s"
  mkdir -p "$build/fuzz/corpus-$target"
  if timed $((seconds + 300)) "$log" "$build/fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" \
      -max_len="$3" -timeout=10 -artifact_prefix="$build/fuzz/$target-" \
      "$build/fuzz/corpus-$target" "$root/fuzz/corpus/$target"; then
    passed=$((passed + 1))
    tail -n 1 "$log"
  else
    failed=$((failed + 1))
    grep -E 'ERROR|SUMMARY|differ|crash|leak|deadly' "$log" | head -20
  fi
}
fuzz_run json "$fuzz_seconds" 4096 "json reader"
fuzz_run sha256 "${CORVANE_SHA_FUZZ_SECONDS:-10}" 4096 "the two SHA-256 codes agree,"
fuzz_run gcm "${CORVANE_GCM_FUZZ_SECONDS:-10}" 4096 "the two AES-GCM codes agree,"
# The readers of outside input, each fed arbitrary bytes for a short time (the JSON, SHA-256 and
# AES-GCM runs above and these together stay within 100 s). gzip's longest accepted header is in
# reach.
reader_fuzz_seconds=${CORVANE_READER_FUZZ_SECONDS:-12}
for reader in http_response gzip manifest verification_cache resolution_list; do
  max_len=4096
  [ "$reader" = gzip ] && max_len=100000
  fuzz_run "$reader" "$reader_fuzz_seconds" "$max_len" "$reader"
done

step "done"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
