#!/usr/bin/env python3
"""The figures the pilot's guide quotes, from the flights it describes, flown by the runner of a build.

    tools/guide_figures.py [BUILD_DIR]      (default build/release)
    tools/guide_figures.py --deorbit-keys   the deorbit's --key options, for tools/make_pictures.sh

It flies the guide's deorbit from Orbit.scn with the pilot's keys alone (and the same with the burn started
late, made longer and made shorter), the PadAbort mission, the Rendezvous mission and a docking from
Docking.scn, and prints what
docs/pilots-guide.md says of each: times, heights, speeds, loads, places. Copy them into the guide when a
change of the physics or the capsule moves them; tests/flight/deorbit_test.cpp holds the deorbit's.
"""
import csv
import math
import os
import re
import subprocess
import sys
import tempfile

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXHAUST_VELOCITY = 3137.0  # [m/s] the capsule's, as the guide's table gives it
EARTH_RADIUS = 6371010.0   # [m]

# The guide's deorbit: (time, key) of its table. The roll sits 76 s before entry interface, at about 135 km.
BURN_START, BURN_END, ROLL = 3780.0, 4220.0, 5700.0


def deorbit_keys(start=BURN_START, end=BURN_END, roll=ROLL):
    return [(1, 'B'), (1, '['), (start, 'Ctrl+Numpad+:5'), (end, 'Numpad*'), (end + 2, 'B'), (end + 4, 'M'),
            (end + 10, ']'), (end + 12, 'L'), (roll, ']'), (roll + 1, 'Numpad4:2.8'), (roll + 4, 'Numpad5'),
            (roll + 20, 'D')]


def fly(sim, root, args, tmp):
    telemetry = os.path.join(tmp, 'flight.csv')
    cmd = [sim, '--root', root, *args, '--telemetry', telemetry, '--telemetry-interval', '0']
    text = subprocess.run(cmd, capture_output=True, text=True).stdout
    with open(telemetry) as f:
        rows = [{k: float(v) for k, v in r.items()} for r in csv.DictReader(f)]
    return text, rows


def event(text, pattern):
    m = re.search(r'T\+\s*([\d.]+) s  ' + pattern, text)
    return m


def mmss(t):
    return f'T+{int(t // 60)}:{int(t % 60):02d}'


def crossing(rows, key, value):
    for a, b in zip(rows, rows[1:]):
        if a[key] >= value > b[key]:
            return b
    return None


def place(lat, lon):
    return f'{abs(lat):.2f}° {"N" if lat >= 0 else "S"}, {abs(lon):.2f}° {"E" if lon >= 0 else "W"}'


def distance_bearing(lat0, lon0, lat1, lon1):
    p0, p1, dl = math.radians(lat0), math.radians(lat1), math.radians(lon1 - lon0)
    c = math.sin(p0) * math.sin(p1) + math.cos(p0) * math.cos(p1) * math.cos(dl)
    d = EARTH_RADIUS * math.acos(max(-1.0, min(1.0, c)))
    b = math.degrees(math.atan2(math.sin(dl) * math.cos(p1),
                                math.cos(p0) * math.sin(p1) - math.sin(p0) * math.cos(p1) * math.cos(dl)))
    return d, b % 360


def touchdown(text):
    m = re.search(r'T\+\s*([\d.]+) s  touchdown at ([\d.]+) m/s.* at ([\d.]+)° ([NS]), ([\d.]+)° ([EW])', text)
    t, v = float(m.group(1)), float(m.group(2))
    lat = float(m.group(3)) * (1 if m.group(4) == 'N' else -1)
    lon = float(m.group(5)) * (1 if m.group(6) == 'E' else -1)
    return t, v, lat, lon


