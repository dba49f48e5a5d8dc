#!/usr/bin/env python3
"""How well quillon-cli opens raw fax streams: a survey over Ghostscript's
raw devices.

    bench/raw_survey.py build/cli/quillon-cli [--quick] [--jobs N]

Makes, in a temporary folder, one single-page stream for every
Ghostscript device (faxg3, faxg32d, faxg4), width (the nine of T.4, 1729
and 1000), resolution (normal 98 dpi, fine 196 dpi: 1146 / 2292 rows on
A4) and drawing (the judge page's text, hatching, diagonals, a nearly
blank page, full-width bands): 330 streams, 120 with --quick. Each is
opened as raw data with `quillon-cli info --json --all` and rendered with
`render --all`, with the default settings and, for Group 4, also with
--g4-no-flags; the rendered rows are compared with Ghostscript's pbmraw
drawing of the same page.

A stream is
  right        when coding, width and bit order are the ones it was made
               with and the rows of all its pages, joined, are the drawing's
               (of which "1 page" counts those also shown as one page at the
               right vertical resolution: 100 dpi normal, 200 fine);
  misdetected  when another coding, width or bit order was found;
  no page      when nothing was found;
  partial      when the detection is right but rows are missing, extra or
               different.
The summary table is followed by every stream that is not right.

Every program runs with a cap on the size of the files it writes, and a
stream whose pages would take more than 64 MB as PBM files is not
rendered (nor is a misdetected one), so that a wrong width cannot fill the disk. The
temporary folder is removed at the end.
"""

import argparse
import concurrent.futures
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

FIXTURES = Path(__file__).resolve().parent.parent / "tests" / "fixtures"

DEVICES = ["faxg3", "faxg32d", "faxg4"]
CODING = {"faxg3": 5, "faxg32d": 6, "faxg4": 7}
STANDARD_WIDTHS = [1728, 2048, 2432, 2592, 3072, 3456, 3648, 4096, 4864]
WIDTHS = STANDARD_WIDTHS + [1729, 1000]
QUICK_WIDTHS = [1728, 3456, 1729, 1000]
DRAWINGS = ["text", "hatching", "diagonals", "nearly-blank", "bands"]

FILE_SIZE_CAP = 64 * 1024 * 1024  # per file written by a tool
RENDER_CAP = 64 * 1024 * 1024     # all PBM pages of one stream
TIMEOUT = 300                      # seconds for one tool run


def paper_mm(width):
    if width in (2048, 3072, 4096):
        return 354  # B4
    if width in (2432, 3648, 4864):
        return 420  # A3
    return 297      # A4, and the widths T.4 does not list


def x_dpi(width):
    if width in (2592, 3072, 3648):
        return 306
    if width in (3456, 4096, 4864):
        return 408
    return 204


def page_rows(width, fine):
    return int(paper_mm(width) / 25.4 * (196 if fine else 98) + 0.5)


def capped():
    resource.setrlimit(resource.RLIMIT_FSIZE, (FILE_SIZE_CAP, FILE_SIZE_CAP))


def run(args, **kwargs):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, preexec_fn=capped,
                          timeout=TIMEOUT, **kwargs)


def gs(device, drawing, width, fine, out):
    args = ["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dAdjustWidth=0", "-sDEVICE=" + device,
            "-r%dx%d" % (x_dpi(width), 196 if fine else 98), "-g%dx%d" % (width, page_rows(width, fine)),
            "-sOutputFile=" + str(out)]
    if drawing == "text":
        args.append(str(FIXTURES / "judge-page.ps"))
    else:
        args += ["-sDrawing=" + drawing, str(FIXTURES / "raw-drawings.ps")]
    result = run(args)
    if result.returncode != 0:
        raise RuntimeError("gs failed: " + result.stderr.decode(errors="replace").strip()[:200])


def read_pbm(path):
    """(width, rows) of a P4 file, each row as bytes with the padding bits cleared."""
    data = Path(path).read_bytes()
    fields = []
    at = 0
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    at += 1
    if fields[0] != b"P4":
        raise ValueError("%s is not a P4 file" % path)
    width, height = int(fields[1]), int(fields[2])
    stride = (width + 7) // 8
    mask = (0xFF << (8 - width % 8)) & 0xFF if width % 8 else 0xFF
    rows = []
    for y in range(height):
        row = bytearray(data[at + y * stride:at + (y + 1) * stride])
        if len(row) != stride:
            break
        row[-1] &= mask
        rows.append(bytes(row))
    return width, rows


class Stream:
    def __init__(self, device, drawing, width, fine):
        self.device, self.drawing, self.width, self.fine = device, drawing, width, fine

    @property
    def key(self):
        return "%s %s %d %s" % (self.device, self.drawing, self.width, "fine" if self.fine else "normal")

    @property
    def stem(self):
        return self.key.replace(" ", "_")


def first_difference(expected, shown):
    for y, (a, b) in enumerate(zip(expected, shown)):
        if a != b:
            return "row %d differs" % y
    if len(expected) != len(shown):
        return "%d rows, expected %d" % (len(shown), len(expected))
    return ""


def layout(heights):
    parts = []
    i = 0
    while i < len(heights):
        j = i
        while j < len(heights) and heights[j] == heights[i]:
            j += 1
        parts.append("%d%s" % (heights[i], " (x%d)" % (j - i) if j - i > 1 else ""))
        i = j
    return "%d page%s of %s rows" % (len(heights), "" if len(heights) == 1 else "s", ", ".join(parts))


def first_line(completed, raw):
    """The first line a tool wrote on stderr, without the file's name."""
    lines = completed.stderr.decode(errors="replace").strip().splitlines()
    if not lines:
        return "exit status %d" % completed.returncode
    return lines[0].replace("quillon-cli: %s: " % raw, "")[:160]


