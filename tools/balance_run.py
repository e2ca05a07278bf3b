#!/usr/bin/python3
"""Plays the balance report's campaigns: one headless voltlift campaign per player, on a Dask
cluster (a local one by default, or a running one with --scheduler), or on a local process pool
when Dask is missing. Each campaign plays in a scratch folder of the machine that runs it and
sends its files back, so workers on other machines need only the same voltlift build (and any
--content folder) at the same paths, not a shared disk.

  balance_run.py TASKS.json OUT VOLTLIFT JOBS [SCHEDULER]

TASKS.json is a list of {"id": "p0000", "args": [voltlift options]}; each player's files land in
OUT/players/ID/ (report.json, events.jsonl, campaign.log, stderr.txt, exit.txt).
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Files of a campaign's data folder that the report reads or a designer looks at.
KEPT = ("report.json", "events.jsonl", "campaign.log")


def campaign(voltlift, args):
    """Runs one campaign in a scratch folder; returns its files, stderr and exit code."""
    tmp = tempfile.mkdtemp(prefix="voltlift_balance_")
    try:
        data = os.path.join(tmp, "data")
        try:
            run = subprocess.run([voltlift, *args, "--data-dir", data,
                                  "--report", os.path.join(data, "report.json")],
                                 capture_output=True, timeout=3600)
            stderr, code = run.stderr, run.returncode
        except (OSError, subprocess.TimeoutExpired) as e:
            stderr, code = f"balance: {voltlift}: {e}\n".encode(), 127
        files = {}
        for name in KEPT:
            path = os.path.join(data, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    files[name] = f.read()
        return {"files": files, "stderr": stderr, "exit": code}
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def keep(out, task, result):
    folder = os.path.join(out, "players", task["id"])
    os.makedirs(folder, exist_ok=True)
    for name, data in result["files"].items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "stderr.txt"), "wb") as f:
        f.write(result["stderr"])
    with open(os.path.join(folder, "exit.txt"), "w") as f:
        f.write(f"{result['exit']}\n")


def dask_client(jobs, scheduler):
    """A client of the cluster to use, and what to call it; (None, why) without Dask."""
    if os.environ.get("VOLTLIFT_BALANCE_NO_DASK"):
        return None, "Dask is switched off (VOLTLIFT_BALANCE_NO_DASK)"
    try:
        from distributed import Client, LocalCluster
    except ImportError:
        return None, "Dask is not installed (Debian's python3-distributed)"
    if scheduler:
        client = Client(scheduler, timeout=15)
        workers = len(client.scheduler_info().get("workers", {}))
        return client, f"the Dask cluster at {scheduler} ({workers} workers)"
    cluster = LocalCluster(n_workers=jobs, threads_per_worker=1, processes=True,
                           host="127.0.0.1", dashboard_address=None, silence_logs=40)
    return Client(cluster), f"a local Dask cluster of {jobs} workers"


def main(argv):
    if len(argv) not in (5, 6):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    tasks_file, out, voltlift, jobs = argv[1], argv[2], argv[3], int(argv[4])
    scheduler = argv[5] if len(argv) == 6 else ""
    with open(tasks_file) as f:
        tasks = json.load(f)
    try:
        client, where = dask_client(jobs, scheduler)
    except Exception as e:  # a scheduler that is not there, or will not talk
        print(f"balance: cannot reach the Dask scheduler {scheduler}: {e}", file=sys.stderr)
        return 2
    if client is None:
        if scheduler:
            print(f"balance: --scheduler needs Dask: {where}", file=sys.stderr)
            return 2
        print(f"balance: {where}; playing on a local process pool of {jobs}", file=sys.stderr)
        with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
            futures = {pool.submit(campaign, voltlift, t["args"]): t for t in tasks}
            for done in concurrent.futures.as_completed(futures):
                keep(out, futures[done], done.result())
        return 0
    print(f"balance: playing on {where}", file=sys.stderr)
    from distributed import as_completed
    try:
        # pure=False: two players with the same options are still two campaigns.
        futures = client.map(campaign, [voltlift] * len(tasks), [t["args"] for t in tasks],
                             key=[f"campaign-{t['id']}" for t in tasks], pure=False)
        by_key = {f.key: t for f, t in zip(futures, tasks)}
        for future in as_completed(futures):
            keep(out, by_key[future.key], future.result())
    finally:
        cluster = getattr(client, "cluster", None)
        client.close()
        if cluster is not None:
            cluster.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
