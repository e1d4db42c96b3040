#!/usr/bin/env bash
# Formats the tracked C++ sources with clang-format and the .clang-format
# files of the tree. With --check, changes nothing: lists the files that are
# not formatted and exits 1 if there are any.
# Test inputs and golden files are data, compared byte for byte: never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

if ! command -v clang-format >/dev/null; then
  echo "Installing: clang-format"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq clang-format
  command -v clang-format >/dev/null || { echo "clang-format is still missing" >&2; exit 1; }
fi

files=()
while IFS= read -r -d '' f; do
  case "$f" in
    build*/* | */golden/* | */fixtures/* | */fuzz-corpus/*) continue ;;
  esac
  if [ -f "$f" ]; then files+=("$f"); fi
done < <(git ls-files -z -- '*.h' '*.cpp')

if [ "$check" -eq 0 ]; then
  [ ${#files[@]} -eq 0 ] || printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$(nproc)" clang-format -i
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  clang-format "$f" | cmp -s - "$f" || unformatted+=("$f")
done
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "Not formatted ($(clang-format --version | head -n1)); run scripts/format.sh:"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
