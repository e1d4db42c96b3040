#!/usr/bin/env bash
# Builds and starts GUILumbrik, the C header to Pascal unit converter.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target GUILumbrik
exec build/header-converter/GUILumbrik "$@"
