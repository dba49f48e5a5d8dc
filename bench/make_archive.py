#!/usr/bin/env python3
"""Makes a fax archive for bench/archive_bench.py: COUNT files in nested
day folders (DIR/in/YYYY/MM/DD/fax-NNNNNN.EXT, 100 a folder by default), as
a fax server keeps them: mostly raw Group 3 and Group 4 streams and TIFF
files, a few of every other family, some of them damaged.

The pages are drawn once by Ghostscript (pbmraw) from
tests/fixtures/judge-page.ps and the drawings of
tests/fixtures/raw-drawings.ps, at fine and normal resolution, and coded
once each way (quillon-cli encode, and Ghostscript's TIFF devices for TIFF
files of another writer; tiffcp joins pages into multi-page TIFF files).
The other families are the files of samples/ under new names. Every
archive file is one of those coded files, written again; a damaged one has
bytes flipped or its end cut off. The choice of file, page and damage comes
from the seed alone, so one seed gives the same archive every time.

DIR/manifest.tsv names each file (path below DIR/in), its kind (raw, tiff
or other), the fax2tiff options that read a raw file, its page count and
its damage ("-" for none), so that the benchmark can run the peers as a
user who knows the archive would.

usage: make_archive.py DIR --cli QUILLON_CLI [--count N] [--seed S]
                       [--per-folder N] [--damaged FRACTION]

Needs Ghostscript (gs) and libtiff's tiffcp.
"""
import argparse
import concurrent.futures
import datetime
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, '..', 'tests', 'fixtures')
SAMPLES = os.path.join(HERE, '..', 'samples')
FIRST_DAY = datetime.date(2019, 1, 1)

# name, drawing of raw-drawings.ps (None: the judge page), fine?
PAGES = [
    ('judge-fine', None, True),
    ('judge-normal', None, False),
    ('cover-fine', 'cover-sheet', True),
    ('cover-normal', 'cover-sheet', False),
    ('form-fine', 'form', True),
    ('diagonals-normal', 'diagonals', False),
    ('blank-fine', 'nearly-blank', True),
    ('frame-normal', 'left-frame', False),
    ('hatching-fine', 'hatching', True),
]

# Dense hatching is a rare page in a real archive and the slowest to
# decode: it gets a small share of the draws.
PAGE_WEIGHTS = [4, 3, 3, 2, 2, 2, 2, 2, 1]

# The ways a file is made: name, kind, share of the archive (weight),
# extension (None: the sample's own), maker, and the fax2tiff options that
# read a raw file. "encode" and "gs" code one page, "multi" joins 2 to 4
# Ghostscript TIFF pages, "sample" is a file of samples/.
VARIANTS = [
    ('raw-g3-1d', 'raw', 20, '.g3', ('encode', ['--coding', 'g3']), ['-1', '-M']),
    ('raw-g3-1d-lsb', 'raw', 5, '.g3', ('encode', ['--coding', 'g3', '--bit-order', 'lsb']), ['-1', '-L']),
    ('raw-g3-2d', 'raw', 15, '.g3', ('encode', ['--coding', 'g32d']), ['-2', '-M']),
    ('raw-g4', 'raw', 10, '.g4', ('encode', []), ['-4', '-M']),
    ('tiff-g4', 'tiff', 12, '.tif', ('encode', []), None),
    ('tiff-g4-gs', 'tiff', 8, '.tif', ('gs', 'tiffg4'), None),
    ('tiff-g3-2d-gs', 'tiff', 6, '.tif', ('gs', 'tiffg32d'), None),
    ('tiff-g3-1d-gs', 'tiff', 4, '.tif', ('gs', 'tiffg3'), None),
    ('tiff-multi-g4', 'tiff', 10, '.tif', ('multi', 'tiffg4'), None),
    ('tiff-multi-g3-2d', 'tiff', 5, '.tif', ('multi', 'tiffg32d'), None),
    ('other', 'other', 5, None, ('sample', None), None),
]

