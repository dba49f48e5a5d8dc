#!/usr/bin/env python3
"""Runs quillon_decode_bench or quillon_encode_bench several times, pinned
to one core, and prints for each page the median pages per second of ours
and libtiff's and the median of the per-run ratios. On a shared machine the
ratio of one run is steadier than either figure, and the median over runs
steadier still.

For the encode benchmark, whose results carry the output size, the table
also gives the size ratio (ours over libtiff's) and whether the two
outputs were the same bytes and decoded to the page's rows.

usage: median_ratios.py BENCH_BINARY [FILTER] [RUNS] [CORE]
"""
import collections
import json
import re
import statistics
import subprocess
import sys


def main():
    binary = sys.argv[1]
    pattern = sys.argv[2] if len(sys.argv) > 2 else '(Ours|Libtiff)/'
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    core = sys.argv[4] if len(sys.argv) > 4 else '3'
    rates = collections.defaultdict(lambda: collections.defaultdict(list))
    ratios = collections.defaultdict(list)
    # Sizes and checks do not change from run to run: the last run's.
    facts = collections.defaultdict(dict)
    for _ in range(runs):
        # The JSON report keeps the counters' full precision; the console
        # one rounds sizes to four figures.
        out = subprocess.run(['taskset', '-c', core, binary, '--benchmark_filter=' + pattern,
                              '--benchmark_min_time=0.2', '--benchmark_format=json'],
                             capture_output=True, text=True).stdout
        seen = {}
        for b in json.loads(out)['benchmarks']:
            m = re.match(r'(Ours|Libtiff)/(\S+)$', b['name'])
            if not m or 'pages_per_second' not in b:
                continue
            who, page = m.group(1), m.group(2)
            seen[(who, page)] = b['pages_per_second']
            facts[page][who] = b
        for (who, page), rate in seen.items():
            rates[page][who].append(rate)
            if who == 'Ours' and ('Libtiff', page) in seen:
                ratios[page].append(rate / seen[('Libtiff', page)])
    encode = any('bytes' in by.get('Ours', {}) for by in facts.values())
    if encode:
        print('| page | ours | libtiff | speed ratio | size ratio | same bytes | rows match |')
        print('|---|---|---|---|---|---|---|')
    else:
        print('| page | ours | libtiff | ratio |')
        print('|---|---|---|---|')
    for page, by in rates.items():
        ours = statistics.median(by['Ours']) if by['Ours'] else 0
        lib = statistics.median(by['Libtiff']) if by['Libtiff'] else 0
        ratio = statistics.median(ratios[page]) if ratios[page] else 0
        if not encode:
            print(f'| {page} | {ours:.0f} | {lib:.0f} | {ratio:.2f} |')
            continue
        o = facts[page].get('Ours', {})
        t = facts[page].get('Libtiff', {})
        size = o['bytes'] / t['bytes'] if o.get('bytes') and t.get('bytes') else 0
        same = 'yes' if o.get('identical') == 1 else 'no'
        rows = 'yes' if o.get('rows_match') == 1 and t.get('rows_match') == 1 else 'no'
        print(f'| {page} | {ours:.0f} | {lib:.0f} | {ratio:.2f} | {size:.4f} | {same} | {rows} |')


if __name__ == '__main__':
    main()
