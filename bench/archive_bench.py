#!/usr/bin/env python3
"""A fax archive to PDF and to TIFF on all cores: quillon-cli convert over
the whole archive against xargs -P running libtiff's tools on each file, as
a user without Quillon would (raw files: fax2tiff, then tiff2pdf for PDF;
TIFF files: tiffcp, or tiff2pdf for PDF; the other families they cannot
read). Prints files per second for each and their ratio, and quillon-cli's
peak resident size (/usr/bin/time -v), for each archive size asked: the
first N files of one archive made by bench/make_archive.py, so that the
smaller archive is a sample of the larger one.

quillon-cli gets the files by --files-from (and --tree, --report, --jobs)
when its convert --help lists them, else as operands through xargs without
-P (quillon-cli uses every core itself) into one output folder; the
archive's file names never repeat, so the outputs' do not collide.

usage: archive_bench.py --cli QUILLON_CLI [--counts 2000,20000] [--jobs N]
                        [--work DIR] [--archive DIR] [--runs N] [--no-peers]
                        [--check N] [--cap-mb MB] [--keep]

--archive reuses an archive made before (else one of the largest count is
made in the work folder, and removed with it unless --keep). --check N
has N outputs of each run, chosen at random, read whole by qpdf --check or
tiffinfo -D, and those of every damaged input checked as files. Needs gs, tiffcp, fax2tiff, tiff2pdf and /usr/bin/time; qpdf and
tiffinfo for --check.
"""
import argparse
import concurrent.futures
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
import make_archive  # noqa: E402

# One file for the peers, run by xargs -L 1: KIND IN OUT [fax2tiff options].
# ulimit caps what fax2tiff writes when damaged data makes it run on, and
# its CPU time.
PEER_SCRIPT = {
    'pdf': r'''ulimit -f %(blocks)d -t 60
kind=$1 in=$2 out=$3; shift 3
case $kind in
raw) t=$out.fax2tiff.tif
     fax2tiff -8 "$@" -o "$t" "$in" && tiff2pdf -o "$out" "$t"
     rm -f "$t";;
tiff) tiff2pdf -o "$out" "$in";;
esac
exit 0''',
    'tiff': r'''ulimit -f %(blocks)d -t 60
kind=$1 in=$2 out=$3; shift 3
case $kind in
raw) fax2tiff "$@" -o "$out" "$in";;
tiff) tiffcp "$in" "$out";;
esac
exit 0''',
}

EXTENSION = {'pdf': '.pdf', 'tiff': '.tif'}

# Peak RSS moves by a few MB from run to run (allocator, page cache): a
# bound that holds it is at most this much higher at the largest count.
RSS_GROWTH_ALLOWED = 1.15


def read_manifest(root):
    rows = []
    with open(os.path.join(root, 'manifest.tsv')) as f:
        for line in f:
            if line.startswith('#') or not line.strip():
                continue
            path, kind, variant, options, pages, damage = line.rstrip('\n').split('\t')
            rows.append({'path': path, 'kind': kind, 'variant': variant,
                         'options': [] if options == '-' else options.split(), 'pages': int(pages),
                         'damage': damage})
    return rows


def convert_options(cli):
    """The batch options quillon-cli convert --help lists."""
    text = subprocess.run([cli, 'convert', '--help'], capture_output=True, text=True).stdout
    return {option for option in ('--files-from', '--tree', '--report', '--jobs') if option in text}


def ours_command(cli, options, fmt, inputs, list_path, out, report, jobs):
    """The command: quillon-cli reading the list itself, or xargs giving it
    the NUL-separated names as operands."""
    argv = [cli, 'convert', '--to', fmt]
    if '--jobs' in options:
        argv += ['--jobs', str(jobs)]
    if '--tree' in options:
        argv += ['--tree', inputs]
    if '--report' in options:
        argv += ['--report', report]
    argv += ['-o', out + '/']
    if '--files-from' in options:
        return argv + ['--files-from', list_path]
    # xargs' own default of 128 KB would cut the list into runs of some
    # 5000 names, each ending with idle cores while its last files finish:
    # room for every name lets one quillon-cli convert the whole archive.
    room = os.sysconf('SC_ARG_MAX') - 64 * 1024
    return ['xargs', '-0', '-s', str(room), '-a', list_path] + argv


