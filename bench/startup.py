#!/usr/bin/env python3
"""Start-up of the launcher against a minimal Qt window, on an X server.

Each run measures the time from starting the process until the X server maps its first
top-level window, and the process's peak memory (VmHWM) at that moment. The two programs are
run alternately, in pairs, after one warm-up run each; medians and their ratios are printed,
and the median of the ratios within each pair, which a drifting machine disturbs less.

usage: startup.py [--pairs N] [--folder DIR] LAUNCHER FLOOR
"""
import argparse
import ctypes
import os
import select
import statistics
import subprocess
import sys
import time

MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class Display:
    def __init__(self):
        self.xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultRootWindow", "XConnectionNumber", "XPending", "XSync",
                     "XSelectInput", "XNextEvent"):
            getattr(self.xlib, name).argtypes = [ctypes.c_void_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.display = self.xlib.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the X display")
        root = self.xlib.XDefaultRootWindow(self.display)
        self.xlib.XSelectInput(self.display, root, SUBSTRUCTURE_NOTIFY_MASK)
        self.xlib.XSync(self.display, 1)
        self.fd = self.xlib.XConnectionNumber(self.display)

    def wait_for_map(self, timeout):
        """Waits for the next top-level window to be mapped; returns when, or None."""
        deadline = time.perf_counter() + timeout
        event = XEvent()
        while True:
            while self.xlib.XPending(self.display):
                self.xlib.XNextEvent(self.display, ctypes.byref(event))
                if event.type == MAP_NOTIFY:
                    return time.perf_counter()
            left = deadline - time.perf_counter()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)

    def drain(self):
        self.xlib.XSync(self.display, 1)


def peak_memory_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_once(display, program, folder):
    display.drain()
    started = time.perf_counter()
    process = subprocess.Popen([program], cwd=folder, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    mapped = display.wait_for_map(30)
    memory = peak_memory_kib(process.pid) if mapped else 0
    process.kill()
    process.wait()
    if mapped is None:
        sys.exit(f"{program} showed no window")
    return (mapped - started) * 1000, memory


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pairs", type=int, default=21)
    parser.add_argument("--folder", default=os.getcwd(),
                        help="where the programs start (the launcher reads its file there)")
    parser.add_argument("launcher")
    parser.add_argument("floor")
    args = parser.parse_args()
    if args.pairs < 10:
        sys.exit("at least 10 pairs")

    display = Display()
    programs = {"launcher": os.path.abspath(args.launcher), "floor": os.path.abspath(args.floor)}
    results = {name: ([], []) for name in programs}
    for name, program in programs.items():
        run_once(display, program, args.folder)
    for pair in range(args.pairs):
        order = ["launcher", "floor"] if pair % 2 == 0 else ["floor", "launcher"]
        for name in order:
            milliseconds, kib = run_once(display, programs[name], args.folder)
            results[name][0].append(milliseconds)
            results[name][1].append(kib)

    print(f"start-up until the window is mapped, median of {args.pairs} runs each, alternated")
    print(f"{'':10} {'time (ms)':>12} {'peak memory (KiB)':>20}")
    medians = {}
    for name, (times, memories) in results.items():
        medians[name] = (statistics.median(times), statistics.median(memories))
        print(f"{name:10} {medians[name][0]:12.1f} {medians[name][1]:20.0f}")
    print(f"{'ratio':10} {medians['launcher'][0] / medians['floor'][0]:11.3f}x "
          f"{medians['launcher'][1] / medians['floor'][1]:19.3f}x")
    pair_ratios = [[launcher / floor for launcher, floor in zip(results["launcher"][i],
                                                                  results["floor"][i])]
                   for i in range(2)]
    print(f"{'pairwise':10} {statistics.median(pair_ratios[0]):11.3f}x "
          f"{statistics.median(pair_ratios[1]):19.3f}x   (median of the ratios within pairs)")


if __name__ == "__main__":
    main()
