#!/usr/bin/env python3
"""Runs txtsite and the floor alternately on one corpus and prints what each cost.

Both programs first run once untimed, to warm the page cache. Every timed run
writes into a fresh output folder: the last run's output is removed and the disk
synced first (untimed). Over an existing page the file system starts writing the
page back when it is closed (it was emptied and rewritten), and the run then
waits on the disk, which would measure the disk rather than the two programs.
Each run goes through
txtsite_spawn, which reports wall, user and system time and the peak resident
size from getrusage of the child.

The outputs are checked against the manifest: every page, index.htm and every
copied picture must have the size worked out from the page format, or the floor
would not be doing txtsite's I/O and the ratio would mean nothing.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys


def parse_manifest(path):
    articles, pictures, index = [], [], (0, 0)
    with open(path) as lines:
        for line in lines:
            f = line.split()
            if f[0] == "index":
                index = (int(f[1]), int(f[2]))
            elif f[0] == "article":
                articles.append({"name": f[1], "size": int(f[2]), "page": int(f[5]),
                                 "index_line": int(f[6])})
            elif f[0] == "picture":
                pictures.append({"name": f[1], "size": int(f[2])})
    return articles, pictures, index


def run(spawn, command):
    read_end, write_end = os.pipe()
    pid = os.posix_spawn(spawn, [spawn] + command, os.environ,
                         file_actions=[(os.POSIX_SPAWN_DUP2, write_end, 1)])
    os.close(write_end)
    with os.fdopen(read_end) as out:
        report = out.read()
    _, status = os.waitpid(pid, 0)
    if status != 0 or not report:
        sys.exit(f"measure: txtsite_spawn failed for {command[0]}")
    result = dict(item.split("=") for item in report.split())
    result = {key: int(value) for key, value in result.items()}
    if result["status"] != 0:
        sys.exit(f"measure: {command[0]} ended with status {result['status']}")
    return result


def instructions(command, out, work):
    """The instructions a program runs in user space from main on, counted by
    callgrind: the loading and linking before main, the same for every program
    here, is left out. Unlike the user time, which a kernel may only sample at its
    clock tick, the count is exact and the same every run."""
    if os.path.isdir(out):
        shutil.rmtree(out)
    elif os.path.exists(out):
        os.remove(out)
    log = os.path.join(work, "callgrind.log")
    result = subprocess.run(["valgrind", "--tool=callgrind", "--toggle-collect=main", f"--log-file={log}",
                             "--callgrind-out-file=" + os.path.join(work, "callgrind.out")] + command,
                            stdout=subprocess.DEVNULL)
    if result.returncode != 0:
        sys.exit(f"measure: {command[0]} failed under callgrind")
    with open(log) as lines:
        for line in lines:
            if "Collected :" in line:
                return int(line.split(":")[1].split()[0])
    sys.exit(f"measure: no instruction count in {log}")


def check_output(out, articles, pictures, index):
    wrong = []
    def expect(path, size):
        got = os.path.getsize(path) if os.path.exists(path) else None
        if got != size:
            wrong.append(f"{path}: {got} bytes, want {size}")
    for article in articles:
        expect(os.path.join(out, article["name"].split(".")[0] + ".htm"), article["page"])
    for picture in pictures:
        expect(os.path.join(out, "OBRAZKY", picture["name"].upper()), picture["size"])
    expect(os.path.join(out, "index.htm"),
           index[0] + sum(a["index_line"] for a in articles) + index[1])
    return wrong


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--label", required=True)
    parser.add_argument("--spawn", required=True)
    parser.add_argument("--txtsite", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--calls", required=True, help="txtsite_calls, the floor's reads and writes alone")
    parser.add_argument("--baseline", help="another txtsite build, measured in the same rounds")
    parser.add_argument("--cpu", type=int, help="the processor both programs are pinned to")
    parser.add_argument("--goal-ratio", type=float, default=1.10, help="wall time txtsite / floor")
    parser.add_argument("--goal-peak-kib", type=int, default=8192)
    parser.add_argument("--goal-floor-user", type=float, default=0.05,
                        help="the floor's user time as a share of its system time")
    parser.add_argument("--instructions", action="store_true",
                        help="also count each program's user-space instructions under callgrind")
    args = parser.parse_args()

    # Both programs on one processor, the same one every run: the children inherit it.
    allowed = sorted(os.sched_getaffinity(0))
    cpu = args.cpu if args.cpu is not None else allowed[-1]
    os.sched_setaffinity(0, {cpu})

    articles, pictures, index = parse_manifest(args.manifest)
    names = ["txtsite", "floor"] + (["baseline"] if args.baseline else [])
    outs = {name: os.path.join(args.work, f"out-{args.label}-{name}") for name in names}
    commands = {
        "txtsite": [args.txtsite, args.corpus, outs["txtsite"]],
        "floor": [args.floor, args.manifest, args.corpus, outs["floor"]],
    }
    if args.baseline:
        commands["baseline"] = [args.baseline, args.corpus, outs["baseline"]]
    counts = os.path.join(args.work, f"counts-{args.label}")
    for name, out in outs.items():
        shutil.rmtree(out, ignore_errors=True)
        # untimed: warms the cache; the floor also says how many reads and writes it made
        run(args.spawn, commands[name] + ([counts] if name == "floor" else []))
        wrong = check_output(out, articles, pictures, index)
        if wrong:
            sys.exit(f"measure: {name} output differs from the manifest:\n  " + "\n  ".join(wrong[:10]))

    # The floor's reads and writes and nothing else, in the same rounds.
    with open(counts) as f:
        made = f.read().split()
    names.append("calls only")
    outs["calls only"] = os.path.join(args.work, f"out-{args.label}-calls")
    biggest = max(articles, key=lambda a: a["size"])["name"]
    commands["calls only"] = [args.calls] + made + [os.path.join(args.corpus, biggest),
                                                    outs["calls only"]]

    samples = {name: [] for name in names}
    for round_ in range(args.rounds):
        order = names if round_ % 2 == 0 else names[::-1]
        for name in order:
            if os.path.isdir(outs[name]):
                shutil.rmtree(outs[name])
            elif os.path.exists(outs[name]):
                os.remove(outs[name])
            os.sync()
            samples[name].append(run(args.spawn, commands[name]))

    def median(name, key):
        return statistics.median(s[key] for s in samples[name])

    article_mb = sum(a["size"] for a in articles) / 1e6
    picture_mb = sum(p["size"] for p in pictures) / 1e6
    print(f"\ncorpus {args.label}: {len(articles)} articles ({article_mb:.1f} MB), "
          f"{len(pictures)} pictures ({picture_mb:.1f} MB); medians of {args.rounds} runs each, "
          f"alternated, each pinned to CPU {cpu}")
    print(f"  {'':14s}{'wall ms':>10s}{'user ms':>10s}{'sys ms':>10s}{'cpu ms':>10s}{'peak KiB':>10s}")
    rows = {}
    for name in names:
        wall = median(name, "wall_ns") / 1e6
        user = median(name, "user_us") / 1e3
        sys_ = median(name, "sys_us") / 1e3
        cpu = statistics.median((s["user_us"] + s["sys_us"]) / 1e3 for s in samples[name])
        peak = max(s["maxrss_kb"] for s in samples[name])
        rows[name] = (wall, user, sys_, cpu, peak)
        print(f"  {name:14s}{wall:10.1f}{user:10.1f}{sys_:10.1f}{cpu:10.1f}{peak:10d}")
    t, f = rows["txtsite"], rows["floor"]
    def ratio(a, b):
        return f"{a / b:9.2f}x" if b > 0 else f"{'-':>10s}"
    print(f"  {'txtsite/floor':14s}{ratio(t[0], f[0])}{ratio(t[1], f[1])}{ratio(t[2], f[2])}"
          f"{ratio(t[3], f[3])}{ratio(t[4], f[4])}")
    paired = statistics.median(a["wall_ns"] / b["wall_ns"]
                               for a, b in zip(samples["txtsite"], samples["floor"]))
    print(f"  wall ratio, median of the rounds' own ratios: {paired:.2f}x; "
          f"peak is the largest of the runs")
    if args.baseline:
        b = rows["baseline"]
        paired = statistics.median(a["wall_ns"] / c["wall_ns"]
                                   for a, c in zip(samples["baseline"], samples["floor"]))
        print(f"  {'baseline/floor':14s}{ratio(b[0], f[0])}{ratio(b[1], f[1])}{ratio(b[2], f[2])}"
              f"{ratio(b[3], f[3])}{ratio(b[4], f[4])}   (median of the rounds' own: {paired:.2f}x)")
    # A floor that spends user time beyond entering and leaving its system calls
    # is doing work of its own, and the ratio would flatter txtsite. Where merely
    # making the calls costs more than the goal, the calls alone are the bound.
    def share(row):
        return row[1] / row[2] if row[2] > 0 else 0.0
    floor_share, calls_share = share(f), share(rows["calls only"])
    bound = max(args.goal_floor_user, calls_share)
    print(f"  floor user time: {floor_share * 100:.1f}% of its system time; its {made[0]} + {made[2]} reads "
          f"and {made[1]} + {made[3]} writes alone: {calls_share * 100:.1f}% (at most the larger of the two and "
          f"{args.goal_floor_user * 100:.0f}%: {'met' if floor_share <= bound else 'NOT met'})")
    if args.instructions:
        count = {name: instructions(commands[name], outs[name], args.work)
                 for name in ("txtsite", "floor", "calls only")}
        own = count["floor"] - count["calls only"]
        calls = sum(int(n) for n in made)
        print(f"  user-space instructions from main on (callgrind, one run each): txtsite {count['txtsite'] / 1e6:.1f} M, "
              f"floor {count['floor'] / 1e6:.1f} M, calls only {count['calls only'] / 1e6:.1f} M; the floor's "
              f"beyond the calls only: {own / 1e6:.1f} M, {own / calls:.0f} per read or write, "
              f"{own / count['txtsite'] * 100:.1f}% of txtsite's")
    met = t[0] / f[0] <= args.goal_ratio and t[4] <= args.goal_peak_kib
    print(f"  goal (wall <= {args.goal_ratio:.2f}x floor, peak <= {args.goal_peak_kib} KiB): "
          f"{'met' if met else 'NOT met'}")


if __name__ == "__main__":
    main()
