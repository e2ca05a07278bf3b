#!/usr/bin/python3
"""tools/balance.sh on a real Dask cluster of this machine: a dask-scheduler and two dask-worker
processes on loopback, a tiny population sent to them with --scheduler, and the report compared
with a run on a local cluster and with one on the process pool used without Dask. Everything it
starts it stops, and every wait is bounded.

  balance_dask_test.py PATH/TO/voltlift
"""
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BALANCE = os.path.join(ROOT, "tools", "balance.sh")
VOLTLIFT = None
PLAYERS, LEVELS = 4, 2


def same_parts(out):
    """What two runs of the same players must share: the summary without its paths, and the
    numbers."""
    parts = {}
    with open(os.path.join(out, "summary.txt")) as f:
        parts["summary"] = f.read().replace(out, "OUT")
    for name in ("levels.csv", "goals.csv", "affordable.csv", "players.csv"):
        with open(os.path.join(out, name), newline="") as f:
            parts[name] = list(csv.reader(f))
    return parts


class DaskCluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="voltlift_dask_")
        cls.procs = []
        address_file = os.path.join(cls.tmp, "scheduler.json")
        cls.logs = logs = open(os.path.join(cls.tmp, "cluster.log"), "w")
        cls.procs.append(subprocess.Popen(
            ["dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
             "--scheduler-file", address_file], stdout=logs, stderr=logs))
        deadline = time.time() + 60
        while not os.path.exists(address_file) and time.time() < deadline:
            time.sleep(0.2)
        with open(address_file) as f:
            cls.address = json.load(f)["address"]
        for _ in range(2):
            cls.procs.append(subprocess.Popen(
                ["dask-worker", cls.address, "--host", "127.0.0.1", "--nworkers", "1",
                 "--nthreads", "1", "--no-dashboard", "--no-nanny"], stdout=logs, stderr=logs))
        from distributed import Client
        with Client(cls.address, timeout=60) as client:
            client.wait_for_workers(2, timeout=60)

    @classmethod
    def tearDownClass(cls):
        for p in reversed(cls.procs):
            p.terminate()
        for p in reversed(cls.procs):
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        cls.logs.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def balance(self, name, *extra, env=None):
        out = os.path.join(self.tmp, name)
        run = subprocess.run(
            [BALANCE, "--players", str(PLAYERS), "--levels", str(LEVELS), "--jobs", "2",
             "--seed", "3", "--out", out, "--voltlift", VOLTLIFT, *extra],
            capture_output=True, text=True, timeout=300, env={**os.environ, **(env or {})})
        self.assertEqual(run.returncode, 0, run.stderr)
        return out, run

    def test_the_cluster_local_dask_and_the_process_pool_give_the_same_report(self):
        remote, run = self.balance("remote", "--scheduler", self.address)
        self.assertIn(f"the Dask cluster at {self.address} (2 workers)", run.stderr)
        local, run = self.balance("local")
        self.assertIn("a local Dask cluster of 2 workers", run.stderr)
        pool, run = self.balance("pool", env={"VOLTLIFT_BALANCE_NO_DASK": "1"})
        self.assertIn("playing on a local process pool of 2", run.stderr)
        self.assertEqual(same_parts(remote), same_parts(local))
        self.assertEqual(same_parts(remote), same_parts(pool))
        # Every player came back with its files, and the campaigns played their levels.
        for p in range(PLAYERS):
            folder = os.path.join(remote, "players", "p%04d" % p)
            for name in ("report.json", "events.jsonl", "campaign.log", "exit.txt"):
                self.assertTrue(os.path.isfile(os.path.join(folder, name)), (p, name))
            with open(os.path.join(folder, "report.json")) as f:
                self.assertEqual(len(json.load(f)["levels"]), LEVELS)

    def test_a_scheduler_that_is_not_there_is_said_in_one_line(self):
        run = subprocess.run(
            [BALANCE, "--players", "1", "--levels", "1", "--out", os.path.join(self.tmp, "none"),
             "--voltlift", VOLTLIFT, "--scheduler", "tcp://127.0.0.1:9"],
            capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 2)
        self.assertIn("cannot reach the Dask scheduler tcp://127.0.0.1:9", run.stderr)


if __name__ == "__main__":
    VOLTLIFT = sys.argv.pop(1)
    unittest.main()
