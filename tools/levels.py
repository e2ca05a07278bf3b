#!/usr/bin/python3
"""Voltlift's level generator: level files in the shipped format, from a seed and a difficulty
curve, each one played by the bot before it is kept.

  levels.py generate [--levels 13-100] [--voltlift PATH] [--jobs J] [--content DIR]
      For each level: build it from its first seed, play it (careful and careless bots), keep it
      when the figures are right, otherwise say why and try the next seed. Writes
      content/levels/level_NN.json and records the seed kept in tools/levels_seeds.json.
  levels.py write [--levels 13-100] [--content DIR]
      Writes the levels again from their recorded seeds, without playing them.
  levels.py check [--levels 13-100] [--content DIR]
      Builds the levels from their recorded seeds and compares them byte for byte with the files
      in the content folder; exit 1 on the first difference.
  levels.py curve [--levels 13-100]
      Prints the difficulty curve: kind, target difficulty, hazards per 100 m, length.

Levels 1-12 are written by hand and never touched. Level N is always built from the same seed
the same way: the random numbers are our own (splitmix64), and every number written is rounded
to a tenth, so no library or platform changes a file.
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SEEDS = os.path.join(ROOT, "tools", "levels_seeds.json")
FIRST_GENERATED = 13
MASK = (1 << 64) - 1
SPEED = 20.0  # the player's forward speed, units a second
OBSTACLE_GAP = 45  # no obstacle stands closer than this behind another in its lane

# ------------------------------------------------------------------------------ random numbers


class Rng:
    """splitmix64: the same numbers on every machine and Python."""

    def __init__(self, seed):
        self.state = (seed * 0x9E3779B97F4A7C15 + 0x632BE59BD9B4E019) & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def between(self, lo, hi):  # whole numbers lo..hi
        return lo + self.below(hi - lo + 1)

    def unit(self):  # [0, 1) in steps of 1/1024, exact in binary
        return self.below(1024) / 1024.0

    def chance(self, p):
        return self.unit() < p

    def pick(self, items):
        return items[self.below(len(items))]

    def shuffled(self, items):
        items = list(items)
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]
        return items


# ------------------------------------------------------------------------------ the curve


def kind_of(n):
    if n % 10 == 0:
        return "boss"
    if n % 5 == 0:
        return "bonus"
    if n % 10 == 1:
        return "breather"
    return "normal"


def difficulty(n):
    """0 (a stroll) to 1 (as hard as we build): a slow climb over the whole game, in a sawtooth
    of five levels (four harder and harder, then a breather), a bonus level every fifth and a
    boss every tenth."""
    t = (n - FIRST_GENERATED) / 88.0  # 0 at 13, 1 at 101
    base = 0.30 + 0.40 * t / (t + 0.35) / (1 / 1.35)  # rises fast at first, then levels off
    kind = kind_of(n)
    if kind == "boss":
        return min(1.0, base + 0.22)
    if kind == "bonus":
        return base * 0.30
    if kind == "breather":
        return base - 0.12
    step = (n - 1) % 5  # 1..3 within the block (0 is the breather or the level after a bonus)
    return base - 0.06 + 0.06 * step


def hazards_per_100m(d):
    """Hazard pieces (obstacles, robots, draining zones, gates that take cells) per 100 m."""
    return 0.8 + 3.0 * d


def expected_loss(d):
    """The share of a careful player's batteries a careless player loses, for difficulty d (the
    bot's own measure of how hard a level plays; calibrated on the bots)."""
    return 0.03 + 0.24 * d


LOSS_TOLERANCE = 0.18
MOST_BATTERIES = 22
HAZARD_TOLERANCE = 0.5  # per 100 m


def track_length(n, kind, rng):
    t = (n - FIRST_GENERATED) / 88.0
    base = 560 + 170 * t
    if kind == "boss":
        base += 50
    elif kind == "bonus":
        base -= 60
    elif kind == "breather":
        base -= 40
    return int(base + rng.between(-30, 30)) // 10 * 10


