# Phase "launcher": the launcher as players meet it, in the shipped 32-bit build under 32-bit Wine
# with a virtual display, and the same on the 64-bit twin under 64-bit Wine when it was built.
# Every case at 96 DPI, the pictures again at 120 and 144 DPI (Wine's own setting, read when its
# server starts, so the server is ended around each run), and with Mesa reporting OpenGL 3.1,
# which only the Unix environment Wine starts with can ask for. The self-update case needs
# launchers numbered 2 and 3 that trust the servers' test authority and require their release
# key, both made when the servers started.

step "build: test launchers 2 and 3 (trust the test servers' authority)"
build_dir "$build/win32" corvane-launcher-test2
build_dir "$build/win32" corvane-launcher-test3

authority_only_in_test_launchers() {
  local subject="Corvane Test Authority"
  if grep -qaF "$subject" "$launcher_exe"; then
    echo "$launcher_exe carries the test authority"; return 1
  elif ! grep -qaF "$subject" "$build/win32/tests/win32/corvane-launcher-test2.exe"; then
    echo "the test launcher does not carry the test authority: the check above proves nothing"; return 1
  fi
}
step "the shipped launcher does not trust the test authority"
tally check authority_only_in_test_launchers

# The key is carried as its 65 bytes; the shipped launcher carries none (an empty build setting).
release_key_only_in_test_launchers() {
  local key
  key=$(tr -d ' \n' < "$test_release_key")
  [ ${#key} -eq 130 ] || { echo "$test_release_key holds no release key"; return 1; }
  if od -An -v -tx1 "$launcher_exe" | tr -d ' \n' | grep -qF "$key"; then
    echo "$launcher_exe carries the tests' release key"; return 1
  elif ! od -An -v -tx1 "$build/win32/tests/win32/corvane-launcher-test2.exe" | tr -d ' \n' | grep -qF "$key"; then
    echo "the test launcher does not carry the tests' release key: the check above proves nothing"; return 1
  fi
}
step "the shipped launcher does not require the tests' release key"
tally check release_key_only_in_test_launchers

# The cases that photograph verifying, up to date, failed and downloading.
launcher_pictures='LauncherTest.AGameCopied*:LauncherTest.FirstStart*:LauncherTest.AFailed*:LauncherTest.Closing*'

# One Wine's program runner, how its server is ended, and what its runs are called.
launcher_wine() { # 32 | 64
  if [ "$1" = 32 ]; then
    wine_runner=$root/scripts/run-win32.sh
    wine_stop() { "$root/scripts/run-win32.sh" --stop; }
    wine_title="windows 32-bit"
    wine_logs=launcher32
    wine_every_case='*'
    wine_limit=1500 wine_gl_limit=900
  else
    source "$root/scripts/wine-env.sh" 64 || die "the 64-bit Wine prefix is not usable"
    wine_runner=$wine_loader
    wine_stop() { stop_wine; }
    wine_title="64-bit Wine"
    wine_logs=launcher
    wine_every_case='*:-LauncherTest.AnOlder*'  # the test launchers 2 and 3 are 32-bit only
    wine_limit=900 wine_gl_limit=300
  fi
}
launcher_run() { # name seconds filter [environment...]
  local name=$1 limit=$2 filter=$3
  shift 3
  gtest_run "$name" "$limit" 'Failure' env "$@" xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$wine_runner" ./corvane_launcher_tests.exe --gtest_filter="$filter"
  wine_stop
}
set_wine_dpi() {
  "$wine_runner" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f > /dev/null 2>&1
  wine_stop
}
# Every case at 96 DPI, the four that photograph a phase at 120 and 144, and the OpenGL 3.1 case,
# under one Wine, from the folder of its build's launcher tests.
launcher_cases() { # 32 | 64
  local dpi filter dir=$build/win$1/tests/win32
  launcher_wine "$1"
  cd "$dir" 2> /dev/null || { tally fail "$dir is missing: was the build phase run?"; return; }
  rm -f launcher_*.png  # a picture left by an earlier run must not stand in for a missing one
  for dpi in 96 120 144; do
    step "tests: the launcher at $dpi DPI ($wine_title, virtual display)"
    set_wine_dpi "$dpi"
    filter=$wine_every_case
    [ "$dpi" -ne 96 ] && filter=$launcher_pictures
    launcher_run "$wine_logs-$dpi" "$wine_limit" "$filter" CORVANE_EXPECT_DPI="$dpi"
  done
  set_wine_dpi 96
  step "tests: the launcher with OpenGL 3.1 ($wine_title, virtual display)"
  launcher_run "$wine_logs-gl31" "$wine_gl_limit" 'LauncherTest.ADriver*' MESA_GL_VERSION_OVERRIDE=3.1 CORVANE_EXPECT_DPI=96
  cd "$root"
}

launcher_cases 32
# The 96 DPI pictures of each phase, kept where the next run puts them again.
mkdir -p "$build/pictures"
for phase in verifying downloading uptodate failed; do
  cp "$build/win32/tests/win32/launcher_${phase}_96.png" "$build/pictures/" 2> /dev/null ||
    tally fail "no picture of $phase at 96 DPI"
done
echo "pictures of the launcher at 96 DPI: $build/pictures; every DPI: $build/win32/tests/win32/launcher_*.png"

if [ -n "$twin" ]; then
  launcher_cases 64
  echo "pictures of the launcher: $build/win64/tests/win32/launcher_*.png"
fi
