#!/usr/bin/env python3
"""The figures of bench/README.md, measured on this machine and written into it.

    bench/figures.py [--build DIR] [--old DIR] [--rounds N] [--only PART,...] [--set N] [--jobs N] [--print]

DIR is a bench build (cmake --preset bench && cmake --build --preset bench); --old names the bench build of
an earlier commit to measure side by side (every part is then run for both, the times in turns: old, new, old,
new ..., so that a change of the machine's load falls on both). The parts:

  machine   the processor and its caches, read from the system
  cache     callgrind's cache simulation of World::Step with 1000 capsules, free and docked in pairs:
            instructions and cache lines missed per capsule-frame (the last level modelled as one core's L2)
  time      kq2_bench's times: the capsule's own step, whole steps, time per capsule-frame from 1 to 10 000
            capsules, memory per capsule (medians of the rounds)
  descent   the CPU time of the runner flying the default mission whole (user and system, as the kernel counts it),
            and its instructions as callgrind counts them (with valgrind)
  runner    bench/callgrind.sh: instructions and malloc calls per frame of the runner in each flight phase
  dispersion  a dispersed set of the default mission (--set N flights on --jobs processes, in turns): its wall
            time, the CPU time of its processes, and the wall time over the limit that CPU time gives on those
            processes (CPU / jobs)

Without --print the tables between the <!-- figures:PART --> marks of bench/README.md are replaced; the text
around them is left as it is. Needs valgrind for cache and runner.
"""
import argparse
import concurrent.futures
import datetime
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
README = os.path.join(HERE, 'README.md')
JOBS = int(os.environ.get('JOBS', '3'))
# The cache model: the machine's L1d, and as last level one core's L2, since the L3 is shared with whatever else
# the machine runs.
CACHE_KINDS = ('free', 'docked')


def fail(message):
    print(f'figures.py: {message}', file=sys.stderr)
    sys.exit(1)


def read(path, default=''):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return default


def cache_sizes():
    """{'L1d': bytes, 'L2': bytes, 'L3': bytes} of cpu0, from sysfs."""
    out = {}
    base = '/sys/devices/system/cpu/cpu0/cache'
    for entry in sorted(os.listdir(base)) if os.path.isdir(base) else []:
        d = os.path.join(base, entry)
        level, kind, size = read(f'{d}/level'), read(f'{d}/type'), read(f'{d}/size')
        m = re.fullmatch(r'(\d+)([KMG]?)', size)
        if not level or not m or kind == 'Instruction':
            continue
        scale = {'': 1, 'K': 1 << 10, 'M': 1 << 20, 'G': 1 << 30}[m.group(2)]
        out['L1d' if level == '1' else 'L' + level] = int(m.group(1)) * scale
    return out


def kib(n):
    return f'{n >> 20} MiB' if n >= 1 << 20 and n % (1 << 20) == 0 else f'{n >> 10} KiB'


def machine():
    info = {}
    for line in read('/proc/cpuinfo').splitlines():
        key, _, value = line.partition(':')
        info.setdefault(key.strip(), value.strip())
    name = info.get('model name', 'unknown processor')
    detail = f"family {info['cpu family']} model {info['model']}" if 'cpu family' in info else ''
    caches = cache_sizes()
    parts = [f'{name}' + (f' ({detail})' if detail else ''), f'{os.cpu_count()} cores']
    parts += [f'{k} {kib(v)}' for k, v in caches.items()]
    return ', '.join(parts)


def bench_binary(build):
    path = os.path.join(build, 'bench', 'kq2_bench')
    if not os.access(path, os.X_OK):
        fail(f'no kq2_bench in {build}: build its bench preset first')
    return path


# --- cache ---------------------------------------------------------------------------------------------------