# The challenges, each first met at its level (the level that introduces one features it).
CHALLENGES = [
    ("gates", 13),
    ("wall", 13),
    ("robots", 13),
    ("drain", 13),
    ("wall_robot", 16),
    ("slalom", 22),
    ("drain_gates", 27),
    ("guarded_box", 33),
    ("swing_wall", 39),
    ("long_drain", 44),
    ("gauntlet", 52),
    ("double_wall", 63),
]
REWARDS = ["cells", "battery", "box", "charge", "swing_cells", "swing_battery", "gate_gift",
           "z_swing"]


def challenges_at(n):
    return [name for name, first in CHALLENGES if first <= n]


def introduced_at(n):
    return [name for name, first in CHALLENGES if first == n and n > FIRST_GENERATED]


# ------------------------------------------------------------------------------ building


def num(v):
    v = round(v * 10) / 10
    return int(v) if v == int(v) else v


def pos(x, z):
    return {"x": num(x), "y": 0, "z": num(z)}


class Track:
    def __init__(self, rng, width, d):
        self.rng = rng
        self.width = width
        self.half = width / 2
        # Three lanes, further apart on a wider track; the chain's reach stays within 5 of the
        # middle on every track, so the outer lanes do too.
        self.lane = min(3.0 + (width - 10) * 0.4, 4.2)
        self.lanes = [-self.lane, 0.0, self.lane]
        self.piece_width = num(2.4 + rng.below(5) * 0.1 + (width - 10) * 0.1)
        self.d = d
        self.pieces = []
        self.route = []
        self.hazards = 0

    def add(self, kind, x, z, **settings):
        if kind == "obstacle" and any(
                q["kind"] == "obstacle" and q["position"]["x"] == num(x) and
                0 <= num(z) - q["position"]["z"] < OBSTACLE_GAP for q in self.pieces):
            # Knocked back off one obstacle, the chain drops its batteries a little ahead in the
            # same lane: a second obstacle just there would throw it back for ever. A robot
            # stands there instead (it never takes the head, so the chain gets through).
            kind, settings = "robot", {"sockets": 2}
        p = {"kind": kind, "position": pos(x, z)}
        p.update(settings)
        self.pieces.append(p)
        if kind in ("obstacle", "robot", "discharge_zone") or (kind == "gate" and settings["value"] < 0):
            self.hazards += 1

    def go(self, z, x):
        if self.route and self.route[-1]["z"] >= z:
            return
        if self.route and self.route[-1]["x"] == num(x):
            return
        self.route.append({"z": num(z), "x": num(x)})

    def other_lanes(self, keep):
        return [x for x in self.lanes if x != keep]

    # Rewards: what a careful player collects. Each returns the z after it.
    def reward(self, kind, z, lane):
        r = self.rng
        w = self.piece_width
        if kind == "cells":
            n = r.between(4, 6)
            for i in range(n):
                self.add("cell", lane, z + 5 * i)
            return z + 5 * n
        if kind == "battery":
            self.add("battery", lane, z)
            return z + 10
        if kind == "box":
            self.add("cell_box", lane, z, value=r.between(4, 8))
            return z + 10
        if kind == "charge":
            length = r.between(12, 26)
            self.add("charge_zone", lane, z + length / 2, length=length, width=w)
            return z + length + 5
        if kind == "gate_gift":
            self.add("gate", lane, z, value=r.between(3, 6), width=w)
            return z + 10
        if kind in ("swing_cells", "swing_battery"):
            # Swings across the whole reach of the track, from one outer lane to the other.
            start = -self.lane
            distance = 2 * self.lane
            speed = r.between(6, 9)
            count = r.between(2, 3) if kind == "swing_cells" else 1
            carries = "cell" if kind == "swing_cells" else "battery"
            for i in range(count):
                self.add("swing", start, z + 8 * i, swingDistance=num(distance), swingSpeed=speed,
                         carries=carries, swingTurns=r.chance(0.3))
            return z + 8 * count + 4
        if kind == "z_swing":
            # Swings back and forth along the lane, coming to meet the chain and going away.
            self.add("swing", lane, z, swingDistance=r.between(6, 10), swingSpeed=r.between(5, 8),
                     swingAxis="z", carries=r.pick(["cell", "battery"]), swingTurns=False)
            return z + 14
        raise ValueError(kind)

    def gate_values(self):
        r, d = self.rng, self.d
        good = r.between(4, 7) + int(4 * d)
        bad = -(r.between(2, 3) + int(5 * d))
        return good, bad

    # Challenges: hazards across some lanes, a way through in another. Each returns (the z after
    # it, the lane the way through ends in).
    def near_lane(self, lane):
        """The lane a way through a wall takes: the chain's own lane or one beside it, never across
        a blocked lane (a player who misses the wall ahead must not be left facing it)."""
        here = min(self.lanes, key=lambda x: abs(x - lane))
        return self.rng.pick([x for x in self.lanes if abs(x - here) <= self.lane + 0.01])

    def lead(self, free, z):
        """A few cells in the way through, up to a wall at z, so the eye is led to the gap."""
        for i in range(4):
            self.add("cell", free, z - 24 + 5 * i)

    def challenge(self, kind, z, lane):
        r, w, d = self.rng, self.piece_width, self.d
        walls = ("wall", "slalom", "wall_robot", "swing_wall", "long_drain", "double_wall")
        free = self.near_lane(lane) if kind in walls else r.pick(self.lanes)
        self.go(z - 26, free)
        if kind in walls and kind != "swing_wall":
            self.lead(free, z)
        if kind == "gates":
            good, bad = self.gate_values()
            for x in self.lanes:
                value = good if x == free else (bad if r.chance(0.3 + 0.8 * d) else r.between(1, 2))
                self.add("gate", x, z, value=value, width=w)
            return z + 10, free
        if kind == "wall":
            for x in self.other_lanes(free):
                self.add("obstacle", x, z, width=w)
            return self.reward("cells", z + 12, free), free
        if kind == "robots":
            for x in self.other_lanes(free):
                if r.chance(0.5 + 0.5 * d) or x == self.other_lanes(free)[0]:
                    self.add("robot", x, z, sockets=r.between(2, 3 + int(2 * d)))
            return z + 10, free
        if kind == "drain":
            length = r.between(14, 22 + int(10 * d))
            for x in self.other_lanes(free):
                self.add("discharge_zone", x, z + length / 2, length=length, width=w)
            self.add("charge_zone", free, z + length / 2, length=length, width=w)
            return z + length + 6, free
        if kind == "wall_robot":
            a, b = self.other_lanes(free)
            if r.chance(0.5):
                a, b = b, a
            self.add("obstacle", a, z, width=w)
            self.add("robot", b, z, sockets=r.between(2, 4))
            self.add("cell_box", free, z + 6, value=r.between(3, 6))
            return z + 14, free
        if kind == "slalom":
            # Three walls, the gap a lane further each time, cells leading from gap to gap.
            for i in range(3):
                for b in self.other_lanes(free):
                    self.add("obstacle", b, z + 48 * i, width=w)
                if i == 2:
                    break
                nxt = self.near_lane(free)
                self.go(z + 48 * i + 6, nxt)
                for k in range(5):
                    self.add("cell", nxt, z + 48 * i + 14 + 5 * k)
                free = nxt
            return z + 106, free
        if kind == "drain_gates":
            length = r.between(12, 18)
            for x in self.other_lanes(free):
                self.add("discharge_zone", x, z + length / 2, length=length, width=w)
            good, bad = self.gate_values()
            for x in self.lanes:
                self.add("gate", x, z + length + 8, value=good if x == free else bad, width=w)
            return z + length + 16, free
        if kind == "guarded_box":
            for x in self.other_lanes(free):
                self.add("cell_box", x, z + 8, value=r.between(5, 8))
                self.add("robot", x, z, sockets=r.between(2, 3))
            self.add("cell", free, z + 4)
            self.add("cell", free, z + 9)
            return z + 16, free
        if kind == "swing_wall":
            # A battery swinging across the track, then a wall: catch it, then find the gap. The
            # chase is over well before the cells that lead into the gap.
            self.add("swing", -self.lane, z, swingDistance=num(2 * self.lane),
                     swingSpeed=r.between(7, 10), carries="battery", swingTurns=False)
            self.lead(free, z + 50)
            for x in self.other_lanes(free):
                self.add("obstacle", x, z + 50, width=w)
            return z + 60, free
        if kind == "long_drain":
            length = r.between(30, 40)
            others = self.other_lanes(free)
            other = r.pick(others)
            self.add("discharge_zone", other, z + length / 2, length=length, width=w)
            mid = [x for x in others if x != other][0]
            self.add("obstacle", mid, z, width=w)
            self.add("charge_zone", free, z + length / 2, length=length, width=w)
            return z + length + 6, free
        if kind == "gauntlet":
            end, free = self.challenge("wall", z, lane)
            end, free = self.challenge("robots", end + 36, free)
            return end, free
        if kind == "double_wall":
            first = r.pick(self.other_lanes(free))
            self.add("obstacle", first, z, width=w)
            for x in self.other_lanes(free):
                self.add("obstacle" if x != first else "robot", x, z + 16,
                         **({"width": w} if x != first else {"sockets": 2}))
            self.add("cell", free, z + 8)
            return z + 24, free
        raise ValueError(kind)


