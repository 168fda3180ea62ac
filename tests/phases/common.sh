# Sourced by test.sh: what its phases (tests/phases/<phase>.sh, sourced in turn into the same
# shell) share. The folders, the step lines, configuring and building, the time limit every run
# has, and the one tally of passed and failed results that test.sh prints at the end.
build=${CORVANE_BUILD_DIR:-$root/build}
deps=${CORVANE_DEPS_DIR:-$root/.deps}
export CORVANE_BUILD_DIR=$build CORVANE_DEPS_DIR=$deps
logs=$build/logs
twin=${CORVANE_WIN64_TWIN:-}
launcher_exe=$build/win32/win32ui/corvane-launcher.exe
# The test authority the servers' start makes; only the test launchers, built after it, carry it.
test_authority=${CORVANE_TEST_SERVERS_DIR:-$build/test-servers}/certs/ca.der
# The release key's public half the servers' start makes beside it; only the test launchers carry it.
test_release_key=${CORVANE_TEST_SERVERS_DIR:-$build/test-servers}/certs/release.pub
started=$SECONDS
mkdir -p "$logs"

step() { printf '== %s (%ds)\n' "$*" $((SECONDS - started)); }
die() { printf 'test.sh: %s\n' "$*" >&2; exit 1; }

# Every result is counted here, whatever printed it.
#   tally gtest LOG RC   a test program's log: its "[  PASSED  ] N tests" and "N FAILED TESTS"
#   tally lines LOG RC   a script's log: its "ok ..." and "FAILED ..." lines
#                        either way, a run that failed without naming a failure (a crash, a time
#                        limit) counts as one failure
#   tally check CMD...   one check: passes when the command succeeds; returns the command's status
#   tally fail MESSAGE   one failure found without a command of its own; prints the message
passed=0
failed=0
tally() {
  local kind=$1 p=0 f=0 named rc=0
  shift
  case $kind in
    gtest)
      p=$(grep -oE '^\[  PASSED  \] [0-9]+ test' "$1" | grep -oE '[0-9]+' | tail -n 1)
      named=$(grep -oE '^ ?[0-9]+ FAILED TESTS?' "$1" | grep -oE '[0-9]+' | tail -n 1)
      p=${p:-0} f=${named:-0}
      [ "$2" -ne 0 ] && [ -z "$named" ] && f=$((f + 1)) ;;
    lines)
      p=$(grep -c '^ok ' "$1")
      f=$(grep -c '^FAILED ' "$1")
      [ "$2" -ne 0 ] && [ "$f" -eq 0 ] && f=1 ;;
    check)
      "$@"
      rc=$?
      if [ $rc -eq 0 ]; then p=1; else f=1; fi ;;
    fail)
      echo "$*"
      f=1 ;;
    *) die "tally: unknown kind $kind" ;;
  esac
  passed=$((passed + p))
  failed=$((failed + f))
  return $rc
}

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
# Runs one test program and counts its results; prints each test's end and a failure's context.
gtest_run() { # name seconds failure-pattern command...
  local name=$1 limit=$2 pattern=$3 log=$logs/tests-$1.log rc
  shift 3
  timed "$limit" "$log" "$@" --gtest_color=no
  rc=$?
  grep -E '^\[  (FAILED|PASSED|SKIPPED) ' "$log" | sort -u | head -40
  [ $rc -ne 0 ] && grep -E "$pattern" -A5 "$log" | head -60
  tally gtest "$log" $rc
}
# Runs a script that prints one "ok"/"FAILED" line per check, and counts them.
script_run() { # name seconds command...
  local name=$1 limit=$2 log=$logs/tests-$1.log rc
  shift 2
  timed "$limit" "$log" "$@"
  rc=$?
  cat "$log"
  tally lines "$log" $rc
}
# gtest_run from a folder (the Windows test programs find their files beside them); a folder the
# build did not make is one failure.
gtest_run_in() { # folder name seconds failure-pattern command...
  local dir=$1
  shift
  cd "$dir" 2> /dev/null || { tally fail "$dir is missing: was the build phase run?"; return; }
  gtest_run "$@"
  cd "$root"
}

# What every test phase needs, once: the servers the tests talk to (nginx, scripted fault
# servers), stopped on every exit path with the Wine servers, and the sanitizers' settings.
servers_started=
start_test_servers() {
  [ -n "$servers_started" ] && return
  servers_started=1
  trap cleanup EXIT
  if [ -f "$root/tests/servers/start.sh" ]; then
    step "test servers"
    source "$root/tests/servers/start.sh" || die "test servers did not start"
  fi
}
cleanup() {
  declare -F stop_test_servers > /dev/null && stop_test_servers
  "$root/scripts/run-win32.sh" --stop
  declare -F stop_wine > /dev/null && stop_wine
}
test_environment() {
  # Every Wine prefix must report Windows 7; the test program checks what the system call says.
  export CORVANE_EXPECT_WINDOWS_VERSION=6.1
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # Scripts started from here on (run.sh, run-win32.sh) keep the dependency versions the build
  # phase resolved, or the ones an earlier run resolved.
  export CORVANE_DEPS_RESOLVED=1
}
