# Phase "fuzz": every reader of outside input, and the two SHA-256 and the two AES-GCM codes
# against each other, each fed arbitrary bytes for a bounded time, from its build corpus and the
# tree's seeds; a finding fails.

fuzz_run() { # target seconds max-len title
  local target=$1 seconds=$2 log=$logs/fuzz-$1.log
  step "fuzz: $4 for ${seconds}s"
  mkdir -p "$build/fuzz/corpus-$target"
  if tally check timed $((seconds + 300)) "$log" "$build/fuzz/fuzz/${target}_fuzz" -max_total_time="$seconds" \
      -max_len="$3" -timeout=10 -artifact_prefix="$build/fuzz/$target-" \
      "$build/fuzz/corpus-$target" "$root/fuzz/corpus/$target"; then
    tail -n 1 "$log"
  else
    grep -E 'ERROR|SUMMARY|differ|crash|leak|deadly' "$log" | head -20
  fi
}
fuzz_run json "${CORVANE_FUZZ_SECONDS:-20}" 4096 "json reader"
fuzz_run sha256 "${CORVANE_SHA_FUZZ_SECONDS:-10}" 4096 "the two SHA-256 codes agree,"
fuzz_run gcm "${CORVANE_GCM_FUZZ_SECONDS:-10}" 4096 "the two AES-GCM codes agree,"
# The readers of outside input (the JSON, SHA-256 and AES-GCM runs above and these together stay
# within 100 s). gzip's longest accepted header is in reach.
for reader in http_response gzip manifest verification_cache resolution_list chunk_index; do
  max_len=4096
  [ "$reader" = gzip ] && max_len=100000
  fuzz_run "$reader" "${CORVANE_READER_FUZZ_SECONDS:-12}" "$max_len" "$reader"
done