def callgrind_totals(out_file):
    """(events, totals, calls of World::Step) of one callgrind file."""
    events, totals, names, steps, cfn = [], [], {}, 0, None
    with open(out_file) as f:
        for line in f:
            if line.startswith('events:'):
                events = line.split()[1:]
            elif line.startswith(('summary:', 'totals:')):
                totals = [int(x) for x in line.split()[1:]]
            m = re.match(r'(c?fn)=\((\d+)\)(?: (.*))?', line)
            if m:
                if m.group(3):
                    names[m.group(2)] = m.group(3).strip()
                if m.group(1) == 'cfn':
                    cfn = names.get(m.group(2))
                continue
            if line.startswith('calls=') and cfn == 'sim::World::Step()':
                steps += int(line.split()[0][6:])
    return dict(zip(events, totals)), steps


def cache_run(build, kind, outdir, n=1000):
    caches = cache_sizes()
    d1, ll = caches.get('L1d', 48 << 10), caches.get('L2', 1 << 20)
    out = os.path.join(outdir, f'{abs(hash(build))}.{kind}.out')
    # One iteration after the benchmark's ten warm-up steps.
    cmd = ['valgrind', '--tool=callgrind', '--cache-sim=yes', f'--D1={d1},12,64', f'--LL={ll},16,64',
           '--toggle-collect=sim::World::Step()', f'--callgrind-out-file={out}', bench_binary(build),
           f'--benchmark_filter=^BM_World/{kind}/{n}$', '--benchmark_min_time=0.000001']
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ev, steps = callgrind_totals(out)
    frames = steps * n
    lines = ev.get('ILmr', 0) + ev.get('DLmr', 0) + ev.get('DLmw', 0)
    return {'instr': ev['Ir'] / frames, 'lines': lines / frames, 'd1': (ev.get('D1mr', 0) + ev.get('D1mw', 0)) / frames}


def cache_part(builds):
    with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(JOBS) as pool:
        jobs = {(label, kind): pool.submit(cache_run, b, kind, tmp) for label, b in builds for kind in CACHE_KINDS}
        res = {k: j.result() for k, j in jobs.items()}
    caches = cache_sizes()
    head = ['1000 capsules, per capsule-frame'] + [label for label, _ in builds]
    if len(builds) == 2:
        head.append('new / old')
    rows = []
    for kind, what in (('free', 'free'), ('docked', 'docked in pairs')):
        for key, name in (('instr', 'instructions'), ('lines', 'lines missed in L2')):
            vals = [res[(label, kind)][key] for label, _ in builds]
            row = [f'{what}: {name}'] + [f'{v:,.0f}' if key == 'instr' else f'{v:.1f}' for v in vals]
            if len(vals) == 2:
                row.append(f'{vals[1] / vals[0]:.2f}')
            rows.append(row)
    note = (f'callgrind\'s cache simulation (L1d {kib(caches.get("L1d", 48 << 10))}, last level modelled as one '
            f'core\'s L2 of {kib(caches.get("L2", 1 << 20))}) of `World::Step` in `BM_World/<kind>/1000`, its ten '
            'warm-up steps and one timed step')
    return table(head, rows), note


# --- time ----------------------------------------------------------------------------------------------------

def bench_json(build, extra=(), env=None):
    cmd = [bench_binary(build), '--benchmark_format=json', '--benchmark_min_time=0.2', *extra]
    out = subprocess.run(cmd, check=True, capture_output=True, text=True,
                         env=None if env is None else {**os.environ, **env}).stdout
    return {b['name']: b for b in json.loads(out)['benchmarks']}


# glibc's allocator with its heap on transparent huge pages (where the kernel gives them on madvise).
HUGE_PAGES = {'GLIBC_TUNABLES': 'glibc.malloc.hugetlb=1'}


