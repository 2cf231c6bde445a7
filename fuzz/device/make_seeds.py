#!/usr/bin/env python3
"""Writes the seed scripts of fuzz_report_transport into corpus/report_transport/.

Each seed is a keyboard's answers in the step language of ScriptedKeyboard.h,
for the requests the target makes in order: the lighting read (information
block, BeginTransfer, three parameter blocks, EndTransfer), the arrival reads
(factory key map in 7 chunks, information block), the configuration read
(information block, three key maps of 7 chunks, the macro header, the whole
macro image) and the profile switch (information block read and written).
Run it again after changing the step language or the target's order.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "report_transport")
KEY_MAPS = os.path.join(HERE, "..", "profiles", "corpus", "key_map", "assigned")
MACRO_IMAGE = os.path.join(HERE, "..", "profiles", "corpus", "macro_image", "ab")

ANSWER, FAILURE, SILENT, WRONG, SHORT, LONG, LATE, RAW = range(8)
VARIANT, TWICE, MORE, CONSUMER, HELD = 0x08, 0x10, 0x20, 0x40, 0x80


def answer(payload=b"", flags=0):
    assert len(payload) <= 56
    return bytes([ANSWER | flags, len(payload)]) + payload


def chunks(block):
    return [block[i:i + 56] for i in range(0, len(block), 56)]


def info(profile=0, capacity=0xFF):
    block = bytearray(44)
    block[8:10] = (0x0105).to_bytes(2, "little")
    block[10] = profile
    block[11] = capacity
    modes = [0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x40]
    block[12:12 + len(modes)] = bytes(modes)
    return bytes(block)


def parameters(profile):
    block = bytearray(56)
    block[0:8] = bytes([3 + profile, 4, 2, 0, 1, 0, 2, 0])
    block[8:11] = bytes([0xFF, 0x40, 0x00])
    return bytes(block)


def read_block(block, noise=None):
    steps = b""
    for index, chunk in enumerate(chunks(block)):
        if noise:
            steps += noise(index)
        steps += answer(chunk)
    return steps


def script(profile, noise=None, macro_image=None):
    with open(KEY_MAPS, "rb") as f:
        maps = f.read()
    key_map, default_map = maps[:378], maps[378:756]
    if macro_image is None:
        with open(MACRO_IMAGE, "rb") as f:
            macro_image = f.read()
    steps = bytes([profile])
    # Lighting.
    steps += answer(info(profile)) + answer()
    for p in range(3):
        steps += answer(parameters(p))
    steps += answer()
    # Arrival.
    steps += read_block(default_map, noise) + answer(info(profile))
    # Configuration.
    steps += answer(info(profile))
    for p in range(3):
        steps += read_block(key_map if p == profile else default_map, noise)
    steps += answer(macro_image[:16])
    if macro_image[:2] == b"\xaa\x55":
        steps += read_block(macro_image, noise)
    # Profile switch.
    steps += answer(info(profile)) + answer()
    return steps


def noisy(index):
    """Every chunk's answer comes after some trouble."""
    trouble = [
        bytes([FAILURE]),                            # status FE, then a retry
        bytes([LATE | MORE, 0]),                     # a late answer first
        bytes([SHORT | MORE, 5]),                    # a frame too short for the header
        bytes([WRONG, 0, 1]),                        # another command echoed
        bytes([ANSWER | VARIANT | TWICE | MORE, 0]),  # unfilled echo, twice, then more
        bytes([SILENT]),                             # no answer at all
        bytes([LONG | MORE, 3]) + bytes(60),         # a frame longer than 64 bytes
        bytes([RAW | CONSUMER | MORE, 0xFF, 0x02, 2, 4, 0]),  # a layer switch, junk
        bytes([FAILURE | VARIANT | HELD]),           # FF, delivered too late
    ]
    return trouble[index % len(trouble)]



def faithful(noise=None):
    """A faithful keyboard (first byte's bit 7) for the target's direct reads:
    information block, three parameter blocks, three key maps, the factory
    key map and 300 bytes of macro memory. The payloads come from its memory."""
    steps = bytes([0x80]) + answer()
    for _ in range(3):
        steps += answer()
    for block in [378] * 4 + [300]:
        steps += read_block(bytes(block), noise)
    return steps


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {
        "complete": script(0),
        "noisy-profile-1": script(1, noisy),
        "no-macros-profile-2": script(2, macro_image=bytes(16)),
        "failure-statuses": bytes([0]) + bytes([FAILURE, FAILURE | VARIANT, FAILURE]) * 4,
        "faithful": faithful(),
        "faithful-noisy": faithful(noisy),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