NAMES_A = ["Copper", "Amber", "Silver", "Neon", "Quiet", "Rapid", "Golden", "Crooked", "Humming",
           "Static", "Bright", "Windy", "Rusty", "Cobalt", "Crimson", "Velvet", "Hollow", "Twin",
           "Sparking", "Lunar", "Solar", "Frosty", "Dusty", "Emerald"]
NAMES_B = ["crossing", "lanes", "circuit", "switchback", "run", "causeway", "loop", "stretch",
           "junction", "sprint", "highway", "bend", "corridor", "avenue", "trail", "ramp",
           "relay", "grid", "boulevard", "valley", "reach", "terrace", "bypass", "parade"]
BOSS_NAMES = ["The overload", "Short circuit", "Power surge", "The blackout", "Meltdown mile",
              "The brownout", "Grid lock", "Thunder run", "High voltage", "The last spark"]
BONUS_NAMES = ["Free energy", "Charging holiday", "Battery picnic", "Plus signs only",
               "Full bars", "Sunny charge", "Cell shower", "Power nap", "Green light",
               "Easy current", "Spare parts", "Bonus volts", "Pocket change", "Top-up lane",
               "Sweet surge", "Spark garden", "Open circuit", "Fresh cells", "Good vibes"]


def level_name(n, kind, rng):
    if kind == "boss":
        return "Boss: " + BOSS_NAMES[(n // 10 - 2) % len(BOSS_NAMES)]
    if kind == "bonus":
        return "Bonus: " + BONUS_NAMES[(n // 10) % len(BONUS_NAMES)]
    return rng.pick(NAMES_A) + " " + rng.pick(NAMES_B)


def build(n, seed):
    """The level record of level n from `seed`: built again with more challenges until it holds
    as many hazards as the curve asks (the same seed draws the same numbers each time)."""
    want = hazards_per_100m(difficulty(n))
    for extra in (0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5):
        level = build_with(n, seed, extra)
        if hazard_density(level) >= want - 0.25:
            break
    return level


def build_with(n, seed, extra):
    rng = Rng(seed)
    kind = kind_of(n)
    d = difficulty(n)
    length = track_length(n, kind, rng)
    width = rng.pick([10, 10, 11, 12, 13]) if kind != "boss" else rng.pick([10, 11])
    t = Track(rng, width, d)
    name = level_name(n, kind, rng)
    pool = challenges_at(n)
    new = introduced_at(n)
    # The opening and the last stretch are clear, so the rest holds a little more.
    hazard_goal = (hazards_per_100m(d) + extra) * length / 100.0
    rewards = ["cells", "cells", "battery", "box", "charge", "swing_cells", "gate_gift"]
    if n >= 18:
        rewards += ["swing_battery"]
    if n >= 24:
        rewards += ["z_swing"]
    if kind == "bonus":
        rewards = ["cells", "cells", "charge", "charge", "gate_gift", "battery", "box",
                   "swing_cells"]
    lane = 0.0
    z = 30.0
    t.go(0, lane)
    # A first handful of cells, then a battery: every level opens the same friendly way.
    z = t.reward("cells", z, lane) + 10
    z = t.reward("battery", z, lane) + 15
    queue = list(new) * 2  # a new challenge is shown twice in the level that brings it
    end = length - 40
    while z < end:
        want_hazard = t.hazards < hazard_goal * (z / end) + 0.5
        if want_hazard and (queue or pool):
            ch = queue.pop(0) if queue else rng.pick(pool)
            z_after, lane = t.challenge(ch, z + (30 if kind == "boss" else 36), lane)
            z = z_after + 10
            if z >= end:
                break
            # On harder levels one challenge may follow another with no reward between.
            if t.hazards < hazard_goal * (z / end):
                continue
            t.go(z - 5, lane)
            z = t.reward(rng.pick(rewards), z + 5, lane) + 15
        else:
            lane = rng.pick(t.lanes)
            t.go(z - 5, lane)
            z = t.reward(rng.pick(rewards), z + 10, lane) + 15
        # Now and then a battery to carry on with.
        if rng.chance(0.25 - 0.1 * d) and z < end:
            t.go(z - 5, lane)
            z = t.reward("battery", z + 5, lane) + 15
    slots = rng.between(8, 18)
    # The last stretch is always clear: the finish is a moment to enjoy.
    t.pieces = [p for p in t.pieces if p["position"]["z"] <= length - 10]
    t.route = [r for r in t.route if r["z"] <= length - 10]
    t.hazards = sum(1 for p in t.pieces if is_hazard(p))
    t.pieces.sort(key=lambda p: (p["position"]["z"], p["position"]["x"], p["kind"]))
    t.add("end_platform", 0, length + 10, slots=slots)
    t.go(length - 40 if not t.route or t.route[-1]["z"] < length - 40 else t.route[-1]["z"] + 1, 0)
    level = {
        "name": name,
        "length": length,
        "width": width,
        "endPosition": pos(0, length + 24),
        "pieces": t.pieces,
        "route": t.route,
    }
    return level


def is_hazard(p):
    return p["kind"] in ("obstacle", "robot", "discharge_zone") or (
        p["kind"] == "gate" and p.get("value", 0) < 0)


def hazard_density(level):
    return sum(1 for p in level["pieces"] if is_hazard(p)) * 100.0 / level["length"]


def text_of(level):
    return json.dumps(level, indent=2) + "\n"


def path_of(content, n):
    return os.path.join(content, "levels", "level_%02d.json" % n)


# ------------------------------------------------------------------------------ playtests

CAREFUL_SEEDS = [1, 2]
CARELESS_SEEDS = list(range(1, 17))


def play(voltlift, content, n, text, skill, seed):
    """Plays `text` as level n with a fresh saved game; returns the report's row."""
    tmp = tempfile.mkdtemp(prefix="voltlift_level_")
    try:
        folder = os.path.join(tmp, "content")
        os.makedirs(os.path.join(folder, "levels"))
        for f in os.listdir(content):
            if f.endswith(".json"):
                shutil.copy(os.path.join(content, f), folder)
        # The only level of the folder: past the last level the game plays one of them, so
        # this one, under its own number (its energy offer, adverts and mistakes are level n's).
        with open(os.path.join(folder, "levels", "level_01.json"), "w") as f:
            f.write(text)
        data = os.path.join(tmp, "data")
        report = os.path.join(tmp, "report.json")
        run = subprocess.run(
            [voltlift, "--headless", "--quiet", "--levels", "1", "--seed", str(seed),
             "--bot-ads", "decline", "--bot-skill", skill, "--config", "currentLevelNo=%d" % n,
             "--content", folder, "--data-dir", data, "--report", report],
            capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            return {"error": (run.stderr.strip().splitlines() or ["exit %d" % run.returncode])[-1]}
        with open(report) as f:
            rows = json.load(f)["levels"]
        return rows[0] if rows else {"error": "no row"}
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def playtest(voltlift, content, n, level):
    """The figures of level n and why it fails them (empty: it passes)."""
    text = text_of(level)
    careful = [play(voltlift, content, n, text, "careful", s) for s in CAREFUL_SEEDS]
    careless = [play(voltlift, content, n, text, "careless", s) for s in CARELESS_SEEDS]
    for row in careful + careless:
        if "error" in row:
            return {}, "a run failed: " + row["error"]
    why = []
    good = [r["batteries"] for r in careful]
    poor = [r["batteries"] for r in careless]
    times = [r["runSeconds"] for r in careful + careless]
    mean_good = sum(good) / len(good)
    mean_poor = sum(poor) / len(poor)
    loss = 1 - mean_poor / mean_good if mean_good > 0 else 1
    d = difficulty(n)
    figures = {"careful": min(good), "carefulMean": round(mean_good, 1), "careless": min(poor),
               "carelessMean": round(mean_poor, 1), "shortest": round(min(times), 1),
               "longest": round(max(times), 1), "loss": round(loss, 2),
               "expectedLoss": round(expected_loss(d), 2),
               "hazards": round(hazard_density(level), 2),
               "expectedHazards": round(hazards_per_100m(d), 2)}
    if min(good) < 3:
        why.append("a careful player finished with %d batteries (3 at least)" % min(good))
    if max(good) > MOST_BATTERIES:
        why.append("a careful player finished with %d batteries (%d at most: a windfall "
                   "upsets the coins)" % (max(good), MOST_BATTERIES))
    if min(poor) < 1:
        why.append("a careless player finished with %d batteries (1 at least)" % min(poor))
    if min(times) < 20 or max(times) > 45:
        why.append("runs took %.1f-%.1f s (20-45 s)" % (min(times), max(times)))
    if abs(loss - expected_loss(d)) > LOSS_TOLERANCE:
        why.append("careless players lost %.0f%% of the careful haul (the curve wants %.0f%%)" %
                   (100 * loss, 100 * expected_loss(d)))
    if abs(hazard_density(level) - hazards_per_100m(d)) > HAZARD_TOLERANCE:
        why.append("%.1f hazards per 100 m (the curve wants %.1f)" %
                   (hazard_density(level), hazards_per_100m(d)))
    return figures, "; ".join(why)


ATTEMPTS = 40


def generate_one(voltlift, content, n):
    """Level n from its first seed on, until one passes; returns (n, seed, level, figures, log)."""
    log = []
    for k in range(ATTEMPTS):
        seed = n * 1000 + k
        level = build(n, seed)
        figures, why = playtest(voltlift, content, n, level)
        if not why:
            return n, seed, level, figures, log
        log.append("level %d: seed %d fails: %s; trying seed %d" % (n, seed, why, seed + 1))
    return n, None, None, None, log


# ------------------------------------------------------------------------------ commands


def level_range(text):
    try:
        if "-" in text:
            a, b = text.split("-", 1)
            levels = list(range(int(a), int(b) + 1))
        else:
            levels = [int(v) for v in text.split(",")]
    except ValueError:
        raise argparse.ArgumentTypeError("levels are N, N-M or N,M,...: not '%s'" % text)
    if not levels or min(levels) < FIRST_GENERATED or max(levels) > 999:
        raise argparse.ArgumentTypeError(
            "generated levels are %d to 999 (1-%d are written by hand): not '%s'" %
            (FIRST_GENERATED, FIRST_GENERATED - 1, text))
    return levels


def read_seeds():
    try:
        with open(SEEDS) as f:
            return {int(k): v for k, v in json.load(f)["seeds"].items()}
    except FileNotFoundError:
        return {}


def write_seeds(seeds):
    with open(SEEDS, "w") as f:
        f.write(json.dumps({"seeds": {str(k): seeds[k] for k in sorted(seeds)}}, indent=2) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(prog="levels", description=__doc__.split("\n\n")[0])
    parser.add_argument("command", choices=["generate", "write", "check", "curve"])
    parser.add_argument("--levels", type=level_range, default=level_range("13-100"))
    parser.add_argument("--content", default=os.path.join(ROOT, "content"))
    parser.add_argument("--voltlift", default=os.path.join(ROOT, "build", "release", "app",
                                                           "voltlift"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    a = parser.parse_args(argv)

    if a.command == "curve":
        print("level kind      difficulty hazards/100m length")
        for n in a.levels:
            lv = build(n, n * 1000)
            print("%5d %-9s %10.2f %12.2f %6d" % (n, kind_of(n), difficulty(n),
                                                  hazards_per_100m(difficulty(n)), lv["length"]))
        return 0

    seeds = read_seeds()
    if a.command in ("write", "check"):
        missing = [n for n in a.levels if n not in seeds]
        if missing:
            print("levels: no recorded seed for level %d (run generate first)" % missing[0],
                  file=sys.stderr)
            return 1
        for n in a.levels:
            text = text_of(build(n, seeds[n]))
            path = path_of(a.content, n)
            if a.command == "write":
                with open(path, "w") as f:
                    f.write(text)
                continue
            try:
                with open(path) as f:
                    shipped = f.read()
            except OSError as e:
                print("levels: level %d: %s" % (n, e), file=sys.stderr)
                return 1
            if shipped != text:
                print("levels: level %d differs from what seed %d builds (%s)" %
                      (n, seeds[n], path), file=sys.stderr)
                return 1
        print("levels: %d levels %s" % (len(a.levels),
                                        "written" if a.command == "write" else
                                        "match their seeds byte for byte"))
        return 0

    if not os.access(a.voltlift, os.X_OK):
        print("levels: no voltlift program at %s" % a.voltlift, file=sys.stderr)
        return 2
    print("Playtesting levels %d-%d, %d at a time..." % (a.levels[0], a.levels[-1], a.jobs),
          file=sys.stderr)
    failed = False
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as pool:
        for n, seed, level, figures, log in pool.map(
                lambda n: generate_one(a.voltlift, a.content, n), a.levels):
            for line in log:
                print(line)
            if seed is None:
                print("level %d: no seed of %d passes; the level is left as it was" %
                      (n, ATTEMPTS))
                failed = True
                continue
            with open(path_of(a.content, n), "w") as f:
                f.write(text_of(level))
            seeds[n] = seed
            results.append((n, seed, level, figures))
    write_seeds(seeds)
    print("level seed   kind      name                      length width careful careless "
          "loss/curve  hazards/curve  run s")
    for n, seed, level, f in results:
        print("%5d %6d %-9s %-25s %6d %5d %3d/%-4.1f %3d/%-4.1f %.2f/%.2f   %.2f/%.2f   %.1f-%.1f" %
              (n, seed, kind_of(n), level["name"][:25], level["length"], level["width"],
               f["careful"], f["carefulMean"], f["careless"], f["carelessMean"], f["loss"],
               f["expectedLoss"], f["hazards"], f["expectedHazards"], f["shortest"],
               f["longest"]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
