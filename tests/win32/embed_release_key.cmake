# Writes the tests' release key (the 130 hex digits of release.pub) as a C++ text for the test
# launchers. Called with -DINPUT=release.pub -DOUTPUT=test_release_key.inc
file(READ "${INPUT}" key)
string(STRIP "${key}" key)
if(NOT key MATCHES "^04[0-9a-fA-F]+$")
  message(FATAL_ERROR "${INPUT} does not hold a release key (130 hex digits)")
endif()
string(LENGTH "${key}" length)
if(NOT length EQUAL 130)
  message(FATAL_ERROR "${INPUT} does not hold a release key (130 hex digits)")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${INPUT}; do not edit.\nconstexpr char kTestReleaseKey[] = \"${key}\";\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