def huge_pages_part(builds, rounds):
    """The fleet's ends (the first size and 10 000) with the heap on huge pages and without, in turns."""
    label, build = builds[-1]
    flt = ['--benchmark_filter=BM_World/.*/(1|2|10000)$']
    runs = {'without': [], 'with': []}
    for _ in range(rounds):
        runs['without'].append(bench_json(build, flt))
        runs['with'].append(bench_json(build, flt, HUGE_PAGES))
    names = sorted({n for r in runs['without'] for n in r})
    rows = []
    for kind in ('free', 'docked', 'docked_after'):
        kn = sorted(n for n in names if n.startswith(f'BM_World/{kind}/'))
        if len(kn) < 2:
            continue
        first, last = sorted(kn, key=lambda n: int(n.split('/')[-1]))
        cells = []
        for way in ('without', 'with'):
            f = statistics.median(r[first]['per_capsule'] for r in runs[way])
            t = statistics.median(r[last]['per_capsule'] for r in runs[way])
            cells.append(f'{t * 1e6:.3f} µs ({t / f:.2f}×)')
        ratio = statistics.median(b[last]['per_capsule'] / a[last]['per_capsule']
                                  for a, b in zip(runs['without'], runs['with']))
        rows.append([f'{kind} 10,000'] + cells + [f'{ratio:.2f}'])
    head = ['Capsules, per capsule-frame (× the first)', 'without huge pages', 'with', 'with / without']
    return table(head, rows), (f'kq2_bench of {label}, median of {rounds} rounds, the two in turns; with: '
                               f'GLIBC_TUNABLES={HUGE_PAGES["GLIBC_TUNABLES"]}')


def time_part(builds, rounds):
    runs = {label: [] for label, _ in builds}
    for _ in range(rounds):
        for label, build in builds:  # in turns, old then new, so that both see the same minutes
            runs[label].append(bench_json(build))

    def median(label, name, field):
        vals = [r[name][field] for r in runs[label] if name in r and field in r[name]]
        return statistics.median(vals) if vals else None

    def paired_ratio(name, field):
        if len(builds) != 2:
            return None
        (a, _), (b, _) = builds
        ratios = [rb[name][field] / ra[name][field] for ra, rb in zip(runs[a], runs[b])
                  if name in ra and name in rb and ra[name][field] > 0]
        return statistics.median(ratios) if ratios else None

    labels = [label for label, _ in builds]
    ratio_head = ['new / old'] if len(builds) == 2 else []

    def us(v):
        return '–' if v is None else f'{v * 1e6:.3f} µs' if v < 1e-5 else f'{v * 1e6:.1f} µs'

    def shown(name):
        return re.sub(r'/iterations:\d+$', '', name)

    def seconds(b):
        unit = {'ns': 1e-9, 'us': 1e-6, 'ms': 1e-3, 's': 1.0}[b['time_unit']]
        return b['real_time'] * unit

    for label in labels:  # times in seconds, whatever unit each benchmark reports
        for r in runs[label]:
            for b in r.values():
                b['seconds'] = seconds(b)

    names = sorted({n for label in labels for r in runs[label] for n in r})
    steps = [n for n in names if n.startswith(('BM_CapsulePrePostStep/', 'BM_WholeStep/'))]
    rows = []
    for n in steps:
        cells = []
        for label in labels:
            t, a = median(label, n, 'seconds'), median(label, n, 'allocs_per_frame')
            cells.append('–' if t is None else f'{us(t)}, {a:g}' if a is not None else us(t))
        r = paired_ratio(n, 'seconds')
        rows.append([f'`{shown(n)}`'] + cells + ([f'{r:.2f}' if r else '–'] if ratio_head else []))
    steps_table = table(['Benchmark (time, allocations per frame)'] + labels + ratio_head, rows)

    fleet_rows = []
    for kind in ('free', 'docked', 'docked_after'):
        ns = sorted({int(n.split('/')[-1]) for n in names if n.startswith(f'BM_World/{kind}/')})
        first = {label: median(label, f'BM_World/{kind}/{ns[0]}', 'per_capsule') for label in labels}
        for n in ns:
            name = f'BM_World/{kind}/{n}'
            cells = []
            for label in labels:
                v = median(label, name, 'per_capsule')
                cells.append('–' if v is None else f'{v * 1e6:.3f} µs ({v / first[label]:.2f}×)')
            r = paired_ratio(name, 'per_capsule')
            fleet_rows.append([f'{kind} {n:,}'] + cells + ([f'{r:.2f}' if r else '–'] if ratio_head else []))
    fleet_table = table(['Capsules, per capsule-frame (× the first)'] + labels + ratio_head, fleet_rows)

    mem_name = next((n for n in names if n.startswith('BM_MemoryPerCapsule')), '')
    mem = [median(label, mem_name, 'KiB_per_capsule') for label in labels]
    # BM_MemoryPerCapsule creates a thousand capsules and steps them ten times: its time is that of creation.
    made = [median(label, mem_name, 'seconds') for label in labels]
    mem_line = 'Memory per capsule: ' + ', '.join(
        f'{label} {m:.1f} KiB' for label, m in zip(labels, mem) if m is not None) + '. Creating a capsule ' + \
        '(a thousand of them and ten steps, divided by a thousand): ' + ', '.join(
        f'{label} {t / 1000 * 1e3:.3f} ms' for label, t in zip(labels, made) if t is not None) + '.'
    note = (f'kq2_bench, median of {rounds} rounds' + (', the builds in turns, ratios taken round by round'
                                                       if len(builds) == 2 else ''))
    return steps_table, fleet_table + '\n\n' + mem_line, note


