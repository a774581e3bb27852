#!/usr/bin/env bash
# Writes the capsule's two sounds, played through the sound add-on, under assets/Sound/:
#   _CustomVesselsSounds/KQ2/zel_sft_cap.wav    soft capture: a low thump of the ring's latches and a metal clank
#   _CustomVesselsSounds/KQ2/zel_dock_cplt.wav  "Docking complete", spoken over a radio channel
# and, for the stand-in only, silent files in place of the sound add-on's own, which the capsule also loads and
# which belong to the player's installation (never to the add-on):
#   Vessel/docking.wav, Vessel/undocking_radio.wav
# All are 16-bit PCM, mono, 22 050 Hz, the format the add-on loads. Made with sox and espeak-ng (Debian packages
# sox and espeak-ng), which are needed only to run this again: the output is committed. sox runs in repeatable
# mode without dither, so a run writes the same bytes as the last.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in sox espeak-ng; do
  command -v "$tool" >/dev/null || { echo "make_sounds: no $tool (Debian package $tool)" >&2; exit 1; }
done

out=assets/Sound/_CustomVesselsSounds/KQ2
stock=assets/Sound/Vessel
mkdir -p "$out" "$stock"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
format=(-r 22050 -c 1 -b 16 -e signed-integer)
sox() { command sox -R -D "$@"; }

# Soft capture: the latches' thump (a falling low tone), the ring's clank (three inharmonic plucked partials)
# and the knock of the contact (a short burst of brown noise), mixed, in a small metal room.
sox -n "${format[@]}" "$tmp/thump.wav" synth 0.7 sine 85:38 fade p 0.004 0.7 0.66 gain -4
sox -n -r 22050 -c 3 -b 16 "$tmp/clank3.wav" synth 0.9 pluck 311 pluck 743 pluck 1291 fade q 0.002 0.9 0.8
sox "$tmp/clank3.wav" "${format[@]}" "$tmp/clank.wav" remix 1v0.5,2v0.35,3v0.2 gain -6
sox -n "${format[@]}" "$tmp/knock.wav" synth 0.09 brownnoise fade q 0.001 0.09 0.08 lowpass 1800 gain -2
sox -m "$tmp/thump.wav" "$tmp/clank.wav" "$tmp/knock.wav" "${format[@]}" "$tmp/capture.wav"
sox "$tmp/capture.wav" "${format[@]}" "$out/zel_sft_cap.wav" reverb 25 40 20 pad 0.02 0.15 gain -n -3

# Docking complete: the call, band-limited and driven a little into clipping as a radio channel is, between the
# squelch's noise at the key-up and the key-down.
espeak-ng -v en-us -s 150 -p 40 -w "$tmp/voice_raw.wav" "Docking complete."
sox "$tmp/voice_raw.wav" "${format[@]}" "$tmp/voice.wav" gain -6 highpass 350 lowpass 2800 overdrive 12 lowpass 3200 \
  gain -n -4
sox -n "${format[@]}" "$tmp/key_up.wav" synth 0.12 whitenoise gain -20 highpass 500 lowpass 3000 \
  fade q 0.002 0.12 0.03
sox -n "${format[@]}" "$tmp/key_down.wav" synth 0.18 whitenoise gain -17 highpass 500 lowpass 3000 \
  fade q 0.002 0.18 0.1
sox -n "${format[@]}" "$tmp/hiss.wav" synth "$(command sox --i -D "$tmp/voice.wav")" whitenoise \
  gain -38 highpass 500 lowpass 3000
sox -m "$tmp/voice.wav" "$tmp/hiss.wav" "${format[@]}" "$tmp/voice_hiss.wav"
sox "$tmp/key_up.wav" "$tmp/voice_hiss.wav" "$tmp/key_down.wav" "${format[@]}" "$out/zel_dock_cplt.wav" \
  gain -n -3

# Stand-ins for the add-on's own files, as long as the stand-in plays a sound it cannot find.
for name in docking undocking_radio; do
  sox -n "${format[@]}" "$stock/$name.wav" trim 0 2.0
done

for file in "$out"/*.wav "$stock"/*.wav; do
  echo "$file: $(command sox --i -D "$file") s"
done
