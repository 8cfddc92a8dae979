#!/usr/bin/env bash
# Installs the missing packages of a list (default scripts/packages.txt) when run as root;
# otherwise prints the one apt-get line that would and fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
mapfile -t wanted < <(grep -v '^\s*#' "${1:-$here/packages.txt}" | sed '/^\s*$/d')
missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0
if [[ $(id -u) -eq 0 ]]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  # A fresh machine may have no sudo: then the line is for a root shell.
  if command -v sudo >/dev/null; then
    echo "missing packages; run:" >&2
    echo "sudo apt-get install -y ${missing[*]}" >&2
  else
    echo "missing packages; run as root:" >&2
    echo "apt-get install -y ${missing[*]}" >&2
  fi
  exit 1
fi
