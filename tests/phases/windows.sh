# Phase "windows": the shipped 32-bit test program under 32-bit Wine (on qemu), the 64-bit twin's
# under 64-bit Wine when it was built, and the options dialog and registry on a virtual display.

step "tests: windows 32-bit (shipped build, 32-bit Wine under qemu)"
gtest_run_in "$build/win32/tests" win32 1800 'Failure' "$root/scripts/run-win32.sh" ./corvane_tests.exe

if [ -n "$twin" ]; then
  step "tests: windows 64-bit twin (64-bit Wine)"
  source scripts/wine-env.sh 64 || die "the 64-bit Wine prefix is not usable"
  gtest_run_in "$build/win64/tests" win64 900 'Failure' "$wine_loader" ./corvane_tests.exe
fi

# The registry and the options dialog of the shipped build, on a virtual display at 96 DPI. The
# Wine server that runs the dialog must be one that starts with this display, so the one the
# previous run left is ended first, and this one after.
step "tests: options dialog and registry (windows 32-bit, virtual display)"
./scripts/run-win32.sh --stop
gtest_run_in "$build/win32/tests/win32" win32-dialog 1200 'Failure' \
  xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" "$root/scripts/run-win32.sh" ./corvane_win32_tests.exe
./scripts/run-win32.sh --stop
echo "screenshot of the options dialog: $build/win32/tests/win32/options_dialog.png"
