#!/usr/bin/env bash
# Checks that the C++ lines changed on this branch follow .clang-format.
# Usage: tools/format_check.sh [base]
#   base: the commit to compare with; default the merge base with main (or origin/main), else HEAD~.
# Only changed lines are checked, so a file's untouched old lines never fail a change.
# Prints the needed edits and exits 1 when a changed line is not formatted.
set -euo pipefail
cd "$(dirname "$0")/.."

formatter=""
for candidate in clang-format-14 clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then formatter="$candidate"; break; fi
done
if [ -z "$formatter" ]; then
  echo "format check: clang-format is not installed (scripts/install-deps installs it)" >&2
  exit 2
fi
git_formatter=""
for candidate in git-clang-format-14 git-clang-format; do
  if command -v "$candidate" >/dev/null 2>&1; then git_formatter="$candidate"; break; fi
done
if [ -z "$git_formatter" ]; then
  echo "format check: git-clang-format is not installed (it comes with clang-format)" >&2
  exit 2
fi

base="${1:-}"
if [ -z "$base" ]; then
  for branch in main origin/main; do
    if git rev-parse --verify --quiet "$branch" >/dev/null; then
      candidate="$(git merge-base HEAD "$branch" 2>/dev/null || true)"
      # On main itself the merge base is HEAD: compare with the commit before it.
      if [ -n "$candidate" ] && [ "$candidate" != "$(git rev-parse HEAD)" ]; then base="$candidate"; fi
      break
    fi
  done
fi
if [ -z "$base" ]; then
  if git rev-parse --verify --quiet HEAD~ >/dev/null; then base="HEAD~"; else
    echo "format check: nothing to compare with (a single commit)"
    exit 0
  fi
fi

# Committed changes since the base and what is not committed yet alike.
output="$("$git_formatter" --binary "$(command -v "$formatter")" --style=file --extensions h,cpp --diff "$base" -- src tests bench native tools 2>&1)" || true
case "$output" in
  "" | "no modified files to format" | "clang-format did not modify any files")
    echo "format check: changed lines since $(git rev-parse --short "$base") follow .clang-format"
    exit 0
    ;;
esac
echo "$output"
echo "format check: the lines above need formatting (run: $git_formatter --style=file $base)" >&2
exit 1
