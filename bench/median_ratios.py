#!/usr/bin/env python3
"""Runs quillon_decode_bench several times, pinned to one core, and prints
for each page the median pages per second of ours and libtiff's and the
median of the per-run ratios. On a shared machine the ratio of one run is
steadier than either figure, and the median over runs steadier still.

usage: median_ratios.py BENCH_BINARY [FILTER] [RUNS] [CORE]
"""
import collections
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
    for _ in range(runs):
        out = subprocess.run(['taskset', '-c', core, binary, '--benchmark_filter=' + pattern,
                              '--benchmark_min_time=0.2'], capture_output=True, text=True).stdout
        seen = {}
        for line in out.splitlines():
            m = re.match(r'(Ours|Libtiff)/(\S+)\s.*pages_per_second=([\d.]+)(k?)/s', line)
            if m:
                seen[(m.group(1), m.group(2))] = float(m.group(3)) * (1000 if m.group(4) else 1)
        for (who, page), rate in seen.items():
            rates[page][who].append(rate)
            if who == 'Ours' and ('Libtiff', page) in seen:
                ratios[page].append(rate / seen[('Libtiff', page)])
    print('| page | ours | libtiff | ratio |')
    print('|---|---|---|---|')
    for page, by in rates.items():
        ours = statistics.median(by['Ours']) if by['Ours'] else 0
        lib = statistics.median(by['Libtiff']) if by['Libtiff'] else 0
        ratio = statistics.median(ratios[page]) if ratios[page] else 0
        print(f'| {page} | {ours:.0f} | {lib:.0f} | {ratio:.2f} |')


if __name__ == '__main__':
    main()
