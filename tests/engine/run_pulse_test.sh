#!/bin/bash
# Runs a test command inside a private PulseAudio that it starts and stops.
# Usage: run_pulse_test.sh TEST_BINARY [GTEST_ARGS...]
root=$(cd "$(dirname "$0")/../.." && pwd)
exec "$root/scripts/test-env/pulse.sh" run "$@"