def judge(cli, stream, setting, raw, reference, work):
    """The verdict on one stream opened with one setting: (class, page-and-resolution right, detail)."""
    options = ["--g4-no-flags"] if setting == "--g4-no-flags" else []
    info = run([cli, "info", "--json", "--all"] + options + [str(raw)])
    if info.returncode != 0:
        return "no page", False, first_line(info, raw)
    facts = json.loads(info.stdout)
    pages = facts.get("pageInfo", [])
    if not pages:
        return "no page", False, "no pages listed"
    first = pages[0]
    found = (first["coding"], first["width"], first["bitOrder"])
    wanted = (CODING[stream.device], stream.width, 1)
    heights = [p["height"] for p in pages]
    if found != wanted:
        return "misdetected", False, "coding %d at %d, bit order %d; %s" % (found + (layout(heights),))
    if sum(stream.width * h for h in heights) // 8 > RENDER_CAP:
        return "partial", False, "not rendered, too large: " + layout(heights)
    out = work / ("shown-" + stream.stem + setting.replace("-", "_") + ".pbm")
    render = run([cli, "render", "--all"] + options + [str(raw), "-o", str(out)])
    shown = []
    for i in range(len(pages)):
        page = out.with_name("%s%03d.pbm" % (out.stem, i + 1))
        if page.exists():
            shown += read_pbm(page)[1]
            page.unlink()
    if render.returncode != 0 and not shown:
        return "partial", False, "render failed: " + first_line(render, raw)
    difference = first_difference(reference, shown)
    if difference:
        return "partial", False, "%s; %s" % (layout(heights), difference)
    yres = 200 if stream.fine else 100
    whole = len(pages) == 1 and all(p["yres"] == yres for p in pages)
    detail = "" if whole else "%s at %s dpi, expected 1 page at %d" % (
        layout(heights), "/".join(str(p["yres"]) for p in pages), yres)
    return "right", whole, detail


def survey_one(cli, stream, work):
    raw = work / (stream.stem + ".raw")
    drawn = work / (stream.stem + ".pbm")
    try:
        gs(stream.device, stream.drawing, stream.width, stream.fine, raw)
        gs("pbmraw", stream.drawing, stream.width, stream.fine, drawn)
        reference = read_pbm(drawn)[1]
        drawn.unlink()
        settings = ["default"] + (["--g4-no-flags"] if stream.device == "faxg4" else [])
        verdicts = [(setting,) + judge(cli, stream, setting, raw, reference, work) for setting in settings]
    except (RuntimeError, ValueError, OSError, subprocess.TimeoutExpired, json.JSONDecodeError) as error:
        verdicts = [("default", "no page", False, "survey error: %s" % error)]
    finally:
        for path in (raw, drawn):
            if path.exists():
                path.unlink()
    return stream, verdicts


CLASSES = ["right", "misdetected", "no page", "partial"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("cli", help="the quillon-cli to survey, e.g. build/cli/quillon-cli")
    parser.add_argument("--quick", action="store_true", help="widths 1728, 3456, 1729 and 1000 only")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="streams surveyed at once")
    args = parser.parse_args()
    cli = str(Path(args.cli).resolve())
    if not os.access(cli, os.X_OK):
        sys.exit("%s is not an executable" % args.cli)
    if shutil.which("gs") is None:
        sys.exit("Ghostscript (gs) is needed")

    widths = QUICK_WIDTHS if args.quick else WIDTHS
    streams = [Stream(d, c, w, f) for d in DEVICES for w in widths for f in (False, True) for c in DRAWINGS]
    work = Path(tempfile.mkdtemp(prefix="quillon-raw-survey-"))
    results = []
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(survey_one, cli, s, work) for s in streams]
            for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
                results.append(future.result())
                if sys.stderr.isatty():
                    print("\r%d of %d streams" % (done, len(streams)), end="", file=sys.stderr, flush=True)
        if sys.stderr.isatty():
            print(file=sys.stderr)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    order = {s.key: i for i, s in enumerate(streams)}
    results.sort(key=lambda r: order[r[0].key])
    rows = {}
    for stream, verdicts in results:
        for setting, verdict, whole, _ in verdicts:
            counts = rows.setdefault((stream.device, setting), dict.fromkeys(CLASSES + ["whole", "streams"], 0))
            counts[verdict] += 1
            counts["whole"] += whole
            counts["streams"] += 1

    print("%-8s %-14s %7s %6s %7s %11s %8s %8s" %
          ("device", "setting", "streams", "right", "1 page", "misdetected", "no page", "partial"))
    totals = dict.fromkeys(CLASSES + ["whole", "streams"], 0)
    for (device, setting), c in rows.items():
        print("%-8s %-14s %7d %6d %7d %11d %8d %8d" % (device, setting, c["streams"], c["right"], c["whole"],
                                                        c["misdetected"], c["no page"], c["partial"]))
        for k in totals:
            totals[k] += c[k]
    print("%-8s %-14s %7d %6d %7d %11d %8d %8d" % ("all", "", totals["streams"], totals["right"], totals["whole"],
                                                    totals["misdetected"], totals["no page"], totals["partial"]))

    print()
    print("not right:")
    for stream, verdicts in results:
        for setting, verdict, _, detail in verdicts:
            if verdict != "right":
                print("  %-34s %-14s %-11s %s" % (stream.key, setting, verdict, detail))
    print()
    print("right, but not one page at its resolution:")
    for stream, verdicts in results:
        for setting, verdict, whole, detail in verdicts:
            if verdict == "right" and not whole:
                print("  %-34s %-14s %s" % (stream.key, setting, detail))


if __name__ == "__main__":
    main()