def deorbit(sim, root, tmp):
    base = ['--mission', 'Scenarios/KQ2/Orbit.scn', '--maxsimtime', '9000', '--until', 'landed']
    keys = lambda ks: [a for t, k in ks for a in ('--key', f'{t:g}:{k}')]
    text, rows = fly(sim, root, base + keys(deorbit_keys()), tmp)
    at = lambda t: min(rows, key=lambda r: abs(r['time_s'] - t))
    before, after = at(BURN_START - 1), at(BURN_END + 1)
    used = before['propellant_kg'] - after['propellant_kg']
    dv = EXHAUST_VELOCITY * math.log(before['mass_kg'] / after['mass_kg'])
    ei = crossing(rows, 'altitude_m', 120e3)
    drogue = event(text, r'drogue out at ([\d ]+) m')
    mains = event(text, r'mains out at ([\d ]+) m')
    entry = [r for r in rows if ei['time_s'] <= r['time_s'] < float(drogue.group(1))]
    peak = max(entry, key=lambda r: r['g_load'])
    opening = max((r for r in rows if r['time_s'] >= float(mains.group(1))), key=lambda r: r['g_load'])
    t, v, lat, lon = touchdown(text)
    roll = at(ROLL)
    autopilot = after['propellant_kg'] - at(ROLL + 20)['propellant_kg']
    print('Deorbit from Orbit.scn, by keys')
    print(f'  burn {mmss(BURN_START)} ({BURN_START:.0f} s) to {mmss(BURN_END)} ({BURN_END:.0f} s): '
          f'{BURN_END - BURN_START:.0f} s with the 5 s ramp, {dv:.1f} m/s, {used:.1f} kg; '
          f'{after["propellant_kg"]:.0f} kg left')
    print(f'  autopilots and roll after the burn: {autopilot:.1f} kg; at the roll {roll["altitude_m"] / 1e3:.0f} km, '
          f'{ei["time_s"] - ROLL:.0f} s before entry interface')
    print(f'  entry interface {mmss(ei["time_s"])} ({ei["time_s"]:.0f} s), {ei["airspeed_mps"] / 1e3:.2f} km/s, '
          f'over {place(ei["latitude_deg"], ei["longitude_deg"])}')
    print(f'  peak deceleration {peak["g_load"]:.2f} g at {mmss(peak["time_s"])}, {peak["altitude_m"] / 1e3:.1f} km')
    print(f'  drogue {mmss(float(drogue.group(1)))} ({float(drogue.group(1)):.0f} s) at {drogue.group(2)} m')
    print(f'  mains {mmss(float(mains.group(1)))} ({float(mains.group(1)):.0f} s) at {mains.group(2)} m, '
          f'{opening["g_load"]:.2f} g as they open')
    print(f'  touchdown {mmss(t)} ({t:.0f} s) at {v:.2f} m/s, {place(lat, lon)}')
    for label, ks in (('burn 25 s late', deorbit_keys(BURN_START + 25, BURN_END + 25, ROLL + 25)),
                      ('burn 40 s longer', deorbit_keys(end=BURN_END + 40)),
                      ('burn 40 s shorter', deorbit_keys(end=BURN_END - 40))):
        # The roll 76 s before this flight's own entry interface, as the pilot times it by the height.
        probe_text, probe_rows = fly(sim, root, base + keys(ks), tmp)
        own_ei = crossing(probe_rows, 'altitude_m', 120e3)['time_s']
        start, end = ks[2][0], ks[3][0]
        ks = deorbit_keys(start, end, round(own_ei - (ei['time_s'] - ROLL)))
        text2, _ = fly(sim, root, base + keys(ks), tmp)
        t2, v2, lat2, lon2 = touchdown(text2)
        d, b = distance_bearing(lat, lon, lat2, lon2)
        print(f'  {label}: touchdown {t2 - t:+.0f} s, {place(lat2, lon2)}, {d / 1e3:.0f} km at a bearing of {b:.0f}°')


