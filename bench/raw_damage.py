#!/usr/bin/env python3
"""Damage table for raw fax streams: how many rows of a damaged headerless
CCITT stream quillon-cli gets back, against netpbm's g3topbm and libtiff's
fax2tiff.

Clean streams come from Ghostscript (faxg3, faxg32d, faxg4 of
tests/fixtures/judge-page.ps, 1 and 3 pages, 1728 x 2292 at 204 x 196 dpi),
the reference rows from its pbmraw device at the same size. Group 4 from
Ghostscript has no flag runs; a fourth stream has 4 bytes of 0xFF before
each page. Each stream is damaged with fixed seeds (bits flipped, a run of
bytes cut out, a run of random bytes put in), decoded by each tool with
its output capped in size and time, and scored:

  recovered  reference rows found in the tool's output in the same order
             (the longest common subsequence of the two row sequences, all
             pages of each laid end to end), so rows shifted up by dropped
             lines still count and rows out of order do not
  garbage    output rows outside that alignment

A row wider than the reference counts as the reference's row when its
first pixels are that row and the rest are white; a narrower one is taken
as padded with white (g3topbm widens its whole image to its longest line).

usage: raw_damage.py QUILLON_CLI [--seeds N] [--pages 1,3] [--jobs N]
                     [--bit-order msb|lsb|auto] [--timeout S] [--cap-mb MB]

Needs gs; g3topbm and tifftopnm (netpbm) and fax2tiff (libtiff-tools) for
the peers' columns, which read "n/a" without them.
"""
import argparse
import concurrent.futures
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
JUDGE_PAGE = os.path.join(HERE, '..', 'tests', 'fixtures', 'judge-page.ps')
GS_PAGE = ['-r204x196', '-g1728x2292']
FLAG_RUN = b'\xff' * 4

# name, Ghostscript device, quillon-cli options, fax2tiff options, g3topbm?
STREAMS = [
    ('G3 1D', 'faxg3', [], ['-1', '-M'], True),
    ('G3 2D', 'faxg32d', [], ['-2', '-M'], False),
    ('G4 flagless', 'faxg4', ['--g4-no-flags'], ['-4', '-M'], False),
    ('G4 with flags', 'faxg4', [], ['-4', '-M'], False),
]

DAMAGES = [('none', 0), ('flip', 1), ('flip', 10), ('flip', 100),
           ('cut', 1), ('cut', 16), ('cut', 256), ('insert', 16), ('insert', 256)]

DAMAGE_LABEL = {'flip': ('bit flipped', 'bits flipped'), 'cut': ('byte cut', 'bytes cut'),
                'insert': ('junk byte put in', 'junk bytes put in')}

TOOLS = ['quillon', 'g3topbm', 'fax2tiff']


