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
        self.assertEqual(len(goals), 8)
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

    def test_idle_upgrades_match_the_event_log(self):
        """The meta sink and the next steps' prices the goals read, against the purchases the
        event log holds: each upgrade's n-th step costs 500 x 2^(n-1), three steps to its cap."""
        bought = 0
        for p in self.players:
            log = events(os.path.join(self.player_dir(p["player"]), "events.jsonl"))
            rows = self.rows_of(p["player"])
            texts = [e["text"] for e in log if e.get("sdk") == "game_analytics" and
                     e.get("kind") == "design"]
            spent = 0
            for prefix in ("Update_MetaSpeed: With_Cash: ", "Update_MetaCapacity: With_Cash: "):
                steps = sum(1 for t in texts if t.startswith(prefix))
                spent += sum(500 * 2 ** k for k in range(steps))
                bought += steps
            self.assertEqual(sum(int(r["spent_meta"]) for r in rows), spent, p["player"])
            # The row's next prices follow the steps bought up to its close.
            speed = capacity = 0
            for lv in self.report(p["player"])["levels"]:
                speed += sum(1 for t in lv["purchases"] if t.startswith("Update_MetaSpeed: "))
                capacity += sum(1 for t in lv["purchases"]
                                if t.startswith("Update_MetaCapacity: "))
                for steps, price in ((speed, lv["metaSpeedPrice"]),
                                     (capacity, lv["metaCapacityPrice"])):
                    self.assertEqual(price, 0 if steps >= 3 else 500 * 2 ** steps,
                                     (p["player"], lv["level"]))
        # Someone in this population buys a step, so the sums above are not all zero.
        self.assertGreater(bought, 0)
        # The affordability table lists the steps at the prices the purchases were billed.
        listed = {r["item"]: int(r["price"])
                  for r in read_csv(os.path.join(self.out, "affordable.csv"))}
        for name in ("speed", "capacity"):
            self.assertEqual([listed.get(f"character {name} {k}") for k in (1, 2, 3)],
                             [500, 1000, 2000], name)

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


class SomethingToBuy(unittest.TestCase):
    """What counts as something to buy at a level's close, on small rows."""

    @staticmethod
    def row(balance, purchases=(), speed=500, capacity=500, rockets=None, selected=0):
        return {"coinsBalance": balance, "purchases": list(purchases),
                "metaSpeedPrice": speed, "metaCapacityPrice": capacity,
                "selectedRocket": selected,
                "rockets": rockets if rockets is not None else [
                    {"unlocked": True, "speed": 3, "efficiency": 3, "price": 0,
                     "speedPrice": 250, "efficiencyPrice": 150}]}

    def test_cases(self):
        sys.path.insert(0, os.path.join(ROOT, "tools"))
        import balance_report
        locked = [{"unlocked": True, "speed": 3, "efficiency": 3, "price": 0, "speedPrice": 250,
                   "efficiencyPrice": 150},
                  {"unlocked": False, "speed": 0, "efficiency": 0, "price": 3000,
                   "speedPrice": 900, "efficiencyPrice": 700}]
        cases = [
            ("a character step the balance pays", self.row(600), True),
            ("the cheaper step decides", self.row(1200, speed=2000, capacity=1000), True),
            ("both steps above the balance", self.row(900, speed=1000, capacity=1000), False),
            ("both at their caps", self.row(10 ** 6, speed=0, capacity=0), False),
            ("a step bought in the level", self.row(
                0, ["Update_MetaCapacity: With_Cash: Player_Capacity"]), True),
            ("energy alone is no purchase", self.row(
                0, ["Energy_Add: With_Cash: 1"], speed=0, capacity=0), False),
            ("a locked rocket ahead the balance pays", self.row(
                3000, speed=0, capacity=0, rockets=locked), True),
            ("a locked rocket behind the one flown", self.row(
                3000, speed=0, capacity=0, rockets=locked[::-1], selected=1), False),
        ]
        for name, lv, expected in cases:
            with self.subTest(name):
                self.assertEqual(balance_report.something_to_buy(lv), expected)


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