def time_figures(time_log):
    """Peak resident size (MB) and CPU seconds (user and system) from
    /usr/bin/time -v; for xargs those of its children."""
    figures = {}
    with open(time_log) as f:
        for line in f:
            name, _, value = line.strip().rpartition(': ')
            figures[name] = value
    rss = int(figures.get('Maximum resident set size (kbytes)', '0')) / 1024.0
    cpu = float(figures.get('User time (seconds)', 'nan')) + float(figures.get('System time (seconds)', 'nan'))
    return rss, cpu


def count_outputs(out, ext):
    files, size = 0, 0
    for folder, _, names in os.walk(out):
        for name in names:
            if name.lower().endswith(ext):
                files += 1
                size += os.path.getsize(os.path.join(folder, name))
    return files, size


def report_statuses(report):
    counts = {}
    if not os.path.exists(report):
        return counts
    with open(report) as f:
        for line in f:
            try:
                status = json.loads(line).get('status', '?')
            except ValueError:
                status = 'unreadable line'
            counts[status] = counts.get(status, 0) + 1
    return counts


def judged_bad(path, decode):
    """Whether a judge finds the output broken: qpdf --check for a PDF,
    tiffinfo for a TIFF file (with DECODE, its strips too: tiffinfo names a
    bad strip on stderr but exits 0)."""
    if path.lower().endswith('.pdf'):
        argv = ['qpdf', '--check', path]
    else:
        argv = ['tiffinfo'] + (['-D'] if decode else []) + [path]
    result = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return result.returncode != 0 or (not path.lower().endswith('.pdf') and
                                      (decode and result.stderr.strip() or b'Error' in result.stderr))


def outputs_by_stem(out, ext):
    """Every output, by its name without the extension (the archive's names
    never repeat)."""
    return {os.path.splitext(name)[0]: os.path.join(folder, name) for folder, _, names in os.walk(out)
            for name in names if name.lower().endswith(ext)}


def check_outputs(out, ext, rows, count, rng):
    """Judges COUNT outputs at random, whole (strips decoded), and the
    outputs of every damaged input, as files (damaged data stays damaged).
    Returns (checked, bad, damaged inputs, their outputs, bad ones)."""
    found = outputs_by_stem(out, ext)
    chosen = rng.sample(sorted(found.values()), min(count, len(found)))
    damaged = [os.path.splitext(os.path.basename(row['path']))[0] for row in rows if row['damage'] != '-']
    of_damaged = [found[stem] for stem in damaged if stem in found]
    with concurrent.futures.ThreadPoolExecutor(max_workers=8) as pool:
        bad = [p for p, b in zip(chosen, pool.map(lambda p: judged_bad(p, True), chosen)) if b]
        bad_damaged = [p for p, b in zip(of_damaged, pool.map(lambda p: judged_bad(p, False), of_damaged)) if b]
    return len(chosen), bad, len(damaged), len(of_damaged), bad_damaged


def timed(argv, cwd, stdin_path=None, stderr_path=os.devnull):
    start = time.monotonic()
    with open(stdin_path or os.devnull, 'rb') as stdin, open(stderr_path, 'wb') as stderr:
        result = subprocess.run(argv, cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL, stderr=stderr)
    return time.monotonic() - start, result.returncode


def run_ours(args, options, fmt, inputs, rows, work):
    list_path = os.path.join(work, 'files.list')
    # Operands are named from the archive's folder, which keeps the names of
    # 20,000 files within one command line.
    reads_list = '--files-from' in options
    with open(list_path, 'w') as f:
        f.write(''.join((os.path.join(inputs, row['path']) + '\n') if reads_list else (row['path'] + '\0')
                        for row in rows))
    out = os.path.join(work, 'ours-' + fmt)
    report = os.path.join(work, 'ours-%s.jsonl' % fmt)
    time_log = os.path.join(work, 'time.log')
    argv = ours_command(args.cli, options, fmt, inputs, list_path, out, report, args.jobs)
    os.makedirs(out)
    seconds, rc = timed(['/usr/bin/time', '-v', '-o', time_log] + argv, inputs,
                        stderr_path=os.path.join(work, 'ours-%s.stderr' % fmt))
    rss, cpu = time_figures(time_log)
    result = {'seconds': seconds, 'exit': rc, 'rss_mb': rss, 'cpu_seconds': cpu,
              'outputs': count_outputs(out, EXTENSION[fmt]), 'statuses': report_statuses(report),
              'argv': argv}
    if args.check:
        result['check'] = check_outputs(out, EXTENSION[fmt], rows, args.check, random.Random(len(rows)))
    shutil.rmtree(out)
    return result


