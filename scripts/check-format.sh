#!/usr/bin/env bash
# The C++ sources are laid out as .clang-format says (clang-format 14, Debian 12's): each
# place that is not is printed, and the check fails. `clang-format -i FILE` lays a file out.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror --style=file "${files[@]}"
echo "format: ${#files[@]} files as .clang-format lays them out"