def pad_abort(sim, root, tmp):
    text, rows = fly(sim, root, ['--mission', 'PadAbort'], tmp)
    abort = event(text, r'key A').group(1)
    t_abort = float(abort)
    trunk = event(text, r'trunk jettisoned at ([\d ]+) m')
    t_trunk = float(trunk.group(1))
    at = lambda t: min(rows, key=lambda r: abs(r['time_s'] - t))
    fast = next(r for r in rows if r['time_s'] > t_abort and r['airspeed_mps'] >= 300)
    burn = [r for r in rows if t_abort < r['time_s'] < t_trunk]
    start = rows[0]
    peak = max(rows, key=lambda r: r['g_load'])
    drogue = event(text, r'drogue out at ([\d ]+) m')
    mains = event(text, r'mains out at ([\d ]+) m')
    canopies = max((r for r in rows if r['time_s'] >= float(drogue.group(1))), key=lambda r: r['g_load'])
    apogee = max(rows, key=lambda r: r['altitude_m'])
    t, v, lat, lon = touchdown(text)
    d, b = distance_bearing(start['latitude_deg'], start['longitude_deg'], lat, lon)
    climb = [r for r in rows if t_abort + 5 < r['time_s'] < t_trunk]
    heading_from = distance_bearing(start['latitude_deg'], start['longitude_deg'], climb[0]['latitude_deg'],
                                    climb[0]['longitude_deg'])[1]
    heading_to = distance_bearing(climb[0]['latitude_deg'], climb[0]['longitude_deg'], climb[-1]['latitude_deg'],
                                  climb[-1]['longitude_deg'])[1]
    print('Pad abort (PadAbort mission)')
    first = [r for r in burn if r['time_s'] < t_abort + 1]
    print(f'  off the launcher at {max(r["g_load"] for r in first):.1f} g; half a second before the trunk leaves '
          f'{at(t_trunk - 0.5)["g_load"]:.1f} g')
    print(f'  300 m/s passed at {fast["altitude_m"]:.0f} m, {fast["time_s"] - t_abort:.1f} s after the abort')
    print(f'  trunk leaves {t_trunk - t_abort:.1f} s after the abort, at {at(t_trunk)["altitude_m"]:.0f} m and '
          f'{at(t_trunk)["airspeed_mps"]:.0f} m/s; peak {peak["g_load"]:.2f} g at {peak["time_s"] - t_abort:.2f} s')
    for dt in (0.5, 1.5):
        print(f'    {dt} s later {at(peak["time_s"] + dt)["g_load"]:.1f} g')
    print(f'  the climb heads {heading_from:.0f}° at first, {heading_to:.0f}° before the trunk leaves')
    print(f'  apogee {apogee["altitude_m"]:.0f} m; drogue {float(drogue.group(1)) - t_abort:.1f} s, '
          f'mains {float(mains.group(1)) - t_abort:.1f} s after the abort; canopies peak at {canopies["g_load"]:.2f} g')
    print(f'  touchdown at {v:.2f} m/s, {d:.0f} m from the pad at a bearing of {b:.0f}°, {(t - t_abort) / 60:.1f} min '
          'after the abort')


def docking(sim, root, tmp):
    for label, args in (('Rendezvous mission', ['--mission', 'Rendezvous']),
                        ('Docking.scn with B, V at once and V at 40 s',
                         ['--scenario', 'Scenarios/KQ2/Docking.scn', '--key', '1:B', '--key', '1.02:V', '--key', '40:V',
                          '--maxsimtime', '90'])):
        text, _ = fly(sim, root, args, tmp)
        print(label)
        summary = text[text.find('Summary'):]
        for line in summary.splitlines():
            if line.strip().startswith(('capture ', 'hard dock ', 'undocked ')):
                print('  ' + line.strip())


def main():
    if sys.argv[1:] == ['--deorbit-keys']:
        print(' '.join(f'--key {t:g}:{k}' for t, k in deorbit_keys()))
        return
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, 'build', 'release')
    sim = os.path.join(build, 'app', 'kq2sim')
    root = os.path.join(build, 'root')
    if not os.access(sim, os.X_OK):
        sys.exit(f'guide_figures.py: no {sim}; build it first (cmake --preset release && cmake --build build/release)')
    with tempfile.TemporaryDirectory() as tmp:
        deorbit(sim, root, tmp)
        pad_abort(sim, root, tmp)
        docking(sim, root, tmp)


if __name__ == '__main__':
    main()