class Capped:
    """Runs a command with its files capped (ulimit -f) and a time limit;
    the command gets a process group of its own, killed on timeout."""

    def __init__(self, cap_bytes, timeout):
        self.blocks = max(1, cap_bytes // 1024)   # bash counts 1024-byte blocks
        self.timeout = timeout
        self.lock = threading.Lock()
        self.live = set()
        self.stopped = False

    def stop(self):
        """Kills the runs under way and refuses new ones."""
        with self.lock:
            self.stopped = True
            for proc in self.live:
                try:
                    os.killpg(proc.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

    def run(self, argv, cwd, stdout_path=None):
        """Returns 'ok', 'exit N', 'timeout' or 'file cap'."""
        wrapped = ['bash', '-c', 'ulimit -f %d && exec "$@"' % self.blocks, 'capped'] + argv
        out = open(stdout_path, 'wb') if stdout_path else subprocess.DEVNULL
        try:
            with self.lock:
                if self.stopped:
                    raise RuntimeError('stopped')
                proc = subprocess.Popen(wrapped, cwd=cwd, stdout=out, stderr=subprocess.DEVNULL,
                                        stdin=subprocess.DEVNULL, start_new_session=True)
                self.live.add(proc)
            try:
                rc = proc.wait(timeout=self.timeout)
            except subprocess.TimeoutExpired:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
                return 'timeout'
            finally:
                with self.lock:
                    self.live.discard(proc)
        finally:
            if stdout_path:
                out.close()
        if rc == 0:
            return 'ok'
        if rc == -signal.SIGXFSZ:
            return 'file cap'
        return 'exit %d' % rc


def read_pbm_rows(data):
    """Rows (width, bytes) of every image in a P4 stream, pages in order;
    a cut-off last image gives the rows it holds whole."""
    rows = []
    i = 0
    n = len(data)

    def token():
        nonlocal i
        while i < n:
            c = data[i:i + 1]
            if c.isspace():
                i += 1
            elif c == b'#':
                while i < n and data[i:i + 1] not in (b'\n', b'\r'):
                    i += 1
            else:
                break
        start = i
        while i < n and not data[i:i + 1].isspace() and data[i:i + 1] != b'#':
            i += 1
        return data[start:i]

    while True:
        while i < n and data[i:i + 1].isspace():
            i += 1
        if i >= n:
            break
        if token() != b'P4':
            break
        try:
            width, height = int(token()), int(token())
        except ValueError:
            break
        i += 1   # the one whitespace byte before the raster
        stride = (width + 7) // 8
        whole = min(height, max(0, (n - i) // stride))
        for r in range(whole):
            rows.append((width, data[i + r * stride:i + (r + 1) * stride]))
        i += stride * height
        if whole < height:
            break
    return rows


def row_keys(rows, width):
    """Each row as a hashable key at the reference width: wider rows whose
    extra pixels are all white are cut to the width, narrower ones padded
    white; a row with black beyond the width gets a key matching nothing."""
    stride = (width + 7) // 8
    tail = width % 8
    last_mask = (0xff << (8 - tail)) & 0xff if tail else 0xff
    keys = []
    for w, row in rows:
        if w == width:
            body = row
        elif w > width:
            extra = row[stride:]
            edge = row[stride - 1] & (~last_mask & 0xff) if tail else 0
            if edge or any(extra):
                keys.append(('wide', len(keys)))
                continue
            body = row[:stride]
        else:
            body = row + bytes(stride - len(row))
        if tail:
            body = body[:-1] + bytes([body[-1] & last_mask])
        keys.append(bytes(body))
    return keys


def lcs_length(output, reference):
    """Length of the longest common subsequence, bit-parallel over the
    reference (Allison and Dix; Hyyro's form): one pass over the output,
    a few big-integer operations per output row that matches any
    reference row."""
    masks = {}
    for j, key in enumerate(reference):
        masks[key] = masks.get(key, 0) | (1 << j)
    full = (1 << len(reference)) - 1
    v = full
    for key in output:
        m = masks.get(key)
        if m is None:
            continue
        u = v & m
        v = ((v + u) | (v - u)) & full
    return len(reference) - bin(v).count('1')


def damage(data, kind, amount, rng):
    data = bytearray(data)
    if kind == 'flip':
        for bit in rng.sample(range(len(data) * 8), amount):
            data[bit >> 3] ^= 0x80 >> (bit & 7)
    elif kind == 'cut':
        start = rng.randrange(0, len(data) - amount + 1)
        del data[start:start + amount]
    elif kind == 'insert':
        at = rng.randrange(0, len(data) + 1)
        data[at:at] = bytes(rng.getrandbits(8) for _ in range(amount))
    return bytes(data)


def gs(device, pages, out):
    subprocess.run(['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-dAdjustWidth=0',
                    '-sDEVICE=' + device] + GS_PAGE + ['-sOutputFile=' + out]
                   + [JUDGE_PAGE] * pages, check=True, stdin=subprocess.DEVNULL)


def make_streams(work, pages_list):
    """{(stream name, pages): (bytes, reference keys)}"""
    streams = {}
    for pages in pages_list:
        ref_path = os.path.join(work, 'ref%d.pbm' % pages)
        gs('pbmraw', pages, ref_path)
        with open(ref_path, 'rb') as f:
            ref_rows = read_pbm_rows(f.read())
        os.remove(ref_path)
        width = ref_rows[0][0]
        ref = row_keys(ref_rows, width)
        for name, device, _, _, _ in STREAMS:
            path = os.path.join(work, 'clean.' + device)
            if name == 'G4 with flags':
                # A flag run before every page: the pages coded one by one.
                gs(device, 1, path)
                with open(path, 'rb') as f:
                    page = f.read()
                data = (FLAG_RUN + page) * pages
            else:
                gs(device, pages, path)
                with open(path, 'rb') as f:
                    data = f.read()
            os.remove(path)
            streams[(name, pages)] = (data, ref, width)
    return streams


def decode(tool, stream, data, job_dir, args, capped):
    """Rows the tool makes of the data, and how its run ended."""
    name, _, quillon_opts, fax2tiff_opts, g3topbm_ok = stream
    os.makedirs(job_dir)
    raw = os.path.join(job_dir, 'in.raw')
    with open(raw, 'wb') as f:
        f.write(data)
    rows = []
    try:
        if tool == 'quillon':
            end = capped.run([args.quillon, 'render', '--all', '--bit-order', args.bit_order]
                             + quillon_opts + [raw, '-o', 'out.pbm'], job_dir)
            outs = []
            for entry in os.listdir(job_dir):
                m = re.fullmatch(r'out(\d+)\.pbm', entry)
                if m:
                    outs.append((int(m.group(1)), entry))
            for _, entry in sorted(outs):
                with open(os.path.join(job_dir, entry), 'rb') as f:
                    rows += read_pbm_rows(f.read())
        elif tool == 'g3topbm':
            end = capped.run(['g3topbm', raw], job_dir, os.path.join(job_dir, 'out.pbm'))
            with open(os.path.join(job_dir, 'out.pbm'), 'rb') as f:
                rows = read_pbm_rows(f.read())
        else:
            end = capped.run(['fax2tiff'] + fax2tiff_opts + ['-o', 'out.tif', raw], job_dir)
            if os.path.exists(os.path.join(job_dir, 'out.tif')):
                pnm_end = capped.run(['tifftopnm', 'out.tif'], job_dir,
                                     os.path.join(job_dir, 'out.pbm'))
                if pnm_end != 'ok' and end == 'ok':
                    end = 'tifftopnm ' + pnm_end
                with open(os.path.join(job_dir, 'out.pbm'), 'rb') as f:
                    rows = read_pbm_rows(f.read())
    finally:
        shutil.rmtree(job_dir, ignore_errors=True)
    return rows, end


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('quillon', help='path of quillon-cli')
    parser.add_argument('--seeds', type=int, default=3, help='damaged copies per damage (3)')
    parser.add_argument('--pages', default='1,3', help='page counts of the streams (1,3)')
    parser.add_argument('--jobs', type=int, default=min(8, os.cpu_count() or 1))
    parser.add_argument('--bit-order', default='msb', choices=['msb', 'lsb', 'auto'],
                        help="quillon-cli's --bit-order (msb, as the peers are told)")
    parser.add_argument('--timeout', type=float, default=60, help='seconds per tool run (60)')
    parser.add_argument('--cap-mb', type=int, default=200, help='MB per file written (200)')
    args = parser.parse_args()
    args.quillon = os.path.abspath(args.quillon)
    pages_list = [int(p) for p in args.pages.split(',')]
    capped = Capped(args.cap_mb * 1024 * 1024, args.timeout)

    if shutil.which('gs') is None:
        sys.exit('raw_damage.py: needs Ghostscript (gs)')
    have = {'quillon': True,
            'g3topbm': shutil.which('g3topbm') is not None,
            'fax2tiff': shutil.which('fax2tiff') is not None
            and shutil.which('tifftopnm') is not None}

    # A terminating signal unwinds like an exception, so the scratch folder goes.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    work = tempfile.mkdtemp(prefix='quillon-damage-')
    try:
        streams = make_streams(work, pages_list)
        jobs = []   # (stream, pages, damage kind, amount, seed, tool)
        for stream in STREAMS:
            for pages in pages_list:
                for kind, amount in DAMAGES:
                    for seed in range(1 if kind == 'none' else args.seeds):
                        for tool in TOOLS:
                            if not have[tool] or (tool == 'g3topbm' and not stream[4]):
                                continue
                            jobs.append((stream, pages, kind, amount, seed, tool))

        def run(numbered):
            number, job = numbered
            stream, pages, kind, amount, seed, tool = job
            data, ref, width = streams[(stream[0], pages)]
            rng = random.Random('%s/%d/%s/%d/%d' % (stream[0], pages, kind, amount, seed))
            bad = damage(data, kind, amount, rng)
            job_dir = os.path.join(work, 'job%d' % number)
            rows, end = decode(tool, stream, bad, job_dir, args, capped)
            keys = row_keys(rows, width)
            got = lcs_length(keys, ref)
            return job, got, len(keys) - got, end

        results = {}
        odd = []
        pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
        try:
            for job, got, garbage, end in pool.map(run, enumerate(jobs)):
                stream, pages, kind, amount, seed, tool = job
                results.setdefault((stream[0], pages, kind, amount, tool), []).append((got, garbage))
                if end != 'ok':
                    odd.append('%s, %d page(s), %s %d, seed %d: %s %s'
                               % (stream[0], pages, kind, amount, seed, tool, end))
        except BaseException:
            capped.stop()
            raise
        finally:
            pool.shutdown(wait=True, cancel_futures=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print('Rows recovered in place out of the reference\'s (median over %d seeds, '
          'min in brackets); garbage rows (median); "ok" when Quillon\'s median is no '
          'lower than the better peer\'s.' % args.seeds)
    print()
    print('| stream | pages | damage | ref rows | Quillon | g3topbm | fax2tiff '
          '| garbage Q / g3 / f2t | Q >= peers |')
    print('|---|---|---|---|---|---|---|---|---|')
    rows_ok = rows_all = 0
    totals = {}   # (G3 1D or all, tool): rows recovered over every run
    lost = []
    for stream in STREAMS:
        for pages in pages_list:
            ref_rows = len(streams[(stream[0], pages)][1])
            for kind, amount in DAMAGES:
                med = {}
                cells = []
                garb = []
                for tool in TOOLS:
                    r = results.get((stream[0], pages, kind, amount, tool))
                    if not r:
                        cells.append('n/a')
                        garb.append('-')
                        continue
                    got = [g for g, _ in r]
                    med[tool] = statistics.median(got)
                    for scope in ('all', stream[0]):
                        totals[(scope, tool)] = totals.get((scope, tool), 0) + sum(got)
                    cells.append('%g (%d)' % (med[tool], min(got)) if len(got) > 1
                                 else '%g' % med[tool])
                    garb.append('%g' % statistics.median([x for _, x in r]))
                peers = [med[t] for t in ('g3topbm', 'fax2tiff') if t in med]
                if peers and 'quillon' in med:
                    rows_all += 1
                    ok = med['quillon'] >= max(peers)
                    rows_ok += ok
                    verdict = 'ok' if ok else '**no** (%+g)' % (med['quillon'] - max(peers))
                    if not ok:
                        lost.append('%s %dp %s %d' % (stream[0], pages, kind, amount))
                else:
                    verdict = '-'
                label = ('none' if kind == 'none' else
                         '%d %s' % (amount, DAMAGE_LABEL[kind][amount != 1]))
                print('| %s | %d | %s | %d | %s | %s | %s | %s | %s |'
                      % (stream[0], pages, label, ref_rows, cells[0], cells[1], cells[2],
                         ' / '.join(garb), verdict))
    print()
    print('Summary: Quillon recovers no fewer rows than the better peer in %d of %d rows%s.'
          % (rows_ok, rows_all, '; fewer in: ' + ', '.join(lost) if lost else ''))
    for scope, what in (('all', 'every stream'), ('G3 1D', 'G3 1D')):
        print('Rows recovered over all runs, %s: ' % what + ', '.join(
            '%s %d' % (tool, totals[(scope, tool)]) for tool in TOOLS
            if (scope, tool) in totals) + '.')
    if odd:
        print()
        print('Runs that did not end cleanly (their output up to then is scored):')
        for line in odd:
            print('- ' + line)


if __name__ == '__main__':
    main()
