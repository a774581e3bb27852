#!/usr/bin/env bash
# check_windows_imports.sh EXPORT_LIST DLL...
# Checks what each Windows module imports: from no DLL but the simulator's executable (orbiter.exe) and the
# system's msvcrt.dll, kernel32.dll, user32.dll and gdi32.dll, and from orbiter.exe nothing that its 2016
# release does not export. Each decorated name is undecorated (llvm-undname) and looked up in EXPORT_LIST, the
# executable's exports as undname prints them (compared without white space). Names each import that fails.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: check_windows_imports.sh EXPORT_LIST DLL..." >&2
  exit 2
fi
list=$1
shift
readobj=$(command -v llvm-readobj-14 || command -v llvm-readobj)
undname=$(command -v llvm-undname-14 || command -v llvm-undname)
exports=$(mktemp)
trap 'rm -f "$exports"' EXIT
grep -v '^#' "$list" | tr -d ' \t' | sort -u >"$exports"

status=0
for dll in "$@"; do
  # "Name: x.dll" opens each DLL's imports; "Symbol: name (ordinal)" follows for each function taken from it.
  # Each DLL comes once with an empty symbol, then once per symbol.
  imports=$("$readobj" --coff-imports "$dll" | awk '
    /^  Name: / { from = tolower($2); print from "\t" }
    /^  Symbol: / { print from "\t" $2 }')
  count=0
  while IFS=$'\t' read -r from symbol; do
    case $from in
      orbiter.exe|msvcrt.dll|kernel32.dll|user32.dll|gdi32.dll) ;;
      *)
        if [ -z "$symbol" ]; then
          echo "$dll: imports from $from; a module may import from orbiter.exe, msvcrt.dll, kernel32.dll," \
            "user32.dll and gdi32.dll only" >&2
          status=1
        fi
        continue
        ;;
    esac
    [ -n "$symbol" ] || continue
    count=$((count + 1))
    [ "$from" = orbiter.exe ] || continue
    readable=$("$undname" "$symbol" | sed -n 2p)
    if ! grep -qxF "$(tr -d ' \t' <<<"$readable")" "$exports"; then
      echo "$dll: imports from orbiter.exe what its 2016 release does not export: $readable ($symbol)" >&2
      status=1
    fi
  done <<<"$imports"
  [ "$count" -gt 0 ] || { echo "$dll: no imports found" >&2; status=1; }
done
exit $status
