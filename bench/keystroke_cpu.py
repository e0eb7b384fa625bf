#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""CPU per keystroke of a real editor binary with a large file open, under a private Xvfb.

    bench/keystroke_cpu.py [--keys 5] [--blink SECONDS] [--beside OTHER]... [--perf OUT.data]
                           [--] PROGRAM FILE [ARGS...]

Starts Xvfb, runs PROGRAM FILE (for kavrel: a copy of the binary in a temporary folder, with a
temporary HOME, so no settings are touched), waits until the window is shown and the process
has been idle for a while, then types one character at a time with xdotool. For each key it
reads the CPU time of all the process's threads (/proc/PID/task/*/schedstat, nanoseconds)
before and every 5 ms after, until the process has been idle for 1.5 s, and reports:

  cpu_ms    CPU spent because of the key (the caret's blinking meanwhile taken off)
  busy_ms   time from the key to the last moment the process used CPU (more than 1 ms in a
            5 ms poll; the caret's blinking repaints count too, so on a loaded machine this
            stretches out)
  peak100   the most CPU used in any 100 ms window after the key (100 means busy throughout)

CPU times are the robust figures; on a machine shared with other work the wall-clock ones
(busy_ms, peak100) mostly show how long the process had to wait for a core.

Before the keys, the program is left focused and idle for --blink SECONDS (3 unless told), with
only the caret blinking, and its CPU per second over that time is reported (blink cpu_ms_per_s).
That rate is taken off each key's CPU, and a program that keeps using it counts as idle.

Each --beside OTHER (for example the bare editor, bench/bench_bare_editor, or another build of
Kavrel) is measured the same way on the same FILE right after PROGRAM, each on its own Xvfb, and a
last table puts the medians side by side.

With --perf, `perf record -g` follows the process while the keys are typed.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

IDLE_SECONDS = 1.5
POLL_SECONDS = 0.005


def cpu_ns(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def follow(pid, start_cpu, start_time, background_ms_per_s=0.0):
    """Samples (seconds since start, CPU ns since start) until the process is idle: no poll with
    more than 1 ms of CPU for IDLE_SECONDS, or, for a program that works steadily in the background
    (the caret's blinking) at background_ms_per_s, no more than that rate (and 10 ms) over the
    last IDLE_SECONDS."""
    samples = [(0.0, 0)]
    last_busy = time.monotonic()
    last_cpu = start_cpu
    allowance_ns = (background_ms_per_s * IDLE_SECONDS + 10.0) * 1e6
    while True:
        time.sleep(POLL_SECONDS)
        now = time.monotonic()
        cpu = cpu_ns(pid)
        # Under a millisecond in a 5 ms poll is the event loop's own noise, not work.
        if cpu - last_cpu > 1_000_000:
            last_busy = now
        last_cpu = cpu
        samples.append((now - start_time, cpu - start_cpu))
        if now - last_busy >= IDLE_SECONDS:
            return samples
        if background_ms_per_s > 0 and now - start_time >= IDLE_SECONDS:
            j = len(samples) - 1
            while j > 0 and samples[j][0] > samples[-1][0] - IDLE_SECONDS:
                j -= 1
            if samples[-1][1] - samples[j][1] <= allowance_ns:
                return samples


def wait_idle(pid, timeout=600):
    """Waits until the program has settled: at most 2 ms of CPU in each 50 ms for 2 s, or, for a
    caret that blinks expensively and never lets the program be idle, most 50 ms polls of the
    last 2 s without CPU (a busy program, even one waiting for a core, uses some in nearly all)."""
    deadline = time.monotonic() + timeout
    quiet_since = time.monotonic()
    history = [(time.monotonic(), cpu_ns(pid))]
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = time.monotonic()
        cpu = cpu_ns(pid)
        if cpu - history[-1][1] > 2_000_000:
            quiet_since = now
        history.append((now, cpu))
        if now - quiet_since > 2.0:
            return
        recent = [(a, b) for a, b in zip(history, history[1:]) if b[0] > now - 2.0]
        if now - history[0][0] > 4.0 and recent:
            quiet = sum(1 for a, b in recent if b[1] - a[1] < 1_000_000)
            if quiet >= 0.6 * len(recent):
                return
    raise SystemExit("the program never became idle")


def peak_in_window(samples, window):
    best = 0
    j = 0
    for i, (t, cpu) in enumerate(samples):
        while samples[j][0] < t - window:
            j += 1
        best = max(best, cpu - samples[j][1])
    return best


def measure(program_path, file, args, options):
    """Keystroke (and blink) figures of one program; returns (median cpu_ms, blink ms per s)."""
    work = tempfile.mkdtemp(prefix="keystroke-cpu-")
    home = os.path.join(work, "home")
    program_dir = os.path.join(work, "program")
    os.makedirs(home)
    os.makedirs(program_dir)
    program = os.path.join(program_dir, os.path.basename(program_path))
    shutil.copy2(program_path, program)

    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=[write_fd], stderr=subprocess.DEVNULL)
    os.close(write_fd)
    display = ":" + os.read(read_fd, 64).decode().strip()
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "WAYLAND", "DBUS", "SESSION"))}
    env.update(DISPLAY=display, HOME=home, QT_QPA_PLATFORM="xcb", NO_AT_BRIDGE="1", LC_ALL="C.UTF-8",
               XDG_RUNTIME_DIR=os.path.join(work, "runtime"))
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    app = None
    perf = None
    blink = None
    try:
        app = subprocess.Popen([program, os.path.abspath(file), *args], env=env, cwd=home,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = time.monotonic()
        window = ""
        while not window:
            if app.poll() is not None:
                raise SystemExit(f"the program ended with {app.returncode} before its window appeared")
            if time.monotonic() - started > 300:
                raise SystemExit("no window appeared")
            time.sleep(0.2)
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid), "--name", "."],
                                    env=env, capture_output=True, text=True).stdout.split("\n")[0].strip()
        wait_idle(app.pid)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        wait_idle(app.pid)
        print(f"{os.path.basename(program_path)}: window {window} ready after {time.monotonic() - started:.1f} s",
              file=sys.stderr)
        before = cpu_ns(app.pid)
        time.sleep(options.blink)
        blink = (cpu_ns(app.pid) - before) / 1e6 / options.blink
        print(f"blink: cpu_ms_per_s {blink:6.1f}")
        if options.perf:
            perf = subprocess.Popen(["perf", "record", "-g", "-q", "-o", options.perf, "-p", str(app.pid)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(1.0)
        rows = []
        for _ in range(options.keys):
            start_cpu = cpu_ns(app.pid)
            start_time = time.monotonic()
            # Sampling starts at once: the key arrives while xdotool is still running.
            typist = subprocess.Popen(["xdotool", "key", options.key], env=env)
            samples = follow(app.pid, start_cpu, start_time, blink)
            typist.wait()
            # What the caret's blinking took meanwhile is not the key's.
            cpu_ms = max(0.0, samples[-1][1] / 1e6 - blink * samples[-1][0])
            busy = [t for (t, cpu), (_, before) in zip(samples[1:], samples) if cpu - before > 1_000_000]
            busy_ms = max(busy, default=0.0) * 1000
            peak_ms = peak_in_window(samples, 0.1) / 1e6
            rows.append((cpu_ms, busy_ms, peak_ms))
            if os.environ.get("KEYSTROKE_CPU_TRACE"):
                print([(round(t * 1000), round(c / 1e6, 1)) for t, c in samples if c], file=sys.stderr)
            print(f"key: cpu_ms {cpu_ms:7.1f}  busy_ms {busy_ms:7.0f}  peak100 {peak_ms:6.1f}")
        medians = [statistics.median(column) for column in zip(*rows)] if rows else [0.0, 0.0, 0.0]
        print("median: cpu_ms {:.1f}  busy_ms {:.0f}  peak100 {:.1f}".format(*medians))
        return medians[0], blink
    finally:
        if perf:
            perf.send_signal(signal.SIGINT)
            perf.wait()
        if app:
            app.kill()
            app.wait()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--keys", type=int, default=5)
    parser.add_argument("--key", default="x")
    parser.add_argument("--blink", type=float, default=3.0)
    parser.add_argument("--beside", action="append", default=[])
    parser.add_argument("--perf")
    parser.add_argument("program")
    parser.add_argument("file")
    parser.add_argument("args", nargs="*")
    options = parser.parse_args()

    results = []
    for program in [options.program, *options.beside]:
        print(f"== {program}")
        sys.stdout.flush()
        results.append((program, *measure(program, options.file, options.args, options)))
    if options.beside:
        print(f"== {os.path.basename(options.file)}: median cpu_ms per key" +
              ", cpu_ms per s of caret blinking")
        for program, cpu_ms, blink in results:
            line = f"{os.path.basename(program):24s} {cpu_ms:8.1f}"
            line += f" {blink:8.1f}"
            print(line)


if __name__ == "__main__":
    main()
