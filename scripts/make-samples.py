#!/usr/bin/env python3
"""Makes the DCX, CALS, WinFax, APF, QuickLink and QLN-FAX files in samples/.

Every page is the project's judge page (tests/fixtures/judge-page.ps) as
Ghostscript renders it: PCX pages from its pcxmono device, coded pages from
the single strip of its tiffg3, tiffg32d and tiffg4 files or from its faxg3
device, and the CALS file from ImageMagick's CALS writer. The containers
are laid out as the judges' builders in tests/judges/ lay them out.

With --check QUILLON_CLI, every page of every file is then rendered by
quillon-cli and compared with Ghostscript's pbmraw rendering of the same
page at the same size; any difference is an error.

    scripts/make-samples.py [--out samples] [--check build/cli/quillon-cli]

Needs gs and convert-im6.q16 on the path.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
JUDGE_PAGE = os.path.join(ROOT, "tests", "fixtures", "judge-page.ps")

REVERSED = bytes(int(f"{b:08b}"[::-1], 2) for b in range(256))

MSB_FIRST, LSB_FIRST = 1, 2
G3_1D, G3_2D, G4 = 5, 6, 7


def run(*args):
    subprocess.run(args, check=True)


def ghostscript(work, device, width, height, resolution, suffix, extra=()):
    """The judge page written by a Ghostscript device; the file's path."""
    path = os.path.join(work, f"{device}-{width}x{height}-{resolution}.{suffix}")
    run("gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", *extra, f"-sDEVICE={device}", f"-r{resolution}",
        f"-g{width}x{height}", f"-sOutputFile={path}", JUDGE_PAGE)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def single_strip(work, device, width, height, resolution):
    """The coded bytes of the one strip of a Ghostscript TIFF page."""
    path = ghostscript(work, device, width, height, resolution, "tif", ("-dAdjustWidth=0", "-dMaxStripSize=0"))
    tiff = read(path)
    order = {b"II": "<", b"MM": ">"}[tiff[:2]]
    (ifd,) = struct.unpack(order + "I", tiff[4:8])
    (count,) = struct.unpack(order + "H", tiff[ifd:ifd + 2])
    tags = {}
    for i in range(count):
        entry = tiff[ifd + 2 + 12 * i:ifd + 14 + 12 * i]
        tag, kind, n = struct.unpack(order + "HHI", entry[:8])
        if n != 1:
            continue
        tags[tag] = struct.unpack(order + ("H" if kind == 3 else "I"), entry[8:10] if kind == 3 else entry[8:12])[0]
    if 273 not in tags or 279 not in tags:
        sys.exit(f"{path}: not a single strip")
    return tiff[tags[273]:tags[273] + tags[279]]


def reversed_bits(data):
    return data.translate(REVERSED)


def le16(v):
    return struct.pack("<H", v)


def le32(v):
    return struct.pack("<I", v)


def dcx(pages):
    """The magic, the offset table ended by a 0 entry, the PCX pages."""
    at = 4 + 4 * (len(pages) + 1)
    table = b""
    for page in pages:
        table += le32(at)
        at += len(page)
    return le32(987654321) + table + le32(0) + b"".join(pages)


def winfax(pages):
    """128-byte headers chained through K x M + length + A + B, with K = 4,
    M = 8, A = the header's offset + 16 and B = 80."""
    out = bytearray()
    for width, height, coding, resolution, data in pages:
        at = len(out)
        header = bytearray(128)
        header[0:2] = b"\x0b\x23"
        header[3:5] = le16(width)
        header[5:7] = le16(height)
        header[7] = coding
        header[89:93] = le32(at + 16)
        header[105:109] = le32(80)
        header[113] = 4
        header[114] = 8
        header[115] = resolution
        header[116:120] = le32(len(data))
        out += header + data
    return bytes(out)


def split_at_eols(stream):
    """The coded lines of a most significant bit first Group 3 1D stream, as
    bit strings: the bits between one EOL and the next."""
    bits = "".join(f"{b:08b}" for b in stream)
    lines, start, zeros = [], 0, 0
    for i, bit in enumerate(bits):
        if bit == "0":
            zeros += 1
            continue
        if zeros >= 11:
            lines.append(bits[start:i - 11])
            start = i + 1
        zeros = 0
    lines.append(bits[start:])
    return lines