MULTI_SETS = 6          # distinct multi-page files of each multi variant
DAMAGE_FLIPS = (1, 40)  # bytes flipped in a damaged file, at least and at most
DAMAGE_KEEP = (0.1, 0.9)  # share of a cut file that stays


def run(argv):
    result = subprocess.run(argv, stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0:
        raise RuntimeError('%s failed: %s' % (argv[0], result.stderr.decode(errors='replace')[:300]))


def page_geometry(fine):
    return (['-r204x196', '-g1728x2292'] if fine else ['-r204x98', '-g1728x1146'])


def gs_page(device, drawing, fine, out):
    argv = ['gs', '-q', '-dNOPAUSE', '-dBATCH', '-dSAFER', '-sDEVICE=' + device, '-sOutputFile=' + out]
    argv += page_geometry(fine)
    if drawing is None:
        argv.append(os.path.join(FIXTURES, 'judge-page.ps'))
    else:
        argv += ['-sDrawing=' + drawing, os.path.join(FIXTURES, 'raw-drawings.ps')]
    run(argv)


def make_page_variant(cli, work, page, variant):
    """Codes one page one way; returns the coded file's path."""
    name, drawing, fine = page
    vname, _, _, ext, (maker, arg), _ = variant
    out = os.path.join(work, '%s.%s%s' % (name, vname, ext))
    if maker == 'encode':
        resolution = '204x196' if fine else '204x98'
        run([cli, 'encode'] + arg + ['--resolution', resolution, os.path.join(work, name + '.pbm'), '-o', out])
    else:
        gs_page(arg, drawing, fine, out)
    return out


def make_multi(work, variant, index, rng, singles):
    """Joins 2 to 4 Ghostscript TIFF pages into one file."""
    count = rng.randint(2, 4)
    pages = [rng.choice(singles) for _ in range(count)]
    out = os.path.join(work, 'multi-%s-%d.tif' % (variant[0], index))
    run(['tiffcp'] + pages + [out])
    return out, count


def sample_files():
    """The samples of the families other than raw data and plain TIFF, with
    their page counts from their names."""
    found = []
    for name in sorted(os.listdir(SAMPLES)):
        ext = os.path.splitext(name)[1]
        if ext in ('.md', '.g3', '.g4', '.tif'):
            continue
        pages = int(name.split('pages')[0].rsplit('-', 1)[1]) if 'pages' in name else 1
        found.append((os.path.join(SAMPLES, name), ext, pages))
    return found


def make_coded_files(cli, work, jobs):
    """Every coded file the archive draws from: {variant name: [(path, pages)]},
    indexed alike for the single-page variants (position = PAGES index)."""
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        list(pool.map(lambda p: gs_page('pbmraw', p[1], p[2], os.path.join(work, p[0] + '.pbm')), PAGES))
        coded = {}
        singles = [v for v in VARIANTS if v[4][0] in ('encode', 'gs')]
        futures = {v[0]: [pool.submit(make_page_variant, cli, work, p, v) for p in PAGES] for v in singles}
        for vname, fs in futures.items():
            coded[vname] = [(f.result(), 1) for f in fs]
    rng = random.Random(7)
    for variant in VARIANTS:
        maker, device = variant[4]
        if maker == 'multi':
            sources = [path for path, _ in coded['tiff-g4-gs' if device == 'tiffg4' else 'tiff-g3-2d-gs']]
            coded[variant[0]] = [make_multi(work, variant, i, rng, sources) for i in range(MULTI_SETS)]
        elif maker == 'sample':
            coded[variant[0]] = [(path, pages) for path, _, pages in sample_files()]
    return coded


def damage(data, rng):
    """Flips bytes past the first 16 (so that most damaged files are still
    known for what they are) or cuts the end off; returns the new bytes and
    what was done."""
    if rng.random() < 0.5 and len(data) > 32:
        flipped = bytearray(data)
        count = rng.randint(*DAMAGE_FLIPS)
        for _ in range(count):
            at = rng.randrange(16, len(flipped))
            flipped[at] ^= rng.randint(1, 255)
        return bytes(flipped), 'flip:%d' % count
    keep = max(1, int(len(data) * rng.uniform(*DAMAGE_KEEP)))
    return data[:keep], 'cut:%d/%d' % (keep, len(data))


def folder_of(index, per_folder):
    day = FIRST_DAY + datetime.timedelta(days=index // per_folder)
    return '%04d/%02d/%02d' % (day.year, day.month, day.day)


def plan(count, seed, damaged_share):
    """(variant, choice index, damaged?) for each archive file, from the seed."""
    rng = random.Random(seed)
    weights = [v[2] for v in VARIANTS]
    damaged = set(rng.sample(range(count), round(count * damaged_share)))
    choices = []
    for index in range(count):
        variant = rng.choices(VARIANTS, weights)[0]
        if variant[4][0] in ('encode', 'gs'):
            pick = rng.choices(range(len(PAGES)), PAGE_WEIGHTS)[0]
        else:
            pick = rng.randrange(1 << 30)  # reduced modulo the variant's files
        choices.append((variant, pick, index in damaged))
    return choices


def write_archive(root, coded, choices, per_folder, seed):
    rng = random.Random(seed ^ 0x5EED)
    cache = {}
    rows = []
    made_folders = set()
    for index, (variant, pick, damaged) in enumerate(choices):
        files = coded[variant[0]]
        path, pages = files[pick % len(files)]
        if path not in cache:
            with open(path, 'rb') as f:
                cache[path] = f.read()
        data = cache[path]
        what = '-'
        if damaged:
            data, what = damage(data, rng)
        ext = variant[3] or os.path.splitext(path)[1]
        folder = folder_of(index, per_folder)
        if folder not in made_folders:
            os.makedirs(os.path.join(root, 'in', folder), exist_ok=True)
            made_folders.add(folder)
        rel = '%s/fax-%06d%s' % (folder, index + 1, ext)
        with open(os.path.join(root, 'in', rel), 'wb') as f:
            f.write(data)
        options = list(variant[5] or [])
        if variant[1] == 'raw' and not PAGES[pick][2]:
            options.append('-R98')
        rows.append('\t'.join([rel, variant[1], variant[0], ' '.join(options) or '-', str(pages), what]))
    with open(os.path.join(root, 'manifest.tsv'), 'w') as f:
        f.write('# path\tkind\tvariant\tfax2tiff options\tpages\tdamage\n')
        f.write('\n'.join(rows) + '\n')


def make_archive(root, cli, count=20000, seed=25, per_folder=100, damaged_share=0.02, jobs=None):
    """Makes the archive in root (which must not hold one yet)."""
    if os.path.exists(os.path.join(root, 'in')):
        raise RuntimeError('%s already holds an archive (in/)' % root)
    os.makedirs(root, exist_ok=True)
    work = tempfile.mkdtemp(prefix='quillon-archive-pages-')
    try:
        coded = make_coded_files(cli, work, jobs or os.cpu_count() or 1)
        write_archive(root, coded, plan(count, seed, damaged_share), per_folder, seed)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('dir')
    parser.add_argument('--cli', required=True, help='quillon-cli, for encode')
    parser.add_argument('--count', type=int, default=20000)
    parser.add_argument('--seed', type=int, default=25)
    parser.add_argument('--per-folder', type=int, default=100)
    parser.add_argument('--damaged', type=float, default=0.02, help='share of damaged files')
    args = parser.parse_args()
    if args.count < 1 or args.per_folder < 1 or not 0 <= args.damaged <= 1:
        sys.exit('--count and --per-folder must be positive, --damaged between 0 and 1')
    for tool in ('gs', 'tiffcp'):
        if shutil.which(tool) is None:
            sys.exit('%s is needed' % tool)
    try:
        make_archive(args.dir, os.path.abspath(args.cli), args.count, args.seed, args.per_folder, args.damaged)
    except (RuntimeError, OSError) as e:
        sys.exit(str(e))


if __name__ == '__main__':
    main()
