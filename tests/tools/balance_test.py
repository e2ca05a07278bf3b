#!/usr/bin/python3
"""tools/balance.sh end to end on a tiny population: the report's numbers against each
campaign's own report.json and events.jsonl, the page self-contained and drawn by headless
Chromium, and bad options refused before anything is written.

  balance_test.py PATH/TO/voltlift
"""
import base64
import csv
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BALANCE = os.path.join(ROOT, "tools", "balance.sh")
VOLTLIFT = None
PLAYERS, LEVELS = 4, 3


def read_csv(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def events(path):
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip()]


class TinyPopulation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="voltlift_balance_")
        cls.out = os.path.join(cls.tmp, "report")
        cls.balance = subprocess.run(
            [BALANCE, "--players", str(PLAYERS), "--levels", str(LEVELS), "--jobs", "2",
             "--seed", "5", "--out", cls.out, "--voltlift", VOLTLIFT],
            capture_output=True, text=True, timeout=600)
        cls.players = read_csv(os.path.join(cls.out, "players.csv"))
        cls.rows = read_csv(os.path.join(cls.out, "levels.csv"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def player_dir(self, player):
        return os.path.join(self.out, "players", player)

    def report(self, player):
        with open(os.path.join(self.player_dir(player), "report.json")) as f:
            return json.load(f)

    def rows_of(self, player):
        return [r for r in self.rows if r["player"] == player]

    def test_it_runs_and_prints_the_summary_it_writes(self):
        self.assertEqual(self.balance.returncode, 0, self.balance.stderr)
        with open(os.path.join(self.out, "summary.txt")) as f:
            summary = f.read()
        self.assertIn(summary, self.balance.stdout)
        goals = read_csv(os.path.join(self.out, "goals.csv"))
        self.assertEqual(len(goals), 7)
        for g in goals:
            mark = "holds" if g["holds"] == "True" else "FAILS"
            self.assertIn(f"[{mark}] {g['goal']}: {g['detail']}", summary)

    def test_every_profile_plays_with_its_own_seed(self):
        self.assertEqual(len(self.players), PLAYERS)
        self.assertEqual({p["profile"] for p in self.players},
                         {"accept-careful", "decline-careful", "accept-careless",
                          "decline-careless"})
        self.assertEqual(len({p["seed"] for p in self.players}), PLAYERS)
        for p in self.players:
            rep = self.report(p["player"])
            self.assertEqual(rep["seed"], int(p["seed"]))
            self.assertEqual(rep["botAds"], p["botAds"])
            self.assertEqual(rep["botMistakes"], 0.0 if p["botSkill"] == "careful" else 0.3)

    def test_rows_are_the_campaign_reports_rows(self):
        fields = ["batteries", "heightKm", "coinsPaid", "idleCash", "coinsSpent",
                  "coinsBalance", "adsShown"]
        for p in self.players:
            rep = self.report(p["player"])
            rows = self.rows_of(p["player"])
            self.assertEqual([int(r["level"]) for r in rows], [lv["level"] for lv in rep["levels"]])
            for r, lv in zip(rows, rep["levels"]):
                for f in fields:
                    self.assertEqual(int(r[f]), lv[f], (p["player"], lv["level"], f))
                spent = sum(int(r["spent_" + s]) for s in
                            ("energy", "shop", "meta", "stations", "other"))
                self.assertEqual(spent, lv["coinsSpent"], (p["player"], lv["level"]))
                # Every purchase is booked to what it bought.
                self.assertEqual(int(r["spent_other"]), 0, (p["player"], lv["level"]))

    def test_coins_add_up_from_the_start_balance(self):
        for p in self.players:
            rep = self.report(p["player"])
            balance = rep["startCoins"]
            for r in self.rows_of(p["player"]):
                balance += int(r["earned"]) - int(r["coinsSpent"])
                self.assertEqual(balance, int(r["coinsBalance"]), (p["player"], r["level"]))

    def test_adverts_energy_and_revenue_match_the_event_log(self):
        for p in self.players:
            log = events(os.path.join(self.player_dir(p["player"]), "events.jsonl"))
            rows = self.rows_of(p["player"])
            shows = [e for e in log if e.get("sdk") == "game_analytics" and
                     e.get("kind") == "ad" and e.get("action") == "Show"]
            for fmt in ("Interstitial", "RewardedVideo", "AppOpen"):
                self.assertEqual(sum(int(r["ads_" + fmt]) for r in rows),
                                 sum(1 for e in shows if e["adType"] == fmt), (p["player"], fmt))
            revenue = [e for e in log if e.get("sdk") == "attribution" and
                       e.get("kind") == "ad_revenue"]
            self.assertEqual(sum(int(r["ads_Banner"]) for r in rows),
                             sum(1 for e in revenue if e.get("unit", "").startswith("BANNER")))
            self.assertAlmostEqual(sum(float(r["adRevenue"]) for r in rows),
                                   sum(e["revenue"] for e in revenue), places=9)
            # The n-th coin purchase of energy in a level costs 100 x 2^(n-1).
            energy = sum(100 * 2 ** (int(e["text"].rsplit(" ", 1)[1]) - 1) for e in log
                         if e.get("sdk") == "game_analytics" and e.get("kind") == "design" and
                         e["text"].startswith("Energy_Add: With_Cash: "))
            self.assertEqual(sum(int(r["spent_energy"]) for r in rows), energy, p["player"])
            completes = [e for e in log if e.get("sdk") == "game_analytics" and
                         e.get("kind") == "progression" and e.get("status") == "Complete"]
            self.assertGreaterEqual(len(completes), len(rows))

    def test_by_level_table_summarises_the_rows(self):
        table = read_csv(os.path.join(self.out, "by_level.csv"))
        self.assertEqual(len(table), PLAYERS * LEVELS)  # one player per profile here
        for t in table:
            mine = [r for r in self.rows if r["profile"] == t["profile"] and
                    r["level"] == t["level"]]
            self.assertEqual(int(t["players"]), len(mine))
            self.assertEqual(int(t["balance_median"]),
                             round(statistics.median(int(r["coinsBalance"]) for r in mine)))
            self.assertEqual(int(t["batteries_min"]), min(int(r["batteries"]) for r in mine))

    def test_the_page_is_self_contained_and_its_charts_are_pictures(self):
        with open(os.path.join(self.out, "index.html")) as f:
            page = f.read()
        self.assertNotRegex(page, r"(?i)(https?:)?//[a-z0-9.-]+\.[a-z]{2,}")
        sources = re.findall(r"src='([^']*)'", page)
        self.assertEqual(len(sources), 8)
        for src in sources:
            self.assertTrue(src.startswith("data:image/png;base64,"))
            self.assertEqual(base64.b64decode(src.split(",", 1)[1])[:8], b"\x89PNG\r\n\x1a\n")

    def test_headless_chromium_draws_the_page_without_errors(self):
        chromium = shutil.which("chromium")
        if not chromium:
            self.skipTest("chromium is not installed")
        profile = tempfile.mkdtemp(prefix="voltlift_chromium_")
        shot = os.path.join(self.tmp, "page.png")
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--enable-logging=stderr",
                "--window-size=1100,2400"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        url = "file://" + os.path.join(self.out, "index.html")
        try:
            dom = subprocess.run(args + ["--dump-dom", url], capture_output=True, text=True,
                                 timeout=120)
            drawn = subprocess.run(args + ["--screenshot=" + shot, url], capture_output=True,
                                   text=True, timeout=120)
        finally:
            shutil.rmtree(profile, ignore_errors=True)
        self.assertEqual(dom.returncode, 0, dom.stderr[-2000:])
        self.assertIn("id=\"summary\"", dom.stdout)
        self.assertEqual(dom.stdout.count("<img"), 8)
        for output in (dom.stderr, drawn.stderr):
            self.assertNotRegex(output, r"CONSOLE|Uncaught|Not allowed to load|ERR_FILE")
        self.assertEqual(drawn.returncode, 0, drawn.stderr[-2000:])
        from PIL import Image
        with Image.open(shot) as im:
            colours = im.convert("RGB").getcolors(maxcolors=1 << 20)
        # Charts in several colours, not a blank or an error page.
        self.assertGreater(len(colours), 200)


class RefusedOptions(unittest.TestCase):
    def test_bad_options_exit_with_two_and_one_line_before_writing(self):
        cases = [
            (["--players", "0"], "--players"),
            (["--levels", "three"], "--levels"),
            (["--ads", "sometimes"], "--ads"),
            (["--jobs"], "--jobs"),
            (["--variant", "no equals sign"], "--variant"),
            (["--variant", "late=--config StartInter=soon"], "StartInter"),
            (["--variant", "other=--content /no/such/folder"], "--content"),
            (["--bogus"], "--bogus"),
        ]
        for args, named in cases:
            with self.subTest(args=args), tempfile.TemporaryDirectory() as tmp:
                out = os.path.join(tmp, "report")
                run = subprocess.run([BALANCE, "--out", out, "--voltlift", VOLTLIFT] + args,
                                     capture_output=True, text=True, timeout=60)
                self.assertEqual(run.returncode, 2, run.stderr)
                lines = run.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, run.stderr)
                self.assertIn(named, lines[0])
                self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    VOLTLIFT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
