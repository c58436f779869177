# Runs a libFuzzer binary for a bounded time over a fresh copy of its seed corpus.
# Arguments: FUZZER, SEEDS, WORK, ARTIFACTS, RUNS, SECONDS.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}" "${ARTIFACTS}")
file(GLOB _seeds "${SEEDS}/*")
file(COPY ${_seeds} DESTINATION "${WORK}")

execute_process(
  COMMAND "${FUZZER}" -seed=1 -max_len=256 -runs=${RUNS} -max_total_time=${SECONDS}
          -artifact_prefix=${ARTIFACTS} -print_final_stats=1 "${WORK}"
  RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "fuzzer failed (${_rc}); the input that failed is in ${ARTIFACTS}")
endif()
