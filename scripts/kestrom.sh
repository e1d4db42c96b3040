#!/usr/bin/env bash
# Builds and starts the Kestrom workbench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target Kestrom
exec build/translator/Kestrom "$@"
