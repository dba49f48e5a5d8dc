#!/usr/bin/env python3
"""Makes the seeds of corpus/document/ that the other seeds do not cover:
raw Group 3 and Group 4 data long enough to be cut into more than one page,
a Faxwizard file, and copies of seeds under a top-bit first byte, which has
the harness name the file and classify it by that name.

The raw and TIFF pages are one synthetic, mostly white 1728-pixel page
(a diagonal band, so that every line differs from the one before it, and
a few boxes), coded by netpbm's pbmtog3, libtiff's tiffcp and ImageMagick.

    fuzz/make-document-seeds.py [--corpus fuzz/corpus/document]

Needs pbmtog3, tiffcp and convert on the path.
"""

import argparse
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

WIDTH = 1728
G4_FLAG_RUN = b"\xff\xff\xff"  # the flag run that marks where raw Group 4 data starts

# First bytes (see DocumentFuzzer.cpp): kind indexes, and top-bit names.
KIND_FAXWIZARD, KIND_RAW = 0x01, 0x03
NAME_RAW, NAME_G3F, NAME_CG4, NAME_FXD, NAME_DASH_DS, NAME_AWD, NAME_BARE, NAME_UPPER_TIFF = (
    0x83, 0x8C, 0x94, 0x91, 0x9C, 0x9D, 0x9F, 0x90)


def resegment_at(first_byte, position):
    """The first byte with bits 5-6 asking for the position-th resolution."""
    return first_byte | (position << 5)


def page(height, band_rows=160):
    """A P4 PBM: a black diagonal band over the first band_rows rows, and
    boxes every 300 rows after it; white elsewhere."""
    stride = WIDTH // 8
    rows = []
    for y in range(height):
        row = bytearray(stride)
        if y < band_rows:
            for x in range(8 * y, min(8 * y + 40, WIDTH)):
                row[x // 8] |= 0x80 >> (x % 8)
        elif y % 300 < 24:
            for x in range(200 + (y // 300) * 90, 260 + (y // 300) * 90):
                row[x // 8] |= 0x80 >> (x % 8)
        rows.append(bytes(row))
    return b"P4\n%d %d\n" % (WIDTH, height) + b"".join(rows)


def run(*args, **kwargs):
    return subprocess.run(args, check=True, **kwargs)


def single_strip(tiff):
    """The bytes of the one strip of a little-endian TIFF file."""
    (ifd,) = struct.unpack("<I", tiff[4:8])
    (count,) = struct.unpack("<H", tiff[ifd:ifd + 2])
    tags = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack("<HHII", tiff[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        tags[tag] = value & 0xFFFF if kind == 3 else value
    return tiff[tags[273]:tags[273] + tags[279]]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", default=os.path.join(HERE, "corpus", "document"))
    args = parser.parse_args()
    seeds = {}
    with tempfile.TemporaryDirectory() as work:
        tall = os.path.join(work, "tall.pbm")
        short = os.path.join(work, "short.pbm")
        with open(tall, "wb") as f:
            f.write(page(1300))
        with open(short, "wb") as f:
            f.write(page(120, band_rows=100))

        # 1300 rows: one page as detected (fine), two when cut again at 100
        # lines per inch (bits 5-6 clear), one at 300.
        g3 = run("pbmtog3", tall, capture_output=True).stdout
        seeds["raw-g3-1300-lines.bin"] = bytes([KIND_RAW]) + g3
        seeds["named-raw-g3-1300-lines-300dpi.bin"] = bytes([resegment_at(NAME_RAW, 2)]) + g3

        tall_tif = os.path.join(work, "tall.tif")
        run("convert", tall, "-compress", "Group4", "-define", "tiff:rows-per-strip=100000",
            "-define", "tiff:endian=lsb", tall_tif)
        g4 = G4_FLAG_RUN + single_strip(read(tall_tif))
        seeds["named-bare-raw-g4-flags.bin"] = bytes([NAME_BARE]) + g4

        # Faxwizard: a Group 3 2D TIFF file with the byte-order mark "FF".
        short_tif = os.path.join(work, "short.tif")
        g32d_tif = os.path.join(work, "short-g32d.tif")
        run("convert", short, "-density", "204x196", "-units", "PixelsPerInch", "-define", "tiff:endian=lsb",
            short_tif)
        run("tiffcp", "-c", "g3:2d", "-r", "1000", short_tif, g32d_tif)
        g32d = read(g32d_tif)
        assert g32d[:2] == b"II"
        seeds["faxwizard-g32d.bin"] = bytes([KIND_FAXWIZARD]) + b"FF" + g32d[2:]
        seeds["named-g3f-zetafax-g32d.bin"] = bytes([NAME_G3F]) + g32d
        g4_tif = os.path.join(work, "short-g4.tif")
        run("tiffcp", "-c", "g4", "-r", "1000", short_tif, g4_tif)
        seeds["named-awd-tiff-g4.bin"] = bytes([NAME_AWD]) + read(g4_tif)

    # The other families' seeds under other names of theirs.
    renamed = {
        "digifax-3pages.bin": ("named-g3f-digifax.bin", NAME_G3F),
        "cals-imagemagick-300dpi.bin": ("named-cg4-cals.bin", NAME_CG4),
        "winfax-defaults.bin": ("named-fxd-winfax.bin", NAME_FXD),
        "kofaxds-header-at-512.bin": ("named-dash-ds-kofaxds.bin", NAME_DASH_DS),
        "peer-testfax3_bug_513.tiff.bin": ("named-upper-tiff-testfax3_bug_513.bin", NAME_UPPER_TIFF),
    }
    for source, (name, first) in renamed.items():
        seeds[name] = bytes([first]) + read(os.path.join(args.corpus, source))[1:]

    for name, data in seeds.items():
        with open(os.path.join(args.corpus, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
