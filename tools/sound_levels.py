#!/usr/bin/env python3
"""Levels of what the game sends to the sound card, from a recording made with SDL's disk audio
driver (32-bit float stereo at 48 kHz, as the game opens the device):

    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=out.raw voltlift ...
    tools/sound_levels.py out.raw [--music-until SECONDS]

Prints the whole recording's RMS and peak in dBFS with how many samples clipped (|x| >= 1), the
music's RMS (the recording up to --music-until, before anything else plays), and the effects'
loudness: the 95th percentile of 100 ms window RMS after that, and the RMS of the windows at
least 3 dB over the music (the moments an effect plays).
"""
import argparse
import array
import math
import sys


def db(x):
    return 20 * math.log10(x) if x > 0 else float("-inf")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("raw")
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--music-until", type=float, default=2.0)
    args = parser.parse_args()
    samples = array.array("f")
    with open(args.raw, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    frames = len(samples) // 2
    if frames == 0:
        print("no sound in", args.raw)
        return 1
    mono = [(samples[2 * i] + samples[2 * i + 1]) * 0.5 for i in range(frames)]
    peak = max(abs(s) for s in samples)
    clipped = sum(1 for s in samples if abs(s) >= 1.0)

    def rms(values):
        return math.sqrt(sum(v * v for v in values) / len(values)) if values else 0.0

    window = args.rate // 10
    windows = [rms(mono[i:i + window]) for i in range(0, frames - window + 1, window)]
    split = int(args.music_until * 10)
    music = [w for w in windows[:split] if w > 0]
    later = sorted(windows[split:])
    effects = later[int(len(later) * 0.95)] if later else 0.0
    music_rms = rms(music) if music else 0.0
    # The moments an effect plays: windows at least 3 dB over the music alone.
    loud = [w for w in windows[split:] if w > music_rms * 1.41]
    print(f"recording: {frames / args.rate:.1f} s, RMS {db(rms(mono)):.1f} dBFS, "
          f"peak {db(peak):.1f} dBFS, clipped samples {clipped}")
    print(f"music (first {args.music_until:g} s): RMS {db(rms(music) if music else 0):.1f} dBFS")
    print(f"effects over the music (loudest 5% of 100 ms windows after it): "
          f"RMS {db(effects):.1f} dBFS")
    print(f"moments an effect plays (windows 3 dB or more over the music): {len(loud)}, "
          f"RMS {db(rms(loud)):.1f} dBFS, loudest {db(max(loud) if loud else 0):.1f} dBFS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
