#!/usr/bin/env python3
"""The tests' one generator of files with chosen bytes (LF, CR, CR LF, NUL,
the delimiter, high bytes) at chosen offsets of 64-byte blocks, over short
lines the scanner leaves in place: for the position sweep, the ARM64 host's
input and the fuzzer's seeds.

    block_edges.py sweep DIR     the sweep's files; DIR/index.txt names each and its marks
    block_edges.py edges FILE    the ARM64 host's file
"""
import pathlib
import sys

BLOCK = 64
FILL = 32768
LINE = b"VlaA9jH,x,\xa5z\n"
# CR LF at offset 63 splits across two blocks; 0x80 and above must be
# ordinary beside the rest.
BYTE_CLASSES = [("LF", b"\n"), ("CR", b"\r"), ("CR LF", b"\r\n"), ("NUL", b"\0"), ("delimiter", b","),
                ("high byte", b"\x80"), ("high bytes", b"\xff\xa5")]
# NUL, CR, LF and the delimiter at offsets 0, 31, 32 and 63 of blocks.
EDGES = [(offset, byte) for byte in "\0\r\n," for offset in (0, 31, 63, 32)]


def background(size, marks=(), start=0):
    """size bytes of short lines with fields, the file beginning at offset
    start, with each (offset, byte) of marks put at its file offset."""
    data = bytearray((LINE * (size // len(LINE) + 1))[:size])
    for at, byte in marks:
        data[at - start] = ord(byte)
    return bytes(data)


def block_positions(offset):
    """Offset `offset` of a fill's first block, of its last block, and of
    the next fill's first block (the line around it straddles the fills)."""
    return [offset, FILL - BLOCK + offset, FILL + offset]


def edge_marks(first_block):
    """EDGES one to a block from first_block on, each in a line of its own."""
    return [(BLOCK * (first_block + k) + offset, byte) for k, (offset, byte) in enumerate(EDGES)]


def long_line(length, ending):
    """A line of `length` characters with fields; ending "CR LF" puts a CR
    before its LF, "NUL inside" a NUL in its middle."""
    line = bytearray((b"q,r;" * (length // 4 + 1))[:length])
    if ending == "NUL inside":
        line[length // 2] = 0
    return bytes(line) + (b"\r" if ending == "CR LF" else b"")


def sweep_files():
    """(name, content, marks) of the position sweep: each byte class at each
    block offset, and long lines whose LF falls at each offset."""
    files = []
    for name, chosen in BYTE_CLASSES:
        for offset in range(BLOCK):
            data = bytearray(background(FILL + 2 * BLOCK))
            for at in block_positions(offset):
                data[at:at + len(chosen)] = chosen
            files.append((f"{name} at offset {offset}", bytes(data), block_positions(offset)))
    for length in (1023, 1024, 1025):
        for ending in ("LF", "CR LF", "NUL inside"):
            for offset in range(BLOCK):
                data = bytearray(background(FILL + 2 * BLOCK))
                marks = []
                for line_feed in (20 * BLOCK + offset, FILL - BLOCK + offset, FILL + offset):
                    line = long_line(length, ending)
                    start = line_feed - len(line)
                    data[start - 1] = ord("\n")
                    data[start:line_feed] = line
                    data[line_feed] = ord("\n")
                    marks += [start, line_feed]
                files.append((f"{length} characters, {ending}, LF at offset {offset}", bytes(data), marks))
    return files


def edges_file():
    """Each byte class at every offset of consecutive blocks, in the first
    fill and past it, and lines of 1,023 to 1,025 characters ending at each
    offset after them."""
    data = bytearray(background(6 * FILL))
    for block in range(2 * 512):
        offset = block % BLOCK
        chosen = BYTE_CLASSES[(block // BLOCK) % len(BYTE_CLASSES)][1]
        data[BLOCK * block + offset:BLOCK * block + offset + len(chosen)] = chosen
    for index, length in enumerate(length for length in (1023, 1024, 1025) for _ in range(16)):
        end = 3 * FILL + 2048 * index + (index * 5) % BLOCK
        data[end - length - 1] = ord("\n")
        data[end - length:end] = long_line(length, "LF")
        data[end] = ord("\n")
    return bytes(data)


def main():
    what, target = sys.argv[1], pathlib.Path(sys.argv[2])
    if what == "sweep":
        target.mkdir(parents=True, exist_ok=True)
        index = []
        for number, (name, content, marks) in enumerate(sweep_files()):
            (target / f"{number:04d}.txt").write_bytes(content)
            index.append(f"{number:04d}.txt\t{name}\t{','.join(map(str, marks))}\n")
        (target / "index.txt").write_text("".join(index))
    elif what == "edges":
        target.write_bytes(edges_file())
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
