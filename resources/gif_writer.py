"""GIF files with the standard library alone, for the scripts that draw our pictures."""
import struct


def lzw_uncompressed(indices, min_code_size=8):
    # Codes stay 9 bits wide: a clear code before the table would grow past 9 bits.
    clear = 1 << min_code_size
    end = clear + 1
    codes = []
    run = 0
    for index in indices:
        if run == 0:
            codes.append(clear)
        codes.append(index)
        run = (run + 1) % (clear - 3)
    codes.append(end)
    out = bytearray()
    bits = 0
    nbits = 0
    for code in codes:
        bits |= code << nbits
        nbits += 9
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(path, width, height, palette, pixels):
    """pixels: palette indices row after row; the palette holds at most 256 RGB tuples."""
    assert len(palette) <= 256
    palette = list(palette) + [(0, 0, 0)] * (256 - len(palette))
    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0xF7, 0, 0)
    for r, g, b in palette:
        data += bytes((r, g, b))
    data += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)
    data.append(8)
    stream = lzw_uncompressed(pixels)
    for i in range(0, len(stream), 255):
        block = stream[i:i + 255]
        data.append(len(block))
        data += block
    data += b"\x00;"
    with open(path, "wb") as f:
        f.write(data)
