# Phase "process": corvane and corvane-publish as programs, driven by scripts that print one
# "ok"/"FAILED" line per check: an update, two on one folder, one killed at random moments, a disk
# that fills up; the Linux sanitizer build and then the shipped 32-bit build under 32-bit Wine.
# Then the demo (run.sh).
linux_tools=("$build/linux-asan/tools/corvane" "$build/linux-asan/tools/corvane-publish")
win32_tools=("$build/win32/tools/corvane.exe" "$build/linux/tools/corvane-publish")

step "tests: corvane update as a process (linux)"
script_run process 900 python3 tests/update_process_test.py "${linux_tools[@]}"
step "tests: two updates on one folder (linux)"
script_run same-folder 600 python3 tests/same_folder_test.py "${linux_tools[@]}"
step "tests: corvane update killed at random moments (linux)"
script_run torture 900 python3 tests/update_torture_test.py --kills "${CORVANE_TORTURE_KILLS:-20}" "${linux_tools[@]}"
step "tests: a disk that fills up during a download (linux)"
script_run disk-full 600 python3 tests/disk_full_test.py "${linux_tools[@]}"

step "tests: corvane.exe killed at random moments (windows 32-bit, 32-bit Wine under qemu)"
script_run torture-win32 3600 python3 tests/update_torture_test.py --wine --kills "${CORVANE_WINE_TORTURE_KILLS:-20}" \
  "${win32_tools[@]}"
step "tests: two corvane.exe updates on one folder (windows 32-bit, 32-bit Wine under qemu)"
script_run same-folder-win32 900 python3 tests/same_folder_test.py --wine "${win32_tools[@]}"

step "demo"
tally check timed 600 "$logs/demo.log" ./run.sh || tail -n 20 "$logs/demo.log"
