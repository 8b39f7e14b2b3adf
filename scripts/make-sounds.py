#!/usr/bin/env python3
"""Writes the client's own sounds into src/resources/sounds/.

Run it again after changing a sound; the output is committed so the build needs no Python.
"""
import math
import struct
import wave
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
OUT = ROOT / "src" / "resources" / "sounds"
RATE = 22050


def tone(frequency, seconds, volume=0.45):
    """A sine tone with a short fade at both ends, so it starts and stops without a click."""
    count = int(RATE * seconds)
    fade = int(RATE * 0.008)
    samples = []
    for i in range(count):
        envelope = min(1.0, i / fade, (count - 1 - i) / fade)
        samples.append(volume * envelope * math.sin(2 * math.pi * frequency * i / RATE))
    return samples


def write(name, samples):
    with wave.open(str(OUT / f"{name}.wav"), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(b"".join(struct.pack("<h", int(s * 32767)) for s in samples))


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    # A code was read: two quick rising notes.
    write("qrcode_found", tone(1320, 0.07) + [0.0] * int(RATE * 0.02) + tone(1760, 0.09))
    # An appointment is waiting: a soft falling pair of bell-like notes, three times as long, so it
    # is not mistaken for a read.
    gap = [0.0] * int(RATE * 0.06)
    write("appointment_new", tone(988, 0.16, 0.35) + gap + tone(784, 0.16, 0.35) + gap + tone(988, 0.22, 0.35))
    print(f"wrote 2 sounds to {OUT.relative_to(ROOT)}")


if __name__ == "__main__":
    main()