def run_peers(args, fmt, inputs, rows, work):
    out = os.path.join(work, 'peers-' + fmt)
    os.makedirs(out)
    jobs_path = os.path.join(work, 'peer-jobs.txt')
    ext = EXTENSION[fmt]
    with open(jobs_path, 'w') as f:
        for row in rows:
            name = os.path.splitext(os.path.basename(row['path']))[0] + ext
            f.write(' '.join([row['kind'], os.path.join(inputs, row['path']), os.path.join(out, name)] +
                             row['options']) + '\n')
    script = PEER_SCRIPT[fmt] % {'blocks': args.cap_mb * 1024}
    time_log = os.path.join(work, 'time.log')
    argv = ['xargs', '-L', '1', '-P', str(args.jobs), 'sh', '-c', script, 'peer']
    seconds, rc = timed(['/usr/bin/time', '-v', '-o', time_log] + argv, inputs, stdin_path=jobs_path)
    result = {'seconds': seconds, 'exit': rc, 'cpu_seconds': time_figures(time_log)[1],
              'outputs': count_outputs(out, ext)}
    if args.check:
        result['check'] = check_outputs(out, ext, rows, args.check, random.Random(len(rows)))
    shutil.rmtree(out)
    return result


def median_run(runs):
    """The run of median time (the first of two middles)."""
    return sorted(runs, key=lambda r: r['seconds'])[(len(runs) - 1) // 2]


def print_run(label, count, run, load):
    files, size = run['outputs']
    line = '%-22s %6d files %7.2f s %6.0f files/s %7.1f CPU s %6d outputs %7.1f MB' % (
        label, count, run['seconds'], count / run['seconds'], run['cpu_seconds'], files, size / 1e6)
    if 'rss_mb' in run:
        line += '  peak RSS %.1f MB' % run['rss_mb']
    print(line + '  load %.1f' % load, flush=True)
    if run.get('statuses'):
        print('%22s report: %s' % ('', ', '.join('%s %d' % kv for kv in sorted(run['statuses'].items()))))
    if 'check' in run:
        checked, bad, damaged, of_damaged, bad_damaged = run['check']
        print('%22s judged: %d outputs at random, %d bad; %d damaged inputs, %d outputs, %d bad%s' % (
            '', checked, len(bad), damaged, of_damaged, len(bad_damaged),
            (': ' + ' '.join(os.path.basename(p) for p in (bad + bad_damaged)[:4])) if bad or bad_damaged else ''))


def bench_format(args, options, inputs, all_rows, work, fmt):
    """Runs the three jobs of one output kind, interleaved, ARGS.runs times:
    quillon-cli over every file it takes, quillon-cli over the files the
    peers can read (for the ratio), and the peers."""
    # quillon-cli refuses to convert a TIFF file to TIFF ("is a TIFF file
    # already"), so the TIFF job is the archive's other files.
    rows = [row for row in all_rows if fmt == 'pdf' or row['kind'] != 'tiff']
    peer_rows = [row for row in rows if row['kind'] != 'other']
    runs = {'whole': [], 'same': [], 'peers': []}
    for _ in range(args.runs):
        runs['whole'].append(run_ours(args, options, fmt, inputs, rows, work))
        if not args.no_peers:
            runs['same'].append(run_ours(args, options, fmt, inputs, peer_rows, work))
            runs['peers'].append(run_peers(args, fmt, inputs, peer_rows, work))
    load = os.getloadavg()[0]
    whole = median_run(runs['whole'])
    print_run('quillon-cli to ' + fmt.upper(), len(rows), whole, load)
    print('%22s peak RSS over the runs: %s MB' % ('', ', '.join('%.1f' % r['rss_mb'] for r in runs['whole'])))
    result = {'whole': whole, 'count': len(rows)}
    if not args.no_peers:
        same = median_run(runs['same'])
        peers = median_run(runs['peers'])
        print_run('  the peers\' files', len(peer_rows), same, load)
        print_run('xargs -P %d peers' % args.jobs, len(peer_rows), peers, load)
        ratio = statistics.median(p['seconds'] / o['seconds'] for o, p in zip(runs['same'], runs['peers']))
        print('%22s quillon-cli %.2f times the peers\' files per second (median of the runs\' ratios)' % ('', ratio))
        result.update(same=same, peers=peers, ratio=ratio)
    return result


def bench_count(args, options, inputs, rows, work):
    return {fmt: bench_format(args, options, inputs, rows, work, fmt) for fmt in ('pdf', 'tiff')}


def print_rss_verdict(results, counts):
    """Peak RSS must not grow with the count of files: the largest count's
    over the smallest's, per output kind, within RSS_GROWTH_ALLOWED."""
    smallest, largest = min(counts), max(counts)
    for fmt in ('pdf', 'tiff'):
        low = results[smallest][fmt]['whole']['rss_mb']
        high = results[largest][fmt]['whole']['rss_mb']
        verdict = 'flat' if high <= low * RSS_GROWTH_ALLOWED else 'GROWS with the count'
        print('peak RSS of quillon-cli to %s: %.1f MB at %d files, %.1f MB at %d: %s' % (
            fmt.upper(), low, smallest, high, largest, verdict))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--cli', required=True)
    parser.add_argument('--counts', default='2000,20000')
    parser.add_argument('--jobs', type=int, default=os.cpu_count() or 1)
    parser.add_argument('--work', help='folder for the archive and outputs (default: a new one in /tmp)')
    parser.add_argument('--archive', help='an archive made by make_archive.py before')
    parser.add_argument('--runs', type=int, default=1, help='runs of each; the median is printed')
    parser.add_argument('--no-peers', action='store_true')
    parser.add_argument('--check', type=int, default=0, metavar='N')
    parser.add_argument('--cap-mb', type=int, default=64, help="cap on each peer tool's files")
    parser.add_argument('--keep', action='store_true', help='keep the archive made')
    args = parser.parse_args()
    args.cli = os.path.abspath(args.cli)
    counts = [int(c) for c in args.counts.split(',')]
    if min(counts) < 1 or args.jobs < 1 or args.runs < 1:
        sys.exit('counts, --jobs and --runs must be positive')
    for tool in ('gs', 'tiffcp', 'fax2tiff', 'tiff2pdf', '/usr/bin/time'):
        if shutil.which(tool) is None:
            sys.exit('%s is needed' % tool)

    work = tempfile.mkdtemp(prefix='quillon-archive-bench-', dir=args.work)
    try:
        root = args.archive
        if root is None:
            root = os.path.join(work, 'archive')
            start = time.monotonic()
            make_archive.make_archive(root, args.cli, count=max(counts))
            print('made an archive of %d files in %.1f s' % (max(counts), time.monotonic() - start))
        rows = read_manifest(root)
        if max(counts) > len(rows):
            sys.exit('the archive holds %d files' % len(rows))
        options = convert_options(args.cli)
        print('quillon-cli convert options: %s; %d jobs; load %.1f %.1f %.1f at the start' % (
            ' '.join(sorted(options)) or 'operands only', args.jobs, *os.getloadavg()), flush=True)
        results = {}
        for count in counts:
            results[count] = bench_count(args, options, os.path.join(root, 'in'), rows[:count], work)
        print('command: ' + ' '.join(results[counts[-1]]['pdf']['whole']['argv']))
        print_rss_verdict(results, counts)
    finally:
        if args.keep and args.archive is None:
            print('archive kept in %s' % os.path.join(work, 'archive'))
            for name in os.listdir(work):
                if name != 'archive':
                    path = os.path.join(work, name)
                    shutil.rmtree(path) if os.path.isdir(path) else os.remove(path)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    main()
