#!/usr/bin/env python3
"""Packs PNG files, byte for byte, into a Windows icon file.

    pack_ico.py icon.ico 16x16.png 24x24.png ...

Every image stays a PNG inside the icon (Windows reads PNG icon images since
Vista), so each size keeps exactly the pixels of its PNG file."""
import struct
import sys


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise SystemExit("not a PNG file")
    return struct.unpack(">II", data[16:24])


def main(output, *inputs):
    images = [open(name, "rb").read() for name in inputs]
    header = struct.pack("<HHH", 0, 1, len(images))  # reserved, type 1 = icon, count
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for data in images:
        width, height = png_size(data)
        if width > 256 or height > 256:
            raise SystemExit("icon images are at most 256 pixels")
        # A width or height of 256 is written as 0. No palette; 1 plane; 32 bits.
        entries += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    with open(output, "wb") as out:
        out.write(header + entries + blobs)


if __name__ == "__main__":
    main(*sys.argv[1:])
