#!/usr/bin/env bash
# Builds and starts the Kestrom workbench.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default --target Kestrom
exec build/translator/Kestrom "$@"