# --- descent -------------------------------------------------------------------------------------------------

def cpu_seconds(cmd):
    """User plus system time of one run of `cmd`, as the kernel accounts the finished child."""
    with open(os.devnull, 'w') as null:
        p = subprocess.Popen(cmd, stdout=null, stderr=null)
        _, status, usage = os.wait4(p.pid, 0)
    if status != 0 and os.waitstatus_to_exitcode(status) not in (0, 2):
        fail(f'{" ".join(cmd)} failed')
    return usage.ru_utime + usage.ru_stime


def descent_part(builds, runs):
    """The default mission flown whole by the runner (load, flight, summary), in turns."""
    times = {label: [] for label, _ in builds}
    load = [os.getloadavg()[0]]
    for _ in range(runs):
        for label, build in builds:
            times[label].append(cpu_seconds([os.path.join(build, 'app', 'kq2sim')]))
    load.append(os.getloadavg()[0])
    labels = [label for label, _ in builds]

    def spread(values, fmt):
        return f'{fmt.format(statistics.median(values))} ({fmt.format(min(values))} – {fmt.format(max(values))})'

    row = ['default mission, CPU seconds'] + [spread(times[label], '{:.3f}') for label in labels]
    head = ['Whole run (median, min – max)'] + labels
    if len(builds) == 2:
        a, b = labels
        row.append(spread([tb / ta for ta, tb in zip(times[a], times[b])], '{:.2f}'))
        head.append('new / old, pair by pair')
    rows = [row]
    if shutil.which('valgrind'):
        with tempfile.TemporaryDirectory() as tmp, concurrent.futures.ThreadPoolExecutor(len(builds)) as pool:
            instr = dict(zip(labels, pool.map(lambda b: descent_instructions(b, tmp), [b for _, b in builds])))
        rows.append(['default mission, instructions (callgrind)'] + [f'{instr[label]:,}' for label in labels] +
                    ([f'{instr[labels[1]] / instr[labels[0]]:.3f}'] if len(builds) == 2 else []))
    note = (f'CPU: {runs} runs of each, in turns; load average {load[0]:.1f} before, {load[1]:.1f} after, on '
            f'{os.cpu_count()} cores')
    return table(head, rows), note


