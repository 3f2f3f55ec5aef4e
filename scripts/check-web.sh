#!/usr/bin/env bash
# Fails when a script of web/ breaks the rules of scripts/web-lint/eslint.config.mjs (layout and
# lint), listing what is wrong. The checker is installed by scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
eslint=.deps/web-lint/node_modules/.bin/eslint
if [ ! -x "$eslint" ]; then
  echo "The web checker is missing: run scripts/install-deps.sh (make deps)." >&2
  exit 1
fi
# No cache: the run takes a few seconds and never trusts an earlier one.
(cd web && "../$eslint" --config ../scripts/web-lint/eslint.config.mjs --max-warnings 0 --no-warn-ignored .)
