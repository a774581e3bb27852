#!/usr/bin/env bash
# run_wine_session.sh WINDOWS_ROOT LINUX_ROOT WINE_DIR
# Runs the recording host's session twice: orbiter.exe with the Windows DLLs under Wine (its prefix in
# WINE_DIR, made on the first run), and the Linux host with the Linux modules; then compares the two records.
# Wine binds an import it cannot resolve to a stub that fails only when called, where Windows refuses to load
# the module, so its warnings on unresolved imports fail the run too.
set -euo pipefail
win_root=$1
linux_root=$2
wine_dir=$3

wine=$(command -v wine || true)
if [ -z "$wine" ]; then
  echo "run_wine_session: no wine (Debian packages wine and wine32, on an i386-enabled system)" >&2
  exit 1
fi
mkdir -p "$wine_dir"
export WINEPREFIX=$wine_dir/prefix WINEARCH=win32
# No display and no add-on installers: the session is a console program.
export WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
log=$wine_dir/wine.log
rm -f "$win_root/module_record.txt" "$linux_root/module_record.txt"

status=0
(cd "$win_root" && WINEDEBUG=-all,warn+module "$wine" orbiter.exe) >"$wine_dir/stdout.log" 2>"$log" || status=$?
if grep -q "No implementation for" "$log"; then
  echo "run_wine_session: a module imports what orbiter.exe does not export:" >&2
  grep "No implementation for" "$log" | sed 's/.*No implementation for /  /' | sort -u >&2
  exit 1
fi
if [ "$status" -ne 0 ] || [ ! -f "$win_root/module_record.txt" ]; then
  echo "run_wine_session: orbiter.exe failed (exit $status)" >&2
  tail -20 "$log" >&2
  [ -f "$win_root/module_record.txt" ] && grep -m5 FAILED "$win_root/module_record.txt" >&2
  exit 1
fi
(cd "$linux_root" && ./kq2_recording_host) || { echo "run_wine_session: the Linux host failed" >&2; exit 1; }

if ! diff -u "$linux_root/module_record.txt" "$win_root/module_record.txt" >"$wine_dir/records.diff"; then
  echo "run_wine_session: the Windows record differs from the Linux one (diff in $wine_dir/records.diff):" >&2
  head -40 "$wine_dir/records.diff" >&2
  exit 1
fi
echo "run_wine_session: both records the same, $(wc -l <"$win_root/module_record.txt") lines"