def descent_instructions(build, outdir):
    """Instructions of one whole run of the default mission, as callgrind counts them (load average aside)."""
    out = os.path.join(outdir, f'{abs(hash(build))}.descent.out')
    subprocess.run(['valgrind', '--tool=callgrind', f'--callgrind-out-file={out}', os.path.join(build, 'app', 'kq2sim')],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return callgrind_totals(out)[0]['Ir']


def timed(cmd):
    """User plus system time of one run of `cmd` and of the children it waited for (wait4), and its wall time."""
    with open(os.devnull, 'w') as null:
        start = time.monotonic()
        p = subprocess.Popen(cmd, stdout=null, stderr=null)
        _, status, usage = os.wait4(p.pid, 0)
        wall = time.monotonic() - start
    if status != 0 and os.waitstatus_to_exitcode(status) not in (0, 2):
        fail(f'{" ".join(cmd)} failed')
    return usage.ru_utime + usage.ru_stime, wall


def dispersion_part(builds, flights, jobs, runs):
    """A dispersed set of the default mission, the builds in turns."""
    cpu = {label: [] for label, _ in builds}
    wall = {label: [] for label, _ in builds}
    load = [os.getloadavg()[0]]
    for _ in range(runs):
        for label, build in builds:
            c, w = timed([os.path.join(build, 'app', 'kq2sim'), '--dispersion', str(flights), '--jobs', str(jobs)])
            cpu[label].append(c)
            wall[label].append(w)
    load.append(os.getloadavg()[0])
    labels = [label for label, _ in builds]
    med = statistics.median
    figures = [
        (f'wall time of {flights:,} flights on {jobs} processes', lambda l: wall[l], '{:.2f} s'),
        ('CPU time of all its processes', lambda l: cpu[l], '{:.1f} s'),
        ('CPU time per flight', lambda l: [c / flights for c in cpu[l]], '{:.3f} s'),
        ('wall time over the limit of its CPU time on the processes', lambda l: [w / (c / jobs) for w, c in
                                                                                 zip(wall[l], cpu[l])], '{:.2f}×'),
    ]
    rows = []
    for name, values, fmt in figures:
        cells = [f'{fmt.format(med(values(l)))} ({fmt.format(min(values(l)))} – {fmt.format(max(values(l)))})'
                 for l in labels]
        if len(builds) == 2:
            a, b = labels
            cells.append(f'{med(vb / va for va, vb in zip(values(a), values(b))):.2f}')
        rows.append([name] + cells)
    head = ['Dispersed set (median, min – max)'] + labels + (['new / old'] if len(builds) == 2 else [])
    note = (f'{runs} runs of each, in turns; load average {load[0]:.1f} before, {load[1]:.1f} after, on '
            f'{os.cpu_count()} cores')
    return table(head, rows), note


# --- runner --------------------------------------------------------------------------------------------------

def runner_run(build):
    out = subprocess.run([os.path.join(HERE, 'callgrind.sh'), build], check=True, capture_output=True, text=True,
                         cwd=REPO).stdout
    res = {}
    for line in out.splitlines():
        f = line.split()
        if len(f) == 3 and re.fullmatch(r'[\d.]+', f[1]):
            res[f[0]] = (float(f[1]), float(f[2]))
    return res


def runner_part(builds):
    with concurrent.futures.ThreadPoolExecutor(len(builds)) as pool:
        res = dict(zip([label for label, _ in builds], pool.map(runner_run, [b for _, b in builds])))
    labels = [label for label, _ in builds]
    phases = list(res[labels[-1]])
    rows = [[p] + [f'{res[label][p][0]:,.0f}, {res[label][p][1]:g}' if p in res[label] else '–' for label in labels]
            for p in phases]
    return table(['Phase (instructions, mallocs per frame)'] + labels, rows), 'bench/callgrind.sh'


# --- the README ----------------------------------------------------------------------------------------------

def table(head, rows):
    lines = ['| ' + ' | '.join(head) + ' |', '|' + '---|' * len(head)]
    lines += ['| ' + ' | '.join(r) + ' |' for r in rows]
    return '\n'.join(lines)


def git_commit(build):
    src = REPO
    cache = os.path.join(build, 'CMakeCache.txt')
    for line in read(cache).splitlines():
        if line.startswith('CMAKE_HOME_DIRECTORY:'):
            src = line.split('=', 1)[1]
    r = subprocess.run(['git', '-C', src, 'rev-parse', '--short', 'HEAD'], capture_output=True, text=True)
    # The README this script writes is no change of what it measures.
    dirty = subprocess.run(['git', '-C', src, 'status', '--porcelain', '--untracked-files=no', '--', '.',
                            ':!bench/README.md'], capture_output=True, text=True).stdout.strip()
    return (r.stdout.strip() or 'unknown') + (' with changes' if dirty else '')


def replace_part(text, part, body):
    begin, end = f'<!-- figures:{part} -->', f'<!-- /figures:{part} -->'
    pattern = re.compile(re.escape(begin) + '.*?' + re.escape(end), re.S)
    if not pattern.search(text):
        fail(f'bench/README.md has no {begin} ... {end}')
    return pattern.sub(lambda _: f'{begin}\n{body}\n{end}', text)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--build', default=os.path.join(REPO, 'build', 'bench'))
    ap.add_argument('--old', help='the bench build of an earlier commit, measured side by side')
    ap.add_argument('--rounds', type=int, default=3)
    ap.add_argument('--only', default='machine,cache,time,descent,runner,dispersion')
    ap.add_argument('--set', type=int, default=1000, help='flights of the dispersed set')
    ap.add_argument('--jobs', type=int, default=os.cpu_count(), help='processes of the dispersed set')
    ap.add_argument('--print', action='store_true', help='print the tables instead of writing bench/README.md')
    args = ap.parse_args()
    parts = args.only.split(',')
    unknown = set(parts) - {'machine', 'cache', 'time', 'descent', 'runner', 'dispersion'}
    if unknown:
        fail(f'unknown part {", ".join(sorted(unknown))} (machine, cache, time, descent, runner, dispersion)')
    builds = ([(f'old ({git_commit(args.old)})', os.path.abspath(args.old))] if args.old else []) + [
        (f'new ({git_commit(args.build)})' if args.old else f'now ({git_commit(args.build)})',
         os.path.abspath(args.build))]
    for _, b in builds:
        bench_binary(b)
    if ('cache' in parts or 'runner' in parts) and subprocess.run(['sh', '-c', 'command -v valgrind'],
                                                                  capture_output=True).returncode:
        fail('valgrind is not installed (apt-get install valgrind)')

    out = {}
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime('%Y-%m-%d %H:%M UTC')
    if 'machine' in parts:
        out['machine'] = f'Measured {stamp} on {machine()}; bench builds (Release) of ' + ', '.join(
            label for label, _ in builds) + '.'
    if 'cache' in parts:
        t, note = cache_part(builds)
        out['cache'] = t + f'\n\n{note}.'
    if 'time' in parts:
        steps, fleet, note = time_part(builds, args.rounds)
        out['steps'] = steps + f'\n\n{note}.'
        out['fleet'] = fleet + f'\n\n{note}.'
        t, note = huge_pages_part(builds, args.rounds)
        out['hugepages'] = t + f'\n\n{note}.'
    if 'descent' in parts:
        t, note = descent_part(builds, 3 * args.rounds)
        out['descent'] = t + f'\n\n{note}.'
    if 'runner' in parts:
        t, note = runner_part(builds)
        out['runner'] = t + f'\n\n{note}, run on each build.'
    if 'dispersion' in parts:
        t, note = dispersion_part(builds, args.set, args.jobs, args.rounds)
        out['dispersion'] = t + f'\n\n{note}.'

    if args.print:
        for part, body in out.items():
            print(f'## {part}\n\n{body}\n')
        return
    with open(README) as f:
        text = f.read()
    for part, body in out.items():
        text = replace_part(text, part, body)
    with open(README, 'w') as f:
        f.write(text)
    print('bench/README.md: ' + ', '.join(out) + ' written')


if __name__ == '__main__':
    main()
