#!/usr/bin/env bash
# Builds and starts GUILumbrik, the C header to Pascal unit converter.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default --target GUILumbrik
exec build/header-converter/GUILumbrik "$@"
