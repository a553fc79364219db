#!/usr/bin/env python3
"""Start-up of TORVANE.EXE under DOSBox, from DOS's start of the program to
its title drawn (the first key read, which comes right after the title is
written into video memory), beside BARE.EXE, which writes one line and
ends, the two started in turn through the tests' RUN.EXE. RUN.EXE times the
start with the timer chip inside DOSBox, in DOSBox's emulated time, and
takes DOS's largest free block at that moment, which gives the memory each
program took (its block, its environment's copy and their headers), and
reads after the end how deep into its stack each program went. One more
run, the tests' case of the range stop, gives the deepest stack seen: the
report of a stop raised from the settlement of a hand.

Usage: start_bench.py BUILD_DIR [STARTS] [CYCLES]. BUILD_DIR is a DOS build
with its tests and -DTORVANE_BENCH=ON. CYCLES is DOSBox's cycles setting
(default "fixed 20000": emulated time then follows the instructions run, not
the host's load). Prints one table; exits 1 when TORVANE.EXE's start takes
longer than one tick of the BIOS clock (54.9 ms), the shortest wait a DOS
player could notice."""
import os
import statistics
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "dos"))
import dosbox  # noqa: E402
import dos_test  # noqa: E402

TIMER_HZ = 1193182
LIMIT_MS = 65536 * 1000.0 / TIMER_HZ


def memory_of_header(path):
    """The bytes DOS gives the program by its header: PSP, image, the rest."""
    with open(path, "rb") as f:
        header = f.read(32)
        size = os.fstat(f.fileno()).st_size
    paragraphs, extra = struct.unpack("<HH", header[8:12])
    return 256 + size - paragraphs * 16 + extra * 16


def main(build, starts=21, cycles="fixed 20000"):
    run_exe = os.path.join(build, "tests", "dos", "RUN.EXE")
    programs = {"TORVANE.EXE": (os.path.join(build, "TORVANE.EXE"), b" x"),
                "BARE.EXE": (os.path.join(build, "bench", "dos", "BARE.EXE"), b"")}
    startup = {name: [] for name in programs}
    wall = {name: [] for name in programs}
    memory = {}
    stack = {}
    for _ in range(starts):
        for name, (path, keys) in programs.items():
            began = time.monotonic()
            run = dosbox.run([path, run_exe], keys=keys, cycles=cycles)
            wall[name].append(time.monotonic() - began)
            assert run.status == 0, f"{name} ended with {run.status}"
            assert run.startup_counts is not None, f"{name}: no key read or output seen"
            startup[name].append(run.startup_counts * 1000.0 / TIMER_HZ)
            memory[name] = run.memory_used
            stack[name] = run.stack_used
    game, bare = (statistics.median(startup[n]) for n in programs)
    within = game <= LIMIT_MS
    print(f"{'figure':44} {'TORVANE.EXE':>12} {'BARE.EXE':>10}  limit")
    print(f"{'start-up in DOSBox: start to title, ms':44} {game:12.2f} {bare:10.2f}  "
          f"<= {LIMIT_MS:.1f} ms {'ok' if within else 'OVER'}")
    print(f"{'whole DOSBox run on the host, s':44} {statistics.median(wall['TORVANE.EXE']):12.2f} "
          f"{statistics.median(wall['BARE.EXE']):10.2f}")
    print(f"{'memory taken at the title, bytes':44} {memory['TORVANE.EXE']:12} {memory['BARE.EXE']:10}")
    print(f"{'memory its header asks for, bytes':44} "
          f"{memory_of_header(programs['TORVANE.EXE'][0]):12} {memory_of_header(programs['BARE.EXE'][0]):10}")
    deep = dos_test.CASES["range_stop"]
    deepest = dosbox.run([programs["TORVANE.EXE"][0], run_exe], keys=deep[0], files=deep[1],
                         cycles=cycles)
    print(f"{'stack reached, bytes':44} {stack['TORVANE.EXE']:12} {stack['BARE.EXE']:10}")
    print(f"{'stack reached by the range stop, bytes':44} {deepest.stack_used:12}")
    print(f"{'program file, bytes':44} {os.path.getsize(programs['TORVANE.EXE'][0]):12} "
          f"{os.path.getsize(programs['BARE.EXE'][0]):10}")
    quartiles = {n: statistics.quantiles(startup[n], n=4) for n in programs}
    print(f"Medians of {starts} starts of each, taken in turn, DOSBox cycles={cycles}; quartiles "
          f"TORVANE.EXE {quartiles['TORVANE.EXE'][0]:.2f}-{quartiles['TORVANE.EXE'][2]:.2f} ms, "
          f"BARE.EXE {quartiles['BARE.EXE'][0]:.2f}-{quartiles['BARE.EXE'][2]:.2f} ms.")
    return 0 if within else 1


if __name__ == "__main__":
    args = sys.argv[1:]
    sys.exit(main(args[0], int(args[1]) if len(args) > 1 else 21,
                  args[2] if len(args) > 2 else "fixed 20000"))
