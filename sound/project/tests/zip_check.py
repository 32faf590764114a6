#!/usr/bin/env python3
"""Reads every entry of a ZIP archive with Python's zipfile and prints one
line per entry: "NAME METHOD SIZE ok". zipfile checks the CRC-32 of stored
and deflated entries; Zstandard entries (method 93, which this zipfile cannot
unpack) are cut out of the archive by their local header and unpacked by the
zstd tool, and their size and CRC-32 are checked here."""
import struct
import subprocess
import sys
import zipfile
import zlib


def zstd_entry(archive, info):
    with open(archive, "rb") as f:
        f.seek(info.header_offset)
        header = f.read(30)
        signature, = struct.unpack("<I", header[:4])
        assert signature == 0x04034B50, "bad local header"
        name_length, extra_length = struct.unpack("<HH", header[26:30])
        f.seek(info.header_offset + 30 + name_length + extra_length)
        packed = f.read(info.compress_size)
    return subprocess.run(["zstd", "-d", "-c", "-q"], input=packed, check=True,
                          capture_output=True).stdout


def main(archive):
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            if info.compress_type == 93:
                data = zstd_entry(archive, info)
                assert zlib.crc32(data) == info.CRC, f"{info.filename}: bad CRC"
            else:
                data = z.read(info)
            assert len(data) == info.file_size, f"{info.filename}: bad size"
            print(info.filename, info.compress_type, len(data), "ok")


main(sys.argv[1])
