# Phase "linux": the test program under AddressSanitizer and UndefinedBehaviorSanitizer, its
# threaded suites again under ThreadSanitizer, and its hashing and TLS suites again on the
# portable code that PCs without SHA, AES or carry-less multiply instructions run.
#
# Which suites the second runs take is written in each suite's name, never in a list here, so a
# new suite joins them as it is named. A suite name ends with what it tests and then any of these
# words, in this order:
#   Threads  its tests start threads, or call code that does: they run again under ThreadSanitizer
#   Sha256   its tests hash with the SHA-256 code: they run again with the portable SHA-256 forced
#   Gcm      its tests encrypt with AES-GCM, as TLS records do: they run again with mbedTLS's own
#            GCM forced
# For example FileFetchThreadsSha256, HttpGetThreadsGcm, Sha256OnEachEngine. The suites are read
# from the test program's own listing (--gtest_list_tests), so nothing here names one.

# Prints a gtest filter that takes every suite whose name has the word, read from the listing of
# the command's test program; fails when none has.
marked_suites() { # word command...
  local word=$1
  shift
  "$@" --gtest_list_tests | awk -v word="$word" '
    /^[^ ]/ {
      suite = $1; sub(/\.$/, "", suite)
      name = suite; sub(/.*\//, "", name)  # a parameterized suite is listed as Prefix/Name
      if (name ~ (word "([A-Z]|$)")) { printf "%s%s.*", sep, suite; sep = ":" }
    }
    END { if (sep == "") exit 1 }'
}
# Runs the suites whose name has the word; a word no suite has is one failure, not a run of all.
marked_run() { # word name seconds failure-pattern command...
  local word=$1 name=$2 limit=$3 pattern=$4 filter
  shift 4
  filter=$(marked_suites "$word" "$@") || { tally fail "no suite of $* has \"$word\" in its name"; return; }
  echo "suites: $(tr ':' ' ' <<< "${filter//.\*/}")"
  gtest_run "$name" "$limit" "$pattern" "$@" --gtest_filter="$filter"
}

step "tests: linux (address and undefined-behaviour sanitizers)"
gtest_run linux 900 'ERROR: |runtime error|Failure' "$build/linux-asan/tests/corvane_tests"

step "tests: linux (thread sanitizer, tests that use threads)"
# setarch -R: GCC 12's TSan cannot map its shadow memory on kernels with more address randomness.
export TSAN_OPTIONS=halt_on_error=0:second_deadlock_stack=1:exitcode=66
marked_run Threads linux-tsan 900 'WARNING: ThreadSanitizer|Failure' \
  setarch "$(uname -m)" -R "$build/linux-tsan/tests/corvane_tests"
# A report makes the program exit non-zero, which counts as a failure above.
if grep -q 'WARNING: ThreadSanitizer' "$logs/tests-linux-tsan.log" 2> /dev/null; then
  echo "ThreadSanitizer reported races (see $logs/tests-linux-tsan.log)"
fi

step "tests: linux with the portable SHA-256 forced"
# The same hashing, download and verification tests on the code that PCs without SHA instructions run.
CORVANE_FORCE_PORTABLE_SHA256=1 marked_run Sha256 portable-sha 900 'ERROR: |runtime error|Failure' \
  "$build/linux-asan/tests/corvane_tests"

step "tests: linux with the portable AES-GCM forced"
# The GCM, TLS and HTTP tests on mbedTLS's own GCM, the code PCs without AES and carry-less
# multiply instructions run; the client then offers ChaCha20-Poly1305 first.
CORVANE_FORCE_PORTABLE_GCM=1 marked_run Gcm portable-gcm 900 'ERROR: |runtime error|Failure' \
  "$build/linux-asan/tests/corvane_tests"
