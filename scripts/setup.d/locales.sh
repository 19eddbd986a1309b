#!/usr/bin/env bash
# Generates the German locale (decimal comma) under which the tests check that
# stored numbers, amounts and dates do not depend on the desktop's locale.
# Quick when the locale exists already.
set -euo pipefail
if locale -a 2>/dev/null | grep -qiE '^de_DE\.utf-?8$'; then
  exit 0
fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo localedef -i de_DE -c -f UTF-8 -A /usr/share/locale/locale.alias de_DE.UTF-8