def prefixed_lines(lines):
    """Each line on bytes of its own, least significant bit first, after a
    two-byte length; lines without a 1 bit (fill, the return to control)
    are left out."""
    out = bytearray()
    for line in lines:
        if "1" not in line:
            continue
        data = bytearray((len(line) + 7) // 8)
        for i, bit in enumerate(line):
            if bit == "1":
                data[i // 8] |= 1 << (i % 8)
        out += le16(len(data)) + data
    return bytes(out)


def apf(pages):
    """The 64-byte "APF10" header, then 16-byte page headers each followed by
    its data."""
    header = bytearray(64)
    header[0:5] = b"APF10"
    header[32:34] = le16(len(pages))
    header[34:38] = le32(64)
    out = bytearray(header)
    for flags, data in pages:
        page = bytearray(16)
        page[0:4] = le32(len(data))
        page[4] = flags
        out += page + data
    return bytes(out)


def quicklink(pages, lines, last_lines, resolution_code):
    header = bytearray(1532)
    header[0:8] = b"QLIIFAX\0"
    header[8:10] = le16(len(pages))
    header[10:12] = le16(last_lines)
    header[12:16] = le32(lines)
    header[16:18] = le16(resolution_code)
    out = bytearray()
    for i, page in enumerate(pages):
        header[32 + 4 * i:36 + 4 * i] = le32(1532 + len(out))
        out += page
    return bytes(header + out)


def qlnfax(pages):
    """64-byte "QLN-FAX" headers, the next at E + the data length."""
    out = bytearray()
    for width, height, bit_order, coding, x_dpi, y_dpi, data in pages:
        header = bytearray(64)
        header[0:7] = b"QLN-FAX"
        header[8:12] = le32(len(out) + 64)
        header[12:16] = le32(len(data))
        header[16:20] = le32(width)
        header[20:24] = le32(height)
        header[26] = bit_order
        header[27] = coding
        header[28] = x_dpi
        header[29] = y_dpi
        out += header + data
    return bytes(out)


def make(work):
    """{file name: (bytes, [(width, height, resolution) of each page])}."""
    files = {}

    mono = [(1728, 550, "204x98"), (1725, 300, "200x200")]
    files["test-page-2pages.dcx"] = (
        dcx([read(ghostscript(work, "pcxmono", w, h, r, "pcx")) for w, h, r in mono]), mono)

    pbm = ghostscript(work, "pbmraw", 1728, 1100, "200", "pbm")
    cals = os.path.join(work, "page.cal")
    run("convert-im6.q16", pbm, "-density", "200", "-units", "PixelsPerInch", "CALS:" + cals)
    files["test-page-imagemagick.cal"] = (read(cals), [(1728, 1100, "200")])

    files["test-page-2pages.fxs"] = (
        winfax([(1728, 1100, 1, 1, reversed_bits(single_strip(work, "tiffg4", 1728, 1100, "204x196"))),
                (1728, 550, 0, 0, reversed_bits(single_strip(work, "tiffg3", 1728, 550, "204x98")))]),
        [(1728, 1100, "204x196"), (1728, 550, "204x98")])

    fine = read(ghostscript(work, "faxg3", 1728, 1100, "204x196", "g3"))
    wide = read(ghostscript(work, "faxg3", 2048, 550, "204x98", "g3"))
    files["test-page-2pages.apf"] = (
        apf([(0x01, reversed_bits(fine)), (0x02 | 0x04, prefixed_lines(split_at_eols(wide)))]),
        [(1728, 1100, "204x196"), (2048, 550, "204x98")])

    files["test-page-2pages.qfx"] = (
        quicklink([single_strip(work, "tiffg4", 1728, 1100, "204x196"),
                   reversed_bits(single_strip(work, "tiffg32d", 1728, 550, "204x196"))], 1100, 550, 1),
        [(1728, 1100, "204x196"), (1728, 550, "204x196")])

    files["test-page-2pages.qln"] = (
        qlnfax([(1728, 1100, LSB_FIRST, G4, 204, 196,
                 reversed_bits(single_strip(work, "tiffg4", 1728, 1100, "204x196"))),
                (1728, 550, MSB_FIRST, G3_2D, 204, 98, single_strip(work, "tiffg32d", 1728, 550, "204x98"))]),
        [(1728, 1100, "204x196"), (1728, 550, "204x98")])
    return files


def pbm_rows(path):
    """(width, height, bytes of the rows) of a raw PBM file."""
    data = read(path)
    fields, at = [], 0
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P4":
        sys.exit(f"{path}: not a raw PBM file")
    return int(fields[1]), int(fields[2]), data[at + 1:]


def check(cli, work, folder, files):
    failures = 0
    for name, (_, pages) in files.items():
        path = os.path.join(folder, name)
        for number, (width, height, resolution) in enumerate(pages, 1):
            shown = os.path.join(work, f"{name}-{number}.pbm")
            run(cli, "render", "--page", str(number), path, "-o", shown)
            expected = pbm_rows(ghostscript(work, "pbmraw", width, height, resolution, "pbm"))
            same = pbm_rows(shown) == expected
            print(f"{name} page {number}: {width} x {height}, {'same as' if same else 'DIFFERS from'} pbmraw")
            failures += 0 if same else 1
    return failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(ROOT, "samples"))
    parser.add_argument("--check", metavar="QUILLON_CLI")
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        files = make(work)
        for name, (data, _) in files.items():
            with open(os.path.join(options.out, name), "wb") as f:
                f.write(data)
            print(f"{name}: {len(data)} bytes")
        if options.check and check(options.check, work, options.out, files) != 0:
            sys.exit(1)


if __name__ == "__main__":
    main()
