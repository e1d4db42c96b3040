#!/usr/bin/env bash
# Builds everything, warnings counting as errors, and runs every test (window
# tests on Qt's offscreen platform). The configuration is CMakePresets.json's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default -j "$(nproc)"
